// The panel and the chute over the recording library: keys kept for the driver's panel read and
// reported once, the panel answer within the caller's buffer, the sensor read, display pictures
// sent through the control thread with a repeat within 500 ms dropped, the STOP key that clears
// an error, the power key that wakes the scanner, and the chute's solenoid and pick-up roller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lld/LayerFixture.h"
#include "lld/TestLLDLayer.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

using qorvs_test::LayerFixture;
using qorvs_test::RecordingLLD;
using qorvs_test::TestLLDLayer;

namespace {

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The layer with the model's display pictures recorded.
class PictureLayer : public TestLLDLayer {
public:
    std::string pictures;
    ~PictureLayer() override { Terminate(); }

protected:
    void SetDefaultBitmap(int which) override { pictures += which != 0 ? "chute " : "ready "; }
};

class PanelTest : public LayerFixture<PictureLayer> {
protected:
    void SetUp() override {
        LayerFixture::SetUp();
        ASSERT_TRUE(layer_->Init());
    }
    void Start() {
        ASSERT_TRUE(layer_->SetScannerReady());
        recorder_->TakeCalls();
    }
    // A key press as the scanner reports it: byte 0 0x80 and the key's bit.
    void Press(int byte, BYTE mask) {
        std::vector<BYTE> record(16, 0);
        record[0] = 0x80;
        record[static_cast<std::size_t>(byte)] = mask;
        recorder_->Record("ReadPushButton", record);
    }
    void NoPress() { recorder_->Record("ReadPushButton", std::vector<BYTE>(16, 0)); }
    int ReadPanel(BYTE* buffer, DWORD length, DWORD transfer = 2, BYTE qualifierHigh = 0) {
        BYTE block[10] = {0x28, 0, 0x84, 0, qualifierHigh, 0, 0, 0, static_cast<BYTE>(transfer), 0};
        return layer_->OnReadPanelData(block, buffer, length);
    }
    int SendPicture(std::vector<BYTE> record, WORD qualifier = 100) {
        BYTE block[10] = {
            0x2A, 0, 0x84, 0, static_cast<BYTE>(qualifier >> 8), static_cast<BYTE>(qualifier)};
        return layer_->OnSendDisplayData(block, record.data(), static_cast<DWORD>(record.size()));
    }
    std::string SenseOf() {
        DWORD key = 0;
        WORD code = 0;
        layer_->Sense(CQorVirtualScan::DRIVER).GetSenseKeyAndCode(&key, &code);
        return std::to_string(key) + "/" + std::to_string(code >> 8) + "/" +
               std::to_string(code & 0xFF);
    }
};

TEST_F(PanelTest, AKeyIsReportedOnceToThePanelReadAndABatchStartDiscardsIt) {
    Start();
    struct Case {
        const char* name;
        int byte;
        BYTE mask;
        BYTE answer0;
        BYTE answer1;
    };
    const Case cases[] = {
        {"start", 2, 0x08, 0x80, 0x00}, {"stop", 2, 0x10, 0x40, 0x00}, {"up", 2, 0x02, 0x02, 0x00},
        {"down", 2, 0x04, 0x01, 0x00},  {"Ez1", 1, 0x01, 0x00, 0x80},  {"Ez2", 2, 0x01, 0x00, 0x40},
        {"Ez3", 1, 0x40, 0x00, 0x20},   {"a", 1, 0x20, 0x00, 0x10},    {"e", 1, 0x02, 0x00, 0x01},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Press(test.byte, test.mask);
        ASSERT_TRUE(layer_->ReadButtons());
        NoPress();
        BYTE answer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(ReadPanel(answer, sizeof answer), 0);
        EXPECT_EQ(answer[0], test.answer0);
        EXPECT_EQ(answer[1], test.answer1);
        EXPECT_EQ(answer[2], 0xEE);  // two bytes asked for, two written
        // Once: the next read finds no key and leaves the buffer alone.
        BYTE again[2] = {0xEE, 0xEE};
        EXPECT_EQ(ReadPanel(again, sizeof again), 0);
        EXPECT_EQ(again[0], 0xEE);
    }
    // A transfer length beyond the buffer: what fits, and -4996.
    Press(2, 0x08);
    ASSERT_TRUE(layer_->ReadButtons());
    BYTE small[1] = {};
    EXPECT_EQ(ReadPanel(small, sizeof small, 8), -4996);
    EXPECT_EQ(small[0], 0x80);
    // A batch start forgets what was pressed before it (the scanner's press taken once, as
    // the low-level driver's read takes it).
    Press(2, 0x08);
    ASSERT_TRUE(layer_->ReadButtons());
    NoPress();
    ASSERT_TRUE(layer_->InitializeScanImageThread());
    BYTE none[2] = {0xEE, 0xEE};
    EXPECT_EQ(ReadPanel(none, sizeof none), 0);
    EXPECT_EQ(none[0], 0xEE);
    // Qualifier 0x0100 answers at once.
    EXPECT_EQ(ReadPanel(nullptr, 0, 2, 1), 0);
}

// A press the low-level driver holds as the control thread starts (its key poll took it as the
// scanner was found) is kept for the driver's panel read, which needs no tick of the timer to
// see it, and is reported once.
TEST_F(PanelTest, APressHeldAsTheControlThreadStartsIsKeptForTheDriver) {
    Press(2, 0x08);
    Start();
    NoPress();
    // No tick has run: the control thread takes the message as it comes.
    BYTE answer[2] = {0xEE, 0xEE};
    EXPECT_EQ(ReadPanel(answer, sizeof answer), 0);
    EXPECT_EQ(answer[0], 0x80);
    EXPECT_EQ(answer[1], 0x00);
    BYTE again[2] = {0xEE, 0xEE};
    EXPECT_EQ(ReadPanel(again, sizeof again), 0);
    EXPECT_EQ(again[0], 0xEE);
}

TEST_F(PanelTest, TheSensorReadTellsTheFeederAndTheChute) {
    Start();
    BYTE block[10] = {0x28, 0, 0x8B};
    struct Case {
        const char* name;
        BYTE sensors;
        std::vector<BYTE> feeder;
        BYTE answer;
    };
    // Bit 0 a document, bit 3 the chute open; the buffer's other bits are kept.
    const Case cases[] = {
        {"a document in the feeder", 0x00, {1, 2, 0, 0}, 0xF1},
        {"an empty feeder", 0x00, {1, 1, 0, 0}, 0xF0},
        {"the chute open: a card always present", 0x08, {1, 1, 0, 0}, 0xF9},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The chute as the timer keeps it, with its sensor in agreement.
        recorder_->Record("GetSensorStatus", {test.sensors});
        layer_->SetChuteOpen(test.sensors != 0);
        recorder_->Record("GetADFMode", test.feeder);
        BYTE sensor[1] = {0xF0};
        EXPECT_EQ(layer_->OnReadSensorStatus(block, sensor, 1), 0);
        EXPECT_EQ(sensor[0], test.answer);
    }
    // No buffer, or a length of 0: an illegal request.
    EXPECT_EQ(layer_->OnReadSensorStatus(block, nullptr, 1), -4999);
    EXPECT_EQ(SenseOf(), "5/44/0");
    BYTE sensor[1] = {};
    EXPECT_EQ(layer_->OnReadSensorStatus(block, sensor, 0), -4999);
}

TEST_F(PanelTest, AnIdenticalPictureWithinHalfASecondIsNotSentAgain) {
    Start();
    std::vector<BYTE> picture(1285, 0);
    picture[0] = 1;
    picture[4] = 160;
    picture[100] = 0x5A;
    EXPECT_EQ(SendPicture(picture), 0);
    Sleep(300);
    EXPECT_EQ(SendPicture(picture), 0);
    Sleep(600);
    EXPECT_EQ(SendPicture(picture), 0);
    Sleep(100);
    const std::string calls = recorder_->TakeCalls();
    EXPECT_EQ(CountOf(calls, "SetBitmapData(1285)\nSetLCDBackLight(1)"), 2) << calls;
    // Another picture is sent at once.
    picture[100] = 0xA5;
    EXPECT_EQ(SendPicture(picture), 0);
    Sleep(100);
    EXPECT_EQ(CountOf(recorder_->TakeCalls(), "SetBitmapData(1285)"), 1);

    struct Case {
        const char* name;
        std::size_t size;
        WORD qualifier;
        int result;
        const char* sense;
    };
    const Case cases[] = {
        {"a record of 1284 bytes", 1284, 100, -4999, "5/26/0"},
        {"qualifier 1", 1285, 1, -4999, "5/36/0"},
        {"qualifier 0: nothing shown", 1285, 0, 0, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(SendPicture(std::vector<BYTE>(test.size, 1), test.qualifier), test.result);
        if (test.sense != nullptr)
            EXPECT_EQ(SenseOf(), test.sense);
    }
    Sleep(100);
    EXPECT_EQ(CountOf(recorder_->TakeCalls(), "SetBitmapData("), 0);
}

TEST_F(PanelTest, StopClearsAnErrorOnlyWithThePathClear) {
    Start();
    layer_->SetScanningError(103);
    // STOP with the sheet still at sensor B: the jam stays.
    Press(2, 0x10);
    recorder_->Record("GetSensorStatus", {0x00});
    Sleep(350);
    EXPECT_EQ(layer_->ScanningError(), 103);
    // The path clear: the error goes, here and for the other processes.
    recorder_->Record("GetSensorStatus", {0x02});
    Sleep(300);
    NoPress();
    EXPECT_EQ(layer_->ScanningError(), 0);
    EXPECT_EQ(SharedErrorWord().Read(), 0U);
    const std::string calls = recorder_->TakeCalls();
    EXPECT_NE(calls.find("InitializeScanner()\nGetSensorStatus()\nTestScanner(32,0,1,12)\n"
                         "SetUsbPowerOnStatus(0)\nGetSensorStatus()\nSwitchSolenoid(0)"),
              std::string::npos)
        << calls;
}

TEST_F(PanelTest, ThePowerKeyWakesAScannerInStandBy) {
    Start();
    // The lamp is on: the key is kept, nothing else happens.
    Press(2, 0x20);
    Sleep(350);
    NoPress();
    const std::string lampOn = recorder_->TakeCalls();
    EXPECT_NE(lampOn.find("TestScanner(6,0,0,0)"), std::string::npos);
    EXPECT_EQ(lampOn.find("TestScanner(1,1,0,0)"), std::string::npos);
    // In stand-by (TestScanner 6 answers 0) the kept key switches the lamp on.
    recorder_->Answer("TestScanner", 0);
    Sleep(300);
    recorder_->Answer("TestScanner", 1);
    const std::string calls = recorder_->TakeCalls();
    EXPECT_EQ(CountOf(calls, "TestScanner(6,0,0,0)\nTestScanner(1,1,0,0)\n"), 1) << calls;
    // Once woken, the key is gone.
    Sleep(600);
    EXPECT_EQ(CountOf(recorder_->TakeCalls(), "TestScanner(6,0,0,0)"), 0);
}

TEST_F(PanelTest, TheChuteMovesThePictureAndTheSolenoidAndTheRollerFollowsTheFeeder) {
    Start();
    EXPECT_EQ(layer_->pictures, "ready ");
    // The chute opens, then closes.
    recorder_->Record("GetSensorStatus", {0x08});
    Sleep(350);
    EXPECT_TRUE(layer_->IsChuteOpen());
    recorder_->Record("GetSensorStatus", {0x00});
    Sleep(300);
    EXPECT_FALSE(layer_->IsChuteOpen());
    EXPECT_EQ(layer_->pictures, "ready chute ready ");
    std::string calls = recorder_->TakeCalls();
    EXPECT_LT(calls.find("SwitchSolenoid(1)"), calls.find("SwitchSolenoid(0)")) << calls;
    // Documents in the feeder arm the roller; the feeder empty again sends the path back.
    recorder_->Record("GetADFMode", {1, 2, 0, 0});
    Sleep(300);
    EXPECT_TRUE(layer_->IsRollerArmed());
    recorder_->Record("GetADFMode", {1, 1, 0, 0});
    Sleep(300);
    EXPECT_FALSE(layer_->IsRollerArmed());
    calls = recorder_->TakeCalls();
    EXPECT_EQ(CountOf(calls, "SwitchSolenoid(0)"), 1) << calls;
}

TEST_F(PanelTest, ASecondProcessFindsTheSolenoidSetAndAFeederThatDoesNotAnswer) {
    // Another process of the user has set the solenoid: the chute is only read.
    SharedSolenoidWord().Write(1);
    Start();
    EXPECT_EQ(layer_->pictures, "");
    layer_.reset();
    // A feeder whose byte 0 comes back 0 is not connected (501).
    CloseSharedWords();
    recorder_->Record("GetADFMode", {0, 0, 0, 0});
    layer_ = std::make_unique<PictureLayer>();
    ASSERT_TRUE(layer_->Init());
    ASSERT_TRUE(layer_->SetScannerReady());
    EXPECT_EQ(layer_->ScanningError(), 501);
    // A scanner that does not initialise: its status, or the lock switch without one.
    layer_.reset();
    CloseSharedWords();
    recorder_->Answer("InitializeScanner", 0);
    layer_ = std::make_unique<PictureLayer>();
    ASSERT_TRUE(layer_->Init());
    ASSERT_TRUE(layer_->SetScannerReady());
    EXPECT_EQ(layer_->ScanningError(), 179);
}

}  // namespace

// A lost scanner reads as a stop press, kept for the driver. When the scanner is found again
// between the timer's status read that decided on the press and its keeping (the restart clears
// the keys from another thread), the press belongs to the lost scanner that is over with and
// would end the next batch before its first sheet: it is dropped. The recording library clears
// the keys inside the status read, which is where that restart falls.
TEST_F(PanelTest, ALostScannersStopPressIsDroppedWhenTheKeysWereClearedSinceItsStatusRead) {
    struct Case {
        const char* name;
        bool clearedMeanwhile;
        bool kept;
    };
    // The first read finds the scanner lost through the library's status, where the recording
    // library clears the keys; the later ones know it lost already.
    const Case cases[] = {
        {"the keys cleared between", true, false},
        {"nothing between", false, true},
    };
    ASSERT_NE(layer_->LLD()->InitializeDriver(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer_->ClearPendingKeys();
        recorder_->Fail("ReadPushButton", 1, 155);
        if (c.clearedMeanwhile) {
            recorder_->AtNextStatusRead(
                [](void* layer) { static_cast<PictureLayer*>(layer)->ClearPendingKeys(); },
                layer_.get());
        }
        EXPECT_TRUE(layer_->ReadButtons());
        EXPECT_EQ(layer_->HasPendingStopKey(), c.kept);
    }
}
