// CHistogram: counts of sample values of an image.
#include "image/CHistogram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "base/ByteFields.h"
#include "files/CQorFile.h"

namespace {
// Wider counters than this could never be allocated; the width is refused instead.
constexpr LONG kWidestCounters = 24;
}  // namespace

CHistogram::CHistogram(LONG bits) {
    if (bits != 0) {
        Create(bits, false);
    }
}

CHistogram::~CHistogram() {
    FreeCounters();
}

// The pointer is set back to null, so a second call, or the destructor after it, deletes nothing.
// Create relies on this too: when it refuses a width, the null left here is what Calculate
// returns.
void CHistogram::FreeCounters() {
    delete[] m_counters;
    m_counters = nullptr;
}

// A stored width outside 1 to 24 counts as no counters, which also keeps the shift in range. A
// width of 8 gives 256 and 12 gives 4096.
DWORD CHistogram::GetCount() const {
    return m_bits > 0 && m_bits <= kWidestCounters ? DWORD{1} << m_bits : 0;
}

DWORD* CHistogram::Create(LONG bits, bool sameAsImage) {
    FreeCounters();
    if (bits != 0) {
        m_bits = bits;
    }
    if (m_bits <= 0 || m_bits > kWidestCounters) {
        return nullptr;
    }
    // The trailing parentheses zero the counters, so counting can start straight away. Memory that
    // runs out gives null instead of an exception.
    m_counters = new (std::nothrow) DWORD[GetCount()]();
    // Twelve bits asked for an image of another depth means values stored in 16-bit words. An
    // image whose own depth is 12, and any one-bit count, gets counters that stay zero.
    if (m_bits == 12 && !sameAsImage) {
        m_lineCounter = LineCounter::TwelveBitWords;
    } else if (m_bits == 12 || m_bits == 1) {
        m_lineCounter = LineCounter::Nothing;
    } else {
        m_lineCounter = LineCounter::Bytes;
    }
    return m_counters;
}

void CHistogram::CountLine(const BYTE* line, LONGLONG available, LONG width) {
    DWORD count = GetCount();
    if (m_lineCounter == LineCounter::TwelveBitWords) {
        // An odd last byte holds no whole sample and is dropped: 5 available bytes give at most 2
        // samples.
        LONGLONG samples = std::min<LONGLONG>(width, available / 2);
        const std::span<const BYTE> words(line,
                                          static_cast<size_t>(std::max<LONGLONG>(samples, 0)) * 2);
        for (LONGLONG index = 0; index < samples; ++index) {
            // The mask keeps the index below the 4096 counters this mode has, so 0x1234 is counted
            // as 0x234.
            DWORD value = tovex::base::ReadLittle16(words, 2 * static_cast<size_t>(index)) & 0xFFFu;
            ++m_counters[value];
        }
    } else if (m_lineCounter == LineCounter::Bytes) {
        LONGLONG samples = std::min<LONGLONG>(width, available);
        for (LONGLONG index = 0; index < samples; ++index) {
            // Narrow counters cannot count every byte value; those values are left out.
            if (line[index] < count) {
                ++m_counters[line[index]];
            }
        }
    }
}

DWORD* CHistogram::Calculate(const CImageInfo& image, LONG bits) {
    if (bits == 0) {
        bits = image.Bps();
    }
    // Counters are made before the pixel address is tested, so an image without pixels yields
    // zeroed counters, while null means that the counters could not be made.
    if (Create(bits, bits == image.Bps()) == nullptr || image.GetPtr() == nullptr) {
        return m_counters;
    }
    LONGLONG lineSync = image.LineSync();
    for (LONGLONG line = image.Height(); line-- > 0;) {
        LONGLONG start = line * lineSync;
        // A line is read no further than the image's described buffer.
        LONGLONG available = image.GetSize() - start;
        if (available > 0) {
            CountLine(image.GetPtr() + start, available, image.Width());
        }
    }
    return m_counters;
}

void CHistogram::CopyTo(LPVOID destination, DWORD bytes) const {
    if (destination == nullptr || m_counters == nullptr) {
        return;
    }
    // Each counter takes 4 bytes, and the widest set, 4 x 2^24 bytes, still fits a DWORD.
    std::memcpy(destination, m_counters, std::min<DWORD>(bytes, 4 * GetCount()));
}

void CHistogram::Save(LPCSTR fileName) const {
    if (m_counters == nullptr) {
        return;
    }
    std::string text;
    // The longest line, "-2147483648" with its newline and terminator, takes 13 characters.
    char line[16];
    for (DWORD value = 0; value < GetCount(); ++value) {
        std::snprintf(line, sizeof(line), "%d\n", static_cast<int>(m_counters[value]));
        text += line;
    }
    CQorFile file;
    file.SetCreateAlways();
    if (file.Open(fileName) != nullptr) {
        file.Write(text.data(), static_cast<DWORD>(text.size()));
    }
}
