// The filter framework: an empty filter chain answers its input as its output; a chain of
// default filters passes every message on unchanged and each filter's thread ends after the scan
// done or an error that ends the batch, while a batch separator passes without ending it; the
// mini filter cuts data into 4,096-byte messages and keeps one destination per pipe; the table of
// filter pipe texts.
#include <gtest/gtest.h>

#include <cstring>

#include "IsisDefinitions.h"
#include "filters/CFilter.h"
#include "filters/CFilterManager.h"
#include "filters/FiltMini.h"
#include "filters/FilterPipeText.h"
#include "filters/FilterTestSupport.h"

namespace {

using Stream = std::vector<std::string>;

TEST(FilterManager, AnEmptyChainAnswersItsInputAndStartsNothing) {
    UnlimitedQueue input;
    CFilterManager manager;
    manager.SetInputQueue(&input);
    EXPECT_EQ(manager.GetFilterCount(), 0);
    EXPECT_EQ(manager.GetOutputQueue(), &input);
    manager.StartAll();
    manager.WaitAll();
    manager.SetUserWord(77);
    EXPECT_EQ(manager.GetUserWord(), 77);
}

class FilterChain : public testing::Test {
protected:
    void SetUp() override { LiveMessage::ResetCount(); }
    void TearDown() override { EXPECT_EQ(LiveMessage::Live(), 0) << "messages leaked"; }
};

// Two default filters in a chain: the messages come out of the last node unchanged and in order,
// and both threads end after passing on the final message.
TEST_F(FilterChain, DefaultFiltersPassEverythingAndEndAfterTheFinalMessage) {
    struct Case {
        const char* name;
        std::vector<SDKMsgC*> input;
        Stream output;
    };
    const std::vector<Case> cases = {
        {"scan done ends",
         {new CountedWindowStart(1), new CountedTagLong(256, 8), CountedDataOf(10),
          new CountedWindowDone(), new CountedNextPage(), new CountedScanDone()},
         {"W", "256=8", "data10", "D", "N", "S"}},
        {"a batch separator passes, an error ends",
         {new CountedWindowStart(1), new CountedError(PIX_ERR_BATCHSEP), new CountedNextPage(),
          new CountedError(PIX_ERR_CANCEL)},
         {"W", "E-4464", "N", "E-4526"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        UnlimitedQueue input;
        CFilterManager manager;
        manager.SetInputQueue(&input);
        manager.AddFilter(new CFilter());
        manager.AddFilter(new CFilter());
        ASSERT_EQ(manager.GetFilterCount(), 2);
        ASSERT_NE(manager.GetOutputQueue(), &input);
        for (SDKMsgC* message : test.input) {
            input.PutBuffer(message);
        }
        manager.StartAll();
        manager.WaitAll();  // returns only because both threads ended
        std::vector<std::unique_ptr<SDKMsgC>> output;
        while (!manager.GetOutputQueue()->IsEmpty()) {
            output.emplace_back(manager.GetOutputQueue()->GetBuffer(1, nullptr, 0));
        }
        EXPECT_EQ(Describe(output), test.output);
    }
}

// A filter whose handler asks to drain deletes its input up to the final message and ends; the
// node's queue holds nothing the filter did not pass on, and deleting the chain deletes it.
TEST_F(FilterChain, AFilterThatDrainsDeletesItsInputUpToTheFinalMessage) {
    struct DrainOnData : CFilter {
        LONG DataMessage(SDKMsgC* message) override {
            delete message;
            return DrainAndEnd;
        }
    };
    UnlimitedQueue input;
    CFilterManager manager;
    manager.SetInputQueue(&input);
    manager.AddFilter(new DrainOnData());
    input.PutAll({new CountedWindowStart(1), CountedDataOf(5), CountedDataOf(5),
                  new CountedWindowDone(), new CountedScanDone(), new CountedNextPage()});
    manager.StartAll();
    manager.WaitAll();
    EXPECT_EQ(Describe(input.TakeAll()), Stream{"N"});
    manager.DeleteAll();  // the window start still in the node's queue goes with it
    EXPECT_EQ(manager.GetFilterCount(), 0);
}

class MiniFilter : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        LiveMessage::ResetCount();
    }
};

// A data message of 10,000 bytes reaches the destination as 4,096, 4,096 and 1,808 bytes, in
// order; the tags, the window start and the next page become queue messages too.
TEST_F(MiniFilter, CutsDataIntoPiecesOfAPageAndQueuesTheOtherMessages) {
    UnlimitedQueue queue;
    FiltMiniDestination record{0, &queue, 0};
    auto* module = reinterpret_cast<PIXHANDLE>(0x5101);
    std::vector<BYTE> data(10000);
    for (size_t index = 0; index < data.size(); ++index) {
        data[index] = static_cast<BYTE>(index * 13);
    }
    const LONG resolution[2] = {300, 1};
    EXPECT_EQ(FiltMini(module, PIX_DRV_SDRIVER, 0, reinterpret_cast<LONG_PTR>(&record)), 0);
    EXPECT_EQ(FiltMini(module, PIX_DRV_NZONE, 0, 0), 0);
    EXPECT_EQ(FiltMini(module, PIX_TAG_SET_LONG, 256, 2480), 0);
    EXPECT_EQ(FiltMini(module, PIX_TAG_SET_RATIONAL, 282, reinterpret_cast<LONG_PTR>(resolution)),
              0);
    EXPECT_EQ(FiltMini(module, PIX_TAG_SET_ASCII, 1294, reinterpret_cast<LONG_PTR>("A4")), 0);
    EXPECT_EQ(FiltMini(module, PIX_DRV_DATA, 10000, reinterpret_cast<LONG_PTR>(data.data())), 0);
    EXPECT_EQ(FiltMini(module, PIX_DRV_NEXTPAGE, 0, 0), 0);
    EXPECT_EQ(FiltMini(module, PIX_DRV_EXTRAPAGE, 0, 0), 0);
    FiltMiniForget(module);

    const auto output = queue.TakeAll();
    EXPECT_EQ(Describe(output), (Stream{"W", "256=2480", "282=300/1", "1294=\"A4\"", "data4096",
                                        "data4096", "data1808", "N"}));
    std::vector<BYTE> joined;
    for (const auto& message : output) {
        if (message->GetType() == SDK_MSG_DATA) {
            auto* piece = static_cast<SDKMsgDataBaseC*>(message.get());
            joined.insert(joined.end(), piece->GetPtr(), piece->GetPtr() + piece->GetSize());
        }
    }
    EXPECT_EQ(joined, data);
    EXPECT_EQ(record.dataBytes, 10000u);
}

// Two pipes, two destinations: what one pipe sends never reaches the other's queue, and a pipe
// without a destination (or after it was forgotten) queues nothing.
TEST_F(MiniFilter, KeepsOneDestinationPerPipe) {
    UnlimitedQueue first;
    UnlimitedQueue second;
    FiltMiniDestination firstRecord{0, &first, 0};
    FiltMiniDestination secondRecord{0, &second, 0};
    auto* one = reinterpret_cast<PIXHANDLE>(0x5201);
    auto* two = reinterpret_cast<PIXHANDLE>(0x5202);
    auto* none = reinterpret_cast<PIXHANDLE>(0x5203);
    FiltMini(one, PIX_DRV_SDRIVER, 0, reinterpret_cast<LONG_PTR>(&firstRecord));
    FiltMini(two, PIX_DRV_SDRIVER, 0, reinterpret_cast<LONG_PTR>(&secondRecord));
    FiltMini(one, PIX_TAG_SET_LONG, 256, 1);
    FiltMini(two, PIX_TAG_SET_LONG, 256, 2);
    FiltMini(none, PIX_TAG_SET_LONG, 256, 3);
    FiltMiniForget(one);
    FiltMini(one, PIX_TAG_SET_LONG, 256, 4);
    FiltMiniForget(two);
    EXPECT_EQ(Describe(first.TakeAll()), Stream{"256=1"});
    EXPECT_EQ(Describe(second.TakeAll()), Stream{"256=2"});
}

TEST(FilterPipeText, FollowsTheTable) {
    struct Case {
        FilterPipeQuestion question;
        const char* text;
    };
    const Case cases[] = {
        {{false, 0, false, 1, 1}, nullptr},
        {{false, 2, false, 4, 4}, nullptr},
        {{false, 0, true, 1, 1}, "PIXROT,1"},
        {{false, 0, true, 1, 4}, "PIXROT"},
        {{true, 2, true, 4, 4}, "fake pipe"},
        {{true, 0, true, 4, 4}, "PIXROT,1|PIXIP"},
        {{true, 0, false, 4, 1}, "G42RUN|RUN2RAS|PIXIP"},
        {{true, 0, false, 1, 4}, "PIXIP"},
    };
    for (const Case& test : cases) {
        const char* text = FilterPipeText(test.question);
        if (test.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, test.text);
        }
    }
}

}  // namespace
