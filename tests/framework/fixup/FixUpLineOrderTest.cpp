// The line-order fix-up: plane-word routing and the refusal of side queues that do not exist;
// the layer that regroups red, green and blue lines into triples (also past the first growth of
// its ring), defers negative words and puts words 5 to 8 aside until a window without data, drops
// what it holds at an error or the scan done, lets the batch separator and words 0 and 4 pass,
// and deletes a refused message; and the scan queue's chain with the layer in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fixup/transforms/FixUpLineOrder.h"
#include "fixup/FixUpStreamNotation.h"
#include "FrameworkTestSupport.h"
#include "IsisDefinitions.h"
#include "queues/MaxCountSemaphore.h"
#include "fixup/SDKFixLineOrderQueueC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "fixup/SDKWriteDataQueueC.h"
#include "debuglog/SDKDebugLogC.h"
#include "support/LiveCount.h"

namespace {

// The routing function is tested by itself, without a queue. A negative word is deferred under its
// positive value, -3 as 3; words above 4 count on in groups of four, so 5 is word 1 of side queue
// 1 and 8 is word 4 of it.
TEST(FixUpLineOrder, RoutesByPlaneWord) {
    using enum FixUpLineOrderRoute;
    const struct {
        int word;
        FixUpLineOrderRoute route;
        int sideQueue, planeWord;
    } cases[] = {
        {-3, Deferred, 0, 3}, {0, PassOn, 0, 0},    {4, PassOn, 0, 4},    {1, Colour, 0, 1},
        {3, Colour, 0, 3},    {5, SideQueue, 1, 1}, {8, SideQueue, 1, 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "plane word " << test.word);
        const auto target = FixUpLineOrderRouteOf(test.word);
        EXPECT_EQ(target.route, test.route);
        EXPECT_EQ(target.planeWord, test.planeWord);
        // The side queue number has a meaning for this route only; the zeros in the other rows are
        // fillers and are not compared.
        if (test.route == SideQueue) {
            EXPECT_EQ(target.sideQueue, test.sideQueue);
            EXPECT_LT(target.sideQueue, FixUpLineOrderSideQueues);
        }
    }
}

TEST(FixUpLineOrder, RefusesWordsBeyondTheSideQueues) {
    // The lowest int has no positive word to defer with.
    for (const int word : {9, 12, 100, INT_MAX, INT_MIN}) {
        try {
            FixUpLineOrderRouteOf(word);
            ADD_FAILURE() << "plane word " << word << " accepted";
        } catch (LONG code) {
            // The code is thrown by value as a LONG; an exception of another type would pass this
            // handler and fail the test.
            EXPECT_EQ(code, PIX_ERR_PARAM);
        }
    }
}

// A data message whose kind counts how many of it are alive, so that a test sees every message
// deleted exactly once. Its first four bytes carry a number that tells the messages apart.
class CountedData : public SDKMsgDataC<16>, public tovex::test::LiveCount<CountedData> {
public:
    // The plane word goes to the base class unchecked, so tests can also build messages the layer
    // must refuse. The buffer has 16 bytes, of which the number fills four.
    CountedData(LONG plane, DWORD id) : SDKMsgDataC<16>(plane) {
        // memcpy is used here and in IdOf because the byte buffer need not be aligned for a DWORD.
        std::memcpy(GetPtr(), &id, sizeof id);
        SetSize(sizeof id);
    }

    // Valid only for messages that carry a number in their first bytes, as the constructor writes
    // it.
    static DWORD IdOf(SDKMsgDataBaseC& data) {
        DWORD id = 0;
        std::memcpy(&id, data.GetPtr(), sizeof id);
        return id;
    }
};

// "w<plane word>#<id>" is a data message.
SDKMsgC* Make(const std::string& text) {
    // For "w-4#1" the text between the letter and the hash is "-4", which stol reads with its
    // sign, and the number behind the hash is 1.
    return MakeStreamMessage(text, [](const std::string& data) -> SDKMsgC* {
        const auto hash = data.find('#');
        return new CountedData(std::stol(data.substr(1, hash - 1)),
                               static_cast<DWORD>(std::stoul(data.substr(hash + 1))));
    });
}

// The plane word is read when the message comes out, so a change made by the layer shows: a line
// put as "w-4#1" may return as "w4#1". The number stays the same and proves that it is the same
// line.
std::string Describe(SDKMsgC& message) {
    return DescribeStreamMessage(message, [](SDKMsgDataBaseC& data) {
        return "w" + std::to_string(data.GetPlane()) + "#" +
               std::to_string(CountedData::IdOf(data));
    });
}

using Stream = std::vector<std::string>;

// Puts the whole stream on the bottom queue and reads from the layer until as many scan dones
// as were put; a refusal thrown to the reader reads as "refused<code>".
Stream RunThrough(const Stream& stream) {
    // The queue lives only for this call, so lines it still holds must be deleted before
    // ExpectStreams looks at the live count.
    SDKFixLineOrderQueueC queue;
    queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
    queue.SetMaxPagesAhead(0);
    for (const auto& text : stream) {
        queue.PutBuffer(Make(text));
    }
    // A stream has to contain an "X", since without one nothing would be read. Counting them lets
    // a case go on behind its first scan done.
    auto scanDonesLeft = std::count(stream.begin(), stream.end(), "X");
    Stream read;
    while (scanDonesLeft > 0) {
        // The try is inside the loop because a refusal is one event in the stream and the reads
        // after it must still work.
        try {
            std::unique_ptr<SDKMsgC> message(queue.GetBuffer(1000, nullptr, 0));
            if (!message) {
                ADD_FAILURE() << "the stream ended early";
                break;
            }
            read.push_back(Describe(*message));
        } catch (LONG code) {
            read.push_back("refused" + std::to_string(code));
        }
        // read is not empty here: the pass has just added either a message or a refusal, and a
        // missing message has left the loop.
        if (read.back() == "X") {
            --scanDonesLeft;
        }
    }
    return read;
}

class FixUpLineOrderLayer : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        // The tally is shared by all messages of the class, so what an earlier test left behind
        // must not count here.
        CountedData::ResetCount();
    }
    // Every case ends with every data message deleted once: none leaked, none kept.
    void ExpectStreams(const char* name, const Stream& input, const Stream& expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunThrough(input), expected);
        // RunThrough has returned and destroyed its queue, so a count other than 0 means a message
        // was leaked or deleted twice.
        EXPECT_EQ(CountedData::Live(), 0) << "data messages not deleted";
        // Clears the tally so that a failure in one case does not make the following cases fail as
        // well.
        CountedData::ResetCount();
    }
};

TEST_F(FixUpLineOrderLayer, PassesWordsZeroAndFourAndEverythingElseUnchanged) {
    ExpectStreams("a plain window", {"S", "T256=8", "w0#1", "w0#2", "w4#3", "w0#4", "D", "X"},
                  {"S", "T256=8", "w0#1", "w0#2", "w4#3", "w0#4", "D", "X"});
    ExpectStreams("two windows and a page break",
                  {"S", "w0#1", "D", "T30000=1", "S", "w0#2", "w0#3", "D", "X"},
                  {"S", "w0#1", "D", "T30000=1", "S", "w0#2", "w0#3", "D", "X"});
}

// The n-th red, green and blue make the n-th triple, whatever their order of arrival. For w3#1
// w2#2 w2#3 w1#4 w3#5 w1#6, red #4 completes the first triple with #2 and #1, and red #6 the
// second with #3 and #5.
TEST_F(FixUpLineOrderLayer, RegroupsColourLinesIntoTriples) {
    const struct {
        const char* name;
        Stream input;
        Stream expected;
    } cases[] = {
        {"each colour once, backwards",
         {"S", "w3#1", "w2#2", "w1#3", "D", "X"},
         {"S", "w1#3", "w2#2", "w3#1", "D", "X"}},
        {"lines of one colour queue up behind each other",
         {"S", "w3#1", "w2#2", "w2#3", "w1#4", "w3#5", "w1#6", "D", "X"},
         {"S", "w1#4", "w2#2", "w3#1", "w1#6", "w2#3", "w3#5", "D", "X"}},
        {"words 0 and 4 overtake a triple still incomplete",
         {"S", "w1#1", "w0#2", "w2#3", "w4#4", "w3#5", "D", "X"},
         {"S", "w0#2", "w4#4", "w1#1", "w2#3", "w3#5", "D", "X"}},
        {"an incomplete triple ends with its window",
         {"S", "w1#1", "w2#2", "D", "S", "w3#3", "w1#4", "w2#5", "D", "X"},
         {"S", "D", "S", "w1#4", "w2#5", "w3#3", "D", "X"}},
        {"a window start drops an incomplete triple too",
         {"S", "w2#1", "w3#2", "S", "w1#3", "w2#4", "w3#5", "D", "X"},
         {"S", "S", "w1#3", "w2#4", "w3#5", "D", "X"}},
    };
    for (const auto& test : cases) {
        ExpectStreams(test.name, test.input, test.expected);
    }
}

// Colour lines by a pattern of 'r', 'g' and 'b', numbered in arrival order; the n-th red, green
// and blue form the n-th triple, and lines without a full triple end with the window.
struct ColourWindow {
    Stream input{"S"};
    Stream expected{"S"};
};

// Works out the expected stream by counting colours, without imitating the ring. The pattern may
// hold only 'r', 'g' and 'b': another letter would give an index outside byColour.
ColourWindow ColourWindowOf(const std::string& pattern) {
    ColourWindow window;
    std::vector<std::string> byColour[3];
    DWORD id = 0;
    for (const char colour : pattern) {
        const auto index = std::string("rgb").find(colour);
        // The position in "rgb" plus one is the plane word, and numbers start at 1, so "br" gives
        // w3#1 and w1#2.
        const std::string text = "w" + std::to_string(index + 1) + "#" + std::to_string(++id);
        window.input.push_back(text);
        byColour[index].push_back(text);
    }
    // The rarest colour limits the triples: 12 reds, 11 greens and 10 blues make 10, and the two
    // reds and one green left over are missing from the expected stream.
    const std::size_t triples =
        std::min({byColour[0].size(), byColour[1].size(), byColour[2].size()});
    for (std::size_t triple = 0; triple < triples; ++triple) {
        for (const auto& colour : byColour) {
            window.expected.push_back(colour[triple]);
        }
    }
    // Both streams close the same way; the window done is also what ends an incomplete triple.
    for (Stream* stream : {&window.input, &window.expected}) {
        stream->insert(stream->end(), {"D", "X"});
    }
    return window;
}

std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int count = 0; count < times; ++count) {
        repeated += text;
    }
    return repeated;
}

// The expected order does not depend on the ring's size, so a change of that size cannot break
// these cases, but it may keep them from reaching a growth. In the wrapped case five triples have
// already left when the ten reds arrive, so the growth does not start from a fresh ring.
TEST_F(FixUpLineOrderLayer, KeepsTheTripleOrderWhenTheRingGrows) {
    const struct {
        const char* name;
        std::string pattern;
    } cases[] = {
        {"nine reds first", Repeat("r", 9) + Repeat("g", 9) + Repeat("b", 9)},
        {"growth while the ring has wrapped",
         Repeat("rgb", 5) + Repeat("r", 10) + Repeat("g", 10) + Repeat("b", 10)},
        {"two growths, colours backwards",
         Repeat("b", 30) + Repeat("g", 30) + Repeat("r", 30) + "rgb"},
        {"one colour far ahead, the rest interleaved",
         Repeat("rgb", 3) + Repeat("g", 20) + Repeat("br", 20) + Repeat("b", 3)},
        {"left-over lines after the growth end with the window",
         Repeat("r", 12) + Repeat("g", 11) + Repeat("b", 10)},
    };
    for (const auto& test : cases) {
        const ColourWindow window = ColourWindowOf(test.pattern);
        ExpectStreams(test.name, window.input, window.expected);
    }
}

// Lines set aside wait for a window done whose window had no data, and come out before it. A
// window holding just a negative word counts as one with data, so its own window done does not
// bring the line back. One such window empties the side queue, and the deferred lines follow at
// the next.
TEST_F(FixUpLineOrderLayer, ReplaysPutAsideLinesAtAWindowWithoutData) {
    const struct {
        const char* name;
        Stream input;
        Stream expected;
    } cases[] = {
        {"negative words come back positive before the window done",
         {"S", "w-4#1", "w0#2", "D", "S", "D", "X"},
         {"S", "w0#2", "D", "S", "w4#1", "D", "X"}},
        {"replayed colour lines form triples, word 4 passes at once",
         {"S", "w-2#1", "w-1#2", "w-4#3", "w-3#4", "w0#5", "D", "S", "D", "X"},
         {"S", "w0#5", "D", "S", "w4#3", "w1#2", "w2#1", "w3#4", "D", "X"}},
        {"words 5 to 8 become 1 to 4",
         {"S", "w8#1", "w5#2", "w6#3", "w7#4", "D", "S", "D", "X"},
         {"S", "D", "S", "w4#1", "w1#2", "w2#3", "w3#4", "D", "X"}},
        {"the side queue first, the deferred lines at the next such window",
         {"S", "w-4#1", "w8#2", "D", "S", "D", "S", "D", "X"},
         {"S", "D", "S", "w4#2", "D", "S", "w4#1", "D", "X"}},
        {"a window without data and nothing put aside",
         {"S", "D", "S", "T256=1", "D", "X"},
         {"S", "D", "S", "T256=1", "D", "X"}},
        {"put-aside lines wait through windows with data",
         {"S", "w-4#1", "D", "S", "w0#2", "D", "S", "D", "X"},
         {"S", "D", "S", "w0#2", "D", "S", "w4#1", "D", "X"}},
    };
    for (const auto& test : cases) {
        ExpectStreams(test.name, test.input, test.expected);
    }
}

// The later window without data is the probe: deferred lines that had survived would be replayed
// there. After error -4522 or the scan done nothing comes, while after -4464 the deferred line
// returns as w4#2 and the triple begun before it is still completed.
TEST_F(FixUpLineOrderLayer, ErrorsAndTheScanDoneDropWhatTheWindowHolds) {
    const struct {
        const char* name;
        Stream input;
        Stream expected;
    } cases[] = {
        {"an error drops the ring and the deferred lines and passes alone",
         {"S", "w-4#1", "w1#2", "w2#3", "E-4522", "S", "w3#4", "D", "S", "D", "X"},
         {"S", "E-4522", "S", "D", "S", "D", "X"}},
        {"the batch separator passes and keeps everything",
         {"S", "w1#1", "w-4#2", "w2#3", "E-4464", "w3#4", "D", "S", "D", "X"},
         {"S", "E-4464", "w1#1", "w2#3", "w3#4", "D", "S", "w4#2", "D", "X"}},
        {"the scan done drops the ring and the deferred lines",
         {"S", "w-4#1", "w3#2", "X", "S", "D", "X"},
         {"S", "X", "S", "D", "X"}},
        // Only the deferred lines and the ring belong to the window; side-queue lines stay.
        {"side-queue lines outlive an error",
         {"S", "w8#1", "E-4522", "S", "D", "X"},
         {"S", "E-4522", "S", "w4#1", "D", "X"}},
    };
    for (const auto& test : cases) {
        ExpectStreams(test.name, test.input, test.expected);
    }
}

// RunThrough turns the thrown code into a "refused" entry and reads on, so these cases show that
// the layer stays usable. A word of -9 is accepted at first and fails when it is replayed as 9;
// the lowest int is refused on arrival. The live count proves that refused messages are deleted.
TEST_F(FixUpLineOrderLayer, RefusesWordsWithoutASideQueueAndDeletesTheMessage) {
    const struct {
        const char* name;
        Stream input;
        Stream expected;
    } cases[] = {
        {"word 9 is refused, the stream goes on",
         {"S", "w9#1", "w0#2", "D", "X"},
         {"S", "refused-4501", "w0#2", "D", "X"}},
        {"the held colours stay after a refusal",
         {"S", "w1#1", "w2#2", "w12#3", "w3#4", "D", "X"},
         {"S", "refused-4501", "w1#1", "w2#2", "w3#4", "D", "X"}},
        {"the highest word",
         {"S", "w" + std::to_string(INT_MAX) + "#1", "D", "X"},
         {"S", "refused-4501", "D", "X"}},
        {"the lowest word",
         {"S", "w" + std::to_string(INT_MIN) + "#1", "D", "X"},
         {"S", "refused-4501", "D", "X"}},
        {"a deferred word -9 is refused at its replay, the replay goes on",
         {"S", "w-9#1", "w-4#2", "D", "S", "D", "X"},
         {"S", "D", "S", "refused-4501", "w4#2", "D", "X"}},
    };
    for (const auto& test : cases) {
        ExpectStreams(test.name, test.input, test.expected);
    }
}

TEST_F(FixUpLineOrderLayer, LogsEachPendingLineItDeletes) {
    // The log must be set before the lines are put and dropped. Drive C: is the folder drive_c
    // below the test's root, where the file is read back later.
    SDKDebugSetFile("C:\\lineorder.log");
    std::vector<std::string> expected;
    {
        SDKFixLineOrderQueueC queue;
        queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
        queue.SetMaxPagesAhead(0);
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        // Green in slot 0, blue in slots 0 and 1.
        const struct {
            // The colour index is the plane word less one, and the slot counts earlier lines of
            // the same colour, so the second blue line is colour 2, slot 1.
            LONG plane;
            int colour, slot;
        } pending[] = {{2, 1, 0}, {3, 2, 0}, {3, 2, 1}};
        for (const auto& line : pending) {
            // The number may be 0 for each line, since the log tells them apart by address.
            auto* message = new CountedData(line.plane, 0);
            char text[80];
            // The text is built before the put, while the test still owns the message and its
            // address is certain to be valid. The cast to unsigned cuts the address to the width
            // that %x prints.
            std::snprintf(text, sizeof text, "cleaning up m_anRGBMsgs[%d][j=%d]=0x%x", line.colour,
                          line.slot,
                          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(message)));
            expected.push_back(text);
            queue.PutBuffer(message);
        }
        // No red line was put, so no triple is complete and the window's end must delete all three
        // lines.
        queue.PutBuffer(new SDKMsgWindowDoneC());
        // The start and the window done are the only messages to come out; reading the latter is
        // what makes the layer drop its lines.
        for (const char* type : {"S", "D"}) {
            std::unique_ptr<SDKMsgC> message(queue.GetBuffer(1000, nullptr, 0));
            ASSERT_TRUE(message);
            EXPECT_EQ(Describe(*message), type);
        }
        // Checked while the queue still exists, so the lines were deleted at the window's end and
        // not by the queue's destructor.
        EXPECT_EQ(CountedData::Live(), 0);
    }
    SDKDebugSetFile(nullptr);
    std::ifstream file(RootFolder() / "drive_c" / "lineorder.log", std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    std::vector<std::string> logged;
    for (std::string line; std::getline(content, line);) {
        // Other log lines are skipped, and so is whatever stands before the text on a matching
        // line.
        const auto at = line.find("cleaning up");
        if (at != std::string::npos) {
            // The file is opened in binary and getline removes just the line feed, so a carriage
            // return at the end has to be cut off here.
            logged.push_back(line.substr(at, line.find_last_not_of("\r\n") + 1 - at));
        }
    }
    // Compares the order too: by colour first, then by slot.
    EXPECT_EQ(logged, expected);
}

// The scan queue of the driver, top to bottom: colour lines out of order reach the reader as
// red-green-blue lines, and lines with word 0 as they came.
TEST_F(FixUpLineOrderLayer, TheScanQueueChainRunsThroughTheLayer) {
    const struct {
        const char* name;
        std::vector<LONG> planes;  // one two-byte line each, numbered 0, 1, … in its bytes
        // Each line's bytes tell its place of arrival: line n holds 2n and 2n + 1. For planes 3,
        // 2, 1 the red line is the third, so the output begins with 4, 5, then green 2, 3 and blue
        // 0, 1.
        std::vector<BYTE> expected;
    } cases[] = {
        {"colour lines out of order", {3, 2, 1, 2, 1, 3}, {4, 5, 2, 3, 0, 1, 8, 9, 6, 7, 10, 11}},
        {"lines with word 0", {0, 0, 0}, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SDKWriteDataQueueC queue;
        queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
        queue.SetMaxPagesAhead(0);
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        // No tag 284 is put, and the expected bytes are whole colour lines following each other,
        // not pixels packed from them.
        const std::pair<DWORD, LONG> colourTags[] = {
            {259, 1}, {277, 3}, {258, 8}, {256, 2}, {262, 2}};
        for (const auto& [tag, value] : colourTags) {
            queue.PutBuffer(new SDKMsgTagLongC(tag, value));
        }
        BYTE next = 0;
        for (const LONG plane : test.planes) {
            auto* message = new SDKMsgDataC<0x1000>(plane);
            message->GetPtr()[0] = next++;
            message->GetPtr()[1] = next++;
            message->SetSize(2);
            queue.PutBuffer(message);
        }
        queue.PutBuffer(new SDKMsgWindowDoneC());
        queue.PutBuffer(new SDKMsgScanDoneC());
        std::vector<BYTE> data;
        for (;;) {
            std::unique_ptr<SDKMsgC> message(queue.GetBuffer(1000, nullptr, 0));
            // A missing message ends the test here, before the pointer is used and before the loop
            // could run on without a scan done.
            ASSERT_TRUE(message);
            if (message->GetType() == SDK_MSG_SCAN_DONE) {
                break;
            }
            // Only the data is compared; the start, the tags and the window done are read and
            // deleted without a check.
            if (message->GetType() == SDK_MSG_DATA) {
                auto* lines = static_cast<SDKMsgDataBaseC*>(message.get());
                data.insert(data.end(), lines->GetPtr(), lines->GetPtr() + lines->GetSize());
            }
        }
        EXPECT_EQ(data, test.expected);
    }
}

}  // namespace
