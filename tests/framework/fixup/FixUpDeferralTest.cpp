// The deferral layer of the scan queue: window starts and tags reach the reader only with the
// window's data, an error before any data replaces the window, the batch separator keeps the
// held messages in order, and a discarded page vanishes up to the next page while errors stay.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixup/FixUpStreamNotation.h"
#include "FrameworkTestSupport.h"
#include "IsisDefinitions.h"
#include "queues/MaxCountSemaphore.h"
#include "fixup/SDKDeferErrorQueueC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"

namespace {

// "d" is a data message.
SDKMsgC* Make(const std::string& text) {
    return MakeStreamMessage(text, [](const std::string&) { return new SDKMsgDataC<0x1000>(0); });
}

std::string Describe(SDKMsgC& message) {
    return DescribeStreamMessage(message, [](SDKMsgDataBaseC&) { return std::string("d"); });
}

// Puts the whole stream, then reads until the scan done.
std::vector<std::string> RunThrough(const std::vector<std::string>& stream) {
    SDKDeferErrorQueueC queue;
    queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    queue.SetMaxPagesAhead(0);
    for (const auto& text : stream) {
        queue.PutBuffer(Make(text));
    }
    std::vector<std::string> read;
    for (;;) {
        std::unique_ptr<SDKMsgC> message(queue.GetBuffer(1000, nullptr, 0));
        if (!message) {
            ADD_FAILURE() << "the stream ended without a scan done";
            return read;
        }
        read.push_back(Describe(*message));
        if (read.back() == "X") {
            return read;
        }
    }
}

using Stream = std::vector<std::string>;

// Each test on its own machine root.
class FixUpDeferral : public FreshRoot {};

TEST_F(FixUpDeferral, StreamsAsTheReaderSeesThem) {
    const struct {
        const char* name;
        Stream input;
        Stream expected;
    } cases[] = {
        {"a whole window passes in order",
         {"S", "T256=100", "d", "d", "D", "X"},
         {"S", "T256=100", "d", "d", "D", "X"}},
        {"an error before the data replaces the window",
         {"S", "T256=100", "T258=8", "E-4522", "X"},
         {"E-4522", "X"}},
        {"an error after the data keeps the window",
         {"S", "T256=100", "d", "E-4526", "X"},
         {"S", "T256=100", "d", "E-4526", "X"}},
        {"the batch separator keeps the held start and tags",
         {"S", "T256=100", "E-4464", "d", "D", "X"},
         {"S", "T256=100", "E-4464", "d", "D", "X"}},
        {"a window without data comes with its window done",
         {"S", "T257=0", "D", "X"},
         {"S", "T257=0", "D", "X"}},
        {"the hold tag holds tags outside a window",
         {"T30775=1", "T256=5", "E-4401", "X"},
         {"E-4401", "X"}},
        {"a discarded page vanishes up to the next page, errors stay",
         {"S", "T30781=1", "T256=1", "d", "E-4464", "D", "N", "S", "d", "D", "X"},
         {"E-4464", "S", "d", "D", "X"}},
        {"a discard request drops what was held",
         {"S", "T256=9", "T30781=1", "T30781=0", "S", "d", "D", "X"},
         {"S", "d", "D", "X"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(RunThrough(test.input), test.expected);
    }
}

TEST_F(FixUpDeferral, DiscardedWindowLeavesThePagesAheadCount) {
    SDKDeferErrorQueueC queue;
    queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    queue.SetMaxPagesAhead(5);
    for (const char* text : {"S", "T30781=1", "d", "D", "N", "X"}) {
        queue.PutBuffer(Make(text));
    }
    EXPECT_EQ(queue.GetPagesScannedAhead(), 1);
    std::unique_ptr<SDKMsgC> message(queue.GetBuffer(1000, nullptr, 0));
    ASSERT_TRUE(message);
    EXPECT_EQ(Describe(*message), "X");
    EXPECT_EQ(queue.GetPagesScannedAhead(), 0);
}

}  // namespace
