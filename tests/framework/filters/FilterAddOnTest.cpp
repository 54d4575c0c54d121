// The filter stage with the image-processing add-on on: the stage sets the add-on manager up from
// the driver's tags, reads a page the add-on takes through the module its image pipe yields, and
// sends what the detection pipe finds after the page's data. Components are served by the test
// (each object counts itself and goes at its last release); without them every page takes the
// "FROMPIXM" read-back. Failures of the components reach the output as errors, the input is
// cleared, and no message or component is left behind.
#include <gtest/gtest.h>

#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IsisDefinitions.h"
#include "IsisRuntimeOrdinals.h"
#include "TestDriverImageTags.h"
#include "runtime/IsisRuntime.h"
#include "filters/AddOnComponents.h"
#include "filters/CIPManager.h"
#include "filters/FilterTestSupport.h"
#include "tags/SDKTagAsciiC.h"
#include "tags/values/SDKChoiceAnyC.h"
#include "tovex/com_testing.h"

namespace {

using Stream = std::vector<std::string>;

// Components alive now, and what the components were asked to do.
int liveComponents = 0;
struct ComponentLog {
    std::vector<std::u16string> runs;  // the configuration of every pipe run
    std::u16string patchParameters;
    // -1 means that no deskew component was given a colour, as the value the tests expect is 0.
    LONG deskewFillColor = -1;
    // Switches that the tests set and the components read: StagePipe::Run looks at the two run
    // flags and StageImage::OpenModule at the other. Assigning an empty log turns them all off.
    bool failPipeRun = false;
    bool failModuleOpen = false;
    bool failDetectionRun = false;
} componentLog;

// IUnknown with counting, and IDispatch's four methods, for an object of `Interface`.
template <class Interface>
class Component : public Interface {
public:
    // A new object has one reference, which belongs to whoever made it. Counting in the
    // constructor and destructor makes liveComponents the number of objects not yet released for
    // the last time.
    explicit Component(REFIID iid) : m_Iid(iid) { ++liveComponents; }
    virtual ~Component() { --liveComponents; }
    // A default copy would not add to liveComponents, but its destructor would still subtract, and
    // the copied reference count would belong to someone else's references.
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, m_Iid)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_References; }
    // The count is taken into a local variable because m_References is gone once the object has
    // deleted itself. Nothing after the delete may touch a member.
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_References;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    STDMETHODIMP DispatchMethod3() override { return E_NOTIMPL; }
    STDMETHODIMP DispatchMethod4() override { return E_NOTIMPL; }
    STDMETHODIMP DispatchMethod5() override { return E_NOTIMPL; }
    STDMETHODIMP DispatchMethod6() override { return E_NOTIMPL; }

private:
    IID m_Iid;
    ULONG m_References = 1;
};

// For methods without arguments that these tests have no use for. It expands to a complete
// function, so no semicolon follows a use.
#define STAGE_UNUSED(name)         \
    STDMETHODIMP name() override { \
        return E_NOTIMPL;          \
    }

// Allocates a new string with its length stored, even for an empty text. The receiver owns it.
BSTR NewBstr(const std::u16string& text) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
}

// Copies by the BSTR's stored length, so embedded nulls are kept and the text outlives the BSTR,
// which stays the property of the caller.
std::u16string TextOfBstr(BSTR text) {
    return {reinterpret_cast<const char16_t*>(text), SysStringLen(text)};
}

// The component is released before a test can look at it, so the parameter text it is given goes
// to the global log and not to a member.
class StagePatch : public Component<AddOn::PatchcodeProcessor> {
public:
    StagePatch() : Component(AddOn::PatchcodeInterface) {}
    STAGE_UNUSED(Method7)
    STAGE_UNUSED(Method8)
    STAGE_UNUSED(Method9)
    STDMETHODIMP SetParameterText(BSTR text) override {
        componentLog.patchParameters = TextOfBstr(text);
        return S_OK;
    }
};

// Only the fill colour is logged. The getters answer the constants 0 and 2 whatever was set
// before, so code that reads a setting back doesn't see its own value.
class StageDeskew : public Component<AddOn::DeskewProcessor> {
public:
    StageDeskew() : Component(AddOn::DeskewInterface) {}
    STAGE_UNUSED(Method7)
    STAGE_UNUSED(Method8)
    STAGE_UNUSED(Method9)
    STAGE_UNUSED(Method10)
    STAGE_UNUSED(Method11)
    STAGE_UNUSED(Method12)
    STAGE_UNUSED(Method13)
    STAGE_UNUSED(Method14)
    STAGE_UNUSED(Method15)
    STAGE_UNUSED(Method16)
    STAGE_UNUSED(Method17)
    STAGE_UNUSED(Method18)
    STAGE_UNUSED(Method19)
    STAGE_UNUSED(Method20)
    STAGE_UNUSED(Method21)
    STAGE_UNUSED(Method23)
    STAGE_UNUSED(Method24)
    STAGE_UNUSED(Method25)
    STAGE_UNUSED(Method26)
    STDMETHODIMP SetOn(LONG) override { return S_OK; }
    STDMETHODIMP SetFillColor(LONG color) override {
        componentLog.deskewFillColor = color;
        return S_OK;
    }
    STDMETHODIMP GetFillColor(LONG* color) override { return *color = 0, S_OK; }
    STDMETHODIMP SetDirection(LONG) override { return S_OK; }
    STDMETHODIMP GetDirection(LONG* direction) override { return *direction = 2, S_OK; }
};

class StageResultItem : public Component<AddOn::ResultItem> {
public:
    StageResultItem(std::u16string name, std::u16string text)
        : Component(IID_IUnknown), m_Name(std::move(name)), m_Text(std::move(text)) {}
    STAGE_UNUSED(Method8)
    STDMETHODIMP GetName(BSTR* name) override { return *name = NewBstr(m_Name), S_OK; }
    STDMETHODIMP GetValue(VARIANT* value) override {
        value->vt = VT_BSTR;
        value->bstrVal = NewBstr(m_Text);
        return S_OK;
    }

private:
    std::u16string m_Name;
    std::u16string m_Text;
};

// Holds either one patch code 2 or nothing, decided when it is made. The item is built on request
// and not stored, so asking twice gives two separate objects.
class StageResults : public Component<AddOn::Results> {
public:
    explicit StageResults(bool patchTwo) : Component(AddOn::ResultsInterface), m_bPatch(patchTwo) {}
    STAGE_UNUSED(Method7)
    STDMETHODIMP GetItem(LONG position, AddOn::ResultItem** item) override {
        // Positions count from 1 and there is at most one item, so 1 is the sole valid position.
        // The item made below starts with one reference, which passes to the caller without an
        // AddRef.
        if (!m_bPatch || position != 1) {
            return E_INVALIDARG;
        }
        *item = new StageResultItem(u"Patchcode", u"2");
        return S_OK;
    }
    STDMETHODIMP GetCount(LONG* count) override { return *count = m_bPatch ? 1 : 0, S_OK; }

private:
    bool m_bPatch;
};

// An image object over a run-time page container; a run's image object reads its page out
// through a "FROMPIXM" module of the run-time and carries a patch code 2 when a patch-code
// processor ran.
class StageImage : public Component<AddOn::ImageObject> {
public:
    StageImage() : Component(AddOn::ImageObjectInterface) {}
    STAGE_UNUSED(Method9)
    STAGE_UNUSED(Method10)
    STAGE_UNUSED(Method11)
    STAGE_UNUSED(Method12)
    STAGE_UNUSED(Method13)
    STAGE_UNUSED(Method14)
    STDMETHODIMP SetPageContainer(LONG_PTR container) override {
        m_Container = container;
        return S_OK;
    }
    STDMETHODIMP OpenModule(IsisModuleLink* link) override {
        // The run-time's functions are looked up by ordinal on each call, so either can be
        // missing, in which case the pointer is null.
        auto open = IsisRuntime::Entry<IsisOpenPipeFunction>(IsisRuntimeOrdinal::OpenPipe);
        auto connect = IsisRuntime::Entry<IsisConnectPipeFunction>(IsisRuntimeOrdinal::ConnectPipe);
        // The order of the conditions matters: the module is opened last, when no failure is asked
        // for and both functions are there. On these failures nothing has been opened, so there is
        // nothing to close.
        if (componentLog.failModuleOpen || open == nullptr || connect == nullptr ||
            open(0, reinterpret_cast<LONG_PTR>("FROMPIXM"), link, 0) < 0) {
            return E_FAIL;
        }
        // The module is connected to the container once it is open, so what it reads out is the
        // page this image was given.
        connect(link, 0, m_Container);
        return S_OK;
    }
    STDMETHODIMP GetResults(AddOn::Results** results) override {
        *results = new StageResults(m_bPatchFound);
        return S_OK;
    }
    // Public because StagePipe::Run copies it from the image it is given to the one it returns. It
    // is a plain number here, and this class neither counts nor frees the container.
    LONG_PTR m_Container = 0;
    bool m_bPatchFound = false;
};

// A pipe whose configuration text names the processors put into it.
class StagePipe : public Component<AddOn::ImagePipe> {
public:
    StagePipe() : Component(AddOn::ImagePipeInterface) {}
    STAGE_UNUSED(Method7)
    STAGE_UNUSED(Method9)
    STAGE_UNUSED(RemoveAll)
    STAGE_UNUSED(Method15)
    STDMETHODIMP GetItem(LONG, AddOn::Processor**) override { return E_NOTIMPL; }
    STDMETHODIMP GetCount(LONG* count) override { return *count = m_lCount, S_OK; }
    // The kind of processor is found by asking for its interface. The reference gained by a
    // successful query is dropped at once, as the pipe notes the kind and keeps no processor; each
    // goes when the manager lets go of it. An unknown kind is counted but leaves no mark.
    STDMETHODIMP Insert(IUnknown* processor, LONG) override {
        void* known = nullptr;
        if (SUCCEEDED(processor->QueryInterface(AddOn::PatchcodeInterface, &known))) {
            static_cast<IUnknown*>(known)->Release();
            m_Configuration += u"|Patch";
        } else if (SUCCEEDED(processor->QueryInterface(AddOn::DeskewInterface, &known))) {
            static_cast<IUnknown*>(known)->Release();
            m_Configuration += u"|Deskew";
        }
        ++m_lCount;
        return S_OK;
    }
    STDMETHODIMP Remove(VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP GetConfigurationText(BSTR* text) override {
        *text = NewBstr(m_Configuration);
        return S_OK;
    }
    // Replaces the whole text, marks of processors included, so it has to come before Insert.
    // Setting "Clean=1" and then inserting deskew gives "Clean=1|Deskew", the text the deskew test
    // expects.
    STDMETHODIMP SetConfigurationText(BSTR text) override {
        m_Configuration = TextOfBstr(text);
        return S_OK;
    }
    STDMETHODIMP Run(AddOn::ImageObject* image, AddOn::ImageObject** result) override {
        // A patch-code processor marks the detection pipe; any other pipe counts as an image pipe.
        // This picks the failure switch that applies and decides whether the result carries a
        // patch code.
        const bool detection = m_Configuration.find(u"|Patch") != std::u16string::npos;
        // Recorded before the failure check, so a run that is made to fail appears in the log as
        // well.
        componentLog.runs.push_back(m_Configuration);
        if (detection ? componentLog.failDetectionRun : componentLog.failPipeRun) {
            return E_FAIL;
        }
        auto* ran = new StageImage();
        // The cast holds because the image objects served to the manager are StageImage objects.
        // The result shares the container of its input, so the page passes through the pipe
        // unchanged.
        ran->m_Container = static_cast<StageImage*>(image)->m_Container;
        ran->m_bPatchFound = detection;
        *result = ran;
        return S_OK;
    }

private:
    std::u16string m_Configuration;
    LONG m_lCount = 0;
};

template <class Made>
class StageFactory : public IClassFactory {
public:
    virtual ~StageFactory() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        *object = IsEqualIID(riid, IID_IClassFactory) || IsEqualIID(riid, IID_IUnknown)
                      ? static_cast<IClassFactory*>(this)
                      : nullptr;
        return *object != nullptr ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Each creation makes a new object, unlike a factory over a shared one. Made has one reference
    // from its constructor and QueryInterface adds the caller's; the Release drops the first. If
    // the interface is unknown, that Release is the last and deletes the object.
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** object) override {
        auto* made = new Made();
        const HRESULT answer = made->QueryInterface(riid, object);
        made->Release();
        return answer;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

template <class Made>
HRESULT ServeStageClass(REFCLSID, REFIID riid, LPVOID* object) {
    // Each component type has its own static factory, which stays valid after the call. The
    // factory's fixed counts fit that, since it is not freed by a release.
    static StageFactory<Made> factory;
    return factory.QueryInterface(riid, object);
}

class StageTextTagC : public SDKTagAsciiC {
public:
    StageTextTagC(SDKDriverBaseC* driver, WORD id, const char* name)
        : SDKTagAsciiC(driver), m_wId(id), m_pName(name) {
        // Adding itself on construction means that a tag declared as a member of a driver is known
        // to it before the body of the driver's constructor runs.
        driver->AddTag(this);
    }
    WORD GetTagID() override { return m_wId; }
    const char* GetName() override { return m_pName; }
    SDKChoicePtrC GetChoice() override { return new SDKChoiceAnyAsciiC(this, "", 1); }

private:
    WORD m_wId;
    const char* m_pName;
};

class StageLongTagC : public TestLongRangeTagC {
public:
    StageLongTagC(SDKDriverBaseC* driver, WORD id, const char* name)
        : TestLongRangeTagC(driver, id, name, 0, 100, 0) {
        driver->AddTag(this);
    }
};

// A driver with the add-on tags, all off, and an add-on manager as the start makes it.
class AddOnDriver : public StageDriver {
public:
    AddOnDriver() {
        for (SDKTagBaseC* tag : std::initializer_list<SDKTagBaseC*>{
                 &bitonalAddOn, &bitonalParameters, &patchcodeEnabled, &patchcodeParameters,
                 &barcodeEnabled, &deskew, &deskewFillColor, &functionList}) {
            tag->Initialize();
        }
        StartDriver();  // the tags' ids, as the start fixes them
        // Made after StartDriver, so the manager is created on a driver whose tag ids are settled.
        m_pIPManager = std::make_unique<CIPManager>(this);
    }
    // Lets a test take the manager away and so make the stage's set-up of the add-on fail.
    void DropManager() { m_pIPManager.reset(); }

    // Passing this is fine at this point: the StageDriver base is already built when the members
    // are initialised, and AddTag belongs to it.
    StageLongTagC bitonalAddOn{this, 5409, "BitonalAddOn"};
    StageTextTagC bitonalParameters{this, 5408, "BitonalAddOnParameters"};
    StageLongTagC patchcodeEnabled{this, 0, "PatchcodeEnabled"};
    StageTextTagC patchcodeParameters{this, 0, "PatchcodeParameters"};
    StageLongTagC barcodeEnabled{this, 0, "BarcodeEnabled"};
    StageLongTagC deskew{this, 0, "Deskew"};
    StageLongTagC deskewFillColor{this, 0, "DeskewFillColor"};
    StageLongTagC functionList{this, 0x069C, "FunctionList"};
};

class FilterAddOn : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        LiveMessage::ResetCount();
        // Clears what the last test logged and also turns off its failure switches, which would
        // otherwise make the next test's components fail.
        componentLog = {};
    }
    void TearDown() override {
        // The queues are emptied before the counts are checked, so messages that a test left in
        // them are not taken for leaks. What is still alive after this was lost by someone.
        output.TakeAll();
        input.TakeAll();
        EXPECT_EQ(LiveMessage::Live(), 0) << "messages leaked";
        EXPECT_EQ(liveComponents, 0) << "components leaked";
        for (REFCLSID clsid : {AddOn::ImagePipeClass, AddOn::ImageObjectClass,
                               AddOn::PatchcodeClass, AddOn::DeskewClass}) {
            tovex::platform::UnregisterTestClass(clsid);
        }
        FreshRoot::TearDown();
    }
    // Not part of SetUp, because some tests need the components to be missing. No bar-code class
    // is registered here.
    static void RegisterComponents() {
        tovex::platform::RegisterTestClass(AddOn::ImagePipeClass, &ServeStageClass<StagePipe>);
        tovex::platform::RegisterTestClass(AddOn::ImageObjectClass, &ServeStageClass<StageImage>);
        tovex::platform::RegisterTestClass(AddOn::PatchcodeClass, &ServeStageClass<StagePatch>);
        tovex::platform::RegisterTestClass(AddOn::DeskewClass, &ServeStageClass<StageDeskew>);
    }
    // One page of 8 bytes with the image tags of its kind, a tag held until after the data, then
    // the batch's end.
    void PutPage(LONG bitsPerSample) {
        // The image tags go in as 277, 258, 256, and the expected output has them in ascending
        // order. The second CountedNextPage, after the scan done, is the one message the stage is
        // expected to leave in the input.
        input.PutAll({new CountedWindowStart(1), new CountedTagLong(277, 1),
                      new CountedTagLong(258, bitsPerSample), new CountedTagLong(256, 8),
                      new CountedTagAscii(6000, "held"), CountedDataOf(8), new CountedWindowDone(),
                      new CountedNextPage(), new CountedScanDone(), new CountedNextPage()});
    }
    static Stream PageStream(LONG bitsPerSample, const Stream& afterData = {}) {
        // Everything that describes the page comes before its data, with the tags sorted by id.
        // Messages from the detection pipe follow the data and precede the held tag 6000.
        Stream stream = {"W", "256=8", "258=" + std::to_string(bitsPerSample), "277=1", "data8"};
        stream.insert(stream.end(), afterData.begin(), afterData.end());
        stream.insert(stream.end(), {"6000=\"held\"", "D", "N", "S"});
        return stream;
    }
    Stream RunFilterStage() {
        driver.WireFilterStage(&input, &output);
        // The stage runs to its end within this call, so the output is complete when it is read.
        // Taking everything out also leaves the queue empty for the next case of a looping test.
        driver.FilterPages();
        return Describe(output.TakeAll());
    }

    AddOnDriver driver;
    UnlimitedQueue input;
    UnlimitedQueue output;
};

TEST_F(FilterAddOn, WithoutComponentsEveryPageTakesTheReadBack) {
    driver.bitonalAddOn.SetLong(0, 1);
    driver.bitonalParameters.SetAscii("Clean=1");
    driver.patchcodeEnabled.SetLong(0, 1);
    driver.patchcodeParameters.SetAscii("Patch=2");
    driver.deskew.SetLong(0, 1);
    // Without this check the test could pass for the wrong reason, with the pages going through
    // the stage as if no add-on were on.
    ASSERT_TRUE(driver.IsAnyAddOnEnabled());
    for (const LONG bits : {1, 8}) {
        SCOPED_TRACE(bits);
        PutPage(bits);
        EXPECT_EQ(RunFilterStage(), PageStream(bits));
        // The stage stops reading at the scan done, so the message after it is still there. Taking
        // it out also gives the next round an empty input.
        EXPECT_EQ(Describe(input.TakeAll()), Stream{"N"});
    }
    EXPECT_TRUE(componentLog.runs.empty());
    // The manager kept what the tags said for the batch.
    EXPECT_STREQ(driver.GetIPManager()->GetParameterString(), "Clean=1");
    EXPECT_STREQ(driver.GetIPManager()->GetSettings(), "Patch=2");
}

TEST_F(FilterAddOn, APatchCodeFollowsThePageData) {
    RegisterComponents();
    driver.patchcodeEnabled.SetLong(0, 1);
    driver.patchcodeParameters.SetAscii("Patch=2");
    PutPage(1);
    // The same seven messages that the manager sends for a patch code 2, here as they arrive in
    // the output: after the data and before the held tag, so they still belong to this page.
    EXPECT_EQ(RunFilterStage(),
              PageStream(1, {"1731=0", "1732=0", "1734=0", "1733=0", "1730=9", "1735=\"PATCH2\"",
                             "kind" + std::to_string(SDK_MSG_BARDATAREADY)}));
    EXPECT_EQ(componentLog.patchParameters, u"Patch=2");
    // Only the detection pipe ran: no image pipe was asked for.
    EXPECT_EQ(componentLog.runs, std::vector<std::u16string>{u"|Patch"});
}

TEST_F(FilterAddOn, DeskewTakesEachPageThroughItsPipe) {
    struct Case {
        const char* name;
        LONG bitonalAddOn;
        LONG deskew;
        LONG bitsPerSample;
        std::vector<std::u16string> runs;
    };
    // The runs show which pipe was built. A grey page gets a pipe without the bitonal parameters,
    // a bitonal page gets them with deskew added when it is on. In the last case no pipe fits and
    // the page still comes out whole.
    const Case cases[] = {
        {"grey page with deskew: the deskew pipe", 1, 1, 8, {u"|Deskew"}},
        {"bitonal page with deskew: the bitonal pipe", 1, 1, 1, {u"Clean=1|Deskew"}},
        {"bitonal clean-up only, bitonal page", 1, 0, 1, {u"Clean=1"}},
        {"bitonal clean-up only, grey page: the read-back", 1, 0, 8, {}},
    };
    RegisterComponents();
    driver.bitonalParameters.SetAscii("Clean=1");
    driver.deskewFillColor.SetLong(0, 1);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Only the runs are cleared and not the whole log, because the fill colour is checked
        // once, after the loop.
        componentLog.runs.clear();
        driver.bitonalAddOn.SetLong(0, test.bitonalAddOn);
        driver.deskew.SetLong(0, test.deskew);
        PutPage(test.bitsPerSample);
        // The page comes back whole through the module the add-on yields.
        EXPECT_EQ(RunFilterStage(), PageStream(test.bitsPerSample));
        EXPECT_EQ(componentLog.runs, test.runs);
        EXPECT_EQ(Describe(input.TakeAll()), Stream{"N"});
    }
    EXPECT_EQ(componentLog.deskewFillColor, 0);  // fill colour 1 (black) is the component's 0
}

TEST_F(FilterAddOn, TheBarCodeTypesComeFromTheFunctionList) {
    driver.barcodeEnabled.SetLong(0, 1);
    driver.functionList.SetLength(4);
    const LONG codes[] = {4, 0, 8, 13};
    for (LONG element = 0; element < 4; ++element) {
        driver.functionList.SetLong(element, codes[element]);
    }
    // Put in beforehand to show that the tag's list replaces what the manager held: 22 is missing
    // from the result. Of the tag's 4, 0, 8, 13 the codes 4 and 13 are taken.
    driver.GetIPManager()->AddOperation(22);
    // A batch without a single page. The operations must therefore come from the stage's set-up
    // and can't depend on a page being processed.
    input.PutAll({new CountedScanDone()});
    EXPECT_EQ(RunFilterStage(), Stream{"S"});
    EXPECT_EQ(driver.GetIPManager()->Operations(), (std::vector<LONG>{4, 13}));
    // Bar codes off: the list is emptied.
    driver.barcodeEnabled.SetLong(0, 0);
    // With bar codes off, another add-on has to be on, or the stage would have no reason to set
    // the manager up and empty its list.
    driver.deskew.SetLong(0, 1);
    input.PutAll({new CountedScanDone()});
    EXPECT_EQ(RunFilterStage(), Stream{"S"});
    EXPECT_EQ(driver.GetIPManager()->GetOperationCount(), 0);
}

// Takes the place of the run-time's RunPipe. The expected "E-4523" shows that the module's own
// error code is passed on, whereas a run returning 0 is reported as -4433.
LONG FailingModuleRun(LPVOID, LPBYTE, LONG) {
    return PIX_ERR_UNKNOWN;
}
LONG EmptyModuleRun(LPVOID, LPBYTE, LONG) {
    return 0;
}

// A failing component or module ends the stage with that error, never a scan done; the input is
// read up to its scan done, and every component is released.
TEST_F(FilterAddOn, AddOnFailuresReachTheOutputAsErrors) {
    struct Case {
        const char* name;
        // Run just before the page is sent. It either sets a switch in the log or replaces a
        // run-time function, so each case fails at one point alone.
        std::function<void()> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"the image pipe's run", [] { componentLog.failPipeRun = true; }, "E-4433"},
        {"no module from the run", [] { componentLog.failModuleOpen = true; }, "E-4433"},
        {"the module's run",
         [] {
             IsisRuntime::OverrideEntryPoint(
                 IsisRuntimeOrdinal::RunPipe,
                 reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FailingModuleRun)));
         },
         "E-4523"},
        {"a module run that delivers no data",
         [] {
             IsisRuntime::OverrideEntryPoint(
                 IsisRuntimeOrdinal::RunPipe,
                 reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&EmptyModuleRun)));
         },
         "E-4433"},
        {"the detection pipe's run", [] { componentLog.failDetectionRun = true; }, "E-4433"},
    };
    RegisterComponents();
    driver.deskew.SetLong(0, 1);
    driver.patchcodeEnabled.SetLong(0, 1);
    driver.patchcodeParameters.SetAscii("Patch=2");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Must come before arrange: it turns off the switch of the case before, and afterwards it
        // would undo the one just set.
        componentLog = {};
        test.arrange();
        // With deskew and patch codes both on, a grey page passes through the image pipe, the
        // module and the detection pipe, so each of the failures can happen with the same page.
        PutPage(8);
        const Stream stream = RunFilterStage();
        // The run-time's own function is put back before any check. A failed ASSERT leaves the
        // test at once, and the replacement would stay in force for the tests after it.
        IsisRuntime::OverrideEntryPoint(IsisRuntimeOrdinal::RunPipe, nullptr);
        ASSERT_FALSE(stream.empty());
        // Just the last message is compared, since the stage may have sent part of the page before
        // the failure; the detection pipe, for one, runs after the data.
        EXPECT_EQ(stream.back(), test.error);
        EXPECT_EQ(std::count(stream.begin(), stream.end(), "S"), 0);
        EXPECT_EQ(Describe(input.TakeAll()), Stream{"N"});
        // Checked for each case, and not just in TearDown, so a component left behind is reported
        // with the case that lost it.
        EXPECT_EQ(liveComponents, 0);
    }
}

TEST_F(FilterAddOn, AnAddOnThatCannotBeSetUpEndsTheStage) {
    driver.deskew.SetLong(0, 1);
    // Deskew asks for the add-on, but there is no manager to set up. The stage ends before any
    // part of the page is sent, so the error is the whole output.
    driver.DropManager();
    PutPage(8);
    EXPECT_EQ(RunFilterStage(), Stream{"E-4614"});
    // The input was cleared up to its final message.
    EXPECT_EQ(Describe(input.TakeAll()), Stream{"N"});
}

}  // namespace
