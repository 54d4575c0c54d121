// The preview's chain runs through the run-time module's chain-run pipe ("ZIDUZARI"), as an
// application runs the driver: each preview container holds the page the driver delivered (its
// format tags and every data byte). A page the driver kept runs again through the filter stages
// from the preview queue, without a scan thread, into a new container with the same page.
#include <gtest/gtest.h>

#include <vector>

#include "IsisDefinitions.h"
#include "IsisRuntimeOrdinals.h"
#include "LifeCycleTestSupport.h"
#include "runtime/IsisRuntime.h"

namespace {

// Judges the preview by what its containers hold, not just by return codes. TagOf fetches a format
// tag and DataOf the bytes, both through entries of the run-time module, which the fixture opens
// before each test. One test holds the byte count against the format tags; the other feeds a
// delivered page back through the driver's keptPage and compares it with the container the hook
// leaves in rerunPage.
constexpr LONG ImageWidth = 256;
constexpr LONG ImageLength = 257;
constexpr LONG BitsPerSample = 258;
constexpr LONG SamplesPerPixel = 277;

LONG_PTR TagOf(LONG_PTR container, LONG tag) {
    const auto get =
        IsisRuntime::Entry<IsisGetContainerTagFunction>(IsisRuntimeOrdinal::GetContainerTag);
    // Starts at -1 so that a lookup that stores nothing is not mistaken for a real value; the
    // failed check does not stop the test.
    LONG_PTR value = -1;
    EXPECT_EQ(get(container, tag, &value), 0) << tag;
    return value;
}

// The container's data, read back through a read-back pipe.
std::vector<BYTE> DataOf(LONG_PTR container) {
    const auto open =
        IsisRuntime::Entry<IsisOpenTextPipeFunction>(IsisRuntimeOrdinal::OpenTextPipe);
    const auto connect =
        IsisRuntime::Entry<IsisConnectPipeFunction>(IsisRuntimeOrdinal::ConnectPipe);
    const auto openReader =
        IsisRuntime::Entry<IsisOpenPipeReaderFunction>(IsisRuntimeOrdinal::OpenPipeReader);
    const auto read = IsisRuntime::Entry<IsisReadPipeFunction>(IsisRuntimeOrdinal::ReadPipe);
    const auto closeReader =
        IsisRuntime::Entry<IsisClosePipeReaderFunction>(IsisRuntimeOrdinal::ClosePipeReader);
    const auto close = IsisRuntime::Entry<IsisClosePipeFunction>(IsisRuntimeOrdinal::ClosePipe);
    IsisModuleLink pipe{};
    std::vector<BYTE> data;
    // The connect is tried only after a successful open. The failure is recorded explicitly
    // because two empty results would compare equal in the rerun test.
    if (open(0, "FROMPIXM", &pipe, 0) != 0 || connect(&pipe, 0, container) != 0) {
        ADD_FAILURE() << "no read-back pipe";
        return data;
    }
    LONG_PTR reader = 0;
    EXPECT_EQ(openReader(&pipe, &reader), 0);
    std::vector<BYTE> block(4096);
    // Zero or a negative count ends the loop. Only count bytes are appended, as a block may come
    // back partly filled: 10000 bytes could arrive as 4096, 4096 and 1808.
    for (LONG count; (count = read(reader, block.data(), 4096, 0)) > 0;) {
        data.insert(data.end(), block.begin(), block.begin() + count);
    }
    closeReader(reader);
    close(&pipe);
    return data;
}

class PreviewPipe : public FreshMachine {
protected:
    void SetUp() override {
        FreshMachine::SetUp();
        // Must follow the base SetUp, which clears this switch, and precede the first open,
        // because the driver's constructor reads it.
        LifeCycleTestDriver::withWindowCounts = true;
        ASSERT_TRUE(IsisRuntime::Open());
    }
    void TearDown() override {
        IsisRuntime::Close();
        FreshMachine::TearDown();
    }
};

TEST_F(PreviewPipe, EachPreviewContainerHoldsThePageTheChainDelivered) {
    PIXHANDLE handle = OpenAndStart();
    LifeCycleTestDriver& driver = DriverOf(handle);
    ASSERT_EQ(driver.OpenPreview(), 0);
    const LONG_PTR page = driver.GetFirstPreviewPage();
    ASSERT_NE(page, 0);
    const LONG_PTR width = TagOf(page, ImageWidth);
    // Lines are rounded up to whole bytes with no further padding: 45 pixels of one bit take (45 +
    // 7) / 8 = 6 bytes, and 45 pixels of three 8-bit samples take 135.
    const LONG_PTR length = TagOf(page, ImageLength);
    const LONG_PTR lineBytes =
        (width * TagOf(page, BitsPerSample) * TagOf(page, SamplesPerPixel) + 7) / 8;
    EXPECT_GT(width, 0);
    EXPECT_GT(length, 0);
    EXPECT_EQ(static_cast<LONG_PTR>(DataOf(page).size()), lineBytes * length);
    Close(handle);
}

TEST_F(PreviewPipe, AKeptPageRunsAgainThroughTheStagesIntoANewContainer) {
    PIXHANDLE handle = OpenAndStart();
    LifeCycleTestDriver& driver = DriverOf(handle);
    EXPECT_EQ(driver.RunPreviewPipe(), PIX_ERR_NOPAGE) << "the kit keeps no page";
    ASSERT_EQ(driver.OpenPreview(), 0);
    // From here NoPageHook hands out this page instead of passing the question to the base, which
    // is why the run without a page has to come first.
    driver.keptPage = driver.GetFirstPreviewPage();
    ASSERT_NE(driver.keptPage, 0);
    // The counter covers all drivers of the process and is not reset between tests, so only its
    // growth shows that this run passed the stage.
    const int stagesBefore = LifeCycleTestDriver::customStageRuns;
    EXPECT_EQ(driver.RunPreviewPipe(), 0);
    ASSERT_NE(driver.rerunPage, 0);
    // Without this check, the comparisons below could be setting the page against itself.
    EXPECT_NE(driver.rerunPage, driver.keptPage);
    EXPECT_GT(LifeCycleTestDriver::customStageRuns, stagesBefore) << "through the stages";
    EXPECT_EQ(driver.ScanThread(), nullptr) << "no scan thread";
    EXPECT_EQ(TagOf(driver.rerunPage, ImageWidth), TagOf(driver.keptPage, ImageWidth));
    EXPECT_EQ(TagOf(driver.rerunPage, ImageLength), TagOf(driver.keptPage, ImageLength));
    EXPECT_EQ(DataOf(driver.rerunPage), DataOf(driver.keptPage));
    Close(handle);
}

}  // namespace
