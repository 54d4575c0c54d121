// The binding of the low-level driver against the recording library: which libraries bind, which
// calls are refused without reaching the library and what they answer, the lost-device state,
// and the simulation answers on the test clock.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "files/CRegistryKey.h"
#include "lld/CQorLLD.h"
#include "lld/RecordingLLD.h"
#include "support/TemporaryMachine.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using qorvs_test::RecordingLLD;
using tovex::test::MachineTest;

namespace {

// Checks the CQorLLD binding from two sides: what each call answers, and which calls show up in
// the RecordingLLD's log. The recorder is made before Load and outlives the binding, so even the
// binding's last call can be recorded. TakeCalls hands over the log and empties it, so each
// comparison covers only the calls since the previous one. An empty log therefore shows that the
// binding, in a refusal, the lost state or simulation, answered by itself.
class LLDBindingTest : public MachineTest {
protected:
    // A binding of the recording library, driver and scanner initialised when asked.
    std::unique_ptr<CQorLLD> Bound(RecordingLLD& recorder, bool initialise) {
        auto lld = std::make_unique<CQorLLD>();
        EXPECT_TRUE(recorder.Loaded());
        EXPECT_TRUE(lld->Load(RecordingLLD::kPath));
        if (initialise) {
            EXPECT_EQ(lld->InitializeDriver(), 1);
            EXPECT_EQ(lld->InitializeScanner(), 1);
        }
        // Drops the set-up calls; otherwise the two initialise entries would stand in front of the
        // text a test expects.
        recorder.TakeCalls();
        return lld;
    }
};

TEST_F(LLDBindingTest, BindsTheWholeLibraryAndOneWithoutTheOptionalStopEntry) {
    {
        // The inner scope ends this binding and its recorder before the second recorder is made,
        // as both tests load from the same kPath.
        RecordingLLD recorder;
        CQorLLD lld;
        ASSERT_TRUE(lld.Load(RecordingLLD::kPath));
        EXPECT_EQ(lld.SetSwStopButton(), 1);
        EXPECT_EQ(recorder.TakeCalls(), "SetSwStopButton()\n");
    }
    RecordingLLD recorder(QORVSCAN_FIXTURE_LLD_NO_SWSTOP);
    CQorLLD lld;
    ASSERT_TRUE(lld.Load(RecordingLLD::kPath));
    // Without the entry the call answers 1 and reaches nothing.
    EXPECT_EQ(lld.SetSwStopButton(), 1);
    // The answer 1 is the same with and without the entry, so only the empty log tells the two
    // cases apart.
    EXPECT_EQ(recorder.TakeCalls(), "");
}

TEST_F(LLDBindingTest, RefusesALibraryWithoutARequiredEntryOrNoLibraryAtAll) {
    {
        RecordingLLD recorder(QORVSCAN_FIXTURE_LLD_NO_SOLENOID);
        CQorLLD lld;
        EXPECT_FALSE(lld.Load(RecordingLLD::kPath));
        // Given back whole: nothing of it stays bound, and a later load may try again.
        EXPECT_FALSE(lld.IsLoaded());
        // A call on the refused binding has to answer 0 by itself instead of going through entries
        // found before the missing one.
        EXPECT_EQ(lld.FindScannerEx("\\\\.\\usbscan0"), 0);
    }
    CQorLLD lld;
    EXPECT_FALSE(lld.Load("C:\\Program Files\\Varkon\\Nowhere\\KLDV3150.dll"));
    EXPECT_FALSE(lld.IsLoaded());
}

TEST_F(LLDBindingTest, RefusesCallsBeforeTheDriverAndTheScannerAreInitialised) {
    RecordingLLD recorder;
    auto lld = Bound(recorder, false);
    // The nines mark the buffer: the log at the end of the test shows GetADFMode(9,9,9,9), so the
    // refused call left the bytes alone.
    BYTE adf[4] = {9, 9, 9, 9};
    EXPECT_EQ(lld->GetADFMode(adf), 0);
    BYTE status = 0;
    EXPECT_EQ(lld->GetScannerStatus(&status), 0);
    // Not initialised: terminating is done already.
    EXPECT_EQ(lld->TerminateDriver(), 1);
    EXPECT_EQ(recorder.TakeCalls(), "");

    // Before InitializeScanner the last record handed over comes back, with 0.
    std::array<BYTE, 36> param{};
    param[0] = 0x2C;
    param[10] = 0xB0;
    EXPECT_EQ(lld->SetScanParameter(param.data()), 0);
    std::array<BYTE, 36> back{};
    // Filled with a value the record does not hold, so equality of all 36 bytes proves that
    // GetScanParameter wrote them although it answered 0.
    back.fill(0xEE);
    EXPECT_EQ(lld->GetScanParameter(back.data()), 0);
    EXPECT_EQ(back, param);
    EXPECT_EQ(recorder.TakeCalls(), "");

    ASSERT_EQ(lld->InitializeDriver(), 1);
    EXPECT_EQ(lld->GetADFMode(adf), 1);
    EXPECT_EQ(lld->ReadScan(0, nullptr, 0), 0);  // the scanner is not initialised yet
    ASSERT_EQ(lld->InitializeScanner(), 1);
    EXPECT_EQ(lld->GetScanParameter(back.data()), 1);
    // The refused SetScanParameter and ReadScan are missing here: a refused call is neither
    // forwarded nor made up for once the scanner is initialised.
    EXPECT_EQ(recorder.TakeCalls(),
              "InitializeDriver()\nGetADFMode(9,9,9,9)\nInitializeScanner()\nGetScanParameter()\n");
}

TEST_F(LLDBindingTest, ALostDeviceIsAnsweredWithoutTheLibraryUntilItIsFoundAgain) {
    RecordingLLD recorder;
    auto lld = Bound(recorder, true);
    recorder.Status(155);
    BYTE status = 0;
    ASSERT_EQ(lld->GetScannerStatus(&status), 1);
    EXPECT_EQ(status, 155);
    EXPECT_TRUE(lld->IsDeviceLost());
    EXPECT_EQ(recorder.TakeCalls(), "GetScannerStatus()\n");

    // The library would report 0 from now on, and the local byte is cleared too, so the 155 below
    // can only be the state the binding remembers.
    recorder.Status(0);
    status = 0;
    EXPECT_EQ(lld->GetScannerStatus(&status), 1);
    EXPECT_EQ(status, 155);
    BYTE adf[4] = {};
    EXPECT_EQ(lld->GetADFMode(adf), 1);
    // The feeder mode still answers 1 while the device is lost, with a fixed record in place of
    // the zeros passed in.
    EXPECT_EQ((std::array<BYTE, 4>{adf[0], adf[1], adf[2], adf[3]}),
              (std::array<BYTE, 4>{1, 1, 0, 0}));
    EXPECT_EQ(lld->SwitchSolenoid(1), 0);
    // Here the stop entry exists but the device is lost, so the answer is 0, unlike the 1 given
    // when the entry is missing.
    EXPECT_EQ(lld->SetSwStopButton(), 0);
    EXPECT_EQ(lld->StartScanEx(nullptr), 0);
    EXPECT_EQ(recorder.TakeCalls(), "");

    // The probe asks for the feeder; a failing probe keeps the state.
    recorder.Answer("GetADFMode", 0);
    // IsConnected has to reach the library even in the lost state, or the state could never end
    // this way; both probes appear in the log below.
    EXPECT_EQ(lld->IsConnected(), 0);
    EXPECT_TRUE(lld->IsDeviceLost());
    recorder.Answer("GetADFMode", 1);
    EXPECT_EQ(lld->IsConnected(), 1);
    EXPECT_FALSE(lld->IsDeviceLost());
    EXPECT_EQ(recorder.TakeCalls(), "GetADFMode(0,0,0,0)\nGetADFMode(0,0,0,0)\n");

    // FindScannerEx that succeeds clears the state as well.
    recorder.Status(155);
    ASSERT_EQ(lld->GetScannerStatus(&status), 1);
    ASSERT_TRUE(lld->IsDeviceLost());
    EXPECT_EQ(lld->FindScannerEx("\\\\.\\usbscan3"), 1);
    EXPECT_FALSE(lld->IsDeviceLost());
}

TEST_F(LLDBindingTest, TerminatesTheDriverWhenItGoes) {
    RecordingLLD recorder;
    auto lld = Bound(recorder, true);
    // Destroyed by hand while the recorder still lives, so that the call made on the way out can
    // be read from the log.
    lld.reset();
    EXPECT_EQ(recorder.TakeCalls(), "TerminateDriver()\n");
}

TEST_F(LLDBindingTest, SimulatedLampWarmsUpForFiveSecondsOnce) {
    tovex::platform::AutoAdvancingClock clock;
    RecordingLLD recorder;
    // The driver stays uninitialised, which shows that simulation answers without the steps the
    // real calls require.
    auto lld = Bound(recorder, false);
    lld->SetSimulation(true);
    BYTE lamp[14] = {};
    BYTE status = 0;
    // The first call starts the warm-up and answers 0; until it ends the status reads 164.
    EXPECT_EQ(lld->SetTPUMode(lamp), 0);
    ASSERT_EQ(lld->GetScannerStatus(&status), 1);
    EXPECT_EQ(status, 164);
    // Tests the exact limit: 4999 ms after the first call the lamp is still refused, and one more
    // makes 5000, when it is ready.
    tovex::platform::Clock::Advance(4999);
    EXPECT_EQ(lld->SetTPUMode(lamp), 0);
    tovex::platform::Clock::Advance(1);
    EXPECT_EQ(lld->SetTPUMode(lamp), 1);
    ASSERT_EQ(lld->GetScannerStatus(&status), 1);
    EXPECT_EQ(status, 0);
    // A further call must not start a second warm-up.
    EXPECT_EQ(lld->SetTPUMode(lamp), 1);
    EXPECT_EQ(recorder.TakeCalls(), "");
}

TEST_F(LLDBindingTest, SimulatedPageEndsAfterItsBlocks) {
    RecordingLLD recorder;
    auto lld = Bound(recorder, false);
    lld->SetSimulation(true);
    std::array<BYTE, 36> param{};
    param[0] = 200 & 0xFF;   // X resolution 200
    param[2] = 200;          // Y resolution 200
    // Words are stored low byte first: 2400 is 0x0960, so byte 8 gets 0x60 and byte 9 gets 0x09;
    // 1200 is 0x04B0, giving 0xB0 and 0x04.
    param[8] = 2400 & 0xFF;  // width 2400 units
    param[9] = 2400 >> 8;
    param[10] = 1200 & 0xFF;  // length 1200 units
    param[11] = 1200 >> 8;
    param[18] = 8;
    ASSERT_EQ(lld->SetScanParameter(param.data()), 1);
    ASSERT_EQ(lld->StartScanEx(nullptr), 1);
    // Starts at a value not expected below, so the 0 must have been written by GetScannerStatus.
    BYTE status = 0xFF;
    for (int block = 1; block <= 100; ++block)
        ASSERT_EQ(lld->ReadScan(0, nullptr, 0), 1);
    ASSERT_EQ(lld->GetScannerStatus(&status), 1);
    EXPECT_EQ(status, 0);
    // Read 101 still answers 1; the end of the page shows only in the status, which turns from 0
    // to 112.
    ASSERT_EQ(lld->ReadScan(0, nullptr, 0), 1);
    ASSERT_EQ(lld->GetScannerStatus(&status), 1);
    EXPECT_EQ(status, 112);

    // 200 pixels (2400 × 200 / 2400), 100 lines of 200 bytes.
    BYTE data[12] = {};
    ASSERT_EQ(lld->GetDataStatus(data), 1);
    EXPECT_EQ(data[0], 200);
    EXPECT_EQ(data[4], 100);
    // The shift binds tighter than the or, so this joins two bytes: 20000 is 0x4E20, 0x20 in byte
    // 8 and 0x4E in byte 9.
    EXPECT_EQ(data[8] | data[9] << 8, 20000);
    EXPECT_EQ(recorder.TakeCalls(), "");
}

TEST_F(LLDBindingTest, SimulatedChuteComesFromTheRegistry) {
    RecordingLLD recorder;
    auto lld = Bound(recorder, false);
    lld->SetSimulation(true);
    BYTE sensors = 0;
    EXPECT_EQ(lld->GetSensorStatus(&sensors), 0);  // no value
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser(CQorLLD::kSimulationKey), ERROR_SUCCESS);
    struct Case {
        DWORD value;
        BYTE sensors;
    };
    // The value changes under the same binding and the next call follows it, so it must not be
    // cached. The two answers, 63 and 55, differ only in the bit worth 8.
    for (const Case test : {Case{1, 63}, Case{0, 55}}) {
        ASSERT_EQ(key.SetDWORD(test.value, CQorLLD::kSimulationChuteValue), ERROR_SUCCESS);
        EXPECT_EQ(lld->GetSensorStatus(&sensors), 1);
        EXPECT_EQ(sensors, test.sensors);
    }
    EXPECT_EQ(recorder.TakeCalls(), "");
}

TEST_F(LLDBindingTest, SimulatedAbilityRecordNamesTheSimulatedScanner) {
    std::array<BYTE, 148> ability{};
    // Presets every byte to nonzero, so the string terminators, the zero high bytes and the final
    // 0 must come from WriteSimulatedAbility.
    ability.fill(0xAA);
    CQorLLD::WriteSimulatedAbility(ability.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ability.data())), "VARKON");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ability.data() + 12)), "Tovex");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ability.data() + 60)), "TOSHIBA2955");
    // Reads a word low byte first; 153 at offset 136, for instance, needs 0x99 there and 0 in the
    // byte after it.
    const auto word = [&](std::size_t offset) {
        return ability[offset] | ability[offset + 1] << 8;
    };
    EXPECT_EQ(word(84), 20400);
    EXPECT_EQ(word(86), 28062);
    EXPECT_EQ(word(92), 2400);
    EXPECT_EQ(word(96), 4800);
    EXPECT_EQ(word(102), 32);
    EXPECT_EQ(word(104), 4);
    EXPECT_EQ(ability[110], 1);
    EXPECT_EQ(word(136), 153);
    EXPECT_EQ(ability[147], 0);
}

}  // namespace
