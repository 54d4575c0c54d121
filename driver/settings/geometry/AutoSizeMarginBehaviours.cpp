// The behaviours of automatic size detection and of the scan margin.
#include "settings/geometry/AutoSizeMarginBehaviours.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "helpers/DecimalSeparator.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/IsisRuntime.h"

using namespace PaperPath;

namespace {

// The values of the model's automatic-size record: minimum, maximum, default, disabled value;
// of its option record: default, disabled value.
constexpr size_t AutoSizeDefault = 2;
// The disabled value has its own place in the record, so a withheld method can read differently
// from the default that the choice offers.
constexpr size_t AutoSizeDisabled = 3;
constexpr size_t OptionDefault = 0;
constexpr size_t OptionDisabled = 1;
// PageSize's number, with which the scan panel hears of a new automatic size.
constexpr LONG PageSizeNumber = 0x050E;
// The application's information word 528 asking for no margin.
constexpr LONG ApplicationWithoutMargin = 2;

const char* const MarginWindowIndex[] = {"Window"};

// Shared by the members that hold one value per window. A caller may pass null for count; the
// returned array is static, so the pointer stays valid, and a null return goes with a count of 0.
const char* const* MarginIndexTags(SDK_DRIVERC& driver, LONG* count) {
    const bool perWindow = driver.IsMultiWindow();
    if (count != nullptr) {
        *count = perWindow ? 1 : 0;
    }
    return perWindow ? MarginWindowIndex : nullptr;
}

const ValueText MethodTexts[] = {{0, "None"}, {1, "Image Width"}, {2, "Guide Plate"}};

// The limits are whole millimetres written as rationals over 1, with step 1. The caller's choice
// modifications are handed on to the range, and a new range is built on each call, so it follows
// the current model fields.
SDKChoiceBaseC* MarginRange(SDK_DRIVERC& driver, CNodeListManager<SDKRatC>* modifications) {
    const RangeCapability& margin = driver.ModelFeatures().m_Margin;
    return new SDKChoiceRangeC(SDKRatC(margin.lMin, 1), SDKRatC(margin.lMax, 1), SDKRatC(1, 1),
                               SDKRatC(margin.lDefault, 1), 1, modifications);
}

// The text of the margin value at `entry` of `choice` in the driver's unit.
std::string MarginEntryText(SDK_DRIVERC& driver, SDKChoiceBaseC& choice, LONG entry) {
    // The entry is turned into its millimetre value first, because the text depends on the value
    // and not on its place in the range. XResolution matters for unit 0 only, where the count is
    // then the one that ImageWidthPlusMargin adds.
    const LONG millimetres = choice.GetLong(entry);
    return MarginText(millimetres, driver.Units.GetLong(0),
                      driver.XResolution.GetRational(0).ToLong());
}

// The number with the given digits after the point, at least `width` characters wide.
std::string MarginNumber(int width, int digits, double number) {
    char buffer[64] = {};
    // snprintf cuts the text at the buffer's size and still ends it with a zero, so a very large
    // number is shortened and cannot overrun. The point written here is exchanged for the
    // language's separator later, in MarginText.
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, digits, number);
    return buffer;
}

// The translated text of `english` with its number pattern `pattern` filled in.
std::string MarginLocalised(const char* english, const char* pattern, const std::string& number) {
    // Both the English text and its translation go to FillIn together with the pattern, so the
    // number is already formatted when it is put into the text. The pattern must therefore be
    // spelled exactly as it stands in the English text.
    return FillIn(IsisRuntime::Translate(english), english, pattern, number);
}

// The margin is added once to the whole length, not once for each side: 2550 pixels at 300 dpi
// with 5 mm give 2550 + 59 = 2609. The width comes from Marginmm alone, so with Margin off the sum
// uses whatever Marginmm reads as then.
LONG PlusMargin(SDK_DRIVERC& driver, LONG pixels, const SDKRatC& resolution) {
    const LONG margin = driver.Marginmm.GetLong(0);
    return pixels + MarginPixels(margin, resolution.ToLong());
}

}  // namespace

LONG MarginPixels(LONG millimetres, LONG resolution) {
    // An inch is 25.4 mm, hence 10 / 254. The multiplication comes first to keep the fraction
    // until the end, and in 64 bits so that the product cannot overflow a LONG: 5 mm at 300 dpi is
    // 15000 / 254 = 59.
    return static_cast<LONG>(std::int64_t{millimetres} * resolution * 10 / 254);
}

std::string MarginText(LONG millimetres, LONG unit, LONG resolution) {
    // As a double, so the divisions below keep their fraction: 5 mm gives 50 / 254 = 0.197, shown
    // as 0.20 inches, and 3600 / 254 = 14.173 points. Only the pixel count uses integer
    // arithmetic.
    const double m = millimetres;
    std::string text;
    switch (unit) {
        case 0:
            text = std::to_string(MarginPixels(millimetres, resolution)) + " ";
            break;
        case 1:
            text = MarginLocalised("%4.2f\"", "%4.2f", MarginNumber(4, 2, m * 10 / 254));
            break;
        case 2:
            text = MarginLocalised("%3.1fcm", "%3.1f", MarginNumber(3, 1, m / 10));
            break;
        case 3:
            text = MarginLocalised("%5.3fpt", "%5.3f", MarginNumber(5, 3, m * 10 * 72 / 254));
            break;
        default:
            text = MarginLocalised("%dmm", "%d", std::to_string(millimetres));
            break;
    }
    // DecimalPointToLocale works in place on a zero-terminated buffer, so the text is copied into
    // one. The return builds a new string from it before the buffer goes away.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    DecimalPointToLocale(buffer.data(), IsisRuntime::CurrentLanguage());
    return buffer.data();
}

// ---- TagAutoSize ----

SDKChoicePtrC TagAutoSizeC::GetChoice() {
    return ListOf({0, 1}, 0);
}

bool TagAutoSizeC::IsEnabled() {
    return pDriver->ApplicationInfo().lAutoPageSize == 0;
}

const char* const* TagAutoSizeC::GetIndexTags(LONG* count) {
    return MarginIndexTags(*pDriver, count);
}

// The notice depends on a change, but the page size below is applied on every call, even when the
// value stays the same.
void TagAutoSizeC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    StoreNoticing(element, value, [&driver] {
        ClearPreference(driver);
        driver.SendSettingsToPanel(PageSizeNumber, SettingsChangedCode);
    });
    // The page size is applied again to every window with the new automatic size.
    const char* pageSize = driver.PageSize.GetAscii();
    // The text is copied before the set, since the pointer comes from the very member that
    // SetAscii is about to change. A null name becomes an empty text, and more than 255 characters
    // are cut off.
    std::string text = pageSize != nullptr ? pageSize : "";
    if (text.size() > 255) {
        text.resize(255);
    }
    driver.PageSize.SetAscii(text.c_str());
}

// Gives the same notice as SetLong, but does not apply PageSize again.
void TagAutoSizeC::RestoreValue() {
    SDK_DRIVERC& driver = *pDriver;
    RestoreNoticing([&driver] {
        ClearPreference(driver);
        driver.SendSettingsToPanel(PageSizeNumber, SettingsChangedCode);
    });
}

// ---- TagAutoSizeMedthod ----

SDKChoicePtrC TagAutoSizeMedthodC::GetChoice() {
    return ListOf({1, 2}, pDriver->ModelFeatures().m_lAutoSizeValues[AutoSizeDefault]);
}

bool TagAutoSizeMedthodC::IsEnabled() {
    return pDriver->ModelFeatures().m_bAutoSizeOffered && pDriver->TagAutoSize.GetLong(0) == 1;
}

SDKLongC TagAutoSizeMedthodC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_lAutoSizeValues[AutoSizeDisabled];
}

// ---- TagAutoSizeMedthodEx ----

SDKChoicePtrC TagAutoSizeMedthodExC::GetChoice() {
    const DriverCapabilityState& features = pDriver->ModelFeatures();
    std::vector<SDKLongC> values = {0};
    if (features.m_bAutoSizeOffered) {
        values.insert(values.end(), {1, 2});
    } else {
        // The model's disabled value decides which single method is listed: 1 gives the list 0, 1
        // and any other value gives 0, 2.
        values.push_back(features.m_lAutoSizeValues[AutoSizeDisabled] == 1 ? 1 : 2);
    }
    return new SDKChoiceListLongC(std::move(values), 0, nullptr);
}

const char* TagAutoSizeMedthodExC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, MethodTexts, "unknown");
}

bool TagAutoSizeMedthodExC::IsEnabled() {
    return pDriver->TagAutoSize.IsEnabled();
}

// The value is put together from the two members at each read, so a change made directly to either
// of them shows here at once.
LONG TagAutoSizeMedthodExC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.TagAutoSize.GetLong(0) != 1) {
        return 0;
    }
    return driver.TagAutoSizeMedthod.GetLong(0);
}

void TagAutoSizeMedthodExC::SetLong(LONG, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    if (value == 0) {
        // Only the switch is written; TagAutoSizeMedthod is not touched.
        Assign(driver.TagAutoSize, 0);
        return;
    }
    // The switch comes before the method, because TagAutoSizeMedthod is enabled only while
    // TagAutoSize reads 1.
    Assign(driver.TagAutoSize, 1);
    Assign(driver.TagAutoSizeMedthod, value);
}

// ---- TagAutoSizeOption ----

SDKChoicePtrC TagAutoSizeOptionC::GetChoice() {
    return ListOf({0, 1}, pDriver->ModelFeatures().m_lAutoSizeOptionValues[OptionDefault]);
}

bool TagAutoSizeOptionC::IsEnabled() {
    return pDriver->ModelFeatures().m_bAutoSizeOptionOffered &&
           pDriver->TagAutoSize.GetLong(0) == 1;
}

SDKLongC TagAutoSizeOptionC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_lAutoSizeOptionValues[OptionDisabled];
}

// ---- Margin ----

SDKChoicePtrC MarginC::GetChoice() {
    return ListOf({0, 1}, pDriver->ModelFeatures().m_lMarginValue);
}

bool MarginC::IsEnabled() {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.ApplicationInfo().lMargin == ApplicationWithoutMargin ||
        !driver.ModelFeatures().m_Margin.bOffered) {
        return false;
    }
    // This rule reaches further than Margin: MarginLengthEx takes its enabled state from here, and
    // Marginmm is enabled only while Margin reads 1.
    return driver.QorDeskew.GetLong(0) == 0;
}

const char* const* MarginC::GetIndexTags(LONG* count) {
    return MarginIndexTags(*pDriver, count);
}

// ---- Marginmm ----

SDKChoicePtrC MarginmmC::GetChoice() {
    return MarginRange(*pDriver, GetChoiceModifications());
}

const char* MarginmmC::GetChoiceText(LONG entry, LONG) {
    // The qualified call takes this class's own range. KeepText holds the finished text, because
    // the string made here ends with the call while the caller receives a plain pointer.
    SDKChoicePtrC choice = MarginmmC::GetChoice();
    return KeepText(TextKind::Choice, MarginEntryText(*pDriver, *choice.Get(), entry));
}

bool MarginmmC::IsEnabled() {
    return pDriver->Margin.GetLong(0) == 1;
}

SDKLongC MarginmmC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_Margin.lDisabled;
}

const char* const* MarginmmC::GetIndexTags(LONG* count) {
    return MarginIndexTags(*pDriver, count);
}

// ---- MarginLengthEx ----

SDKChoicePtrC MarginLengthExC::GetChoice() {
    return MarginRange(*pDriver, GetChoiceModifications());
}

const char* MarginLengthExC::GetChoiceText(LONG entry, LONG) {
    SDKChoicePtrC choice = MarginLengthExC::GetChoice();
    return KeepText(TextKind::Choice, MarginEntryText(*pDriver, *choice.Get(), entry));
}

bool MarginLengthExC::IsEnabled() {
    return pDriver->Margin.IsEnabled();
}

LONG MarginLengthExC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    return driver.Margin.GetLong(0) == 0 ? 0 : driver.Marginmm.GetLong(0);
}

void MarginLengthExC::SetLong(LONG, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    if (value == 0) {
        Assign(driver.Margin, 0);
        return;
    }
    // Margin is switched on first, since Marginmm is enabled only while Margin reads 1.
    Assign(driver.Margin, 1);
    Assign(driver.Marginmm, value);
}

// ---- The image size with the margin ----

LONG ImageWidthPlusMarginC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    return PlusMargin(driver, driver.ImageWidth.GetLong(0), driver.XResolution.GetRational(0));
}

LONG ImageLengthPlusMarginC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    return PlusMargin(driver, driver.ImageLength.GetLong(0), driver.YResolution.GetRational(0));
}
