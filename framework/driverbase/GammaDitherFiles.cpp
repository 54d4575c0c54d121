// Gamma tables (.pxg) and dither patterns (.pxh) loaded from text files into the driver's tags:
// the user picks the file in the open-file dialog, the run-time module reads it byte by byte.
//
// A gamma file: a title line, the number of entries N, then N lines of one entry each. A dither
// file: a title line, "W<c>H" (W values per row, H rows, any one separator), then H lines of W
// values, each followed by one separator. Lines end in CR LF and hold at most 80 characters;
// only the low 16 bits of a value are kept. Everything that decides a size (N, W, H, the lines)
// is checked before a tag changes: a count of 0 or below or beyond what a tag's length can be,
// a pattern of more than 1,024 values, a longer line, a missing line or value are -4501.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "IsisDefinitions.h"
#include "debuglog/SDKDebugLogC.h"
#include "driverbase/SDKDriverBaseC.h"
#include "runtime/IsisRuntime.h"
#include "tags/values/SDKChoiceBaseC.h"
#include "windows.h"

namespace {

// The most elements a tag's length takes (a 16-bit length, as in the settings file).
constexpr LONG LargestTableLength = 0xFFFF;
// The most values of a dither pattern: the reader's value buffer holds 1,024.
constexpr LONG LargestPatternValues = 1024;
constexpr std::size_t LongestLine = 80;
constexpr DWORD FileNameRoom = 261;

// A file of the run-time module (ordinals 10, 11 and 8), closed on every way out.
class RuntimeTextFile {
public:
    explicit RuntimeTextFile(const char* path) {
        const auto open = IsisRuntime::Entry<LONG_PTR (*)(LPCSTR, LONG, LONG, LONG, LONG)>(
            IsisRuntimeOrdinal::OpenFile);
        m_lHandle = open != nullptr ? open(path, 0, 0, 0, 0) : -1;
        if (m_lHandle < 0) {
            throw PIX_ERR_OPEN;
        }
    }
    RuntimeTextFile(const RuntimeTextFile&) = delete;
    RuntimeTextFile& operator=(const RuntimeTextFile&) = delete;
    ~RuntimeTextFile() {
        const auto close = IsisRuntime::Entry<LONG (*)(LONG_PTR)>(IsisRuntimeOrdinal::CloseFile);
        if (close != nullptr) {
            close(m_lHandle);
        }
    }

    // The next line without its end. A line the file does not hold any more, and a line longer
    // than 80 characters, are PIX_ERR_PARAM; a failed read throws the run-time's result.
    std::string ReadLine() {
        std::string line;
        char byte = 0;
        bool any = false;
        while (ReadByte(byte)) {
            any = true;
            if (byte == '\r') {
                ReadByte(byte);  // the line feed
                return line;
            }
            if (byte == '\n') {
                return line;
            }
            if (line.size() == LongestLine) {
                throw PIX_ERR_PARAM;
            }
            line.push_back(byte);
        }
        if (!any) {
            throw PIX_ERR_PARAM;  // the file ended before this line
        }
        return line;
    }

private:
    bool ReadByte(char& byte) {
        const auto read =
            IsisRuntime::Entry<LONG (*)(LONG_PTR, LPSTR, LONG)>(IsisRuntimeOrdinal::ReadFile);
        const LONG result = read != nullptr ? read(m_lHandle, &byte, 1) : -1;
        if (result < 0) {
            throw result;
        }
        return result > 0;
    }

    LONG_PTR m_lHandle = -1;
};

// The run of decimal digits at `position` of `line`: its value (saturated above 32 bits, so
// that no count wraps into range), its low 16 bits and where it ends.
struct LeadingNumber {
    bool hasDigits = false;
    std::uint64_t value = 0;
    WORD low16 = 0;
    std::size_t end = 0;
};

LeadingNumber ReadNumber(const std::string& line, std::size_t position) {
    constexpr std::uint64_t Saturated = std::uint64_t{1} << 32;
    LeadingNumber number;
    number.end = position;
    while (number.end < line.size() && line[number.end] >= '0' && line[number.end] <= '9') {
        const unsigned digit = static_cast<unsigned>(line[number.end] - '0');
        number.hasDigits = true;
        number.value = std::min(Saturated, number.value * 10 + digit);
        number.low16 = static_cast<WORD>(number.low16 * 10 + digit);
        ++number.end;
    }
    return number;
}

// A count or size from a file: 1 to `largest`, else PIX_ERR_PARAM.
LONG CountOf(const LeadingNumber& number, LONG largest) {
    if (number.value < 1 || number.value > static_cast<std::uint64_t>(largest)) {
        throw PIX_ERR_PARAM;
    }
    return static_cast<LONG>(number.value);
}

// Whether `value` is one of the tag's choices (a range by its bounds and step, an "any"
// choice always); without a tag nothing is checked. PIX_ERR_PARAM when it is not.
void CheckLongChoice(SDKTagBaseC* tag, LONG value) {
    if (tag == nullptr) {
        return;
    }
    SDKChoicePtrC choice = tag->GetChoice();
    if ((choice->GetFlags() & SDKChoiceFlagAny) != 0) {
        return;
    }
    if (choice->IsRange()) {
        const LONG first = choice->GetLong(-1);
        const LONG last = choice->GetLong(-2);
        const LONG step = choice->GetLong(-3);
        if (value == first || value == last) {
            return;
        }
        const std::int64_t offset = std::int64_t{value} - first;
        if (step > 0 && value > first && value < last && offset % step == 0) {
            return;
        }
        throw PIX_ERR_PARAM;
    }
    const LONG count = choice->GetCount();
    for (LONG index = 0; index < count; ++index) {
        if (static_cast<LONG>(choice->GetLong(index)) == value) {
            return;
        }
    }
    throw PIX_ERR_PARAM;
}

// The open-file dialog of both readers; the chosen path, or false when cancelled.
bool ChooseFile(HWND owner, const char* filterName, const char* pattern, std::string& path) {
    const std::string allFiles = IsisRuntime::Translate("All Files (*.*)");
    std::string filter = IsisRuntime::Translate(filterName);
    filter.push_back('\0');
    filter += pattern;
    filter.push_back('\0');
    filter += allFiles;
    filter.push_back('\0');
    filter += "*.*";
    filter.push_back('\0');
    filter.push_back('\0');
    char file[FileNameRoom] = "";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = FileNameRoom;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameA(&dialog)) {
        return false;
    }
    path = file;
    return true;
}

// The tag `distance` below `tagId`, or null.
SDKTagBaseC* TagBelow(SDKDriverBaseC& driver, WORD tagId, WORD distance) {
    return tagId > distance ? driver.FindTag(static_cast<WORD>(tagId - distance)) : nullptr;
}

// Fills `tag` with `values` from element 0 on, as many elements as values.
void StoreArray(SDKTagBaseC* tag, const std::vector<WORD>& values) {
    tag->SetLong(0, 0);
    tag->SetLength(static_cast<LONG>(values.size()));
    for (std::size_t index = 0; index < values.size(); ++index) {
        tag->SetLong(static_cast<LONG>(index), values[index]);
    }
}

}  // namespace

LONG SDKDriverBaseC::LoadGammaFile(SDKTagBaseC* tableTag, SDKTagBaseC* sizeTag, HWND owner) {
    std::string path;
    if (!ChooseFile(owner, "Gamma Table (*.PXG)", "*.pxg", path)) {
        return PIX_ERR_CANCEL;
    }
    // The kit asks for the file first; a file for no table goes nowhere.
    if (tableTag == nullptr) {
        throw PIX_ERR_NOTAG;
    }
    RuntimeTextFile file(path.c_str());
    file.ReadLine();  // the title
    const LONG count = CountOf(ReadNumber(file.ReadLine(), 0), LargestTableLength);
    CheckLongChoice(sizeTag, count);
    if (sizeTag != nullptr) {
        sizeTag->SetLong(0, count);
    }
    tableTag->SetLong(0, 0);
    tableTag->SetLength(count);
    for (LONG index = 0; index < count; ++index) {
        const LeadingNumber entry = ReadNumber(file.ReadLine(), 0);
        if (!entry.hasDigits) {
            throw PIX_ERR_PARAM;
        }
        tableTag->SetLong(index, entry.low16);
    }
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "LoadGammaFile: %d entries from %s", static_cast<int>(count),
                  path.c_str());
    return 0;
}

LONG SDKDriverBaseC::ReadGammaFile(WORD tagId, HWND owner) {
    return LoadGammaFile(FindTag(tagId), TagBelow(*this, tagId, 16), owner);
}

LONG SDKDriverBaseC::LoadDitherFile(SDKTagBaseC* patternTag, SDKTagBaseC* heightTag,
                                    SDKTagBaseC* widthTag, HWND owner) {
    std::string path;
    if (!ChooseFile(owner, "Dither Pattern (*.PXH)", "*.pxh", path)) {
        throw PIX_ERR_CANCEL;
    }
    if (patternTag == nullptr) {
        throw PIX_ERR_NOTAG;
    }
    RuntimeTextFile file(path.c_str());
    file.ReadLine();  // the title
    const std::string sizes = file.ReadLine();
    const LeadingNumber widthNumber = ReadNumber(sizes, 0);
    const LONG width = CountOf(widthNumber, LargestPatternValues);
    const LONG height = CountOf(ReadNumber(sizes, widthNumber.end + 1), LargestPatternValues);
    if (width * height > LargestPatternValues) {
        throw PIX_ERR_PARAM;
    }
    if (widthTag != nullptr && heightTag != nullptr) {
        // The width's choices may depend on the height: the other order is tried too.
        try {
            CheckLongChoice(widthTag, width);
            widthTag->SetLong(0, width);
            CheckLongChoice(heightTag, height);
        } catch (LONG) {
            CheckLongChoice(heightTag, height);
            heightTag->SetLong(0, height);
            CheckLongChoice(widthTag, width);
        }
    } else {
        if (width != height) {
            throw PIX_ERR_PARAM;
        }
        CheckLongChoice(widthTag, width);
        CheckLongChoice(heightTag, height);
    }
    std::vector<WORD> values(static_cast<std::size_t>(width * height));
    for (LONG row = 0; row < height; ++row) {
        const std::string line = file.ReadLine();
        std::size_t position = 0;
        for (LONG column = 0; column < width; ++column) {
            if (column > 0) {
                // Each value is followed by one separator; a row without it is cut short.
                if (position >= line.size()) {
                    throw PIX_ERR_PARAM;
                }
                ++position;
            }
            const LeadingNumber value = ReadNumber(line, position);
            values[static_cast<std::size_t>(row * width + column)] = value.low16;
            position = value.end;
        }
    }
    if (widthTag != nullptr) {
        widthTag->SetLong(0, width);
    }
    if (heightTag != nullptr) {
        heightTag->SetLong(0, height);
    }
    StoreArray(patternTag, values);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "LoadDitherFile: %d x %d from %s", static_cast<int>(width),
                  static_cast<int>(height), path.c_str());
    return 0;
}

LONG SDKDriverBaseC::ReadDitherFile(WORD tagId, HWND owner) {
    return LoadDitherFile(FindTag(tagId), TagBelow(*this, tagId, 48), TagBelow(*this, tagId, 16),
                          owner);
}
