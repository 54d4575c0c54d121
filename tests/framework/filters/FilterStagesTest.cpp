// The filter stages between the scan queue and the application, each run on the test's own
// thread between queues the test fills and reads: the pass-through stages move every message of
// a page on unchanged and in order, end after the final message, and end on a message out of
// order with PIX_ERR_SOFTWARE on their output after deleting their input up to its final message;
// the filter stage collects each page into a run-time page container and reads it back through
// the "FROMPIXM" pipe and the mini filter, holds tags that do not describe the image until after
// the data, turns a batch separator into a window of its own, and turns every failure of the
// run-time module into an error on its output. No message is leaked on any of these ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "IsisDefinitions.h"
#include "IsisRuntimeOrdinals.h"
#include "runtime/IsisRuntime.h"
#include "filters/FilterTestSupport.h"

namespace {

using Stream = std::vector<std::string>;

class FilterStages : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        LiveMessage::ResetCount();
    }
    void TearDown() override {
        output.TakeAll();
        input.TakeAll();
        EXPECT_EQ(LiveMessage::Live(), 0) << "messages leaked";
        FreshRoot::TearDown();
    }
    Stream RunCustomStage() {
        driver.WireCustomStage(&input, &output);
        driver.CustomFilterPages();
        return Describe(output.TakeAll());
    }
    Stream RunFilterStage() {
        driver.WireFilterStage(&input, &output);
        driver.FilterPages();
        return Describe(output.TakeAll());
    }

    StageDriver driver;
    UnlimitedQueue input;
    UnlimitedQueue output;
};

TEST_F(FilterStages, ThePassThroughMovesEveryPageOnUnchanged) {
    struct Case {
        const char* name;
        std::function<void(UnlimitedQueue&)> fill;
        Stream output;
        Stream leftInInput;
    };
    const std::vector<Case> cases = {
        {"two pages",
         [](UnlimitedQueue& queue) {
             queue.PutAll({new CountedWindowStart(1), new CountedTagLong(256, 64),
                           new CountedTagRat(282, 300, 1), new CountedTagAscii(1294, "A4"),
                           CountedDataOf(8), CountedDataOf(8), new CountedWindowDone(),
                           new CountedTagLong(1690, 0), new CountedNextPage(),
                           new CountedWindowStart(1), new CountedTagLong(256, 64), CountedDataOf(8),
                           new CountedWindowDone(), new CountedNextPage(), new CountedScanDone()});
         },
         {"W", "256=64", "282=300/1", "1294=\"A4\"", "data8", "data8", "D", "1690=0", "N", "W",
          "256=64", "data8", "D", "N", "S"},
         {}},
        {"a separator page passes, the batch goes on",
         [](UnlimitedQueue& queue) {
             queue.PutAll({new CountedWindowStart(1), new CountedTagLong(1448, 1),
                           new CountedError(PIX_ERR_BATCHSEP), new CountedNextPage(),
                           new CountedWindowStart(1), CountedDataOf(4), new CountedWindowDone(),
                           new CountedNextPage(), new CountedScanDone()});
         },
         {"W", "1448=1", "E-4464", "N", "W", "data4", "D", "N", "S"},
         {}},
        {"an error ends the stage",
         [](UnlimitedQueue& queue) {
             queue.PutAll({new CountedWindowStart(1), CountedDataOf(4),
                           new CountedError(PIX_ERR_CANCEL), new CountedNextPage()});
         },
         {"W", "data4", "E-4526"},
         {"N"}},
        {"a tag between pages passes ahead of its window",
         [](UnlimitedQueue& queue) {
             queue.PutAll({new CountedTagLong(0x833, 1), new CountedWindowStart(1),
                           CountedDataOf(4), new CountedWindowDone(), new CountedTagLong(1447, 0),
                           new CountedScanDone()});
         },
         {"2099=1", "W", "data4", "D", "1447=0", "S"},
         {}},
        {"data before a window start is out of order: the input is cleared",
         [](UnlimitedQueue& queue) {
             queue.PutAll({CountedDataOf(4), new CountedWindowStart(1), CountedDataOf(4),
                           new CountedWindowDone(), new CountedScanDone(), new CountedNextPage()});
         },
         {"E-4433"},
         {"N"}},
        {"a scan done inside a window is out of order",
         [](UnlimitedQueue& queue) {
             queue.PutAll({new CountedWindowStart(1), CountedDataOf(4), new CountedScanDone()});
         },
         {"W", "data4", "E-4433"},
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.fill(input);
        EXPECT_EQ(RunCustomStage(), test.output);
        EXPECT_EQ(Describe(input.TakeAll()), test.leftInInput);
        EXPECT_FALSE(driver.Batch().m_bCustomFilterRunning);
    }
    // The post-filter stage is the same pass-through between its own queues.
    input.PutAll({new CountedWindowStart(1), CountedDataOf(3), new CountedWindowDone(),
                  new CountedNextPage(), new CountedScanDone()});
    driver.WirePostStage(&input, &output);
    driver.PostFilterPages();
    EXPECT_EQ(Describe(output.TakeAll()), (Stream{"W", "data3", "D", "N", "S"}));
}

// The driver's end cancels the reads of a stage's input when no final message will come: both
// pass-through stages pass on what was queued and end with the cancel once the input is empty.
TEST_F(FilterStages, APassThroughEndsWithTheCancelOnceItsCancelledInputIsEmpty) {
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "post" : "custom");
        input.PutAll({new CountedWindowStart(1), new CountedTagLong(256, 64), CountedDataOf(8)});
        input.CancelReads();
        if (post) {
            driver.WirePostStage(&input, &output);
            driver.PostFilterPages();
        } else {
            driver.WireCustomStage(&input, &output);
            driver.CustomFilterPages();
        }
        EXPECT_EQ(Describe(output.TakeAll()), (Stream{"W", "256=64", "data8", "E-4526"}));
        EXPECT_TRUE(input.IsEmpty());
        input.ResumeReads();
    }
}

// A page through the filter stage: the image tags go into the page container and come back
// through the mini filter ahead of the data, which comes back in 4,096-byte pieces; a ScanType
// tag before the window start is dropped, other tags wait until after the data; 256 and 257 in
// the data are dropped.
TEST_F(FilterStages, TheFilterStageReadsEachPageBackThroughThePipe) {
    input.PutAll({new CountedTagLong(1300, 3),    new CountedTagLong(5000, 7),
                  new CountedWindowStart(1),      new CountedTagLong(277, 1),
                  new CountedTagLong(258, 8),     new CountedTagLong(259, 1),
                  new CountedTagLong(262, 0),     new CountedTagLong(256, 100),
                  new CountedTagLong(257, 100),   new CountedTagRat(282, 300, 1),
                  new CountedTagRat(283, 300, 1), new CountedTagAscii(6000, "held"),
                  CountedDataOf(0x3000, 1),       new CountedTagLong(257, 99),
                  new CountedTagLong(6001, 5),    CountedDataOf(0x1000 + 10, 2),
                  new CountedWindowDone(),        new CountedTagLong(1690, 0),
                  new CountedNextPage(),          new CountedScanDone()});
    EXPECT_EQ(RunFilterStage(),
              (Stream{"W",        "256=100",   "257=100",   "258=8",         "259=1",    "262=0",
                      "277=1",    "282=300/1", "283=300/1", "data4096",      "data4096", "data4096",
                      "data4096", "data10",    "5000=7",    "6000=\"held\"", "6001=5",   "D",
                      "1690=0",   "N",         "S"}));
    EXPECT_FALSE(driver.Batch().m_bFilterRunning);
}

TEST_F(FilterStages, ABatchSeparatorBecomesAWindowOfItsOwn) {
    struct Case {
        const char* name;
        std::function<void(UnlimitedQueue&)> fill;
        Stream output;
    };
    const std::vector<Case> cases = {
        {"before any data: window start, held tags without 1448, 1448 = 1, the separator",
         [](UnlimitedQueue& queue) {
             queue.PutAll({new CountedWindowStart(1), new CountedTagLong(1448, 1),
                           new CountedTagLong(7777, 2), new CountedError(PIX_ERR_BATCHSEP),
                           new CountedNextPage(), new CountedScanDone()});
         },
         {"W", "7777=2", "1448=1", "E-4464", "N", "S"}},
        {"after data: an empty window is closed first",
         [](UnlimitedQueue& queue) {
             queue.PutAll({new CountedWindowStart(1), new CountedTagLong(256, 8), CountedDataOf(8),
                           new CountedTagLong(7777, 2), new CountedError(PIX_ERR_BATCHSEP),
                           new CountedNextPage(), new CountedScanDone()});
         },
         {"W", "30785=0", "data0", "7777=2", "1448=1", "E-4464", "N", "S"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.fill(input);
        EXPECT_EQ(RunFilterStage(), test.output);
    }
}

// Failures of the run-time module reach the output as errors, never as a scan done, and the stage
// clears its input so that the scan thread before it is never left waiting.
LONG FailingContainerOpen(LONG_PTR*) {
    return PIX_ERR_NOMEM;
}
LONG FailingContainerData(LONG_PTR, const void*, LONG) {
    return PIX_ERR_OPEN;
}
LONG FailingPipeOpen(LONG, LONG_PTR, IsisModuleLink*, LONG) {
    return -1;
}
LONG FailingPipeRun(LPVOID, LPBYTE, LONG) {
    return PIX_ERR_UNKNOWN;
}
LONG ShortPipeRun(LPVOID, LPBYTE, LONG) {
    return 0;
}

TEST_F(FilterStages, RunTimeFailuresReachTheOutputAsErrors) {
    struct Case {
        const char* name;
        WORD ordinal;
        FARPROC entry;
        Stream output;
    };
    const auto entry = [](auto function) {
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
    };
    const Case cases[] = {
        {"the container at the window start",
         IsisRuntimeOrdinal::NewContainer,
         entry(&FailingContainerOpen),
         {"E-4500"}},
        {"the container's data",
         IsisRuntimeOrdinal::AddContainerData,
         entry(&FailingContainerData),
         {"E-4515"}},
        {"the mini filter or the pipe open",
         IsisRuntimeOrdinal::OpenPipe,
         entry(&FailingPipeOpen),
         {"E-4433"}},
        {"the read-back run", IsisRuntimeOrdinal::RunPipe, entry(&FailingPipeRun), {"E-4523"}},
        {"a read-back run that delivers nothing",
         IsisRuntimeOrdinal::RunPipe,
         entry(&ShortPipeRun),
         {"E-4433"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        input.PutAll({new CountedWindowStart(1), new CountedTagLong(256, 8), CountedDataOf(8),
                      new CountedWindowDone(), new CountedNextPage(), new CountedScanDone(),
                      new CountedNextPage()});
        IsisRuntime::OverrideEntryPoint(test.ordinal, test.entry);
        const Stream stream = RunFilterStage();
        IsisRuntime::OverrideEntryPoint(test.ordinal, nullptr);
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(stream.back(), test.output.back());
        EXPECT_EQ(std::count(stream.begin(), stream.end(), "S"), 0);
        // The input was read up to its scan done and no further.
        EXPECT_EQ(Describe(input.TakeAll()), Stream{"N"});
    }
}

TEST_F(FilterStages, ReadPageThroughPipeNeedsAContainer) {
    EXPECT_EQ(driver.ReadPageThroughPipe(0, &output), PIX_ERR_NOPAGE);
    EXPECT_TRUE(output.IsEmpty());
}

// A finished container read into a queue: the page's tags and data, then window done, next page
// and scan done.
TEST_F(FilterStages, ReadPageThroughPipeGivesTheWholePage) {
    auto create = IsisRuntime::Entry<IsisNewContainerFunction>(IsisRuntimeOrdinal::NewContainer);
    auto setTag =
        IsisRuntime::Entry<IsisSetContainerTagFunction>(IsisRuntimeOrdinal::SetContainerTag);
    auto add =
        IsisRuntime::Entry<IsisAddContainerDataFunction>(IsisRuntimeOrdinal::AddContainerData);
    auto free = IsisRuntime::Entry<IsisContainerFunction>(IsisRuntimeOrdinal::FreeContainer);
    ASSERT_TRUE(create && setTag && add && free);
    LONG_PTR container = 0;
    ASSERT_EQ(create(&container), 0);
    setTag(container, 256, 16);
    setTag(container, 282, (1 << 16) | 200);
    std::vector<BYTE> data(5000, 0x3C);
    add(container, data.data(), static_cast<LONG>(data.size()));
    EXPECT_EQ(driver.ReadPageThroughPipe(container, &output), 0);
    EXPECT_EQ(Describe(output.TakeAll()),
              (Stream{"W", "256=16", "282=200/1", "data4096", "data904", "D", "N", "S"}));
    free(container);
}

}  // namespace
