// The scan panel's button captions: the driver's caption of a panel item, with its mnemonic
// moved into an "(Alt+X)" suffix, because the panel's buttons show no underlined letter.
#pragma once

#include <windows.h>

#include <string>

// The size of the text buffer the panel library hands with a caption request (call-back 22);
// a caption is cut to fit it.
inline constexpr size_t PanelCaptionBufferSize = 256;

// The untranslated caption of a panel item (1000-1015), or null for an item without one.
const char* PanelButtonCaptionText(WPARAM itemId);

// The caption without its mnemonic marker, a trailing ':' and trailing blanks, followed by a
// blank and `format` with its "%s" replaced by the upper-cased mnemonic letter: "Ba&tch
// Separation" with "(Alt+%s)" gives "Batch Separation (Alt+T)"; a mnemonic in parentheses,
// "Scan(&S)", goes whole. A caption without a mnemonic stays as it is. The format is filled
// by text replacement, never used as a printf format.
std::string FormatAltCaption(const std::string& text, const std::string& format);
