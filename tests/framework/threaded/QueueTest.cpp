// The message queues between the driver's threads: messages come out in order, a waiting read
// ends when a message comes, after its time-out, or with the yield call-back's error; the byte
// budget pauses the writer of data until the reader has taken enough; the pages-ahead limit
// pauses the scan thread at the end of a window until the application finishes an earlier one;
// a cancel releases every paused writer whatever the counts say, and a new batch starts from a
// pages-ahead count of 0; a cancel of the reads wakes the reader; the data list never waits while
// holding its own lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "queues/MaxCountSemaphore.h"
#include "queues/SDKMaxByteQueueC.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "queues/SDKMsgDataListC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/SDKScanQueueC.h"
#include "support/TemporaryMachine.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

namespace {

using tovex::platform::AutoAdvancingClock;
using tovex::platform::TestThread;
using tovex::platform::WaitUntilThreadWaits;

class Queues : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Time moves only when every thread of the test waits: no wait depends on the load.
        clock_.emplace();
    }
    void TearDown() override { clock_.reset(); }

    static SDKMsgC* Data(DWORD size) {
        auto* message = new SDKMsgDataC<0x1000>(0);
        message->SetSize(size);
        return message;
    }
    static std::unique_ptr<SDKMsgC> Take(SDKQueueC& queue) {
        return std::unique_ptr<SDKMsgC>(queue.GetBuffer(0, nullptr, 0));
    }

    std::optional<AutoAdvancingClock> clock_;
};

TEST_F(Queues, MessagesComeOutInTheOrderTheyWentIn) {
    SDKQueueC queue;
    EXPECT_TRUE(queue.IsEmpty());
    queue.PutBuffer(new SDKMsgWindowStartC(1));
    queue.PutBuffer(new SDKMsgTagLongC(256, 100));
    queue.PutBuffer(new SDKMsgWindowDoneC());
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(Take(queue)->GetType(), SDK_MSG_WINDOW_START);
    EXPECT_EQ(Take(queue)->GetType(), SDK_MSG_TAG_LONG);
    queue.PutBuffer(new SDKMsgScanDoneC());
    EXPECT_EQ(Take(queue)->GetType(), SDK_MSG_WINDOW_DONE);
    EXPECT_EQ(Take(queue)->GetType(), SDK_MSG_SCAN_DONE);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(Queues, ReadWithTimeOutReturnsNothingAfterTheTimeOut) {
    SDKQueueC queue;
    const DWORD start = GetTickCount();
    EXPECT_EQ(queue.GetBuffer(250, nullptr, 0), nullptr);
    // The reader looks every 100 ms; the first look past 250 ms gives up.
    EXPECT_EQ(GetTickCount() - start, 300u);
}

// A reader that finds the queue empty looks again briefly before it sleeps; once the queue has
// held messages and been emptied, that look must not find them still there.
TEST_F(Queues, AnEmptiedQueueMakesItsReaderWaitAgain) {
    SDKQueueC queue;
    queue.PutBuffer(new SDKMsgWindowStartC(1));
    queue.PutBuffer(new SDKMsgWindowDoneC());
    Take(queue);
    Take(queue);
    const DWORD start = GetTickCount();
    EXPECT_EQ(queue.GetBuffer(250, nullptr, 0), nullptr);
    EXPECT_EQ(GetTickCount() - start, 300u);
}

TEST_F(Queues, ReadWithoutTimeOutWaitsForTheWriter) {
    for (LONG timeout : {0, -1}) {
        SCOPED_TRACE(timeout);
        SDKQueueC queue;
        std::unique_ptr<SDKMsgC> read;
        std::atomic<bool> returned{false};
        TestThread reader([&] {
            read.reset(queue.GetBuffer(timeout, nullptr, 0));
            returned = true;
        });
        // A jump of the clock past any number of its steps leaves it waiting.
        ASSERT_TRUE(WaitUntilThreadWaits(reader.Id()));
        Sleep(60000);
        ASSERT_TRUE(WaitUntilThreadWaits(reader.Id()));
        EXPECT_FALSE(returned.load());
        queue.PutBuffer(new SDKMsgNextPageC());
        reader.join();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetType(), SDK_MSG_NEXTPAGE);
    }
}

std::atomic<int> yieldCalls{0};
LONG RefusingYield() {
    ++yieldCalls;
    return -1;
}

TEST_F(Queues, YieldErrorEndsTheReadEvenWithAMessageWaiting) {
    SDKQueueC queue;
    queue.PutBuffer(new SDKMsgScanDoneC());
    yieldCalls = 0;
    try {
        delete queue.GetBuffer(0, &RefusingYield, 0);
        ADD_FAILURE() << "the yield call-back's error was not thrown";
    } catch (LONG code) {
        EXPECT_EQ(code, -1);
    }
    EXPECT_EQ(yieldCalls.load(), 1);
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(Take(queue)->GetType(), SDK_MSG_SCAN_DONE);
}

TEST_F(Queues, ByteBudgetPausesTheWriterUntilTheReaderCatchesUp) {
    SDKMaxByteQueueC queue;
    queue.SetMaxBytes(100);
    std::atomic<int> written{0};
    TestThread writer([&] {
        queue.PutBuffer(Data(60));
        ++written;
        queue.PutBuffer(new SDKMsgTagLongC(256, 1));  // never counts
        ++written;
        queue.PutBuffer(Data(60));  // 120 > 100: pauses
        ++written;
    });
    ASSERT_TRUE(WaitUntilThreadWaits(writer.Id()));
    EXPECT_EQ(queue.GetBytes(), 120u);
    EXPECT_EQ(written.load(), 2);
    EXPECT_EQ(Take(queue)->GetType(), SDK_MSG_DATA);  // back to 60: the writer goes on
    writer.join();
    EXPECT_EQ(written.load(), 3);
    EXPECT_EQ(queue.GetBytes(), 60u);
    Take(queue);
    Take(queue);
    EXPECT_EQ(queue.GetBytes(), 0u);
}

// With the maximum of construction (0) every data message holds its writer until it is taken,
// however large it is; no limit never pauses.
TEST_F(Queues, DataBeyondTheWholeBudgetIsAcceptedAndHeldUntilTaken) {
    SDKMaxByteQueueC queue;
    std::atomic<bool> returned{false};
    TestThread writer([&] {
        queue.PutBuffer(Data(4000));
        returned = true;
    });
    ASSERT_TRUE(WaitUntilThreadWaits(writer.Id()));
    EXPECT_EQ(queue.GetBytes(), 4000u);
    EXPECT_FALSE(returned.load());
    Take(queue);
    writer.join();
    EXPECT_TRUE(returned.load());

    queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    for (int index = 0; index < 5; ++index) {
        queue.PutBuffer(Data(4000));
    }
    EXPECT_EQ(queue.GetBytes(), 20000u);
    for (int index = 0; index < 5; ++index) {
        Take(queue);
    }
}

// The scan thread's side of a batch: `windows` windows of one data message each.
void ScanWindows(SDKScanQueueC& queue, int windows, std::atomic<int>& finished) {
    for (int window = 0; window < windows; ++window) {
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        auto* data = new SDKMsgDataC<0x1000>(0);
        data->SetSize(16);
        queue.PutBuffer(data);
        queue.PutBuffer(new SDKMsgWindowDoneC());
        ++finished;
    }
}

TEST_F(Queues, PagesAheadLimitPausesTheThirdWindow) {
    SDKScanQueueC queue;
    queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    queue.SetMaxPagesAhead(3);
    std::atomic<int> finished{0};
    TestThread scanner([&] { ScanWindows(queue, 3, finished); });
    // Reading all nine messages means the third window done is queued: its writer waits.
    for (int message = 0; message < 9; ++message) {
        Take(queue);
    }
    EXPECT_EQ(finished.load(), 2);
    EXPECT_EQ(queue.GetPagesScannedAhead(), 3);
    queue.FinishedWindow();
    scanner.join();
    EXPECT_EQ(finished.load(), 3);
    EXPECT_EQ(queue.GetPagesScannedAhead(), 2);
}

TEST_F(Queues, PagesAheadReleasesBeyondTheLimitAreLost) {
    SDKScanQueueC queue;
    queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    queue.SetMaxPagesAhead(2);
    for (int release = 0; release < 5; ++release) {
        queue.FinishedWindow();
    }
    // The semaphore stands at its maximum of 2: two windows pass, the third waits.
    std::atomic<int> finished{0};
    TestThread scanner([&] { ScanWindows(queue, 3, finished); });
    for (int message = 0; message < 9; ++message) {
        Take(queue);
    }
    EXPECT_EQ(finished.load(), 2);
    queue.FinishedWindow();
    scanner.join();
    EXPECT_EQ(finished.load(), 3);
}

// A cancel frees the scan thread at a window end and a writer paused on a full budget, also
// when the pages-ahead count is negative after an earlier cancel; setting up the next batch
// puts the count back to 0 and the limit holds again.
TEST_F(Queues, CancelReleasesEveryPausedWriterAndTheNextBatchStartsAfresh) {
    SDKScanQueueC queue;
    queue.SetMaxPagesAhead(1);  // every window done waits
    queue.SetMaxBytes(10);
    for (int release = 0; release < 5; ++release) {
        queue.FinishedWindow();  // as an earlier cancel left it
    }
    ASSERT_LT(queue.GetPagesScannedAhead(), 0);
    std::atomic<int> finished{0};
    TestThread scanner([&] {
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        queue.PutBuffer(Data(100));  // over the budget: pauses
        queue.PutBuffer(new SDKMsgWindowDoneC());
        ++finished;
    });
    ASSERT_TRUE(WaitUntilThreadWaits(scanner.Id()));
    EXPECT_EQ(queue.GetBytes(), 100u);
    EXPECT_EQ(finished.load(), 0);
    queue.CancelWaits();
    scanner.join();  // neither the budget nor the window end holds it any more
    EXPECT_EQ(finished.load(), 1);
    while (!queue.IsEmpty()) {
        Take(queue);
    }

    queue.SetMaxPagesAhead(2);
    EXPECT_EQ(queue.GetPagesScannedAhead(), 0);
    EXPECT_FALSE(queue.IsCancelled());
    queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    std::atomic<int> nextBatch{0};
    TestThread next([&] { ScanWindows(queue, 2, nextBatch); });
    for (int message = 0; message < 6; ++message) {
        Take(queue);
    }
    EXPECT_EQ(nextBatch.load(), 1);
    queue.FinishedWindow();
    next.join();
    EXPECT_EQ(nextBatch.load(), 2);
}

// A new limit reaches a scan thread that already waits at a window end: the limit is changed
// in place, not by a new semaphore that the waiting thread would never see.
TEST_F(Queues, NewPagesAheadLimitReachesAScanThreadWaitingAtAWindowEnd) {
    struct Case {
        LONG limit;
        int passBeforeWaiting;  // windows the waiting thread then finishes without a wait
    };
    for (const Case c : {Case{3, 2}, Case{0, 3}}) {
        SCOPED_TRACE(c.limit);
        SDKScanQueueC queue;
        queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
        queue.SetMaxPagesAhead(1);  // the first window done waits
        std::atomic<int> finished{0};
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        TestThread scanner([&] {
            ScanWindows(queue, 3, finished);
            SetEvent(done);
        });
        EXPECT_TRUE(WaitUntilThreadWaits(scanner.Id()));
        EXPECT_EQ(finished.load(), 0);

        queue.SetMaxPagesAhead(c.limit);
        if (c.passBeforeWaiting < 3) {
            EXPECT_TRUE(WaitUntilThreadWaits(scanner.Id()));
            EXPECT_EQ(finished.load(), c.passBeforeWaiting);
            queue.FinishedWindow();
        }
        // A scan thread left behind would let this run out; the cancel then frees it.
        EXPECT_EQ(WaitForSingleObject(done, 60000), WAIT_OBJECT_0);
        queue.CancelWaits();
        scanner.join();
        EXPECT_EQ(finished.load(), 3);
        CloseHandle(done);
        while (!queue.IsEmpty()) {
            Take(queue);
        }
    }
}

// A cancel of the reads wakes a reader that waits on the empty queue; messages queued before it
// still come out, and only the empty queue answers null at once, until the reads are resumed.
TEST_F(Queues, CancelledReadsWakeTheWaitingReaderAndAnswerNullOnlyWhenEmpty) {
    SDKMaxByteQueueC queue;
    queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    bool answeredNull = false;
    TestThread reader([&] { answeredNull = queue.GetBuffer(0, nullptr, 0) == nullptr; });
    ASSERT_TRUE(WaitUntilThreadWaits(reader.Id()));
    queue.CancelWaits();  // the writers' cancel leaves the reader waiting
    EXPECT_TRUE(WaitUntilThreadWaits(reader.Id()));
    EXPECT_FALSE(queue.AreReadsCancelled());
    queue.CancelReads();
    reader.join();
    EXPECT_TRUE(answeredNull);

    queue.PutBuffer(new SDKMsgWindowStartC(1));
    queue.PutBuffer(Data(10));
    EXPECT_EQ(Take(queue)->GetType(), SDK_MSG_WINDOW_START);
    EXPECT_EQ(Take(queue)->GetType(), SDK_MSG_DATA);
    EXPECT_EQ(queue.GetBytes(), 0u);
    EXPECT_EQ(Take(queue), nullptr);

    queue.ResumeReads();
    std::unique_ptr<SDKMsgC> taken;
    TestThread next([&] { taken = Take(queue); });
    ASSERT_TRUE(WaitUntilThreadWaits(next.Id()));
    queue.PutBuffer(new SDKMsgScanDoneC());
    next.join();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetType(), SDK_MSG_SCAN_DONE);
}

TEST_F(Queues, PagesAheadLimitOfZeroNeverPauses) {
    SDKScanQueueC queue;
    queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    queue.SetMaxPagesAhead(0);
    std::atomic<int> finished{0};
    ScanWindows(queue, 4, finished);
    EXPECT_EQ(finished.load(), 4);
    EXPECT_EQ(queue.GetPagesScannedAhead(), 4);
    while (!queue.IsEmpty()) {
        Take(queue);
    }
}

std::atomic<int> listYields{0};
LONG CountingYield() {
    ++listYields;
    return 0;
}

// The join of a JPEG page's pieces: in order, the zero tail behind them, the pieces deleted.
TEST_F(Queues, DataListCollectJoinsItsPiecesInOrderBeforeTheZeroTail) {
    SDKMsgDataListC list(true);
    for (const std::vector<BYTE>& bytes : {std::vector<BYTE>{1, 2, 3}, std::vector<BYTE>{4, 5}}) {
        SDKMsgC* piece = Data(static_cast<DWORD>(bytes.size()));
        std::memcpy(static_cast<SDKMsgDataBaseC*>(piece)->GetPtr(), bytes.data(), bytes.size());
        list.PutBufferData(piece);
    }
    list.SetTailLength(4);
    std::unique_ptr<SDKMsgDataBaseC> joined(list.Collect(1, nullptr, 0));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(std::vector<BYTE>(joined->GetPtr(), joined->GetPtr() + joined->GetSize()),
              (std::vector<BYTE>{1, 2, 3, 4, 5, 0, 0, 0, 0}));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetTotal(), 0);
}

TEST_F(Queues, DataListAcceptsAWriterWhileItsReaderWaits) {
    SDKMsgDataListC list(true);
    listYields = 0;
    std::unique_ptr<SDKMsgC> first;
    TestThread reader([&] { first.reset(list.GetBufferData(0, &CountingYield, 0)); });
    // The yield call-back runs once per step of the wait: the reader is waiting, step after
    // step.
    ASSERT_TRUE(WaitUntilThreadWaits(reader.Id()));
    Sleep(2 * SDKQueueC::PollMilliseconds);
    EXPECT_GE(listYields.load(), 2);
    HANDLE written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    TestThread writer([&] {
        list.PutBufferData(Data(300));
        list.PutBufferData(Data(200));
        SetEvent(written);
    });
    // A writer held by the waiting reader would let the reader's steps run this out.
    EXPECT_EQ(WaitForSingleObject(written, 60000), WAIT_OBJECT_0);
    writer.join();
    reader.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<SDKMsgDataBaseC*>(first.get())->GetSize(), 300u);
    EXPECT_EQ(list.GetTotal(), 200);
    CloseHandle(written);
    // The list was made to delete what it still holds; AddressSanitizer reports a leak if not.
}

}  // namespace

namespace {

// A reader that takes a data message before its writer has started to wait gives the bytes back
// in time: the writer's wait then ends at once (it used to count the bytes after the reader had
// given them back, and waited for ever).
TEST_F(Queues, BytesTakenBeforeTheWriterWaitsDoNotHoldIt) {
    MaxCountSemaphore budget;
    budget.Reserve(50);
    budget.Release(50);
    budget.WaitWithinBudget(INFINITE, nullptr);
    EXPECT_EQ(budget.Count(), 0u);
}

// A writer that a reader let go pauses again at its next data message over the maximum: the
// brief look before the pause must not find the budget still open.
TEST_F(Queues, AWriterLetGoPausesAgainAtTheNextMessageOverTheBudget) {
    SDKMaxByteQueueC queue;
    std::atomic<int> written{0};
    TestThread writer([&] {
        for (int index = 0; index < 2; ++index) {
            queue.PutBuffer(Data(100));
            ++written;
        }
    });
    for (int index = 0; index < 2; ++index) {
        ASSERT_TRUE(WaitUntilThreadWaits(writer.Id()));
        EXPECT_EQ(written.load(), index);
        EXPECT_EQ(queue.GetBytes(), 100u);
        Take(queue);
    }
    writer.join();
    EXPECT_EQ(written.load(), 2);
}

// With the maximum 0 the writer hands over every data message; a reader that takes each as soon
// as it comes lets the writer through all of them.
TEST_F(Queues, AZeroBudgetHandsOverEveryDataMessage) {
    SDKMaxByteQueueC queue;
    constexpr int Messages = 300;
    TestThread writer([&] {
        for (int index = 0; index < Messages; ++index) {
            queue.PutBuffer(Data(100));
        }
    });
    for (int index = 0; index < Messages; ++index) {
        EXPECT_EQ(Take(queue)->GetType(), SDK_MSG_DATA);
    }
    writer.join();
    EXPECT_EQ(queue.GetBytes(), 0u);
}

}  // namespace
