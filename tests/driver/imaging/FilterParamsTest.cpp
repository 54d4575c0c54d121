// The per-page list of pre-made pages: equal requests under two tags share an entry, the first
// release keeps the pages and the second deletes them, an unknown tag finds nothing, positional
// access, and a node or entry that cannot be allocated is an out-of-memory error, not a request
// dropped in silence.
#include <gtest/gtest.h>

#include "FailingAllocation.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/wrappers/CFilterImageHolder.h"

namespace {

// A page that counts its deletion.
class CountedFilterPage : public CImageInfo {
public:
    explicit CountedFilterPage(int* deleted) : CImageInfo(8, 8, 1, 1, 0), m_pDeleted(deleted) {}
    ~CountedFilterPage() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

TEST(FilterParams, EqualRequestsShareAnEntryUntilTheLastTagIsReleased) {
    CFilterParams list;
    const FilterPageRequest record = OneBitPageRequest(100);
    KeyedIntListC* first = list.AddRequest(record, 0x1540);
    KeyedIntListC* second = list.AddRequest(record, 0x057B);
    EXPECT_EQ(first, second);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetIndexCount(0), 2);
    EXPECT_TRUE(list.EntryServes(0, 0x057B));
    KeyedIntListC* other = list.AddRequest(OneBitPageRequest(300), 0x0730);
    EXPECT_EQ(other, list.GetAt(1));
    EXPECT_EQ(list.GetCount(), 2);

    int deleted = 0;
    list.SetPages(0, new CountedFilterPage(&deleted), new CountedFilterPage(&deleted));
    EXPECT_TRUE(list.HasFrontPage(0));
    EXPECT_NE(list.GetPage(0x057B, 1), nullptr);
    EXPECT_EQ(list.GetPage(0x0763, 0), nullptr);
    EXPECT_EQ(list.FindByTag(0x0763), nullptr);
    EXPECT_FALSE(list.Contains(0x0763));

    EXPECT_TRUE(list.Release(0x1540));
    EXPECT_EQ(deleted, 0);
    EXPECT_NE(list.GetPage(0x057B, 0), nullptr);
    EXPECT_TRUE(list.Release(0x057B));
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.Release(0x057B));
    // Requests merge only while no page is attached: the page words take part.
    list.SetPages(0, new CountedFilterPage(&deleted), nullptr);
    EXPECT_NE(list.AddRequest(OneBitPageRequest(300), 0x0731), list.GetAt(0));
    // A page replaced on its side is deleted.
    list.SetPages(0, new CountedFilterPage(&deleted), nullptr);
    EXPECT_EQ(deleted, 3);
    list.DeletePagesAt(0, true, false);
    EXPECT_EQ(deleted, 4);
    EXPECT_FALSE(list.HasFrontPage(0));
    EXPECT_EQ(list.GetAt(5), nullptr);
}

TEST(FilterParams, DeletingTheListDeletesEveryEntryAndPage) {
    int deleted = 0;
    {
        CFilterParams list;
        list.AddRequest(OneBitPageRequest(100), 0x0763);
        list.AddRequest(OneBitPageRequest(300), 0x0730);
        list.SetPages(0, new CountedFilterPage(&deleted), new CountedFilterPage(&deleted));
        list.SetPagesForTag(0x0730, new CountedFilterPage(&deleted), nullptr);
    }
    EXPECT_EQ(deleted, 3);
}

TEST(FilterParams, AZeroTagAddsNothing) {
    CFilterParams list;
    EXPECT_EQ(list.AddRequest(OneBitPageRequest(100), 0), nullptr);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(FilterParams, AnAllocationFailureIsAnOutOfMemoryErrorAndAddsNothing) {
    CFilterParams list;
    FailNextAllocation();
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { list.AddRequest(OneBitPageRequest(100), 0x0763); });
    EXPECT_EQ(list.GetCount(), 0);

    list.AddRequest(OneBitPageRequest(100), 0x0763);
    FailNextAllocation();  // the tag node of the merge
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { list.AddRequest(OneBitPageRequest(100), 0x1540); });
    EXPECT_EQ(list.GetIndexCount(0), 1);

    TaggedListC<LONG> tags;
    tags.AddTail(1);
    FailNextAllocation();
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { tags.AddHead(2); });
    FailNextAllocation();
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { tags.AddTail(3); });
    EXPECT_EQ(tags.GetCount(), 1);
    tags.AddHead(0);
    tags.AddTail(2);
    EXPECT_EQ(tags.GetHeadNode()->tData, 0);
    EXPECT_EQ(tags.GetAt(2)->tData, 2);
    tags.RemoveNode(tags.GetAt(1));
    EXPECT_EQ(tags.GetHeadNode()->pNext->tData, 2);
    EXPECT_EQ(tags.GetTailNode()->pPrev->tData, 0);
}

}  // namespace
