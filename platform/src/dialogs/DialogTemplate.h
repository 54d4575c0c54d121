// A dialog template (DLGTEMPLATE or DLGTEMPLATEEX and their items) read field by field from
// bytes whose length is known, every read bounded: a template that runs past its bytes is
// refused, never read beyond.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "windef.h"

namespace tovex::platform::user {

// A menu, class or text field: nothing, a number (0xFFFF and an ordinal), or a text (in the
// ANSI code page).
struct TemplateName {
    bool present = false;
    bool numbered = false;
    WORD number = 0;
    std::string text;
};

struct DialogItemTemplate {
    DWORD helpId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    TemplateName className;  // the atoms 0x80-0x85 are given as their class names
    TemplateName text;
    // The creation data with its leading 16-bit size, as WM_CREATE hands it on; empty for none.
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    TemplateName className;
    std::string caption;
    // With DS_SETFONT.
    WORD pointSize = 0;
    WORD weight = 0;
    bool italic = false;
    BYTE charSet = 0;
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};

// The template in `bytes` (which starts at the template); nothing when any field runs past
// the end or the extended form's version or signature is wrong (the caller sets
// ERROR_INVALID_DATA).
std::optional<DialogTemplate> ReadDialogTemplate(std::span<const BYTE> bytes);

// The class name of a predefined control atom (0x80 "Button" ... 0x85 "ComboBox"), or null.
const char* PredefinedClassName(WORD atom);

}  // namespace tovex::platform::user
