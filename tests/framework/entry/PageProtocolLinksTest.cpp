// The nesting of the chain's links through the new and end stack, page and zone messages: each
// start gives the next module a record to fill and steps one level down, each end steps back up,
// a start beyond the last level is refused and an end never goes above the first level.
#include <vector>

#include "FrameworkTestSupport.h"
#include "ZirAdar.h"

namespace {

// A chain of modules: each answers a start by filling the record with the link of the module
// one level down, and records the messages it hears.
struct ChainModule {
    static std::vector<std::pair<int, DWORD>> heard;
    static int levels[8];
    static LONG Receive(PIXHANDLE handle, DWORD message, LONG_PTR, LONG_PTR parameter2) {
        const int level = *static_cast<int*>(handle);
        heard.emplace_back(level, message);
        if (message == PIX_DRV_NSTACK || message == PIX_DRV_NPAGE || message == PIX_DRV_NZONE) {
            *reinterpret_cast<IsisModuleLink*>(parameter2) = {&Receive, 0, &levels[level + 1], 0};
        }
        return 0;
    }
};
std::vector<std::pair<int, DWORD>> ChainModule::heard;
int ChainModule::levels[8] = {0, 1, 2, 3, 4, 5, 6, 7};

class PageProtocolLinks : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        FixtureDriver::aboutDialogThrows = 0;
        FixtureDriver::factoryFails = false;
        ChainModule::heard.clear();
        IsisModuleLink opener = {};
        ASSERT_EQ(ZirAdar(nullptr, PIX_DRV_NDRIVER, 0, reinterpret_cast<LONG_PTR>(&opener)), 0);
        handle_ = opener.moduleHandle;
        IsisModuleLink next = {&ChainModule::Receive, 0, &ChainModule::levels[0], 0};
        ASSERT_EQ(ZirAdar(handle_, PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&next), 0), 0);
    }
    void TearDown() override {
        ZirAdar(handle_, PIX_DRV_EDRIVER, 0, 0);
        FreshRoot::TearDown();
    }
    SDKDriverBaseC* Driver() const { return static_cast<IsisHandleBlock*>(handle_)->driver; }
    LONG Start(WORD message) {
        IsisModuleLink record = {};
        return ZirAdar(handle_, message, 0, reinterpret_cast<LONG_PTR>(&record));
    }
    PIXHANDLE handle_ = nullptr;
};

TEST_F(PageProtocolLinks, StartsNestUpToTheLastLevelAndNoFurther) {
    const WORD starts[] = {PIX_DRV_NSTACK, PIX_DRV_NPAGE, PIX_DRV_NZONE};
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(Start(starts[level]), 0);
        EXPECT_EQ(Driver()->CurrentLinkIndex(), level + 1);
        EXPECT_EQ(ChainModule::heard.back(), std::make_pair(level, DWORD{starts[level]}));
    }
    const LONG refused = Start(PIX_DRV_NZONE);
    EXPECT_EQ(IsisCodeOf(refused), PIX_ERR_SOFTWARE);
    EXPECT_EQ(Driver()->CurrentLinkIndex(), 3);
    EXPECT_EQ(ChainModule::heard.size(), 3u)
        << "the deepest module heard of a start it cannot link";
}

TEST_F(PageProtocolLinks, EndsStepBackAndNeverAboveTheFirstLink) {
    ASSERT_EQ(Start(PIX_DRV_NPAGE), 0);
    ASSERT_EQ(Start(PIX_DRV_NZONE), 0);
    const WORD ends[] = {PIX_DRV_EZONE, PIX_DRV_EPAGE, PIX_DRV_EPAGE};
    const int expectedLevel[] = {1, 0, 0};
    const int heardBy[] = {2, 1, 0};
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(ZirAdar(handle_, ends[step], 0, 0), 0);
        EXPECT_EQ(Driver()->CurrentLinkIndex(), expectedLevel[step]);
        EXPECT_EQ(ChainModule::heard.back(), std::make_pair(heardBy[step], DWORD{ends[step]}));
    }
    // The first link stays: a new page reaches the first module again.
    EXPECT_EQ(Start(PIX_DRV_NPAGE), 0);
    EXPECT_EQ(ChainModule::heard.back(), std::make_pair(0, DWORD{PIX_DRV_NPAGE}));
}

TEST_F(PageProtocolLinks, AStartWithoutARecordIsRefused) {
    EXPECT_EQ(IsisCodeOf(ZirAdar(handle_, PIX_DRV_NPAGE, 0, 0)), PIX_ERR_PARAM);
    EXPECT_EQ(Driver()->CurrentLinkIndex(), 0);
}

}  // namespace
