// A still-image device whose device object answers SCSI command escapes (code 1, in the packed
// form of 64-bit systems) with scripted status, sense and data, so that the driver's commands
// run end to end through the still-image service. The object is served by the test itself
// (no library); the device is installed under the still-image class and a device of its
// identity is plugged into a port of this process. One at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovex::test {

struct ScriptedReply {
    DWORD status = 1;               // the status word of the reply
    std::vector<BYTE> sense;        // up to 64 bytes
    std::vector<BYTE> data;         // read data, up to the command's length
    std::optional<DWORD> returned;  // the returned size, when not the whole output
    HRESULT result = S_OK;
};

struct RecordedCommand {
    DWORD direction = 0;
    std::vector<BYTE> cdb;  // cdbLength bytes
    DWORD dataLength = 0;
    std::vector<BYTE> dataOut;
    size_t inputSize = 0;
    size_t outputSize = 0;
};

class ScriptedStillImageDevice {
public:
    static constexpr std::uint16_t VendorId = 0x1F3A;
    static constexpr std::uint16_t ProductId = 0x3150;

    // Installs the device (description "VARKON Tovex USB") and plugs it into `port`.
    explicit ScriptedStillImageDevice(unsigned port = 5);
    ~ScriptedStillImageDevice();
    ScriptedStillImageDevice(const ScriptedStillImageDevice&) = delete;
    ScriptedStillImageDevice& operator=(const ScriptedStillImageDevice&) = delete;

    const std::string& InternalName() const { return internalName_; }
    // Installs a second registration of the same device object and identity, a device of its
    // own for the service (with a lock of its own); gives its internal name.
    std::string InstallAnother(const std::string& description = "VARKON Tovex USB");
    // Takes the device object's class away: creating the device fails from now on.
    void WithdrawObject();
    const std::string& PortName() const { return portName_; }
    unsigned Port() const { return port_; }

    // The replies to the next commands, in order; without one a command completes (status 1).
    void Queue(ScriptedReply reply);
    std::vector<RecordedCommand> Commands() const;
    // Whether the device object answers the probe escape (2); it does unless told otherwise.
    void AnswerProbe(bool answer);
    // The answer to the port-name escape (0x8003) from now on: `result`, and when it succeeds
    // `output` copied into the caller's output (at most its size), not terminated unless it holds
    // a 0. Without it the escape answers the port name.
    void AnswerPortName(std::vector<BYTE> output, HRESULT result = S_OK);
    // The output of a custom escape (codes 0x8000 and up but 0x8003): copied into the caller's
    // output, at most its size; without one such an escape is E_NOTIMPL.
    void AnswerEscape(DWORD code, std::vector<BYTE> output);
    // The custom escapes received (0x8000 and up), with their input bytes, in order.
    std::vector<std::pair<DWORD, std::vector<BYTE>>> CustomEscapes() const;
    // Called with each command before it is answered (on the sending thread).
    void OnCommand(std::function<void(const RecordedCommand&)> hook);

    // The device object's answer to one escape.
    HRESULT Escape(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                   DWORD* returned);

private:
    unsigned port_;
    std::string internalName_;
    std::string portName_;
    mutable std::mutex lock_;
    std::deque<ScriptedReply> replies_;
    std::vector<RecordedCommand> commands_;
    std::function<void(const RecordedCommand&)> hook_;
    bool answerProbe_ = true;
    std::map<DWORD, std::vector<BYTE>> escapeAnswers_;
    std::optional<std::pair<std::vector<BYTE>, HRESULT>> portNameAnswer_;
    std::vector<std::pair<DWORD, std::vector<BYTE>>> customEscapes_;
};

}  // namespace tovex::test
