// Shared by the filter tests: messages that count themselves, a driver whose stage wiring a test
// sets, and helpers that fill an input queue and read an output queue as a stage's neighbours do.
#pragma once

#include <memory>
#include <vector>

#include "FrameworkTestSupport.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/SDKMaxByteQueueC.h"
#include "support/LiveCount.h"

// Every counted message, whatever its kind, counts in one tally.
struct LiveMessage : tovex::test::LiveCount<LiveMessage> {};

template <class Message>
struct Counted : Message, LiveMessage {
    using Message::Message;
};

using CountedWindowStart = Counted<SDKMsgWindowStartC>;
using CountedWindowDone = Counted<SDKMsgWindowDoneC>;
using CountedNextPage = Counted<SDKMsgNextPageC>;
using CountedScanDone = Counted<SDKMsgScanDoneC>;
using CountedError = Counted<SDKMsgErrorC>;
using CountedTagLong = Counted<SDKMsgTagLongC>;
using CountedTagRat = Counted<SDKMsgTagRatC>;
using CountedTagAscii = Counted<SDKMsgTagAsciiC>;
using CountedData = Counted<SDKMsgDataC<0x4000>>;

// A data message of `size` bytes counting up from `first`.
inline SDKMsgC* CountedDataOf(DWORD size, BYTE first = 0) {
    auto* data = new CountedData(0);
    for (DWORD index = 0; index < size; ++index) {
        data->GetPtr()[index] = static_cast<BYTE>(first + index);
    }
    data->SetSize(size);
    return data;
}

// A queue without a byte limit, so that a stage on the test's own thread never waits on it.
class UnlimitedQueue : public SDKMaxByteQueueC {
public:
    UnlimitedQueue();
    // Deletes what is left.
    ~UnlimitedQueue() override;
    void PutAll(std::initializer_list<SDKMsgC*> messages);
    // Everything queued now, in order (the caller owns it).
    std::vector<std::unique_ptr<SDKMsgC>> TakeAll();
};

// What a message is, for comparing streams: the kind and, for tags, errors and data, the tag and
// value, the code or the byte count ("W" start, "D" done, "N" next page, "S" scan done).
std::string Describe(const SDKMsgC& message);
std::vector<std::string> Describe(const std::vector<std::unique_ptr<SDKMsgC>>& messages);

// A driver whose stages a test runs on its own thread between queues it chooses.
class StageDriver : public FixtureDriver {
public:
    void WireCustomStage(SDKQueueC* input, SDKQueueC* output) {
        m_Batch.m_pqExtraGet = input;
        m_Batch.m_pqExtraPut = output;
    }
    void WirePostStage(SDKQueueC* input, SDKQueueC* output) {
        m_Batch.m_pqPostGet = input;
        m_Batch.m_pqPostPut = output;
    }
    void WireFilterStage(SDKQueueC* input, SDKQueueC* output) {
        m_Batch.m_pqDriverGet = input;
        m_Batch.m_pqDriverPut = output;
    }
    ScanBatch& Batch() { return m_Batch; }
};
