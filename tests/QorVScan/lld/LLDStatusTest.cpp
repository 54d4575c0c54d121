// Low-level statuses as sense data (the table and its reporters), the shared error word, and the
// lamp stand-by rules, on the low-level layer over the recording library without its control
// thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lld/LLDErrorSense.h"
#include "lld/LayerFixture.h"
#include "lld/TestLLDLayer.h"
#include "support/TemporaryMachine.h"

using qorvs_test::LayerClock;
using qorvs_test::LayerFixture;
using qorvs_test::RecordingLLD;
using qorvs_test::TestLLDLayer;

namespace {

// Follows a low-level status byte until it becomes sense data, then checks which lamp stand-by
// calls reach the library. The tests script a status on the recorder, call the layer directly and
// read the outcome from the scan-image queue, the DRIVER sense data, the shared error word or the
// call log. SenseOf is the common form for these comparisons, so one check covers key, code and
// diagnostic together. The stand-by tests instead write registry values first, because the layer
// takes its times from there.
struct SenseOf {
    DWORD key;
    WORD code;
    int diagnostic;
    bool operator==(const SenseOf&) const = default;
};

// Lets a failed comparison print readable values. The base of a stream persists, so it goes back
// to decimal before the diagnostic code, which the cases write in decimal.
std::ostream& operator<<(std::ostream& out, const SenseOf& sense) {
    return out << sense.key << "/" << std::hex << sense.code << std::dec << " (" << sense.diagnostic
               << ")";
}

SenseOf Read(CQorSenseData& sense) {
    SenseOf read{};
    sense.GetSenseKeyAndCode(&read.key, &read.code);
    read.diagnostic = sense.GetDiagnosticCode();
    return read;
}

TEST(LLDErrorSenseTable, MapsStatusesToSenseDataOrTheFallback) {
    struct Case {
        const char* name;
        BYTE status;
        bool found;
        SenseOf lookedUp;
        SenseOf reported;
    };
    // Status 0 is found and stays all zeros, while 112, 113 and 200 are not found and are reported
    // as 7/0x0102. For those three the empty lookedUp is never compared.
    const Case cases[] = {
        {"calibration refused", 7, true, {4, 0x8004, 3635}, {4, 0x8004, 3635}},
        {"carriage locked", 179, true, {4, 0x8004, 3638}, {4, 0x8004, 3638}},
        {"paper jam", 103, true, {3, 0x8000, 0}, {3, 0x8000, 0}},
        {"cover open", 104, true, {3, 0x8001, 0}, {3, 0x8001, 0}},
        {"scanner lost", 155, true, {7, 0x0103, 0}, {7, 0x0103, 0}},
        {"lamp error", 178, true, {3, 0x6000, 0}, {3, 0x6000, 0}},
        {"no image data looked up", 173, true, {0x0B, 0x8000, 0}, {0x0B, 0x8000, 0}},
        {"end of sheet, a row of zeros", 112, false, {}, {7, 0x0102, 0}},
        {"stop key, no row", 113, false, {}, {7, 0x0102, 0}},
        {"no row", 200, false, {}, {7, 0x0102, 0}},
        {"no error", 0, true, {0, 0, 0}, {0, 0, 0}},
    };
    EXPECT_EQ(LLDErrorSenseTable.size(), 53U);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // None of these starting values occurs in a found row, so a lookup that reports success
        // without writing its outputs fails the comparison.
        BYTE key = 0xFF;
        WORD code = 0xFFFF;
        int diagnostic = -1;
        EXPECT_EQ(LookUpLLDError(test.status, &key, &code, &diagnostic), test.found);
        if (test.found)
            EXPECT_EQ((SenseOf{key, code, diagnostic}), test.lookedUp);
        CQorSenseData sense;
        BuildLLDErrorSense(test.status, sense);
        EXPECT_EQ(Read(sense), test.reported);
    }
}

class LLDStatusTest : public LayerFixture<TestLLDLayer, LayerClock::Real> {
protected:
    void SetUp() override {
        LayerFixture::SetUp();
        ASSERT_TRUE(layer_->Init());
        ASSERT_EQ(layer_->LLD()->InitializeDriver(), 1);
        ASSERT_EQ(layer_->LLD()->InitializeScanner(), 1);
        // Empties the log of the two initialise calls, so the tests can compare it from their own
        // first call.
        recorder_->TakeCalls();
    }
    // The sense of the one error message on the scan-image queue.
    SenseOf QueuedError() {
        CQorMsg* message = nullptr;
        // A wait of 0 means the message must already be queued when the reporter returns. On an
        // empty queue the pointer stays null, the cast gives null too, and the failure below is
        // recorded.
        EXPECT_TRUE(layer_->ScanImageQueue().Pop(&message, 0));
        // The popped message belongs to the caller; the owner frees it on both ways out.
        std::unique_ptr<CQorMsg> owned(message);
        auto* error = dynamic_cast<CQorErrMsg*>(message);
        if (error == nullptr) {
            ADD_FAILURE() << "no error message";
            return {};
        }
        SenseOf sense = Read(error->Sense());
        // For a queued error the diagnostic code is taken from the message's extra value,
        // replacing the one Read found in the sense data.
        sense.diagnostic = error->GetExtra();
        return sense;
    }
    // Serves both roots: the configured stand-by time lies under the local machine, the start and
    // last times under the current user. It returns void because ASSERT_EQ needs that.
    void WriteStatusValue(HKEY root, const char* name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, tovexstatus::kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }
};

TEST_F(LLDStatusTest, ScanErrorsAreRememberedPublishedAndSent) {
    // No image data within the read wait reaches the driver as a paper jam.
    recorder_->Status(173);
    // The table maps 173 to 0x0B/0x8000, but here it is turned into 103 first, so the answer, the
    // message, the remembered error and the shared word all agree on the jam.
    EXPECT_EQ(layer_->GetLLDErrorAndSendMessage(), 103);
    EXPECT_EQ(QueuedError(), (SenseOf{3, 0x8000, 0}));
    EXPECT_EQ(layer_->ScanningError(), 103);
    EXPECT_EQ(SharedErrorWord().Read(), 103U);

    // The carriage lock carries its diagnostic code.
    recorder_->Status(179);
    EXPECT_EQ(layer_->GetLLDErrorAndSendMessage(), 179);
    EXPECT_EQ(QueuedError(), (SenseOf{4, 0x8004, 3638}));

    // A later virtual scanner of the same user starts with the error left behind.
    TestLLDLayer next;
    // This second layer has had no Init and has asked for no status, so the 179 must come from
    // what the first one published.
    EXPECT_EQ(next.ScanningError(), 179);
}

TEST_F(LLDStatusTest, TheStopKeyIsRememberedWithoutAMessageAndNoErrorDoesNothing) {
    recorder_->Status(113);
    EXPECT_EQ(layer_->GetLLDErrorAndSendMessage(), 113);
    EXPECT_EQ(layer_->ScanningError(), 113);
    // Unlike the errors above, the stop key stays within this layer: the shared word remains 0.
    EXPECT_EQ(SharedErrorWord().Read(), 0U);
    recorder_->Status(0);
    // Clears the remembered 113 by hand, so the 0 checked below shows that a status of 0 stores no
    // error.
    layer_->SetScanningError(0);
    EXPECT_EQ(layer_->GetLLDErrorAndSendMessage(), 0);
    EXPECT_EQ(layer_->ScanningError(), 0);
    CQorMsg* message = nullptr;
    // Nothing was popped before this, so the empty queue covers both the stop key and the status
    // 0.
    EXPECT_FALSE(layer_->ScanImageQueue().Pop(&message, 0));
}

TEST_F(LLDStatusTest, ACommandFailureSetsTheDriversSenseData) {
    struct Case {
        const char* name;
        BYTE status;
        SenseOf sense;
    };
    const Case cases[] = {
        {"calibration refused", 7, {4, 0x8004, 3635}},
        {"cover open", 104, {3, 0x8001, 0}},
        {"no row", 200, {7, 0x0102, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        recorder_->Status(test.status);
        // The sense object is shared by all rows; without the reset, the 3635 of the first could
        // still be there when the second expects 0.
        layer_->Sense(CQorVirtualScan::DRIVER).SetDiagnosticCode(0);
        // The answer is -4999 whatever the status; the cause is found only in the sense data.
        EXPECT_EQ(layer_->SetLLDErrorSense(), -4999);
        EXPECT_EQ(Read(layer_->Sense(CQorVirtualScan::DRIVER)), test.sense);
    }
    // A lost scanner also ends the driver, so that the next command finds it again.
    recorder_->TakeCalls();
    recorder_->Status(155);
    EXPECT_EQ(layer_->SetLLDErrorSense(), -4999);
    EXPECT_EQ(Read(layer_->Sense(CQorVirtualScan::DRIVER)), (SenseOf{7, 0x0103, 0}));
    EXPECT_EQ(recorder_->TakeCalls(), "GetScannerStatus()\nTerminateDriver()\n");
    EXPECT_FALSE(layer_->LLD()->IsDriverInitialized());
}

TEST_F(LLDStatusTest, TheStandbyTimeReachesTheScannerInStepsOfFourUpToAnHour) {
    struct Case {
        const char* name;
        DWORD configured;
        int sent;
    };
    // The time sent is rounded down to a multiple of four and capped at 60: 13 gives 12 and 230
    // gives 60. Both 0 and -1 are sent as 255.
    const Case cases[] = {
        {"230 minutes", 230, 60}, {"12 minutes", 12, 12},          {"13 minutes", 13, 12},
        {"never (0)", 0, 255},    {"never (-1)", 0xFFFFFFFF, 255},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteStatusValue(HKEY_LOCAL_MACHINE, tovexstatus::kStandbyTime, test.configured);
        layer_->SetLampTime(true);
        EXPECT_EQ(recorder_->TakeCalls(),
                  "TestScanner(32,0,1," + std::to_string(test.sent) + ")\n");
        // The layer keeps the configured time, 230 and not the 60 sent, since re-arming has to
        // work out what is left of the whole. 0xFFFFFFFF reads back as -1.
        EXPECT_EQ(layer_->StandbyTime(), static_cast<int>(test.configured));
    }
}

TEST_F(LLDStatusTest, ALongStandbyIsRearmedWithWhatIsLeftAtMostHourly) {
    WriteStatusValue(HKEY_LOCAL_MACHINE, tovexstatus::kStandbyTime, 230);
    // Takes over the 230 minutes without arming the lamp; a call sent here would show up in the
    // log of the first case.
    layer_->SetLampTime(false);
    const DWORD minute = 60000;
    struct Case {
        const char* name;
        DWORD startAgo;
        DWORD lastAgo;
        const char* calls;
    };
    // What is left is 230 minutes less the time since the start: 100 leaves 130, sent as 60; 209
    // leaves 21, sent as 20; 227 leaves 3, too little for a step of four. 3540001 ms is one past
    // 59 minutes, while 58 is too early. The last three rows use 100 minutes so that the interval
    // is not what decides them.
    const Case cases[] = {
        {"130 minutes left, re-armed 59 minutes ago", 100 * minute, 3540001,
         "InitializeScanner()\nTestScanner(32,0,1,60)\n"},
        {"re-armed 58 minutes ago", 100 * minute, 58 * minute, ""},
        {"3 minutes left", 227 * minute, 100 * minute, ""},
        {"the time is over", 231 * minute, 100 * minute, ""},
        {"21 minutes left", 209 * minute, 100 * minute,
         "InitializeScanner()\nTestScanner(32,0,1,20)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Taken anew for each row because real time passes. If the machine has run for less than
        // startAgo, the unsigned subtraction wraps, and subtracting the result from the tick count
        // still gives the right age.
        const DWORD now = GetTickCount();
        WriteStatusValue(HKEY_CURRENT_USER, tovexstatus::kStartTime, now - test.startAgo);
        WriteStatusValue(HKEY_CURRENT_USER, tovexstatus::kLastTime, now - test.lastAgo);
        layer_->KeepLampAlive();
        EXPECT_EQ(recorder_->TakeCalls(), test.calls);
    }
}

}  // namespace
