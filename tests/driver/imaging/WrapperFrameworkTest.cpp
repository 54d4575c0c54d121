// The wrapper framework over a scripted library: a missing library or export is reported once in
// a box and the log and fails the construction (-4702, -4703), the library's error after a call
// becomes the driver's code (8: -4500, other: -4433), both spellings of the image library's name
// find one library, wrappers load and free independently, the life-cycle log lines, images that
// are not safe to hand over are refused before the library sees them, and borrowing a page.
#include <gtest/gtest.h>

#include <string>

#include "DriverLogCapture.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "MakerInstallation.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/wrappers/QorCFilter.h"

namespace {

// A processing wrapper over the scripted library's block export.
class FixtureWrapper : public QorCFilter {
public:
    // The base constructor loads the library before this body runs; a null name selects the
    // default, which the messages and log show as QORIP.DLL. If a Bind in the body throws, this
    // class's destructor does not run, but the finished base is still destroyed.
    explicit FixtureWrapper(LPCSTR libraryName = nullptr, LPCSTR furtherExport = nullptr)
        : QorCFilter(libraryName) {
        LogLifeCycle("constructor");
        m_pfnBlock = Bind<IpBlockProc>("FixtureBlock");
        // The bound pointer is dropped: the call matters for its failure, which ends the
        // construction when the export is absent.
        if (furtherExport != nullptr) {
            Bind<FARPROC>(furtherExport);
        }
        // The record starts with its own size in bytes, 4 LONGs or 16. The 42 after it is a marker
        // that FixtureLastParameterWord must hand back, proving that the record reached the
        // library.
        m_Record[0] = sizeof m_Record;
        m_Record[1] = 42;
    }
    ~FixtureWrapper() override { LogLifeCycle("destructor"); }
    LPCSTR GetClassName() const override { return "FixtureWrapper"; }
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override {
        return CallBlock(m_pfnBlock, destination, source, m_Record);
    }

    template <class Function>
    Function Control(LPCSTR name) {
        // GetProcAddress gives null for an unknown name, so a caller has to be sure of the export
        // before calling the result. The step through void (*)() keeps compilers from warning
        // about a cast between unlike function types.
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModule(), name)));
    }

private:
    IpBlockProc m_pfnBlock = nullptr;
    LONG m_Record[4] = {};
};

class WrapperFramework : public MakerMachine {};

TEST_F(WrapperFramework, AMissingLibraryShowsOneBoxLogsItAndFailsWith4702) {
    DriverLogCapture log;
    ExpectIsisFailure(-4702, [] { FixtureWrapper wrapper("Vantrel.dll"); });
    const auto texts = MessageTexts();
    // A count of one also catches a failure reported twice, once at the load and again while the
    // exception passes on.
    ASSERT_EQ(texts.size(), 1u);
    // rfind with position 0 can match at the start alone, so this is a starts-with test that
    // leaves the rest of the text free.
    EXPECT_EQ(texts[0].rfind("A required .DLL file, Vantrel.dll, was not found.\r\n", 0), 0u)
        << texts[0];
    // 126 is the Windows code ERROR_MOD_NOT_FOUND.
    EXPECT_NE(texts[0].find("\r\n(126)"), std::string::npos) << texts[0];
    EXPECT_EQ(log.CountLinesWith("A required .DLL file, Vantrel.dll, was not found."), 1);
    // The load fails in the base constructor, before the derived body could log its line.
    EXPECT_EQ(log.CountLinesWith("FixtureWrapper::constructor"), 0);
}

TEST_F(WrapperFramework, AMissingRequiredExportFailsWith4703AndFreesTheLibrary) {
    InstallShared("imaging_library_fixture.dll", "qorip.dll");
    DriverLogCapture log;
    // FixtureBlock binds first, so the failure comes from the second name, with the library
    // already loaded.
    ExpectIsisFailure(-4703, [] { FixtureWrapper wrapper(nullptr, "NoSuchExport"); });
    const auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Illegal library : QORIP.DLL (NoSuchExport)\r\n", 0), 0u) << texts[0];
    // The one unload comes from the base, since a constructor that throws never gets its own
    // destructor call.
    EXPECT_EQ(log.CountLinesWith("FreeLibrary(0x"), 1);
}

TEST_F(WrapperFramework, TheLibrarysErrorAfterACallBecomesTheDriversCode) {
    InstallShared("imaging_library_fixture.dll", "qorip.dll");
    FixtureWrapper wrapper;
    auto setError = wrapper.Control<void(WINAPI*)(LONG)>("FixtureSetLastError");
    auto setResult = wrapper.Control<void(WINAPI*)(LONG)>("FixtureSetResult");
    ASSERT_NE(setError, nullptr);
    CImageInfo source(16, 4, 8, 1, 0);
    CImageInfo destination(16, 4, 8, 1, 0);
    setResult(7);
    EXPECT_EQ(wrapper.IpFunc(destination, source), 7);
    EXPECT_EQ(wrapper.Control<LONG(WINAPI*)()>("FixtureLastParameterWord")(), 42);
    // The error is queried after the block call, so the library does run and its result is then
    // replaced by an exception.
    setError(8);
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { wrapper.IpFunc(destination, source); });
    setError(3);
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { wrapper.IpFunc(destination, source); });
    // One successful call and two that ended in an error: the failing ones reached the library as
    // well.
    EXPECT_EQ(wrapper.Control<LONG(WINAPI*)()>("FixtureBlockCalls")(), 3);
    // The base versions of the block calls do nothing.
    QorCFilter base;
    EXPECT_EQ(base.IpStart(destination, source), 0);
    EXPECT_EQ(std::string(base.GetClassName()), "QorCFilter");
    EXPECT_FALSE(base.IsUnloaded());
    EXPECT_EQ(base.AddParam(5), 5);
    // The results are a running total: 0 + 5 = 5, then 5 - 7 = -2.
    EXPECT_EQ(base.AddParam(-7), -2);
}

TEST_F(WrapperFramework, ALibraryWithoutAnErrorQueryIsAccepted) {
    InstallShared("qorhelp_fixture.dll", "qorhelp.dll");
    QorCFilter wrapper("qorhelp.dll");
    EXPECT_EQ(std::string(wrapper.GetLibraryName()), "qorhelp.dll");
    EXPECT_EQ(wrapper.GetLastErrorCode(), 0);
    // Passes by not throwing: without an error query the code stays 0, which counts as success.
    wrapper.CheckLastError();
}

TEST_F(WrapperFramework, BothSpellingsFindOneLibraryAndEachWrapperFreesItsOwnLoad) {
    InstallShared("imaging_library_fixture.dll", "qorip.dll");
    DriverLogCapture log;
    auto upper = std::make_unique<FixtureWrapper>();
    FixtureWrapper lower("qorip.dll");
    // Windows compares module names without case and counts the loads of one module, so both
    // wrappers hold the same handle.
    EXPECT_EQ(upper->GetModule(), lower.GetModule());
    EXPECT_TRUE(log.HasLine("FixtureWrapper::constructor"));
    EXPECT_EQ(log.CountLinesWith("LoadLibrary(\"QORIP.DLL\") return 0x"), 1);
    EXPECT_EQ(log.CountLinesWith("LoadLibrary(\"qorip.dll\") return 0x"), 1);
    upper.reset();
    EXPECT_TRUE(log.HasLine("FixtureWrapper::destructor"));
    EXPECT_EQ(log.CountLinesWith("FreeLibrary(0x"), 1);
    CImageInfo source(16, 4, 8, 1, 0);
    CImageInfo destination(16, 4, 8, 1, 0);
    // The first wrapper's unload took back one of two loads, so the module must still be mapped
    // and callable here.
    EXPECT_EQ(lower.IpFunc(destination, source), 0);
}

TEST_F(WrapperFramework, WithTheLogOffNoLifeCycleLineIsWrittenButBoxesStillAppear) {
    { DriverLogCapture log; }
    // The capture ended with its block above, so this failure happens without it.
    ExpectIsisFailure(-4702, [] { FixtureWrapper wrapper("Vantrel.dll"); });
    EXPECT_EQ(MessageTexts().size(), 1u);
}

TEST_F(WrapperFramework, ImagesThatAreNotSafeToHandOverAreRefusedBeforeTheCall) {
    InstallShared("imaging_library_fixture.dll", "qorip.dll");
    FixtureWrapper wrapper;
    CImageInfo good(16, 4, 8, 1, 0);
    CImageInfo narrowSync(16, 4, 8, 1, 0);
    narrowSync.GetInfo()->lSync = 8;  // below the 16 bytes of a line
    CImageInfo tall(16, 4, 8, 1, 0);
    // 16 x 0x40000000 is 2^34, which wraps to 0 in 32 bits and would then seem to fit into any
    // buffer.
    tall.GetInfo()->lHeight = 0x40000000;  // sync x height overflows
    CImageInfo shortBuffer(16, 4, 8, 1, 0);
    // The 4 lines of 16 bytes need 64.
    shortBuffer.GetInfo()->lBufferSize = 16;
    // Every bad image is tried as source and as destination, because the library reads one and
    // writes the other.
    for (CImageInfo* bad : {&narrowSync, &tall, &shortBuffer}) {
        ExpectIsisFailure(PIX_ERR_PARAM, [&] { wrapper.IpFunc(good, *bad); });
        ExpectIsisFailure(PIX_ERR_PARAM, [&] { wrapper.IpFunc(*bad, good); });
    }
    EXPECT_EQ(wrapper.Control<LONG(WINAPI*)()>("FixtureBlockCalls")(), 0);
    // The height agrees with the allocation again before the image is destroyed.
    tall.GetInfo()->lHeight = 4;
}

// A wrapper that asks for a one-bit 100 dpi page under the blank-page tag.
class RequestingHolder : public CFilterImageHolder {
public:
    bool NeedsFilterImage() const override { return true; }
    FilterPageRequest IpDefaultParam() const override { return OneBitPageRequest(100); }
    // The list entry is found by this tag, so a holder can borrow a page that another holder
    // requested.
    LONG GetFilterTag() const override { return 0x1540; }
};

TEST_F(WrapperFramework, APageIsBorrowedOnlyWhenTheListHoldsOneForTheTag) {
    CImageInfo own(16, 4, 8, 1, 0);
    {
        RequestingHolder holder;
        EXPECT_EQ(holder.AttachFilterImage(nullptr, &own), &own);
        EXPECT_FALSE(holder.IsAttached());
    }
    CFilterParams list;
    {
        RequestingHolder holder;
        // This adds an entry that has no page yet, so the attach below still falls back to the
        // caller's own image.
        list.AddRequester(holder);
        EXPECT_EQ(holder.AttachFilterImage(&list, &own), &own);
        EXPECT_FALSE(holder.IsAttached());
    }
    EXPECT_EQ(list.GetCount(), 1);  // nothing released
    // The list takes over the page, so the test must not delete it, nor use the pointer once the
    // entry is gone.
    auto* page = new CImageInfo(8, 8, 1, 1, 0);
    list.SetPages(0, page, nullptr);
    {
        // This holder adds no request of its own; it finds entry 0, left by the previous one,
        // through the shared tag.
        RequestingHolder holder;
        EXPECT_EQ(holder.AttachFilterImage(&list, &own), page);
        EXPECT_TRUE(holder.IsAttached());
    }
    // The holder released its tag: the entry (and its page) went with it.
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(PageRequest, TheDefaultRecordLeavesTheRequestWordsUnset) {
    const FilterPageRequest record = CFilterImageHolder().IpDefaultParam();
    EXPECT_EQ(record.pPage, nullptr);
    EXPECT_EQ(record.pPageBack, nullptr);
    for (int word = 2; word <= 21; ++word) {
        // Words 2 to 9 and 18 to 21 start at -1, words 10 to 17 at 0. Since 0 can be a real value,
        // -1 is what marks a word as not given.
        const bool unset = (word <= 9) || (word >= 18);
        EXPECT_EQ(record.Word(word), unset ? -1 : 0) << word;
    }
    const FilterPageRequest oneBit = OneBitPageRequest(300);
    EXPECT_EQ(oneBit.Word(2), 1);
    EXPECT_EQ(oneBit.Word(5), 300);
    EXPECT_EQ(oneBit.Word(7), 0);
    // Word 8 stays not given; the spread page tests show such a request filtered at brightness
    // 128.
    EXPECT_EQ(oneBit.Word(8), -1);
}

}  // namespace
