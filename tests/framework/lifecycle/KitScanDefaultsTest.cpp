// The kit's scan-side defaults of the driver base class: ScanForwardTags puts exactly the messages
// that ForwardTagsFor decides for the driver's tag and capability values (a missing FillOrder
// fails with the earlier messages queued; on the scan thread the tags' scan copies are read and
// the back side of a duplex sheet is told apart), ApplyJobSepAction acts on each value of tag
// 4192, and QueueSeparatorPage queues its separator page in order, or nothing on the last sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "fixup/ForwardTags.h"
#include "IsisDefinitions.h"
#include "LifeCycleTestSupport.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgTagC.h"
#include "TestDriverC.h"

void PrintTo(const ForwardTagsMessage& message, std::ostream* out) {
    *out << message.tag << "=" << message.value;
    if (message.rational) {
        *out << "/" << message.denominator;
    }
}

namespace {

constexpr DWORD StartPageFlag = 0x2000;
constexpr LONG ScanTypeFeeder = 3;
constexpr LONG ScanTypeDuplex = 4;

// A compression tag whose value in force may differ from what the user chose.
class CompressionInForceTagC : public TestLongRangeTagC {
public:
    explicit CompressionInForceTagC(SDKDriverBaseC* driver)
        : TestLongRangeTagC(driver, 259, "Compression", 1, 32773, 1) {}
    LONG UserGetLong(LONG) override { return userValue; }
    LONG userValue = 1;
};

// The tags a driver may lack.
struct OptionalTags {
    bool tag292 = true;
    bool planarConfiguration = true;
    bool fillOrder = true;
    bool colorReductMethod = true;
    bool jobSepAction = true;
};

// The test driver with the kit's ScanForwardTags, orientation tags and the optional tags asked
// for, bound as the start binds them, and the batch state within a test's reach.
class KitDriver : public TestDriverC {
public:
    explicit KitDriver(const OptionalTags& optional = {}) {
        std::erase_if(m_TagRegistry.m_TagList,
                      [](const TagListEntry& entry) { return entry.tag->GetTagID() == 259; });
        AddTag(&m_Compression);
        AddTag(&m_ScanOrientation);
        AddTag(&m_DataOrientation);
        const std::pair<bool, SDKTagBaseC*> optionalTags[] = {
            {optional.tag292, &m_Tag292},
            {optional.planarConfiguration, &m_PlanarConfiguration},
            {optional.fillOrder, &m_FillOrder},
            {optional.colorReductMethod, &m_ColorReductMethod},
            {optional.jobSepAction, &m_JobSepAction},
        };
        for (const auto& [present, tag] : optionalTags) {
            if (present) {
                AddTag(tag);
            }
        }
        RefreshTagIds();
        for (const TagListEntry& entry : TagList()) {
            entry.tag->Initialize();
        }
        for (const TagListEntry& entry : TagList()) {
            entry.tag->SetDefault();
        }
        m_TagRegistry.m_NamedTags.BindStartTags(*this);
        m_TagRegistry.m_NamedTags.SetMultiWindow(true);
        ScanQueue().SetMaxBytes(1u << 24);
        ScanQueue().SetMaxPagesAhead(0);
    }
    ~KitDriver() override {
        CancelScanAndWait();
        for (SDKQueueC* queue : {static_cast<SDKQueueC*>(&m_Batch.m_qScan), &m_Batch.m_qNextPage}) {
            while (!queue->IsEmpty()) {
                delete queue->GetBuffer(1, nullptr, 0);
            }
        }
    }

    void ScanForwardTags(DWORD scanFlags) override { SDKDriverBaseC::ScanForwardTags(scanFlags); }

    void Set(WORD tag, LONG value) { TagSetLong(tag, 0, value); }
    void SetRational(WORD tag, ForwardTagsRational value) {
        const LONG rational[2] = {value.numerator, value.denominator};
        TagSetRational(tag, 0, rational);
    }
    // Gives the tags, capability values and side the values of `page`.
    void Hold(const ForwardTagsPage& page) {
        Set(277, page.samplesPerPixel);
        Set(258, page.bitsPerSample);
        Set(262, page.photometric);
        Set(259, page.compression);
        m_Compression.userValue = page.userCompression;
        for (const auto& [tag, value] :
             {std::pair{WORD{292}, page.tag292}, std::pair{WORD{284}, page.planarConfiguration},
              std::pair{WORD{266}, page.fillOrder},
              std::pair{WORD{4159}, page.colorReductMethod}}) {
            if (value) {
                Set(tag, *value);
            }
        }
        // The resolutions first: a resolution that changes sets the area back to the page.
        SetRational(282, page.xResolution);
        SetRational(283, page.yResolution);
        Set(256, page.width);
        Set(257, page.length);
        // The total orientation is the data orientation's turn from the scan orientation.
        Set(275, 1);
        Set(276, page.totalOrientation);
        m_Model.m_Capabilities.m_lOption3300 = page.lineAlignment;
        m_Model.m_Capabilities.m_bOrientationSupported = page.orientationSupported;
        m_Model.m_Capabilities.m_lRotationMode = page.rotationMode;
        m_Model.m_Capabilities.m_lDeviceWindowMode = page.deviceWindowMode;
        m_Model.m_Capabilities.m_bGrey4Forced = page.grey4Forced;
        m_Model.m_Capabilities.m_bForward15001 = page.forwardJpegFix;
        m_Scan.m_bDuplex = page.duplex;
        m_Scan.m_bFront = page.front;
    }

    // The batch state the separator operations read and change.
    struct SeparatorFlags {
        bool continuePage;
        bool batchSepPage;
        bool keepPage;
        bool simulateNopage;
        bool operator==(const SeparatorFlags&) const = default;
    };
    SeparatorFlags Flags() const {
        return {m_Scan.m_bContinuePage, m_Scan.m_bBatchSepPage, m_Scan.m_bKeepPage,
                m_Scan.m_bSimulateNopage};
    }
    void SetFlags(const SeparatorFlags& flags) {
        m_Scan.m_bContinuePage = flags.continuePage;
        m_Scan.m_bBatchSepPage = flags.batchSepPage;
        m_Scan.m_bKeepPage = flags.keepPage;
        m_Scan.m_bSimulateNopage = flags.simulateNopage;
    }
    void SetPages(LONG pages) { m_Scan.m_iNumberOfPages = pages; }
    void HoldForEndOfSheet(SDKMsgC* message) { m_Batch.m_qNextPage.PutBuffer(message); }
    bool NextPageQueueEmpty() { return m_Batch.m_qNextPage.IsEmpty(); }
    bool WaitForEnd() { return WaitForSingleObject(m_Batch.m_hScanThread, 10000) == WAIT_OBJECT_0; }

private:
    CompressionInForceTagC m_Compression{this};
    TestListTagC m_ScanOrientation{this, 275, "ScanOrientation", {1, 2, 3, 4}, 1};
    TestListTagC m_DataOrientation{this, 276, "DataOrientation", {1, 2, 3, 4}, 1};
    TestLongRangeTagC m_Tag292{this, 292, "Tag292", 0, 255, 0};
    TestLongRangeTagC m_PlanarConfiguration{this, 284, "PlanarConfiguration", 1, 2, 1};
    TestLongRangeTagC m_FillOrder{this, 266, "FillOrder", 1, 2, 1};
    TestLongRangeTagC m_ColorReductMethod{this, 4159, "ColorReductMethod", 0, 15, 0};
    TestLongRangeTagC m_JobSepAction{this, 4192, "JobSepAction", 0, 15, 1};
};

// What the driver put on the scan queue, read from the bottom of the fix-up chain so that no
// layer changes it. The caller owns the messages.
std::vector<std::unique_ptr<SDKMsgC>> TakeQueued(KitDriver& driver) {
    std::vector<std::unique_ptr<SDKMsgC>> messages;
    SDKScanQueueC& queue = driver.ScanQueue();
    while (!queue.IsEmpty()) {
        messages.emplace_back(queue.SDKMaxByteQueueC::GetBuffer(1, nullptr, 0));
    }
    return messages;
}

std::vector<ForwardTagsMessage> QueuedTags(KitDriver& driver) {
    std::vector<ForwardTagsMessage> tags;
    for (const auto& message : TakeQueued(driver)) {
        if (message->GetType() == SDK_MSG_TAG_LONG) {
            const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
            tags.push_back({tag->GetTag(), false, static_cast<LONG>(tag->GetValue()), 0});
        } else if (message->GetType() == SDK_MSG_TAG_RAT) {
            const auto* tag = static_cast<const SDKMsgTagRatC*>(message.get());
            tags.push_back({tag->GetTag(), true, tag->GetNumerator(), tag->GetDenominator()});
        } else {
            ADD_FAILURE() << "not a tag message: " << SDKMsgTypeName(message->GetType());
        }
    }
    return tags;
}

class KitScanDefaultsTest : public FreshMachine {};

struct ForwardCase {
    const char* name;
    ForwardTagsPage page;  // the driver's values; an absent optional value: no such tag
    LONG code;             // what ScanForwardTags throws (0: nothing)
};

// A 4-bit grey side of a duplex sheet that the device turns.
ForwardTagsPage DuplexGreyPage(bool front) {
    ForwardTagsPage page;
    page.samplesPerPixel = 1;
    page.bitsPerSample = 4;
    page.photometric = 1;
    page.compression = 3;
    page.userCompression = 3;
    page.fillOrder = 1;
    page.width = 320;
    page.length = 240;
    page.xResolution = {75, 1};
    page.yResolution = {50, 1};
    page.totalOrientation = 2;
    page.orientationSupported = true;
    page.rotationMode = 1;
    page.grey4Forced = true;
    page.duplex = true;
    page.front = front;
    return page;
}

// Every value differs from the others of its page, so that a value read from the wrong tag or
// capability shows.
TEST_F(KitScanDefaultsTest, ForwardTagsQueueWhatForwardTagsForDecidesForTheDriversValues) {
    const ForwardCase cases[] = {
        {"colour with every optional tag, compression off by the user",
         [] {
             ForwardTagsPage page;
             page.samplesPerPixel = 3;
             page.bitsPerSample = 8;
             page.photometric = 2;
             page.compression = 6;
             page.userCompression = 1;
             page.tag292 = 5;
             page.planarConfiguration = 2;
             page.fillOrder = 2;
             page.colorReductMethod = 7;
             page.width = 1700;
             page.length = 2200;
             page.xResolution = {300, 1};
             page.yResolution = {401, 2};
             page.totalOrientation = 3;
             page.lineAlignment = 4;
             page.forwardJpegFix = true;
             return page;
         }(),
         0},
        {"palette grey without the optional tags, turned by the driver",
         [] {
             ForwardTagsPage page;
             page.samplesPerPixel = 1;
             page.bitsPerSample = 8;
             page.photometric = 3;
             page.fillOrder = 1;
             page.width = 850;
             page.length = 1100;
             page.xResolution = {100, 1};
             page.yResolution = {150, 1};
             page.totalOrientation = 2;
             page.lineAlignment = 2;
             page.orientationSupported = true;
             return page;
         }(),
         0},
        {"4-bit palette with its own reduction method, device window not turned",
         [] {
             ForwardTagsPage page;
             page.samplesPerPixel = 1;
             page.bitsPerSample = 4;
             page.photometric = 3;
             page.compression = 2;
             page.userCompression = 2;
             page.fillOrder = 2;
             page.colorReductMethod = 9;
             page.width = 640;
             page.length = 480;
             page.xResolution = {240, 1};
             page.yResolution = {120, 1};
             page.totalOrientation = 4;
             page.orientationSupported = true;
             page.deviceWindowMode = 1;
             page.grey4Forced = true;
             return page;
         }(),
         0},
        {"4-bit grey, front of a duplex sheet, turned by the device", DuplexGreyPage(true), 0},
        {"4-bit grey, back of a duplex sheet, turned by the device", DuplexGreyPage(false), 0},
        {"colour on a driver without FillOrder",
         [] {
             ForwardTagsPage page;
             page.samplesPerPixel = 3;
             page.bitsPerSample = 8;
             page.photometric = 2;
             page.tag292 = 11;
             page.planarConfiguration = 1;
             page.width = 1234;
             page.length = 567;
             page.xResolution = {200, 1};
             page.yResolution = {199, 1};
             return page;
         }(),
         PIX_ERR_NOTAG},
    };
    for (const ForwardCase& forward : cases) {
        SCOPED_TRACE(forward.name);
        const ForwardTagsPage& page = forward.page;
        KitDriver driver({.tag292 = page.tag292.has_value(),
                          .planarConfiguration = page.planarConfiguration.has_value(),
                          .fillOrder = page.fillOrder.has_value(),
                          .colorReductMethod = page.colorReductMethod.has_value()});
        driver.Hold(page);
        std::vector<ForwardTagsMessage> expected;
        try {
            ForwardTagsFor(page, expected);
        } catch (LONG) {
            // The messages decided before the failure stay in `expected`.
        }
        LONG code = 0;
        try {
            driver.ScanForwardTags(StartPageFlag);
        } catch (LONG thrown) {
            code = thrown;
        }
        EXPECT_EQ(code, forward.code);
        EXPECT_EQ(QueuedTags(driver), expected);
    }
}

// What a reader sees of the windows of one batch: each window's long tags, and how it ended.
struct Windows {
    std::vector<std::vector<std::pair<WORD, LONG_PTR>>> tags;
    bool scanDone = false;
};

Windows ReadWindows(KitDriver& driver) {
    Windows windows;
    bool inWindow = false;
    for (;;) {
        std::unique_ptr<SDKMsgC> message(driver.ScanQueue().GetBuffer(10000, nullptr, 0));
        if (!message) {
            ADD_FAILURE() << "the scan queue gave no final message";
            return windows;
        }
        switch (message->GetType()) {
            case SDK_MSG_WINDOW_START:
                windows.tags.emplace_back();
                inWindow = true;
                break;
            case SDK_MSG_TAG_LONG:
                if (inWindow) {
                    const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
                    windows.tags.back().emplace_back(tag->GetTag(), tag->GetValue());
                }
                break;
            case SDK_MSG_WINDOW_DONE:
                inWindow = false;
                driver.ScanQueue().FinishedWindow();
                break;
            case SDK_MSG_SCAN_DONE:
                windows.scanDone = true;
                return windows;
            case SDK_MSG_ERROR:
                ADD_FAILURE() << "error "
                              << static_cast<const SDKMsgErrorC*>(message.get())->GetCode();
                return windows;
            default:
                break;
        }
    }
}

std::optional<LONG_PTR> TagIn(const std::vector<std::pair<WORD, LONG_PTR>>& tags, WORD wanted) {
    const auto found = std::find_if(tags.begin(), tags.end(),
                                    [wanted](const auto& tag) { return tag.first == wanted; });
    return found != tags.end() ? std::optional(found->second) : std::nullopt;
}

// In a duplex batch the kit's forwarding runs on the scan thread: it reads the tags' scan copies
// (taken before the live values changed) and turns the back side the other way.
TEST_F(KitScanDefaultsTest, ForwardTagsOnTheScanThreadReadTheScanCopiesOfBothSides) {
    KitDriver driver;
    driver.Set(1300, ScanTypeDuplex);
    driver.Hold([] {
        ForwardTagsPage page;
        page.fillOrder = 1;
        page.width = 16;
        page.length = 4;
        page.xResolution = {300, 1};
        page.yResolution = {300, 1};
        page.totalOrientation = 2;
        page.lineAlignment = 1;
        page.orientationSupported = true;
        page.rotationMode = 1;
        return page;
    }());
    driver.SetFeederSheets(1);
    driver.CreateTagCopies();
    driver.Set(256, 24);
    driver.Set(276, 1);
    driver.StartScanThread(2, StartPageFlag);
    const Windows windows = ReadWindows(driver);
    ASSERT_TRUE(driver.WaitForEnd());
    EXPECT_TRUE(windows.scanDone);
    ASSERT_EQ(windows.tags.size(), 2u);
    EXPECT_EQ(TagIn(windows.tags[0], 256), 16);
    EXPECT_EQ(TagIn(windows.tags[1], 256), 16);
    EXPECT_EQ(TagIn(windows.tags[0], 274), 2);
    EXPECT_EQ(TagIn(windows.tags[1], 274), 4);
}

// The action of tag 4192 on the batch state and on the messages held back for the end of the
// sheet.
TEST_F(KitScanDefaultsTest, JobSepActionByValue) {
    using Flags = KitDriver::SeparatorFlags;
    const Flags before{true, false, false, false};
    struct ActionCase {
        std::optional<LONG> action;  // absent: the driver has no tag 4192
        Flags after;
        LONG code;
        bool heldMessagesMoved;
    };
    const ActionCase cases[] = {
        {std::nullopt, before, 0, false},          {1, before, 0, false},
        {2, {false, true, true, false}, 0, false}, {3, {true, false, false, true}, 0, false},
        {4, before, PIX_ERR_NOPAGE, true},         {7, before, 0, false},
    };
    for (const ActionCase& action : cases) {
        SCOPED_TRACE(action.action.value_or(-1));
        KitDriver driver({.jobSepAction = action.action.has_value()});
        if (action.action) {
            driver.Set(4192, *action.action);
        }
        driver.SetFlags(before);
        auto* first = new SDKMsgTagLongC(1448, 1);
        auto* second = new SDKMsgTagRatC(282, 600, 2);
        driver.HoldForEndOfSheet(first);
        driver.HoldForEndOfSheet(second);
        LONG code = 0;
        try {
            driver.ApplyJobSepAction();
        } catch (LONG thrown) {
            code = thrown;
        }
        EXPECT_EQ(code, action.code);
        EXPECT_EQ(driver.Flags(), action.after);
        const auto queued = TakeQueued(driver);
        if (action.heldMessagesMoved) {
            ASSERT_EQ(queued.size(), 2u);
            EXPECT_EQ(queued[0].get(), first);
            EXPECT_EQ(queued[1].get(), second);
            EXPECT_TRUE(driver.NextPageQueueEmpty());
        } else {
            EXPECT_TRUE(queued.empty());
            EXPECT_FALSE(driver.NextPageQueueEmpty());
        }
    }
}

// A separator page goes unless the pages still to scan are exactly the sides of one sheet.
TEST_F(KitScanDefaultsTest, SeparatorPageUnlessOnTheLastSheet) {
    struct PageCase {
        LONG scanType;
        LONG pages;
        bool queued;
    };
    const PageCase cases[] = {
        {ScanTypeFeeder, 1, false}, {ScanTypeFeeder, 2, true}, {ScanTypeFeeder, -1, true},
        {ScanTypeDuplex, 2, false}, {ScanTypeDuplex, 1, true}, {ScanTypeDuplex, 4, true},
    };
    for (const PageCase& page : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scan type " << page.scanType << ", pages " << page.pages);
        KitDriver driver;
        driver.Set(1300, page.scanType);
        driver.SetPages(page.pages);
        driver.QueueSeparatorPage();
        const auto queued = TakeQueued(driver);
        if (!page.queued) {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(queued.size(), 4u);
        ASSERT_EQ(queued[0]->GetType(), SDK_MSG_WINDOW_START);
        EXPECT_EQ(static_cast<const SDKMsgWindowStartC*>(queued[0].get())->GetValue(), 1);
        ASSERT_EQ(queued[1]->GetType(), SDK_MSG_TAG_LONG);
        EXPECT_EQ(static_cast<const SDKMsgTagLongC*>(queued[1].get())->GetTag(), 1448);
        EXPECT_EQ(static_cast<const SDKMsgTagLongC*>(queued[1].get())->GetValue(), 1);
        ASSERT_EQ(queued[2]->GetType(), SDK_MSG_ERROR);
        EXPECT_EQ(static_cast<const SDKMsgErrorC*>(queued[2].get())->GetCode(), PIX_ERR_BATCHSEP);
        EXPECT_EQ(queued[3]->GetType(), SDK_MSG_NEXTPAGE);
    }
}

}  // namespace
