// Our stand-in of the maker's error-message library qordrvrerr.dll: the texts of the scanner's
// hardware error codes it knows, from a small table; null for any other code or error.
#include <windows.h>

#include "tovex/export.h"

namespace {

struct HardwareText {
    LONG code;
    LPCSTR text;
};

// The hardware error the driver asks about.
constexpr LONG HardwareError = -4431;

constexpr HardwareText Texts[] = {
    {0x101, "The scanner's lamp failed to light."},
    {0x102, "The scanner's carriage did not reach its home position."},
    {0x201, "The scanner's feed motor stalled."},
    {0x301, "The scanner's image sensor did not answer."},
};

}  // namespace

extern "C" {

TOVEX_EXPORT LPCSTR WINAPI QorGetMessage(const void*, LONG error, LONG detail, LONG) try {
    if (error != HardwareError)
        return nullptr;
    for (const HardwareText& entry : Texts) {
        if (entry.code == detail)
            return entry.text;
    }
    return nullptr;
}
TOVEX_EXPORT_FAILS(static_cast<LPCSTR>(nullptr))
}
