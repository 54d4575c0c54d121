// CQorLLD: binding, refusals, flags and the simulation answers.
#include "lld/CQorLLD.h"

#include <cstring>
#include <span>

#include "LLDStatus.h"
#include "base/ByteFields.h"
#include "files/CRegistryKey.h"
#include "files/LoadSharedLibrary.h"
#include "helpers/CSectionLock.h"

namespace {

using tovex::lld::LLD_END_OF_SHEET;
using tovex::lld::LLD_LAMP_WARMING_UP;
using tovex::lld::LLD_REGISTER_READ_FAILED;

// Binds the scanner's low-level library by name and stands between it and the callers: a device
// call is answered from simulation state, refused with 0, or forwarded to the bound entry under
// m_lock. Callers go through Load, InitializeDriver and InitializeScanner in that order, since
// many forwards test the flags these set. GetScannerStatus marks the device lost, and
// FindScannerEx or IsConnected clears the mark. In simulation the record kept by SetScanParameter
// gives the image size and the number of reads until the end of the sheet, and StartScanEx
// restarts that count.
template <class Proc>
bool Bind(HMODULE module, Proc& proc, const char* name) {
    proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return proc != nullptr;
}

// Sets the first four bytes and no more, so the caller's record needs at least that length.
void WriteAdf(BYTE* adfParam, BYTE first, BYTE second) {
    adfParam[0] = first;
    adfParam[1] = second;
    adfParam[2] = 0;
    adfParam[3] = 0;
}

// ADF modes as the record's second byte tells them.
constexpr BYTE kAdfDocumentPresent = 2;
constexpr BYTE kAdfNoDocument = 1;

// Chute sensor answers of the simulation: bit 3 is the business-card chute.
constexpr BYTE kSimulatedChuteOpen = 63;
// 63 is binary 111111 and 55 is 110111, so the two answers differ in bit 3 alone.
constexpr BYTE kSimulatedChuteClosed = 55;

}  // namespace

// The driver is terminated while its code is still mapped; FreeLibrary must stay last, because the
// entry pointers lead into the module. A TerminateDriver that fails does not keep the library
// loaded.
CQorLLD::~CQorLLD() {
    if (m_hModule == nullptr)
        return;
    if (m_driverInitialized && m_entries.TerminateDriver != nullptr) {
        // The lock ends with this block, before the module is freed.
        CSectionLock lock(&m_lock);
        if (m_entries.TerminateDriver() != 0) {
            m_driverInitialized = false;
            m_scannerInitialized = false;
        }
    }
    FreeLibrary(m_hModule);
}

// Succeeds with every required entry bound, or leaves the object as unbound as before, so that
// Load can be tried again with another path.
bool CQorLLD::Load(const char* path) {
    // A second Load is refused and the present binding stays as it is.
    if (m_hModule != nullptr)
        return false;
    // A path with a folder separator is loaded as it is, nothing searched.
    m_hModule = LoadSharedLibrary(path, nullptr, 0);
    if (m_hModule == nullptr)
        return false;
    const HMODULE m = m_hModule;
    Entries& e = m_entries;
    // The chain stops at the first name that is not found, which leaves the entries after it
    // unbound; the branch below then clears those already set.
    const bool bound =
        Bind(m, e.FindScannerEx, "FindScannerEx") &&
        Bind(m, e.InitializeDriver, "InitializeDriver") &&
        Bind(m, e.TerminateDriver, "TerminateDriver") &&
        Bind(m, e.InitializeScanner, "InitializeScanner") && Bind(m, e.GetADFMode, "GetADFMode") &&
        Bind(m, e.GetScannerAbilityEx, "GetScannerAbilityEx") &&
        Bind(m, e.GetTPUMode, "GetTPUMode") && Bind(m, e.SetTPUMode, "SetTPUMode") &&
        Bind(m, e.SetScanParameter, "SetScanParameter") &&
        Bind(m, e.GetScanParameter, "GetScanParameter") &&
        Bind(m, e.DoCalibration, "DoCalibration") && Bind(m, e.StartScanEx, "StartScanEx") &&
        Bind(m, e.ReadScan, "ReadScan") && Bind(m, e.StopScanEx, "StopScanEx") &&
        Bind(m, e.GetDataStatus, "GetDataStatus") &&
        Bind(m, e.GetScannerStatus, "GetScannerStatus") &&
        Bind(m, e.GetCalibrationStatus, "GetCalibrationStatus") &&
        Bind(m, e.TestScanner, "TestScanner") && Bind(m, e.InitialButton, "InitialButton") &&
        Bind(m, e.ReadPushButton, "ReadPushButton") && Bind(m, e.SetFirstGamma, "SetFirstGamma") &&
        Bind(m, e.SetSecondGamma, "SetSecondGamma") && Bind(m, e.SetBitmapData, "SetBitmapData") &&
        Bind(m, e.ResetScannerParameter, "ResetScannerParameter") &&
        Bind(m, e.DuplexReadScan, "DuplexReadScan") &&
        Bind(m, e.GetSensorStatus, "GetSensorStatus") &&
        Bind(m, e.SwitchSolenoid, "SwitchSolenoid") &&
        Bind(m, e.GetUsbPowerOnStatus, "GetUsbPowerOnStatus") &&
        Bind(m, e.SetUsbPowerOnStatus, "SetUsbPowerOnStatus") &&
        Bind(m, e.SetLCDBackLight, "SetLCDBackLight");
    if (!bound) {
        // Refused whole: no entry of a library that is given back stays bound.
        m_entries = Entries{};
        FreeLibrary(m_hModule);
        m_hModule = nullptr;
        return false;
    }
    // The result is dropped on purpose: without this entry the pointer is null, and
    // SetSwStopButton answers 1 instead of calling it.
    Bind(m, e.SetSwStopButton, kOptionalEntry);
    return true;
}

// A device not marked lost counts as connected without being asked. A lost one is probed with a
// real GetADFMode call, whose record is thrown away; a non-zero answer brings the device back for
// the calls that refuse a lost one.
int CQorLLD::IsConnected() {
    if (!m_deviceLost || m_simulation)
        return 1;
    if (m_entries.GetADFMode == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    BYTE adfParam[kAdfParamSize] = {};
    if (m_entries.GetADFMode(adfParam) == 0)
        return 0;
    m_deviceLost = false;
    return 1;
}

int CQorLLD::FindScannerEx(const char* deviceName) {
    if (m_simulation)
        return 1;
    if (m_entries.FindScannerEx == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    const int result = m_entries.FindScannerEx(deviceName);
    // Finding the scanner again ends the lost state; a zero result leaves the mark as it was. The
    // library's own result goes back unchanged.
    if (result != 0)
        m_deviceLost = false;
    return result;
}

int CQorLLD::InitializeDriver() {
    if (m_entries.InitializeDriver == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    // The entry reports failure as 0. Its other values become 1 here, and the flag that opens the
    // driver-level calls is set after success alone.
    if (m_entries.InitializeDriver() == 0)
        return 0;
    m_driverInitialized = true;
    return 1;
}

int CQorLLD::TerminateDriver() {
    // Nothing to terminate counts as success, so a repeated call does no harm.
    if (!m_driverInitialized)
        return 1;
    if (m_entries.TerminateDriver == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    // On failure both flags stay set, so a later call or the destructor tries again.
    if (m_entries.TerminateDriver() == 0)
        return 0;
    m_driverInitialized = false;
    // The scanner's initialization ends with the driver's: InitializeScanner has to run again
    // after the next InitializeDriver.
    m_scannerInitialized = false;
    return 1;
}

int CQorLLD::InitializeScanner() {
    // Simulation answers before the flag is touched, so m_scannerInitialized tells of a real entry
    // that succeeded.
    if (m_simulation)
        return 1;
    if (m_entries.InitializeScanner == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    if (m_entries.InitializeScanner() == 0)
        return 0;
    m_scannerInitialized = true;
    return 1;
}

int CQorLLD::GetADFMode(BYTE* adfParam) {
    if (m_simulation) {
        WriteAdf(adfParam, 1, kAdfDocumentPresent);
        return 1;
    }
    // A lost device is reported as a successful answer without a document, so a polling caller
    // sees an empty feeder instead of a failed call. Simulation is tested first and reports a
    // document even when the mark is set.
    if (m_deviceLost) {
        WriteAdf(adfParam, 1, kAdfNoDocument);
        return 1;
    }
    if (!m_driverInitialized || m_entries.GetADFMode == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.GetADFMode(adfParam);
}

int CQorLLD::GetScannerAbilityEx(BYTE* ability) {
    if (m_simulation) {
        WriteSimulatedAbility(ability);
        return 1;
    }
    if (!m_driverInitialized || m_entries.GetScannerAbilityEx == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.GetScannerAbilityEx(ability);
}

int CQorLLD::GetTPUMode(BYTE* lampParam) {
    if (m_simulation) {
        std::memset(lampParam, 0, kLampParamSize);
        return 1;
    }
    if (m_deviceLost || !m_scannerInitialized || m_entries.GetTPUMode == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.GetTPUMode(lampParam);
}

// In simulation this plays a lamp warm-up: calls return 0 with the warming-up status until
// kSimulatedWarmUpMs have passed since the first call, then 1. Callers are expected to repeat the
// call and can read the reason for the 0 through GetScannerStatus.
int CQorLLD::SetTPUMode(BYTE* lampParam) {
    if (m_simulation) {
        CSectionLock lock(&m_lock);
        // Once done, the warm-up is not repeated, and a status set since then, such as the end of
        // the sheet, is left alone.
        if (m_simulatedWarmUpDone)
            return 1;
        const DWORD now = GetTickCount();
        // The clock starts with the first call, not with the switch to simulation, so that call
        // measures 0 ms.
        if (!m_simulatedWarmUpStarted) {
            m_simulatedWarmUpStarted = true;
            m_simulatedWarmUpStart = now;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 0x200, or 512 ms.
        if (now - m_simulatedWarmUpStart < kSimulatedWarmUpMs) {
            m_simulatedStatus = LLD_LAMP_WARMING_UP;
            return 0;
        }
        m_simulatedStatus = 0;
        m_simulatedWarmUpDone = true;
        return 1;
    }
    if (m_deviceLost || !m_scannerInitialized || m_entries.SetTPUMode == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.SetTPUMode(lampParam);
}

int CQorLLD::ResetScannerParameter(int value) {
    if (!m_scannerInitialized || m_entries.ResetScannerParameter == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.ResetScannerParameter(value);
}

int CQorLLD::SetScanParameter(BYTE* scanParam) {
    CSectionLock lock(&m_lock);
    // The record is kept before any refusal, because the simulated reads and sizes, and
    // GetScanParameter without an initialized scanner, work from this copy. One lock covers the
    // copy and the forward, so two callers cannot leave the copy and the library with different
    // records.
    std::memcpy(m_lastScanParam.data(), scanParam, kScanParamSize);
    if (m_simulation)
        return 1;
    if (!m_scannerInitialized || m_entries.SetScanParameter == nullptr)
        return 0;
    return m_entries.SetScanParameter(scanParam);
}

int CQorLLD::GetScanParameter(BYTE* scanParam) {
    CSectionLock lock(&m_lock);
    if (!m_scannerInitialized || m_entries.GetScanParameter == nullptr) {
        // The 0 returned here still comes with a filled buffer: the record last given to
        // SetScanParameter. A caller must not take the 0 to mean that scanParam is untouched.
        std::memcpy(scanParam, m_lastScanParam.data(), kScanParamSize);
        return 0;
    }
    return m_entries.GetScanParameter(scanParam);
}

int CQorLLD::DoCalibration(BYTE source, BYTE level, WORD resolution) {
    if (m_simulation)
        return 1;
    if (m_deviceLost || !m_scannerInitialized || m_entries.DoCalibration == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.DoCalibration(source, level, resolution);
}

// Counts one read and leaves the caller's buffers alone. It takes the lock itself, so ReadScan and
// DuplexReadScan call it before taking theirs.
int CQorLLD::SimulatedRead() {
    CSectionLock lock(&m_lock);
    const std::span<const std::uint8_t> param(m_lastScanParam);
    // One operand is widened first: two 16-bit values can reach 65535 × 65535 = 4294836225, more
    // than a 32-bit int holds.
    const std::uint64_t blocks = std::uint64_t{tovex::base::ReadLittle16(param, 10)} *
                                 tovex::base::ReadLittle16(param, 2) / kSimulatedUnit;
    ++m_simulatedBlocks;
    // With blocks at 3, reads 1 to 3 leave the status alone and read 4 sets the end of the sheet.
    // That read still returns 1; the end shows in GetScannerStatus.
    if (m_simulatedBlocks > blocks)
        m_simulatedStatus = LLD_END_OF_SHEET;
    return 1;
}

int CQorLLD::ReadScan(int value, BYTE* buffer, int length) {
    if (m_simulation)
        return SimulatedRead();
    if (!m_scannerInitialized || m_entries.ReadScan == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.ReadScan(value, buffer, length);
}

int CQorLLD::DuplexReadScan(int value, BYTE* front, int length, BYTE* back) {
    if (m_simulation)
        return SimulatedRead();
    if (m_deviceLost || m_entries.DuplexReadScan == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.DuplexReadScan(value, front, length, back);
}

int CQorLLD::SimulatedDataStatus(BYTE* dataStatus) {
    CSectionLock lock(&m_lock);
    const std::span<const std::uint8_t> param(m_lastScanParam);
    // An extent times a resolution, divided by the units per inch: an extent of 2 × kSimulatedUnit
    // at 300 gives 600 pixels. The division drops a partial pixel, and the line count below is
    // made the same way.
    const std::uint64_t pixels = std::uint64_t{tovex::base::ReadLittle16(param, 8)} *
                                 tovex::base::ReadLittle16(param, 0) / kSimulatedUnit;
    const std::uint64_t lines = std::uint64_t{tovex::base::ReadLittle16(param, 2)} *
                                tovex::base::ReadLittle16(param, 10) / kSimulatedUnit;
    // Byte 18 is used as the bits of one pixel, and a line is rounded up to whole bytes: 10 pixels
    // of 1 bit give (10 + 7) / 8 = 2, and 10 of 24 bits give 247 / 8 = 30.
    const std::uint64_t lineBytes = (param[18] * pixels + 7) / 8;
    // Every field is below 2^16 × 2^16 / 2400, so the products fit; the record keeps 32 bits.
    const std::span<std::uint8_t> out(dataStatus, kDataStatusSize);
    tovex::base::WriteLittle32(out, 0, static_cast<std::uint32_t>(pixels));
    tovex::base::WriteLittle32(out, 4, static_cast<std::uint32_t>(lines));
    tovex::base::WriteLittle32(out, 8, static_cast<std::uint32_t>(lines * lineBytes));
    return 1;
}

int CQorLLD::GetDataStatus(BYTE* dataStatus) {
    if (m_simulation)
        return SimulatedDataStatus(dataStatus);
    if (!m_scannerInitialized || m_entries.GetDataStatus == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.GetDataStatus(dataStatus);
}

int CQorLLD::GetScannerStatus(BYTE* status) {
    if (m_simulation) {
        CSectionLock lock(&m_lock);
        *status = m_simulatedStatus;
        return 1;
    }
    // Once lost, the device is not asked again here; the caller gets the same status that led to
    // the mark, as a successful answer.
    if (m_deviceLost) {
        *status = LLD_REGISTER_READ_FAILED;
        return 1;
    }
    if (!m_driverInitialized || m_entries.GetScannerStatus == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    const int result = m_entries.GetScannerStatus(status);
    // The status byte is looked at after a successful call alone, as a failed one may not have
    // written it. From here on, calls that test m_deviceLost stop reaching the library.
    if (result != 0 && *status == LLD_REGISTER_READ_FAILED)
        m_deviceLost = true;
    return result;
}

int CQorLLD::GetCalibrationStatus(BYTE* status) {
    if (m_simulation) {
        *status = 0;
        return 1;
    }
    if (m_deviceLost || !m_scannerInitialized || m_entries.GetCalibrationStatus == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.GetCalibrationStatus(status);
}

int CQorLLD::TestScanner(BYTE operation, BYTE b, BYTE c, BYTE d) {
    if (m_simulation)
        return 1;
    if (!m_driverInitialized || m_entries.TestScanner == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.TestScanner(operation, b, c, d);
}

int CQorLLD::InitialButton(int value) {
    if (!m_scannerInitialized || m_entries.InitialButton == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.InitialButton(value);
}

int CQorLLD::ReadPushButton(BYTE* buttonInfo) {
    if (m_simulation) {
        // A zeroed record, so the simulation shows no button bits set.
        std::memset(buttonInfo, 0, kButtonInfoSize);
        return 1;
    }
    if (m_deviceLost || !m_driverInitialized || m_entries.ReadPushButton == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.ReadPushButton(buttonInfo);
}

int CQorLLD::SetFirstGamma(void* table, int channel, int value) {
    if (m_simulation)
        return 1;
    if (!m_scannerInitialized || m_entries.SetFirstGamma == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.SetFirstGamma(table, channel, value);
}

int CQorLLD::SetSecondGamma(const WORD* table, BYTE channel, int value) {
    if (m_simulation)
        return 1;
    if (m_deviceLost || !m_scannerInitialized || m_entries.SetSecondGamma == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.SetSecondGamma(table, channel, value);
}

int CQorLLD::StartScanEx(BYTE* direction) {
    if (m_simulation) {
        CSectionLock lock(&m_lock);
        // Clears the end of sheet left by the previous page and restarts the read count; otherwise
        // the next page would end at its first read.
        m_simulatedStatus = 0;
        m_simulatedBlocks = 0;
        return 1;
    }
    if (m_deviceLost || !m_scannerInitialized || m_entries.StartScanEx == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.StartScanEx(direction);
}

int CQorLLD::StopScanEx(BYTE* direction) {
    // The simulated status and count stay as they are until the next StartScanEx, so an end of
    // sheet can still be read after the stop.
    if (m_simulation)
        return 1;
    if (m_deviceLost || !m_scannerInitialized || m_entries.StopScanEx == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.StopScanEx(direction);
}

int CQorLLD::SetBitmapData(BYTE* bitmap, int length) {
    if (m_simulation)
        return 1;
    // This call and SetLCDBackLight ask for the driver, not for m_scannerInitialized, so they can
    // be forwarded before InitializeScanner has succeeded.
    if (m_deviceLost || !m_driverInitialized || m_entries.SetBitmapData == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.SetBitmapData(bitmap, length);
}

int CQorLLD::SetLCDBackLight(int on) {
    if (m_simulation)
        return 1;
    if (m_deviceLost || !m_driverInitialized || m_entries.SetLCDBackLight == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.SetLCDBackLight(on);
}

// The registry is read on each call, so a changed value shows at the next poll. If the key or the
// value cannot be read, the answer is 0 and the sensor byte is not written.
int CQorLLD::SimulatedSensorStatus(BYTE* sensors) {
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kSimulationKey, KEY_READ) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0;
    if (key.QueryDWORD(&value, kSimulationChuteValue) != ERROR_SUCCESS)
        return 0;
    *sensors = value != 0 ? kSimulatedChuteOpen : kSimulatedChuteClosed;
    return 1;
}

int CQorLLD::GetSensorStatus(BYTE* sensors) {
    if (m_simulation)
        return SimulatedSensorStatus(sensors);
    if (m_deviceLost || m_entries.GetSensorStatus == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.GetSensorStatus(sensors);
}

// The four below refuse a lost device before they look at the simulation.
int CQorLLD::SwitchSolenoid(int up) {
    if (m_deviceLost)
        return 0;
    if (m_simulation)
        return 1;
    if (m_entries.SwitchSolenoid == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.SwitchSolenoid(up);
}

int CQorLLD::GetUsbPowerOnStatus(BYTE* on) {
    if (m_deviceLost)
        return 0;
    if (m_simulation)
        return 1;
    if (m_entries.GetUsbPowerOnStatus == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.GetUsbPowerOnStatus(on);
}

int CQorLLD::SetUsbPowerOnStatus(int on) {
    if (m_deviceLost)
        return 0;
    if (m_simulation)
        return 1;
    if (m_entries.SetUsbPowerOnStatus == nullptr)
        return 0;
    CSectionLock lock(&m_lock);
    return m_entries.SetUsbPowerOnStatus(on);
}

int CQorLLD::SetSwStopButton() {
    if (m_deviceLost)
        return 0;
    // A library without this optional entry gives the same 1 as the simulation, so callers need
    // not know whether it was bound.
    if (m_simulation || m_entries.SetSwStopButton == nullptr)
        return 1;
    CSectionLock lock(&m_lock);
    return m_entries.SetSwStopButton();
}

void CQorLLD::WriteSimulatedAbility(BYTE* ability) {
    const std::span<std::uint8_t> out(ability, kAbilitySize);
    // Clearing comes first: the texts are copied without their terminators and rely on the zeros
    // around them, as do the bytes not set below.
    std::memset(ability, 0, kAbilitySize);
    // Nothing checks the length here, so a new text must end before the next field. "UNKNOWN"
    // fills bytes 52 to 58, which leaves byte 59 as its zero before the text at 60.
    const auto text = [&](std::size_t offset, const char* value) {
        std::memcpy(ability + offset, value, std::strlen(value));
    };
    text(0, "VARKON");
    text(12, "Tovex");
    text(32, "Simu");
    text(40, "Simulate");
    text(52, "UNKNOWN");
    text(60, "TOSHIBA2955");
    // 8.5 by 11.69 inches (297 mm), truncated.
    tovex::base::WriteLittle16(out, 84, static_cast<std::uint16_t>(kSimulatedUnit * 17 / 2));
    // At 2400 units an inch the product is 28062.99, stored as 28062. The field has 16 bits, so a
    // larger unit must keep this value at or below 65535.
    tovex::base::WriteLittle16(out, 86,
                               static_cast<std::uint16_t>(kSimulatedUnit * 11.692913385826772));
    for (const std::size_t offset : {92U, 94U, 98U})
        tovex::base::WriteLittle16(out, offset, static_cast<std::uint16_t>(kSimulatedUnit));
    tovex::base::WriteLittle16(out, 96, static_cast<std::uint16_t>(2 * kSimulatedUnit));
    tovex::base::WriteLittle16(out, 100, static_cast<std::uint16_t>(2 * kSimulatedUnit));
    tovex::base::WriteLittle16(out, 102, 32);
    tovex::base::WriteLittle16(out, 104, 4);
    ability[109] = 1;
    ability[110] = 1;
    ability[111] = 1;
    tovex::base::WriteLittle16(out, 136, 153);
}
