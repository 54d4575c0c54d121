// The debug image dump: the raw data of scanned pages appended to files in the user's
// temporary folder while the WriteImage switch is on, one file per page.
#pragma once

#include <string>

#include "windef.h"

// Calls WriteBinaryImage when the WriteImage switch is on.
void WriteDebugImage(LPCVOID data, DWORD length, bool lastBlock, bool jpeg);
// Appends the block to the current page's dump file, starting a new file ("Img" prefix, with
// ".jpg" added for JPEG pages) for the first block; the last block of a page ends the file.
void WriteBinaryImage(LPCVOID data, DWORD length, bool lastBlock, bool jpeg);
// Opens the file for writing (created when missing, others may read), appends the bytes and
// closes it; an empty name does nothing and failures are ignored.
void AppendBytesToFile(LPCSTR fileName, LPCVOID data, DWORD length);
// The current dump file's name, empty between pages.
std::string GetDebugImageName();
void ClearDebugImageName();
