// The value type of ASCII setting tags: an owned copy of a zero-terminated text, or no text.
// Reading "no text" gives the empty text, never a null pointer.
#pragma once

#include <windows.h>

#include <memory>

class SDKAsciiC {
public:
    SDKAsciiC() = default;
    SDKAsciiC(const char* text);  // NOLINT: a text is a valid SDKAsciiC; null gives no text
    SDKAsciiC(const SDKAsciiC& other);
    SDKAsciiC(SDKAsciiC&& other) noexcept = default;
    SDKAsciiC& operator=(const SDKAsciiC& other);
    SDKAsciiC& operator=(SDKAsciiC&& other) noexcept = default;
    SDKAsciiC& operator=(const char* text);
    ~SDKAsciiC() = default;

    operator const char*() const;  // NOLINT: reads as the text
    // True when the object holds no text at all (as opposed to an empty one).
    bool IsNull() const { return m_pText == nullptr; }

private:
    static std::unique_ptr<char[]> CopyOf(const char* text);

    std::unique_ptr<char[]> m_pText;
};
