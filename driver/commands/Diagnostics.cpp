// The scanner's hardware error code (RECEIVE DIAGNOSTIC RESULTS) and its text for the user:
// the maker's error-message library when it is installed and knows the code, else the fixed
// "Scanner hardware problem" text; either passes the run-time module's translation.
#include "commands/Diagnostics.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/SenseAnalysis.h"
#include "runtime/IsisRuntime.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "files/LoadSharedLibrary.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr size_t HardwareTextLimit = 255;

// The library's text of the code, empty when it is missing or has none. The library is freed
// before the text is used, so the text is copied first.
std::string LibraryText(const char* context, LONG code) {
    HMODULE library = LoadSharedLibrary(QorDrvrErrLibraryName, nullptr, 0);
    if (library == nullptr)
        return {};
    std::string text;
    auto getMessage = reinterpret_cast<QorGetMessageFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "QorGetMessage")));
    if (getMessage != nullptr) {
        if (LPCSTR message = getMessage(context, PIX_ERR_HARDWARE, code, 0); message != nullptr)
            text = message;
    }
    FreeLibrary(library);
    return text;
}

}  // namespace

LONG SDK_DRIVERC::ReceiveDiagnosticResults() {
    try {
        ReceiveDiagnosticResultsCDB cdb;
        ReceiveDiagnosticResultsData data;
        ExecuteReadData(&cdb, &data, 0);
        return static_cast<LONG>(data.ErrorCode().GetDword());
    } catch (LONG code) {
        return code;
    }
}

LONG SDK_DRIVERC::GetHardwareErrorText(LONG code, char* text) {
    SDKDriverContextGuardC guard(this);
    std::string message = LibraryText(GetModuleBaseNameText(), code);
    if (!message.empty()) {
        message = IsisRuntime::Translate(message.c_str());
    } else {
        // The translation carries the one "%03X" of the format; the code's digits replace it.
        std::string format = IsisRuntime::Translate(HardwareProblemFormat);
        const size_t place = format.find("%03X");
        if (place == std::string::npos || format.find('%') != place || format.rfind('%') != place)
            format = HardwareProblemFormat;
        char digits[16] = {};
        std::snprintf(digits, sizeof digits, "%03X", static_cast<unsigned>(code));
        message = format.replace(format.find("%03X"), 4, digits);
    }
    if (message.size() > HardwareTextLimit)
        message.resize(HardwareTextLimit);
    if (text == nullptr)
        return static_cast<LONG>(message.size() + 1);
    std::memcpy(text, message.c_str(), message.size() + 1);
    return static_cast<LONG>(message.size());
}
