// The wrapper's registry access under the current user.
#include "CDataAccess.h"

namespace lldwrapper {

CDataAccess::~CDataAccess() {
    Close();
}

// Clearing key_ makes a second call do nothing, which matters because Open closes first and the
// destructor closes again.
void CDataAccess::Close() {
    if (key_ != nullptr)
        RegCloseKey(key_);
    key_ = nullptr;
}

WrapperResult CDataAccess::Open(REGSAM access, LPCSTR subKey, bool create) {
    Close();
    LONG result = ERROR_INVALID_PARAMETER;
    // Both tests compare the whole mask, not single bits. KEY_READ | KEY_WRITE without `create`
    // matches neither, so the result stays ERROR_INVALID_PARAMETER (87) and Open returns
    // 0x80070057.
    if (access == KEY_WRITE || create) {
        result = RegCreateKeyExA(HKEY_CURRENT_USER, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 access, nullptr, &key_, nullptr);
    } else if (access == KEY_READ) {
        result = RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, access, &key_);
    }
    if (result != ERROR_SUCCESS) {
        // ReadDword, WriteDword and Close take a null key_ to mean that nothing is open.
        key_ = nullptr;
        return HRESULT_FROM_WIN32(static_cast<DWORD>(result));
    }
    return 0;
}

std::optional<DWORD> CDataAccess::ReadDword(LPCSTR name) const {
    if (key_ == nullptr)
        return std::nullopt;
    DWORD type = 0;
    BYTE data[sizeof(DWORD)] = {};
    DWORD size = sizeof data;
    // `size` goes in as the capacity and comes back as the stored length, so a 2-byte value marked
    // REG_DWORD is refused too.
    if (RegQueryValueExA(key_, name, nullptr, &type, data, &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data)
        return std::nullopt;
    // The lowest byte comes first: F0 00 00 00 gives 240. The top byte is widened before its shift
    // to keep it out of an int's sign bit.
    return static_cast<DWORD>(data[0] | (data[1] << 8) | (data[2] << 16) |
                              (static_cast<DWORD>(data[3]) << 24));
}

bool CDataAccess::WriteDword(LPCSTR name, DWORD value) const {
    if (key_ == nullptr)
        return false;
    const BYTE data[sizeof(DWORD)] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                      static_cast<BYTE>(value >> 16),
                                      static_cast<BYTE>(value >> 24)};
    return RegSetValueExA(key_, name, 0, REG_DWORD, data, sizeof data) == ERROR_SUCCESS;
}

}  // namespace lldwrapper
