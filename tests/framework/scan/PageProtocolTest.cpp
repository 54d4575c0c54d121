// The application side of the page protocol, fed as the scan side feeds it: start page opens a
// window, forward passes its tags on, data requests copy across message boundaries and end with
// PIX_ERR_ENDZONE, errors end the window or the scan, stale no-page errors are passed over, and
// scan-ahead clear reports the windows it discarded.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "IsisDefinitions.h"
#include "driverbase/SDKAppPageC.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/MaxCountSemaphore.h"
#include "queues/SDKMaxByteQueueC.h"
#include "tags/SDKTagLongC.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

namespace {

struct Received {
    DWORD message;
    LONG_PTR parameter1;
    std::string bytes;
};

// The next module of the chain: records what reaches it and answers data with `dataAnswer`.
struct RecordingModule {
    static std::vector<Received> calls;
    static LONG dataAnswer;
    static LONG Receive(PIXHANDLE, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        std::string bytes;
        if (message == PIX_DRV_DATA) {
            bytes.assign(reinterpret_cast<const char*>(parameter2),
                         static_cast<size_t>(parameter1 & 0xFFFF));
            calls.push_back({message, parameter1, bytes});
            return dataAnswer;
        }
        calls.push_back({message, parameter1, bytes});
        return 0;
    }
};
std::vector<Received> RecordingModule::calls;
LONG RecordingModule::dataAnswer = 0;
int moduleMarker = 0;

SDKMsgC* Data(const std::string& bytes) {
    SDKMsgDataVarC* message = SDKMsgDataVarC::Create(static_cast<DWORD>(bytes.size()));
    std::memcpy(message->GetPtr(), bytes.data(), bytes.size());
    return message;
}

LONG CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (LONG code) {
        return code;
    }
    return 0;
}

class PageProtocol : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        RecordingModule::calls.clear();
        RecordingModule::dataAnswer = 0;
        IsisModuleLink next = {&RecordingModule::Receive, 0, &moduleMarker, 0};
        driver_.SetNext(&next);
        page_.SetPipelineStarter([this](DWORD flags, LONG) { starts_.push_back(flags); });
    }
    void TearDown() override {
        while (SDKMsgC* left = queue_.GetBuffer(1, nullptr, 0)) {
            delete left;
        }
        FreshRoot::TearDown();
    }
    void Put(SDKMsgC* message) { queue_.PutBuffer(message); }
    // Reads the open window (of `page`) to its end in requests of `chunk` bytes.
    std::string ReadWindow(WORD chunk) { return ReadWindow(page_, chunk); }
    static std::string ReadWindow(SDKAppPageC& page, WORD chunk) {
        std::string all;
        std::vector<BYTE> buffer(chunk);
        for (;;) {
            LONG got = 0;
            const LONG code = CodeOf([&] { got = page.PutData(buffer.data(), chunk); });
            if (code == PIX_ERR_ENDZONE) {
                return all;
            }
            EXPECT_EQ(code, 0);
            EXPECT_GT(got, 0);
            if (code != 0 || got <= 0) {
                return all;
            }
            all.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
        }
    }
    std::string DeliveredToNextModule() const {
        std::string all;
        for (const Received& call : RecordingModule::calls) {
            if (call.message == PIX_DRV_DATA) {
                all += call.bytes;
            }
        }
        return all;
    }

    FixtureDriver driver_;
    SDKQueueC queue_;
    SDKAppPageC page_{driver_, queue_};
    std::vector<DWORD> starts_;
};

TEST_F(PageProtocol, PagesArriveInOrderAndTheBatchEndsWithNoPage) {
    const std::vector<std::vector<std::string>> pages = {{"abcde", "fgh"}, {"1234567"}, {"x"}};
    for (size_t index = 0; index < pages.size(); ++index) {
        Put(new SDKMsgWindowStartC(1));
        Put(new SDKMsgTagLongC(256, static_cast<LONG_PTR>(100 + index)));
        for (const std::string& part : pages[index]) {
            Put(Data(part));
        }
        Put(new SDKMsgWindowDoneC());
    }
    Put(new SDKMsgErrorC(PIX_ERR_NOPAGE));
    Put(new SDKMsgScanDoneC());

    for (size_t index = 0; index < pages.size(); ++index) {
        RecordingModule::calls.clear();
        page_.StartPage(true);
        EXPECT_EQ(page_.ScanState(), SDKAppPageC::ScanTags);
        page_.Forward();
        EXPECT_EQ(page_.ScanState(), SDKAppPageC::ScanData);
        ASSERT_FALSE(RecordingModule::calls.empty());
        EXPECT_EQ(RecordingModule::calls.front().message, DWORD{PIX_TAG_SET_LONG});
        std::string expected;
        for (const std::string& part : pages[index]) {
            expected += part;
        }
        EXPECT_EQ(ReadWindow(3), expected) << "page " << index;
        EXPECT_EQ(DeliveredToNextModule(), expected);
        EXPECT_EQ(page_.ScanState(), SDKAppPageC::ScanStart);
    }
    EXPECT_EQ(CodeOf([&] { page_.StartPage(true); }), PIX_ERR_NOPAGE);
    EXPECT_EQ(page_.ScanState(), SDKAppPageC::ScanIdle);
    EXPECT_NE(page_.LastNopageTick(), 0u);
    EXPECT_EQ(starts_, std::vector<DWORD>{SDKAppPageC::StartedByStartPage});
}

TEST_F(PageProtocol, ARequestEndingAtTheWindowDoneReturnsItsBytesAndTheNextEndsTheZone) {
    Put(new SDKMsgWindowStartC(1));
    Put(Data("abc"));
    Put(new SDKMsgWindowDoneC());
    page_.StartPage(true);
    BYTE buffer[16] = {};
    EXPECT_EQ(page_.PutData(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
    EXPECT_EQ(CodeOf([&] { page_.PutData(buffer, sizeof buffer); }), PIX_ERR_ENDZONE);
}

TEST_F(PageProtocol, AWindowWithoutDataEndsAtForward) {
    Put(new SDKMsgWindowStartC(1));
    Put(new SDKMsgWindowDoneC());
    page_.StartPage(true);
    page_.Forward();
    EXPECT_EQ(page_.ScanState(), SDKAppPageC::ScanStart);
    BYTE buffer[4];
    EXPECT_EQ(CodeOf([&] { page_.PutData(buffer, sizeof buffer); }), PIX_ERR_ENDZONE);
}

// An error in a window: where it arrives (deferred behind forward, or among the data), and
// which state it leaves. Only the batch separator keeps the scan going.
TEST_F(PageProtocol, ErrorsEndTheWindowOrTheScan) {
    struct Case {
        LONG code;
        bool beforeData;
        SDKAppPageC::ScanStateValue after;
    };
    const Case cases[] = {
        {PIX_ERR_BATCHSEP, true, SDKAppPageC::ScanStart},
        {PIX_ERR_BATCHSEP, false, SDKAppPageC::ScanStart},
        {PIX_ERR_CANCEL, true, SDKAppPageC::ScanIdle},
        {PIX_ERR_CANCEL, false, SDKAppPageC::ScanIdle},
    };
    for (const Case& item : cases) {
        SDKQueueC queue;
        SDKAppPageC page(driver_, queue);
        page.SetPipelineStarter([](DWORD, LONG) {});
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        if (!item.beforeData) {
            queue.PutBuffer(Data("ab"));
        }
        queue.PutBuffer(new SDKMsgErrorC(item.code));
        page.StartPage(true);
        page.Forward();
        BYTE buffer[8];
        LONG got = 0;
        if (!item.beforeData) {
            got = page.PutData(buffer, 2);
        }
        EXPECT_EQ(got, item.beforeData ? 0 : 2);
        EXPECT_EQ(CodeOf([&] { page.PutData(buffer, sizeof buffer); }), item.code);
        EXPECT_EQ(page.ScanState(), item.after) << item.code << " " << item.beforeData;
    }
}

TEST_F(PageProtocol, MessagesOutOfStateAreRefused) {
    BYTE buffer[4];
    EXPECT_EQ(CodeOf([&] { page_.Forward(); }), PIX_ERR_SOFTWARE);
    EXPECT_EQ(CodeOf([&] { page_.PutData(buffer, sizeof buffer); }), PIX_ERR_SOFTWARE);
    Put(new SDKMsgWindowStartC(1));
    Put(new SDKMsgNextPageC());
    page_.StartPage(true);
    EXPECT_EQ(CodeOf([&] { page_.Forward(); }), PIX_ERR_SOFTWARE);
    EXPECT_EQ(page_.ScanState(), SDKAppPageC::ScanIdle);
}

// A message out of order ends the scan as a scan done does: the scan is cancelled (and its
// threads waited for) before the protocol goes idle.
class CancelCountingDriver : public FixtureDriver {
public:
    void SetScanCancel() override {
        ++cancels;
        FixtureDriver::SetScanCancel();
    }
    int cancels = 0;
};

TEST_F(PageProtocol, AMessageOutOfOrderCancelsTheScanBeforeTheProtocolGoesIdle) {
    struct Case {
        const char* name;
        std::function<void(SDKAppPageC&, SDKQueueC&)> run;
    };
    const std::vector<Case> cases = {
        {"forward meets a next-page notice",
         [](SDKAppPageC& page, SDKQueueC& queue) {
             queue.PutBuffer(new SDKMsgWindowStartC(1));
             queue.PutBuffer(new SDKMsgNextPageC());
             page.StartPage(true);
             EXPECT_EQ(CodeOf([&] { page.Forward(); }), PIX_ERR_SOFTWARE);
         }},
        {"start page meets data",
         [](SDKAppPageC& page, SDKQueueC& queue) {
             queue.PutBuffer(Data("ab"));
             EXPECT_EQ(CodeOf([&] { page.StartPage(true); }), PIX_ERR_SOFTWARE);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CancelCountingDriver counting;
        SDKQueueC queue;
        SDKAppPageC page(counting, queue);
        page.SetPipelineStarter([](DWORD, LONG) {});
        test.run(page, queue);
        EXPECT_EQ(counting.cancels, 1);
        EXPECT_EQ(page.ScanState(), SDKAppPageC::ScanIdle);
        while (SDKMsgC* left = queue.GetBuffer(1, nullptr, 0)) {
            delete left;
        }
    }
}

TEST_F(PageProtocol, TheNextModulesRefusalOfDataIsTheResult) {
    Put(new SDKMsgWindowStartC(1));
    Put(Data("abcd"));
    page_.StartPage(true);
    RecordingModule::dataAnswer = -4600;
    BYTE buffer[4];
    EXPECT_EQ(page_.PutData(buffer, sizeof buffer), -4600);
}

TEST_F(PageProtocol, AScanThatEndsWithoutAWindowReportsNoPage) {
    Put(new SDKMsgScanDoneC());
    EXPECT_EQ(CodeOf([&] { page_.StartPage(true); }), PIX_ERR_NOPAGE);
    EXPECT_EQ(page_.ScanState(), SDKAppPageC::ScanIdle);
}

// A no-page error older than the NopageTimeout (250 ms without the tag) is passed over when it
// is simulated and this start page set the scan up; a real one is always reported.
TEST_F(PageProtocol, StaleSimulatedNoPageStartsANewScan) {
    // Only Advance ages the error: however slow the machine, 100 ms stays under the limit.
    tovex::platform::AutoAdvancingClock clock;
    struct Case {
        bool simulated;
        DWORD ageMilliseconds;
        bool reported;
    };
    const Case cases[] = {
        {true, 1000, false},
        {true, 100, true},
        {false, 1000, true},
    };
    for (const Case& item : cases) {
        SDKQueueC queue;
        SDKAppPageC page(driver_, queue);
        int setUps = 0;
        page.SetPipelineStarter([&](DWORD, LONG) { ++setUps; });
        queue.PutBuffer(new SDKMsgErrorC(PIX_ERR_NOPAGE, item.simulated));
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        tovex::platform::Clock::Advance(item.ageMilliseconds);
        page.SetArrivalTick(GetTickCount());
        const LONG code = CodeOf([&] { page.StartPage(true); });
        EXPECT_EQ(code, item.reported ? PIX_ERR_NOPAGE : 0) << item.ageMilliseconds;
        EXPECT_EQ(setUps, item.reported ? 1 : 2);
        EXPECT_EQ(page.ScanState(), item.reported ? SDKAppPageC::ScanIdle : SDKAppPageC::ScanTags);
        delete queue.GetBuffer(1, nullptr, 0);
    }
}

// A start page that finds the scan already running does the opposite: a stale real no-page
// error is passed over and a new scan set up, a simulated one is reported.
TEST_F(PageProtocol, StartPageOnARunningScanPassesOverAStaleRealNoPage) {
    struct Case {
        bool simulated;
        DWORD ageMilliseconds;
        bool reported;
    };
    const Case cases[] = {
        {false, 1000, false},
        {false, 100, true},
        {true, 1000, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(testing::Message() << item.simulated << " " << item.ageMilliseconds);
        SDKQueueC queue;
        SDKAppPageC page(driver_, queue);
        int setUps = 0;
        page.SetPipelineStarter([&](DWORD, LONG) { ++setUps; });
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        queue.PutBuffer(new SDKMsgWindowDoneC());
        queue.PutBuffer(new SDKMsgErrorC(PIX_ERR_NOPAGE, item.simulated));
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        page.StartPage(true);
        page.Forward();
        ASSERT_EQ(page.ScanState(), SDKAppPageC::ScanStart);
        tovex::platform::Clock::Advance(item.ageMilliseconds);
        page.SetArrivalTick(GetTickCount());
        EXPECT_EQ(CodeOf([&] { page.StartPage(true); }), item.reported ? PIX_ERR_NOPAGE : 0);
        EXPECT_EQ(setUps, item.reported ? 1 : 2);
        EXPECT_EQ(page.ScanState(), item.reported ? SDKAppPageC::ScanIdle : SDKAppPageC::ScanTags);
        delete queue.GetBuffer(1, nullptr, 0);
    }
}

// A negative NopageTimeout compares as a very long one: no no-page error is ever old enough to
// pass over.
TEST_F(PageProtocol, NegativeNopageTimeoutPassesNoNoPageOver) {
    FixtureDriver driver;
    struct NopageTimeoutTag : SDKTagLongC {
        using SDKTagLongC::SDKTagLongC;
        WORD GetTagID() override { return SDKAppPageC::NopageTimeoutTag; }
        const char* GetName() override { return "NopageTimeout"; }
    } timeout(&driver);
    driver.Register(&timeout);
    driver.RefreshTagIds();
    timeout.Initialize();
    timeout.SetLong(0, -1);
    SDKQueueC queue;
    SDKAppPageC page(driver, queue);
    int setUps = 0;
    page.SetPipelineStarter([&](DWORD, LONG) { ++setUps; });
    queue.PutBuffer(new SDKMsgErrorC(PIX_ERR_NOPAGE, true));
    queue.PutBuffer(new SDKMsgWindowStartC(1));
    tovex::platform::Clock::Advance(100000);
    page.SetArrivalTick(GetTickCount());
    EXPECT_EQ(CodeOf([&] { page.StartPage(true); }), PIX_ERR_NOPAGE);
    EXPECT_EQ(setUps, 1);
    delete queue.GetBuffer(1, nullptr, 0);
}

TEST_F(PageProtocol, ScanAheadClearReportsTheDiscardedWindowsNextTime) {
    for (int window = 0; window < 3; ++window) {
        Put(new SDKMsgWindowStartC(1));
        Put(Data("abc"));
        Put(new SDKMsgWindowDoneC());
    }
    Put(new SDKMsgScanDoneC());
    page_.StartPage(true);
    page_.Forward();
    EXPECT_EQ(page_.ScanAheadClear(), 0);
    EXPECT_EQ(page_.ScanState(), SDKAppPageC::ScanIdle);
    EXPECT_TRUE(queue_.IsEmpty());
    EXPECT_EQ(page_.ScanAheadClear(), 3);
    EXPECT_EQ(page_.ScanAheadClear(), 0);
}

// The batch's end takes out what its stages put behind the message that ended it, wherever it is
// read: a filter stage that fails puts its error and then a scan done into its output queue, the
// application reads that queue, and the next batch opens its window instead of ending at the
// scan done left over.
TEST_F(PageProtocol, TheEndOfABatchLeavesNothingOfItForTheNextBatch) {
    struct Case {
        const char* name;
        std::vector<std::function<SDKMsgC*()>> messages;  // what the stages put, in order
        std::function<LONG(SDKAppPageC&)> read;  // the application's reading, and its result
        LONG result;
    };
    const auto windowStart = [] { return new SDKMsgWindowStartC(1); };
    const auto data = [] { return Data("ab"); };
    const auto failure = [] { return new SDKMsgErrorC(PIX_ERR_NOMEM); };
    const auto scanDone = [] { return new SDKMsgScanDoneC(); };
    BYTE buffer[8];
    const std::vector<Case> cases = {
        {"the error among the window's data",
         {windowStart, data, failure, scanDone},
         [&](SDKAppPageC& page) {
             page.StartPage(true);
             EXPECT_EQ(page.PutData(buffer, 2), 2);
             return CodeOf([&] { page.PutData(buffer, sizeof buffer); });
         },
         PIX_ERR_NOMEM},
        {"the error before the window's data",
         {windowStart, failure, scanDone},
         [&](SDKAppPageC& page) {
             page.StartPage(true);
             page.Forward();
             return CodeOf([&] { page.PutData(buffer, sizeof buffer); });
         },
         PIX_ERR_NOMEM},
        {"the error before any window",
         {failure, scanDone},
         [](SDKAppPageC& page) { return CodeOf([&] { page.StartPage(true); }); },
         PIX_ERR_NOMEM},
        {"the application clears the scan ahead",
         {windowStart, data, failure, scanDone},
         [](SDKAppPageC& page) {
             page.StartPage(true);
             return page.ScanAheadClear();
         },
         0},
        {"a scan done with an error behind it",
         {scanDone, failure},
         [](SDKAppPageC& page) { return CodeOf([&] { page.StartPage(true); }); },
         PIX_ERR_NOPAGE},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The test puts the stages' data itself: the budget must not hold it back.
        auto* output = static_cast<SDKMaxByteQueueC*>(driver_.ExtraQueue());
        output->SetMaxBytes(MaxCountSemaphore::NoLimit);
        SDKAppPageC page(driver_, *output);
        int setUps = 0;
        page.SetPipelineStarter([&](DWORD, LONG) { ++setUps; });
        for (const auto& make : test.messages) {
            output->PutBuffer(make());
        }
        EXPECT_EQ(test.read(page), test.result);
        EXPECT_EQ(page.ScanState(), SDKAppPageC::ScanIdle);
        EXPECT_TRUE(output->IsEmpty());
        // The next batch: its window comes whole.
        output->PutBuffer(new SDKMsgWindowStartC(1));
        output->PutBuffer(Data("next"));
        output->PutBuffer(new SDKMsgWindowDoneC());
        EXPECT_EQ(CodeOf([&] { page.StartPage(true); }), 0);
        EXPECT_EQ(page.ScanState(), SDKAppPageC::ScanTags);
        EXPECT_EQ(ReadWindow(page, 3), "next");
        EXPECT_EQ(setUps, 2);
        while (SDKMsgC* left = output->GetBuffer(1, nullptr, 0)) {
            delete left;
        }
    }
}

}  // namespace

namespace {

// Without a Feeder tag, or when the caller does not ask about the feeder, the answer is
// "unknown" and nothing is scanned.
TEST_F(PageProtocol, PageLoadedWithoutAFeederAnswersUnknown) {
    for (const LONG_PTR flags : {LONG_PTR{0}, LONG_PTR{1}}) {
        EXPECT_EQ(page_.PageLoaded(flags), 0) << flags;
        EXPECT_EQ(page_.ScanState(), SDKAppPageC::ScanIdle);
        EXPECT_TRUE(starts_.empty());
    }
}

}  // namespace

namespace {

// A driver whose panel read and feeder question note whether they ran as the scan thread, and
// fail on request.
class StandInDriver : public FixtureDriver {
public:
    class FeederTag : public SDKTagLongC {
    public:
        using SDKTagLongC::SDKTagLongC;
        WORD GetTagID() override { return 0x0503; }
        const char* GetName() override { return "Feeder"; }
    };

    StandInDriver() {
        Register(&feeder);
        RefreshTagIds();
        feeder.Initialize();
        feeder.SetLong(0, 1);
    }
    void ScanReadPanel() override {
        panelAsScanThread = IsScanThread();
        if (failing != 0) {
            throw failing;
        }
    }
    bool ScanPageLoaded(DWORD) override {
        loadedAsScanThread = IsScanThread();
        ++feederQuestions;
        if (failing != 0) {
            throw failing;
        }
        return paperWaiting;
    }

    FeederTag feeder{this};
    LONG failing = 0;
    bool paperWaiting = true;
    int feederQuestions = 0;
    bool panelAsScanThread = false;
    bool loadedAsScanThread = false;
};

class PageProtocolStandIn : public FreshRoot {};

// The panel read of a page set-up and the direct feeder question run on the application's thread
// standing in for the scan thread, whether they succeed or fail; afterwards no thread is.
TEST_F(PageProtocolStandIn, HooksOutsideAScanRunAsTheScanThread) {
    for (const LONG failing : {LONG{0}, LONG{PIX_ERR_NOTREADY}}) {
        SCOPED_TRACE(failing);
        StandInDriver driver;
        SDKQueueC queue;
        SDKAppPageC page(driver, queue);
        page.SetPipelineStarter([](DWORD, LONG) {});
        driver.failing = failing;

        EXPECT_EQ(CodeOf([&] { EXPECT_EQ(page.PageLoaded(1), 2); }), failing);
        EXPECT_TRUE(driver.loadedAsScanThread);
        EXPECT_FALSE(driver.IsScanThread());

        queue.PutBuffer(new SDKMsgWindowStartC(1));
        EXPECT_EQ(CodeOf([&] { page.StartPage(true); }), failing);
        EXPECT_TRUE(driver.panelAsScanThread);
        EXPECT_FALSE(driver.IsScanThread());
        while (SDKMsgC* left = queue.GetBuffer(1, nullptr, 0)) {
            delete left;
        }
    }
}

}  // namespace

namespace {

// Within the NopageTimeout (250 ms without the tag) of the last no-page answer, the page-loaded
// question answers "no page" without asking the scanner; afterwards it asks again.
TEST_F(PageProtocolStandIn, PageLoadedSoonAfterANoPageDoesNotAskTheScanner) {
    struct Case {
        DWORD laterMilliseconds;
        bool asksAgain;
    };
    for (const Case c : {Case{100, false}, Case{249, false}, Case{300, true}}) {
        SCOPED_TRACE(c.laterMilliseconds);
        StandInDriver driver;
        SDKQueueC queue;
        SDKAppPageC page(driver, queue);
        page.SetPipelineStarter([](DWORD, LONG) {});
        driver.paperWaiting = false;
        EXPECT_EQ(page.PageLoaded(1), 1);
        ASSERT_EQ(driver.feederQuestions, 1);
        tovex::platform::Clock::Advance(c.laterMilliseconds);
        driver.paperWaiting = true;
        EXPECT_EQ(page.PageLoaded(1), c.asksAgain ? 2 : 1);
        EXPECT_EQ(driver.feederQuestions, c.asksAgain ? 2 : 1);
        EXPECT_EQ(page.ScanState(), SDKAppPageC::ScanIdle);
    }
}

}  // namespace
