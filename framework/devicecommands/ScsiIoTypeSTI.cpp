// The still-image I/O object.
#include "devicecommands/ScsiIoTypeSTI.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "debuglog/SDKDebugLogC.h"

namespace {

// Lists the still-image devices of Windows, creates one of them and sends it SCSI commands and
// other escapes. The constructor connects to the service and copies its list into records; a
// caller then selects a name, opens the device, may lock it and sends escapes; the destructor
// closes the device before it lets the service go. Selecting just stores a name, and the next open
// acts on it. The created flag is set after a successful CreateDevice and cleared on close; the
// lock, probe and escape methods test it before they use the device pointer.
size_t WideLength(const WCHAR* text, size_t most) {
    size_t length = 0;
    while (length < most && text[length] != 0)
        ++length;
    return length;
}

std::string AnsiText(const WCHAR* text, size_t most) {
    if (text == nullptr)
        return {};
    const int length = static_cast<int>(WideLength(text, most));
    // WideCharToMultiByte treats a length of 0 as an error, so an empty text is answered here.
    if (length == 0)
        return {};
    // The first call only measures. Because an explicit length is passed, the size has no
    // terminator in it, and the string supplies its own.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, ansi.data(), size, nullptr, nullptr);
    return ansi;
}

}  // namespace

bool IsWow64() {
    using IsWow64ProcessFunction = BOOL (*)(HANDLE, PBOOL);
    // GetModuleHandleA adds no reference to the module, so there is nothing to free afterwards.
    HMODULE kernel = GetModuleHandleA("kernel32");
    if (kernel == nullptr)
        return false;
    auto query = reinterpret_cast<IsWow64ProcessFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsWow64Process")));
    BOOL wow64 = FALSE;
    return query != nullptr && query(GetCurrentProcess(), &wow64) && wow64;
}

ScsiIoTypeSTI::ScsiIoTypeSTI() {
    Initialize();
}

ScsiIoTypeSTI::~ScsiIoTypeSTI() {
    Uninitialize();
}

void ScsiIoTypeSTI::AddRecord(const STI_DEVICE_INFORMATIONW& information) {
    StiDeviceRecord record{};
    // Descriptions are cut to the record's 127 characters and always terminated.
    const std::string name = AnsiText(information.pszDeviceDescription, 4096);
    const size_t nameLength = std::min(name.size(), StiDeviceRecord::NameSize - 1);
    std::memcpy(record.name, name.data(), nameLength);
    record.name[nameLength] = '\0';
    const size_t internalLength =
        WideLength(information.szDeviceInternalName, STI_MAX_INTERNAL_NAME_LENGTH);
    std::copy_n(information.szDeviceInternalName, internalLength, record.internalName);
    record.internalName[internalLength] = 0;
    records_.push_back(record);
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI:   Name         = %s", record.name);
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI:   InternalName = %s",
                  AnsiText(record.internalName, StiDeviceRecord::InternalNameSize).c_str());
}

// A failure is not reported to the constructor's caller: without the service the record list stays
// empty and OpenDevice does nothing.
void ScsiIoTypeSTI::Initialize() {
    nameChanged_ = locked_ = selected_ = probeAnswer_ = probed_ = created_ = false;
    std::fill(std::begin(selectedName_), std::end(selectedName_), 0);
    records_.clear();
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: CreateInstance");
    if (FAILED(StiCreateInstanceW(nullptr, STI_VERSION, &stillImage_, nullptr))) {
        stillImage_ = nullptr;
        return;
    }
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: GetDeviceList");
    DWORD count = 0;
    void* buffer = nullptr;
    // The service object is kept when the listing fails, so a device whose internal name is
    // already known can still be selected and opened.
    if (FAILED(stillImage_->GetDeviceList(0, 0, &count, &buffer))) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: GetDeviceList FAILED!!!");
        return;
    }
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: GetDeviceList says %d devices", static_cast<int>(count));
    const auto* entries = static_cast<const STI_DEVICE_INFORMATIONW*>(buffer);
    // A null list must count as empty, since both loops below index it by the count.
    if (entries == nullptr)
        count = 0;
    WCHAR launchName[STI_MAX_INTERNAL_NAME_LENGTH] = {};
    DWORD event = 0;
    WCHAR eventName[64] = {};
    const STI_DEVICE_INFORMATIONW* launch = nullptr;
    // When Windows started the program for a device event, this gives that device's internal name,
    // and the list is then narrowed to that one device.
    if (SUCCEEDED(stillImage_->GetSTILaunchInformation(launchName, &event, eventName))) {
        launchName[STI_MAX_INTERNAL_NAME_LENGTH - 1] = 0;
        for (DWORD index = 0; index < count && launch == nullptr; ++index) {
            if (std::char_traits<WCHAR>::compare(entries[index].szDeviceInternalName, launchName,
                                                 STI_MAX_INTERNAL_NAME_LENGTH) == 0) {
                launch = &entries[index];
                SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: found");
            }
        }
    }
    // An entry without a description or a port serves no device.
    auto usable = [](const STI_DEVICE_INFORMATIONW& entry) {
        return entry.pszDeviceDescription != nullptr && entry.pszPortName != nullptr;
    };
    if (launch != nullptr) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: found by event!");
        // A launch device that is not usable leaves the list empty; the other devices are not
        // listed in its place.
        if (usable(*launch))
            AddRecord(*launch);
    } else {
        for (DWORD index = 0; index < count; ++index) {
            SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: Device[%d]", static_cast<int>(index));
            if (usable(entries[index]))
                AddRecord(entries[index]);
        }
    }
    // The caller owns the list. It is freed last because the launch pointer and the entries point
    // into it, while the records hold copies.
    if (buffer != nullptr)
        LocalFree(buffer);
}

void ScsiIoTypeSTI::Uninitialize() {
    // The device must be closed while the service pointer is still set, because CloseDevice
    // returns at once when that pointer is null.
    CloseDevice();
    if (stillImage_ != nullptr)
        stillImage_->Release();
    stillImage_ = nullptr;
    records_.clear();
}

void ScsiIoTypeSTI::SelectDevice(const WCHAR* internalName) {
    // The zero-filled array makes the whole-array comparison below valid for names of different
    // lengths. Copying at most one character less than its size keeps the last one as terminator.
    // A null name becomes the empty name.
    WCHAR name[STI_MAX_INTERNAL_NAME_LENGTH] = {};
    if (internalName != nullptr)
        std::copy_n(internalName, WideLength(internalName, STI_MAX_INTERNAL_NAME_LENGTH - 1), name);
    // The flag is set here and cleared by OpenDevice, not by selecting the old name again: with A
    // open, selecting B and then A still makes the next open create the device anew.
    if (!std::equal(std::begin(name), std::end(name), std::begin(selectedName_)))
        nameChanged_ = true;
    std::copy(std::begin(name), std::end(name), std::begin(selectedName_));
    selected_ = true;
}

void ScsiIoTypeSTI::OpenDevice() {
    // Each open drops the remembered probe answer, even when the device is kept, so the next Probe
    // asks again.
    probed_ = false;
    if (stillImage_ == nullptr)
        return;
    // An open with an unchanged name keeps the device and its lock. After a failed CreateDevice
    // the created flag is false, so a repeated open tries again with the same name.
    if (created_) {
        if (!nameChanged_)
            return;
        CloseDevice();
    }
    nameChanged_ = false;
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: calling CreateDevice in open");
    // An empty name creates nothing, but a device that was open under another name has been closed
    // by now.
    if (selectedName_[0] == 0)
        return;
    const HRESULT result =
        stillImage_->CreateDevice(selectedName_, STI_DEVICE_CREATE_BOTH, &device_, nullptr);
    if (FAILED(result)) {
        device_ = nullptr;
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: CreateDevice() failed. hResult==0x%08x",
                      static_cast<unsigned>(result));
        return;
    }
    created_ = true;
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "STI: done with open");
}

void ScsiIoTypeSTI::CloseDevice() {
    if (stillImage_ == nullptr || !created_)
        return;
    if (device_ != nullptr)
        device_->Release();
    device_ = nullptr;
    created_ = false;
    // The lock belongs to the released device; a flag left set would make LockDevice skip locking
    // the next one.
    locked_ = false;
}

bool ScsiIoTypeSTI::LockDevice(DWORD timeout) {
    // With no device there is nothing to lock, and that counts as success.
    if (stillImage_ == nullptr || !created_)
        return true;
    if (locked_)
        return true;
    locked_ = SUCCEEDED(device_->LockDevice(timeout));
    return locked_;
}

void ScsiIoTypeSTI::UnlockDevice() {
    if (stillImage_ == nullptr || !created_ || !locked_)
        return;
    device_->UnLockDevice();
    locked_ = false;
}

bool ScsiIoTypeSTI::Probe() {
    // The device is asked once per open, and later calls repeat the stored answer, a failed one
    // included.
    if (probed_)
        return probeAnswer_;
    probed_ = true;
    probeAnswer_ = false;
    if (created_) {
        BYTE answer[4] = {};
        DWORD returned = 0;
        // The answer is yes only for exactly four bytes 1, 0, 0, 0, the little-endian number 1.
        if (SUCCEEDED(device_->Escape(2, nullptr, 0, answer, sizeof answer, &returned)) &&
            returned == sizeof answer && answer[0] == 1 && answer[1] == 0 && answer[2] == 0 &&
            answer[3] == 0)
            probeAnswer_ = true;
    }
    return probeAnswer_;
}

void ScsiIoTypeSTI::Execute(StiRequest& request) {
    if (!created_) {
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "64BIT Custom - NOT OPEN 523\n");
        return;
    }
    try {
        // Pack throws when the sizes overflow 32 bits. The handler below keeps that, and a failed
        // allocation, from the caller, who sees just an unchanged status block.
        stipacking::PackedRequest packed = stipacking::Pack(request);
        DWORD returned = 0;
        const HRESULT result = device_->Escape(
            stipacking::CommandEscape, packed.input.data(), static_cast<DWORD>(packed.input.size()),
            packed.output.data(), static_cast<DWORD>(packed.output.size()), &returned);
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD,
                      FAILED(result) ? "64BIT Custom - FAILED\n" : "64BIT Custom - GOOD\n");
        // A failed escape or a short reply leaves the status block as it was.
        if (SUCCEEDED(result) && !stipacking::Unpack(packed, returned, request))
            SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "64BIT Custom - 567\n");
    } catch (...) {
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "64BIT Custom - 555\n");
    }
}

HRESULT ScsiIoTypeSTI::CustomEscape(void* input, DWORD inputSize, DWORD code, void* output,
                                    DWORD outputSize, DWORD* returned) {
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "64BIT Custom2 - Helper2\n");
    // Without a device the result is 0, the same as S_OK, and the returned count is not written;
    // IsCreated tells the two cases apart.
    if (!created_)
        return 0;
    // Counting in a local variable lets the caller pass null, and gives 0 when the device reports
    // no count.
    DWORD size = 0;
    const HRESULT result = device_->Escape(code, input, inputSize, output, outputSize, &size);
    if (returned != nullptr)
        *returned = size;
    return result;
}
