// The scan thread and its batch loop over the test driver's chart pages: the message stream on
// the scan queue (windows, forwarded tags, data, window done, next page, one final message), the
// side sequence of simplex and duplex batches, the page data after the fix-up layers byte for
// byte, the results of failing hooks, stop and cancel requests, and the bounded wait for the
// filter stage.
#include <gtest/gtest.h>

#include <tovex/clock.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "IsisDefinitions.h"
#include "LifeCycleTestSupport.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "TestChart.h"
#include "TestDriverC.h"

namespace {

constexpr DWORD StartPageFlag = 0x2000;
constexpr LONG ScanTypeFlatbed = 2;
constexpr LONG ScanTypeFeeder = 3;
constexpr LONG ScanTypeDuplex = 4;

// Which hook fails, how often, and with what code.
enum class Hook { None, BatchStart, PageStart, ReadData, PageFinish };

// The test driver with failures to order, two front windows on request, and its queue and thread
// within a test's reach.
class ScriptedDriver : public TestDriverC {
public:
    explicit ScriptedDriver(bool twoFrontWindows = false) {
        m_TagRegistry.m_NamedTags.SetMultiWindow(true);
        if (twoFrontWindows) {
            AddTag(&m_WindowCountFront);
            AddTag(&m_WindowCountBack);
        }
        AddTag(&m_DetectJobSep);
        RefreshTagIds();
        // As the driver's start does: every tag holds its default.
        for (const TagListEntry& entry : TagList()) {
            entry.tag->Initialize();
        }
        for (const TagListEntry& entry : TagList()) {
            entry.tag->SetDefault();
        }
        // Setting ScanAhead to its default 0 asks for a stop; a page set-up forgets it.
        ClearScanRequests();
        ScanQueue().SetMaxBytes(1u << 24);
        ScanQueue().SetMaxPagesAhead(0);
    }
    // Queues leave their messages to their owner: what a test did not read is freed here.
    ~ScriptedDriver() override {
        CancelScanAndWait();
        for (SDKQueueC* queue : {static_cast<SDKQueueC*>(&m_Batch.m_qScan), &m_Batch.m_qNextPage}) {
            while (!queue->IsEmpty()) {
                delete queue->GetBuffer(1, nullptr, 0);
            }
        }
    }

    void Set(WORD tag, LONG value) { TagSetLong(tag, 0, value); }
    LONG Get(WORD tag) { return TagGetLongNE(tag, 0, -1); }
    // The Feeder tag answers the model's feeder facts.
    void SetFeederBits(LONG bits) { m_Model.m_Capabilities.m_lFeederValue = bits; }
    LONG Pages() const { return m_Scan.m_iNumberOfPages; }
    void SetPages(LONG pages) { m_Scan.m_iNumberOfPages = pages; }
    // The separator handling's view: its mode in, its flags and held-back notices out.
    void SetBatchSepMode(LONG mode) { m_Scan.m_iBatchSepMode = mode; }
    bool BatchSepPage() const { return m_Scan.m_bBatchSepPage; }
    bool SimulateNopage() const { return m_Scan.m_bSimulateNopage; }
    bool ContinueBatch() const { return m_Scan.m_bContinueBatch; }
    void SetContinueBatch() { m_Scan.m_bContinueBatch = true; }
    bool NextPageQueueEmpty() { return m_Batch.m_qNextPage.IsEmpty(); }
    bool pageLoaded = true;
    bool ScanPageLoaded(DWORD) override { return pageLoaded; }
    void Start(LONG pages, DWORD flags = StartPageFlag) { StartScanThread(pages, flags); }
    bool WaitForEnd() { return WaitForSingleObject(m_Batch.m_hScanThread, 10000) == WAIT_OBJECT_0; }
    void GiveFilterEvents() {
        m_Batch.m_hScanThreadEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_Batch.m_hFilterDoneEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }

    bool HoldsScanThreadHandle() const { return m_Batch.m_hScanThread != nullptr; }

    // Set before the start: the page start signals the first and waits for the second.
    HANDLE hangReached = nullptr;
    HANDLE hangRelease = nullptr;
    Hook failing = Hook::None;
    LONG failCode = 0;
    int failTimes = 0;
    int batchStarts = 0;
    int pagesStarted = 0;
    int separatorPage = 0;  // the page whose start finds a separator sheet (0: none)
    int pageFinishes = 0;
    int batchFinishes = 0;

    void ScanBatchStart(DWORD flags) override {
        ++batchStarts;
        FailIf(Hook::BatchStart);
        TestDriverC::ScanBatchStart(flags);
    }
    void ScanPageStart(DWORD flags) override {
        if (hangRelease != nullptr) {
            // A hook that hangs until the test lets it go (the device never answers).
            SetEvent(hangReached);
            WaitForSingleObject(hangRelease, INFINITE);
        }
        FailIf(Hook::PageStart);
        TestDriverC::ScanPageStart(flags);
        if (++pagesStarted == separatorPage) {
            HandleBatchSep();
        }
    }
    void ScanReadData(SDKMsgC** message, DWORD flags) override {
        FailIf(Hook::ReadData);
        TestDriverC::ScanReadData(message, flags);
    }
    void ScanPageFinish(DWORD) override {
        ++pageFinishes;
        FailIf(Hook::PageFinish);
    }
    void ScanBatchFinish(DWORD) override { ++batchFinishes; }

private:
    void FailIf(Hook hook) {
        if (failing == hook && failTimes != 0) {
            if (failTimes > 0) {
                --failTimes;
            }
            throw failCode;
        }
    }

    TestLongRangeTagC m_WindowCountFront{this, 1708, "WindowCountFront", 1, 2, 2};
    TestLongRangeTagC m_WindowCountBack{this, 1707, "WindowCountBack", 1, 2, 2};
    TestLongRangeTagC m_DetectJobSep{this, 1447, "DetectJobSep", 0, 6, 0};
};

// What the reader saw of one window.
struct Window {
    std::vector<std::pair<WORD, LONG_PTR>> tags;
    std::vector<BYTE> data;
};

// The stream read from the top of the scan queue until its final message.
struct Stream {
    std::vector<Window> windows;
    std::vector<LONG_PTR> windowTagValues;      // tag 1690 after each window
    std::vector<std::size_t> separatorNotices;  // windows seen when a 1448 notice came
    int nextPages = 0;
    std::vector<LONG> errors;
    bool simulatedNopage = false;
    bool scanDone = false;
    int finalMessages = 0;
};

Stream ReadStream(ScriptedDriver& driver) {
    Stream stream;
    bool inWindow = false;
    for (;;) {
        std::unique_ptr<SDKMsgC> message(driver.ScanQueue().GetBuffer(10000, nullptr, 0));
        if (!message) {
            ADD_FAILURE() << "the scan queue gave no final message";
            return stream;
        }
        switch (message->GetType()) {
            case SDK_MSG_WINDOW_START:
                stream.windows.emplace_back();
                inWindow = true;
                break;
            case SDK_MSG_TAG_LONG: {
                auto* tag = static_cast<SDKMsgTagLongC*>(message.get());
                if (tag->GetTag() == 1448) {
                    stream.separatorNotices.push_back(stream.windows.size());
                } else if (inWindow) {
                    stream.windows.back().tags.emplace_back(tag->GetTag(), tag->GetValue());
                } else if (tag->GetTag() == 1690) {
                    stream.windowTagValues.push_back(tag->GetValue());
                }
                break;
            }
            case SDK_MSG_DATA: {
                auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
                stream.windows.back().data.insert(stream.windows.back().data.end(), data->GetPtr(),
                                                  data->GetPtr() + data->GetSize());
                break;
            }
            case SDK_MSG_WINDOW_DONE:
                inWindow = false;
                driver.ScanQueue().FinishedWindow();
                break;
            case SDK_MSG_NEXTPAGE:
                ++stream.nextPages;
                break;
            case SDK_MSG_ERROR: {
                const LONG code = static_cast<SDKMsgErrorC*>(message.get())->GetCode();
                stream.errors.push_back(code);
                stream.simulatedNopage =
                    static_cast<SDKMsgErrorC*>(message.get())->SimulatesNopage();
                if (code != PIX_ERR_BATCHSEP) {
                    ++stream.finalMessages;
                    return stream;
                }
                break;
            }
            case SDK_MSG_SCAN_DONE:
                stream.scanDone = true;
                ++stream.finalMessages;
                return stream;
            default:
                break;
        }
    }
}

// The value a tag has for the reader at the data: the last one the window carried.
std::optional<LONG_PTR> TagValue(const Window& window, WORD tag) {
    std::optional<LONG_PTR> found;
    for (const auto& [id, value] : window.tags) {
        if (id == tag) {
            found = value;
        }
    }
    return found;
}

class ScanThreadTest : public FreshMachine {};

// Sides and pages of a batch by scan type, sheet count and pages asked for.
struct BatchCase {
    LONG scanType;
    LONG sheets;
    LONG pages;
    bool twoFrontWindows;
    std::vector<LONG_PTR> windowTagValues;  // sent after each side
    bool scanDone;                          // else the batch ends with -4401
};

TEST_F(ScanThreadTest, BatchesDeliverTheSidesInOrderAndEndWithOneFinalMessage) {
    const BatchCase cases[] = {
        {ScanTypeFeeder, 3, 2, false, {0, 0}, true},
        {ScanTypeFeeder, 2, -1, false, {0, 0}, false},
        {ScanTypeFlatbed, 5, -1, false, {0}, true},
        {ScanTypeDuplex, 2, 3, false, {-1, 0, -1, 0}, true},
        {ScanTypeDuplex, 1, -1, false, {-1, 0}, false},
    };
    for (const BatchCase& batch : cases) {
        SCOPED_TRACE(testing::Message() << "scan type " << batch.scanType << ", pages "
                                        << batch.pages << ", sheets " << batch.sheets);
        ScriptedDriver driver(batch.twoFrontWindows);
        driver.Set(256, 16);
        driver.Set(257, 4);
        driver.Set(1300, batch.scanType);
        driver.SetFeederSheets(batch.sheets);
        driver.Start(batch.pages);
        const Stream stream = ReadStream(driver);
        ASSERT_TRUE(driver.WaitForEnd());
        EXPECT_EQ(stream.windowTagValues, batch.windowTagValues);
        EXPECT_EQ(stream.windows.size(), batch.windowTagValues.size());
        EXPECT_EQ(stream.scanDone, batch.scanDone);
        EXPECT_EQ(stream.finalMessages, 1);
        if (!batch.scanDone) {
            EXPECT_EQ(stream.errors, std::vector<LONG>{PIX_ERR_NOPAGE});
        }
        EXPECT_FALSE(driver.IsScanThreadRunning());
    }
}

// The page data after the fix-up layers: bitonal and grey white-is-zero, colour RGB; back sides
// carry the back's marks.
TEST_F(ScanThreadTest, PagesArriveAsTheChartInEachMode) {
    struct ModeCase {
        LONG samplesPerPixel;
        LONG bitsPerSample;
        TestChartMode mode;
        bool invert;
    };
    const ModeCase modes[] = {
        {1, 1, TestChartMode::Bitonal, false},
        {1, 8, TestChartMode::Grey, true},
        {3, 8, TestChartMode::Colour, false},
    };
    constexpr LONG Width = 45;
    constexpr LONG Length = 600;  // colour lines of 135 bytes: the page spans two messages
    for (const ModeCase& mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode.mode));
        ScriptedDriver driver;
        driver.Set(277, mode.samplesPerPixel);
        driver.Set(258, mode.bitsPerSample);
        driver.Set(256, Width);
        driver.Set(257, Length);
        driver.Set(1300, ScanTypeDuplex);
        driver.SetFeederSheets(1);
        driver.Start(2);
        const Stream stream = ReadStream(driver);
        ASSERT_TRUE(driver.WaitForEnd());
        ASSERT_TRUE(stream.scanDone);
        ASSERT_EQ(stream.windows.size(), 2u);
        for (int side = 1; side <= 2; ++side) {
            const Window& window = stream.windows[static_cast<std::size_t>(side - 1)];
            const TestChart chart = TestChart::Sheet(300, 300, side);
            std::vector<BYTE> expected;
            for (LONG y = 0; y < Length; ++y) {
                const std::vector<BYTE> line = chart.Line(mode.mode, y, 0, Width);
                expected.insert(expected.end(), line.begin(), line.end());
            }
            if (mode.invert) {
                for (BYTE& byte : expected) {
                    byte = static_cast<BYTE>(255 - byte);
                }
            }
            EXPECT_EQ(window.data, expected) << "side " << side;
            EXPECT_EQ(TagValue(window, 256), Width);
            EXPECT_EQ(TagValue(window, 257), Length);
            EXPECT_EQ(TagValue(window, 277), mode.samplesPerPixel);
            EXPECT_EQ(TagValue(window, 258), mode.bitsPerSample);
            // White-is-zero for bitonal and grey (grey was announced anew), RGB for colour.
            EXPECT_EQ(TagValue(window, 262), mode.samplesPerPixel == 3 ? 2 : 0);
        }
    }
}

// Failing hooks: the final message, and the clean-up calls the loop still makes.
TEST_F(ScanThreadTest, HookFailuresEndTheBatchWithTheirResult) {
    struct FailureCase {
        Hook hook;
        LONG code;
        int times;
        LONG finalError;  // 0: scan done
        int batchStarts;
        int windows;
    };
    const FailureCase cases[] = {
        // A separator at batch start retries it.
        {Hook::BatchStart, PIX_ERR_BATCHSEP, 2, 0, 3, 1},
        {Hook::BatchStart, PIX_ERR_NOPAGE, 1, PIX_ERR_NOPAGE, 1, 0},
        // A separator at page start is not allowed there.
        {Hook::PageStart, PIX_ERR_BATCHSEP, 1, PIX_ERR_SOFTWARE, 1, 0},
        // An error before the first data replaces the window.
        {Hook::ReadData, -4999, 1, -4999, 1, 0},
        {Hook::PageFinish, -4998, 1, -4998, 1, 1},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.code);
        ScriptedDriver driver;
        driver.Set(256, 8);
        driver.Set(257, 2);
        driver.Set(1300, ScanTypeFeeder);
        driver.failing = failure.hook;
        driver.failCode = failure.code;
        driver.failTimes = failure.times;
        driver.Start(1);
        const Stream stream = ReadStream(driver);
        ASSERT_TRUE(driver.WaitForEnd());
        EXPECT_EQ(stream.finalMessages, 1);
        if (failure.finalError == 0) {
            EXPECT_TRUE(stream.scanDone);
        } else {
            EXPECT_EQ(stream.errors.back(), failure.finalError);
        }
        EXPECT_EQ(driver.batchStarts, failure.batchStarts);
        EXPECT_EQ(static_cast<int>(stream.windows.size()), failure.windows);
        EXPECT_EQ(driver.batchFinishes, 1);
    }
}

// A stop without hooks that handle it ends the batch at the next complete sheet, with pages left.
TEST_F(ScanThreadTest, StopEndsAtTheSheetWithNoPage) {
    ScriptedDriver driver;
    driver.Set(256, 8);
    driver.Set(257, 2);
    driver.Set(1300, ScanTypeFeeder);
    driver.SetScanStop();
    driver.Start(-1);
    const Stream stream = ReadStream(driver);
    ASSERT_TRUE(driver.WaitForEnd());
    EXPECT_EQ(stream.windows.size(), 1u);
    EXPECT_EQ(stream.errors, std::vector<LONG>{PIX_ERR_NOPAGE});
}

// A cancel while the scan thread waits for queue room in the middle of a page releases it: the
// batch ends with a cancel, and the next batch runs cleanly.
TEST_F(ScanThreadTest, CancelMidPageReleasesTheThreadAndTheNextBatchRuns) {
    ScriptedDriver driver;
    driver.Set(256, 800);
    driver.Set(257, 400);
    driver.Set(277, 3);
    driver.Set(258, 8);
    driver.Set(1300, ScanTypeFeeder);
    driver.ScanQueue().SetMaxBytes(0x10000);
    driver.Start(-1);
    driver.CancelScanAndWait();
    const Stream cancelled = ReadStream(driver);
    EXPECT_EQ(cancelled.errors.back(), PIX_ERR_CANCEL);
    EXPECT_EQ(driver.batchFinishes, 1);
    EXPECT_FALSE(driver.IsScanThreadRunning());

    driver.ScanQueue().SetMaxBytes(1u << 24);
    driver.Set(256, 8);
    driver.Set(257, 2);
    driver.SetFeederSheets(1);
    driver.Start(1);
    const Stream next = ReadStream(driver);
    ASSERT_TRUE(driver.WaitForEnd());
    EXPECT_TRUE(next.scanDone);
    EXPECT_EQ(next.windows.size(), 1u);
}

// With a filter stage that never reports its end, the scan thread's wait is released by a cancel.
TEST_F(ScanThreadTest, FilterWaitIsReleasedByCancel) {
    ScriptedDriver driver;
    driver.Set(256, 8);
    driver.Set(257, 2);
    driver.Set(1300, ScanTypeFeeder);
    driver.GiveFilterEvents();
    driver.Start(1);
    const Stream stream = ReadStream(driver);
    EXPECT_TRUE(stream.scanDone);
    Sleep(60000);  // on the auto-advancing clock: the scan thread looks six hundred times
    EXPECT_TRUE(driver.IsScanThreadRunning());
    driver.CancelScanAndWait();
    EXPECT_FALSE(driver.IsScanThreadRunning());
}

LONG CodeThrownBy(const std::function<void()>& call) {
    try {
        call();
    } catch (LONG code) {
        return code;
    }
    return 0;
}

// A scan thread that hangs in a hook outlives the cancel's patience: the wait gives up with
// PIX_ERR_SOFTWARE after exactly that long, keeps the thread's handle and the cancel request, and
// no second batch starts beside the thread. Once it ends, the next cancel closes it and a batch
// runs again.
TEST_F(ScanThreadTest, AScanThreadThatHangsOutlivesTheCancelAndIsWaitedForAgain) {
    ScriptedDriver driver;
    driver.Set(256, 8);
    driver.Set(257, 2);
    driver.Set(1300, ScanTypeFeeder);
    driver.SetFeederSheets(2);
    const HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Whatever fails below, the thread is let go before the driver waits for it in its end.
    const std::unique_ptr<void, void (*)(void*)> letGo(release,
                                                       [](void* event) { SetEvent(event); });
    driver.hangReached = reached;
    driver.hangRelease = release;
    driver.Start(-1);
    ASSERT_EQ(WaitForSingleObject(reached, 10000), WAIT_OBJECT_0);

    const std::uint64_t before = tovex::platform::Clock::NowMs();
    EXPECT_EQ(CodeThrownBy([&] { driver.CancelScanAndWait(); }), PIX_ERR_SOFTWARE);
    EXPECT_EQ(tovex::platform::Clock::NowMs() - before, SDKDriverBaseC::ScanThreadPatience);
    EXPECT_TRUE(driver.OutlivedByScanThreads());
    EXPECT_TRUE(driver.HoldsScanThreadHandle());
    EXPECT_TRUE(driver.IsScanThreadRunning());
    EXPECT_TRUE(driver.IsScanCancelled());
    EXPECT_EQ(CodeThrownBy([&] { driver.Start(1); }), PIX_ERR_SOFTWARE);
    EXPECT_EQ(driver.batchStarts, 1);

    SetEvent(release);
    driver.CancelScanAndWait();
    EXPECT_FALSE(driver.OutlivedByScanThreads());
    EXPECT_FALSE(driver.HoldsScanThreadHandle());
    EXPECT_FALSE(driver.IsScanCancelled());
    const Stream cancelled = ReadStream(driver);
    EXPECT_EQ(cancelled.errors.back(), PIX_ERR_CANCEL);
    EXPECT_EQ(cancelled.finalMessages, 1);

    driver.hangRelease = nullptr;
    driver.Start(1);
    const Stream next = ReadStream(driver);
    ASSERT_TRUE(driver.WaitForEnd());
    EXPECT_TRUE(next.scanDone);
    EXPECT_EQ(next.windows.size(), 1u);
    CloseHandle(reached);
}

// The window advance with two windows a side: 1, 2, -1, -2, then the next sheet's 1 (sent as 0);
// each completed side counts one page.
TEST_F(ScanThreadTest, WindowAdvanceWalksEveryWindowOfBothSides) {
    struct AdvanceCase {
        LONG scanType;
        bool twoWindows;
        std::vector<LONG_PTR> sent;
    };
    const AdvanceCase cases[] = {
        {ScanTypeDuplex, true, {2, -1, -2, 0, 2}},
        {ScanTypeFeeder, true, {2, 0, 2, 0, 2}},
        {ScanTypeDuplex, false, {-1, 0, -1, 0, -1}},
    };
    for (const AdvanceCase& advance : cases) {
        SCOPED_TRACE(testing::Message() << advance.scanType << " " << advance.twoWindows);
        ScriptedDriver driver(advance.twoWindows);
        driver.Set(1300, advance.scanType);
        driver.Set(1690, 1);
        driver.SetPages(10);
        std::vector<LONG_PTR> sent;
        for (std::size_t step = 0; step < advance.sent.size(); ++step) {
            driver.WindowDoneHook(StartPageFlag);
            std::unique_ptr<SDKMsgC> message(driver.ScanQueue().GetBuffer(1000, nullptr, 0));
            ASSERT_TRUE(message);
            ASSERT_EQ(message->GetType(), SDK_MSG_TAG_LONG);
            sent.push_back(static_cast<SDKMsgTagLongC*>(message.get())->GetValue());
        }
        EXPECT_EQ(sent, advance.sent);
        const LONG sidesDone = advance.twoWindows ? 2 : 5;
        EXPECT_EQ(driver.Pages(), 10 - sidesDone);
    }
}

// A separator sheet found at the second page's start: held-back notices follow the page, a
// separator that is not delivered is replaced by an error, and a stopping mode ends the batch
// with a simulated no page.
TEST_F(ScanThreadTest, SeparatorSheetsInABatch) {
    struct SheetCase {
        LONG mode;
        std::size_t windows;
        std::vector<std::size_t> notices;
        std::vector<LONG> errors;
    };
    const SheetCase cases[] = {
        {1, 3, {2}, {}},
        // The separator's window opens and is replaced by the error; it costs one sheet of the
        // three pages asked for, not two.
        {2, 3, {1}, {PIX_ERR_BATCHSEP}},
        {4, 2, {1}, {PIX_ERR_BATCHSEP, PIX_ERR_NOPAGE}},
    };
    for (const SheetCase& sheet : cases) {
        SCOPED_TRACE(sheet.mode);
        ScriptedDriver driver;
        driver.Set(256, 8);
        driver.Set(257, 2);
        driver.Set(1300, ScanTypeFeeder);
        driver.Set(1447, sheet.mode);
        driver.separatorPage = 2;
        driver.Start(3);
        const Stream stream = ReadStream(driver);
        ASSERT_TRUE(driver.WaitForEnd());
        EXPECT_EQ(stream.windows.size(), sheet.windows);
        EXPECT_EQ(stream.separatorNotices, sheet.notices);
        EXPECT_EQ(stream.errors, sheet.errors);
        EXPECT_EQ(stream.simulatedNopage, sheet.mode == 4);
        EXPECT_EQ(stream.finalMessages, 1);
    }
}

// The paper source that automatic mode resolves to, by what the scanner has and says.
TEST_F(ScanThreadTest, AutomaticSourceFollowsTheFeederBits) {
    constexpr DWORD StackQuery = 0x1000;
    struct SourceCase {
        LONG feederBits;
        bool pageLoaded;
        DWORD flags;
        LONG resolved;  // -1: no page (-4401 thrown)
        bool tryFlatbed;
        LONG pages;  // after the choice, from -1
    };
    const SourceCase cases[] = {
        {0x1, true, StartPageFlag, ScanTypeFeeder, false, -1},
        {0x2, true, StartPageFlag, ScanTypeFlatbed, false, 1},
        {0x3, true, StartPageFlag, 0, false, 1},
        {0x40003 | 0x10000, false, StartPageFlag, ScanTypeFeeder, true, -1},
        {0x10003, true, StartPageFlag, ScanTypeFeeder, false, -1},
        {0x10003, false, StartPageFlag, ScanTypeFlatbed, false, 1},
        {0x10003, false, StackQuery, -1, false, -1},
    };
    for (const SourceCase& source : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << source.feederBits << " flags " << source.flags);
        ScriptedDriver driver;
        driver.SetFeederBits(source.feederBits);
        driver.Set(1300, 0);
        driver.pageLoaded = source.pageLoaded;
        driver.SetPages(-1);
        bool tryFlatbed = false;
        LONG thrown = 0;
        try {
            driver.SelectScanSource(source.flags, tryFlatbed);
        } catch (LONG code) {
            thrown = code;
        }
        if (source.resolved < 0) {
            EXPECT_EQ(thrown, PIX_ERR_NOPAGE);
            continue;
        }
        EXPECT_EQ(thrown, 0);
        EXPECT_EQ(driver.Get(1300), source.resolved);
        EXPECT_EQ(tryFlatbed, source.tryFlatbed);
        EXPECT_EQ(driver.Pages(), source.pages);
    }
}

// A feeder that tries first and finds no page falls back to the flatbed's one page, unless the
// start was only a page-loaded query.
TEST_F(ScanThreadTest, EmptyFeederFallsBackToTheFlatbed) {
    for (const DWORD flags : {StartPageFlag, DWORD{0x1000}}) {
        ScriptedDriver driver;
        driver.SetFeederBits(0x50003);
        driver.Set(1300, 0);
        driver.Set(256, 8);
        driver.Set(257, 2);
        driver.SetFeederSheets(0);  // the flatbed still holds its page
        driver.Start(-1, flags);
        const Stream stream = ReadStream(driver);
        ASSERT_TRUE(driver.WaitForEnd());
        if (flags == StartPageFlag) {
            EXPECT_TRUE(stream.scanDone);
            EXPECT_EQ(stream.windows.size(), 1u);
        } else {
            EXPECT_EQ(stream.errors, std::vector<LONG>{PIX_ERR_NOPAGE});
        }
    }
}

// Each separator mode: what it throws, the flags it raises and where the detected notice goes
// (front side: "now" waits for the end of the page, otherwise it goes with the page).
TEST_F(ScanThreadTest, BatchSeparatorModes) {
    struct SeparatorCase {
        LONG mode;
        LONG thrown;
        bool separatorPage;
        bool simulateNopage;
        bool continueBatch;
        bool heldBack;
    };
    const SeparatorCase cases[] = {
        {1, 0, false, false, true, true},
        {2, 0, true, false, true, false},
        {3, 0, false, true, true, true},
        {4, 0, true, true, true, false},
        {5, PIX_ERR_BATCHSEP, false, false, true, false},
        {6, PIX_ERR_BATCHSEP, false, true, false, false},
        {9, 0, false, false, true, false},
    };
    for (const SeparatorCase& separator : cases) {
        SCOPED_TRACE(separator.mode);
        ScriptedDriver driver;
        driver.Set(1690, 1);
        driver.SetBatchSepMode(separator.mode);
        driver.SetContinueBatch();
        LONG thrown = 0;
        try {
            driver.HandleBatchSep();
        } catch (LONG code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, separator.thrown);
        EXPECT_EQ(driver.BatchSepPage(), separator.separatorPage);
        EXPECT_EQ(driver.SimulateNopage(), separator.simulateNopage);
        EXPECT_EQ(driver.ContinueBatch(), separator.continueBatch);
        EXPECT_EQ(driver.NextPageQueueEmpty(), !separator.heldBack);
        const bool queuedNow = separator.mode <= 6 && !separator.heldBack;
        EXPECT_EQ(driver.ScanQueue().IsEmpty(), !queuedNow);
    }
}

}  // namespace
