// The kit's counter messages: the counter text in mode 1 (the values the application queued last,
// page counters one on) and in other modes (the tags themselves, after the scan thread's end),
// cut to the caller's buffer; setting the counters from a text, strictly parsed, and refused
// while the scan thread keeps running for five seconds; and -4501 without tag 5777 or a buffer.
// Waits run on the auto-advancing clock (FreshMachine), so their durations are exact.
#include <gtest/gtest.h>

#include <tovex/clock.h>
#include <tovex/wait_testing.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "IsisDefinitions.h"
#include "LifeCycleTestSupport.h"
#include "messages/SDKMsgTagC.h"
#include "TestDriverC.h"

namespace {

using tovex::platform::Clock;

// The counter tags a driver has.
struct CounterTags {
    bool mode = true;
    bool pageCounter = true;
    bool counters = true;
};

// The test driver with the counter tags asked for and the scan thread's flag within a test's
// reach.
class CounterDriver : public TestDriverC {
public:
    explicit CounterDriver(const CounterTags& present = {}) {
        if (present.mode) {
            AddTag(&m_Mode);
        }
        if (present.pageCounter) {
            AddTag(&m_PageCounter);
        }
        if (present.counters) {
            for (TestLongRangeTagC& counter : m_Counters) {
                AddTag(&counter);
            }
        }
        RefreshTagIds();
        for (const TagListEntry& entry : TagList()) {
            entry.tag->Initialize();
        }
        for (const TagListEntry& entry : TagList()) {
            entry.tag->SetDefault();
        }
    }
    ~CounterDriver() override { m_Batch.m_bScanThreadRunning = false; }

    void Set(WORD tag, LONG value) { TagSetLong(tag, 0, value); }
    LONG Get(WORD tag) { return TagGetLongNE(tag, 0, -1); }
    // The values of tags 1412, 1770, 1771 and 1772 (-1 for a tag the driver lacks).
    std::array<LONG, 4> Counters() { return {Get(1412), Get(1770), Get(1771), Get(1772)}; }
    void SetCounters(const std::array<LONG, 4>& values) {
        const WORD tags[] = {1412, 1770, 1771, 1772};
        for (size_t index = 0; index < values.size(); ++index) {
            Set(tags[index], values[index]);
        }
    }
    // As the application's thread applies a tag message queued by the application.
    void Receive(WORD tag, LONG value) { ApplyTagLongMsg(new SDKMsgTagLongC(tag, value), false); }
    void SetScanThreadRunning(bool running) { m_Batch.m_bScanThreadRunning = running; }

private:
    TestLongRangeTagC m_Mode{this, 5777, "CounterMode", 0, 3, 2};
    TestLongRangeTagC m_PageCounter{this, 1412, "PageCounter", -100000, 100000, 0};
    TestLongRangeTagC m_Counters[3] = {
        {this, 1770, "Counter1", -100000, 100000, 0},
        {this, 1771, "Counter2", -100000, 100000, 0},
        {this, 1772, "Counter3", -100000, 100000, 0},
    };
};

// The code a call throws (0: none).
template <class Call>
LONG ThrownBy(Call call) {
    try {
        call();
    } catch (LONG code) {
        return code;
    }
    return 0;
}

// The text GetCounterTags writes into a buffer of 64 bytes.
std::string CounterText(CounterDriver& driver) {
    char text[64] = {};
    driver.GetCounterTags(sizeof text, text);
    return text;
}

class CounterTagsTest : public FreshMachine {};

TEST_F(CounterTagsTest, TextByModeAndTheCountersTheDriverHas) {
    struct TextCase {
        LONG mode;
        CounterTags present;
        bool received;  // the application queued 1763 = 41, 1770 = 7, 1771 = 100, 1772 = -5
        const char* text;
    };
    const TextCase cases[] = {
        {1, {}, true, "42,8,100,-5"},
        {1, {.counters = false}, true, "42"},
        {1, {.pageCounter = false}, true, "8,100,-5"},
        {1, {}, false, "1,1,0,0"},
        {2, {}, true, "3,4,5,6"},
        {3, {.pageCounter = false}, true, "4,5,6"},
        {2, {.pageCounter = false, .counters = false}, true, ""},
    };
    for (const TextCase& text : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << text.mode << ", expected " << text.text);
        CounterDriver driver(text.present);
        driver.Set(5777, text.mode);
        if (text.received) {
            driver.Receive(1763, 41);
            driver.Receive(1770, 7);
            driver.Receive(1771, 100);
            driver.Receive(1772, -5);
        }
        driver.SetCounters({3, 4, 5, 6});
        EXPECT_EQ(CounterText(driver), text.text);
    }
}

// The text is cut to the buffer's length, terminator included; nothing lies beyond it.
TEST_F(CounterTagsTest, TextIsCutToTheBuffer) {
    struct CutCase {
        WORD length;
        const char* text;  // null: the buffer stays untouched
    };
    const CutCase cases[] = {
        {8, "3,4,5,6"}, {7, "3,4,5,"}, {4, "3,4"}, {2, "3"}, {1, ""}, {0, nullptr},
    };
    for (const CutCase& cut : cases) {
        SCOPED_TRACE(cut.length);
        CounterDriver driver;
        driver.SetCounters({3, 4, 5, 6});
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        driver.GetCounterTags(cut.length, buffer);
        const size_t written = cut.text == nullptr ? 0 : std::strlen(cut.text) + 1;
        if (cut.text != nullptr) {
            EXPECT_STREQ(buffer, cut.text);
        }
        for (size_t index = written; index < sizeof buffer; ++index) {
            EXPECT_EQ(buffer[index], '#') << "byte " << index;
        }
    }
}

TEST_F(CounterTagsTest, WithoutTheCounterModeTagOrABufferTheParameterIsRefused) {
    CounterDriver withoutMode({.mode = false});
    char buffer[16] = {};
    EXPECT_EQ(ThrownBy([&] { withoutMode.GetCounterTags(sizeof buffer, buffer); }), PIX_ERR_PARAM);
    EXPECT_EQ(ThrownBy([&] { withoutMode.SetCounterTags("1,2,3,4"); }), PIX_ERR_PARAM);
    EXPECT_EQ(withoutMode.Counters(), (std::array<LONG, 4>{0, 0, 0, 0}));

    CounterDriver driver;
    EXPECT_EQ(ThrownBy([&] { driver.GetCounterTags(16, nullptr); }), PIX_ERR_PARAM);
    EXPECT_EQ(ThrownBy([&] { driver.SetCounterTags(nullptr); }), PIX_ERR_PARAM);
}

// Numbers go to the counters the driver has, in order, while numbers remain; a text that is not
// a comma-separated list of 32-bit decimal numbers changes nothing.
TEST_F(CounterTagsTest, SetParsesTheTextStrictly) {
    constexpr LONG Unset = 99;
    struct ParseCase {
        const char* text;
        LONG mode;
        CounterTags present;
        LONG code;
        std::array<LONG, 4> counters;  // 1412, 1770, 1771, 1772; -1 for a missing tag
    };
    const ParseCase cases[] = {
        {"5,6,7,8", 2, {}, 0, {5, 6, 7, 8}},
        {"5,6", 1, {}, 0, {5, 6, Unset, Unset}},
        {" 5 , -6 ,7,\t8,", 2, {}, 0, {5, -6, 7, 8}},
        {"5,6,7,8,9", 2, {}, 0, {5, 6, 7, 8}},
        {"5,6,7", 2, {.pageCounter = false}, 0, {-1, 5, 6, 7}},
        {"5,6,7", 2, {.counters = false}, 0, {5, -1, -1, -1}},
        {"", 2, {}, 0, {Unset, Unset, Unset, Unset}},
        {"5,6,7,8", 0, {}, 0, {Unset, Unset, Unset, Unset}},
        {"5,,6", 2, {}, PIX_ERR_PARAM, {Unset, Unset, Unset, Unset}},
        {",5", 2, {}, PIX_ERR_PARAM, {Unset, Unset, Unset, Unset}},
        {"5;6", 2, {}, PIX_ERR_PARAM, {Unset, Unset, Unset, Unset}},
        {"5,6x", 2, {}, PIX_ERR_PARAM, {Unset, Unset, Unset, Unset}},
        {"+5", 2, {}, PIX_ERR_PARAM, {Unset, Unset, Unset, Unset}},
        {"-", 2, {}, PIX_ERR_PARAM, {Unset, Unset, Unset, Unset}},
        {"1,2147483648", 2, {}, PIX_ERR_PARAM, {Unset, Unset, Unset, Unset}},
    };
    for (const ParseCase& parse : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << parse.text << "\" in mode " << parse.mode);
        CounterDriver driver(parse.present);
        driver.Set(5777, parse.mode);
        driver.SetCounters({Unset, Unset, Unset, Unset});
        EXPECT_EQ(ThrownBy([&] { driver.SetCounterTags(parse.text); }), parse.code);
        EXPECT_EQ(driver.Counters(), parse.counters);
    }
}

// The largest and smallest 32-bit counters survive a round trip through the text.
TEST_F(CounterTagsTest, SetTakesWhatGetWrites) {
    CounterDriver driver;
    driver.SetCounters({2147483647, -2147483647 - 1, 0, 12});
    const std::string text = CounterText(driver);
    driver.SetCounters({1, 1, 1, 1});
    driver.SetCounterTags(text.c_str());
    EXPECT_EQ(driver.Counters(), (std::array<LONG, 4>{2147483647, -2147483647 - 1, 0, 12}));
}

// Virtual milliseconds that `call` takes.
template <class Call>
std::uint64_t VirtualDuration(Call call) {
    const std::uint64_t start = Clock::NowMs();
    call();
    return Clock::NowMs() - start;
}

// While the scan thread keeps running, a set waits ten times half a second and is refused; a
// read in mode 1 does not wait, one in another mode waits as long and then reads the tags.
TEST_F(CounterTagsTest, ScanThreadThatKeepsRunningHoldsTheCountersForFiveSeconds) {
    CounterDriver driver;
    driver.SetCounters({3, 4, 5, 6});
    driver.SetScanThreadRunning(true);

    LONG code = 0;
    const std::uint64_t refused =
        VirtualDuration([&] { code = ThrownBy([&] { driver.SetCounterTags("7,8,9,10"); }); });
    EXPECT_EQ(code, PIX_ERR_PARAM);
    EXPECT_EQ(refused, 5000u);
    EXPECT_EQ(driver.Counters(), (std::array<LONG, 4>{3, 4, 5, 6}));

    driver.Set(5777, 2);
    std::string text;
    const std::uint64_t read = VirtualDuration([&] { text = CounterText(driver); });
    EXPECT_EQ(text, "3,4,5,6");
    EXPECT_EQ(read, 5000u);

    driver.Set(5777, 1);
    EXPECT_EQ(VirtualDuration([&] { text = CounterText(driver); }), 0u);
    EXPECT_EQ(text, "1,1,0,0");
}

// A scan thread that ends during the wait lets the set through at the next look.
TEST_F(CounterTagsTest, SetGoesThroughOnceTheScanThreadEnds) {
    CounterDriver driver;
    driver.SetScanThreadRunning(true);
    constexpr DWORD EndsAfter = 1200;
    const std::uint64_t start = Clock::NowMs();
    tovex::platform::TestThread scanEnd([&driver] {
        Sleep(EndsAfter);
        driver.SetScanThreadRunning(false);
    });
    EXPECT_EQ(ThrownBy([&] { driver.SetCounterTags("7,8,9,10"); }), 0);
    const std::uint64_t waited = Clock::NowMs() - start;
    scanEnd.join();
    // The looks come every half second: the first one after the end lets the set through.
    EXPECT_EQ(waited, 1500u);
    EXPECT_EQ(driver.Counters(), (std::array<LONG, 4>{7, 8, 9, 10}));
}

}  // namespace
