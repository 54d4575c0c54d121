// The scanner watch: whether the scanner is plugged in (through Drabnel.dll), taking it through
// the low-level driver while no application uses it, the ready picture on its display, and the
// key test of the 500 ms timer. Used on the window thread only.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "bindings/Bindings.h"

namespace vellmon {

inline constexpr char kScannerStillImageName[] = "VARKON Tovex USB";
inline constexpr std::size_t kPortNameSize = 128;
inline constexpr DWORD kPortNameEscape = 0x8003;
inline constexpr DWORD kDeviceLockMilliseconds = 5000;
inline constexpr std::size_t kButtonReportSize = 16;
inline constexpr BYTE kPowerKeyBit = 0x20;  // of byte 2
inline constexpr WORD kReadyPictureResource = 129;
inline constexpr int kReadyPictureWidth = 320;
inline constexpr int kReadyPictureHeight = 32;
inline constexpr std::size_t kDisplayRecordSize = 1285;
inline constexpr std::size_t kDisplayRecordHeader = 5;
inline constexpr std::size_t kDisplayRowBytes = 40;

using DisplayRecord = std::array<BYTE, kDisplayRecordSize>;

// The scanner's port name as its still-image device object reports it (escape 0x8003), into a
// zeroed buffer of 128 bytes whose last byte stays 0; empty when it cannot be had. Only the
// first device whose friendly name matches the scanner's name (case-sensitive) is asked.
void get_device_port_name(HINSTANCE instance, char* buffer);

// The call-back of StiProbeDeviceList: sets the found mark and answers -1 for the scanner.
int WINAPI device_enum_proc(const char* first, const char* second);
// The found mark that device_enum_proc sets (the call-back has no context).
bool& ScannerFoundMark();

// The display record of the picture in bitmap resource 129 of `instance`: 1, 1, 0, 0, 160, then
// 32 rows of 40 bytes, top row first. False when the picture is missing or is not 320 x 32 at
// one bit a pixel.
bool BuildDisplayRecord(HINSTANCE instance, DisplayRecord& record);

class CScannerMonitor {
public:
    // `programFolder` holds KLDV3150.dll and Drabnel.dll; `instance` carries the picture.
    CScannerMonitor(std::string programFolder, HINSTANCE instance)
        : m_folder(std::move(programFolder)), m_instance(instance) {}
    ~CScannerMonitor() { release(); }
    CScannerMonitor(const CScannerMonitor&) = delete;
    CScannerMonitor& operator=(const CScannerMonitor&) = delete;

    bool connected();
    void attach();
    void release();
    bool button_pressed();
    void show_lcd_picture();

    bool attached() const { return m_attached; }
    const CLLDDll* binding() const { return m_lld.get(); }

private:
    std::string m_folder;
    HINSTANCE m_instance;
    bool m_attached = false;
    std::unique_ptr<CLLDDll> m_lld;
};

}  // namespace vellmon
