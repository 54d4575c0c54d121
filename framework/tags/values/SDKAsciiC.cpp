// The owned text value.
#include "tags/values/SDKAsciiC.h"

#include <cstring>

std::unique_ptr<char[]> SDKAsciiC::CopyOf(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t size = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), text, size);
    return copy;
}

SDKAsciiC::SDKAsciiC(const char* text) : m_pText(CopyOf(text)) {}

SDKAsciiC::SDKAsciiC(const SDKAsciiC& other) : m_pText(CopyOf(other.m_pText.get())) {}

// The copy is made before the old text goes, so assigning an object to itself, or a text that
// points into the object's own copy, keeps the text.
SDKAsciiC& SDKAsciiC::operator=(const SDKAsciiC& other) {
    m_pText = CopyOf(other.m_pText.get());
    return *this;
}

SDKAsciiC& SDKAsciiC::operator=(const char* text) {
    m_pText = CopyOf(text);
    return *this;
}

SDKAsciiC::operator const char*() const {
    return m_pText != nullptr ? m_pText.get() : "";
}
