// The binding of SDKLocalize in the already loaded driver library.
#include "commands/CQorLocalize.h"

CQorLocalize::CQorLocalize() {
    // GetModuleHandleA adds no reference to the library, so the destructor only clears the
    // members. The driver library must stay loaded for as long as Localize may be called.
    m_hDriver = GetModuleHandleA(kDriverModule);
    if (m_hDriver != nullptr)
        m_pfnLocalize = reinterpret_cast<SDKLocalizeProc>(
            reinterpret_cast<void*>(GetProcAddress(m_hDriver, "SDKLocalize")));
}

CQorLocalize::~CQorLocalize() {
    m_pfnLocalize = nullptr;
    m_hDriver = nullptr;
}

LPSTR CQorLocalize::Localize(LPSTR text, DWORD size) const {
    if (m_pfnLocalize == nullptr || text == nullptr)
        return text;
    return m_pfnLocalize(text, size);
}
