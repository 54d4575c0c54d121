// The add-on manager: the bar-code type table (the codes offered, restricted or not, a fresh list
// per call; masks both ways; the list tag read and written back; no 33rd code), the processors'
// results as ISIS messages, and the components over COM: an unregistered class gives nothing and
// the configuration dialog is missing (-4501); a class the test serves gives its parameter text
// and its type bits.
#include <gtest/gtest.h>

#include <objbase.h>
#include <oleauto.h>

#include <memory>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "IsisDefinitions.h"
#include "TestDriverC.h"
#include "TestDriverImageTags.h"
#include "filters/AddOnComponents.h"
#include "filters/CIPManager.h"
#include "tovex/com_testing.h"

namespace {

// Objects of the test live on its stack: references are counted but never delete.
#define TOVEX_UNKNOWN_OF(Interface, iid)                               \
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override { \
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid)) { \
            *object = static_cast<Interface*>(this);                   \
            AddRef();                                                  \
            return S_OK;                                               \
        }                                                              \
        *object = nullptr;                                             \
        return E_NOINTERFACE;                                          \
    }                                                                  \
    STDMETHODIMP_(ULONG) AddRef() override {                           \
        return ++references;                                           \
    }                                                                  \
    STDMETHODIMP_(ULONG) Release() override {                          \
        return --references;                                           \
    }                                                                  \
    STDMETHODIMP DispatchMethod3() override {                          \
        return E_NOTIMPL;                                              \
    }                                                                  \
    STDMETHODIMP DispatchMethod4() override {                          \
        return E_NOTIMPL;                                              \
    }                                                                  \
    STDMETHODIMP DispatchMethod5() override {                          \
        return E_NOTIMPL;                                              \
    }                                                                  \
    STDMETHODIMP DispatchMethod6() override {                          \
        return E_NOTIMPL;                                              \
    }                                                                  \
    ULONG references = 1

// Each use expands to a whole member function, so it stands without a semicolon, while
// TOVEX_UNKNOWN_OF ends in an open member declaration and needs one. A method defined this way
// answers E_NOTIMPL and takes no arguments.
#define TOVEX_NOT_CALLED(name)     \
    STDMETHODIMP name() override { \
        return E_NOTIMPL;          \
    }

// The explicit length keeps embedded nulls, and an empty text gives an allocated BSTR of length 0,
// not a null pointer. Each call allocates, and whoever receives the string has to free it.
BSTR Bstr(const std::u16string& text) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
}

// Stands for the first-generation bar-code component. It reports a fixed parameter text, and its
// type bits are whatever was set last, so a test can see both through the manager without a real
// component being installed.
struct TestBarcodeProcessor : public AddOn::BarcodeProcessor {
    virtual ~TestBarcodeProcessor() = default;
    TOVEX_UNKNOWN_OF(AddOn::BarcodeProcessor, AddOn::BarcodeInterface1);
    TOVEX_NOT_CALLED(Method7)
    TOVEX_NOT_CALLED(Method8)
    TOVEX_NOT_CALLED(Method11)
    TOVEX_NOT_CALLED(Method12)
    TOVEX_NOT_CALLED(Method13)
    TOVEX_NOT_CALLED(Method14)
    TOVEX_NOT_CALLED(Method15)
    TOVEX_NOT_CALLED(Method16)
    TOVEX_NOT_CALLED(Method17)
    TOVEX_NOT_CALLED(Method18)
    TOVEX_NOT_CALLED(Method19)
    STDMETHODIMP GetParameterText(BSTR* text) override {
        *text = Bstr(u"Code39;Quiet=10");
        return S_OK;
    }
    STDMETHODIMP SetParameterText(BSTR) override { return S_OK; }
    STDMETHODIMP SetTypeBits(LONG bits) override {
        typeBits = bits;
        return S_OK;
    }
    STDMETHODIMP GetTypeBits(LONG* bits) override {
        *bits = typeBits;
        return S_OK;
    }
    // Bits 0 and 5. In the manager's table bit 0 is code 4 and bit 5 is code 1, so Configure(2) is
    // expected to turn this value into the operations 1 and 4.
    LONG typeBits = 0x21;
};

// One object serves the whole run. Its reference count and type bits carry over from test to test,
// and a SetTypeBits call would change what a later test reads.
TestBarcodeProcessor barcodeProcessor;

// The factory is a global that must outlive every caller, so AddRef and Release answer the fixed
// numbers 2 and 1 and keep no count. That is also why QueryInterface can hand out the pointer
// without calling AddRef.
struct TestFactory : public IClassFactory {
    virtual ~TestFactory() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        *object = IsEqualIID(riid, IID_IClassFactory) || IsEqualIID(riid, IID_IUnknown)
                      ? static_cast<IClassFactory*>(this)
                      : nullptr;
        return *object != nullptr ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Creation makes nothing new: each caller gets the shared barcodeProcessor, with a reference
    // added by its QueryInterface. An interface it doesn't know gives E_NOINTERFACE and a null
    // pointer. The outer object is ignored, so there is no aggregation.
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** object) override {
        return barcodeProcessor.QueryInterface(riid, object);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

TestFactory factory;

// The function handed to RegisterTestClass. It ignores the class id, so the registration alone
// decides which class is served; registered for BarcodeClass1, it leaves the second-generation
// class unserved.
HRESULT ServeBarcodeClass(REFCLSID, REFIID riid, LPVOID* object) {
    return factory.QueryInterface(riid, object);
}

// A bar-code result with a fixed text, fixed type bits and four values. Nothing in it changes but
// the reference count, which the results test compares with 1 at its end to see that the manager
// let go of it.
struct TestBarcodeResult : public AddOn::BarcodeResult {
    virtual ~TestBarcodeResult() = default;
    TOVEX_UNKNOWN_OF(AddOn::BarcodeResult, AddOn::BarcodeResultInterface);
    STDMETHODIMP GetText(BSTR* text) override {
        *text = Bstr(u"4006381333931");
        return S_OK;
    }
    STDMETHODIMP GetTypeBits(LONG* bits) override {
        *bits = 0x1 | 0x20;  // codes 4 and 1: the table's order gives 1
        return S_OK;
    }
    // The four values differ so that a swap would show: the results test expects 11, 12, 13 and 14
    // in tags 1731, 1732, 1733 and 1734, in that order.
    STDMETHODIMP GetValue1(LONG* value) override {
        *value = 11;
        return S_OK;
    }
    STDMETHODIMP GetValue2(LONG* value) override {
        *value = 12;
        return S_OK;
    }
    STDMETHODIMP GetValue3(LONG* value) override {
        *value = 13;
        return S_OK;
    }
    STDMETHODIMP GetValue4(LONG* value) override {
        *value = 14;
        return S_OK;
    }
};

// One named result. With an object it stands for a bar code, whose details are read from that
// object; without one its value is plain text, as for a patch code. It takes no reference to the
// object, which must outlive it.
struct TestResultItem : public AddOn::ResultItem {
    virtual ~TestResultItem() = default;
    TOVEX_UNKNOWN_OF(AddOn::ResultItem, IID_IUnknown);
    TOVEX_NOT_CALLED(Method8)
    TestResultItem(std::u16string itemName, std::u16string itemText, IUnknown* itemObject)
        : name(std::move(itemName)), text(std::move(itemText)), valueObject(itemObject) {}
    STDMETHODIMP GetName(BSTR* result) override {
        *result = Bstr(name);
        return S_OK;
    }
    STDMETHODIMP GetValue(VARIANT* value) override {
        // A VARIANT owns what it carries. The object therefore gets a reference of its own and the
        // text is a fresh BSTR, so that clearing the VARIANT gives back exactly what was handed
        // out here. Without the AddRef, clearing it would take away the test's own reference.
        if (valueObject != nullptr) {
            valueObject->AddRef();
            value->vt = VT_UNKNOWN;
            value->punkVal = valueObject;
        } else {
            value->vt = VT_BSTR;
            value->bstrVal = Bstr(text);
        }
        return S_OK;
    }
    std::u16string name, text;
    IUnknown* valueObject;
};

// The collection counts from 1, as COM collections do: GetItem(1) gives items[0]. A position
// outside the list makes at() throw instead of returning an error code, so a wrong index in the
// caller can't pass unseen.
struct TestResults : public AddOn::Results {
    virtual ~TestResults() = default;
    TOVEX_UNKNOWN_OF(AddOn::Results, AddOn::ResultsInterface);
    TOVEX_NOT_CALLED(Method7)
    STDMETHODIMP GetItem(LONG position, AddOn::ResultItem** item) override {
        *item = items.at(static_cast<std::size_t>(position - 1));
        (*item)->AddRef();
        return S_OK;
    }
    STDMETHODIMP GetCount(LONG* count) override {
        *count = static_cast<LONG>(items.size());
        return S_OK;
    }
    // Borrowed pointers to items on the test's stack. The list holds no references of its own;
    // GetItem adds one for each item it hands out.
    std::vector<AddOn::ResultItem*> items;
};

// An image that can do one thing, hand out its results. Opening a module or setting a page
// container answers E_NOTIMPL, so ReportResults has to manage with GetResults alone.
struct TestImage : public AddOn::ImageObject {
    virtual ~TestImage() = default;
    TOVEX_UNKNOWN_OF(AddOn::ImageObject, AddOn::ImageObjectInterface);
    STDMETHODIMP SetPageContainer(LONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP OpenModule(IsisModuleLink*) override { return E_NOTIMPL; }
    TOVEX_NOT_CALLED(Method9)
    TOVEX_NOT_CALLED(Method10)
    TOVEX_NOT_CALLED(Method11)
    TOVEX_NOT_CALLED(Method12)
    TOVEX_NOT_CALLED(Method13)
    TOVEX_NOT_CALLED(Method14)
    STDMETHODIMP GetResults(AddOn::Results** out) override {
        *out = &results;
        // The results are a member of the image, yet they go out with a reference like any COM
        // object. The caller must release it; the results test expects the count to be 1 again
        // afterwards.
        results.AddRef();
        return S_OK;
    }
    TestResults results;
};

// Fills the slots the deskew and border-removal interfaces have in common, methods 7 to 21. What
// lies beyond differs between the two, so each class deals with it on its own.
#define TOVEX_NOT_CALLED_RANGE_7_TO_21 \
    TOVEX_NOT_CALLED(Method7)          \
    TOVEX_NOT_CALLED(Method8)          \
    TOVEX_NOT_CALLED(Method9)          \
    TOVEX_NOT_CALLED(Method10)         \
    TOVEX_NOT_CALLED(Method11)         \
    TOVEX_NOT_CALLED(Method12)         \
    TOVEX_NOT_CALLED(Method13)         \
    TOVEX_NOT_CALLED(Method14)         \
    TOVEX_NOT_CALLED(Method15)         \
    TOVEX_NOT_CALLED(Method16)         \
    TOVEX_NOT_CALLED(Method17)         \
    TOVEX_NOT_CALLED(Method18)         \
    TOVEX_NOT_CALLED(Method19)         \
    TOVEX_NOT_CALLED(Method20)         \
    TOVEX_NOT_CALLED(Method21)

// A processor known by its name only.
struct NamedProcessor : public AddOn::Processor {
    virtual ~NamedProcessor() = default;
    TOVEX_UNKNOWN_OF(AddOn::Processor, AddOn::ProcessorInterface);
    explicit NamedProcessor(std::u16string processorName) : name(std::move(processorName)) {}
    STDMETHODIMP GetName(BSTR* result) override {
        *result = Bstr(name);
        return S_OK;
    }
    // Neither a copy nor a parameter text is to be had, so a search through these processors can
    // succeed by GetName alone.
    STDMETHODIMP CreateCopy(AddOn::Processor**) override { return E_NOTIMPL; }
    STDMETHODIMP GetParameterText(BSTR*) override { return E_NOTIMPL; }
    std::u16string name;
};

// Records what the manager sets and gives the same values back on reading, so the pipe test can
// check the values as the component receives them, after any translation by the manager.
struct TestDeskew : public AddOn::DeskewProcessor {
    virtual ~TestDeskew() = default;
    TOVEX_UNKNOWN_OF(AddOn::DeskewProcessor, AddOn::DeskewInterface);
    TOVEX_NOT_CALLED_RANGE_7_TO_21
    TOVEX_NOT_CALLED(Method23)
    TOVEX_NOT_CALLED(Method24)
    TOVEX_NOT_CALLED(Method25)
    TOVEX_NOT_CALLED(Method26)
    STDMETHODIMP SetOn(LONG value) override { return on = value, S_OK; }
    // The comma expression first stores the value and then yields S_OK as the method's result. The
    // other setters and getters of this class and of TestBorder work the same way.
    STDMETHODIMP SetFillColor(LONG value) override { return fillColor = value, S_OK; }
    STDMETHODIMP GetFillColor(LONG* value) override { return *value = fillColor, S_OK; }
    STDMETHODIMP SetDirection(LONG value) override { return direction = value, S_OK; }
    STDMETHODIMP GetDirection(LONG* value) override { return *value = direction, S_OK; }
    // The pipe test expects 1, 0 and 3 here. Starting from -1, a value that was not set can't be
    // mistaken for one of these, above all for the fill colour 0.
    LONG on = -1, fillColor = -1, direction = -1;
};

struct TestBorder : public AddOn::BorderRemovalProcessor {
    virtual ~TestBorder() = default;
    TOVEX_UNKNOWN_OF(AddOn::BorderRemovalProcessor, AddOn::BorderRemovalInterface);
    TOVEX_NOT_CALLED_RANGE_7_TO_21
    TOVEX_NOT_CALLED(Method22)
    TOVEX_NOT_CALLED(Method24)
    STDMETHODIMP SetSwitch(LONG value) override { return switched = value, S_OK; }
    STDMETHODIMP SetColorThreshold(LONG value) override { return values[0] = value, S_OK; }
    STDMETHODIMP GetColorThreshold(LONG* value) override { return *value = values[0], S_OK; }
    STDMETHODIMP SetGreyThreshold(LONG value) override { return values[1] = value, S_OK; }
    STDMETHODIMP GetGreyThreshold(LONG* value) override { return *value = values[1], S_OK; }
    STDMETHODIMP SetColorContrast(LONG value) override { return values[2] = value, S_OK; }
    STDMETHODIMP GetColorContrast(LONG* value) override { return *value = values[2], S_OK; }
    STDMETHODIMP SetGreyContrast(LONG value) override { return values[3] = value, S_OK; }
    STDMETHODIMP GetGreyContrast(LONG* value) override { return *value = values[3], S_OK; }
    LONG switched = -1;
    // In order: colour threshold, grey threshold, colour contrast, grey contrast. The pipe test
    // compares the whole array, so this order is part of its expectation.
    LONG values[4] = {};
};

// A pipe that keeps its processors in order and remembers its configuration text but runs nothing.
// The tests look straight into its members to see what the manager built, or fill it by hand to
// search it.
struct TestPipe : public AddOn::ImagePipe {
    virtual ~TestPipe() = default;
    TOVEX_UNKNOWN_OF(AddOn::ImagePipe, AddOn::ImagePipeInterface);
    TOVEX_NOT_CALLED(Method7)
    TOVEX_NOT_CALLED(Method9)
    TOVEX_NOT_CALLED(Method15)
    TOVEX_NOT_CALLED(RemoveAll)
    STDMETHODIMP Run(AddOn::ImageObject*, AddOn::ImageObject**) override { return E_NOTIMPL; }
    // Positions count from 1, and one outside the list throws. Going through QueryInterface gives
    // the caller a reference of its own and the right interface pointer; a processor that doesn't
    // know ProcessorInterface yields its error and a null pointer.
    STDMETHODIMP GetItem(LONG position, AddOn::Processor** processor) override {
        return processors.at(static_cast<std::size_t>(position - 1))
            ->QueryInterface(AddOn::ProcessorInterface, reinterpret_cast<void**>(processor));
    }
    STDMETHODIMP GetCount(LONG* count) override {
        *count = static_cast<LONG>(processors.size());
        return S_OK;
    }
    // The pipe keeps a reference for as long as the processor is in it. Position 1 inserts at the
    // front and count + 1 appends: with two processors held, position 3 puts the new one last.
    // Other positions must lie between these, since the iterator isn't checked.
    STDMETHODIMP Insert(IUnknown* processor, LONG position) override {
        processor->AddRef();
        processors.insert(processors.begin() + (position - 1), processor);
        return S_OK;
    }
    STDMETHODIMP Remove(VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP GetConfigurationText(BSTR*) override { return E_NOTIMPL; }
    // The text is copied by its stored length, so the caller stays the owner of the BSTR and may
    // free it right after the call.
    STDMETHODIMP SetConfigurationText(BSTR text) override {
        configuration.assign(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
        return S_OK;
    }
    // Gives back the references taken by Insert, then forgets the pointers. The processors must
    // still exist at this point. The configuration text is left as it was.
    void Clear() {
        for (IUnknown* processor : processors) {
            processor->Release();
        }
        processors.clear();
    }
    std::vector<IUnknown*> processors;
    std::u16string configuration;
};

// Globals, because the class-serving function below has no other way to reach them. The processors
// in the pipe are cleared after each test, whereas the values recorded in the other two objects
// stay.
TestPipe pipeObject;
TestDeskew deskewObject;
TestBorder borderObject;

// Serves the pipe, deskew and border-removal classes from the objects above.
HRESULT ServePipeParts(REFCLSID clsid, REFIID riid, LPVOID* object) {
    struct Factory : public IClassFactory {
        virtual ~Factory() = default;
        // One factory type serves all three classes, since it holds just the IUnknown of its
        // target and lets the target's QueryInterface find the interface wanted. As with
        // TestFactory, the fixed counts mean that nothing is freed.
        explicit Factory(IUnknown* served) : target(served) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
            *out = IsEqualIID(iid, IID_IClassFactory) ? static_cast<IClassFactory*>(this) : nullptr;
            return *out != nullptr ? S_OK : E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override {
            return target->QueryInterface(iid, out);
        }
        STDMETHODIMP LockServer(BOOL) override { return S_OK; }
        IUnknown* target;
    };
    // Static, so that the class-object pointer returned to COM stays valid after this function has
    // ended.
    static Factory pipeFactory(&pipeObject), deskewFactory(&deskewObject),
        borderFactory(&borderObject);
    // The border-removal factory is the fallback for any class id that is neither pipe nor deskew.
    // That holds as long as this function is registered for these three classes alone; a fourth
    // would get the border object.
    Factory* factoryOf = IsEqualCLSID(clsid, AddOn::ImagePipeClass) ? &pipeFactory
                         : IsEqualCLSID(clsid, AddOn::DeskewClass)  ? &deskewFactory
                                                                    : &borderFactory;
    return factoryOf->QueryInterface(riid, object);
}

// What the sink was sent: message, tag, value (texts as text).
struct Sent {
    DWORD message;
    LONG_PTR tag;
    std::string value;
    // Compares all three fields, which lets the results test compare the whole list of messages,
    // order included, in one expectation.
    bool operator==(const Sent&) const = default;
};
// The sink is a free function with no object of its own, so it gathers here. SetUp empties the
// list, or one test would see the messages of another.
std::vector<Sent> sent;

// For an ASCII tag the value is the address of a text, which is copied at once because it may not
// outlive the call. Other values become decimal text, so tag 1730 with 9 is recorded as "9" and
// tag 1735 as "PATCH2".
LONG Sink(PIXHANDLE, DWORD message, LONG_PTR tag, LONG_PTR value) {
    sent.push_back({message, tag,
                    message == PIX_TAG_SET_ASCII ? reinterpret_cast<const char*>(value)
                                                 : std::to_string(value)});
    return 0;
}

// A type list tag of six elements by default.
class TypeListTagC : public TestLongRangeTagC {
public:
    explicit TypeListTagC(SDKDriverBaseC* driver)
        : TestLongRangeTagC(driver, 0x7100, "BarcodeTypes", 0, 64, 0) {}
    // The tag test shortens the tag to four elements and still expects six after the write, so
    // this default sets the length of the list written back.
    LONG GetDefaultLength() override { return 6; }
};

class CIPManagerTest : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        // SUCCEEDED also takes S_FALSE, the answer when COM is already initialised on this thread.
        // It has to come before the tests, since the manager creates its components through COM.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        sent.clear();
        testDriver = std::make_unique<TestDriverC>();
    }
    void TearDown() override {
        // Every class is unregistered whether or not the test registered it, so no served
        // component can reach the next test, which may rely on there being none.
        for (REFCLSID clsid : {AddOn::BarcodeClass1, AddOn::ImagePipeClass, AddOn::DeskewClass,
                               AddOn::BorderRemovalClass}) {
            tovex::platform::UnregisterTestClass(clsid);
        }
        // The pipe is a global, so processors left in it would be counted by the next test.
        pipeObject.Clear();
        CoUninitialize();
        testDriver.reset();
        FreshRoot::TearDown();
    }
    std::unique_ptr<TestDriverC> testDriver;
};

}  // namespace

TEST_F(CIPManagerTest, OperationIdsRestrictedOrNotFreshForEachCall) {
    CIPManager manager(testDriver.get());
    const std::vector<LONG> all = manager.GetOperationIds();
    // 21 codes and a closing 0, which marks the end of the list. The restricted list below ends
    // the same way, with 12 codes before its 0.
    ASSERT_EQ(all.size(), 22u);
    EXPECT_EQ(all[20], 32);
    EXPECT_EQ(all[21], 0);
    manager.SetRestricted(true);
    const std::vector<LONG> restricted = manager.GetOperationIds();
    EXPECT_EQ(restricted, (std::vector<LONG>{1, 2, 3, 4, 8, 12, 13, 14, 15, 18, 21, 22, 0}));
    // The first list is the caller's own: a later call changes nothing in it.
    EXPECT_EQ(all.size(), 22u);
}

TEST_F(CIPManagerTest, MasksAndTheTypeListTag) {
    CIPManager manager(testDriver.get());
    // Bit 0 is code 4 and bit 5 is code 1, yet the operations come out as 1, 4, because the order
    // follows the code table and not the bits. Read back, they give the same mask, 0x21.
    manager.SetOperationsFromMask(0x1 | 0x20);
    EXPECT_EQ(manager.Operations(), (std::vector<LONG>{1, 4}));
    EXPECT_EQ(manager.GetOperationMask(), 0x21u);

    TypeListTagC tag(testDriver.get());
    tag.Initialize();
    tag.SetLength(4);
    // The 0 and the 8 stand between real choices on purpose. Neither becomes an operation, and
    // neither stops the reading, so 13 after them is still found.
    const LONG values[] = {4, 0, 8, 13};
    for (LONG element = 0; element < 4; ++element) {
        tag.SetLong(element, values[element]);
    }
    manager.ReadOperationsFromTag(&tag);
    EXPECT_TRUE(manager.IsFromTag());
    EXPECT_EQ(manager.Operations(), (std::vector<LONG>{4, 13}));
    manager.AddOperation(1);  // written in table order, not in the order chosen
    manager.WriteOperationsToTag(&tag);
    std::vector<LONG> written;
    // The length is asked again after the write, as it has grown from 4 to 6. The chosen codes 1,
    // 4 and 13 come first, then 8, which was not among the operations, then zeros up to the end.
    for (LONG element = 0; element < tag.GetLength(); ++element) {
        written.push_back(tag.GetLong(element));
    }
    EXPECT_EQ(written, (std::vector<LONG>{1, 4, 13, 8, 0, 0}));
}

TEST_F(CIPManagerTest, NoMoreThanThirtyTwoCodes) {
    CIPManager manager(testDriver.get());
    // Forty codes are offered and 32 fit: 100 to 131 are kept, 132 and later are dropped without
    // an error. These are more codes than the table offers, so AddOperation can't be checking
    // against the table.
    for (LONG code = 100; code < 140; ++code) {
        manager.AddOperation(code);
    }
    manager.AddOperation(8);
    EXPECT_EQ(manager.GetOperationCount(), CIPManager::MaximumOperations);
    EXPECT_TRUE(manager.HasOperation(131));
    EXPECT_FALSE(manager.HasOperation(132));
}

TEST_F(CIPManagerTest, ResultsBecomeTagMessages) {
    CIPManager manager(testDriver.get());
    TestBarcodeResult barcode;
    TestResultItem patchTwo(u"Patchcode", u"2", nullptr);
    TestResultItem patchOther(u"Patchcode", u"X", nullptr);
    TestResultItem code(u"Barcode", u"", &barcode);
    TestResultItem unknown(u"Colour", u"red", nullptr);
    TestImage image;
    // The order matters, since the messages are expected item by item. The patch code "X" and the
    // unknown name "Colour" show what happens to results the manager can't fully report.
    image.results.items = {&patchTwo, &patchOther, &code, &unknown};
    manager.ReportResults(&image, &Sink, nullptr);
    // Seven messages for patch code 2, four for patch code "X", seven for the bar code and none
    // for "Colour". Both full reports end with the 0x631 message. The bar code's type bits 0x21
    // hold codes 1 and 4, and 1 is reported, being first in the table.
    const std::vector<Sent> expected = {
        {PIX_TAG_SET_LONG, 1731, "0"},
        {PIX_TAG_SET_LONG, 1732, "0"},
        {PIX_TAG_SET_LONG, 1734, "0"},
        {PIX_TAG_SET_LONG, 1733, "0"},
        {PIX_TAG_SET_LONG, 1730, "9"},
        {PIX_TAG_SET_ASCII, 1735, "PATCH2"},
        {0x631, 0, "0"},
        // A patch code of another kind: the four zeros only.
        {PIX_TAG_SET_LONG, 1731, "0"},
        {PIX_TAG_SET_LONG, 1732, "0"},
        {PIX_TAG_SET_LONG, 1734, "0"},
        {PIX_TAG_SET_LONG, 1733, "0"},
        {PIX_TAG_SET_LONG, 1730, "1"},
        {PIX_TAG_SET_ASCII, 1735, "4006381333931"},
        {PIX_TAG_SET_LONG, 1731, "11"},
        {PIX_TAG_SET_LONG, 1732, "12"},
        {PIX_TAG_SET_LONG, 1733, "13"},
        {PIX_TAG_SET_LONG, 1734, "14"},
        {0x631, 0, "0"},
    };
    EXPECT_EQ(sent, expected);
    // Every reference the manager took was given back.
    EXPECT_EQ(barcode.references, 1u);
    EXPECT_EQ(image.results.references, 1u);
}

TEST_F(CIPManagerTest, UnregisteredComponentsGiveNothingAndTheDialogIsMissing) {
    CIPManager manager(testDriver.get());
    EXPECT_EQ(manager.GetComponentText(), nullptr);
    // Null settings are accepted and read back as null, not as an empty text. A real text is given
    // back unchanged even though no component is registered.
    manager.SetSettings(true, nullptr);
    EXPECT_EQ(manager.GetSettings(), nullptr);
    manager.SetSettings(true, "Patch=2");
    EXPECT_STREQ(manager.GetSettings(), "Patch=2");
    for (const LONG kind : {0, 1, 3, 4}) {
        // The error is thrown as a plain LONG. Catching it by hand lets the test check the code as
        // well as the type, and ADD_FAILURE covers a call that returns normally.
        try {
            manager.Configure(kind, nullptr);
            ADD_FAILURE() << "kind " << kind << " configured";
        } catch (LONG code) {
            EXPECT_EQ(code, PIX_ERR_PARAM) << kind;
        }
    }
    // Kind 2 needs no dialog: without a bar-code component nothing changes.
    manager.SetOperationsFromMask(0x400);
    // The answer is 1 although no component exists. Mask 0x400 is bit 10, which is code 22, and
    // that choice survives the call.
    EXPECT_EQ(manager.Configure(2, nullptr), 1);
    EXPECT_EQ(manager.Operations(), (std::vector<LONG>{22}));
}

TEST_F(CIPManagerTest, ARegisteredComponentGivesItsTextAndTypes) {
    tovex::platform::RegisterTestClass(AddOn::BarcodeClass1, &ServeBarcodeClass);
    CIPManager manager(testDriver.get());
    EXPECT_STREQ(manager.GetComponentText(), "Code39;Quiet=10");
    // No text is set from here on, so the next answers depend on which component class the mode
    // selects: null for mode 2, whose class nobody serves, and the component's own text again for
    // mode 1.
    manager.SetComponentText(nullptr);
    // The second generation is another class: not served.
    manager.SetMode(2);
    EXPECT_EQ(manager.GetComponentText(), nullptr);
    manager.SetMode(1);
    EXPECT_EQ(manager.Configure(2, nullptr), 1);
    // These come from the component's type bits 0x21; nothing was chosen in the manager
    // beforehand.
    EXPECT_EQ(manager.Operations(), (std::vector<LONG>{1, 4}));
    EXPECT_STREQ(manager.GetComponentText(), "Code39;Quiet=10");
}

TEST_F(CIPManagerTest, ImagePipeRunsDeskewAndBorderRemovalFirst) {
    CIPManager manager(testDriver.get());
    // Asked before anything is registered. A missing pipe component is reported by a null pointer
    // and not by an exception.
    EXPECT_EQ(manager.CreateImagePipe(false), nullptr);  // no pipe component
    EXPECT_EQ(manager.CreateDetectionPipe(), nullptr);
    for (REFCLSID clsid : {AddOn::ImagePipeClass, AddOn::DeskewClass, AddOn::BorderRemovalClass}) {
        tovex::platform::RegisterTestClass(clsid, &ServePipeParts);
    }
    manager.SetParameterString("Despeckle=2");
    // The values reach the components translated in part. Deskew gets the direction 3 and the
    // border switch becomes 0, though neither number is among these arguments.
    manager.SetParameters(1, 1, 2, 1, 97, 100, 70, 90);
    AddOn::ImagePipe* pipe = manager.CreateImagePipe(false);
    ASSERT_EQ(pipe, static_cast<AddOn::ImagePipe*>(&pipeObject));
    EXPECT_EQ(pipeObject.configuration, u"Despeckle=2");
    // An assertion, because the next lines index the vector and must not run if a processor is
    // missing.
    ASSERT_EQ(pipeObject.processors.size(), 2u);
    EXPECT_EQ(pipeObject.processors[0], static_cast<IUnknown*>(&deskewObject));
    EXPECT_EQ(pipeObject.processors[1], static_cast<IUnknown*>(&borderObject));
    EXPECT_EQ(deskewObject.on, 1);
    EXPECT_EQ(deskewObject.fillColor, 0);  // fill colour 1 (black) is the component's 0
    EXPECT_EQ(deskewObject.direction, 3);
    EXPECT_EQ(borderObject.switched, 0);
    // The last four arguments of SetParameters were 97, 100, 70, 90: threshold and contrast for
    // colour, then for grey. The test object stores both thresholds before both contrasts, so 100
    // and 70 appear swapped here.
    EXPECT_EQ(std::vector<LONG>(borderObject.values, borderObject.values + 4),
              (std::vector<LONG>{97, 70, 100, 90}));
    // CreateImagePipe leaves its caller a reference to the pipe, which has to be given back.
    pipe->Release();
}

TEST_F(CIPManagerTest, FindProcessorTakesTheOneNearestTheEnd) {
    CIPManager manager(testDriver.get());
    NamedProcessor first(u"Deskew"), second(u"BinaryPatchcodeDetection"), third(u"Deskew");
    for (IUnknown* processor : std::initializer_list<IUnknown*>{&first, &second, &third}) {
        // Size + 1 appends, so first, second and third take positions 1, 2 and 3. The name
        // "Deskew" stands at 1 and 3, which lets the search show the end it starts from.
        pipeObject.Insert(processor, static_cast<LONG>(pipeObject.processors.size()) + 1);
    }
    LONG position = -1;
    AddOn::Processor* found = manager.FindProcessor(&pipeObject, "Deskew", &position);
    EXPECT_EQ(found, static_cast<AddOn::Processor*>(&third));
    EXPECT_EQ(position, 3);
    // A processor that is found comes with a reference for the caller. The count checked at the
    // end would be too high without this release.
    found->Release();
    found = manager.FindPatchcodeProcessor(&pipeObject, &position);
    EXPECT_EQ(found, static_cast<AddOn::Processor*>(&second));
    EXPECT_EQ(position, 2);
    found->Release();
    // When nothing matches, the position is overwritten with 0, which no processor can have as
    // positions count from 1. The 2 left by the search before does not remain.
    EXPECT_EQ(manager.FindProcessor(&pipeObject, "BlackOverscanRemoval", &position), nullptr);
    EXPECT_EQ(position, 0);
    // The pipe has to be emptied here, while the three processors on this stack still exist.
    // TearDown also clears it, but only after they are gone, and would then call Release on dead
    // objects.
    pipeObject.Clear();
    EXPECT_EQ(third.references, 1u);
}
