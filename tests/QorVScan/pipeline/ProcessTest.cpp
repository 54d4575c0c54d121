// Pipeline stages: an abort overtakes 19 waiting bands and the rest is drained up to the batch
// end; a throwing handler becomes one error (7/01/00) and one batch end downstream with its
// input emptied; messages a stage does not know pass unchanged; a semaphore message dropped by
// a drain still releases once; and a band's buffer reaches the page unchanged through two
// queues and an append.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "pipeline/CQorProcess.h"
#include "raster/CQorStores.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

using tovex::platform::AutoAdvancingClock;
using tovex::platform::TestThread;
using tovex::test::MachineTest;

namespace {

// Runs stages over two queues and judges them by the message codes left in the output and by
// whether each queued object was freed. Tests fill input_, let CQorProcess or a throwing subclass
// work until the batch end, and only then empty output_ with Drain. Threads appear where a
// producer must block or two stages run at once, and they are joined before results are read. The
// counter below is shared by the tests, so each must bring it back to zero.
std::atomic<int> liveBands{0};

// Carries the image code but no raster, so it suits only stages that pass or delete it. The
// destructor is virtual, so deleting it through a CQorMsg pointer still lowers the counter.
class CountedBand : public CQorMsg {
public:
    CountedBand() : CQorMsg(QOR_MSG_IMAGE) { ++liveBands; }
    ~CountedBand() override { --liveBands; }
};

class ThrowingStage : public CQorProcess {
public:
    using CQorProcess::CQorProcess;
    // The handler owns the message, so it deletes it before throwing; otherwise liveBands would
    // stay at 1.
    void OnImageData(CQorMsg* message) override {
        delete message;
        throw std::runtime_error("filter failed");
    }
};

class Process : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Room for exactly 20: 19 bands and an abort fill it, so the next push has to wait.
        ASSERT_TRUE(input_.CreateSemaphores(20));
        // Nothing empties output_ while a stage runs, so it must hold everything a test sends or
        // Run would block.
        ASSERT_TRUE(output_.CreateSemaphores(40));
    }
    // Stops at the first moment the queue is empty, so call it only after the writing threads are
    // joined. An error message also leaves its sense key and code in errorKey_ and errorCode_,
    // where a later error overwrites them.
    std::vector<int> Drain(CQorMsgQueue& queue) {
        std::vector<int> codes;
        CQorMsg* message = nullptr;
        while (queue.Pop(&message, 0)) {
            codes.push_back(message->GetCode());
            if (message->GetCode() == QOR_MSG_ERROR) {
                auto* error = static_cast<CQorErrMsg*>(message);
                DWORD key = 0;
                WORD code = 0;
                error->Sense().GetSenseKeyAndCode(&key, &code);
                errorKey_ = key;
                errorCode_ = code;
            }
            delete message;
        }
        return codes;
    }

    AutoAdvancingClock clock_;
    CQorMsgQueue input_;
    CQorMsgQueue output_;
    DWORD errorKey_ = 0;
    WORD errorCode_ = 0;
};

}  // namespace

TEST_F(Process, AnAbortOvertakesWaitingBandsAndTheRestIsDrained) {
    for (int i = 0; i < 19; ++i)
        ASSERT_TRUE(input_.Push(new CountedBand, 0));
    ASSERT_TRUE(input_.Push(new CQorMsg(QOR_MSG_ABORT), 0));
    // The producer's batch end waits for room in the full queue.
    TestThread producer([this] {
        // Needs its own thread: input_ is full and only stage.Run() below makes room, so an
        // endless wait on the test's thread would never end.
        input_.Push(new CountedBand, INFINITE);
        input_.Push(new CQorMsg(QOR_MSG_BATCH_DONE), INFINITE);
    });
    CQorProcess stage(&input_, &output_);
    stage.Run();
    producer.join();
    EXPECT_TRUE(stage.IsBatchDone());
    EXPECT_EQ(liveBands.load(), 0);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(Drain(output_), (std::vector<int>{QOR_MSG_ABORT, QOR_MSG_BATCH_DONE}));
    EXPECT_TRUE(Drain(input_).empty());
}

TEST_F(Process, AThrowingHandlerSendsOneErrorAndOneBatchEnd) {
    ASSERT_TRUE(input_.Push(new CQorMsg(QOR_MSG_BATCH_START), 0));
    ASSERT_TRUE(input_.Push(new CountedBand, 0));
    ASSERT_TRUE(input_.Push(new CountedBand, 0));
    ASSERT_TRUE(input_.Push(new CQorMsg(QOR_MSG_IMAGE_DONE), 0));
    ASSERT_TRUE(input_.Push(new CQorMsg(QOR_MSG_BATCH_DONE), 0));
    ASSERT_TRUE(input_.Push(new CQorMsg(QOR_MSG_BATCH_START), 0));  // the next batch stays
    TestThread worker([this] {
        ThrowingStage stage(&input_, &output_);
        stage.Run();
    });
    worker.join();
    // Must come before the two sense checks, because Drain fills the fields they read. The first
    // band throws, the second is dropped, and IMAGE_DONE does not come through.
    EXPECT_EQ(Drain(output_),
              (std::vector<int>{QOR_MSG_BATCH_START, QOR_MSG_ERROR, QOR_MSG_BATCH_DONE}));
    EXPECT_EQ(errorKey_, 7u);
    EXPECT_EQ(errorCode_, 0x0100);
    EXPECT_EQ(liveBands.load(), 0);
    EXPECT_EQ(Drain(input_), std::vector<int>{QOR_MSG_BATCH_START});
}

TEST_F(Process, UnknownMessagesPassAndADrainedSemaphoreMessageReleases) {
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 5, nullptr);
    HANDLE copy = nullptr;
    // The message gets its own handle, so the test's handle stays usable after the message is
    // gone.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), semaphore, GetCurrentProcess(), &copy, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    auto* ascii = new CQorMsg(QOR_MSG_TAG_ASCII);
    ASSERT_TRUE(input_.Push(ascii, 0));
    ASSERT_TRUE(input_.Push(new CQorMsg(QOR_MSG_ABORT), 0));
    ASSERT_TRUE(input_.Push(new CQorSemaphoreMsg(copy), 0));
    ASSERT_TRUE(input_.Push(new CQorMsg(QOR_MSG_BATCH_DONE), 0));
    CQorProcess stage(&input_, &output_);
    stage.Run();
    // The abort went first; the ASCII tag then drained like every other message.
    EXPECT_EQ(Drain(output_), (std::vector<int>{QOR_MSG_ABORT, QOR_MSG_BATCH_DONE}));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    // The count started at 0 and the wait above took one, so a second release would show here as
    // another success.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    auto* passing = new CQorMsg(QOR_MSG_TAG_ASCII);
    ASSERT_TRUE(input_.Push(passing, 0));
    ASSERT_TRUE(input_.Push(new CQorMsg(QOR_MSG_BATCH_DONE), 0));
    CQorProcess second(&input_, &output_);
    second.Run();
    CQorMsg* out = nullptr;
    ASSERT_TRUE(output_.Pop(&out, 0));
    // Comparing addresses shows that the same object came out, not a copy, and has to happen
    // before the delete.
    EXPECT_EQ(out, passing);
    delete out;
    Drain(output_);
    CloseHandle(semaphore);
}

TEST_F(Process, ABandReachesThePageUnchangedThroughTwoQueuesAndAnAppend) {
    CQorMsgQueue middle;
    ASSERT_TRUE(middle.CreateSemaphores(20));
    auto* band = new CQorImageRaster;
    ImageInfoRecord record{};
    record.lSize = sizeof record;
    record.lWidth = 256;
    record.lHeight = 4;
    record.lBps = 8;
    record.lSpp = 1;
    ASSERT_TRUE(band->SetType(1));
    ASSERT_TRUE(band->SetImageInfo(record));
    // Taken before the push, since the band then belongs to its message and may be gone when the
    // page is checked.
    BYTE* const buffer = band->GetBuffer();
    buffer[5] = 0xAB;
    ASSERT_TRUE(input_.Push(new CQorImgMsg(QOR_MSG_IMAGE, band), 0));
    ASSERT_TRUE(input_.Push(new CQorMsg(QOR_MSG_BATCH_DONE), 0));
    TestThread first([&] { CQorProcess(&input_, &middle).Run(); });
    TestThread second([&] { CQorProcess(&middle, &output_).Run(); });
    first.join();
    second.join();
    CQorMsg* message = nullptr;
    ASSERT_TRUE(output_.Pop(&message, 0));
    ASSERT_EQ(message->GetCode(), QOR_MSG_IMAGE);
    std::unique_ptr<CQorMsg> owned(message);
    CQorImageRaster page;
    ASSERT_TRUE(page.Append(*static_cast<CQorImgMsg*>(message)->Raster().Get()));
    // Detaching gives access to the block list; it is attached again below so that the page owns
    // it once more.
    auto* list = static_cast<CQorListStore*>(page.DetachStore());
    EXPECT_EQ(list->Blocks().front()->GetBuffer(), buffer);
    EXPECT_EQ(list->Blocks().front()->GetBuffer()[5], 0xAB);
    page.AttachStore(list);
    Drain(output_);
}
