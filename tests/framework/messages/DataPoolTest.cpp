// The recycled memory of variable-size data messages: a deleted message's block serves the next
// message of the same size, and the pool keeps no more idle bytes than its limit.
#include <gtest/gtest.h>

#include <vector>

#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgDataPool.h"

namespace {

class DataPool : public testing::Test {
protected:
    void SetUp() override {
        SDKMsgDataPool::SetLimit(0);  // what earlier tests left goes
        SDKMsgDataPool::SetLimit(1u << 20);
    }
    void TearDown() override { SDKMsgDataPool::SetLimit(2u << 20); }
};

TEST_F(DataPool, ADeletedMessagesMemoryServesTheNextOfItsSize) {
    SDKMsgDataVarC* first = SDKMsgDataVarC::Create(60000);
    ASSERT_NE(first, nullptr);
    const void* block = first;
    delete first;
    EXPECT_GT(SDKMsgDataPool::IdleBytes(), 60000u);
    SDKMsgDataVarC* second = SDKMsgDataVarC::Create(60000);
    EXPECT_EQ(static_cast<const void*>(second), block);
    EXPECT_EQ(second->GetSize(), 60000u);
    EXPECT_EQ(SDKMsgDataPool::IdleBytes(), 0u);
    delete second;
}

TEST_F(DataPool, KeepsNoMoreIdleBytesThanItsLimit) {
    std::vector<SDKMsgDataVarC*> messages;
    for (int index = 0; index < 40; ++index) {
        messages.push_back(SDKMsgDataVarC::Create(60000));
    }
    for (SDKMsgDataVarC* message : messages) {
        delete message;
    }
    EXPECT_LE(SDKMsgDataPool::IdleBytes(), 1u << 20);
    EXPECT_GT(SDKMsgDataPool::IdleBytes(), 0u);
    SDKMsgDataPool::SetLimit(0);
    EXPECT_EQ(SDKMsgDataPool::IdleBytes(), 0u);
}

}  // namespace
