// The driver's links to the next module of the ISIS chain, the pass-on of unserved messages,
// and PIX_DRV_GET_STRING, which asks the next module before the driver's own texts.
#include <cstdlib>
#include <string>

#include "DriverErrorTexts.h"
#include "runtime/IsisRuntime.h"
#include "driverbase/SDKDriverBaseC.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "runtime/KitText.h"
#include "debuglog/SDKDebugLogC.h"

namespace {
// Only the low 12 bits of a message number reach the next module.
constexpr DWORD PassOnMessageMask = 0xFFF;
// Size in bytes, including the terminating null, so a text has at most 127 characters.
constexpr int StringResourceSize = 128;
}  // namespace

// Copies the caller's record, so the record itself need not outlive the call, but the handle and
// function in it must stay usable while linked. Null unlinks the next module.
void SDKDriverBaseC::SetNext(const IsisModuleLink* link) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "SetNext\n");
    IsisModuleLink& current = CurrentLink();
    if (link == nullptr) {
        current.messageFunction = nullptr;
        current.moduleHandle = nullptr;
        return;
    }
    current = *link;
}

// Unlike SetNext, null is an error here and is reported by throwing the error code itself.
void SDKDriverBaseC::GetNext(IsisModuleLink* record) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetNext\n");
    if (record == nullptr) {
        throw PIX_ERR_PARAM;
    }
    *record = CurrentLink();
}

// Returns the next module's answer unchanged, or 0 without a link, so a caller cannot tell an
// absent module from one that answered 0.
LONG SDKDriverBaseC::PassOn(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    // The log shows the message number before masking and only the low 32 bits of each parameter,
    // so a 64-bit pointer appears shortened there; the call below still passes it in full.
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG,
                  "HandleMessage(iMessage=0x%04x lParam1=0x%08lx lParam2=0x%08lx)\n",
                  static_cast<unsigned>(message),
                  static_cast<unsigned long>(static_cast<ULONG_PTR>(parameter1) & 0xFFFFFFFFu),
                  static_cast<unsigned long>(static_cast<ULONG_PTR>(parameter2) & 0xFFFFFFFFu));
    const IsisModuleLink& link = CurrentLink();
    // Both halves of the link are required, which also covers the state SetNext leaves after a
    // null.
    if (link.moduleHandle == nullptr || link.messageFunction == nullptr) {
        return 0;
    }
    // For example, 0x1310 reaches the next module as 0x310.
    return link.messageFunction(link.moduleHandle, message & PassOnMessageMask, parameter1,
                                parameter2);
}

// Returns true on every path, even where text is left untouched, so the result does not tell
// whether a string was found.
bool SDKDriverBaseC::GetString(LONG stringId, char* text, DWORD size) {
    DWORD id = static_cast<DWORD>(stringId);
    // A small negative id arrives sign-extended, so its number is moved to the high word: -5 is
    // 0xFFFFFFFB and becomes 0xFFFB0000. Its low word is then 0, which skips the next module.
    if ((id & 0xFFFF0000u) == 0xFFFF0000u) {
        id <<= 16;
    }
    const WORD low = static_cast<WORD>(id & 0xFFFFu);
    // An id whose low word equals m_wSetError is also looked up here, by its unchanged high word.
    if (low != 0 && low != m_Session.m_wSetError) {
        const IsisModuleLink& link = CurrentLink();
        if (link.moduleHandle != nullptr) {
            const LONG answer =
                link.messageFunction != nullptr
                    ? link.messageFunction(link.moduleHandle, PIX_DRV_GET_STRING,
                                           static_cast<LONG>(id), reinterpret_cast<LONG_PTR>(text))
                    : 0;
            // A negative answer means the next module has no text, and the search goes on below.
            if (answer >= 0) {
                SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetString (0x%x string=\"%s\")\n",
                              static_cast<unsigned>(id), text != nullptr ? text : "");
                return true;
            }
        }
        // The lookup below reads the high word, so 0x00030007 becomes 0x00070000 and is searched
        // as number 7.
        id = static_cast<DWORD>(low) << 16;
    }
    char resource[StringResourceSize] = {};
    // The high word is read as signed and its sign dropped: 0xFFFB is -5 and gives resource number
    // 5.
    const auto number = static_cast<UINT>(std::abs(static_cast<SHORT>(id >> 16)));
    // ErrorText is asked only when the driver's own resource yields nothing, and it receives the
    // signed code rather than the absolute number. If both fail, text stays as it was.
    if (LoadDriverString(number, resource, StringResourceSize) == 0 &&
        IsisRuntime::ErrorText(nullptr, static_cast<LONG>(id & 0xFFFF0000u), resource,
                               StringResourceSize - 1) < 0) {
        return true;
    }
    resource[StringResourceSize - 1] = '\0';
    if (resource[0] == '\0') {
        return true;
    }
    // Must be constructed before Translate; it stays in force until the function returns.
    SDKDriverContextGuardC guard(this);
    const std::string translated = IsisRuntime::Translate(resource);
    SDKStrCopyN(text, translated.c_str(), size);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetString (0x%x string=\"%s\")\n", static_cast<unsigned>(id),
                  translated.c_str());
    return true;
}
