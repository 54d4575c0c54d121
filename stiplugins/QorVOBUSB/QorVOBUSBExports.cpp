// The COM server entries of QorVOBUSB.dll.
#include <new>

#include "ModuleCount.h"
#include "QorUSBClassFactory.h"
#include "QorVOBUSBClass.h"
#include "tovex/export.h"

namespace qorvobusb {

// A function-local static is built on first use, so the count is ready whatever the order of
// static initialisation.
std::atomic<LONG>& ModuleObjectCount() {
    static std::atomic<LONG> count{0};
    return count;
}

}  // namespace qorvobusb

extern "C" TOVEX_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr || rclsid != CLSID_QorVOBUSBDevice)
        return E_FAIL;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
        return E_NOINTERFACE;
    // The factory starts with one reference, which passes to the caller, so no AddRef follows.
    auto* factory = new (std::nothrow) QorUSBClassFactory;
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    *ppv = static_cast<IClassFactory*>(factory);
    return S_OK;
}

extern "C" TOVEX_EXPORT HRESULT DllCanUnloadNow() {
    // Factory references, live devices and LockServer locks all keep this above zero.
    return qorvobusb::ModuleObjectCount() == 0 ? S_OK : S_FALSE;
}
