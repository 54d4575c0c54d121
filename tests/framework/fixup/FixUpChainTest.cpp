// The scan queue's fix-up layers together, as the reader takes a window from them: the
// photometric tag announced before inverted data, pad bytes removed across data messages,
// line-planar colour packed into pixels with its planar tag, lines mirrored, 8-bit grey made
// 4-bit, colour reduced to a palette, a JPEG window's header corrected, a refused mirror width,
// and a broken window dropped at the error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixup/transforms/FixUpDataMessages.h"
#include "FrameworkTestSupport.h"
#include "IsisDefinitions.h"
#include "runtime/UnexpectedException.h"
#include "queues/MaxCountSemaphore.h"
#include "fixup/transforms/FixUpJpegHeader.h"
#include "fixup/SDKFixJPEGQueueC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"

namespace {

// One integer tag for PutWindow, which sends it as an SDKMsgTagLongC; {256, 10} comes back from
// ReadAll as the event "256=10".
struct Tag {
    WORD tag;
    LONG value;
};

// What the reader got: the tags and errors in order as text, and the data bytes joined.
struct Received {
    // Events and data are kept apart, so a comparison sees the order among the events and the
    // joined bytes, but neither where the data stood between the events nor how it was cut into
    // messages.
    std::vector<std::string> events;
    std::vector<BYTE> data;
};

class FixUpChain : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        // The tests put a whole stream on their own thread before the first read, so a put that
        // waited for space would have no reader to free it.
        queue_.SetMaxBytes(MaxCountSemaphore::NoLimit);
        queue_.SetMaxPagesAhead(0);
    }

    // Puts the start, the tags and the data but no window done, so that the caller decides how the
    // window ends: with a window done, with an error, or left open.
    void PutWindow(const std::vector<Tag>& tags, const std::vector<BYTE>& data,
                   std::size_t messageSize) {
        queue_.PutBuffer(new SDKMsgWindowStartC(1));
        for (const auto& tag : tags) {
            queue_.PutBuffer(new SDKMsgTagLongC(tag.tag, tag.value));
        }
        PutData(data, messageSize);
    }

    void PutData(const std::vector<BYTE>& data, std::size_t messageSize) {
        // The step must be above zero, or the loop would not advance, and at most 0x1000, the size
        // of the message buffer. 48 bytes in steps of 7 give six messages of 7 bytes and one of 6;
        // empty data puts no message at all.
        for (std::size_t start = 0; start < data.size(); start += messageSize) {
            const std::size_t size = std::min(messageSize, data.size() - start);
            // The 0 is the plane word, the value that marks a line as belonging to no single
            // colour, so the data keeps its order of arrival.
            auto* message = new SDKMsgDataC<0x1000>(0);
            std::memcpy(message->GetPtr(), data.data() + start, size);
            message->SetSize(static_cast<DWORD>(size));
            queue_.PutBuffer(message);
        }
    }

    // Reads up to and including the scan done.
    Received ReadAll() {
        // The bytes gathered so far are returned even after a failure, so the comparisons that
        // follow show how far the stream came.
        Received received;
        for (;;) {
            std::unique_ptr<SDKMsgC> message(queue_.GetBuffer(1000, nullptr, 0));
            // Without this exit a stream lacking its scan done would be read forever; a LONG
            // thrown by GetBuffer is not caught here and goes to the test.
            if (!message) {
                ADD_FAILURE() << "no scan done";
                return received;
            }
            switch (message->GetType()) {
                case SDK_MSG_DATA: {
                    auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
                    // Checks the size of what the layers hand out, which need not be the size that
                    // was put. It is an EXPECT because ASSERT macros cannot be used in a function
                    // that returns a value.
                    EXPECT_LE(data->GetSize(), FixUpMostMessageBytes);
                    received.data.insert(received.data.end(), data->GetPtr(),
                                         data->GetPtr() + data->GetSize());
                    break;
                }
                case SDK_MSG_TAG_LONG: {
                    const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
                    received.events.push_back(std::to_string(tag->GetTag()) + "=" +
                                              std::to_string(tag->GetValue()));
                    break;
                }
                case SDK_MSG_ERROR:
                    received.events.push_back(
                        "error " +
                        std::to_string(static_cast<const SDKMsgErrorC*>(message.get())->GetCode()));
                    break;
                case SDK_MSG_WINDOW_START:
                    received.events.push_back("start");
                    break;
                case SDK_MSG_WINDOW_DONE:
                    received.events.push_back("done");
                    break;
                case SDK_MSG_SCAN_DONE:
                    received.events.push_back("scan done");
                    return received;
                // Kinds without a case of their own land here, among them rational tags, so the
                // resolution tag of the JPEG test reads as "other".
                default:
                    received.events.push_back("other");
                    break;
            }
        }
    }

    // Puts and reads go through this one object, so a test sees the layers between only by what
    // comes out.
    SDKFixJPEGQueueC queue_;
};

// Grey lines of 10 bytes padded to 12, black-is-zero, in messages that cut lines and pads.
TEST_F(FixUpChain, GreyIsInvertedAndUnpadded) {
    std::vector<BYTE> padded;
    std::vector<BYTE> expected;
    for (int line = 0; line < 4; ++line) {
        for (int index = 0; index < 10; ++index) {
            const auto value = static_cast<BYTE>(line * 16 + index);
            padded.push_back(value);
            expected.push_back(static_cast<BYTE>(~value));
        }
        // A pad byte that was kept would appear in the output as 0x55, or inverted as 0xAA;
        // neither is among the expected bytes.
        padded.insert(padded.end(), {0x55, 0x55});
    }
    PutWindow({{259, 1}, {277, 1}, {258, 8}, {256, 10}, {262, 1}, {41055, 4}}, padded, 7);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    queue_.PutBuffer(new SDKMsgScanDoneC());
    const Received received = ReadAll();
    // Tag 262 appears twice: the original 1 passes through, and the corrected 0 follows before the
    // window's end, so the later value is the one that describes the data.
    EXPECT_EQ(received.events,
              (std::vector<std::string>{"start", "259=1", "277=1", "258=8", "256=10", "262=1",
                                        "262=0", "done", "scan done"}));
    EXPECT_EQ(received.data, expected);
}

// Packing takes one byte from each plane line in turn. In the first 12 bytes, pixel 0 comes from
// offsets 0, 4 and 8, giving 1, 4, 7; the pads at offsets 3, 7 and 11 are left out, so 24 bytes go
// in and 18 come out.
TEST_F(FixUpChain, LinePlanarColourIsPackedIntoPixels) {
    // Two lines of 3 pixels: red, green, blue plane lines, each padded to 4 bytes.
    const std::vector<BYTE> planar = {1,  2,  3,  0, 4,  5,  6,  0, 7,  8,  9,  0,
                                      11, 12, 13, 0, 14, 15, 16, 0, 17, 18, 19, 0};
    // A full line of three planes is 12 bytes, and no message of 5 holds one, so bytes must be
    // gathered across messages before a pixel line can be formed.
    PutWindow({{259, 1}, {277, 3}, {258, 8}, {256, 3}, {262, 2}, {284, 5000}, {41055, 4}}, planar,
              5);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    queue_.PutBuffer(new SDKMsgScanDoneC());
    const Received received = ReadAll();
    // The incoming 284=5000 still reaches the reader; 284=1, which in TIFF means samples stored
    // pixel by pixel, then replaces it. Tag 262 is announced again with its value unchanged, since
    // RGB is not inverted.
    EXPECT_EQ(received.events,
              (std::vector<std::string>{"start", "259=1", "277=3", "258=8", "256=3", "262=2",
                                        "284=5000", "262=2", "284=1", "done", "scan done"}));
    EXPECT_EQ(received.data,
              (std::vector<BYTE>{1, 4, 7, 2, 5, 8, 3, 6, 9, 11, 14, 17, 12, 15, 18, 13, 16, 19}));
}

// The first window stops after 5 of the 9 bytes of its line. Were those bytes kept past the error,
// they would be taken as the start of the next window's line and shift its pixels.
TEST_F(FixUpChain, ErrorDropsTheRestOfABrokenWindowAndTheNextStartsClean) {
    const std::vector<BYTE> planar = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<Tag> colour = {{259, 1}, {277, 3}, {258, 8}, {256, 3}, {262, 2}, {284, 5000}};
    // Half a line, then the cancel.
    PutWindow(colour, std::vector<BYTE>(planar.begin(), planar.begin() + 5), 5);
    // The error stands where the window done would be; the first window gets no other end.
    queue_.PutBuffer(new SDKMsgErrorC(PIX_ERR_CANCEL));
    // Without tag 41055 the lines carry no pads, so width 3 with 3 samples makes exactly the 9
    // bytes given here.
    PutWindow(colour, planar, 9);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    queue_.PutBuffer(new SDKMsgScanDoneC());
    const Received received = ReadAll();
    EXPECT_EQ(received.data, (std::vector<BYTE>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    // The error must come through once, neither swallowed with the broken window nor repeated for
    // the next one.
    EXPECT_EQ(std::count(received.events.begin(), received.events.end(),
                         "error " + std::to_string(PIX_ERR_CANCEL)),
              1);
}

// A width whose line has more bytes than 32 bits count ends its window with the size error in
// place of its data and its end; the next window is packed as usual.
TEST_F(FixUpChain, ALineBeyondThirtyTwoBitsEndsItsWindowWithTheSizeError) {
    // Three 8-bit samples at width 2147483647 make 6442450941 bytes a line, above the 4294967295
    // that 32 bits can hold. The six data bytes are there only to bring the layers to that
    // calculation.
    PutWindow({{259, 1}, {277, 3}, {258, 8}, {256, 0x7FFFFFFF}, {262, 2}, {41055, 4}},
              {1, 2, 3, 4, 5, 6}, 3);
    // This window done is put but not expected back: the size error already ended the window for
    // the reader.
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    PutWindow({{259, 1}, {277, 1}, {258, 8}, {256, 2}, {262, 1}, {41055, 4}},
              {7, 8, 0, 0, 9, 10, 0, 0}, 8);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    queue_.PutBuffer(new SDKMsgScanDoneC());
    const Received received = ReadAll();
    // The first window's start and tags, with 262 announced again, come before the error, so the
    // refusal falls after the photometric step. The second window then shows its full sequence.
    EXPECT_EQ(received.events,
              (std::vector<std::string>{"start", "259=1", "277=3", "258=8", "256=2147483647",
                                        "262=2", "262=2", "error " + std::to_string(SDKSizeError),
                                        "start", "259=1", "277=1", "258=8", "256=2", "262=1",
                                        "262=0", "done", "scan done"}));
    // Black-is-zero grey, inverted and unpadded.
    EXPECT_EQ(received.data, (std::vector<BYTE>{0xF8, 0xF7, 0xF6, 0xF5}));
}

// Each sample keeps its high half: 0x1F and 0x2E become 0x12. The fifth sample of a line, 0x5B,
// has no partner and becomes 0x50, so that the next line starts on a byte of its own.
TEST_F(FixUpChain, EightBitGreyBecomesFourBitAtWidthFive) {
    // Two lines of 5 samples, already white-is-zero.
    const std::vector<BYTE> grey = {0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79, 0x88, 0x97, 0xA6};
    PutWindow({{259, 1}, {277, 1}, {258, 8}, {256, 5}, {262, 0}, {30779, 1}}, grey, 3);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    queue_.PutBuffer(new SDKMsgScanDoneC());
    const Received received = ReadAll();
    // 262 is not repeated here because the window is already white-is-zero; the one added tag is
    // the new depth, 258=4.
    EXPECT_EQ(received.events,
              (std::vector<std::string>{"start", "259=1", "277=1", "258=8", "256=5", "262=0",
                                        "258=4", "done", "scan done"}));
    EXPECT_EQ(received.data, (std::vector<BYTE>{0x12, 0x34, 0x50, 0x67, 0x89, 0xA0}));
}

TEST_F(FixUpChain, BitonalLinesAreMirrored) {
    // Sixteen one-bit pixels make two bytes a line. The first output byte depends on the last
    // input byte, so with one byte per message a line must be complete before it can be mirrored.
    PutWindow({{259, 1}, {277, 1}, {258, 1}, {256, 16}, {262, 0}, {30783, 1}},
              {0x80, 0x03, 0x01, 0xC0}, 1);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    queue_.PutBuffer(new SDKMsgScanDoneC());
    const Received received = ReadAll();
    EXPECT_EQ(received.events, (std::vector<std::string>{"start", "259=1", "277=1", "258=1",
                                                         "256=16", "262=0", "done", "scan done"}));
    // Mirroring reverses the bits as well as the bytes: 0x80 0x03 is 10000000 00000011, which read
    // backwards is 11000000 00000001, or 0xC0 0x01.
    EXPECT_EQ(received.data, (std::vector<BYTE>{0xC0, 0x01, 0x03, 0x80}));
}

TEST_F(FixUpChain, NarrowingAndWideningRequests) {
    // Narrowed to 2 of 4 grey pixels: the new width is announced before the data.
    PutWindow({{259, 1}, {277, 1}, {258, 8}, {256, 4}, {262, 0}, {30784, 2}},
              {1, 2, 3, 4, 5, 6, 7, 8}, 8);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    // The request ends with the window: the next window keeps its width.
    PutWindow({{256, 4}}, {1, 2, 3, 4}, 4);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    queue_.PutBuffer(new SDKMsgScanDoneC());
    const Received received = ReadAll();
    // The original 256=4 passes first and 256=2 follows it; tag 30784 itself does not reach the
    // reader. The second window shows its own 256=4 with no correction behind it.
    EXPECT_EQ(received.events,
              (std::vector<std::string>{"start", "259=1", "277=1", "258=8", "256=4", "262=0",
                                        "256=2", "done", "start", "256=4", "done", "scan done"}));
    EXPECT_EQ(received.data, (std::vector<BYTE>{1, 2, 5, 6, 1, 2, 3, 4}));

    // A wider width has no data to fill it: refused.
    PutWindow({{259, 1}, {277, 1}, {258, 8}, {256, 4}, {30784, 6}}, {1, 2, 3, 4}, 4);
    try {
        // The refusal may come at a later read than the first, so earlier messages are read and
        // deleted. The count bounds the loop: the window has only seven messages, and deleting a
        // null result is harmless.
        for (int read = 0; read < 10; ++read) {
            delete queue_.GetBuffer(1000, nullptr, 0);
        }
        // Reached only when none of the reads threw.
        ADD_FAILURE() << "a wider width was accepted";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_PARAM);
    }
}

// The samples sit next to band edges: 42 still maps to 0 while 43 maps to 1. Messages of 4 leave
// the second pixel's red in the first message and its green and blue in the second.
TEST_F(FixUpChain, ColourIsReducedToAPalette) {
    // 255,128,0 -> cube index 5,3,0; 42,43,213 -> 0,1,4.
    PutWindow({{259, 1}, {277, 3}, {258, 8}, {256, 2}, {262, 2}, {4159, 2}},
              {255, 128, 0, 42, 43, 213}, 4);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    queue_.PutBuffer(new SDKMsgScanDoneC());
    const Received received = ReadAll();
    // The layout is restated ahead of the data: one sample per pixel, 8 bits, and 262=3, which in
    // TIFF means palette colour.
    EXPECT_EQ(received.events, (std::vector<std::string>{
                                   "start", "259=1", "277=3", "258=8", "256=2", "262=2", "262=2",
                                   "277=1", "258=8", "262=3", "320=0", "done", "scan done"}));
    // An index is red * 36 + green * 6 + blue over six steps per colour, so the pixels become 198
    // and 10. The highest index, 5 * 36 + 5 * 6 + 5 = 215, still fits a byte.
    EXPECT_EQ(received.data, (std::vector<BYTE>{5 * 36 + 3 * 6, 1 * 6 + 4}));
}

TEST_F(FixUpChain, JpegWindowHeaderIsCorrected) {
    const std::vector<BYTE> startOfImage = {0xFF, 0xD8};
    // A baseline frame header with 0x0064 = 100 lines and 0x00C8 = 200 samples, which disagrees on
    // purpose with the 300 by 50 of the window's tags.
    const std::vector<BYTE> frame = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x64,
                                     0x00, 0xC8, 0x01, 0x01, 0x11, 0x00};
    // 0xFF 0x00 is a stuffed data byte, not a marker, and must come through untouched; 0xFF 0xD9
    // ends the image.
    const std::vector<BYTE> entropy = {0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD9};
    std::vector<BYTE> stream = startOfImage;
    stream.insert(stream.end(), frame.begin(), frame.end());
    stream.insert(stream.end(), entropy.begin(), entropy.end());
    queue_.PutBuffer(new SDKMsgWindowStartC(1));
    for (const Tag& tag : std::vector<Tag>{{259, 6}, {30787, 1}, {256, 300}, {257, 50}}) {
        queue_.PutBuffer(new SDKMsgTagLongC(tag.tag, tag.value));
    }
    // 300/2 is 150 and must match the resolution given to FixUpJfifApp0 below.
    queue_.PutBuffer(new SDKMsgTagRatC(282, 300, 2));
    // The stream is 22 bytes with the frame header at offsets 2 to 14, so messages of 5 spread it
    // over three and the correction has to work across their borders.
    PutData(stream, 5);
    queue_.PutBuffer(new SDKMsgWindowDoneC());
    queue_.PutBuffer(new SDKMsgScanDoneC());
    const Received received = ReadAll();
    EXPECT_EQ(received.events, (std::vector<std::string>{"start", "259=6", "30787=1", "256=300",
                                                         "257=50", "other", "done", "scan done"}));
    std::vector<BYTE> expected = startOfImage;
    // The new APP0 belongs directly behind the start-of-image marker, ahead of the frame header.
    const auto app0 = FixUpJfifApp0(150);
    expected.insert(expected.end(), app0.begin(), app0.end());
    // The frame header with 50 lines of 300 samples.
    const std::vector<BYTE> resized = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 50,
                                       0x01, 0x2C, 0x01, 0x01, 0x11, 0x00};
    expected.insert(expected.end(), resized.begin(), resized.end());
    expected.insert(expected.end(), entropy.begin(), entropy.end());
    EXPECT_EQ(received.data, expected);
}

}  // namespace
