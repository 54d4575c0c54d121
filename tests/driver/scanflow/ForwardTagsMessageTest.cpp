// The pointer message 2169 owns its forwarded-tags record: deleting the message frees a record
// nobody took, a stage that takes the record leaves the message empty, and a copy carries a
// record of its own with the same fields.
#include <gtest/gtest.h>

#include <memory>

#include "IsisTagNumbers.h"
#include "scanflow/ForwardTagsMessage.h"

namespace {

std::unique_ptr<ForwardTagsBlock> RecordOfWidth(LONG width) {
    auto record = std::make_unique<ForwardTagsBlock>();
    record->lImageWidth = width;
    return record;
}

TEST(ForwardTagsMessage, TheMessageOwnsItsRecordUntilAStageTakesIt) {
    {
        // Unconsumed: the message's deletion frees the record (the sanitizer sees a leak
        // otherwise).
        ForwardTagsMessageC message(RecordOfWidth(850));
        EXPECT_EQ(message.GetTag(), IsisTag::DriverPointerTag);
        ASSERT_NE(message.GetRecord(), nullptr);
        EXPECT_EQ(message.GetRecord()->lType, ForwardTagsRecordType);
        EXPECT_EQ(message.GetRecord()->lImageWidth, 850);
    }
    ForwardTagsMessageC message(RecordOfWidth(1700));
    std::unique_ptr<ForwardTagsBlock> taken = message.TakeRecord();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->lImageWidth, 1700);
    EXPECT_EQ(message.GetRecord(), nullptr);
    EXPECT_EQ(message.GetValue(), 0);
}

TEST(ForwardTagsMessage, ACopyCarriesARecordOfItsOwn) {
    ForwardTagsMessageC message(RecordOfWidth(2550));
    std::unique_ptr<SDKMsgC> copy(message.Copy());
    ASSERT_NE(copy, nullptr);
    const auto* carried = static_cast<const ForwardTagsMessageC*>(copy.get());
    ASSERT_NE(carried->GetRecord(), nullptr);
    EXPECT_NE(carried->GetRecord(), message.GetRecord());
    EXPECT_EQ(carried->GetRecord()->lImageWidth, 2550);
    // An empty message copies as an empty one.
    message.TakeRecord();
    std::unique_ptr<SDKMsgC> empty(message.Copy());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(static_cast<const ForwardTagsMessageC*>(empty.get())->GetRecord(), nullptr);
}

}  // namespace
