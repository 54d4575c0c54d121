// The message carrier: it passes as a long tag message with the tag 2157 whose value is the
// carried message; it owns the carried message until a stage takes it out; its copy carries a
// copy; a carrier holding nothing deletes nothing. The batch-separation state of the scanner's
// key.
#include <gtest/gtest.h>

#include <memory>

#include "messages/SDKMsgTagC.h"
#include "scanflow/QorMsgPointerC.h"
#include "scanflow/ScannerSeparation.h"
#include "support/LiveCount.h"

namespace {

// A carried message that counts its living copies.
class CountedMessage : public SDKMsgTagLongC, public tovex::test::LiveCount<CountedMessage> {
public:
    explicit CountedMessage(LONG_PTR value) : SDKMsgTagLongC(0x0519, value) {}
    SDKMsgC* Copy() const override { return new CountedMessage(GetValue()); }
};

class MessageCarrier : public testing::Test {
protected:
    void SetUp() override { CountedMessage::ResetCount(); }
    void TearDown() override { EXPECT_EQ(CountedMessage::Live(), 0); }
};

TEST_F(MessageCarrier, PassesAsALongTagMessageCarryingTheMessagesAddress) {
    auto* carried = new CountedMessage(90);
    QorMsgPointerC carrier(carried);
    EXPECT_EQ(carrier.GetType(), SDK_MSG_TAG_LONG);
    EXPECT_EQ(carrier.GetTag(), 2157);
    EXPECT_EQ(carrier.GetValue(), reinterpret_cast<LONG_PTR>(carried));
    EXPECT_TRUE(QorMsgPointerC::IsCarrier(carrier));
    EXPECT_FALSE(QorMsgPointerC::IsCarrier(*carried));
}

TEST_F(MessageCarrier, DeletingACopyLeavesTheFirstCarrierAndItsMessage) {
    auto carrier = std::make_unique<QorMsgPointerC>(new CountedMessage(7));
    std::unique_ptr<SDKMsgC> copy(carrier->Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CountedMessage::Live(), 2);
    auto& copied = static_cast<QorMsgPointerC&>(*copy);
    ASSERT_NE(copied.GetCarried(), carrier->GetCarried());
    EXPECT_EQ(static_cast<SDKMsgTagLongC*>(copied.GetCarried())->GetValue(), 7);
    copy.reset();
    EXPECT_EQ(CountedMessage::Live(), 1);
    EXPECT_EQ(static_cast<SDKMsgTagLongC*>(carrier->GetCarried())->GetValue(), 7);
    carrier.reset();
    EXPECT_EQ(CountedMessage::Live(), 0);
}

TEST_F(MessageCarrier, AMessageTakenOutOutlivesItsCarrier) {
    auto carrier = std::make_unique<QorMsgPointerC>(new CountedMessage(3));
    std::unique_ptr<SDKMsgC> taken(carrier->TakeMessage());
    EXPECT_EQ(carrier->GetValue(), 0);
    carrier.reset();
    EXPECT_EQ(CountedMessage::Live(), 1);
}

TEST_F(MessageCarrier, ACarrierOfNothingDeletesNothing) {
    { QorMsgPointerC empty(nullptr); }
    QorMsgPointerC empty(nullptr);
    std::unique_ptr<SDKMsgC> copy(empty.Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<QorMsgPointerC&>(*copy).GetCarried(), nullptr);
}

TEST(ScannerSeparationState, StepsBetweenItsThreeStates) {
    ScannerSeparation separation;
    EXPECT_EQ(separation.State(), ScannerSeparation::None);
    separation.SetNextPage();
    EXPECT_EQ(separation.State(), ScannerSeparation::NextPage);
    separation.SetThisPage();
    EXPECT_EQ(separation.State(), ScannerSeparation::ThisPage);
    separation.SetNone();
    EXPECT_EQ(separation.State(), ScannerSeparation::None);
}

}  // namespace
