// FileVersion: a file's version resource read the one way every caller reads it, without loading
// the file: its fixed version record (VerQueryValueA of "\"), or one text value of its first
// translation ("\StringFileInfo\<language><code page>\<name>"). It uses only the version
// functions of winver.h, so it builds against Windows' own headers too.
#pragma once

#include "windows.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tovex::base {

// The file's version resource, or nothing for a file without one (or one that cannot be read).
inline std::optional<std::vector<BYTE>> ReadVersionResource(LPCSTR path) {
    if (path == nullptr) {
        return std::nullopt;
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(path, handle, size, block.data())) {
        return std::nullopt;
    }
    return block;
}

// The file's fixed version record, or nothing for a file without a whole one.
inline std::optional<VS_FIXEDFILEINFO> ReadFixedFileVersion(LPCSTR path) {
    std::optional<std::vector<BYTE>> block = ReadVersionResource(path);
    if (!block) {
        return std::nullopt;
    }
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block->data(), "\\", reinterpret_cast<LPVOID*>(&info), &length) ||
        info == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
        return std::nullopt;
    }
    return *info;
}

// The text value `name` ("FileVersion", "ProductName", ...) of the file's first translation, or
// nothing for a file without a translation table or without that value.
inline std::optional<std::string> ReadFileVersionText(LPCSTR path, LPCSTR name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    std::optional<std::vector<BYTE>> block = ReadVersionResource(path);
    if (!block) {
        return std::nullopt;
    }
    LPVOID translation = nullptr;
    UINT translationLength = 0;
    if (!VerQueryValueA(block->data(), "\\VarFileInfo\\Translation", &translation,
                        &translationLength) ||
        translation == nullptr || translationLength < 4) {
        return std::nullopt;
    }
    const BYTE* pair = static_cast<const BYTE*>(translation);
    const unsigned language = pair[0] | (pair[1] << 8);
    const unsigned codePage = pair[2] | (pair[3] << 8);
    char subBlock[128];
    std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%04x%04x\\%s", language, codePage,
                  name);
    LPVOID value = nullptr;
    UINT valueLength = 0;
    if (!VerQueryValueA(block->data(), subBlock, &value, &valueLength) || value == nullptr) {
        return std::nullopt;
    }
    return std::string(static_cast<const char*>(value));
}

}  // namespace tovex::base
