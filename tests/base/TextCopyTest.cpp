// Bounded text copy: the whole text when it fits, else as much as fits with a terminator, and
// never a byte written past the size or read past size - 1 characters of the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "base/TextCopy.h"

namespace {

using tovex::base::CopyText;

constexpr char kUntouched = '#';

TEST(TextCopy, CopiesWholeOrCutsToTheSize) {
    const struct {
        const char* text;  // null: no text
        std::size_t size;
        const char* expected;
    } cases[] = {
        {"1234567", 9, "1234567"}, {"1234567", 8, "1234567"}, {"1234567", 7, "123456"},
        {"1234567", 2, "1"},       {"1234567", 1, ""},        {"", 4, ""},
        {nullptr, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " into " << c.size);
        char terminated[16];
        std::fill(std::begin(terminated), std::end(terminated), kUntouched);
        EXPECT_EQ(CopyText(terminated, c.size, c.text), std::strlen(c.expected));
        EXPECT_STREQ(terminated, c.expected);
        EXPECT_EQ(terminated[c.size], kUntouched) << "wrote past the size";

        char viewed[16];
        std::fill(std::begin(viewed), std::end(viewed), kUntouched);
        const std::string_view text = c.text ? std::string_view(c.text) : std::string_view();
        EXPECT_EQ(CopyText(viewed, c.size, text), std::strlen(c.expected));
        EXPECT_STREQ(viewed, c.expected);
        EXPECT_EQ(viewed[c.size], kUntouched) << "wrote past the size";
    }
}

TEST(TextCopy, ASizeOfZeroOrNoDestinationWritesNothing) {
    char buffer[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(CopyText(buffer, 0, "abc"), 0u);
    EXPECT_EQ(buffer[0], kUntouched);
    EXPECT_EQ(CopyText(nullptr, 4, "abc"), 0u);
    EXPECT_EQ(CopyText(nullptr, 4, std::string_view("abc")), 0u);
}

TEST(TextCopy, ReadsNoFurtherThanTheSizeNeeds) {
    // A source without a terminator, in a block of its own so that a read past it is caught.
    const auto source = std::make_unique<char[]>(5);
    std::memcpy(source.get(), "abcde", 5);
    char buffer[4];
    EXPECT_EQ(CopyText(buffer, sizeof buffer, source.get()), 3u);
    EXPECT_STREQ(buffer, "abc");
}

TEST(TextCopy, ATextInsideTheDestinationMayBeShortened) {
    char buffer[8] = "abcdef";
    EXPECT_EQ(CopyText(buffer, 4, std::string_view(buffer + 2, 4)), 3u);
    EXPECT_STREQ(buffer, "cde");
}

}  // namespace
