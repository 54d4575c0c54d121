// The US keyboard layout: the scan code of each virtual key (and whether it is an extended
// key), the character a key gives with and without Shift, and the key (with Shift or not) that
// types a character.
#pragma once

#include <optional>

#include "windef.h"

namespace tovex::platform::user {

struct KeyScan {
    BYTE code = 0;
    bool extended = false;
};
KeyScan ScanCodeOf(int virtualKey);

// The character of a key of the ANSI code page, nothing for keys that type none.
std::optional<char> CharacterOfKey(int virtualKey, bool shift);

struct KeyStroke {
    int virtualKey = 0;
    bool shift = false;
};
// The key that types a character (Enter for '\n' and '\r'), nothing for one the layout lacks.
std::optional<KeyStroke> KeyOfCharacter(char character);

}  // namespace tovex::platform::user
