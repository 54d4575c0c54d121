// The process's driver list: every driver object is listed from its construction to its
// destruction, in the order they were made; the last one answers exports without a handle;
// the keep-alive timer finds its driver by its identifier; a construction that fails lists
// nothing.
#include <gtest/gtest.h>

#include <memory>

#include "FailingAllocation.h"
#include "MakerDriverTestSupport.h"
#include "object/lifecycle/DriverList.h"

namespace {

class DriverListing : public MakerDriverTest {};

TEST_F(DriverListing, TwoObjectsAreListedInOrderAndTheFirstOutlivesTheSecond) {
    const LONG before = g_DriverList.GetCount();
    auto first = std::make_unique<TestMakerDriver>(TestModel());
    auto second = std::make_unique<TestMakerDriver>(TestModel());
    EXPECT_EQ(g_DriverList.GetCount(), before + 2);
    EXPECT_EQ(g_DriverList.GetLastDriver(), second.get());
    EXPECT_EQ(g_DriverList.Find(first.get()), first.get());

    second->m_Panel.m_KeepAliveTimerId = 77;
    EXPECT_EQ(g_DriverList.FindById(77), second.get());
    EXPECT_EQ(g_DriverList.FindById(78), nullptr);

    second.reset();
    EXPECT_EQ(g_DriverList.GetCount(), before + 1);
    EXPECT_EQ(g_DriverList.GetLastDriver(), first.get());
    EXPECT_EQ(g_DriverList.Find(first.get()), first.get());
    first.reset();
    EXPECT_EQ(g_DriverList.GetCount(), before);
}

TEST_F(DriverListing, RemovingADriverThatIsNotListedChangesNothing) {
    TestMakerDriver& listed = Build();
    const LONG count = g_DriverList.GetCount();
    ASSERT_TRUE(g_DriverList.Remove(&listed));
    EXPECT_FALSE(g_DriverList.Remove(&listed));
    EXPECT_EQ(g_DriverList.GetCount(), count - 1);
    EXPECT_EQ(g_DriverList.Find(&listed), nullptr);
    // Listed again so that its destructor finds it.
    g_DriverList.Append(&listed);
}

TEST_F(DriverListing, TheMiddleOfThreeLeavesTheEndsLinked) {
    DriverList list;
    auto a = std::make_unique<TestMakerDriver>(TestModel());
    auto b = std::make_unique<TestMakerDriver>(TestModel());
    auto c = std::make_unique<TestMakerDriver>(TestModel());
    for (SDK_DRIVERC* each :
         {static_cast<SDK_DRIVERC*>(a.get()), static_cast<SDK_DRIVERC*>(b.get()),
          static_cast<SDK_DRIVERC*>(c.get())}) {
        ASSERT_TRUE(list.Append(each));
    }
    ASSERT_TRUE(list.Remove(b.get()));
    EXPECT_EQ(list.GetFirstDriver(), a.get());
    EXPECT_EQ(list.GetLastDriver(), c.get());
    ASSERT_TRUE(list.Remove(c.get()));
    EXPECT_EQ(list.GetLastDriver(), a.get());
    ASSERT_TRUE(list.Remove(a.get()));
    EXPECT_EQ(list.GetFirstDriver(), nullptr);
    EXPECT_EQ(list.GetLastDriver(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(DriverListing, AFailedListingLeavesTheListAsItWas) {
    const LONG before = g_DriverList.GetCount();
    SDK_DRIVERC* last = g_DriverList.GetLastDriver();
    DriverList list;
    FailNextAllocation();
    EXPECT_THROW(list.Append(last), std::bad_alloc);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(g_DriverList.GetCount(), before);
}

}  // namespace
