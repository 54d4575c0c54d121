// The device object's class factory; it and every reference to it count in the module's count.
#include "QorUSBClassFactory.h"

#include <new>

#include "ModuleCount.h"
#include "QorVOBUSBDevice.h"

// A new factory holds one reference, counted here. AddRef and Release move both counts together,
// so its share of the module count equals references_ and is gone when the factory is deleted.
QorUSBClassFactory::QorUSBClassFactory() {
    ++qorvobusb::ModuleObjectCount();
}

QorUSBClassFactory::~QorUSBClassFactory() = default;

HRESULT QorUSBClassFactory::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG QorUSBClassFactory::AddRef() {
    ++qorvobusb::ModuleObjectCount();
    return static_cast<ULONG>(++references_);
}

ULONG QorUSBClassFactory::Release() {
    --qorvobusb::ModuleObjectCount();
    // The count is kept in a local because references_ no longer exists after the delete below.
    const LONG left = --references_;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT QorUSBClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (riid != IID_IStiUSD && riid != IID_IUnknown)
        return E_NOINTERFACE;
    // An aggregating object must receive the device's own unknown, since any other interface would
    // forward its reference counting to the outer object.
    if (outer != nullptr && riid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    auto* device = new (std::nothrow) QorVOBUSBDevice(outer);
    if (device == nullptr)
        return E_OUTOFMEMORY;
    IUnknown* inner = device->NonDelegatingUnknown();
    // A successful query raises the device's count from 1 to 2 and the Release below leaves the
    // caller's one; after a failed query that Release reaches 0 and deletes the device.
    const HRESULT result = inner->QueryInterface(riid, object);
    inner->Release();  // the construction reference
    return result;
}

HRESULT QorUSBClassFactory::LockServer(BOOL lock) {
    if (lock)
        ++qorvobusb::ModuleObjectCount();
    else
        --qorvobusb::ModuleObjectCount();
    return S_OK;
}
