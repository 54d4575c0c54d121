// The blank-skip thresholds and their file (see BlankSkipParameters.h).
#include "scanflow/BlankSkipParameters.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "files/MakerFolder.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The values a model starts with are overlaid, key by key, with those of an INI file. Each number
// key goes through one text reader and a strict parse of the whole text, and a value that fails
// leaves the one already in place. The member function finds the file, names the section and
// passes the driver's own capability records to be overwritten, so the model's values must be in
// them before it runs. The slider's conversion into a dot count stands apart and depends on its
// two arguments alone.
constexpr const char* ThresholdsFile = "QorScanParam.dat";
constexpr DWORD NumberSize = 64;
constexpr DWORD PlusValueSize = 255;
constexpr LONG LevelTop = 100;

// The key's text, or nothing when the key is missing, empty or fills its buffer (cut short).
bool ReadKeyText(const char* file, const char* section, const char* key, char* text, DWORD size) {
    // The call answers the characters copied without the terminator, and size - 1 when it had to
    // cut the text. With the 64-byte buffer a text of 63 characters is therefore refused and 62 is
    // the longest accepted.
    const DWORD length = GetPrivateProfileStringA(section, key, "", text, size, file);
    return length > 0 && length < size - 1;
}

std::string_view Trimmed(const char* text) {
    std::string_view view(text);
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t'))
        view.remove_prefix(1);
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t'))
        view.remove_suffix(1);
    return view;
}

// A decimal integer key inside [minimum, maximum] replaces `value`.
void ReadLongKey(const char* file, const char* section, const char* key, LONG& value,
                 LONG minimum = std::numeric_limits<LONG>::min(),
                 LONG maximum = std::numeric_limits<LONG>::max()) {
    char text[NumberSize] = {};
    if (!ReadKeyText(file, section, key, text, sizeof text))
        return;
    std::string_view view = Trimmed(text);
    // from_chars accepts a minus sign but no plus, so "+25" needs its sign taken off to read as
    // 25.
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    long long number = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), number);
    // The number must use up the whole text: "12a" stops at the "a" and is refused, and so is a
    // text of blanks alone.
    if (error != std::errc() || end != view.data() + view.size())
        return;
    // The parse is done in long long, so a number too large for LONG is refused here and not
    // wrapped by the cast below.
    if (number < minimum || number > maximum)
        return;
    value = static_cast<LONG>(number);
}

// A finite decimal number replaces `value`.
void ReadDoubleKey(const char* file, const char* section, const char* key, double& value) {
    char text[PlusValueSize] = {};
    if (!ReadKeyText(file, section, key, text, sizeof text))
        return;
    std::string_view view = Trimmed(text);
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    double number = 0.0;
    const auto [end, error] =
        std::from_chars(view.data(), view.data() + view.size(), number, std::chars_format::general);
    // The general format also parses "inf" and "nan", which only the isfinite test keeps out.
    if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(number))
        return;
    value = number;
}

}  // namespace

BlankSkipThresholds TovexBlankSkipThresholds() {
    BlankSkipThresholds thresholds;
    thresholds.lMaxLimitDotCount = 1931188;
    thresholds.lProductMaxLimitDotCount = 40087;
    // Seven pairs fill the first 14 places, so 300 at index 8 has its term 0.8 at index 9; the
    // last six places stay 0.
    thresholds.dBlankSkipPlus = {100, 0.0, 150, 0.0, 200, 0.0, 240,
                                 0.0, 300, 0.8, 400, 1.1, 600, 1.8};
    thresholds.lPlusLength = 14;
    return thresholds;
}

void ReadBlankSkipThresholds(const char* file, const char* section, BlankSkipThresholds& thresholds,
                             LevelCapability& level) {
    ReadLongKey(file, section, "MaxLimitDotCount", thresholds.lMaxLimitDotCount, 0);
    ReadLongKey(file, section, "ProductMaxLimitDotCount", thresholds.lProductMaxLimitDotCount, 0);
    // The three keys are read into a copy and taken over together: a Min of 60 beside a Default of
    // 50 leaves the whole range as it was.
    LevelCapability read = level;
    ReadLongKey(file, section, "Max", read.lMax, 0, LevelTop);
    ReadLongKey(file, section, "Min", read.lMin, 0, LevelTop);
    ReadLongKey(file, section, "Default", read.lDefault, 0, LevelTop);
    if (read.lMin <= read.lDefault && read.lDefault <= read.lMax)
        level = read;
    ReadLongKey(file, section, "TurningPoint", thresholds.lTurningPoint);
    ReadLongKey(file, section, "TurningPointDotCount", thresholds.lTurningPointDotCount);
    LONG length = thresholds.lPlusLength;
    ReadLongKey(file, section, "BlankSkipPlusLength", length, 0);
    // Without this limit the loop below would write past the array's 20 places.
    if (length > BlankSkipThresholds::PlusCapacity)
        length = BlankSkipThresholds::PlusCapacity;
    thresholds.lPlusLength = length;
    for (LONG index = 0; index < length; ++index) {
        char key[32] = {};
        std::snprintf(key, sizeof key, "BlankSkipPlus_%d", static_cast<int>(index));
        ReadDoubleKey(file, section, key, thresholds.dBlankSkipPlus[static_cast<size_t>(index)]);
    }
}

LONG BlankSkipDotThreshold(LONG level, LONG productMaxLimitDotCount) {
    if (level < 0)
        level = 0;
    if (level > LevelTop)
        level = LevelTop;
    if (level < 50)
        return level * 25;
    // The line starts at 1250, which is 50 x 25, so both halves meet there. For a limit of 40087
    // the step is 776.74, and level 75 gives 1250 + 25 x 776.74 = 20668.5, returned as 20668.
    const double step = (static_cast<double>(productMaxLimitDotCount) - 1250.0) / 50.0;
    return static_cast<LONG>(1250.0 + static_cast<double>(level - 50) * step);
}

LONG SDK_DRIVERC::ReadBlankSkipParameters() {
    char folder[MAX_PATH] = {};
    if (GetMakerFolder(folder, sizeof folder, kSharedFilesFolderKind, 0) != 0)
        return 1;
    // No separator is put in between, so the folder has to come with its trailing backslash.
    const std::string file = std::string(folder) + ThresholdsFile;
    const DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return 1;
    const std::string section = std::string(GetModuleBaseNameText()) + "_BlankSkip";
    ReadBlankSkipThresholds(file.c_str(), section.c_str(), m_Caps.m_BlankSkipThresholds,
                            m_Caps.m_BlankSkipLevel);
    return 1;
}
