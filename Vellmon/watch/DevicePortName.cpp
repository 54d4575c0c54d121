// The watch's still-image side: the presence call-back of StiProbeDeviceList and the port name
// asked of the scanner's device object with escape 0x8003.
//
// The escape is always sent in its output form (no input, the 128-byte buffer as output, its
// returned length preset): the input form gets nothing back from a device object that writes
// only its output, and the monitor would never attach.
#include <cstring>
#include <string>
#include <vector>

#include "log/LogPrint.h"
#include "watch/CScannerMonitor.h"

namespace vellmon {
namespace {

constexpr std::size_t kNameLength = sizeof kScannerStillImageName - 1;

// A still-image text in the ANSI code page.
std::string Narrow(const WCHAR* text) {
    if (text == nullptr)
        return {};
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::vector<char> bytes(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    return std::string(bytes.data());
}

// Whether `text` begins with the scanner's name, compared without regard to (ASCII) case.
bool BeginsWithScannerName(const char* text) {
    if (text == nullptr)
        return false;
    for (std::size_t index = 0; index < kNameLength; ++index) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (text[index] == 0 || lower(text[index]) != lower(kScannerStillImageName[index]))
            return false;
    }
    return true;
}

// Locks the device, asks for its port name and unlocks it.
void AskPortName(IStiDevice* device, char* buffer) {
    HRESULT result = device->LockDevice(kDeviceLockMilliseconds);
    if (FAILED(result)) {
        LogPrint("sd->LockDevice(5*1000) error 0x%x", static_cast<unsigned>(result));
        return;
    }
    LogPrint("OS is 64bit");
    DWORD returned = kPortNameSize;
    result = device->Escape(kPortNameEscape, nullptr, 0, buffer, kPortNameSize, &returned);
    if (FAILED(result)) {
        LogPrint("Escape error 0x%x", static_cast<unsigned>(result));
        std::memset(buffer, 0, kPortNameSize);
    }
    buffer[kPortNameSize - 1] = 0;  // a name that filled the buffer is cut there
    device->UnLockDevice();
}

}  // namespace

bool& ScannerFoundMark() {
    static bool found = false;
    return found;
}

int WINAPI device_enum_proc(const char* first, const char* second) {
    LogPrint("device_enum_proc(%s, %s)", second != nullptr ? second : "",
             first != nullptr ? first : "");
    if (BeginsWithScannerName(second)) {
        ScannerFoundMark() = true;
        LogPrint("stop enum");
        return -1;
    }
    return 0;
}

void get_device_port_name(HINSTANCE instance, char* buffer) {
    CStiDll sti;
    if (sti.load() != 0 || sti.StiCreateInstance == nullptr)
        return;
    IStillImageW* service = nullptr;
    if (FAILED(sti.StiCreateInstance(instance, 2, &service, nullptr)) || service == nullptr)
        return;
    DWORD count = 0;
    void* list = nullptr;
    if (SUCCEEDED(service->GetDeviceList(0, 0, &count, &list)) && list != nullptr) {
        auto* entries = static_cast<STI_DEVICE_INFORMATIONW*>(list);
        for (DWORD index = 0; index < count; ++index) {
            std::string name = Narrow(entries[index].pszLocalName);
            if (name.size() >= kNameLength)
                name.resize(kNameLength);
            if (name != kScannerStillImageName)
                continue;
            IStiDevice* device = nullptr;
            if (SUCCEEDED(service->CreateDevice(entries[index].szDeviceInternalName,
                                                STI_DEVICE_CREATE_BOTH, &device, nullptr)) &&
                device != nullptr) {
                AskPortName(device, buffer);
                device->Release();
            }
            break;  // only the first match is tried
        }
    }
    if (list != nullptr)
        LocalFree(list);
    service->Release();
}

}  // namespace vellmon
