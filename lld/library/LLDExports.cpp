// The exports of KLDV3150.dll.org: each checks its arguments, hands the work to the engine and
// turns the outcome into 1 or 0 with a status byte. No exception crosses an export.
// TovexHeatRunState is our own addition, for lldtool and tests to follow a heat-run test.
#include <cstdio>
#include <string>

#include "KLDV3150.h"
#include "LLDRecords.h"
#include "engine/MultiScannerHeatRunTest.h"
#include "library/LLDLibrary.h"
#include "protocol/ControllerProtocol.h"
#include "tovex/modules.h"
#include "tovex/versioninfo.h"
#include "windows.h"

using tovex::lld::CLLDScanner;
using tovex::lld::LLDLibrary;
namespace lld = tovex::lld;

extern "C" {
const VS_FIXEDFILEINFO TovexVersionInfo = TovexFileVersion(0, 0, 8, 0, VFT_DLL);
}

namespace {

// Made when the library loads, gone when it unloads.
LLDLibrary gLibrary;

// A line for a debugger; without memory for it the line is left out (it is often written while
// an export answers a failure, which must not turn into an exception).
void DebugLine(const std::string& text) noexcept {
    try {
        // Joining the strings allocates and can throw; an exception that left this noexcept
        // function would end the process.
        OutputDebugStringA(("KLDV3150: " + text + "\n").c_str());
    } catch (...) {
    }
}

// The answer for bad arguments and caught exceptions alike: a debug line, then
// LLD_INVALID_PARAMETER as the status byte. The name is turned into a std::string before DebugLine
// is entered, outside that function's own try, so the joining needs a second one here.
int Refused(const char* name, const char* why) noexcept {
    try {
        DebugLine(std::string(name) + ": " + why);
    } catch (...) {
    }
    return gLibrary.Fail(lld::LLD_INVALID_PARAMETER);
}

// Runs an export's work on the engine; without one the call is refused.
template <class Work>
int OnEngine(const char* name, Work work) {
    // The try spans the lookup, the ExportCall and the work itself, so whatever the engine throws
    // ends as a refusal with LLD_INVALID_PARAMETER and not as an exception in the caller's
    // program.
    try {
        CLLDScanner* engine = gLibrary.Engine();
        if (engine == nullptr)
            return Refused(name, "called before FindScannerEx or InitializeDriver");
        // The object needs its name: an unnamed temporary would be destroyed at the semicolon,
        // before the work starts. Named, it lives until the work's result has been computed.
        const CLLDScanner::ExportCall call(*engine);
        return work(*engine);
    } catch (...) {
        return Refused(name, "failed");
    }
}

// Views the caller's raw bytes as a record of fixed size without copying them. Nothing here can
// check the buffer: the caller of the export must supply at least Size bytes, and each export must
// rule out null before it comes here.
template <std::size_t Size>
std::span<BYTE, Size> Record(BYTE* bytes) {
    return std::span<BYTE, Size>(bytes, Size);
}

// For engine calls that only say done or not done. A failure is reported as
// LLD_REGISTER_READ_FAILED even when the work was a write, as in WriteRegister or SetSecondGamma.
int Result(CLLDScanner& engine, bool done) {
    return done ? 1 : engine.Fail(lld::LLD_REGISTER_READ_FAILED);
}

}  // namespace

// Defined here and not in LLDLibrary.cpp because gLibrary sits in this file's unnamed namespace
// and cannot be named from elsewhere.
LLDLibrary& LLDLibrary::Instance() {
    return gLibrary;
}

// The library's detach, at its last FreeLibrary and before its static objects go: what runs on
// threads of its own (the heat-run test, the engine's key polling) ends here, while the
// system's loader is not yet locked for the unload (a thread that starts or ends during the
// unload waits for that lock, so waiting for it from a static destructor would hang).
extern "C" TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Thread attach and detach, and the process attach, need no work and fall through to TRUE.
    if (reason == DLL_PROCESS_DETACH) {
        try {
            // The heat-run test has engines of its own, so destroying the library's engine would
            // not end it; it has to be abandoned separately.
            lld::HeatRunTest::Instance().Abandon();
            gLibrary.DestroyEngine();
        } catch (...) {
            DebugLine("the detach failed");
        }
    }
    // On process attach the system takes FALSE as a failed load, so this must stay TRUE for the
    // library to load at all.
    return TRUE;
}

// --- Life cycle and identity ---

int WINAPI FindScannerEx(const char* devicePath) {
    // Opens the port, makes sure an engine exists, then asks that engine whether the device is the
    // expected one. After a mismatch the port is closed but the engine stays, so later exports
    // still find an engine.
    try {
        if (devicePath == nullptr)
            return Refused("FindScannerEx", "no device path");
        // With an engine, its polling thread must not see the port change under it.
        CLLDScanner* engine = gLibrary.Engine();
        // An existing engine must do the reopening itself; only without one is the library's port
        // opened directly.
        if (!(engine != nullptr ? engine->ReopenPort(devicePath)
                                : gLibrary.Port().Open(devicePath)))
            return 0;
        // Returns the engine already there, or builds the first one. Coming after the open, it
        // makes no new engine for a port that failed to open.
        engine = &gLibrary.EngineCreated();
        if (engine->IdentityMatches())
            return 1;
        engine->ClosePort();
        return 0;
    } catch (...) {
        return Refused("FindScannerEx", "failed");
    }
}

// Makes the engine itself if FindScannerEx has not been called, so it can be the first call a
// program makes; it does not open the port here.
int WINAPI InitializeDriver(void) {
    try {
        CLLDScanner& engine = gLibrary.EngineCreated();
        // The answer is kept until the version has been compared, so a wrong version is reported
        // even when the profile has no init part.
        const bool hasInit = engine.Profile().ApplyInit();
        if (engine.Profile().Value("Version", 0) != gLibrary.VersionNumber()) {
            // The status byte is set only after the message box has returned.
            MessageBoxA(nullptr, "Version Error", "Warning", MB_OK);
            return engine.Fail(lld::LLD_VERSION_MISMATCH);
        }
        // A missing init part gives 0 without this line setting a status byte.
        return hasInit ? 1 : 0;
    } catch (...) {
        return Refused("InitializeDriver", "failed");
    }
}

// The engine's own return value goes to the caller unchanged; only a missing engine or an
// exception is answered here.
int WINAPI InitializeScanner(void) {
    return OnEngine("InitializeScanner",
                    [](CLLDScanner& engine) { return engine.InitializeScannerCore(); });
}

// Answers 1 in every case, also when there is no engine to destroy. The port object belongs to the
// library and outlives the engine. Exports that go through OnEngine are refused from here on,
// until FindScannerEx or InitializeDriver makes a new engine.
int WINAPI TerminateDriver(void) {
    try {
        gLibrary.DestroyEngine();
    } catch (...) {
        DebugLine("TerminateDriver failed");
    }
    return 1;
}

// Collects the figures source by source: the profile answers for the source last selected, so each
// SelectSource must come before the Value calls that depend on it. The selection is left at the
// last source chosen and is not put back.
int WINAPI GetScannerAbilityEx(BYTE* ability) {
    return OnEngine("GetScannerAbilityEx", [&](CLLDScanner& engine) {
        if (ability == nullptr)
            return Refused("GetScannerAbilityEx", "no record");
        lld::LLDProfile& profile = engine.Profile();
        // The library's own texts and figures; the fields it does not write keep the caller's.
        lld::LLDAbility fields;
        fields.libraryVersion = gLibrary.VersionText();
        fields.interfaceName = engine.UsbRegisters().HighSpeed() ? "USB2.0" : "USB1.1";
        profile.SelectSource(1);
        // The profile's values are 32 bits wide and the record's fields 16: a value above 32767
        // would wrap, 40000 becoming -25536.
        fields.flatbedWidth = static_cast<std::int16_t>(profile.Value("Window", 2));
        fields.flatbedLength = static_cast<std::int16_t>(profile.Value("Window", 3));
        fields.unitDpi = static_cast<std::int16_t>(profile.Value("UnitDpi", 0));
        fields.highestGreyDpi = static_cast<std::int16_t>(profile.Value("GrayDpi", 0));
        fields.highestColourDpi = static_cast<std::int16_t>(profile.Value("ColorDpi", 0));
        // Read while source 1 is still selected, before the branches below select another. The
        // value is a set of bits: 3 has bit 2 but neither bit of 0x0C, so the feeder's size is
        // filled in and the transparency resolution is not; 15 leads to both.
        const std::int32_t sources = profile.Value("Source", 0);
        if ((sources & 2) != 0) {
            profile.SelectSource(2);
            fields.feederWidth = static_cast<std::int16_t>(profile.Value("Window", 2));
            fields.feederLength = static_cast<std::int16_t>(profile.Value("Window", 3));
        }
        // Either of the two bits is enough; both lead to the same selection, 12.
        if ((sources & 0x0C) != 0) {
            profile.SelectSource(12);  // without a TMA section the one before stays
            fields.transparencyColourDpi = static_cast<std::int16_t>(profile.Value("ColorDpi", 0));
        }
        // The caller's record is first touched here, after all profile reads, so an exception on
        // the way leaves it as it was.
        fields.Write(Record<lld::LLDAbility::kSize>(ability));
        return 1;
    });
}

// Bypasses OnEngine, so it also answers before an engine exists; the byte then comes from the
// library itself. A null pointer is itself a refusal and replaces the status that the caller meant
// to read.
int WINAPI GetScannerStatus(BYTE* status) {
    if (status == nullptr)
        return Refused("GetScannerStatus", "no byte");
    *status = gLibrary.Status();
    return 1;
}

// --- Scan set-up, calibration and reading: the scan road ---

int WINAPI SetScanParameter(BYTE* scanParam) {
    return OnEngine("SetScanParameter", [&](CLLDScanner& engine) {
        if (scanParam == nullptr)
            return Refused("SetScanParameter", "no record");
        // The 36 bytes are decoded into a value first, so the engine works on fields and not on
        // the caller's memory.
        return engine.SetScanParameter(
            lld::LLDScanParam::Read(Record<lld::LLDScanParam::kSize>(scanParam)));
    });
}

// Does not hand back the parameters set before: it updates a single flag in the caller's record
// and leaves the other bytes alone.
int WINAPI GetScanParameter(BYTE* scanParam) {
    return OnEngine("GetScanParameter", [&](CLLDScanner& engine) {
        if (scanParam == nullptr)
            return Refused("GetScanParameter", "no record");
        bool supported = false;
        // Asked before the record is touched, so a failed query leaves the caller's flags
        // unchanged.
        if (!engine.QueryAutoPowerOff(supported))
            return engine.Fail(lld::LLD_REGISTER_READ_FAILED);
        BYTE& flags = scanParam[lld::LLDScanParam::kFlagsOffset];
        // The bit is set or cleared explicitly, since the caller's byte may hold either value; the
        // other flags in the byte are kept.
        flags = supported ? flags | lld::LLDScanParam::kAutoPowerOffSupportedBit
                          : flags & ~lld::LLDScanParam::kAutoPowerOffSupportedBit;
        return 1;
    });
}

// Resets nothing and leaves the status byte alone; it answers 1 even without an engine.
int WINAPI ResetScannerParameter(int) {
    return 1;
}

// The resolution argument is not used: level 3 calibrates for the scan parameters in force.
int WINAPI DoCalibration(BYTE source, BYTE level, WORD) {
    return OnEngine("DoCalibration",
                    [&](CLLDScanner& engine) { return engine.DoCalibrationCore(source, level); });
}

int WINAPI GetCalibrationStatus(BYTE* status) {
    return OnEngine("GetCalibrationStatus", [&](CLLDScanner& engine) {
        if (status == nullptr)
            return Refused("GetCalibrationStatus", "no answer byte");
        // The engine writes the answer straight into the caller's byte through a reference, hence
        // the null check first.
        return engine.CalibrationStatusCore(*status);
    });
}

int WINAPI StartScan(void) {
    // StartScan passes true and StartScanEx false; apart from the direction check this flag is all
    // that separates the two.
    return OnEngine("StartScan", [](CLLDScanner& engine) { return engine.StartScanCore(true); });
}

int WINAPI StartScanEx(BYTE* direction) {
    // Checked before the engine is looked up, so a bad direction is reported as such even when no
    // engine exists. The direction serves only this check and is not passed on.
    if (!lld::StartDirectionAccepted(direction))
        return Refused("StartScanEx", "direction byte 0 must be 0");
    return OnEngine("StartScanEx", [](CLLDScanner& engine) { return engine.StartScanCore(false); });
}

int WINAPI ReadScan(int, BYTE* buffer, int length) {
    return OnEngine("ReadScan", [&](CLLDScanner& engine) {
        // The length must be tested while it is still signed: -1 cast to 32 unsigned bits would
        // ask for 4294967295 bytes.
        if (buffer == nullptr || length <= 0)
            return Refused("ReadScan", "no buffer or no length");
        return engine.ReadScan(buffer, static_cast<std::uint32_t>(length));
    });
}

int WINAPI DuplexReadScan(int, BYTE* front, int length, BYTE* back) {
    return OnEngine("DuplexReadScan", [&](CLLDScanner& engine) {
        if (front == nullptr || back == nullptr || length <= 0)
            return Refused("DuplexReadScan", "no buffer or no length");
        // A single length is handed on together with both buffers, front and back.
        return engine.DuplexReadScan(front, static_cast<std::uint32_t>(length), back);
    });
}

int WINAPI StopScan(void) {
    return OnEngine("StopScan", [](CLLDScanner& engine) {
        // With an engine but no scan running this is a success that sends nothing. Without an
        // engine OnEngine refuses the call, whereas StopScanEx answers 1.
        return engine.ScanRunning() ? engine.StopScanCore() : 1;
    });
}

int WINAPI StopScanEx(BYTE* direction) {
    // Comes first, so a wrong direction is refused even when there is nothing to stop.
    if (!lld::StopDirectionAccepted(direction))
        return Refused("StopScanEx", "direction byte 1 must be 0");
    CLLDScanner* engine = gLibrary.Engine();
    // Nothing running: nothing to stop, and nothing is sent.
    if (engine == nullptr || !engine->ScanRunning())
        return 1;
    // OnEngine fetches the engine again and sets up the ExportCall that the check above did
    // without.
    return OnEngine("StopScanEx", [](CLLDScanner& running) { return running.StopScanCore(); });
}

int WINAPI GetDataStatus(BYTE* dataStatus) {
    return OnEngine("GetDataStatus", [&](CLLDScanner& engine) {
        if (dataStatus == nullptr)
            return Refused("GetDataStatus", "no record");
        lld::LLDDataStatus status;
        // The record is built in a local and encoded in a second step; each step can fail on its
        // own, and the caller's bytes are not touched before the first has succeeded.
        if (!engine.FillDataStatus(status))
            return Refused("GetDataStatus", "no scan parameters set, or a size beyond 32 bits");
        if (!status.Write(Record<lld::LLDDataStatus::kSize>(dataStatus)))
            return Refused("GetDataStatus", "a size beyond 32 bits");
        return 1;
    });
}

int WINAPI SetTPUMode(BYTE* lampParam) {
    return OnEngine("SetTPUMode", [&](CLLDScanner& engine) {
        if (lampParam == nullptr)
            return Refused("SetTPUMode", "no record");
        // The engine receives a writable view of the caller's own bytes, not a decoded copy as in
        // SetScanParameter.
        return engine.SetLampMode(Record<lld::LLDLampParam::kSize>(lampParam));
    });
}

// Fills in only the second-path byte of the lamp record; the rest stays as the caller had it.
int WINAPI GetTPUMode(BYTE* lampParam) {
    return OnEngine("GetTPUMode", [&](CLLDScanner& engine) {
        if (lampParam == nullptr)
            return Refused("GetTPUMode", "no record");
        std::uint8_t status = 0;
        if (!engine.Registers().Read(tovex::protocol::kRegisterStatus, &status))
            return engine.Fail(lld::LLD_REGISTER_READ_FAILED);
        // While the motor runs, the path is not queried and the caller gets LLD_MOTOR_RUNNING.
        if ((status & tovex::protocol::kStatusMotorRunningBit) != 0)
            return engine.Fail(lld::LLD_MOTOR_RUNNING);
        const auto secondPath = engine.SecondPathSelected();
        // The result is an optional: empty means the read failed, while a held false is a valid
        // answer. That is why it is tested here and dereferenced below.
        if (!secondPath)
            return engine.Fail(lld::LLD_REGISTER_READ_FAILED);
        lampParam[lld::LLDLampParam::kSecondPathOffset] = *secondPath ? 1 : 0;
        return 1;
    });
}

int WINAPI GetADFMode(BYTE* adfParam) {
    return OnEngine("GetADFMode", [&](CLLDScanner& engine) {
        if (adfParam == nullptr)
            return Refused("GetADFMode", "no record");
        return engine.FeederState(Record<lld::LLDAdfParam::kSize>(adfParam));
    });
}

int WINAPI SetAGData(BYTE* agData) {
    return OnEngine("SetAGData", [&](CLLDScanner& engine) {
        if (agData == nullptr)
            return Refused("SetAGData", "no record");
        // Kept in the engine only, so TerminateDriver discards it. GetAGData does not read it
        // back.
        engine.AGData() = lld::LLDAGData::Read(Record<lld::LLDAGData::kSize>(agData));
        return 1;
    });
}

// Answers with a fixed record, not with what SetAGData stored, and therefore needs no engine.
int WINAPI GetAGData(BYTE* agData) {
    if (agData == nullptr)
        return Refused("GetAGData", "no record");
    lld::LLDAGData::FixedAnswer().Write(Record<lld::LLDAGData::kSize>(agData));
    return 1;
}

int WINAPI SetSecondGamma(const WORD* table, BYTE channel, int) {
    return OnEngine("SetSecondGamma", [&](CLLDScanner& engine) {
        // Channels 0 to 4 are accepted. The table has no length argument: the caller must supply
        // 65536 words, which is 131072 bytes.
        if (table == nullptr || channel > 4)
            return Refused("SetSecondGamma", "no table or no such channel");
        return Result(
            engine, engine.SetGamma(std::span<const std::uint16_t, 65536>(table, 65536), channel));
    });
}

// --- Keys, display, power and mechanics ---

int WINAPI ReadPushButton(BYTE* buttonInfo) {
    return OnEngine("ReadPushButton", [&](CLLDScanner& engine) {
        // Must stay ahead of TakePendingKey, so that a call with nowhere to put the key does not
        // take it.
        if (buttonInfo == nullptr)
            return Refused("ReadPushButton", "no record");
        lld::LLDButtonInfo::Fill(Record<lld::LLDButtonInfo::kSize>(buttonInfo),
                                 engine.TakePendingKey());
        return 1;
    });
}

int WINAPI SetSwStopButton(void) {
    return OnEngine("SetSwStopButton", [](CLLDScanner& engine) {
        engine.RequestStop();
        return 1;
    });
}

// The length argument is ignored: a full picture record is read from the buffer whatever the
// caller passes.
int WINAPI SetBitmapData(BYTE* bitmap, int) {
    return OnEngine("SetBitmapData", [&](CLLDScanner& engine) {
        if (bitmap == nullptr)
            return Refused("SetBitmapData", "no picture");
        // Outside raw mode the motor outputs are idled before the picture is sent; in raw mode
        // that step is left out.
        if (!engine.RawMode())
            engine.IdleMotorOutputs();
        return engine.ShowPicture(Record<lld::LLDBitmapData::kSize>(bitmap)) ? 1 : 0;
    });
}

int WINAPI SetLCDBackLight(int on) {
    return OnEngine("SetLCDBackLight", [&](CLLDScanner& engine) {
        // Refused during a scan with a plain 0; this line sets no status byte.
        if (engine.Scanning())
            return 0;
        return engine.SetBackLight(on != 0) ? 1 : 0;
    });
}

int WINAPI GetUsbPowerOnStatus(BYTE* on) {
    return OnEngine("GetUsbPowerOnStatus", [&](CLLDScanner& engine) {
        if (on == nullptr)
            return Refused("GetUsbPowerOnStatus", "no byte");
        bool powerOn = false;
        // The query fills a local, so the caller's byte changes only on success.
        if (!engine.QueryPowerOnWithPc(powerOn))
            return 0;
        *on = powerOn ? 1 : 0;
        return 1;
    });
}

// Only positive values switch on: -1 means off here and in SetPowerControl, but on in
// SetLCDBackLight and SwitchSolenoid, which test for nonzero.
int WINAPI SetUsbPowerOnStatus(int on) {
    return OnEngine("SetUsbPowerOnStatus",
                    [&](CLLDScanner& engine) { return engine.SetPowerOnWithPc(on > 0) ? 1 : 0; });
}

int WINAPI SetPowerControl(int on) {
    return OnEngine("SetPowerControl",
                    [&](CLLDScanner& engine) { return engine.SetAutoPowerOff(on > 0) ? 1 : 0; });
}

int WINAPI GetSensorStatus(BYTE* sensors) {
    return OnEngine("GetSensorStatus", [&](CLLDScanner& engine) {
        if (sensors == nullptr)
            return Refused("GetSensorStatus", "no byte");
        // Five separate queries, made one after another, so the byte is not a picture of a single
        // instant.
        const auto sensorB = engine.SensorBNoSheet();
        const auto documentSet = engine.DocumentSet();
        const auto secondPath = engine.SecondPathSelected();
        const auto sensorA = engine.SensorANoSheet();
        const auto home = engine.HomeSensor();
        // Each test asks whether a value was obtained, not whether it is true. One failed query
        // fails the whole call and leaves the caller's byte alone, so a missing sensor cannot pass
        // for a cleared bit.
        if (!sensorB || !documentSet || !secondPath || !sensorA || !home)
            return engine.Fail(lld::LLD_REGISTER_READ_FAILED);
        namespace bits = lld::sensor_byte;
        *sensors = static_cast<BYTE>(
            (*sensorB ? bits::kNoSheetAtSensorB : 0) | (*documentSet ? bits::kDocumentSet : 0) |
            (*secondPath ? bits::kSecondPathOpen : 0) | (*sensorA ? bits::kNoSheetAtSensorA : 0) |
            (*home ? bits::kCarriageAtHome : 0));
        return 1;
    });
}

int WINAPI SwitchSolenoid(int up) {
    return OnEngine("SwitchSolenoid",
                    [&](CLLDScanner& engine) { return engine.SwitchSolenoid(up != 0) ? 1 : 0; });
}

int WINAPI MoveCarriage(int distance) {
    return OnEngine("MoveCarriage",
                    [&](CLLDScanner& engine) { return engine.MoveAndWait(distance) ? 1 : 0; });
}

int WINAPI MoveCarriageEx(int distance, int gamma, int minimumSpeed, int speed) {
    return OnEngine("MoveCarriageEx", [&](CLLDScanner& engine) {
        return engine.MoveWithSpeeds(distance, gamma, minimumSpeed, speed) ? 1 : 0;
    });
}

// The first byte picks the operation and the others are its arguments. Operations not listed are
// answered with 1 and do nothing, though all but 0 need an engine.
int WINAPI TestScanner(BYTE op, BYTE b, BYTE c, BYTE d) {
    if (op == 0) {
        // The heat-run test has engines of its own: it needs none of the library's.
        try {
            return lld::HeatRunTest::Instance().StartOrStop(c, d);
        } catch (...) {
            return Refused("TestScanner", "the heat-run test failed to start");
        }
    }
    return OnEngine("TestScanner", [&](CLLDScanner& engine) {
        switch (op) {
            case 1:
                // Only b == 1 lights the lamp; any other value, not just 0, turns it off.
                return Result(engine, b == 1 ? engine.LampOn() : engine.LampOff());
            case 6: {
                const auto lamp = engine.LampSignal();
                // Gives 0 only for a lamp that was read as off; an empty result counts like a lit
                // lamp.
                return !lamp || *lamp ? 1 : 0;
            }
            case 32:
                // c chooses between the fixed argument -1 and the caller's d. As d is a byte, 0 to
                // 255, it can never be mistaken for -1.
                if (c == 0)
                    return engine.KeepStandby(-1) ? 1 : 0;
                if (c == 1)
                    return engine.KeepStandby(d) ? 1 : 0;
                return 1;
            default:
                return 1;
        }
    });
}

// The flag lies above the state values, so both fit in one number: 0x100 is running, 0 idle, 2
// finished with its thread gone. State 0 alone could not tell idle from running.
int WINAPI TovexHeatRunState(void) {
    const lld::HeatRunTest& test = lld::HeatRunTest::Instance();
    return test.State() | (test.ThreadRuns() ? kldv3150::kHeatRunThreadRuns : 0);
}

int WINAPI SpecialFuntionAPI(int function) {
    return OnEngine("SpecialFuntionAPI", [&](CLLDScanner& engine) {
        // Function 1 is the only one with an effect; other numbers are accepted and ignored.
        if (function == 1)
            return Result(engine, engine.SetRawMode());
        return 1;
    });
}

int WINAPI ReadRegister(int reg, BYTE* value) {
    return OnEngine("ReadRegister", [&](CLLDScanner& engine) {
        // The range must be checked before the cast to eight bits, where register 256 would become
        // register 0.
        if (value == nullptr || reg < 0 || reg > 0xFF)
            return Refused("ReadRegister", "no byte or no such register");
        return Result(engine, engine.Registers().Read(static_cast<std::uint8_t>(reg), value));
    });
}

int WINAPI WriteRegister(int reg, BYTE* value) {
    return OnEngine("WriteRegister", [&](CLLDScanner& engine) {
        if (value == nullptr || reg < 0 || reg > 0xFF)
            return Refused("WriteRegister", "no byte or no such register");
        return Result(engine,
                      engine.Registers().SetAndWrite(static_cast<std::uint8_t>(reg), *value));
    });
}

// --- Entry points that do nothing ---

int WINAPI InitialButton(int) {
    // Like the exports that follow, it answers 1 without looking at its arguments, needing an
    // engine or changing the status byte.
    return 1;
}
int WINAPI SetFirstGamma(void*, int, int) {
    return 1;
}
int WINAPI SetMaskingTable(void*) {
    return 1;
}
// Success here does not mean data: the caller's memory is left unwritten, as in GetShadingData and
// ReadDRAM.
int WINAPI GetCarriagePosition(void*) {
    return 1;
}
int WINAPI GetShadingData(void*, int, int, int, int, int) {
    return 1;
}
int WINAPI SetShadingData(void*, int, int, int, int, int) {
    return 1;
}
int WINAPI ReadDRAM(void*, int) {
    return 1;
}
int WINAPI WriteDRAM(void*, int) {
    return 1;
}

// Callers that bind by number depend on these pairs, so an existing ordinal must stay with its
// name. TovexHeatRunState has no entry here. The pair of 0 and nullptr closes the table and must
// stay last.
extern "C" const TovexOrdinalEntry TovexOrdinalTable[] = {
    {1, "GetScanParameter"},
    {2, "SetSwStopButton"},
    {3, "SwitchSolenoid"},
    {4, "DoCalibration"},
    {5, "DuplexReadScan"},
    {6, "FindScannerEx"},
    {7, "GetADFMode"},
    {8, "GetAGData"},
    {9, "GetCalibrationStatus"},
    {10, "GetCarriagePosition"},
    {11, "GetDataStatus"},
    {12, "GetScannerAbilityEx"},
    {13, "GetScannerStatus"},
    {14, "GetSensorStatus"},
    {15, "GetShadingData"},
    {16, "GetTPUMode"},
    {17, "GetUsbPowerOnStatus"},
    {18, "InitialButton"},
    {19, "InitializeDriver"},
    {20, "InitializeScanner"},
    {21, "MoveCarriage"},
    {22, "MoveCarriageEx"},
    {23, "ReadDRAM"},
    {24, "ReadPushButton"},
    {25, "ReadRegister"},
    {26, "ReadScan"},
    {27, "ResetScannerParameter"},
    {28, "SetAGData"},
    {29, "SetBitmapData"},
    {30, "SetFirstGamma"},
    {31, "SetLCDBackLight"},
    {32, "SetMaskingTable"},
    {33, "SetPowerControl"},
    {34, "SetScanParameter"},
    {35, "SetSecondGamma"},
    {36, "SetShadingData"},
    {37, "SetTPUMode"},
    {38, "SetUsbPowerOnStatus"},
    {39, "SpecialFuntionAPI"},
    {40, "StartScan"},
    {41, "StartScanEx"},
    {42, "StopScan"},
    {43, "StopScanEx"},
    {44, "TerminateDriver"},
    {45, "TestScanner"},
    {46, "WriteDRAM"},
    {47, "WriteRegister"},
    {0, nullptr},
};
