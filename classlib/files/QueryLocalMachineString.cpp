// The local machine's text reader behind the shared-folder loader and the maker-folder lookup.
// The key is only opened, never created: creating it would leave an empty key behind, and the
// next read would then fail with "value not found" instead of "path not found".
#include "files/QueryLocalMachineString.h"

namespace {

constexpr LONG kNotAText = -1;

HKEY OpenLocalMachineKey(LPCSTR keyPath, LONG* result) {
    HKEY key = nullptr;
    *result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key);
    if (*result == ERROR_FILE_NOT_FOUND) {
        *result = ERROR_PATH_NOT_FOUND;
    }
    return *result == ERROR_SUCCESS ? key : nullptr;
}

// Makes the bytes read a terminated text inside the buffer; false when there is no room.
bool TerminateText(LPSTR buffer, DWORD capacity, DWORD length) {
    if (length > 0 && buffer[length - 1] == '\0') {
        return true;
    }
    if (length >= capacity) {
        return false;
    }
    buffer[length] = '\0';
    return true;
}

LONG ReadTextValue(HKEY key, LPCSTR valueName, LPSTR buffer, DWORD* size, EmptyText empty) {
    DWORD type = 0;
    DWORD length = *size;
    LONG result =
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &length);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    if (type != REG_SZ || (empty == EmptyText::Refused && length < 2)) {
        return kNotAText;
    }
    if (!TerminateText(buffer, *size, length)) {
        return ERROR_MORE_DATA;
    }
    *size = length;
    return ERROR_SUCCESS;
}

}  // namespace

LONG QueryLocalMachineString(LPSTR buffer, LPCSTR keyPath, LPCSTR valueName, DWORD* size,
                             EmptyText empty) {
    if (buffer == nullptr || keyPath == nullptr || size == nullptr || *size == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    LONG result = ERROR_SUCCESS;
    HKEY key = OpenLocalMachineKey(keyPath, &result);
    if (key != nullptr) {
        result = ReadTextValue(key, valueName, buffer, size, empty);
        RegCloseKey(key);
    }
    if (result != ERROR_SUCCESS) {
        buffer[0] = '\0';
    }
    return result;
}
