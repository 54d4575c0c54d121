// Whether the driver's scanner is plugged in, asked of the still-image service independently of
// the driver's own device part, and the notices by which the driver tells its opened
// still-image device that a driver holds it, or lets it go while the scanner-adjustment program
// runs.
#include <algorithm>
#include <string>

#include "devicecommands/ScsiIoTypeSTI.h"
#include "logs/DriverLog.h"
#include "object/lifecycle/DriverLibrary.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"
#include "sti.h"

namespace {

constexpr int ConnectionNameSize = 64;
constexpr LONG ModelStringId = 150;
// The device-object escape that tells the device a driver holds it.
constexpr DWORD DriverHoldsDeviceEscape = 3;
constexpr LONG StiSenseLength = 14;

// Wide texts as the system's WCHAR has them.
using WideText = std::basic_string<WCHAR>;

using StiCreateInstanceEntry = HRESULT (*)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);

WideText Widen(const char* text) {
    WCHAR wide[ConnectionNameSize + 1] = {};
    if (text != nullptr) {
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide, ConnectionNameSize);
    }
    wide[ConnectionNameSize] = 0;
    return WideText(wide);
}

// The connection name of a device: "STI - " and its internal name after the first backslash;
// empty without a backslash.
WideText ConnectionNameOf(const STI_DEVICE_INFORMATIONW& device) {
    const WCHAR* name = device.szDeviceInternalName;
    const WCHAR* end = name + STI_MAX_INTERNAL_NAME_LENGTH;
    const WCHAR* backslash = std::find(name, end, u'\\');
    if (backslash == end) {
        return {};
    }
    const WCHAR* rest = backslash + 1;
    const WCHAR* restEnd = std::find(rest, end, u'\0');
    WideText connection = Widen("STI - ");
    connection.append(rest, restEnd);
    return connection;
}

// The service's device list, freed and released on every way out.
class StillImageDevices {
public:
    StillImageDevices() {
        m_hLibrary = LoadLibraryA("sti.dll");
        if (m_hLibrary == nullptr) {
            return;
        }
        auto create = reinterpret_cast<StiCreateInstanceEntry>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_hLibrary, "StiCreateInstanceW")));
        if (create == nullptr || FAILED(create(g_hModule, STI_VERSION, &m_pStillImage, nullptr)) ||
            m_pStillImage == nullptr) {
            return;
        }
        LPVOID block = nullptr;
        if (FAILED(m_pStillImage->GetDeviceList(0, 0, &m_dwCount, &block))) {
            m_dwCount = 0;
            block = nullptr;
        }
        m_pDevices = static_cast<STI_DEVICE_INFORMATIONW*>(block);
    }
    ~StillImageDevices() {
        if (m_pDevices != nullptr) {
            LocalFree(m_pDevices);
        }
        if (m_pStillImage != nullptr) {
            m_pStillImage->Release();
        }
        if (m_hLibrary != nullptr) {
            FreeLibrary(m_hLibrary);
        }
    }
    StillImageDevices(const StillImageDevices&) = delete;
    StillImageDevices& operator=(const StillImageDevices&) = delete;

    DWORD Count() const { return m_pDevices != nullptr ? m_dwCount : 0; }
    const STI_DEVICE_INFORMATIONW& operator[](DWORD index) const { return m_pDevices[index]; }

private:
    HMODULE m_hLibrary = nullptr;
    IStillImageW* m_pStillImage = nullptr;
    DWORD m_dwCount = 0;
    STI_DEVICE_INFORMATIONW* m_pDevices = nullptr;
};

}  // namespace

bool SDK_DRIVERC::CheckScannerConnection(LONG_PTR, const char* connection) {
    return FindScannerConnection(connection, true);
}

bool SDK_DRIVERC::IsScannerPresent() {
    return FindScannerConnection(nullptr, false);
}

bool SDK_DRIVERC::FindScannerConnection(const char* connection, bool remember) {
    WriteDriverLog("CheckScannerConnection");
    const bool named = connection != nullptr;
    const WideText wanted = Widen(connection);
    bool connected = false;
    try {
        const StillImageDevices devices;
        const StiDeviceEntry* entry = GetStiDeviceList();
        for (; !connected && entry != nullptr && entry->pszDeviceName != nullptr; ++entry) {
            const WideText model = Widen(entry->pszDeviceName);
            for (DWORD index = 0; !connected && index < devices.Count(); ++index) {
                const STI_DEVICE_INFORMATIONW& device = devices[index];
                if (device.pszDeviceDescription == nullptr ||
                    model != WideText(device.pszDeviceDescription)) {
                    continue;
                }
                const WideText name = ConnectionNameOf(device);
                if (name.empty()) {
                    continue;
                }
                if (named) {
                    connected = name == wanted;
                    continue;
                }
                if (!remember) {
                    connected = true;
                    continue;
                }
                char text[ConnectionNameSize + 1] = {};
                WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, text, ConnectionNameSize, nullptr,
                                    nullptr);
                const char* section = GetModuleBaseNameText();
                SetupProfile().WriteSetupProfileString(section, "Connection", text);
                char modelText[StringBufferSize] = {};
                if (GetString(ModelStringId, modelText, sizeof modelText) && modelText[0] != '\0') {
                    SetupProfile().WriteSetupProfileString(section, "Model", modelText);
                }
                connected = true;
            }
        }
    } catch (...) {
        connected = false;
    }
    DriverLogPrintf("CheckScannerConnection return %d", connected ? 1 : 0);
    return connected;
}

void SDK_DRIVERC::NotifyStiDevice() {
    if (!IsAspiPath() && GetIoObject() != nullptr) {
        // Under WOW64 the value 1 goes as a 4-byte input; the 64-bit device object takes the
        // notice with an input of length 0 (it reads nothing of it).
        LONG value = 1;
        CustomEscape(&value, IsWow64() ? sizeof value : 0, DriverHoldsDeviceEscape, nullptr, 0);
    }
    SetSenseLength(StiSenseLength);
}

void SDK_DRIVERC::CloseStiDevice() {
    if (!IsAspiPath() && GetIoObject() != nullptr) {
        GetIoObject()->CloseDevice();
    }
}

void SDK_DRIVERC::ReopenStiDevice() {
    if (!IsAspiPath() && GetIoObject() != nullptr) {
        GetIoObject()->OpenDevice();
    }
    NotifyStiDevice();
}
