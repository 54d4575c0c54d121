// What a program keeps in and reads from a window: the window data slots and extra bytes
// (Get/SetWindowLong*), named properties, and the window text.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/ByteFields.h"
#include "text/AnsiCodePage.h"
#include "user/WindowDirectory.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "winerror.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::user;

namespace {

// Reads the LONG or LONG_PTR (`size` bytes) in the window's extra bytes at `offset`, stored
// little-endian. False when it does not lie wholly within the window's extra bytes.
bool ReadExtra(const WindowRecord& record, int offset, size_t size, LONG_PTR& value) {
    // The sign is tested before the cast below, because a negative offset would turn into a huge
    // size_t. With 8 extra bytes a LONG fits at offsets 0 to 4, a LONG_PTR at 0 alone.
    if (offset < 0 || !tovex::base::FieldFits(record.extraBytes.size(), offset, size))
        return false;
    const auto at = static_cast<size_t>(offset);
    // The inner cast to LONG makes the 32-bit value signed before it is widened, so stored bytes
    // FF FF FF FF come back as -1 and not as 4294967295.
    value = size == sizeof(LONG)
                ? static_cast<LONG_PTR>(
                      static_cast<LONG>(tovex::base::ReadLittle32(record.extraBytes, at)))
                : static_cast<LONG_PTR>(tovex::base::ReadLittle64(record.extraBytes, at));
    return true;
}

// Makes no range check of its own: WriteSlot calls it after ReadSlot has accepted the same index
// and size. A LONG keeps the low 32 bits of `value`, so -1 is stored as 0xFFFFFFFF and ReadExtra
// gives -1 back.
void WriteExtra(WindowRecord& record, int offset, size_t size, LONG_PTR value) {
    const auto at = static_cast<size_t>(offset);
    if (size == sizeof(LONG))
        tovex::base::WriteLittle32(record.extraBytes, at, static_cast<std::uint32_t>(value));
    else
        tovex::base::WriteLittle64(record.extraBytes, at, static_cast<std::uint64_t>(value));
}

// The 32-bit calls cannot carry a pointer: these slots are refused there, as on 64-bit
// Windows, rather than cut in half.
bool HoldsPointer(int index) {
    // GWLP_USERDATA and GWLP_ID are not in this list, so the 32-bit calls accept them and work
    // with a LONG there.
    return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT;
}

// Reads a slot; returns ERROR_SUCCESS or the error.
DWORD ReadSlot(const WindowRecord& record, int index, size_t size, LONG_PTR& value) {
    // Indexes from 0 up are offsets into the extra bytes; the named slots have negative indexes,
    // so the two cannot collide. `size` matters only here: a named slot is read whole, whichever
    // call asked.
    if (index >= 0)
        return ReadExtra(record, index, size, value) ? ERROR_SUCCESS : ERROR_INVALID_INDEX;
    switch (index) {
        case GWLP_WNDPROC:
            value = reinterpret_cast<LONG_PTR>(record.procedure);
            return ERROR_SUCCESS;
        case GWLP_HINSTANCE:
            value = reinterpret_cast<LONG_PTR>(record.instance);
            return ERROR_SUCCESS;
        case GWLP_HWNDPARENT:
            // One index serves two relations: a child answers with its parent, a top-level window
            // with its owner, or null when it has none.
            value =
                reinterpret_cast<LONG_PTR>(record.parent != nullptr ? record.parent : record.owner);
            return ERROR_SUCCESS;
        case GWLP_ID:
            value = record.id;
            return ERROR_SUCCESS;
        case GWL_STYLE:
            // Going through LONG extends the sign: a style with WS_POPUP (0x80000000) reads as a
            // negative LONG_PTR. The cast to DWORD in WriteSlot drops the upper half again, so a
            // value read here can be written back unchanged.
            value = static_cast<LONG>(record.style);
            return ERROR_SUCCESS;
        case GWL_EXSTYLE:
            value = static_cast<LONG>(record.exStyle);
            return ERROR_SUCCESS;
        case GWLP_USERDATA:
            value = record.userData;
            return ERROR_SUCCESS;
        default:
            return ERROR_INVALID_INDEX;
    }
}

// Replaces a slot; `previous` gets the old value. Returns ERROR_SUCCESS or the error.
DWORD WriteSlot(WindowRecord& record, int index, size_t size, LONG_PTR value, LONG_PTR& previous) {
    // Reading first does two jobs: it fetches the old value, and it rejects a bad index before
    // anything is changed. ERROR_SUCCESS is 0, so the condition holds for failures alone.
    if (const DWORD error = ReadSlot(record, index, size, previous))
        return error;
    switch (index) {
        case GWLP_WNDPROC:
            record.procedure = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_HINSTANCE:
            record.instance = reinterpret_cast<HINSTANCE>(value);
            break;
        case GWLP_HWNDPARENT:
            // The record stays as it was. `previous` already holds the parent by now, but SetSlot
            // returns 0 on an error and does not pass it on.
            if (record.parent != nullptr)
                return ERROR_INVALID_INDEX;  // a child window has a parent, not an owner
            record.owner = reinterpret_cast<HWND>(value);
            break;
        case GWLP_ID:
            record.id = value;
            break;
        case GWL_STYLE:
            record.style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            record.exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_USERDATA:
            record.userData = value;
            break;
        default:
            // Only an index of 0 or more whose bytes fit gets here, since ReadSlot has turned away
            // unknown negative indexes and offsets out of range.
            WriteExtra(record, index, size, value);
            break;
    }
    return ERROR_SUCCESS;
}

// Both getters end here, with `size` as the width of their value. The callback just notes its
// error in a local, so a bad index and an unknown window leave by the same path below.
LONG_PTR GetSlot(HWND window, int index, size_t size) {
    LONG_PTR value = 0;
    DWORD error = ERROR_SUCCESS;
    if (!WindowTable::Instance().With(
            window, [&](WindowRecord& record) { error = ReadSlot(record, index, size, value); }))
        error = ERROR_INVALID_WINDOW_HANDLE;
    // Success leaves the last error alone, so that a caller can tell a stored 0 from a
    // failure by clearing it first.
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    return value;
}

LONG_PTR SetSlot(HWND window, int index, size_t size, LONG_PTR value) {
    auto& table = WindowTable::Instance();
    // Refused for whatever index, before the record is touched. GetSlot has no such test, so the
    // desktop's slots can still be read.
    if (window == table.Desktop()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    LONG_PTR previous = 0;
    DWORD error = ERROR_SUCCESS;
    if (!table.With(window, [&](WindowRecord& record) {
            error = WriteSlot(record, index, size, value, previous);
        }))
        error = ERROR_INVALID_WINDOW_HANDLE;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    return previous;
}

// Property names compare without regard to case; a name given as an atom is its number.
std::string PropertyKey(LPCSTR name) {
    // True when the bits above the low 16 are clear, so atom 49152 gives the key "#49152". Null
    // passes this test too and would become "#0", which is why the property calls turn a null name
    // away first.
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    // Stored names are compared with plain ==, so setting, reading and removing must all build
    // their key in this function.
    return AnsiCodePage::CapitalForm(name);
}

}  // namespace

// In the extra bytes this reads eight bytes: with 8 of them, index 4 fails here but is valid for
// GetWindowLongA.
LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    return GetSlot(hWnd, nIndex, sizeof(LONG_PTR));
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    return SetSlot(hWnd, nIndex, sizeof(LONG_PTR), dwNewLong);
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
    if (HoldsPointer(nIndex)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<LONG>(GetSlot(hWnd, nIndex, sizeof(LONG)));
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    if (HoldsPointer(nIndex)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // The new value is widened with its sign: -1 for GWLP_USERDATA replaces the whole slot with
    // -1, while at an index in the extra bytes just four bytes change.
    return static_cast<LONG>(SetSlot(hWnd, nIndex, sizeof(LONG), dwNewLong));
}

// Setting a name that exists replaces its handle, so the list holds a key at most once; GetPropA
// and RemovePropA rely on that.
BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData) {
    if (lpString == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string key = PropertyKey(lpString);
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            auto it = std::find_if(record.properties.begin(), record.properties.end(),
                                   [&](const WindowProperty& p) { return p.name == key; });
            if (it != record.properties.end())
                it->value = hData;
            else
                record.properties.push_back(WindowProperty{key, hData});
        })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Null can mean a null name, no such property, a stored null handle or an unknown window. Of
// these, only the unknown window sets the last error here.
HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString) {
    if (lpString == nullptr)
        return nullptr;
    const std::string key = PropertyKey(lpString);
    HANDLE value = nullptr;
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            for (const WindowProperty& property : record.properties) {
                if (property.name == key)
                    value = property.value;
            }
        }))
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return value;
}

// Gives the stored handle back to the caller and does not close or free what it refers to.
HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString) {
    if (lpString == nullptr)
        return nullptr;
    const std::string key = PropertyKey(lpString);
    HANDLE value = nullptr;
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            auto it = std::find_if(record.properties.begin(), record.properties.end(),
                                   [&](const WindowProperty& p) { return p.name == key; });
            if (it != record.properties.end()) {
                // The value has to be copied out first, as erase invalidates the iterator.
                value = it->value;
                record.properties.erase(it);
            }
        }))
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return value;
}

// The text of our own windows goes through their procedures (WM_SETTEXT, WM_GETTEXT), as
// on Windows; another process's window is read from its announcement.
BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (!WindowTable::Instance().Exists(hWnd)) {
        SetLastError(WindowDirectory::Lookup(hWnd) ? ERROR_ACCESS_DENIED
                                                   : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A null text is passed on as it is, and DefWindowProcA stores it as an empty one. The
    // procedure's answer decides the result: 0 becomes FALSE.
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    // This also keeps nMaxCount - 1 below from going negative, which the cast to size_t would turn
    // into a huge length.
    if (lpString == nullptr || nMaxCount <= 0)
        return 0;
    // Emptied up front, so that the caller holds a terminated string even when the window is not
    // found.
    lpString[0] = '\0';
    if (WindowTable::Instance().Exists(hWnd)) {
        return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                             reinterpret_cast<LPARAM>(lpString)));
    }
    auto remote = WindowDirectory::Lookup(hWnd);
    if (!remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // nMaxCount includes the terminating null: for a title of 10 characters and nMaxCount 5, four
    // are copied, the null goes to index 4 and 4 is returned.
    const size_t length = std::min(remote->title.size(), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(lpString, remote->title.data(), length);
    lpString[length] = '\0';
    return static_cast<int>(length);
}

// The length leaves out the terminating null, so a buffer for GetWindowTextA needs one more byte.
int WINAPI GetWindowTextLengthA(HWND hWnd) {
    if (WindowTable::Instance().Exists(hWnd))
        return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
    auto remote = WindowDirectory::Lookup(hWnd);
    if (!remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(remote->title.size());
}
