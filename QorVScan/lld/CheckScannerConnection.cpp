// The still-image look-up: service, device list, device, lock, escape; everything released.
#include "lld/CheckScannerConnection.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "settings/VSSettings.h"
#include "sti.h"
#include "trace/CQorTrace.h"

namespace {

using StiCreateInstanceProc = HRESULT(WINAPI*)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);
constexpr DWORD kStillImageVersion = 2;
constexpr DWORD kCreateForStatusAndData = 3;
// Limits both the answer buffer and the size handed to LookUp, so a path can have at most 255
// characters before its zero.
constexpr DWORD kLargestPortName = 256;

bool BeginsWithScannerName(const WCHAR* name) {
    if (name == nullptr)
        return false;
    const std::string_view wanted(kScannerFriendlyName);
    // A name shorter than the wanted prefix ends the loop at its own zero, so nothing past its end
    // is read. "VARKON Tovex", for instance, fails at index 12, where its zero meets a space.
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        if (name[index] != static_cast<WCHAR>(wanted[index]))
            return false;
    }
    return true;
}

// Owns what the look-up holds and gives it back on every way out.
struct StillImageLookUp {
    HMODULE library = nullptr;
    IStillImageW* service = nullptr;
    STI_DEVICE_INFORMATIONW* devices = nullptr;
    IStiDevice* device = nullptr;
    bool locked = false;
    // Undoes the steps in reverse: the lock goes while the device still exists, and the library is
    // unloaded last because the interfaces' code may live in it. Members start null or false, so a
    // look-up that stopped early gives back just what it had obtained.
    ~StillImageLookUp() {
        if (locked)
            device->UnLockDevice();
        if (device != nullptr)
            device->Release();
        if (devices != nullptr)
            LocalFree(devices);
        if (service != nullptr)
            service->Release();
        if (library != nullptr)
            FreeLibrary(library);
    }
};

bool LookUp(char* buffer, DWORD size) {
    StillImageLookUp lookUp;
    // A system library: loaded from the system folder only.
    lookUp.library = LoadLibraryExA("sti.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (lookUp.library == nullptr)
        return false;
    const auto create = reinterpret_cast<StiCreateInstanceProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(lookUp.library, "StiCreateInstanceW")));
    if (create == nullptr ||
        FAILED(create(reinterpret_cast<HINSTANCE>(qorvs::LibraryModule()), kStillImageVersion,
                      &lookUp.service, nullptr)) ||
        lookUp.service == nullptr)
        return false;
    DWORD count = 0;
    LPVOID block = nullptr;
    if (FAILED(lookUp.service->GetDeviceList(0, 0, &count, &block)))
        return false;
    // Handed to the owner at once, because every later return has to free the list.
    lookUp.devices = static_cast<STI_DEVICE_INFORMATIONW*>(block);
    const STI_DEVICE_INFORMATIONW* found = nullptr;
    for (DWORD index = 0; lookUp.devices != nullptr && index < count && found == nullptr; ++index) {
        if (BeginsWithScannerName(lookUp.devices[index].pszLocalName))
            found = &lookUp.devices[index];
    }
    if (found == nullptr) {
        CQorTrace::Get().Trace("CheckScannerConnection return %d", 0);
        return false;
    }
    // One element more than is copied, zero-filled, so the name is terminated even when the source
    // fills its whole field.
    WCHAR internalName[STI_MAX_INTERNAL_NAME_LENGTH + 1] = {};
    std::copy_n(found->szDeviceInternalName, STI_MAX_INTERNAL_NAME_LENGTH, internalName);
    if (FAILED(lookUp.service->CreateDevice(internalName, kCreateForStatusAndData, &lookUp.device,
                                            nullptr)) ||
        lookUp.device == nullptr)
        return false;
    if (FAILED(lookUp.device->LockDevice(kDeviceLockMs)))
        return false;
    // Set after LockDevice has succeeded, so that the destructor does not unlock a device whose
    // lock was refused.
    lookUp.locked = true;
    // The output form: what a 64-bit device object answers.
    char answer[kLargestPortName] = {};
    DWORD returned = 0;
    const HRESULT escaped =
        lookUp.device->Escape(kPortNameEscape, nullptr, 0, answer, sizeof answer, &returned);
    if (FAILED(escaped))
        return false;
    const std::size_t length = strnlen(answer, sizeof answer);
    if (length == sizeof answer || length >= size)
        return false;
    std::memcpy(buffer, answer, length + 1);
    CQorTrace::Get().Trace("CheckScannerConnection return %d", 1);
    return true;
}

}  // namespace

bool CheckScannerConnection(char* buffer, DWORD size) {
    CQorTrace::Get().WriteLine("CheckScannerConnection");
    if (buffer == nullptr || size == 0)
        return false;
    // Emptied before the look-up, so every later failure leaves a terminated string behind.
    buffer[0] = '\0';
    return LookUp(buffer, std::min(size, kLargestPortName));
}
