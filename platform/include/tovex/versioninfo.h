// How a library of ours carries its file version.
//
// On Windows the version is a resource in the library's file, which GetFileVersionInfoA reads
// without running the library. Here a library exports its fixed version record under one name,
// the way it exports its ordinal table (tovex/modules.h):
//
//     #include "tovex/versioninfo.h"
//     const VS_FIXEDFILEINFO TovexVersionInfo = TovexFileVersion(0, 0, 8, 0, VFT_DLL);
//
// The record holds no pointers, so GetFileVersionInfoA reads it straight from the file (its
// exported symbol in the file's dynamic symbol table), whether the library is loaded or not,
// and nothing in the library runs.
#pragma once

#include "tovex/export.h"
#include "winver.h"

extern "C" {
TOVEX_EXPORT extern const VS_FIXEDFILEINFO TovexVersionInfo;
}

// The record of file (and product) version major.minor.build.revision.
constexpr VS_FIXEDFILEINFO TovexFileVersion(WORD major, WORD minor, WORD build, WORD revision,
                                            DWORD fileType) {
    const DWORD high = (static_cast<DWORD>(major) << 16) | minor;
    const DWORD low = (static_cast<DWORD>(build) << 16) | revision;
    return {VS_FFI_SIGNATURE,
            VS_FFI_STRUCVERSION,
            high,
            low,
            high,
            low,
            0x3F,
            0,
            VOS__WINDOWS32,
            fileType,
            0,
            0,
            0};
}
