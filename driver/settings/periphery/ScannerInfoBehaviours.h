// What the driver tells an application about the scanner: the last failing message's code and
// the last scanner error among them, the scanner's product text, the pressed keys and the
// driver's icons.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "settings/paper/PaperPathRules.h"

// The code of the last failing message, kept as set (the message pre-handling sets it).
template <size_t Position>
class KeptErrorC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    LONG GetLong(LONG) override { return m_lKept; }
    void SetLong(LONG element, LONG value) override {
        this->Store(element, value);
        m_lKept = value;
    }
    // The driver's text of the kept code into `buffer` (room for `size` characters); false
    // for a null buffer or a code the driver has no text for.
    bool GetErrorText(char* buffer, DWORD size);

private:
    std::atomic<LONG> m_lKept{0};
};

class LastErrorC : public KeptErrorC<230> {};
// Set only for the scanner's own error codes (IsScannerErrorCode).
class LastScannerErrorC : public KeptErrorC<231> {};

class ScannerProductInfoC : public DriverBehaviourC<236, SDKTagAsciiC> {
public:
    // "<vendor> <product>" of the scanner's standard identification while the driver is
    // started, else the empty text; kept by value in the member.
    const char* GetAscii() override;

private:
    std::string m_Text;
};

class ScannerButtonC : public PaperBehaviourC<237, SDKTagLongC> {
public:
    // Enabled while the model reports its keys.
    bool IsEnabled() override;
    // 0, 1, 2, 3 and the single key bits 4 .. 2048.
    SDKChoicePtrC GetChoice() override;
    // The pressed keys as the scanner reports them now; 0 when the scanner fails.
    LONG GetLong(LONG element) override;
};

// The driver's icon of `Size` pixels as the only choice: loaded from the driver library on
// first use (resource 150 + the icon index), kept until the member goes. The library carries
// no icon, so the handle, and the choice, are 0.
template <size_t Position, int Size>
class DriverIconC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    static constexpr WORD FirstIconResource = 150;
    ~DriverIconC() override;
    SDKChoicePtrC GetChoice() override;

private:
    HICON m_hIcon = nullptr;
    bool m_bLoaded = false;
};

class DriverIcon16C : public DriverIconC<238, 16> {};
class DriverIcon32C : public DriverIconC<239, 32> {};
