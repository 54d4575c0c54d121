// The page filter chain: the whole-page chain calls every step in its order with flags 7 (the
// first binarisation 0x107) and the two hooks only on the filter thread; the block chain tells
// first and last block from the job's line counter and clears it after the last; no page from a
// step ends the chain with the page's out-of-memory error; a failing step's page is deleted
// exactly once; the dump counters between the steps; the filter index of a second page on
// another thread; the page's parameters against its data; and the data messages with their
// allocation retries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "ImagingFixtureSupport.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "buffers/MemoryRetryPolicy.h"
#include "files/CRegistryKey.h"
#include "image/CImageInfo.h"
#include "imaging/chain/DataMessages.h"
#include "imaging/chain/PageParameterCheck.h"
#include "imaging/records/ForwardTagsC.h"
#include "messages/SDKMsgDataC.h"
#include "support/LiveCount.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"
#include "tovex/memory_testing.h"
#include "tovex/ui_testing.h"
#include "tovex/wait_testing.h"

namespace {

using tovex::test::LiveCount;

// A page whose deletion the test sees.
struct CountedChainPage : CImageInfo, LiveCount<CountedChainPage> {
    // Three samples give a pixel-ordered page, any other number a line-ordered one. The steps and
    // tests delete these pages through CImageInfo pointers, so the live count depends on that
    // destructor being virtual.
    CountedChainPage(LONG width, LONG height, LONG bits, LONG samples = 1)
        : CImageInfo(width, height, bits, samples, samples == 3 ? PIXEL_ORDER : LINE_ORDER) {}
};

// A driver whose steps write "<step> <flags>;" (flags in hex, "-" for a step without) and pass
// the page on; the step named by `failing` answers no page after deleting it.
class RecordingChainDriver : public TestMakerDriver {
public:
    RecordingChainDriver() : TestMakerDriver(TestModel()) {}

    // Grows over the driver's life; a test that looks at one block at a time has to clear it
    // before the block.
    std::string calls;
    std::string failing;   // answers no page
    std::string throwing;  // deletes its page and throws PIX_ERR_NOMEM

    CImageInfo* FLTShading(CImageInfo* page, ForwardTagsC&, ShadingData*) override {
        return Step("Shading", page);
    }
    CImageInfo* FLTClip(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("Clip", page, flags);
    }
    CImageInfo* FLTColor2Gray(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("Color2Gray", page, flags);
    }
    CImageInfo* FLTGamma(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("Gamma", page, flags);
    }
    CImageInfo* FLTAverage(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("Average", page, flags);
    }
    CImageInfo* FLTEdge(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("Edge", page, flags);
    }
    CImageInfo* FLTMedian(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("Median", page, flags);
    }
    CImageInfo* FLTBinarize(CImageInfo* page, ForwardTagsC&, DWORD flags, bool) override {
        return Step("Binarize", page, flags);
    }
    CImageInfo* FLTDeleteHole(CImageInfo* page, const ForwardTagsC&, CFilterParams*) override {
        return Step("DeleteHole", page);
    }
    CImageInfo* FLTAddon(CImageInfo* page, const ForwardTagsC&) override {
        return Step("Addon", page);
    }
    CImageInfo* FLTSkewCorrection(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("SkewCorrection", page, flags);
    }
    CImageInfo* FLTMask(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("Mask", page, flags);
    }
    CImageInfo* FLTStretch(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("Stretch", page, flags);
    }
    CImageInfo* FLTBinFilter(CImageInfo* page, ForwardTagsC&, DWORD flags) override {
        return Step("BinFilter", page, flags);
    }
    CImageInfo* FLTMirror(CImageInfo* page, const ForwardTagsC&) override {
        return Step("Mirror", page);
    }
    CImageInfo* FLTRotate90(CImageInfo* page, const ForwardTagsC&) override {
        return Step("Rotate90", page);
    }
    // The two pass-through steps are recorded as Extra1 and Extra2. On the filter thread the page
    // chain is expected to call the second before the first, so the numbers do not give the order.
    CImageInfo* FLTPassThrough1(CImageInfo* page, const ForwardTagsC&, CFilterParams*) override {
        return Step("Extra1", page);
    }
    CImageInfo* FLTPassThrough2(CImageInfo* page, const ForwardTagsC&, CFilterParams*) override {
        return Step("Extra2", page);
    }
    CImageInfo* FLTPacking(CImageInfo* page, const ForwardTagsC&) override {
        return Step("Packing", page);
    }
    CImageInfo* FLTBlankCheck(CImageInfo* page, const ForwardTagsC&) override {
        return Step("BlankCheck", page);
    }

private:
    // The call is recorded before the failing and throwing checks, so the step that breaks the
    // chain is the last one in the record. A negative value stands for a step whose signature has
    // no flags, which keeps real flag words below 0x80000000. As an example, 0x107 for Binarize is
    // written as "Binarize 107;".
    CImageInfo* Step(const char* name, CImageInfo* page, LONG flags = -1) {
        // The longest name here, SkewCorrection, needs 24 characters with a space, eight hex
        // digits and the semicolon, so no entry is cut short.
        char text[64];
        if (flags < 0) {
            std::snprintf(text, sizeof text, "%s -;", name);
        } else {
            std::snprintf(text, sizeof text, "%s %x;", name, static_cast<unsigned>(flags));
        }
        calls += text;
        // The match is by name alone, so for a step that runs twice, such as Binarize in the page
        // chain, the first run is the one that fails.
        if (failing == name) {
            // A step that answers no page has already disposed of it. The chain must not delete it
            // again, and the live count of the pages checks that.
            delete page;
            return nullptr;
        }
        if (throwing == name) {
            delete page;
            throw PIX_ERR_NOMEM;
        }
        return page;
    }
};

// The job's line counter is a wrapper of the image library: the scripted one stands in for it.
class ChainMachine : public ImagingFixtureTest {
protected:
    void SetUp() override {
        ImagingFixtureTest::SetUp();
        Install("qorip.dll");
        // The count is shared by the tests of this program, so it is set back here; otherwise a
        // page left over by one test would fail the next.
        CountedChainPage::ResetCount();
    }
    // The General key of the drivers' dump counters, with `counter` set to `value`.
    static std::unique_ptr<CRegistryKey> GeneralKey(const char* counter, DWORD value) {
        auto key = std::make_unique<CRegistryKey>();
        EXPECT_EQ(
            key->Create(HKEY_CURRENT_USER, "Software\\Varkon Electronics Inc.\\Test\\General"),
            ERROR_SUCCESS);
        // The value comes before the name in SetDWORD, while GetDWORD takes the name first and
        // then the default for a missing value.
        key->SetDWORD(value, counter);
        return key;
    }
    static std::string TemporaryFile(const std::string& name) {
        // GetTempPathA can need MAX_PATH + 1 characters, and the path it gives ends in a
        // backslash, so the name is appended without a separator.
        char folder[MAX_PATH + 1] = {};
        EXPECT_GT(GetTempPathA(sizeof folder, folder), 0u);
        return std::string(folder) + name;
    }
    static bool FileExists(const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
};

// --- The whole-page chain. ---

constexpr const char* kChainPageSteps =
    "Shading -;Clip 7;Color2Gray 7;Gamma 7;Average 7;Edge 7;Median 7;Binarize 107;DeleteHole -;"
    "Addon -;SkewCorrection 7;Mask 7;Stretch 7;Binarize 7;BinFilter 7;Mirror -;Rotate90 -;";

// The calls field holds just the tail that differs between the threads; the test puts the common
// steps in front of it.
struct ChainThreadCase {
    const char* title;
    bool onFilterThread;
    const char* calls;
};
// GoogleTest finds PrintTo by the namespace of its argument, so it has to stay beside the struct.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const ChainThreadCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PageChainOrder : public ChainMachine,
                       public ::testing::WithParamInterface<ChainThreadCase> {};

TEST_P(PageChainOrder, EveryStepRunsInItsOrderWithItsFlags) {
    RecordingChainDriver driver;
    // The chain compares this id with the running thread's. Windows gives no thread the id 0, so 0
    // makes the test's thread count as another one.
    driver.m_Messages.m_dwCustomFilterThreadId =
        GetParam().onFilterThread ? GetCurrentThreadId() : 0;
    ForwardTagsC block;
    auto* page = new CountedChainPage(16, 8, 8);
    // No job is opened with BeginFilterProcess here: the page chain runs without one, while the
    // block chain refuses a block outside a job.
    CImageInfo* result = driver.PageFilterProcess(page, block, nullptr, nullptr);
    EXPECT_EQ(result, page);
    EXPECT_EQ(driver.calls, std::string(kChainPageSteps) + GetParam().calls);
    delete result;
    EXPECT_EQ(CountedChainPage::Live(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, PageChainOrder,
    ::testing::Values(ChainThreadCase{"on the filter thread", true,
                                      "Extra2 -;Extra1 -;Packing -;BlankCheck -;"},
                      ChainThreadCase{"on another thread", false, "Packing -;BlankCheck -;"}),
    tovex::test::TitleName{});

TEST_F(ChainMachine, NoPageGivesNoPageAndLeavesTheParameters) {
    RecordingChainDriver driver;
    ForwardTagsC block;
    block.m_Param.Length = 100;
    block.m_Param.FilterIndex = 1;
    driver.BeginFilterProcess(block);
    // The copy is taken after BeginFilterProcess, which may itself write the filter index into the
    // parameters. The comparison then covers just what the two chains did.
    ForwardTagsC before;
    std::memcpy(&before.m_Param, &block.m_Param, sizeof block.m_Param);
    EXPECT_EQ(driver.PageFilterProcess(nullptr, block, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver.BlockFilterProcess(nullptr, block, nullptr), nullptr);
    EXPECT_EQ(std::memcmp(&before.m_Param, &block.m_Param, sizeof block.m_Param), 0);
    EXPECT_EQ(driver.calls, "");
    EXPECT_EQ(driver.m_FilterJob.m_cfFilter[1]->GetParam(), 0) << "no lines counted";
    driver.EndFilterProcess();
}

// The lastCall text must match the end of the record. For Binarize it includes the step before,
// since "Median 7;Binarize 107;" fits the first binarisation alone; the second follows Stretch and
// has flags 7.
struct ChainNoPageCase {
    const char* title;
    const char* failing;
    const char* lastCall;
};
void PrintTo(const ChainNoPageCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PageChainWithoutPage : public ChainMachine,
                             public ::testing::WithParamInterface<ChainNoPageCase> {};

// A step that answers no page ends the chain: the later steps are not called, and the chain
// throws the page's out-of-memory error with the page deleted once (by the step).
TEST_P(PageChainWithoutPage, EndsTheChainWithOutOfMemory) {
    RecordingChainDriver driver;
    driver.failing = GetParam().failing;
    ForwardTagsC block;
    DriverLogCapture log;
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] {
        driver.PageFilterProcess(new CountedChainPage(16, 8, 8), block, nullptr, nullptr);
    });
    const std::string last = GetParam().lastCall;
    // If the record were shorter than the expected tail, the unsigned difference in the next line
    // would wrap to a huge offset and substr would throw, so the test stops here first.
    ASSERT_GE(driver.calls.size(), last.size());
    EXPECT_EQ(driver.calls.substr(driver.calls.size() - last.size()), last);
    EXPECT_EQ(CountedChainPage::Live(), 0);
    // The log gives the code as a number: -4500 is the PIX_ERR_NOMEM caught above.
    EXPECT_TRUE(log.HasLine("Error -4500 occurred in PageFilterProcess")) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PageChainWithoutPage,
    ::testing::Values(ChainNoPageCase{"the first binarisation", "Binarize",
                                      "Median 7;Binarize 107;"},
                      ChainNoPageCase{"the skew correction", "SkewCorrection", "SkewCorrection 7;"},
                      ChainNoPageCase{"the blank check", "BlankCheck", "BlankCheck -;"}),
    tovex::test::TitleName{});

// The real steps: a grey page that asks for nothing comes out as it went in.
class RealStepsChain : public ChainMachine {
protected:
    void SetUp() override {
        // The base class installs the image library, and the job's line counter is a wrapper of
        // it, so this has to come before BeginFilterProcess.
        ChainMachine::SetUp();
        FltParam& param = block.m_Param;
        // These values describe the 16 by 8 grey page that the tests build, so that clipping and
        // scaling find nothing to change.
        param.Length = 8;
        param.AddScaleWidth = 16;
        param.AddScaleLength = 8;
        param.TrueBitsPerSample = 8;
        param.TrueSamplesPerPixel = 1;
        param.ScannerState = 0x7000000;  // no shading, gamma or edge step
        driver.BeginFilterProcess(block);
    }
    void TearDown() override {
        // The reverse order of SetUp: the job and its line counter are closed while the scripted
        // library is still in place.
        driver.EndFilterProcess();
        ChainMachine::TearDown();
    }
    // Unlike the recording driver, this one overrides no step here, so the chain runs the
    // library's own steps on the page.
    TestMakerDriver driver{TestModel()};
    ForwardTagsC block;
};

TEST_F(RealStepsChain, AGreyPageThatAsksForNothingComesOutAsItWentIn) {
    auto* page = new CountedChainPage(16, 8, 8);
    for (LONG y = 0; y < 8; ++y) {
        for (LONG x = 0; x < 16; ++x) {
            // The values run from 0 to 16 * 7 + 15 = 127 without a repeat, so a shifted, mirrored
            // or swapped pixel shows up as a wrong value.
            page->SetByte(x, y, static_cast<BYTE>(16 * y + x));
        }
    }
    // A step may answer a different page object from the one it was given, so the test compares
    // size and pixels and not the pointer.
    CImageInfo* result = driver.PageFilterProcess(page, block, nullptr, nullptr);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->Width(), 16);
    ASSERT_EQ(result->Height(), 8);
    for (LONG y = 0; y < 8; ++y) {
        for (LONG x = 0; x < 16; ++x) {
            ASSERT_EQ(result->GetByte(x, y), 16 * y + x) << x << ", " << y;
        }
    }
    delete result;
    EXPECT_EQ(CountedChainPage::Live(), 0);
}

// The set member is a plain function pointer, so the lambdas in the table cannot capture anything.
// The samples value goes into both the page and its parameters.
struct ChainRefusalCase {
    const char* title;
    void (*set)(FltParam&);
    LONG samples;
    LONG code;
    bool inBlocks;  // the block chain refuses it too
};
void PrintTo(const ChainRefusalCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class RealStepsRefusal : public RealStepsChain,
                         public ::testing::WithParamInterface<ChainRefusalCase> {};

// The steps that refuse a page and leave it with their caller: the chain deletes it, once.
TEST_P(RealStepsRefusal, TheRefusedPageIsDeletedOnce) {
    const ChainRefusalCase& refusal = GetParam();
    GetParam().set(block.m_Param);
    // Parameters and page have to agree on the samples, so that the refusal comes from the setting
    // under test and not from a mismatch between the two.
    block.m_Param.TrueSamplesPerPixel = refusal.samples;
    ExpectIsisFailure(refusal.code, [&] {
        driver.PageFilterProcess(new CountedChainPage(16, 8, 8, refusal.samples), block, nullptr,
                                 nullptr);
    });
    EXPECT_EQ(CountedChainPage::Live(), 0);
    // A case can be refused in blocks only if its step belongs to the block chain. Clip does, the
    // quarter turn does not.
    if (refusal.inBlocks) {
        ExpectIsisFailure(refusal.code, [&] {
            driver.BlockFilterProcess(new CountedChainPage(16, 8, 8, refusal.samples), block,
                                      nullptr);
        });
        EXPECT_EQ(CountedChainPage::Live(), 0);
    }
}

// The page's columns run from 0 to 15, so a window starting at 17 is outside it. Bit 22 asks for
// the quarter turn, which is refused here for a page of three samples.
INSTANTIATE_TEST_SUITE_P(Steps, RealStepsRefusal,
                         ::testing::Values(ChainRefusalCase{"a window that starts outside the page",
                                                            [](FltParam& p) { p.XPosition = 17; },
                                                            1, PIX_ERR_PARAM, true},
                                           ChainRefusalCase{
                                               "a quarter turn of a colour page",
                                               [](FltParam& p) { p.ScannerState |= 1u << 22; }, 3,
                                               PIX_ERR_SOFTWARE, false}),
                         tovex::test::TitleName{});

// --- The block chain. ---

struct ChainBlockCase {
    const char* title;
    // One entry for each block, in the order they are fed. The test reads flags at the same index,
    // so that list must be at least as long as this one.
    std::vector<LONG> heights;
    LONG length;
    std::vector<const char*> flags;  // of each block's steps
};
void PrintTo(const ChainBlockCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class BlockChainFlags : public ChainMachine,
                        public ::testing::WithParamInterface<ChainBlockCase> {};

TEST_P(BlockChainFlags, FirstAndLastComeFromTheLineCount) {
    const ChainBlockCase& blocks = GetParam();
    RecordingChainDriver driver;
    ForwardTagsC block;
    block.m_Param.Length = blocks.length;
    // The job is opened once for the page, as the counter that carries the lines from one block to
    // the next lives in it.
    driver.BeginFilterProcess(block);
    for (std::size_t at = 0; at < blocks.heights.size(); ++at) {
        driver.calls.clear();
        auto* page = new CountedChainPage(16, blocks.heights[at], 8);
        CImageInfo* result = driver.BlockFilterProcess(page, block, nullptr);
        EXPECT_EQ(result, page);
        delete result;
        const std::string f = blocks.flags[at];
        // The order differs from that of the page chain: there is no shading, skew correction,
        // stretch or turn, Binarize runs once, and Mirror comes before Addon.
        EXPECT_EQ(driver.calls, "Clip " + f + ";Gamma " + f + ";Average " + f + ";Edge " + f +
                                    ";Median " + f + ";Binarize " + f + ";BinFilter " + f +
                                    ";Mirror -;Addon -;Packing -;")
            << "block " << at;
    }
    EXPECT_EQ(driver.m_FilterJob.m_cfFilter[1]->GetParam(), 0) << "the count starts again";
    driver.EndFilterProcess();
    EXPECT_EQ(CountedChainPage::Live(), 0);
}

// Bit 0 marks the first block and bit 1 the last. With heights 4, 4 and 2 for 10 lines, the count
// starts at 0, which gives 1; after the second block it is 8, short of 10, which gives 0; the
// third reaches 10, which gives 2. A single block of 12 lines passes 10 at once and is first and
// last, 3.
INSTANTIATE_TEST_SUITE_P(
    Pages, BlockChainFlags,
    ::testing::Values(ChainBlockCase{"one block of the whole height", {10}, 10, {"3"}},
                      ChainBlockCase{"one block taller than the page", {12}, 10, {"3"}},
                      ChainBlockCase{"three blocks", {4, 4, 2}, 10, {"1", "0", "2"}}),
    tovex::test::TitleName{});

// A step that deletes its page and throws (as the turns and the stretch do): the block chain
// passes the code on and deletes nothing more, for the page the step before answered is the one
// the step deleted.
TEST_F(ChainMachine, AThrowingStepsPageIsNotDeletedAgain) {
    // One step before the binarisation and one after it, so the rule is checked at two places in
    // the chain.
    for (const char* step : {"Median", "BinFilter"}) {
        RecordingChainDriver driver;
        driver.throwing = step;
        ForwardTagsC block;
        block.m_Param.Length = 10;
        driver.BeginFilterProcess(block);
        DriverLogCapture log;
        ExpectIsisFailure(PIX_ERR_NOMEM, [&] {
            driver.BlockFilterProcess(new CountedChainPage(16, 4, 8), block, nullptr);
        });
        // A page that the chain and the step both left alone would keep the count at 1.
        EXPECT_EQ(CountedChainPage::Live(), 0) << step;
        EXPECT_TRUE(log.HasLine("Error -4500 occurred in BlockFilterProcess")) << step;
        // The exception does not close the job, so it still has to be ended before the driver goes
        // away.
        driver.EndFilterProcess();
    }
}

TEST_F(ChainMachine, ABlockWithoutPageFromPackingIsOutOfMemoryAndOutsideAJobRefused) {
    RecordingChainDriver driver;
    ForwardTagsC block;
    block.m_Param.Length = 10;
    driver.BeginFilterProcess(block);
    // Packing is the last step of the block chain, so this shows that a missing page is an error
    // even there and is not passed to the caller as an empty result.
    driver.failing = "Packing";
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] {
        driver.BlockFilterProcess(new CountedChainPage(16, 4, 8), block, nullptr);
    });
    EXPECT_EQ(CountedChainPage::Live(), 0);
    driver.EndFilterProcess();
    // Packing is still set to fail, yet the code is now PIX_ERR_SOFTWARE and not out of memory:
    // the block is refused before that step is reached.
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] {
        driver.BlockFilterProcess(new CountedChainPage(16, 4, 8), block, nullptr);
    });
    EXPECT_EQ(CountedChainPage::Live(), 0) << "a block outside a job is deleted";
}

// --- The dumps between the steps. ---

struct ChainDumpCase {
    // The depth decides the format of the dump: the 8-bit page goes to a bitmap file, the 16-bit
    // page to a TIFF file.
    const char* title;
    LONG bits;
    const char* file;
};
void PrintTo(const ChainDumpCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PageChainDumps : public ChainMachine, public ::testing::WithParamInterface<ChainDumpCase> {};

TEST_P(PageChainDumps, ACounterOfFiveWritesItsFileAndCountsOn) {
    RecordingChainDriver driver;
    // The counter is both the switch and the file number. Starting at 5, the step writes
    // GammaDebug005 with the number padded to three digits, and then stores 6 for the next page.
    driver.m_Lifecycle.m_lpregGeneral = GeneralKey("GammaDebug", 5);
    ForwardTagsC block;
    delete driver.PageFilterProcess(new CImageInfo(16, 8, GetParam().bits, 1, LINE_ORDER), block,
                                    nullptr, nullptr);
    EXPECT_TRUE(FileExists(TemporaryFile(GetParam().file))) << GetParam().file;
    EXPECT_EQ(driver.m_Lifecycle.m_lpregGeneral->GetDWORD("GammaDebug", 0), 6u);
    // No counter was set for the clip step, so it must not be started by the chain; the 0 is the
    // default that GetDWORD gives for a missing value.
    EXPECT_EQ(driver.m_Lifecycle.m_lpregGeneral->GetDWORD("ClipDebug", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Depths, PageChainDumps,
                         ::testing::Values(ChainDumpCase{"grey", 8, "GammaDebug005.bmp"},
                                           ChainDumpCase{"sixteen bit", 16, "GammaDebug005.tif"}),
                         tovex::test::TitleName{});

TEST_F(ChainMachine, NoDumpsInBlockMode) {
    RecordingChainDriver driver;
    ForwardTagsC block;
    block.m_Param.Length = 8;
    // In the page chain a counter of 1 would write ClipDebug001.bmp and move on to 2. The block
    // chain must do neither, so both the file and the counter are checked.
    driver.m_Lifecycle.m_lpregGeneral = GeneralKey("ClipDebug", 1);
    driver.BeginFilterProcess(block);
    delete driver.BlockFilterProcess(new CImageInfo(16, 8, 8, 1, LINE_ORDER), block, nullptr);
    driver.EndFilterProcess();
    EXPECT_FALSE(FileExists(TemporaryFile("ClipDebug001.bmp")));
    EXPECT_EQ(driver.m_Lifecycle.m_lpregGeneral->GetDWORD("ClipDebug", 0), 1u);
}

// --- The filter index. ---

// The filter thread's job (index 0) is open when a prescan on another thread runs a page: that
// page takes index 1, and its end deletes index 1's objects only.
TEST_F(ChainMachine, ASecondPageOnAnotherThreadKeepsTheFilterThreadsObjects) {
    RecordingChainDriver driver;
    driver.m_Messages.m_dwCustomFilterThreadId = GetCurrentThreadId();
    ForwardTagsC filterThreadBlock;
    EXPECT_EQ(driver.BeginFilterProcess(filterThreadBlock), 0);
    // A borrowed pointer: the job keeps ownership, and the pointer is valid until the
    // EndFilterProcess that closes index 0.
    QorCFilter* filterThreadCounter = driver.m_FilterJob.m_cfFilter[0].get();
    ASSERT_NE(filterThreadCounter, nullptr);
    // The 40 is a mark. It would change if the second page reset this counter or added its own
    // lines to it.
    filterThreadCounter->SetParam(40);

    // No second thread is started. Changing the stored id is enough to make the running thread
    // look like a different one, which then gets index 1.
    driver.m_Messages.m_dwCustomFilterThreadId = GetCurrentThreadId() + 1;  // another thread's
    ForwardTagsC prescanBlock;
    EXPECT_EQ(driver.BeginFilterProcess(prescanBlock), 1);
    EXPECT_EQ(prescanBlock.m_Param.FilterIndex, 1);
    delete driver.PageFilterProcess(new CImageInfo(16, 8, 8, 1, LINE_ORDER), prescanBlock, nullptr,
                                    nullptr);
    // EndFilterProcess takes no block, so the stored thread id decides which index it closes. That
    // is why the id is put back below before the second call, which has to close index 0.
    driver.EndFilterProcess();
    EXPECT_EQ(driver.m_FilterJob.m_cfFilter[1], nullptr);
    // The pointer is compared before it is used in the next line, as the counter's value means
    // something only while the object is still the same one.
    EXPECT_EQ(driver.m_FilterJob.m_cfFilter[0].get(), filterThreadCounter);
    EXPECT_EQ(filterThreadCounter->GetParam(), 40);

    driver.m_Messages.m_dwCustomFilterThreadId = GetCurrentThreadId();
    driver.EndFilterProcess();
    EXPECT_EQ(driver.m_FilterJob.m_cfFilter[0], nullptr);
}

// --- The page's parameters against its data. ---

struct PageParameterCase {
    // Each case starts from a sound page, which set then changes, so that a refusal can be traced
    // to the changed fields or to the number of data bytes.
    const char* title;
    void (*set)(FltParam&);
    DWORD dataBytes;
    bool sound;
};
void PrintTo(const PageParameterCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PageParameters : public ::testing::TestWithParam<PageParameterCase> {};

TEST_P(PageParameters, ThatContradictTheDataAreRefused) {
    ForwardTagsC block;
    FltParam& param = block.m_Param;
    // The starting page is consistent: 100 lines of 200 bytes with one sample make the 20000 bytes
    // that the table gives for most of its cases.
    param.Width = 200;
    param.Length = 100;
    param.TransferWidthSync = 200;
    param.TrueSamplesPerPixel = 1;
    param.AddScaleWidth = 200;
    param.AddScaleLength = 100;
    GetParam().set(param);
    if (GetParam().sound) {
        EXPECT_NO_THROW(tovex::imaging::CheckPageParameters(block, GetParam().dataBytes));
    } else {
        ExpectIsisFailure(PIX_ERR_PARAM, [&] {
            tovex::imaging::CheckPageParameters(block, GetParam().dataBytes);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageParameters,
    ::testing::Values(
        PageParameterCase{"a sound page", [](FltParam&) {}, 20000, true},
        PageParameterCase{"the largest sides",
                          [](FltParam& p) {
                              // 65535 is the largest side accepted; the cases further down refuse
                              // 65536. The data here hold 100 lines for a length of 65535, so
                              // fewer lines than the page has are no contradiction.
                              p.Width = p.Length = p.AddScaleWidth = p.AddScaleLength = 65535;
                              p.TransferWidthSync = 65535;
                          },
                          65535u * 100, true},
        PageParameterCase{"no data yet", [](FltParam&) {}, 0, true},
        PageParameterCase{"no transfer line", [](FltParam& p) { p.TransferWidthSync = 0; }, 20000,
                          false},
        PageParameterCase{"no sample", [](FltParam& p) { p.TrueSamplesPerPixel = 0; }, 20000,
                          false},
        PageParameterCase{"a negative width", [](FltParam& p) { p.Width = -1; }, 20000, false},
        PageParameterCase{"no width for data", [](FltParam& p) { p.Width = 0; }, 20000, false},
        PageParameterCase{"a width above 65,535", [](FltParam& p) { p.Width = 65536; }, 20000,
                          false},
        PageParameterCase{"a negative length", [](FltParam& p) { p.Length = -5; }, 20000, false},
        PageParameterCase{"an added scale length above 65,535",
                          [](FltParam& p) { p.AddScaleLength = 65536; }, 20000, false},
        PageParameterCase{"a line of all samples too long to count",
                          [](FltParam& p) {
                              // 0x40000000 bytes times 3 samples are 3221225472, above the signed
                              // 32-bit limit of 2147483647, so the length of the whole line could
                              // not be held in a LONG.
                              p.TransferWidthSync = 0x40000000;
                              p.TrueSamplesPerPixel = 3;
                          },
                          20000, false},
        PageParameterCase{"data that do not fill one line",
                          [](FltParam& p) { p.TransferWidthSync = 10240; }, 128, false},
        PageParameterCase{"an added scale width times the lines beyond counting",
                          [](FltParam& p) {
                              // With lines of one byte, 0x80000000 data bytes count as 2147483648
                              // lines, and that number times 65535 is far beyond 32 bits.
                              p.TransferWidthSync = 1;
                              p.AddScaleWidth = 65535;
                          },
                          0x80000000u, false},
        PageParameterCase{"an X position beyond the width", [](FltParam& p) { p.XPosition = 201; },
                          20000, false},
        PageParameterCase{"a negative X position", [](FltParam& p) { p.XPosition = -1; }, 20000,
                          false}),
    tovex::test::TitleName{});

// --- The data messages. ---

// An allocator that fails its first `failures` calls.
int g_failuresLeft = 0;
// Counts failed calls as well as successful ones, so it equals the number of attempts. The state
// is global because the allocator is passed as a plain function; each part of the test sets both
// variables anew.
int g_allocations = 0;
// A null answer is how an allocator reports failure to CreateDataMessage; it does not throw.
SDKMsgDataVarC* FailingThenCreating(DWORD size) {
    ++g_allocations;
    if (g_failuresLeft > 0) {
        --g_failuresLeft;
        return nullptr;
    }
    return SDKMsgDataVarC::Create(size);
}

TEST_F(ChainMachine, ADataMessageHoldsItsBytesBehindItsHeader) {
    TestMakerDriver driver(TestModel());
    std::unique_ptr<SDKMsgDataVarC> message(driver.CreateSDKMsgDataC(1000));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetSize(), 1000u);
    EXPECT_EQ(message->GetCapacity(), 1000u);
    // The bytes follow the header in the same allocation, so the message and its data are released
    // together.
    EXPECT_EQ(message->GetPtr(), reinterpret_cast<BYTE*>(message.get()) + sizeof(SDKMsgDataVarC));
    std::memset(message->GetPtr(), 0xA5, 1000);  // the whole area is the message's
}

TEST_F(ChainMachine, AFailedAllocationIsTriedAgainAfterThePause) {
    // The pauses run against this clock, which lets the waited time be compared exactly and not
    // within a tolerance.
    tovex::platform::AutoAdvancingClock clock;
    DWORD pause = 0;
    const int attempts = GetMemoryRetryPolicy(&pause);
    // The second part needs two failures and then a success, which takes at least three attempts.
    // The policy is read and not assumed, so the test follows a change of its numbers.
    ASSERT_GE(attempts, 3);

    // A first attempt that succeeds does not read the machine's memory status.
    g_failuresLeft = 0;
    g_allocations = 0;
    std::uint64_t reads = tovex::platform::MemoryStatusReadCount();
    std::unique_ptr<SDKMsgDataVarC> first(
        tovex::imaging::CreateDataMessage(64, &FailingThenCreating));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_allocations, 1);
    EXPECT_EQ(tovex::platform::MemoryStatusReadCount(), reads);

    // Attempt one fails and pauses, attempt two fails and pauses, attempt three succeeds: three
    // allocations and two pauses.
    g_failuresLeft = 2;
    g_allocations = 0;
    auto before = tovex::platform::Clock::NowMs();
    std::unique_ptr<SDKMsgDataVarC> message(
        tovex::imaging::CreateDataMessage(64, &FailingThenCreating));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetSize(), 64u);
    EXPECT_EQ(g_allocations, 3);
    EXPECT_EQ(tovex::platform::Clock::NowMs() - before, 2u * pause);
    // One read for two failures: the memory status is looked at once for the whole request, not
    // once for each failed attempt.
    EXPECT_EQ(tovex::platform::MemoryStatusReadCount(), reads + 1);

    // The number only has to exceed the attempts of the policy, so that no attempt succeeds.
    g_failuresLeft = 1000;
    g_allocations = 0;
    before = tovex::platform::Clock::NowMs();
    ExpectIsisFailure(PIX_ERR_NOMEM,
                      [] { tovex::imaging::CreateDataMessage(64, &FailingThenCreating); });
    EXPECT_EQ(g_allocations, attempts);
    // The pause also follows the last failed attempt, so the error reaches the caller after as
    // many pauses as attempts, not one fewer.
    EXPECT_EQ(tovex::platform::Clock::NowMs() - before,
              static_cast<std::uint64_t>(attempts) * pause);
}

}  // namespace
