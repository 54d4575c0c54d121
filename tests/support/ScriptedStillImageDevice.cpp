// The scripted still-image device and its device object.
#include "support/ScriptedStillImageDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "objbase.h"
#include "sti.h"
#include "tovex/com_testing.h"
#include "tovex/sti.h"
#include "tovex/usbscan.h"

namespace tovex::test {

namespace {

// {5C7E11D2-0B8A-4F61-9E3D-7A21C0FFEE18}
constexpr CLSID ScriptedObjectClass = {
    0x5C7E11D2, 0x0B8A, 0x4F61, {0x9E, 0x3D, 0x7A, 0x21, 0xC0, 0xFF, 0xEE, 0x18}};

// The device that every ScriptedObject passes its Escape calls to. The factory creates those
// objects without any link to a test, so this pointer is their only way to the script. Each
// constructor takes it over and each destructor clears it, so only one device may be alive at a
// time.
ScriptedStillImageDevice* current = nullptr;

// Lowest byte first: 01 02 00 00 reads as 0x0201, or 513. Each byte is widened before its shift,
// so a high top byte does not run into a sign bit.
DWORD ReadLittle32(const BYTE* bytes) {
    return DWORD{bytes[0]} | (DWORD{bytes[1]} << 8) | (DWORD{bytes[2]} << 16) |
           (DWORD{bytes[3]} << 24);
}

// Gives the plugged-in port an identity and no more. Scripted commands travel through Escape, not
// through these transfers, so all of them stall.
class IdentityDevice : public platform::UsbDevice {
public:
    std::optional<platform::UsbDeviceIdentity> Identity() override {
        return platform::UsbDeviceIdentity{ScriptedStillImageDevice::VendorId,
                                           ScriptedStillImageDevice::ProductId, 0x100, 0x409};
    }
    platform::UsbTransferResult ControlIn(std::uint16_t, std::uint16_t, std::span<std::uint8_t>,
                                          const platform::UsbCancellation&) override {
        return platform::UsbTransferResult::Stalled;
    }
    platform::UsbTransferResult ControlOut(std::uint16_t, std::uint16_t,
                                           std::span<const std::uint8_t>,
                                           const platform::UsbCancellation&) override {
        return platform::UsbTransferResult::Stalled;
    }
    platform::UsbTransferResult BulkIn(std::span<std::uint8_t>, std::size_t&,
                                       const platform::UsbCancellation&) override {
        return platform::UsbTransferResult::Stalled;
    }
    platform::UsbTransferResult BulkOut(std::span<const std::uint8_t>, std::size_t&,
                                        const platform::UsbCancellation&) override {
        return platform::UsbTransferResult::Stalled;
    }
};

// Holds no state but its reference count: Escape goes to the current device, and the other device
// calls have fixed answers.
class ScriptedObject : public IStiUSD {
public:
    virtual ~ScriptedObject() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown && riid != IID_IStiUSD) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IStiUSD*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references_); }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because the member is gone after the delete.
        const LONG left = --references_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    STDMETHODIMP Initialize(PSTIDEVICECONTROL, DWORD, HKEY) override { return S_OK; }
    STDMETHODIMP GetCapabilities(PSTI_USD_CAPS) override { return S_OK; }
    STDMETHODIMP GetStatus(PSTI_DEVICE_STATUS status) override {
        // Only the online state is written; the other fields stay as the caller set them.
        status->dwOnlineState = STI_ONLINESTATE_OPERATIONAL;
        return S_OK;
    }
    STDMETHODIMP DeviceReset() override { return S_OK; }
    STDMETHODIMP Diagnostic(LPSTI_DIAG) override { return S_OK; }
    STDMETHODIMP Escape(STI_RAW_CONTROL_CODE code, LPVOID input, DWORD inputSize, LPVOID output,
                        DWORD outputSize, LPDWORD returned) override {
        return current != nullptr
                   ? current->Escape(code, input, inputSize, output, outputSize, returned)
                   : E_FAIL;
    }
    STDMETHODIMP GetLastError(LPDWORD error) override {
        *error = 0;
        return S_OK;
    }
    STDMETHODIMP LockDevice() override { return S_OK; }
    STDMETHODIMP UnLockDevice() override { return S_OK; }
    STDMETHODIMP RawReadData(LPVOID, LPDWORD, LPOVERLAPPED) override { return S_OK; }
    STDMETHODIMP RawWriteData(LPVOID, DWORD, LPOVERLAPPED) override { return S_OK; }
    STDMETHODIMP RawReadCommand(LPVOID, LPDWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP RawWriteCommand(LPVOID, DWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP SetNotificationHandle(HANDLE) override { return S_OK; }
    STDMETHODIMP GetNotificationData(LPSTINOTIFY) override { return STIERR_NOEVENTS; }
    STDMETHODIMP GetLastErrorInfo(STI_ERROR_INFO*) override { return S_OK; }

private:
    std::atomic<LONG> references_{1};
};

// One static factory serves the whole program, so its reference counts are constants and releasing
// it never destroys it.
class ScriptedFactory : public IClassFactory {
public:
    virtual ~ScriptedFactory() = default;
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        // The new object starts with one reference and a successful QueryInterface adds the
        // caller's. Release then drops the first: the caller is left with one, or, when the
        // interface was refused, the object deletes itself.
        auto* device = new ScriptedObject;
        const HRESULT result = device->QueryInterface(riid, object);
        device->Release();
        return result;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

ScriptedFactory factory;

// The class id can be ignored because this function is registered for one class only.
HRESULT ScriptedClassObject(REFCLSID, REFIID riid, LPVOID* ppv) {
    return factory.QueryInterface(riid, ppv);
}

}  // namespace

// The pointer and the class are set up before the device is installed and plugged in, so an object
// created from then on finds its script.
ScriptedStillImageDevice::ScriptedStillImageDevice(unsigned port) : port_(port) {
    current = this;
    platform::RegisterTestClass(ScriptedObjectClass, ScriptedClassObject);
    internalName_ = platform::InstallStillImageDevice(
                        {"VARKON Tovex USB", VendorId, ProductId, ScriptedObjectClass})
                        .value_or("");
    EXPECT_FALSE(internalName_.empty());
    EXPECT_TRUE(platform::PlugInUsbDevice(port_, std::make_shared<IdentityDevice>()));
    portName_ = "\\\\.\\usbscan" + std::to_string(port_);
}

ScriptedStillImageDevice::~ScriptedStillImageDevice() {
    platform::UnplugUsbDevice(port_);
    platform::UnregisterTestClass(ScriptedObjectClass);
    current = nullptr;
}

// The new entry shares the identity and the class, so its objects also reach this device and their
// commands land in the same record. An empty result means the installation failed.
std::string ScriptedStillImageDevice::InstallAnother(const std::string& description) {
    return platform::InstallStillImageDevice(
               {description, VendorId, ProductId, ScriptedObjectClass})
        .value_or("");
}

// Only the class registration goes: objects that already exist still reach the script through the
// current pointer.
void ScriptedStillImageDevice::WithdrawObject() {
    platform::UnregisterTestClass(ScriptedObjectClass);
}

// Replies are used in the order they were queued, one for each command; a command that finds none
// gets a default ScriptedReply.
void ScriptedStillImageDevice::Queue(ScriptedReply reply) {
    std::lock_guard guard(lock_);
    replies_.push_back(std::move(reply));
}

// Returns a copy made under the lock, so a test can look through it while further commands arrive.
std::vector<RecordedCommand> ScriptedStillImageDevice::Commands() const {
    std::lock_guard guard(lock_);
    return commands_;
}

// Replaces the earlier hook; an empty function removes it.
void ScriptedStillImageDevice::OnCommand(std::function<void(const RecordedCommand&)> hook) {
    std::lock_guard guard(lock_);
    hook_ = std::move(hook);
}

void ScriptedStillImageDevice::AnswerProbe(bool answer) {
    std::lock_guard guard(lock_);
    answerProbe_ = answer;
}

void ScriptedStillImageDevice::AnswerPortName(std::vector<BYTE> output, HRESULT result) {
    std::lock_guard guard(lock_);
    portNameAnswer_.emplace(std::move(output), result);
}

// A later answer for the same code replaces the earlier one. Only codes from 0x8000 up are looked
// up here, and not 0x8003, which Escape handles before it gets to this table.
void ScriptedStillImageDevice::AnswerEscape(DWORD code, std::vector<BYTE> output) {
    std::lock_guard guard(lock_);
    escapeAnswers_[code] = std::move(output);
}

std::vector<std::pair<DWORD, std::vector<BYTE>>> ScriptedStillImageDevice::CustomEscapes() const {
    std::lock_guard guard(lock_);
    return customEscapes_;
}

// Sorts calls by code: 0x8003 asks for the port name, other codes from 0x8000 are custom escapes,
// 2 is the probe and 1 carries a packed command; the rest get E_NOTIMPL. The port name must be
// tested first, or it would be recorded as a custom escape.
HRESULT ScriptedStillImageDevice::Escape(DWORD code, const void* input, DWORD inputSize,
                                         void* output, DWORD outputSize, DWORD* returned) {
    // Starts at 0, so a path that sets no count reports no bytes.
    if (returned != nullptr)
        *returned = 0;
    if (code == 0x8003) {
        std::optional<std::pair<std::vector<BYTE>, HRESULT>> scripted;
        {
            std::lock_guard guard(lock_);
            scripted = portNameAnswer_;
        }
        if (scripted) {
            if (FAILED(scripted->second))
                return scripted->second;
            // A scripted answer is cut to the buffer and still succeeds: 20 bytes into a buffer of
            // 8 give 8 bytes and a count of 8.
            const DWORD size =
                std::min<DWORD>(outputSize, static_cast<DWORD>(scripted->first.size()));
            if (output != nullptr)
                std::memcpy(output, scripted->first.data(), size);
            if (returned != nullptr)
                *returned = size;
            return S_OK;
        }
        const DWORD needed = static_cast<DWORD>(portName_.size() + 1);
        if (returned != nullptr)
            *returned = needed;
        if (output == nullptr)
            return S_OK;
        if (outputSize < needed)
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(output, portName_.c_str(), needed);
        return S_OK;
    }
    if (code >= 0x8000) {
        std::lock_guard guard(lock_);
        const auto* bytes = static_cast<const BYTE*>(input);
        // Recorded before the lookup, so CustomEscapes also shows codes that have no answer.
        customEscapes_.emplace_back(code, input != nullptr
                                              ? std::vector<BYTE>(bytes, bytes + inputSize)
                                              : std::vector<BYTE>());
        const auto answer = escapeAnswers_.find(code);
        if (answer == escapeAnswers_.end())
            return E_NOTIMPL;
        // Without an output buffer the count is 0, and the call succeeds without copying.
        const size_t count =
            std::min<size_t>(answer->second.size(), output != nullptr ? outputSize : 0);
        if (count > 0)
            std::memcpy(output, answer->second.data(), count);
        if (returned != nullptr)
            *returned = static_cast<DWORD>(count);
        return S_OK;
    }
    if (code == 2) {
        bool answerProbe = true;
        {
            std::lock_guard guard(lock_);
            answerProbe = answerProbe_;
        }
        if (!answerProbe)
            return E_NOTIMPL;
        // A missing or too small buffer does not fail the probe; it succeeds with a count of 0.
        if (output != nullptr && outputSize >= 4) {
            const BYTE one[4] = {1, 0, 0, 0};
            std::memcpy(output, one, 4);
            if (returned != nullptr)
                *returned = 4;
        }
        return S_OK;
    }
    if (code != 1)
        return E_NOTIMPL;
    // The packed request: direction, CDB (10), CDB length (2), reserved (4), data length (4).
    if (input == nullptr || inputSize < 24)
        return E_INVALIDARG;
    const auto* bytes = static_cast<const BYTE*>(input);
    RecordedCommand command;
    command.direction = ReadLittle32(bytes);
    // The length is cut to 10 so that the copy stays inside the CDB field: a length of 6 takes
    // bytes 4 to 9, and a length of 12 takes bytes 4 to 13.
    const WORD cdbLength = static_cast<WORD>(bytes[14] | (bytes[15] << 8));
    command.cdb.assign(bytes + 4, bytes + 4 + std::min<WORD>(cdbLength, 10));
    command.dataLength = ReadLittle32(bytes + 20);
    // Direction 1 reads from the device, so only other directions carry data after the 24-byte
    // header: a request of 40 bytes yields 16. The declared data length is recorded as it came,
    // not compared with this.
    if (command.direction != 1 && inputSize > 24)
        command.dataOut.assign(bytes + 24, bytes + inputSize);
    command.inputSize = inputSize;
    command.outputSize = outputSize;
    std::function<void(const RecordedCommand&)> hook;
    ScriptedReply reply;
    {
        // Recording the command and taking its reply under one lock keeps the two in step when
        // commands come from several threads.
        std::lock_guard guard(lock_);
        commands_.push_back(command);
        hook = hook_;
        if (!replies_.empty()) {
            reply = std::move(replies_.front());
            replies_.pop_front();
        }
    }
    // Runs after the lock is released, so the hook may call Queue or Commands, which take it
    // themselves. The reply is already chosen by then: one queued in the hook serves a later
    // command.
    if (hook)
        hook(command);
    // A scripted failure leaves the output untouched, but the command is recorded and the reply
    // used up.
    if (FAILED(reply.result))
        return reply.result;
    // The answer opens with 4 bytes of status and 64 of sense, 68 in all, and the data follows.
    if (output == nullptr || outputSize < 68)
        return E_INVALIDARG;
    auto* out = static_cast<BYTE*>(output);
    for (int index = 0; index < 4; ++index)
        out[index] = static_cast<BYTE>(reply.status >> (8 * index));
    // Cleared first, so that a shorter scripted sense is followed by zeros instead of the caller's
    // old bytes.
    std::memset(out + 4, 0, 64);
    if (!reply.sense.empty())
        std::memcpy(out + 4, reply.sense.data(), std::min<size_t>(reply.sense.size(), 64));
    // Data is cut to the room left: a buffer of 100 takes 32 bytes. When the script has fewer, the
    // rest of the buffer keeps what it held.
    if (command.direction == 1 && !reply.data.empty())
        std::memcpy(out + 68, reply.data.data(),
                    std::min<size_t>(reply.data.size(), outputSize - 68));
    // Unless the script sets a count, the whole buffer size is reported, even when less data was
    // copied; a short transfer has to be scripted through this value.
    if (returned != nullptr)
        *returned = reply.returned.value_or(outputSize);
    return S_OK;
}

}  // namespace tovex::test
