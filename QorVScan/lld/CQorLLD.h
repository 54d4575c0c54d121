// CQorLLD: the virtual scanner's only road to the low-level driver. It loads the wrapper
// KLDV3150.dll by the full path the model gives, binds the 30 entries the virtual scanner needs
// (and SetSwStopButton when the library has it) and wraps each in a method of the same name.
// Every call into the library runs under one lock together with the flags it changes; a call
// for which the driver or the scanner is not initialised, or whose device is lost, is refused
// without calling. In simulation mode the methods a scan uses answer by themselves, so the
// virtual scanner runs without a scanner.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "KLDV3150.h"
#include "base/ThreadSafety.h"
#include "helpers/CCriticalSection.h"
#include "windows.h"

class CQorLLD {
public:
    // Record sizes of the interface.
    static constexpr std::size_t kScanParamSize = 36;
    static constexpr std::size_t kAbilitySize = 148;
    static constexpr std::size_t kDataStatusSize = 12;
    static constexpr std::size_t kAdfParamSize = 4;
    static constexpr std::size_t kLampParamSize = 14;
    static constexpr std::size_t kButtonInfoSize = 16;
    // Dots per inch of the simulated scanner.
    static constexpr std::uint32_t kSimulatedUnit = 2400;
    // How long the simulated lamp warms up.
    static constexpr DWORD kSimulatedWarmUpMs = 5000;
    // Where the simulated business-card chute sensor is read (current user).
    static constexpr const char* kSimulationKey =
        "SOFTWARE\\Varkon Electronics Inc.\\QorVScan\\QorVSTarsin";
    static constexpr const char* kSimulationChuteValue = "SimulationBizOpen";
    // The one entry Load binds when the library has it (the required 30 are bound in Load).
    static constexpr const char* kOptionalEntry = "SetSwStopButton";

    CQorLLD() = default;
    // Terminates the driver when it is initialised, then frees the library.
    ~CQorLLD();
    CQorLLD(const CQorLLD&) = delete;
    CQorLLD& operator=(const CQorLLD&) = delete;

    // Loads the library at `path` (a full path, nothing searched) and binds the entries: false
    // when it does not load or a required entry is missing (the entries bound before it stay).
    bool Load(const char* path);
    bool IsLoaded() const { return m_hModule != nullptr; }

    void SetSimulation(bool on) { m_simulation = on; }
    bool IsSimulation() const { return m_simulation; }
    bool IsDriverInitialized() const { return m_driverInitialized; }
    bool IsScannerInitialized() const { return m_scannerInitialized; }
    bool IsDeviceLost() const { return m_deviceLost; }

    // When the device is lost (and not simulated): asks the library for the feeder; success
    // clears the lost state. Otherwise 1.
    int IsConnected();

    // The wrappers: the entry's arguments and result (non-zero success, 0 failure or refusal).
    int FindScannerEx(const char* deviceName);
    int InitializeDriver();
    int TerminateDriver();
    int InitializeScanner();
    int GetADFMode(BYTE* adfParam);
    int GetScannerAbilityEx(BYTE* ability);
    int GetTPUMode(BYTE* lampParam);
    int SetTPUMode(BYTE* lampParam);
    int ResetScannerParameter(int value);
    int SetScanParameter(BYTE* scanParam);
    int GetScanParameter(BYTE* scanParam);
    int DoCalibration(BYTE source, BYTE level, WORD resolution);
    int ReadScan(int value, BYTE* buffer, int length);
    int DuplexReadScan(int value, BYTE* front, int length, BYTE* back);
    int GetDataStatus(BYTE* dataStatus);
    int GetScannerStatus(BYTE* status);
    int GetCalibrationStatus(BYTE* status);
    int TestScanner(BYTE operation, BYTE b, BYTE c, BYTE d);
    int InitialButton(int value);
    int ReadPushButton(BYTE* buttonInfo);
    int SetFirstGamma(void* table, int channel, int value);
    int SetSecondGamma(const WORD* table, BYTE channel, int value);
    int StartScanEx(BYTE* direction);
    int StopScanEx(BYTE* direction);
    int SetBitmapData(BYTE* bitmap, int length);
    int SetLCDBackLight(int on);
    int GetSensorStatus(BYTE* sensors);
    int SwitchSolenoid(int up);
    int GetUsbPowerOnStatus(BYTE* on);
    int SetUsbPowerOnStatus(int on);
    int SetSwStopButton();

    // The simulated ability record (148 bytes).
    static void WriteSimulatedAbility(BYTE* ability);

private:
    struct Entries {
        decltype(&::FindScannerEx) FindScannerEx = nullptr;
        decltype(&::InitializeDriver) InitializeDriver = nullptr;
        decltype(&::TerminateDriver) TerminateDriver = nullptr;
        decltype(&::InitializeScanner) InitializeScanner = nullptr;
        decltype(&::GetADFMode) GetADFMode = nullptr;
        decltype(&::GetScannerAbilityEx) GetScannerAbilityEx = nullptr;
        decltype(&::GetTPUMode) GetTPUMode = nullptr;
        decltype(&::SetTPUMode) SetTPUMode = nullptr;
        decltype(&::SetScanParameter) SetScanParameter = nullptr;
        decltype(&::GetScanParameter) GetScanParameter = nullptr;
        decltype(&::DoCalibration) DoCalibration = nullptr;
        decltype(&::StartScanEx) StartScanEx = nullptr;
        decltype(&::ReadScan) ReadScan = nullptr;
        decltype(&::StopScanEx) StopScanEx = nullptr;
        decltype(&::GetDataStatus) GetDataStatus = nullptr;
        decltype(&::GetScannerStatus) GetScannerStatus = nullptr;
        decltype(&::GetCalibrationStatus) GetCalibrationStatus = nullptr;
        decltype(&::TestScanner) TestScanner = nullptr;
        decltype(&::InitialButton) InitialButton = nullptr;
        decltype(&::ReadPushButton) ReadPushButton = nullptr;
        decltype(&::SetFirstGamma) SetFirstGamma = nullptr;
        decltype(&::SetSecondGamma) SetSecondGamma = nullptr;
        decltype(&::SetBitmapData) SetBitmapData = nullptr;
        decltype(&::ResetScannerParameter) ResetScannerParameter = nullptr;
        decltype(&::DuplexReadScan) DuplexReadScan = nullptr;
        decltype(&::GetSensorStatus) GetSensorStatus = nullptr;
        decltype(&::SwitchSolenoid) SwitchSolenoid = nullptr;
        decltype(&::GetUsbPowerOnStatus) GetUsbPowerOnStatus = nullptr;
        decltype(&::SetUsbPowerOnStatus) SetUsbPowerOnStatus = nullptr;
        decltype(&::SetLCDBackLight) SetLCDBackLight = nullptr;
        decltype(&::SetSwStopButton) SetSwStopButton = nullptr;
    };

    // Counts a simulated block read; past the page's blocks the simulated status becomes 112.
    int SimulatedRead();
    int SimulatedDataStatus(BYTE* dataStatus);
    static int SimulatedSensorStatus(BYTE* sensors);

    HMODULE m_hModule = nullptr;
    Entries m_entries;
    // Held during every call into the library and while the state below changes.
    CCriticalSection m_lock;
    // Read without the lock by other threads (which thread tests what is the callers' choice).
    std::atomic<bool> m_driverInitialized{false};
    std::atomic<bool> m_scannerInitialized{false};
    std::atomic<bool> m_deviceLost{false};
    std::atomic<bool> m_simulation{false};
    std::array<BYTE, kScanParamSize> m_lastScanParam TOVEX_GUARDED_BY(m_lock){};
    bool m_simulatedWarmUpDone TOVEX_GUARDED_BY(m_lock) = false;
    bool m_simulatedWarmUpStarted TOVEX_GUARDED_BY(m_lock) = false;
    DWORD m_simulatedWarmUpStart TOVEX_GUARDED_BY(m_lock) = 0;
    BYTE m_simulatedStatus TOVEX_GUARDED_BY(m_lock) = 0;
    std::uint32_t m_simulatedBlocks TOVEX_GUARDED_BY(m_lock) = 0;
};
