// The pipeline's messages and queues: an abort overtakes waiting bands, a semaphore message
// releases its semaphore exactly once however it goes (deleted, left in a destroyed queue,
// discarded), a full queue holds its producer until a pop (exact times on the test clock),
// and a pop of an empty queue ends at its time-out.
#include <gtest/gtest.h>

#include "pipeline/CQorMsgQueue.h"
#include "support/TemporaryMachine.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;
using tovex::test::MachineTest;

namespace {

class MessageQueue : public MachineTest {
protected:
    // The semaphore's count, read by taking and giving it back.
    static LONG CountOf(HANDLE semaphore) {
        LONG previous = 0;
        if (WaitForSingleObject(semaphore, 0) != WAIT_OBJECT_0)
            return 0;
        ReleaseSemaphore(semaphore, 1, &previous);
        return previous + 1;
    }
    // A duplicate of `semaphore` for a message to own.
    static HANDLE Duplicate(HANDLE semaphore) {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), semaphore, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        return copy;
    }
};

}  // namespace

TEST_F(MessageQueue, AnAbortOvertakesTheWaitingBands) {
    CQorMsgQueue queue;
    ASSERT_TRUE(queue.CreateSemaphores(20));
    for (int i = 0; i < 19; ++i)
        ASSERT_TRUE(queue.Push(new CQorMsg(QOR_MSG_IMAGE), 0));
    ASSERT_TRUE(queue.Push(new CQorMsg(QOR_MSG_ABORT), 0));
    CQorMsg refused(QOR_MSG_BATCH_DONE);  // a failed push leaves it with its owner
    EXPECT_FALSE(queue.Push(&refused, 0));
    CQorMsg* message = nullptr;
    ASSERT_TRUE(queue.Pop(&message, 0));
    EXPECT_EQ(message->GetCode(), QOR_MSG_ABORT);
    delete message;
    ASSERT_TRUE(queue.Pop(&message, 0));
    EXPECT_EQ(message->GetCode(), QOR_MSG_IMAGE);
    delete message;
}

TEST_F(MessageQueue, ASemaphoreMessageReleasesOnceHoweverItGoes) {
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 10, nullptr);
    ASSERT_NE(semaphore, nullptr);
    delete new CQorSemaphoreMsg(Duplicate(semaphore));
    EXPECT_EQ(CountOf(semaphore), 1);
    {
        CQorMsgQueue queue;
        ASSERT_TRUE(queue.CreateSemaphores(4));
        ASSERT_TRUE(queue.Push(new CQorSemaphoreMsg(Duplicate(semaphore)), 0));
        ASSERT_TRUE(queue.Push(new CQorSemaphoreMsg(Duplicate(semaphore)), 0));
        queue.DeleteAll();
        EXPECT_EQ(CountOf(semaphore), 3);
        ASSERT_TRUE(queue.Push(new CQorSemaphoreMsg(Duplicate(semaphore)), 0));
    }  // destroyed with one left
    EXPECT_EQ(CountOf(semaphore), 4);
    CQorDiscardQueue discard;
    EXPECT_TRUE(discard.Push(new CQorSemaphoreMsg(Duplicate(semaphore)), INFINITE));
    EXPECT_EQ(CountOf(semaphore), 5);
    CloseHandle(semaphore);
}

TEST_F(MessageQueue, AFullQueueHoldsItsProducerUntilAPop) {
    AutoAdvancingClock clock;
    CQorMsgQueue queue;
    ASSERT_TRUE(queue.CreateSemaphores(2));
    ASSERT_TRUE(queue.Push(new CQorMsg(QOR_MSG_IMAGE), 0));
    ASSERT_TRUE(queue.Push(new CQorMsg(QOR_MSG_IMAGE), 0));
    const std::uint64_t start = Clock::NowMs();
    CQorMsg late(QOR_MSG_IMAGE_DONE);
    EXPECT_FALSE(queue.Push(&late, 500));
    EXPECT_EQ(Clock::NowMs() - start, 500u);

    std::uint64_t pushedAt = 0;
    bool pushed = false;
    CQorMsg* done = new CQorMsg(QOR_MSG_BATCH_DONE);
    tovex::platform::TestThread producer([&] {
        pushed = queue.Push(done, INFINITE);
        pushedAt = Clock::NowMs();
    });
    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(producer.Id()));
    Sleep(1000);  // virtual time: the producer still waits
    const std::uint64_t poppedAt = Clock::NowMs();
    CQorMsg* message = nullptr;
    ASSERT_TRUE(queue.Pop(&message, 0));
    delete message;
    producer.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(pushedAt, poppedAt);
    EXPECT_EQ(poppedAt - start, 1500u);

    CQorMsgQueue empty;
    ASSERT_TRUE(empty.CreateSemaphores(1));
    EXPECT_FALSE(empty.Pop(&message, 250));
    EXPECT_EQ(message, nullptr);
}
