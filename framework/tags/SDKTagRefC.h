// A reference to a tag at chosen index coordinates: "window 1 of this per-window tag", "every
// window of it", or "its current value set". Reads through a reference move the index tags to
// the coordinates for the time of the read; writes run once for every designated combination.
// Either way every index tag holds its old value afterwards, also when an error passes, and a
// value cache suspended for a read is switched on again.
//
// The settings-file form of a tag is written and read through a reference: one key per index
// combination, "Name(1)" for the value set of window 1 of a tag indexed by Window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "tags/values/SDKRatC.h"
#include "ui/SDKProfileCallbacks.h"

class SDKDriverBaseC;
class SDKTagBaseC;

class SDKTagRefC {
public:
    static constexpr LONG MaximumCoordinates = 3;
    // Every element (element -1) or every index combination (coordinate count -1).
    static constexpr LONG Every = -1;

    // A negative element designates every element and every index combination; otherwise the
    // element of the current value set.
    SDKTagRefC(SDKTagBaseC* tag, LONG element);
    // The value sets at the given values of the first one, two or three index tags.
    SDKTagRefC(SDKTagBaseC* tag, LONG element, LONG first);
    SDKTagRefC(SDKTagBaseC* tag, LONG element, LONG first, LONG second);
    SDKTagRefC(SDKTagBaseC* tag, LONG element, LONG first, LONG second, LONG third);
    SDKTagRefC(const SDKTagRefC&) = default;
    // Assigning a reference assigns the value it reads (see AssignFrom), so plain copying by
    // assignment is not offered.
    SDKTagRefC& operator=(const SDKTagRefC&) = delete;

    // Reads through this reference switch `driver`'s value cache off while they run.
    SDKTagRefC& SuspendingCacheOf(SDKDriverBaseC* driver);
    // The same tag and coordinates, element `element`.
    SDKTagRefC operator[](LONG element) const;

    SDKTagBaseC* Tag() const { return m_pTag; }
    LONG Element() const { return m_lElement; }

    // Reads; a negative element reads element 0.
    LONG GetLong(LONG element) const;
    SDKRatC GetRational(LONG element) const;
    const char* GetAscii() const;
    LONG GetLength() const;
    explicit operator LONG() const { return GetLong(m_lElement); }
    explicit operator SDKRatC() const { return GetRational(m_lElement); }
    explicit operator const char*() const { return GetAscii(); }
    void GetRational(LONG& numerator, LONG& denominator) const;
    // The rational truncated toward zero.
    LONG ToLong() const { return GetRational(m_lElement).ToLong(); }

    // Writes, once per designated index combination: every element when the element is -1.
    SDKTagRefC& operator=(LONG value);
    SDKTagRefC& operator=(const SDKRatC& value);
    SDKTagRefC& operator=(const char* text);
    // Assigns what `other` reads, as this tag's type reads it.
    SDKTagRefC& AssignFrom(const SDKTagRefC& other);
    void SetLength(LONG count);
    void SetDefaultOne();

    // The settings-file form: `section` is handed to the call-back as its first argument.
    void WriteProfile(SDKProfileWriteCallback writer, LPCSTR section, LPCSTR file);
    void ReadProfile(SDKProfileReadCallback reader, LPCSTR section, LPCSTR file);

private:
    SDKTagRefC(SDKTagBaseC* tag, LONG element, LONG coordinateCount, const LONG* coordinates);

    // Runs `read` with the index tags at the coordinates and the value cache suspended.
    void AtCoordinates(const std::function<void()>& read) const;
    // Runs `operation` once for each designated index combination.
    void ForEachDesignated(const std::function<void()>& operation) const;
    // The key of the current index combination: the name, then "(%d)" per index tag.
    std::string CurrentKey() const;
    void WriteCurrentKeys(SDKProfileWriteCallback writer, LPCSTR section, LPCSTR file) const;
    void ReadCurrentKeys(SDKProfileReadCallback reader, LPCSTR section, LPCSTR file) const;

    SDKDriverBaseC* m_pCacheDriver = nullptr;
    SDKTagBaseC* m_pTag;
    LONG m_lElement;
    LONG m_lCoordinateCount;
    LONG m_lCoordinates[MaximumCoordinates] = {};
};
