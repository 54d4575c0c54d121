// The US keyboard layout's table.
#include "input/UsKeyboard.h"

#include <array>

#include "winuser.h"

namespace tovex::platform::user {
namespace {

// Translates between virtual keys, scan codes and characters by searching two constant tables, one
// for keys that give different characters or a space, the other for control, navigation and
// function keys. ScanCodeOf and CharacterOfKey look in the first table and then the second, while
// KeyOfCharacter goes the other way through the first table after handling Enter, Tab and
// Backspace itself. Nothing here changes after start-up, so the functions can be called in any
// order and from several threads.
struct KeyEntry {
    int virtualKey;
    BYTE scan;
    char plain;    // 0: none
    char shifted;  // 0: none
};

// Every entry has both characters filled in, which CharacterOfKey relies on: it returns them
// without looking for 0.
constexpr std::array<KeyEntry, 48> kKeys = {{
    {'1', 0x02, '1', '!'},           {'2', 0x03, '2', '@'},          {'3', 0x04, '3', '#'},
    {'4', 0x05, '4', '$'},           {'5', 0x06, '5', '%'},          {'6', 0x07, '6', '^'},
    {'7', 0x08, '7', '&'},           {'8', 0x09, '8', '*'},          {'9', 0x0A, '9', '('},
    {'0', 0x0B, '0', ')'},           {VK_OEM_MINUS, 0x0C, '-', '_'}, {VK_OEM_PLUS, 0x0D, '=', '+'},
    {'Q', 0x10, 'q', 'Q'},           {'W', 0x11, 'w', 'W'},          {'E', 0x12, 'e', 'E'},
    {'R', 0x13, 'r', 'R'},           {'T', 0x14, 't', 'T'},          {'Y', 0x15, 'y', 'Y'},
    {'U', 0x16, 'u', 'U'},           {'I', 0x17, 'i', 'I'},          {'O', 0x18, 'o', 'O'},
    {'P', 0x19, 'p', 'P'},           {VK_OEM_4, 0x1A, '[', '{'},     {VK_OEM_6, 0x1B, ']', '}'},
    {'A', 0x1E, 'a', 'A'},           {'S', 0x1F, 's', 'S'},          {'D', 0x20, 'd', 'D'},
    {'F', 0x21, 'f', 'F'},           {'G', 0x22, 'g', 'G'},          {'H', 0x23, 'h', 'H'},
    {'J', 0x24, 'j', 'J'},           {'K', 0x25, 'k', 'K'},          {'L', 0x26, 'l', 'L'},
    {VK_OEM_1, 0x27, ';', ':'},      {VK_OEM_7, 0x28, '\'', '"'},    {VK_OEM_3, 0x29, '`', '~'},
    {VK_OEM_5, 0x2B, '\\', '|'},     {'Z', 0x2C, 'z', 'Z'},          {'X', 0x2D, 'x', 'X'},
    {'C', 0x2E, 'c', 'C'},           {'V', 0x2F, 'v', 'V'},          {'B', 0x30, 'b', 'B'},
    {'N', 0x31, 'n', 'N'},           {'M', 0x32, 'm', 'M'},          {VK_OEM_COMMA, 0x33, ',', '<'},
    {VK_OEM_PERIOD, 0x34, '.', '>'}, {VK_OEM_2, 0x35, '/', '?'},     {VK_SPACE, 0x39, ' ', ' '},
}};

struct ControlKey {
    int virtualKey;
    BYTE scan;
    bool extended;
    char character;  // 0: none
};

// Left and right Ctrl share scan code 0x1D, as both Alt keys share 0x38, and only the extended
// flag tells them apart. The right Shift has a code of its own, 0x36, and is not extended.
constexpr std::array<ControlKey, 30> kControlKeys = {{
    {VK_ESCAPE, 0x01, false, '\x1b'}, {VK_BACK, 0x0E, false, '\b'}, {VK_TAB, 0x0F, false, '\t'},
    {VK_RETURN, 0x1C, false, '\r'},   {VK_CONTROL, 0x1D, false, 0}, {VK_LCONTROL, 0x1D, false, 0},
    {VK_RCONTROL, 0x1D, true, 0},     {VK_SHIFT, 0x2A, false, 0},   {VK_LSHIFT, 0x2A, false, 0},
    {VK_RSHIFT, 0x36, false, 0},      {VK_MENU, 0x38, false, 0},    {VK_LMENU, 0x38, false, 0},
    {VK_RMENU, 0x38, true, 0},        {VK_CAPITAL, 0x3A, false, 0}, {VK_F1, 0x3B, false, 0},
    {VK_F1 + 1, 0x3C, false, 0},      {VK_F1 + 2, 0x3D, false, 0},  {VK_F1 + 3, 0x3E, false, 0},
    {VK_F1 + 4, 0x3F, false, 0},      {VK_F1 + 5, 0x40, false, 0},  {VK_HOME, 0x47, true, 0},
    {VK_UP, 0x48, true, 0},           {VK_PRIOR, 0x49, true, 0},    {VK_LEFT, 0x4B, true, 0},
    {VK_RIGHT, 0x4D, true, 0},        {VK_END, 0x4F, true, 0},      {VK_DOWN, 0x50, true, 0},
    {VK_NEXT, 0x51, true, 0},         {VK_INSERT, 0x52, true, 0},   {VK_DELETE, 0x53, true, 0},
}};

}  // namespace

KeyScan ScanCodeOf(int virtualKey) {
    for (const KeyEntry& key : kKeys) {
        if (key.virtualKey == virtualKey)
            return KeyScan{key.scan, false};
    }
    for (const ControlKey& key : kControlKeys) {
        if (key.virtualKey == virtualKey)
            return KeyScan{key.scan, key.extended};
    }
    // The table stops at the sixth function key; the next four follow on from 0x41, so VK_F10
    // gives 0x41 + 3 = 0x44.
    if (virtualKey >= VK_F1 + 6 && virtualKey <= VK_F10)
        return KeyScan{static_cast<BYTE>(0x41 + (virtualKey - VK_F1 - 6)), false};
    // The last two function keys do not continue that run and need their own codes.
    if (virtualKey == VK_F1 + 10)
        return KeyScan{0x57, false};
    if (virtualKey == VK_F12)
        return KeyScan{0x58, false};
    // An unknown key gives code 0, not extended.
    return KeyScan{};
}

std::optional<char> CharacterOfKey(int virtualKey, bool shift) {
    for (const KeyEntry& key : kKeys) {
        if (key.virtualKey == virtualKey)
            return shift ? key.shifted : key.plain;
    }
    // Shift makes no difference to these characters: Tab gives '\t' either way.
    for (const ControlKey& key : kControlKeys) {
        if (key.virtualKey == virtualKey && key.character != 0)
            return key.character;
    }
    return std::nullopt;
}

std::optional<KeyStroke> KeyOfCharacter(char character) {
    if (character == '\n' || character == '\r')
        return KeyStroke{VK_RETURN, false};
    if (character == '\t')
        return KeyStroke{VK_TAB, false};
    if (character == '\b')
        return KeyStroke{VK_BACK, false};
    // The unshifted character is compared first, so a space, which is both characters of its key,
    // comes back without Shift. '!' matches only as a shifted character and gives the '1' key with
    // Shift.
    for (const KeyEntry& key : kKeys) {
        if (key.plain == character)
            return KeyStroke{key.virtualKey, false};
        if (key.shifted == character)
            return KeyStroke{key.virtualKey, true};
    }
    return std::nullopt;
}

}  // namespace tovex::platform::user
