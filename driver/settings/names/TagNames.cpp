// The maker's driver's tag names: its own table first, then the log library's constant names.
#include <algorithm>
#include <cstring>

#include "object/SDK_DRIVERC.h"
#include "QorPanelInterface.h"
#include "settings/names/MakerTagNames.h"

// Looks a tag number up in the maker's table and falls back to the log library; a null buffer asks
// for the size needed, terminator included.
int SDK_DRIVERC::GetTagName(LONG number, char* buffer, LONG size, LONG extra) {
    const char* name = FindMakerTagName(static_cast<DWORD>(number));
    if (name == nullptr) {
        return m_Libraries.m_QorLog.GetConstantString(number, buffer, size, kConstantTagNumber,
                                                      extra);
    }
    const size_t length = std::strlen(name);
    if (buffer == nullptr) {
        return static_cast<int>(length + 1);
    }
    if (size <= 0) {
        return 0;
    }
    // One byte is held back for the terminator: a five-character name with size 4 copies three
    // characters and returns 3.
    const size_t copied = std::min(length, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, name, copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}
