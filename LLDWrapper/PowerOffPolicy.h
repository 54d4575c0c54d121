// The scanner's automatic power-off, as the user set it: after each successful
// InitializeScanner and before each ReadPushButton the wrapper reads PowerOffTime (minutes,
// 240 when missing or not a DWORD) from the status key and switches the real driver's power
// control on for a non-zero time and off for zero. Whether the scanner supports it is asked
// once (GetScanParameter, byte 34 bit 0) and written as PowerOffTimeSupported for the
// scanner's property page.
#pragma once

#include <optional>

#include "CLLDDll.h"
#include "WrapperLog.h"

namespace lldwrapper {

class PowerOffPolicy {
public:
    explicit PowerOffPolicy(WrapperLog& log) : log_(log) {}

    // After a successful InitializeScanner.
    void ApplyAfterInitialize(const LLDEntries& entries);
    // Before ReadPushButton: applies the time again when it changed.
    void RefreshBeforeKeyRead(const LLDEntries& entries);
    // Back to "not known yet", when the real driver goes.
    void Forget();

    // The status key of this process (the 32-bit view under WOW64).
    static const char* StatusKey();

private:
    // The support answer, asked of the scanner until it answered once; nothing when the
    // question could not be asked.
    std::optional<bool> QuerySupport(const LLDEntries& entries);
    DWORD ReadPowerOffTime() const;
    void Apply(DWORD minutes, const LLDEntries& entries);

    WrapperLog& log_;
    std::optional<bool> supported_;
    std::optional<DWORD> applied_;
};

}  // namespace lldwrapper
