// The library entry of QorVSTarsin.dll: at its load it keeps its module, sets the settings
// key's name and, when the key's WriteLog is set, names the loading thread APPLI and starts
// the trace file "<module title>.log" with its three header lines; a thread that ends takes
// its trace name with it; at the unload an object still made is destroyed (its control thread
// ended, the low-level driver freed), the trace stops and the band buffers kept for reuse go
// back to the system. It always answers success.
#include <string>

#include "blocks/CQorMemoryBlock.h"
#include "commands/VirtualScanSingleton.h"
#include "lld/CQorSharedState.h"
#include "settings/VSSettings.h"
#include "trace/CQorTrace.h"
#include "tovex/modules.h"
#include "windows.h"

namespace {

void Attach(HMODULE module) {
    qorvs::SetLibraryModule(module);
    qorvs::AllowVirtualScan();
    CQorTrace& trace = CQorTrace::Get();  // the thread-name slot and the start time
    qorvs::SetKeyNameFormat(qorvs::kKeyNameFormat);
    if (qorvs::ReadSetting(qorvs::SettingsKey::Main, "WriteLog") == 0)
        return;
    CQorTrace::SetThreadName("APPLI");
    const std::string fileName = qorvs::GetModuleTitle() + ".log";
    if (!trace.SetLogFile(fileName.c_str()))
        return;
    trace.WriteLine("-----------------------------------------------");
    trace.Trace("Name = %s", fileName.c_str());
    trace.Trace("Module = %08llXh",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(module)));
}

}  // namespace

extern "C" TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    try {
        switch (reason) {
            case DLL_PROCESS_ATTACH:
                Attach(module);
                break;
            case DLL_THREAD_DETACH:
                CQorTrace::ClearThreadName();
                break;
            case DLL_PROCESS_DETACH:
                // A driver that frees the library with the object still made: its control
                // thread stops and is waited for, and the low-level driver it calls is freed,
                // before the library's code and the wrapper go.
                qorvs::DestroyVirtualScanObject();
                CloseSharedWords();
                CQorTrace::ClearThreadName();
                CQorTrace::Get().Disable();
                CQorMemoryBlock::ReleaseKeptBuffers();
                break;
            default:
                break;
        }
    } catch (...) {
    }
    return TRUE;
}
