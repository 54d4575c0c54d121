// The queue wrappers: each put and take is traced with a description of the message (data shown
// whole up to 20 bytes, else its first and last 10), a put into the scan queue once its
// consumers are gone is refused with -4526 and the message deleted, and an information message
// from a thread that is neither the scan nor the filter thread is deleted, not queued.
#include <gtest/gtest.h>

#include <numeric>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "object/messages/QueueWrappers.h"
#include "scanflow/QorMsgPointerC.h"
#include "tovex/wait_testing.h"

namespace {

class QueueDriver : public TestMakerDriver {
public:
    QueueDriver() : TestMakerDriver(TestModel()) {}
};

SDKMsgC* DataMessage(DWORD size) {
    auto* message = new SDKMsgDataC<64>(0);
    message->SetSize(size);
    std::iota(message->GetPtr(), message->GetPtr() + size, BYTE{0});
    return message;
}

class QueueWrappers : public MakerDriverTest {};

TEST_F(QueueWrappers, DataIsTracedWholeUpTo20BytesElseItsEnds) {
    QueueDriver queues;
    DriverLogCapture log;
    queues.QueuePutBuffer(&queues.m_Messages.m_qExtInfo, DataMessage(20));
    queues.QueuePutBuffer(&queues.m_Messages.m_qExtInfo, DataMessage(21));
    queues.QueuePutBuffer(&queues.m_Messages.m_qExtInfo, DataMessage(0));
    EXPECT_TRUE(
        log.HasLine("m_qExtInfo.PutBuffer(new SDKMsgDataC(Size = 20)) : 00 01 02 03 04 05 "
                    "06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 "));
    EXPECT_TRUE(
        log.HasLine("m_qExtInfo.PutBuffer(new SDKMsgDataC(Size = 21)) : 00 01 02 03 04 05 "
                    "06 07 08 09 ... 0B 0C 0D 0E 0F 10 11 12 13 14 "));
    EXPECT_TRUE(log.HasLine("m_qExtInfo.PutBuffer(new SDKMsgDataC(Size = 0))"));
    for (int taken = 0; taken < 3; ++taken) {
        delete queues.QueueGetBuffer(&queues.m_Messages.m_qExtInfo, 1, nullptr, 0);
    }
    tovex::platform::AutoAdvancingClock clock;
    EXPECT_EQ(queues.QueueGetBuffer(&queues.m_Messages.m_qExtInfo, 1, nullptr, 0), nullptr);
    EXPECT_TRUE(log.HasLine("m_qExtInfo.GetBuffer(1, 00000000, 00000000) return (null)"));
}

TEST_F(QueueWrappers, ACarrierIsDescribedWithWhatItCarries) {
    QueueDriver queues;
    auto* carried = new SDKMsgTagLongC(0x11A, 5);
    QorMsgPointerC carrier(carried);
    const std::string described = DescribeMessage(queues, &carrier);
    EXPECT_EQ(described.rfind("QorMsgPointerC(SDKMsgTagLongC(", 0), 0u) << described;
    EXPECT_NE(described.find("(0x11a), 5))"), std::string::npos) << described;
    EXPECT_EQ(DescribeMessage(queues, nullptr), "(null)");
    EXPECT_EQ(GetQueueLogName(queues, nullptr), "(null)");
    EXPECT_EQ(GetQueueLogName(queues, &queues.ScanQueue()), "m_qScan.");
}

TEST_F(QueueWrappers, APutIntoTheScanQueueAfterItsConsumersAreGoneIsRefused) {
    QueueDriver queues;
    queues.m_Messages.m_bFilterThreadEnded = true;
    ExpectIsisFailure(PIX_ERR_CANCEL,
                      [&] { queues.QueuePutBuffer(&queues.ScanQueue(), DataMessage(4)); });
    EXPECT_TRUE(queues.ScanQueue().IsEmpty());
    // Other queues still take messages.
    queues.QueuePutBuffer(queues.DriverQueue(), new SDKMsgTagLongC(0x11A, 5));
    EXPECT_FALSE(queues.DriverQueue()->IsEmpty());
    delete queues.QueueGetBuffer(queues.DriverQueue(), 1, nullptr, 0);
    queues.m_Messages.m_bFilterThreadEnded = false;
    queues.m_Lifecycle.m_bTerminating = true;
    ExpectIsisFailure(PIX_ERR_CANCEL,
                      [&] { queues.QueuePutBuffer(&queues.ScanQueue(), DataMessage(4)); });
    EXPECT_TRUE(queues.ScanQueue().IsEmpty());
    queues.m_Lifecycle.m_bTerminating = false;
}

TEST_F(QueueWrappers, AnInformationMessageFromAnotherThreadIsNotQueued) {
    QueueDriver queues;
    queues.PutInfoMessage(new SDKMsgTagLongC(0x11A, 5));
    EXPECT_TRUE(queues.ScanQueue().IsEmpty());
    EXPECT_TRUE(queues.m_Messages.m_qExtInfo.IsEmpty());
}

}  // namespace
