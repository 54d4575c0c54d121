// Text translation of the run-time module: each driver registers its localisation file
// ("<base name>.loc"), makes itself the current driver context while it translates, and gets
// the translation of an English text, or none. English is the key, so without a file, or for
// a text the file does not list, the answer is "no translation".
//
// A localisation file holds one entry per line: the English text, a tab, the translation.
// Empty lines and lines starting with ";" are ignored. A bare file name is looked for beside
// the run-time module, then in the Windows folder.
#pragma once

#include <windows.h>

#include <string>

namespace RuntimeTexts {

LONG RegisterFile(const char* fileName);
LONG SetContext(const char* moduleBaseName);
// The translation for the current context, or null; `length` (bytes with the terminator) is
// always set: the translation's, or the English text's when there is none.
const std::string* LookUp(const char* english, LONG* length);

}  // namespace RuntimeTexts
