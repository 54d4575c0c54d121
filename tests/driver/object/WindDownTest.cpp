// The end of scanning: the extra queue is drained while the additional filter thread ends, and
// only the last error drained comes back, followed by one scan done; with jam-less feeding the
// feeder's jam codes become "no page" (thrown while the manual feed is on), and a page step
// re-arms the scanner only while no page is buffered. Closing in the middle of a batch never
// waits for a final message that will not come: the filter thread is woken where it waits.
#include <gtest/gtest.h>

#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/MaxCountSemaphore.h"
#include "queues/SDKScanQueueC.h"
#include "support/LiveCount.h"
#include "tovex/wait_testing.h"

namespace {

class WindDownDriver : public TestMakerDriver {
public:
    WindDownDriver() : TestMakerDriver(TestModel()) {}

    // The model's jam-less feeding, as this model offers it.
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bFeederJamlessOffered = true;
    }

    void ReScanStart(LONG, LONG, LONG, LONG fourth) override { reScanStarts.push_back(fourth); }
    void PrescanBlankSkipPage(LONG kind, LONG, LONG, LONG) override {
        prescanKinds.push_back(kind);
        if (prescanError != 0) {
            throw prescanError;
        }
    }
    void DataErase(LONG, LONG front, LONG back) override { erased.push_back(front * 10 + back); }
    // The additional filter stage between `input` and the extra queue.
    void WireExtraStage(SDKQueueC* input) {
        m_Batch.m_pqExtraGet = input;
        m_Batch.m_pqExtraPut = &m_Batch.m_qExtra;
    }

    std::vector<LONG> reScanStarts;
    std::vector<LONG> prescanKinds;
    std::vector<LONG> erased;
    LONG prescanError = 0;
};

// The messages left in a queue: their types, and the code of each error.
std::vector<LONG> TakeAll(SDKQueueC& queue) {
    std::vector<LONG> left;
    while (!queue.IsEmpty()) {
        SDKMsgC* message = queue.GetBuffer(1, nullptr, 0);
        if (message == nullptr) {
            break;
        }
        left.push_back(message->GetType() == SDK_MSG_ERROR
                           ? static_cast<SDKMsgErrorC*>(message)->GetCode()
                           : message->GetType());
        delete message;
    }
    return left;
}

// Messages of a batch that count themselves, so that a test sees each of them deleted.
struct WindDownLiveMessage : tovex::test::LiveCount<WindDownLiveMessage> {};

template <class Message>
struct WindDownCounted : Message, WindDownLiveMessage {
    using Message::Message;
};

SDKMsgC* WindDownCountedData(DWORD size) {
    auto* data = new WindDownCounted<SDKMsgDataC<0x100>>(0);
    data->SetSize(size);
    return data;
}

class WindDown : public MakerDriverTest {
protected:
    WindDownDriver& Opened() {
        auto made = std::make_unique<WindDownDriver>();
        WindDownDriver& opened = *made;
        driver = std::move(made);
        opened.ApplicationOpen();
        return opened;
    }
};

TEST_F(WindDown, OnlyTheLastDrainedErrorComesBackThenOneScanDone) {
    WindDownDriver& ending = Opened();
    SDKQueueC& extra = *ending.ExtraQueue();
    struct Case {
        std::vector<SDKMsgC*> queued;
        std::vector<LONG> left;
    };
    DriverLogCapture log;
    for (Case& each :
         std::vector<Case>{{{new SDKMsgErrorC(PIX_ERR_NOPAGE), new SDKMsgTagLongC(0x11A, 5),
                             new SDKMsgErrorC(PIX_ERR_CANCEL), new SDKMsgScanDoneC()},
                            {PIX_ERR_CANCEL, SDK_MSG_SCAN_DONE}},
                           {{new SDKMsgTagLongC(0x11A, 5)}, {SDK_MSG_SCAN_DONE}},
                           {{}, {}}}) {
        SCOPED_TRACE(each.queued.size());
        for (SDKMsgC* message : each.queued) {
            extra.PutBuffer(message);
        }
        const int putsBefore = log.CountLinesWith("Put SDKMsgErrorC and SDKMsgScanDoneC");
        ending.EndDriverScanWaitProc();
        EXPECT_EQ(TakeAll(extra), each.left);
        EXPECT_EQ(log.CountLinesWith("Put SDKMsgErrorC and SDKMsgScanDoneC") - putsBefore,
                  each.left.empty() ? 0 : 1);
    }
    EXPECT_EQ(log.CountLinesWith("EndDriverScanWaitProc start"), 3);
    EXPECT_EQ(log.CountLinesWith("EndDriverScanWaitProc end"), 3);
    EXPECT_EQ(log.CountLinesWith("delete msg 0x"), 5);
    ending.ApplicationClose();
}

// The filter stage passes its input's end on and ends; the wind-down waits for it and leaves the
// end of the batch in the extra queue.
TEST_F(WindDown, TheWindDownWaitsForTheFilterThreadWhileItDrains) {
    tovex::platform::AutoAdvancingClock clock;
    WindDownDriver& ending = Opened();
    SDKQueueC input;
    ending.WireExtraStage(&input);
    tovex::platform::TestThread stage([&] { ending.CustomFilterPages(); });
    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(stage.Id()));
    ASSERT_NE(ending.m_Messages.m_dwCustomFilterThreadId.load(), 0u);
    input.PutBuffer(new SDKMsgScanDoneC());
    ending.EndDriverScanWaitProc();
    EXPECT_EQ(ending.m_Messages.m_dwCustomFilterThreadId.load(), 0u);
    stage.join();
    EXPECT_EQ(TakeAll(*ending.ExtraQueue()), std::vector<LONG>{SDK_MSG_SCAN_DONE});
    ending.ClearScanRequests();
    ending.ApplicationClose();
}

// The end in the middle of a batch whose scan thread will put nothing more: the additional filter
// stage has passed a page's start on and waits, first on the extra queue's budget with the page's
// data, then on its empty input. The end wakes it in both waits, waits for its end and frees every
// message of the batch.
TEST_F(WindDown, ClosingMidBatchEndsTheFilterThreadThatWaitsOnAnEmptyInput) {
    tovex::platform::AutoAdvancingClock clock;
    WindDownLiveMessage::ResetCount();
    WindDownDriver& ending = Opened();
    ending.ApplicationStart();
    SDKScanQueueC& scanQueue = ending.ScanQueue();
    // The page is queued at once, as within a batch's byte budget.
    scanQueue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    SDKQueueC& input = scanQueue;
    input.PutBuffer(new WindDownCounted<SDKMsgWindowStartC>(1));
    input.PutBuffer(new WindDownCounted<SDKMsgTagLongC>(0x11A, 5));
    input.PutBuffer(WindDownCountedData(64));
    ending.WireExtraStage(&input);
    tovex::platform::TestThread stage([&] { ending.CustomFilterPages(); });
    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(stage.Id()));
    ASSERT_TRUE(input.IsEmpty());

    DriverLogCapture log;
    HANDLE closed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(closed, nullptr);
    tovex::platform::TestThread closer([&] {
        ending.ApplicationClose();
        SetEvent(closed);
    });
    // An end that waits for the stage for ever lets this run out (virtual time).
    const DWORD waited = WaitForSingleObject(closed, 60000);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the end waits for the filter thread for ever";
    if (waited != WAIT_OBJECT_0) {
        // The only message the stage knew to end on, so that the threads can be joined.
        input.PutBuffer(new WindDownCounted<SDKMsgScanDoneC>());
    }
    closer.join();
    stage.join();
    CloseHandle(closed);
    EXPECT_EQ(ending.m_Messages.m_dwCustomFilterThreadId.load(), 0u);
    EXPECT_TRUE(log.HasLine("EndDriver End"));
    EXPECT_TRUE(input.IsEmpty());
    EXPECT_FALSE(input.AreReadsCancelled()) << "the next batch's reads would never wait";
    EXPECT_TRUE(ending.ExtraQueue()->IsEmpty());
    EXPECT_EQ(WindDownLiveMessage::Live(), 0) << "messages of the batch leaked";
}

TEST_F(WindDown, JamCodesBecomeNoPageOnlyWithJamlessFeeding) {
    WindDownDriver& feeding = Opened();
    feeding.ApplicationStart();
    for (LONG code : {-4426, -4429, -4619, -4709, -4710, PIX_ERR_CANCEL}) {
        SCOPED_TRACE(code);
        feeding.FeederJamless.UserSetLong(0, 0);
        EXPECT_EQ(feeding.JamErrorToNoPage(code), code);
        feeding.FeederJamless.UserSetLong(0, 1);
        feeding.ManualFeedEx.UserSetLong(0, 0);
        EXPECT_EQ(feeding.JamErrorToNoPage(code), code == PIX_ERR_CANCEL ? code : PIX_ERR_NOPAGE);
    }
    DriverLogCapture log;
    // Panel feeding: a feeding the model offers other than the standard one.
    feeding.ManualFeedEx.UserSetLong(0, 2);
    ExpectIsisFailure(PIX_ERR_NOPAGE, [&] { feeding.JamErrorToNoPage(-4709); });
    EXPECT_TRUE(log.HasLine("QorDriverCommon(2692) : throw -4401"));
    EXPECT_EQ(feeding.JamErrorToNoPage(-4500), -4500);
    feeding.ManualFeedEx.UserSetLong(0, 0);
    feeding.FeederJamless.UserSetLong(0, 0);
    feeding.ApplicationClose();
}

TEST_F(WindDown, AJamlessPageStepReArmsTheScannerOnlyWithoutABufferedPage) {
    WindDownDriver& feeding = Opened();
    feeding.ApplicationStart();
    feeding.FeederJamless.UserSetLong(0, 1);
    feeding.m_ScanSupport.m_lFinishedPageCount = 1;
    feeding.m_ScanSupport.m_pPageBackImageBuffer.SetPagePresent(true);
    feeding.JamLessScan(1);
    EXPECT_TRUE(feeding.reScanStarts.empty());
    EXPECT_FALSE(feeding.m_ScanSupport.m_JamlessWaitTimer.IsRunning());
    feeding.m_ScanSupport.m_pPageBackImageBuffer.SetPagePresent(false);

    DriverLogCapture log;
    feeding.prescanError = PIX_ERR_ENDZONE;
    feeding.JamLessScan(2);
    EXPECT_EQ(feeding.reScanStarts, std::vector<LONG>{-1});
    EXPECT_EQ(feeding.prescanKinds, std::vector<LONG>{5});
    EXPECT_TRUE(feeding.m_ScanSupport.m_JamlessWaitTimer.IsRunning());
    EXPECT_EQ(feeding.m_ScanSupport.m_JamlessWaitTimer.Context(), 2);
    EXPECT_EQ(feeding.m_ScanSupport.m_JamlessWaitTimer.Owner(), feeding.DocumentPlace.GetLong(0));
    EXPECT_TRUE(log.HasLine("JamLessScan END"));

    feeding.prescanError = PIX_ERR_CANCEL;
    ExpectIsisFailure(PIX_ERR_CANCEL, [&] { feeding.JamLessScan(2); });
    EXPECT_TRUE(log.HasLine("JamLessScan Error"));
    feeding.prescanError = 0;

    // Another page kind during re-sampling drops the buffered front page, and re-arms nothing
    // when no page is finished.
    feeding.m_ScanSupport.m_lFinishedPageCount = 0;
    feeding.m_Commands.m_ReSamplingState = {1, 1};
    feeding.m_ScanSupport.m_pPageFrontImageBuffer.SetPagePresent(true);
    feeding.JamLessScan(7);
    EXPECT_EQ(feeding.erased, std::vector<LONG>{10});
    EXPECT_EQ(feeding.reScanStarts.size(), 2u);
    feeding.m_Commands.m_ReSamplingState = {0, 0};
    feeding.m_ScanSupport.m_pPageFrontImageBuffer.SetPagePresent(false);
    feeding.FeederJamless.UserSetLong(0, 0);
    feeding.ApplicationClose();
}

}  // namespace
