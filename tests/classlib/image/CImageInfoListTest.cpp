// The strip list: a byte view across the strips of a page, dropping the bytes already used,
// and joining the strips into one image of the whole page.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image/CImageInfoList.h"
#include "IsisErrorCodes.h"
#include "TestMachine.h"

namespace {

using ImageListTest = TestMachine;

// A strip of 8-bit lines whose every byte is `value`.
CImageInfo* Strip(LONG width, LONG sync, LONG height, BYTE value) {
    // `sync` is the number of bytes per line and may exceed the width; memset fills the padding
    // too. The caller gets a bare pointer and has to see to its release.
    auto* strip = new CImageInfo(width, sync, height, 8, 1, PIXEL_ORDER);
    std::memset(strip->GetPtr(), value, static_cast<size_t>(strip->GetSize()));
    return strip;
}

TEST_F(ImageListTest, JoinBuildsOneImageOfAllStripsAndEmptiesTheList) {
    CImageInfoList list;
    list.AddTail(Strip(100, 100, 10, 1));
    list.AddTail(Strip(100, 100, 20, 2));
    list.AddTail(Strip(100, 100, 5, 3));
    // Only the first strip gets a resolution and the negative mark, so finding both in the joined
    // image shows that they come from the head of the list.
    list.GetHeadNode()->strip->SetResolution(300, 150);
    list.GetHeadNode()->strip->MarkNegative(true);
    std::unique_ptr<CImageInfo> joined(list.Join());
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->Height(), 35);
    EXPECT_EQ(joined->GetSize(), 3500);
    EXPECT_EQ(joined->YResolution(), 150);
    EXPECT_TRUE(joined->IsNegative());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(joined->GetByte(0, 9), 1);
    EXPECT_EQ(joined->GetByte(99, 10), 2);
    EXPECT_EQ(joined->GetByte(50, 34), 3);
}

TEST_F(ImageListTest, StripsThatDoNotFitTogetherAreRefusedAndKept) {
    CImageInfoList list;
    // Join throws on these strips, so they stay with the unique_ptrs. Those are declared after the
    // list and therefore destroyed before it, which is why the nodes are taken out by hand at the
    // end.
    std::unique_ptr<CImageInfo> first(Strip(100, 100, 10, 1));
    // Same width, but lines of 104 bytes instead of 100: strips joined end to end must share their
    // line length.
    std::unique_ptr<CImageInfo> second(Strip(100, 104, 10, 2));
    list.AddTail(first.get());
    list.AddTail(second.get());
    try {
        // The delete matters only if Join wrongly returns an image; it keeps that failure from
        // leaking as well.
        delete list.Join();
        FAIL() << "no error thrown";
    } catch (int code) {
        EXPECT_EQ(code, PIX_ERR_SOFTWARE);
    }
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(first->GetByte(0, 0), 1);
    // The list never owns its strips: they stay the test's.
    list.RemoveNode(list.GetTailNode());
    list.RemoveNode(list.GetHeadNode());
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(ImageListTest, AnEmptyListJoinsToNothing) {
    CImageInfoList list;
    // An empty list is no error: the result is null and nothing is thrown.
    EXPECT_EQ(list.Join(), nullptr);
}

TEST_F(ImageListTest, ReadAndWriteCrossStripBoundaries) {
    CImageInfoList list;
    std::unique_ptr<CImageInfo> first(Strip(10, 10, 2, 0xA1));
    std::unique_ptr<CImageInfo> second(Strip(10, 10, 3, 0xB2));
    list.AddTail(first.get());
    list.AddTail(second.get());
    EXPECT_EQ(list.GetTotalSize(), 50);
    EXPECT_EQ(list.GetTotalHeight(), 5);

    // FindStrip changes the offset it is given from a position in the whole list to one in the
    // strip found. The first strip holds bytes 0-19, so 20 becomes 0 in the second.
    LONGLONG offset = 20;
    EXPECT_EQ(list.FindStrip(&offset), list.GetTailNode());
    EXPECT_EQ(offset, 0);
    BYTE byte = 0;
    list.Read(&byte, 20, 1);
    EXPECT_EQ(byte, 0xB2);

    std::vector<BYTE> written(6, 0x55);
    // Bytes 17 to 22 are written: three end the first strip, three begin the second. The checks
    // below look at both edges and at the untouched neighbours.
    list.Write(written.data(), 17, 6);
    EXPECT_EQ(first->GetPtr()[16], 0xA1);
    EXPECT_EQ(first->GetPtr()[17], 0x55);
    EXPECT_EQ(second->GetPtr()[2], 0x55);
    EXPECT_EQ(second->GetPtr()[3], 0xB2);

    // Asks for 60 bytes where the strips hold 20 + 30. The buffer starts as zeros, so byte 50
    // shows whether anything came from beyond the end.
    std::vector<BYTE> all(60, 0);
    list.Read(all.data(), 0, 60);
    EXPECT_EQ(all[49], 0xB2);
    EXPECT_EQ(all[50], 0);  // the view ends with the strips
    list.RemoveNode(list.GetHeadNode());
    list.RemoveNode(list.GetHeadNode());
}

TEST_F(ImageListTest, ConsumeDropsUsedStripsAndKeepsTheRest) {
    CImageInfoList list;
    list.AddTail(Strip(50, 50, 2, 1));
    CImageInfo* second = Strip(50, 50, 2, 2);
    // Byte 50 starts the second line of this strip, the first byte that Consume leaves over.
    second->GetPtr()[50] = 9;
    list.AddTail(second);
    std::vector<BYTE> consumed(150);
    // 150 bytes use up the first strip of 100 and one line of 50 from the second. The first leaves
    // the list; the second stays the same object, but its remaining line moves to the front and
    // its height drops to 1.
    list.Consume(consumed.data(), 150);
    EXPECT_EQ(consumed[99], 1);
    EXPECT_EQ(consumed[100], 2);
    ASSERT_EQ(list.GetCount(), 1);
    CImageInfo* left = list.GetHeadNode()->strip;
    EXPECT_EQ(left, second);
    EXPECT_EQ(left->GetSize(), 50);
    EXPECT_EQ(left->Height(), 1);
    EXPECT_EQ(left->GetPtr()[0], 9);
    // Removing a node does not free its strip, so the test deletes the one left over itself.
    delete left;
    list.RemoveNode(list.GetHeadNode());
}

TEST_F(ImageListTest, SameValueChecksAskEveryStrip) {
    CImageInfoList list;
    std::unique_ptr<CImageInfo> first(Strip(10, 12, 2, 0));
    std::unique_ptr<CImageInfo> second(Strip(10, 12, 3, 0));
    list.AddTail(first.get());
    // A single strip agrees with itself. Once the second is added, heights of 2 and 3 make the
    // same check fail, while width, sync and depth still match.
    EXPECT_TRUE(list.HasSameHeight());
    list.AddTail(second.get());
    EXPECT_TRUE(list.HasSameWidth());
    EXPECT_TRUE(list.HasSameSync());
    EXPECT_TRUE(list.HasSameBps());
    EXPECT_FALSE(list.HasSameHeight());
    // Only the last strip is changed, so a check that looked at the head alone would miss it.
    second->SetRGBOrder(LINE_ORDER);
    EXPECT_FALSE(list.HasSameOrder());
    list.RemoveNode(list.GetHeadNode());
    list.RemoveNode(list.GetHeadNode());
}

}  // namespace
