// Text helpers of the class library.
#include "helpers/TextHelpers.h"

#include <cstring>

#include "windows.h"

namespace {

// The next character of the text, stepping over both bytes of a double-byte character.
LPCSTR NextCharacter(LPCSTR text) {
    if (IsDBCSLeadByte(static_cast<BYTE>(*text)) && text[1] != '\0') {
        return text + 2;
    }
    return text + 1;
}

}  // namespace

LPCSTR FindChar(LPCSTR text, char character) {
    if (text == nullptr) {
        return nullptr;
    }
    for (LPCSTR at = text; *at != '\0'; at = NextCharacter(at)) {
        if (*at == character) {
            return at;
        }
    }
    return nullptr;
}

LPCSTR FindLastChar(LPCSTR text, char character) {
    // Walking forward keeps the character boundaries right; the last match wins.
    LPCSTR found = nullptr;
    if (text == nullptr) {
        return nullptr;
    }
    for (LPCSTR at = text; *at != '\0'; at = NextCharacter(at)) {
        if (*at == character) {
            found = at;
        }
    }
    return found;
}

size_t SafeStrLen(LPCSTR text) {
    return text == nullptr ? 0 : std::strlen(text);
}

LPSTR SafeStrCopy(LPSTR destination, LPCSTR text) {
    if (destination == nullptr || text == nullptr) {
        return destination;
    }
    return lstrcpyA(destination, text);
}

LPSTR SafeStrCat(LPSTR destination, LPCSTR text) {
    if (destination == nullptr || text == nullptr) {
        return destination;
    }
    return lstrcatA(destination, text);
}

bool GetRootPath(LPCSTR path, LPSTR destination, size_t size) {
    if (path == nullptr || destination == nullptr) {
        return false;
    }
    size_t rootLength = 0;
    if (path[0] == '\\' && path[1] == '\\') {
        // \\server\share\ : up to and including the backslash after the share name.
        LPCSTR serverEnd = FindChar(path + 2, '\\');
        LPCSTR shareEnd = serverEnd != nullptr ? FindChar(serverEnd + 1, '\\') : nullptr;
        if (shareEnd == nullptr || shareEnd == serverEnd + 1 || serverEnd == path + 2) {
            return false;
        }
        rootLength = static_cast<size_t>(shareEnd - path) + 1;
    } else if (path[0] != '\0' && path[1] == ':' && path[2] == '\\') {
        rootLength = 3;
    } else {
        return false;
    }
    if (rootLength >= size) {
        return false;
    }
    std::memcpy(destination, path, rootLength);
    destination[rootLength] = '\0';
    return true;
}
