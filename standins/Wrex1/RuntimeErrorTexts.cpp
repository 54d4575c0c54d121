// The run-time's error-text lookup.
#include "RuntimeErrorTexts.h"

#include <algorithm>
#include <iterator>

#include "base/TextCopy.h"
#include "DriverErrorTexts.h"
#include "IsisDefinitions.h"
#include "IsisRuntimeOrdinals.h"

namespace RuntimeErrorTexts {
namespace {

constexpr LONG NoText = -1;

// The texts are string literals, so a pointer from this table stays valid and is not to be freed.
struct RuntimeText {
    LONG code;
    const char* text;
};

constexpr RuntimeText RuntimeTexts[] = {
    {PIX_ERR_NO_EXTENDED_ERROR, "No extended error information."},
    {PIX_ERR_DEVICE_OPEN, "Can't open device."},
    {PIX_ERR_PARAM, "Invalid parameter."},
    {PIX_ERR_NOTAG, "The driver has no such tag."},
    {PIX_ERR_ENDZONE, "End of zone."},
    {PIX_ERR_RESTRICTED, "Message not allowed in the current handle state."},
    {PIX_ERR_UNLOCK, "Device is not locked."},
};

// The driver framework's text wins; the table above is searched only when the framework has none.
// An entry added there for a code the framework already knows would therefore not be seen.
const char* FindText(LONG isisCode) {
    if (const char* text = FindDriverErrorText(isisCode)) {
        return text;
    }
    const auto found =
        std::find_if(std::begin(RuntimeTexts), std::end(RuntimeTexts),
                     [isisCode](const RuntimeText& entry) { return entry.code == isisCode; });
    return found != std::end(RuntimeTexts) ? found->text : nullptr;
}

}  // namespace

// The extended-text test looks at the whole code and has to come before IsisCodeOf reduces it. For
// example, 0xFF800005 masked with 0xFFFF0000 gives 0xFF800000 and is refused, whatever its low
// word is.
LONG Write(LONG code, char* buffer, LONG size) {
    // Extended texts (0xFF800000 | extended code) are the driver's business, not ours.
    if ((static_cast<DWORD>(code) & 0xFFFF0000u) == (static_cast<DWORD>(IsisExtendedTextCode(0)))) {
        return NoText;
    }
    const char* text = FindText(IsisCodeOf(code));
    if (text == nullptr || buffer == nullptr || size <= 0) {
        return NoText;
    }
    return static_cast<LONG>(tovex::base::CopyText(buffer, static_cast<size_t>(size), text));
}

}  // namespace RuntimeErrorTexts
