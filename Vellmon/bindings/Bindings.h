// The monitor's four bindings: the still-image utility library Drabnel.dll and the low-level
// driver's wrapper KLDV3150.dll from the program's folder, and the system's sti.dll and
// Wtsapi32.dll from the system folder.
#pragma once

#include <array>
#include <string>

#include "Drabnel.h"
#include "bindings/CDll.h"
#include "sti.h"

namespace vellmon {

// Drabnel.dll in the program's folder; the folder may have at most 246 characters.
class CDrabnelDll : public CDll {
public:
    explicit CDrabnelDll(std::string programFolder) : m_folder(std::move(programFolder)) {}
    ~CDrabnelDll() override = default;

    static constexpr std::size_t kFolderLimit = 246;
    int(WINAPI* StiProbeDeviceList)(DrabnelDeviceProc) = nullptr;

protected:
    DWORD bind() override;
    bool path(char* buffer, std::size_t size) override;

private:
    std::string m_folder;
    std::array<FARPROC, std::size(drabnel::kEntries)> m_entries{};
};

// The low-level driver (the wrapper KLDV3150.dll) in the program's folder: all 30 entries of
// its interface that the maker's tools bind, of which the monitor calls six.
class CLLDDll : public CDll {
public:
    explicit CLLDDll(std::string programFolder) : m_folder(std::move(programFolder)) {}
    // Terminates an initialised driver, then unloads.
    ~CLLDDll() override;

    static constexpr const char* kEntries[] = {
        "FindScannerEx",
        "InitializeDriver",
        "TerminateDriver",
        "InitializeScanner",
        "GetADFMode",
        "GetScannerAbilityEx",
        "GetTPUMode",
        "SetTPUMode",
        "SetScanParameter",
        "GetScanParameter",
        "DoCalibration",
        "StartScanEx",
        "ReadScan",
        "StopScanEx",
        "GetDataStatus",
        "GetScannerStatus",
        "GetCalibrationStatus",
        "TestScanner",
        "InitialButton",
        "ReadPushButton",
        "SetFirstGamma",
        "SetSecondGamma",
        "SetBitmapData",
        "ResetScannerParameter",
        "DuplexReadScan",
        "GetSensorStatus",
        "SwitchSolenoid",
        "GetUsbPowerOnStatus",
        "SetUsbPowerOnStatus",
        "SetLCDBackLight",
    };

    int FindScannerEx(const char* port);
    int InitializeDriver();
    int InitializeScanner();
    int TerminateDriver();
    int ReadPushButton(BYTE* report);
    int SetBitmapData(BYTE* record, int length);

    // Set by the watch after InitializeDriver succeeded.
    bool m_driverInitialized = false;

protected:
    DWORD bind() override;
    bool path(char* buffer, std::size_t size) override;

private:
    FARPROC EntryNamed(const char* name) const;

    std::string m_folder;
    std::array<FARPROC, std::size(kEntries)> m_entries{};
};

// sti.dll from the system folder: StiCreateInstanceW.
class CStiDll : public CDll {
public:
    ~CStiDll() override = default;
    HRESULT(WINAPI* StiCreateInstance)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN) = nullptr;

protected:
    DWORD bind() override;
    bool path(char* buffer, std::size_t size) override;
    bool systemLibrary() const override { return true; }
};

// Wtsapi32.dll from the system folder: the session notifications.
class CWtsapi32Dll : public CDll {
public:
    ~CWtsapi32Dll() override = default;
    BOOL(WINAPI* WTSRegisterSessionNotification)(HWND, DWORD) = nullptr;
    BOOL(WINAPI* WTSUnRegisterSessionNotification)(HWND) = nullptr;

protected:
    DWORD bind() override;
    bool path(char* buffer, std::size_t size) override;
    bool systemLibrary() const override { return true; }
};

}  // namespace vellmon
