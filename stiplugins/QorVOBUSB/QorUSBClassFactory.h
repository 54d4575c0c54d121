// The class factory of the scanner's still-image device object.
#pragma once

#include <atomic>

#include "objbase.h"

class QorUSBClassFactory : public IClassFactory {
public:
    QorUSBClassFactory();
    virtual ~QorUSBClassFactory();

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // Serves IStiUSD and IUnknown; with an outer object only IUnknown.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    std::atomic<LONG> references_{1};
};
