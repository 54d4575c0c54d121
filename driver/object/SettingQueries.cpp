// Small queries of the driver that the scan flow, the model layer and the settings ask: window
// counts and sides, values of the capability table and of setscan.ini, the blank-skip level
// scale, and the answers the common driver gives to the model's questions.
#include <new>

#include "capabilities/SDKPropertyTableC.h"
#include "commands/ScannerInformation.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/CurrentWindowGuard.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"

namespace {

// The page-size table of the common driver: no entry.
constexpr PageSizeEntry NoPageSizes[] = {{nullptr, 0, 0}};

LONG LongOf(SDKTagBaseC& tag) {
    return tag.GetLong(0);
}

}  // namespace

// Builds a new table object on each call and hands its ownership to the caller. Running out of
// memory gives null instead of an exception, which the two getters below turn into the caller's
// default.
std::unique_ptr<SDKPropertyTableC> SDK_DRIVERC::OpenPropertyTable() {
    try {
        return std::make_unique<SDKPropertyTableC>(GetCapabilityTable(), CapabilitySection());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

LONG SDK_DRIVERC::GetPropertyLong(LONG key, LONG defaultValue) {
    const std::unique_ptr<SDKPropertyTableC> table = OpenPropertyTable();
    return table != nullptr ? table->GetLong(key, defaultValue) : defaultValue;
}

const char* SDK_DRIVERC::GetPropertyAscii(LONG key, const char* defaultText) {
    const std::unique_ptr<SDKPropertyTableC> table = OpenPropertyTable();
    return table != nullptr ? table->GetAscii(key, defaultText) : defaultText;
}

// The sides are judged separately, so one front and one back window do not count as multi-window;
// two on either side do.
bool SDK_DRIVERC::IsMultiWindowSetting() {
    return LongOf(WindowCountFront) > 1 || LongOf(WindowCountBack) > 1;
}

bool SDK_DRIVERC::GetReSamplingAutoSizeOnly(LONG window) {
    // Zero asks for the current window, and window 1 stands in when the tag holds zero too.
    // Negative numbers are back windows.
    if (window == 0) {
        window = LongOf(Window);
        if (window == 0) {
            window = 1;
        }
    }
    // With blank skip on, the number changes sides when the side flag and ReverseScanType agree:
    // both set or both clear. Window 1 then becomes -1.
    if (LongOf(TagBlankSkip) != 0 && m_ScanSupport.m_bQor_Front == (LongOf(ReverseScanType) != 0)) {
        window = -window;
    }
    // The list holds the front windows first, then the back ones. With two front windows, 1 and 2
    // give index 0 and 1, while -1 gives 1 + 2 - 1 = 2.
    const LONG index = window >= 1 ? window - 1 : -window + LongOf(WindowCountFront) - 1;
    // The sign is tested before the cast, because a negative index would turn into a huge size_t.
    // An index out of range takes NotSetEntry and so ends in the log lines and false below.
    const bool inRange = index >= 0 && static_cast<size_t>(index) <
                                           m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly.size();
    const BYTE entry = inRange ? m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly[index] : NotSetEntry;
    if (entry == 0 || entry == 1) {
        return entry == 1;
    }
    DriverLogPrintf("m_bMulti_ReSamplingAutoSizeOnly[%d] is not initialized.",
                    static_cast<int>(index));
    WriteDriverLog("GetReSamplingAutoSizeOnly is called with incorrect index");
    return false;
}

bool SDK_DRIVERC::IsFrontBackModeSame() {
    // These settings rule out a common mode before any window is compared, even for a one-sided
    // scan, which would otherwise answer true.
    if (LongOf(TagAutoSize) != 0 || LongOf(RecognizeDirection) != 0 || IsMultiWindowSetting()) {
        return false;
    }
    constexpr LONG TwoSided = 4;
    if (LongOf(ScanType) != TwoSided) {
        return true;
    }
    CurrentWindowGuard guard(*this);
    guard.Select(1);
    // The front values must be copied before -1 is selected, since the same tags are then read
    // again for the back.
    const LONG frontMode = LongOf(ModeEx);
    const LONG frontX = XResolution.GetRational(0).ToLong();
    const LONG frontY = YResolution.GetRational(0).ToLong();
    guard.Select(-1);
    return LongOf(ModeEx) == frontMode && XResolution.GetRational(0).ToLong() == frontX &&
           YResolution.GetRational(0).ToLong() == frontY;
}

LONG SDK_DRIVERC::ImagesToSheets(LONG images, bool withBack) {
    if (images <= 0) {
        return 0;
    }
    LONG perSheet = LongOf(WindowCountFront) + (withBack ? LongOf(WindowCountBack) : 0);
    // Keeps the division below from dividing by zero when the window counts are zero.
    if (perSheet < 1) {
        perSheet = 1;
    }
    // Rounds up, so a partly filled sheet counts: 5 images at 2 per sheet give (5 + 2 - 1) / 2 =
    // 3. The sum is made in long long because a large image count could overflow a LONG.
    const LONG sheets =
        static_cast<LONG>((static_cast<long long>(images) + perSheet - 1) / perSheet);
    return sheets < 1 ? 1 : sheets;
}

void SDK_DRIVERC::LogImageArea(const char* text) {
    if (GetWriteLog() == 0) {
        return;
    }
    DriverLogPrintf("%s -> ImageWidth = %d : ImageLength = %d : XPosition = %d : YPosition = %d",
                    text != nullptr ? text : "", static_cast<int>(LongOf(ImageWidth)),
                    static_cast<int>(LongOf(ImageLength)), static_cast<int>(LongOf(XPosition)),
                    static_cast<int>(LongOf(YPosition)));
}

LONG SDK_DRIVERC::GetTextEnhancedMode() {
    // The setup profile's entry in the module's section wins; the model's capability value is the
    // default. Brightness and contrast follow the same pattern.
    return static_cast<LONG>(SetupProfile().GetSetupProfileInt(
        GetModuleBaseNameText(), "TextEnhancedMode", m_Caps.m_lTextEnhancedMode));
}

LONG SDK_DRIVERC::GetTextEnhancedBrightness() {
    return static_cast<LONG>(SetupProfile().GetSetupProfileInt(
        GetModuleBaseNameText(), "TextEnhancedBrightness", m_Caps.m_lTextEnhancedBrightness));
}

LONG SDK_DRIVERC::GetTextEnhancedContrast() {
    return static_cast<LONG>(SetupProfile().GetSetupProfileInt(
        GetModuleBaseNameText(), "TextEnhancedContrast", m_Caps.m_lTextEnhancedContrast));
}

// Levels up to 50 are the slice in thousandths; above, three thousandths a level, so that 100
// is 200/1000.
void SDK_DRIVERC::BlankSkipLevelToSlice(SDKRatC* slice, LONG level) {
    if (slice == nullptr) {
        return;
    }
    *slice = SDKRatC(level <= 50 ? level : 3 * level - 100, 1000);
}

// Inverse of BlankSkipLevelToSlice: 200/1000 gives (200 - 50) / 3 + 50 = 100. The division drops
// the remainder, so 51 and 52 thousandths both fall back to level 50.
LONG SDK_DRIVERC::BlankSkipSliceToLevel(const SDKRatC& slice) {
    const LONG thousandths = (slice * SDKRatC(1000, 1)).ToLong();
    return thousandths <= 50 ? thousandths : (thousandths - 50) / 3 + 50;
}

LONG SDK_DRIVERC::GetFilterDefaultParameters(FilterDefaultParameters* block, LONG kind) {
    // Only kind 1 has defaults. Otherwise the result is 0 and the block stays untouched.
    if (block == nullptr || kind != 1) {
        return 0;
    }
    *block = {{8, 1, 1, 1, 1, 0}, {0.1f, 1.5f, 21.0f}, {245, 25, 64, 64}};
    return 1;
}

// Flag B also needs the scanner's own spread capability, which the model's scanner information
// (its vendor INQUIRY) reports; a failed read passes its code on.
LONG SDK_DRIVERC::GetSpreadCapability(bool* flagA, bool* flagB, bool check) {
    const LONG word = GetPropertyLong(11100, 0);
    bool spreadA = (word & 0x4) != 0;
    bool spreadB = (word & 0x1) != 0;
    if (spreadB) {
        ScannerInquiryInfo information{};
        Inquiry(&information, false);
        // With check set, a spread size already in use also withdraws flag B, but only once the
        // driver is started and the device prepared.
        if (information.SpreadCapability == 0 ||
            (check && IsStarted() && IsDevicePrepared() && LongOf(TagSpreadSize) != 0)) {
            spreadB = false;
        }
    }
    if (flagA != nullptr) {
        *flagA = spreadA;
    }
    if (flagB != nullptr) {
        *flagB = spreadB;
    }
    // The table's word goes back unchanged, so its lowest bit can be set although flag B was
    // cleared.
    return word;
}

bool SDK_DRIVERC::IsSimpleScanArea() {
    if (!m_Caps.m_bScanAreaFlag || LongOf(TagAutoSize) != 0 || LongOf(RecognizeDirection) != 0) {
        return false;
    }
    // A spread size rules out the simple area only while ScanningSide is 0 and blank skip is off.
    return !(LongOf(TagSpreadSize) != 0 && LongOf(ScanningSide) == 0 && LongOf(TagBlankSkip) == 0);
}

LONG SDK_DRIVERC::GetDeskewAreaValue() {
    constexpr LONG Flatbed = 2;
    return LongOf(QorDeskew) != 0 && LongOf(DocumentPlace) == Flatbed ? 10 : 0;
}

bool SDK_DRIVERC::UsesHiSpeedTextEnhancement() {
    return LongOf(FilterTextEnhancedEx) != 0 && LongOf(FilterTextEnhancedMode) == 2;
}

bool SDK_DRIVERC::UsesFastOrAdvancedTextEnhancement() {
    // Mode 2 satisfies UsesHiSpeedTextEnhancement as well; mode 3 satisfies only this query.
    const LONG mode = LongOf(FilterTextEnhancedMode);
    return LongOf(FilterTextEnhancedEx) != 0 && (mode == 2 || mode == 3);
}

bool SDK_DRIVERC::WillBeMemoryNotEnough() {
    WriteDriverLog("WillBeMemoryNotEnough");
    return false;
}

const PageSizeEntry* SDK_DRIVERC::GetPageSizeEntryTable() {
    // The table is static, so the pointer stays valid after the call. Its single entry has a null
    // first field.
    return NoPageSizes;
}

LONG SDK_DRIVERC::ReservedPureOperation(LONG_PTR, LONG_PTR) {
    return 0;
}
