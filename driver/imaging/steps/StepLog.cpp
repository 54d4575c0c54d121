// The driver-log lines of the page filter steps.
#include "imaging/steps/StepLog.h"

#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"

namespace tovex::imaging {

void LogStepLine(const char* source, int line, const char* text) {
    DriverLogPrintf("%s(%d) : %s", source, line, text);
}

void LogStepDelete(const char* source, int line, const char* name, const void* image) {
    DriverLogPrintf("%s(%d) : delete %s 0x%08x", source, line, name,
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(image)));
}

void ThrowStepError(const char* source, int line, LONG code) {
    const char* name = code == PIX_ERR_NOMEM      ? "PIX_ERR_NOMEM"
                       : code == PIX_ERR_SOFTWARE ? "PIX_ERR_SOFTWARE"
                                                  : nullptr;
    if (name != nullptr) {
        LogStepLine(source, line, name);
    } else {
        DriverLogPrintf("%s(%d) : throw %d", source, line, static_cast<int>(code));
    }
    throw code;
}

}  // namespace tovex::imaging
