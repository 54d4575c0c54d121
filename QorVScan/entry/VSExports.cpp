// The thirteen exports of QorVSTarsin.dll, by name and by ordinal: each goes through the
// singleton (the first export called makes the object), the command exports refuse null
// arguments with -4998, and the others write "() start" and "() end" trace lines. No exception
// leaves an export.
#include <new>

#include "QorVSTarsin.h"
#include "commands/VirtualScanSingleton.h"
#include "trace/CQorTrace.h"
#include "tovex/modules.h"

using qorvs::GetVirtualScan;

// The library's one list of ordinals, read by the Windows build for its module-definition file
// too; the exports test holds its own list and checks each against its name.
extern "C" const TovexOrdinalEntry TovexOrdinalTable[] = {
    {1, "ExecWrite"},
    {2, "ExecRead"},
    {3, "ExecNone"},
    {4, "CreateVirtualScan"},
    {5, "DestroyVirtualScan"},
    {6, "SetDriverInformation"},
    {7, "SetSenseData"},
    {8, "GetSenseData"},
    {9, "SetSimulationMode"},
    {10, "IsSimulationMode"},
    {11, "SetNotifyErrorInfo"},
    {100, "SetDriverInformationEx"},
    {200, "RestartLLD"},
    {0, nullptr},
};

namespace {

// A command export: null block or data is refused before the object is touched.
int ExecData(bool write, BYTE* commandBlock, BYTE* data, DWORD length) {
    try {
        CQorVirtualScan* scan = GetVirtualScan();
        if (scan == nullptr)
            return VS_RESULT_OUT_OF_MEMORY;
        if (commandBlock == nullptr || data == nullptr) {
            scan->NotifyError(VS_RESULT_NULL_ARGUMENT);
            return VS_RESULT_NULL_ARGUMENT;
        }
        return write ? scan->ExecWrite(commandBlock, data, length)
                     : scan->ExecRead(commandBlock, data, length);
    } catch (const std::bad_alloc&) {
        return VS_RESULT_OUT_OF_MEMORY;
    } catch (...) {
        return VS_RESULT_NOT_SUPPORTED;
    }
}

// The start and end lines of an export; the end line only on its successful path.
class ExportTrace {
public:
    explicit ExportTrace(const char* name) : name_(name) {
        CQorTrace::Get().Trace("%s() start", name_);
    }
    void End() { CQorTrace::Get().Trace("%s() end", name_); }

private:
    const char* name_;
};

// Init, the record, the ready sequence and the scanner's information: 1 when all agree.
int TakeDriverInformation(CQorVirtualScan& scan, const VSInformation* information, bool older) {
    if (!older)
        scan.SetSimulationMode(information->bSimulated);
    if (!scan.Init())
        return 0;
    bool taken = false;
    if (older) {
        // The older form takes only the call-backs, the context and the maximum transfer.
        VSInformation limited{};
        limited.ExecWriteCallback = information->ExecWriteCallback;
        limited.ExecReadCallback = information->ExecReadCallback;
        limited.ExecNoneCallback = information->ExecNoneCallback;
        limited.pContext = information->pContext;
        limited.dwMaximumTransfer = information->dwMaximumTransfer;
        taken = scan.SetDriverInformationLimited(limited);
    } else {
        taken = scan.SetDriverInformation(information);
    }
    if (!taken)
        return 0;
    const bool ready = scan.SetScannerReady();
    // After the low-level driver's load and start: the exit handler runs before their static
    // destructors.
    qorvs::EndAtProcessExit();
    if (!ready)
        return 0;
    return scan.GetScannerInformation() ? 1 : 0;
}

}  // namespace

int WINAPI ExecWrite(BYTE* commandBlock, BYTE* data, DWORD length) {
    return ExecData(true, commandBlock, data, length);
}

int WINAPI ExecRead(BYTE* commandBlock, BYTE* data, DWORD length) {
    return ExecData(false, commandBlock, data, length);
}

int WINAPI ExecNone(BYTE* commandBlock, DWORD commandLength) {
    try {
        CQorVirtualScan* scan = GetVirtualScan();
        if (scan == nullptr)
            return VS_RESULT_OUT_OF_MEMORY;
        return scan->ExecNone(commandBlock, commandLength);
    } catch (const std::bad_alloc&) {
        return VS_RESULT_OUT_OF_MEMORY;
    } catch (...) {
        return VS_RESULT_NOT_SUPPORTED;
    }
}

int WINAPI CreateVirtualScan(void) {
    try {
        ExportTrace trace("CreateVirtualScan");
        if (GetVirtualScan() == nullptr)
            return 0;
        trace.End();
        return 1;
    } catch (...) {
        return 0;
    }
}

int WINAPI DestroyVirtualScan(void) {
    try {
        ExportTrace trace("DestroyVirtualScan");
        const int result = qorvs::DestroyVirtualScanObject();
        if (result != 0)
            trace.End();
        return result;
    } catch (...) {
        CQorTrace::Get().WriteLine("DestroyVirtualScan() error. super catch!!");
        return 1;
    }
}

int WINAPI SetDriverInformation(const VSInformation* information) {
    try {
        ExportTrace trace("SetDriverInformation");
        CQorVirtualScan* scan = GetVirtualScan();
        if (information == nullptr || scan == nullptr)
            return 0;
        const int result = TakeDriverInformation(*scan, information, true);
        if (result != 0)
            trace.End();
        return result;
    } catch (...) {
        return 0;
    }
}

int WINAPI SetDriverInformationEx(const VSInformation* information) {
    try {
        ExportTrace trace("SetDriverInformationEx");
        CQorVirtualScan* scan = GetVirtualScan();
        if (information == nullptr || scan == nullptr)
            return 0;
        const int result = TakeDriverInformation(*scan, information, false);
        if (result != 0)
            trace.End();
        return result;
    } catch (...) {
        return 0;
    }
}

int WINAPI SetSenseData(const BYTE* data, DWORD length) {
    try {
        CQorVirtualScan* scan = GetVirtualScan();
        return scan != nullptr && scan->SetSenseData(data, length) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int WINAPI GetSenseData(BYTE* buffer, DWORD length) {
    try {
        CQorVirtualScan* scan = GetVirtualScan();
        return scan != nullptr && scan->GetSenseData(buffer, length) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void WINAPI SetSimulationMode(int mode) {
    try {
        ExportTrace trace("SetSimulationMode");
        if (CQorVirtualScan* scan = GetVirtualScan()) {
            scan->SetSimulationMode(mode);
            trace.End();
        }
    } catch (...) {
    }
}

int WINAPI IsSimulationMode(void) {
    try {
        ExportTrace trace("IsSimulationMode");
        CQorVirtualScan* scan = GetVirtualScan();
        if (scan == nullptr)
            return 0;
        trace.End();
        return scan->IsSimulationMode();
    } catch (...) {
        return 0;
    }
}

void WINAPI SetNotifyErrorInfo(VSNotifyErrorCallback callback, void* context) {
    try {
        ExportTrace trace("SetNotifyErrorInfo");
        if (CQorVirtualScan* scan = GetVirtualScan()) {
            scan->SetNotifyErrorInfo(callback, context);
            trace.End();
        }
    } catch (...) {
    }
}

int WINAPI RestartLLD(void) {
    try {
        ExportTrace trace("RestartLLD");
        CQorVirtualScan* scan = GetVirtualScan();
        if (scan == nullptr || scan->RestartDriver() == 0)
            return 0;
        trace.End();
        return 1;
    } catch (...) {
        return 0;
    }
}
