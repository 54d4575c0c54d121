// The collecting step of the data-message list joins the pieces in queue order, ends in zero
// bytes, and leaves pieces the list does not own alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "helpers/CSectionLock.h"
#include "IsisErrorCodes.h"
#include "queues/SDKMsgDataListCollect.h"

namespace {

// A data message as the framework's queues carry them.
class DataMessage {
public:
    // The fill is deliberately not zero, so zero bytes found in a collected message must have been
    // written by the collecting step.
    explicit DataMessage(DWORD size) : bytes_(size, 0xEE) {}
    LPVOID GetPtr() { return bytes_.data(); }
    DWORD GetSize() const { return static_cast<DWORD>(bytes_.size()); }

private:
    std::vector<BYTE> bytes_;
};

// A list of data pieces that takes its own section in every operation, as the framework's
// list does.
class DataList {
public:
    explicit DataList(bool ownsPieces) : ownsPieces_(ownsPieces) {}
    // Deletes whatever is still queued, whatever ownsPieces_ says. A list holding pieces from the
    // stack must therefore be emptied before it goes.
    ~DataList() {
        for (DataMessage* piece : pieces_) {
            delete piece;
        }
    }
    // Size and piece are added under one lock, so GetTotal matches the queued pieces whenever the
    // section is free.
    void Put(DataMessage* piece) {
        CSectionLock lock(&section_);
        total_ += piece->GetSize();
        pieces_.push_back(piece);
    }
    DWORD GetTotal() {
        CSectionLock lock(&section_);
        return total_;
    }
    bool IsEmpty() {
        CSectionLock lock(&section_);
        return pieces_.empty();
    }
    DataMessage* GetBufferData(int wait, void* yield, int flag) {
        CSectionLock lock(&section_);
        // Noted before the empty check, so a call that finds nothing is recorded too.
        waits.push_back(wait);
        (void)yield;
        (void)flag;
        if (pieces_.empty()) {
            return nullptr;
        }
        DataMessage* piece = pieces_.front();
        pieces_.pop_front();
        total_ -= piece->GetSize();
        // The piece has left the list and its total; the destructor no longer reaches it, so the
        // caller decides what becomes of it.
        return piece;
    }
    DataMessage* Collect(DWORD zeroTail) {
        // Passes the same section the list's methods lock for themselves, so if it is held around
        // those calls, the thread must be able to enter it again.
        return CollectDataPieces(
            *this, &section_, zeroTail, ownsPieces_,
            [](DWORD size) { return new DataMessage(size); }, -1, nullptr, 0);
    }
    std::vector<int> waits;

private:
    CCriticalSection section_;
    std::deque<DataMessage*> pieces_;
    DWORD total_ = 0;
    bool ownsPieces_;
};

TEST(Collect, AnEmptyListGivesOnlyTheZeroTail) {
    DataList list(true);
    std::unique_ptr<DataMessage> message(list.Collect(1024));
    ASSERT_NE(message, nullptr);
    // No pieces plus a tail of 1024 gives 1024 bytes.
    ASSERT_EQ(message->GetSize(), 1024u);
    auto bytes = static_cast<const BYTE*>(message->GetPtr());
    EXPECT_EQ(std::count(bytes, bytes + 1024, 0), 1024);
}

TEST(Collect, PiecesFollowEachOtherInQueueOrder) {
    DataList list(true);
    for (BYTE value : {BYTE{1}, BYTE{2}, BYTE{3}}) {
        // The pieces are 10, 20 and 30 bytes long, each filled with its own number. With the tail
        // that makes 60 + 1024 = 1084 bytes, and a swapped pair would break the counts below.
        auto* piece = new DataMessage(10u * value);
        std::memset(piece->GetPtr(), value, piece->GetSize());
        list.Put(piece);
    }
    std::unique_ptr<DataMessage> message(list.Collect(1024));
    ASSERT_EQ(message->GetSize(), 1084u);
    auto bytes = static_cast<const BYTE*>(message->GetPtr());
    EXPECT_EQ(std::count(bytes, bytes + 10, 1), 10);
    EXPECT_EQ(std::count(bytes + 10, bytes + 30, 2), 20);
    EXPECT_EQ(std::count(bytes + 30, bytes + 60, 3), 30);
    EXPECT_EQ(std::count(bytes + 60, bytes + 1084, 0), 1024);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetTotal(), 0u);
    // Exactly three calls, one for each piece: the collecting step does not ask again once the
    // list is empty.
    EXPECT_EQ(list.waits, (std::vector<int>{-1, -1, -1}));
}

TEST(Collect, ListsThatDoNotOwnTheirPiecesKeepThem) {
    DataList list(false);
    // Lives on the stack, so deleting it would be an invalid free. Collecting still takes it off
    // the list, which keeps the list's destructor away from it.
    DataMessage piece(4);
    list.Put(&piece);
    std::unique_ptr<DataMessage> message(list.Collect(0));
    EXPECT_EQ(message->GetSize(), 4u);
    EXPECT_EQ(piece.GetSize(), 4u);  // still alive: the address sanitizer would object
}

TEST(Collect, NoMessageIsAnOutOfMemoryError) {
    DataList list(true);
    list.Put(new DataMessage(8));
    CCriticalSection section;
    try {
        CollectDataPieces(
            list, &section, 0, true, [](DWORD) -> DataMessage* { return nullptr; }, -1, nullptr, 0);
        FAIL() << "no error thrown";
    } catch (int code) {
        EXPECT_EQ(code, PIX_ERR_NOMEM);
    }
    // The allocation is tried before any piece is taken, so a failure loses no data and the list
    // still frees its piece.
    EXPECT_FALSE(list.IsEmpty());
}

}  // namespace
