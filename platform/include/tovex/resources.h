// How a library of ours carries resources (pictures, version information).
//
// A Windows module keeps its resources in a section of its file, found by type and by name or
// number. A native library has no such section, so a library that offers resources exports a
// table of them, the way it exports its ordinal table (tovex/modules.h):
//
//     #include "tovex/resources.h"
//     extern const BYTE kPagePicture[];  // a device-independent bitmap without its file header
//     const TovexResourceEntry TovexResourceTable[] = {
//         {RT_BITMAP, MAKEINTRESOURCEA(32511), kPagePicture, sizeof kPagePicture},
//         {nullptr, nullptr, nullptr, 0},  // end of the table
//     };
//
// Types and names are numbers (MAKEINTRESOURCEA) or texts; a text "#123" stands for the number
// 123 and other texts are compared without regard to case, as on Windows. Each resource's bytes
// are in the form Windows keeps that type in: a bitmap (RT_BITMAP) is a BITMAPINFOHEADER, its
// colour table and its rows. The table is looked up in its own library only.
#pragma once

#include "windef.h"

extern "C" {

struct TovexResourceEntry {
    LPCSTR type;  // null ends the table
    LPCSTR name;
    const BYTE* data;  // `size` bytes, alive as long as the library is loaded
    DWORD size;
};

// Defined by each library that carries resources, and by a program that carries its own (built
// with its exports visible). Exported with protected visibility: a library's own references to
// its table bind to its own copy even inside a program that exports one too.
__attribute__((visibility("protected"))) extern const TovexResourceEntry TovexResourceTable[];
}
