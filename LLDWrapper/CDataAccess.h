// Holder of one registry key of the current user, closed when the holder goes. Write access or
// the create flag creates the key when it is missing; read access only opens it; any other
// access is refused.
#pragma once

#include <optional>

#include "CQorDll.h"

namespace lldwrapper {

class CDataAccess {
public:
    CDataAccess() = default;
    virtual ~CDataAccess();
    CDataAccess(const CDataAccess&) = delete;
    CDataAccess& operator=(const CDataAccess&) = delete;

    // Closes a key held, then creates or opens `subKey`; 0 or the error as 0x8007xxxx.
    virtual WrapperResult Open(REGSAM access, LPCSTR subKey, bool create);

    // A DWORD value; nothing when it is missing or not a 4-byte DWORD.
    std::optional<DWORD> ReadDword(LPCSTR name) const;
    bool WriteDword(LPCSTR name, DWORD value) const;

private:
    void Close();
    HKEY key_ = nullptr;
};

}  // namespace lldwrapper
