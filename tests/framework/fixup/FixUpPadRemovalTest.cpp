// Pad-byte removal: the pad length for an alignment, and removal in place when lines and pad
// bytes are split across data messages at any point.
#include <gtest/gtest.h>

#include <vector>

#include "fixup/transforms/FixUpPadRemoval.h"
#include "IsisDefinitions.h"

namespace {

// Lines of `lineBytes` bytes numbered from 1, each followed by `padBytes` bytes of 0xEE.
std::vector<BYTE> PaddedLines(int lines, DWORD lineBytes, DWORD padBytes) {
    std::vector<BYTE> stream;
    BYTE next = 1;
    for (int line = 0; line < lines; ++line) {
        for (DWORD index = 0; index < lineBytes; ++index) {
            stream.push_back(next++);
        }
        stream.insert(stream.end(), padBytes, 0xEE);
    }
    return stream;
}

TEST(FixUpPadRemoval, PadBytesForAlignment) {
    const struct {
        DWORD lineBytes, alignment, expected;
    } cases[] = {{10, 4, 2}, {12, 4, 0}, {10, 1, 0}, {10, 0, 0}, {1, 8, 7}, {9, 8, 7}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.lineBytes << " at " << test.alignment);
        EXPECT_EQ(FixUpPadRemoval::PadBytes(test.lineBytes, test.alignment), test.expected);
    }
}

TEST(FixUpPadRemoval, RemovesPadAcrossAnyMessageSplit) {
    const DWORD lineBytes = 10;
    const DWORD padBytes = FixUpPadRemoval::PadBytes(lineBytes, 4);
    const std::vector<BYTE> stream = PaddedLines(5, lineBytes, padBytes);
    const std::vector<BYTE> expected = PaddedLines(5, lineBytes, 0);
    // Message sizes that cut lines, cut pad bytes, and end exactly at line or pad ends.
    for (const std::size_t messageSize : {1u, 3u, 10u, 11u, 12u, 13u, 25u, 60u}) {
        SCOPED_TRACE(testing::Message() << "messages of " << messageSize);
        FixUpPadRemoval remover;
        remover.Start(lineBytes, padBytes);
        std::vector<BYTE> result;
        for (std::size_t start = 0; start < stream.size(); start += messageSize) {
            std::vector<BYTE> message(stream.begin() + static_cast<std::ptrdiff_t>(start),
                                      stream.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                           stream.size(), start + messageSize)));
            const std::size_t kept = remover.Apply(message);
            result.insert(result.end(), message.begin(),
                          message.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        EXPECT_EQ(result, expected);
    }
}

TEST(FixUpPadRemoval, WithoutPadKeepsEverythingAndRestartClearsPlace) {
    FixUpPadRemoval remover;
    remover.Start(3, 1);
    std::vector<BYTE> partial = {1, 2};
    EXPECT_EQ(remover.Apply(partial), 2u);
    remover.Start(4, 0);
    std::vector<BYTE> data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(remover.Apply(data), data.size());
    EXPECT_THROW(remover.Start(0, 2), LONG);
}

}  // namespace
