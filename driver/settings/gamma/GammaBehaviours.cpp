// The gamma behaviours: the selection by GammaColor, the computed curve, the checks and limits
// of every set, the texts and the change notices.
#include "settings/gamma/GammaBehaviours.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capabilities/SDKPropertyTableC.h"
#include "helpers/DecimalSeparator.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/IsisRuntime.h"
#include "tags/values/SDKChoiceAnyC.h"

namespace {

// Maintains eight tone curves, each with its own mode and factor, and lets GammaColor decide which
// of them the selector-driven tags read and write. GammaSets holds the wiring: GammaModeC and
// GammaFactorC find their target by code, while a curve finds its own mode and factor by its
// address. Reading a curve element consults the mode first and computes the level from the factor
// when the mode is 1, so stored elements survive underneath. GammaFactorLongC works in tenths on
// top of GammaFactor, whose writes reach the per-curve factor, where the limits are applied.
constexpr LONG GammaTableLength = 256;
// Bit added to a channel code 1 to 4 for the back side: 0x80 | 2 = 130 is red on the back, and 130
// & 0x7F gives 2 again.
constexpr LONG GammaBackCode = 0x80;

// One curve and its companions, by the GammaColor code that selects it.
struct GammaSet {
    LONG code;
    SDKTagBaseC* table;
    SDKTagBaseC* length;
    SDKTagBaseC* mode;
    SDKTagBaseC* factor;
};

// The pointers lead into the driver passed in, so a set must not be kept longer than that driver.
// Front and back of a channel share one length member, which is why a length alone cannot identify
// a set.
std::array<GammaSet, 8> GammaSets(SDK_DRIVERC& d) {
    return {{
        {1, &d.GammaGrayFront, &d.GammaGrayLength, &d.GammaModeGrayFront, &d.GammaFactorGrayFront},
        {2, &d.GammaRedFront, &d.GammaRedLength, &d.GammaModeRedFront, &d.GammaFactorRedFront},
        {3, &d.GammaGreenFront, &d.GammaGreenLength, &d.GammaModeGreenFront,
         &d.GammaFactorGreenFront},
        {4, &d.GammaBlueFront, &d.GammaBlueLength, &d.GammaModeBlueFront, &d.GammaFactorBlueFront},
        {GammaBackCode | 1, &d.GammaGrayBack, &d.GammaGrayLength, &d.GammaModeGrayBack,
         &d.GammaFactorGrayBack},
        {GammaBackCode | 2, &d.GammaRedBack, &d.GammaRedLength, &d.GammaModeRedBack,
         &d.GammaFactorRedBack},
        {GammaBackCode | 3, &d.GammaGreenBack, &d.GammaGreenLength, &d.GammaModeGreenBack,
         &d.GammaFactorGreenBack},
        {GammaBackCode | 4, &d.GammaBlueBack, &d.GammaBlueLength, &d.GammaModeBlueBack,
         &d.GammaFactorBlueBack},
    }};
}

// The set GammaColor selects now; false for a value that selects nothing.
bool SelectedGammaSet(SDK_DRIVERC& driver, GammaSet& found) {
    const LONG code = driver.GammaColor.GetLong(0);
    for (const GammaSet& set : GammaSets(driver)) {
        if (set.code == code) {
            // Written only on a match, so a caller's set stays as it was when the code is not in
            // the table.
            found = set;
            return true;
        }
    }
    return false;
}

// The set a curve, mode or factor member belongs to.
GammaSet GammaSetOf(SDK_DRIVERC& driver, const SDKTagBaseC* member) {
    // Compares addresses, not values. The length is left out because it belongs to two sets and
    // the front one would always win.
    for (const GammaSet& set : GammaSets(driver)) {
        if (set.table == member || set.mode == member || set.factor == member) {
            return set;
        }
    }
    // Reached only by a member that is not in the table of this driver, for instance after adding
    // a curve without wiring it in GammaSets.
    throw PIX_ERR_SOFTWARE;
}

bool GammaOn(SDK_DRIVERC& driver) {
    return driver.Gamma.GetLong(0) != 0;
}

void AnnounceGammaChange(SDK_DRIVERC& driver) {
    driver.SendSettingsToPanel(IsisTag::Brightness, PaperPath::SettingsChangedCode);
    driver.SendSettingsToPanel(IsisTag::Contrast, PaperPath::SettingsChangedCode);
}

std::string GammaToLocale(const std::string& text) {
    std::string localised = text;
    // DecimalPointToLocale edits a character buffer in place, so it gets a copy with its own
    // terminator. Returning through c_str() drops that extra character from the result's length
    // again.
    localised.push_back('\0');
    DecimalPointToLocale(localised.data(), IsisRuntime::CurrentLanguage());
    return localised.c_str();
}

std::string GammaTenth(double value) {
    char number[32];
    std::snprintf(number, sizeof number, "%3.1f", value);
    return number;
}

const PaperPath::ValueText GammaTexts[] = {{0, "Standard"}, {1, "Custom"}};
const PaperPath::ValueText GammaChannelNames[] = {
    {0, "Black and White"}, {1, "Gray"}, {2, "Red"}, {3, "Green"}, {4, "Blue"}};

}  // namespace

namespace GammaRules {

const SDKRatC& MinimumFactor() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const SDKRatC minimum(2, 10);
    return minimum;
}

const SDKRatC& MaximumFactor() {
    static const SDKRatC maximum(5, 1);
    return maximum;
}

bool FitFactor(SDKRatC& factor) {
    // Widened to 64 bits so that neither the sign change nor the cross products below can
    // overflow.
    std::int64_t numerator = factor.Numerator();
    std::int64_t denominator = factor.Denominator();
    if (denominator == 0) {
        return false;
    }
    // The sign moves to the numerator because multiplying an inequality by a negative denominator
    // would turn it round. A negative factor such as 3/-2 becomes -3/2 and ends at the minimum.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // n/d < 2/10 and n/d > 5/1 by cross products.
    if (numerator * 10 < denominator * 2) {
        // For 1/10 the test is 10 < 20, so 2/10 is taken. For 13/10 it is 130 < 20, then 13 > 50,
        // both false, and the factor stays 13/10. Values equal to a limit are kept.
        factor = MinimumFactor();
    } else if (numerator > denominator * 5) {
        factor = MaximumFactor();
    } else {
        factor.SetFrom64(numerator, denominator);
    }
    return true;
}

LONG CurveValue(LONG element, double factor) {
    // With factor 2, element 64 gives 256 x 0.25 ^ 0.5 = 128; with factor 0.5 it gives 256 x 0.25
    // ^ 2 = 16. Factors above 1 raise the curve and factors below 1 lower it. The factor must not
    // be 0, which the calling GetLong ensures.
    const double level = 256.0 * std::pow(static_cast<double>(element) / 256.0, 1.0 / factor);
    // Written as a negated comparison so that a NaN also ends here and never reaches the cast to
    // LONG.
    if (!(level > 0.0)) {
        return 0;
    }
    return level >= 255.0 ? 255 : static_cast<LONG>(level);
}

bool FactorFromText(const char* text, SDKRatC& factor) {
    if (text == nullptr) {
        return false;
    }
    // The C run-time's own decimal point, because strtof reads by the same locale. The language's
    // separator used for display plays no part here.
    const char point = *std::localeconv()->decimal_point;
    const char first = text[0];
    // Stricter than strtof, which would also take leading blanks, a sign, "inf" or "nan".
    if (!(first >= '0' && first <= '9') && first != point) {
        return false;
    }
    char* end = nullptr;
    const float read = std::strtof(text, &end);
    // A lone decimal point passes the first check but leaves end at the start; a number too large
    // for a float comes back as infinity. Both are refused.
    if (end == text || !std::isfinite(read)) {
        return false;
    }
    // Far beyond the largest factor: kept there before it becomes a whole number of tenths.
    const double value = std::fmin(static_cast<double>(read), 1000000.0);
    // Adding 0.5 before truncation rounds to the nearest tenth: 1.34 gives 13.9 and so 13/10. The
    // limits 2/10 and 5/1 are not applied here but when the factor is set.
    factor.Set(static_cast<LONG>(value * 10.0 + 0.5), 10);
    return true;
}

LONG Tenths(const SDKRatC& factor) {
    if (factor.Denominator() == 0) {
        return 10;
    }
    // Multiplied in 64 bits, as ten times a large numerator would not fit in 32. 4/3 gives 40 / 3
    // = 13.
    const std::int64_t tenths =
        std::int64_t{factor.Numerator()} * 10 / std::int64_t{factor.Denominator()};
    if (tenths > INT32_MAX) {
        return INT32_MAX;
    }
    return tenths < INT32_MIN ? INT32_MIN : static_cast<LONG>(tenths);
}

}  // namespace GammaRules

void SDK_DRIVERC::RedrawGammaCurves() {}

// Either output pointer may be null if the caller does not need it. When GammaColor selects
// nothing, both outputs are left untouched.
bool SDK_DRIVERC::GetSelectedGammaTags(SDKTagBaseC** table, SDKTagBaseC** length) {
    GammaSet set{};
    if (!SelectedGammaSet(*this, set)) {
        return false;
    }
    if (table != nullptr) {
        *table = set.table;
    }
    if (length != nullptr) {
        *length = set.length;
    }
    return true;
}

// GammaColor.

bool GammaColorC::IsEnabled() {
    return GammaOn(*pDriver);
}

// Reads the capability table once and also fills the three flags that GetChoiceText depends on. If
// the table cannot be opened it throws with m_bBuilt still false, so a later call tries again.
SDKChoicePtrC GammaColorC::GetChoice() {
    if (!m_bBuilt) {
        std::unique_ptr<SDKPropertyTableC> table = pDriver->OpenPropertyTable();
        if (!table) {
            throw PIX_ERR_NOMEM;
        }
        m_bGray = table->GetLong(1100, 0) != 0;
        m_bColor = table->GetLong(1200, 0) != 0;
        m_bDuplex = (table->GetLong(PaperPath::CapabilityOptions, 0) & PaperPath::BitBackSide) != 0;
        // Lists the whole front side before the back. A duplex model with grey and colour gets 1,
        // 2, 3, 4, 129, 130, 131, 132.
        for (LONG side = 0; side < (m_bDuplex ? 2 : 1); ++side) {
            if (m_bGray) {
                m_ChoiceItems.emplace_back(side * GammaBackCode + 1);
            }
            if (m_bColor) {
                for (LONG channel = 2; channel <= 4; ++channel) {
                    m_ChoiceItems.emplace_back(side * GammaBackCode + channel);
                }
            }
        }
        m_bBuilt = true;
    }
    // A model with neither grey nor colour: the one value 0, which selects nothing.
    return ListOf(m_ChoiceItems);
}

const char* GammaColorC::GetChoiceText(LONG entry, LONG) {
    // The capabilities come with the list; the value is the member's current choice's.
    GammaColorC::GetChoice();
    SDKChoicePtrC choice = GetChoice();
    const LONG value = choice ? static_cast<LONG>(choice->GetLong(entry)) : 0;
    const std::string side = Translate((value & GammaBackCode) != 0 ? "Back" : "Front");
    std::string text;
    // On a duplex colour model 130 reads "Back - Red", before translation. Without colour the only
    // thing left to tell apart is the side, so the side alone is the text.
    if (m_bColor) {
        if (m_bDuplex) {
            text = side + " - ";
        }
        text += Translate(PaperPath::TextOf(GammaChannelNames, value & 0x7F, "unknown"));
    } else {
        text = side;
    }
    return KeepText(TextKind::Choice, std::move(text));
}

void GammaColorC::SetLong(LONG element, LONG value) {
    Store(element, value);
    // Read back after storing, so GetDisabledValue answers what the member really holds and not
    // what was asked for.
    m_nLastValue = GetLong(element);
    pDriver->RedrawGammaCurves();
}

void GammaColorC::RestoreValue() {
    SDKTagLongC::RestoreValue();
    // Taken after the base class has restored the member; before it, the copy would be the old
    // value.
    m_nLastValue = GetLong(0);
}

// The curves.

template <size_t Position>
SDKChoicePtrC GammaTableC<Position>::GetChoice() {
    return new SDKChoiceRangeC(SDKRatC(0, 1), SDKRatC(255, 1), SDKRatC(1, 1), SDKRatC(0, 1),
                               GammaTableLength, this->GetChoiceModifications());
}

template <size_t Position>
void GammaTableC<Position>::SetLong(LONG element, LONG value) {
    if (element < 0 || element >= this->GetLength()) {
        return;
    }
    // Stores in mode 1 as well, though reads then give the computed level; the stored element
    // shows again once the mode leaves 1. 300 is stored as 255 and -5 as 0.
    this->Store(element, value < 0 ? 0 : (value > 255 ? 255 : value));
    PaperPath::ClearPreference(*this->pDriver);
}

template <size_t Position>
LONG GammaTableC<Position>::GetLong(LONG element) {
    const GammaSet set = GammaSetOf(*this->pDriver, this);
    // The comparison with exactly 1 matters: a disabled mode reads -1, and a plain non-zero test
    // would compute curves while Gamma is off.
    if (element >= 0 && element < this->GetLength() && set.mode->GetLong(0) == 1) {
        const SDKRatC factor = set.factor->GetRational(0);
        // CurveValue divides by the factor, so a zero or negative one falls back to the stored
        // element.
        if (factor.Denominator() != 0 && factor.ToDouble() > 0.0) {
            return GammaRules::CurveValue(element, factor.ToDouble());
        }
    }
    return this->Stored(element);
}

template <size_t Position>
void GammaTableC<Position>::SetDefaultOne() {
    SDKChoicePtrC choice = this->GetChoice();
    const LONG count = choice->GetDefaultCount();
    this->SetLength(count);
    if (this->IsBothSides()) {
        return;
    }
    // Stored as they are: the identity is within the curve's range, and defaults are no
    // user's choice that would clear the selected preference.
    for (LONG element = 0; element < count; ++element) {
        this->Store(element, element);
    }
}

template <size_t Position>
SDKChoicePtrC GammaLengthC<Position>::GetChoice() {
    return this->ListOf({GammaTableLength});
}

// The per-curve modes and factors.

template <size_t Position>
bool GammaCurveModeC<Position>::IsEnabled() {
    return GammaOn(*this->pDriver);
}

template <size_t Position>
SDKChoicePtrC GammaCurveModeC<Position>::GetChoice() {
    return this->ListOf({0, 1}, 1);
}

// Setting a curve's mode directly leaves the selected preference alone; GammaModeC::SetLong is the
// path that clears it.
template <size_t Position>
void GammaCurveModeC<Position>::SetLong(LONG element, LONG value) {
    this->Store(element, value);
    this->pDriver->RedrawGammaCurves();
}

template <size_t Position>
SDKChoicePtrC GammaCurveFactorC<Position>::GetChoice() {
    return new SDKChoiceAnyRatC(this, SDKRatC(1, 1), 1);
}

template <size_t Position>
void GammaCurveFactorC<Position>::SetRational(LONG element, const SDKRatC& value) {
    SDKRatC factor = value;
    if (!GammaRules::FitFactor(factor)) {
        return;
    }
    // Compared after the limits are applied: on a curve already at 5/1, setting 9/1 changes
    // nothing and asks for no redraw.
    const SDKRatC before = this->GetRational(element);
    SDKTagRatC::SetRational(element, factor);
    if (this->GetRational(element) != before) {
        RefreshGamma();
    }
}

template <size_t Position>
void GammaCurveFactorC<Position>::RefreshGamma() {
    if (this->pDriver->IsStarted()) {
        this->pDriver->RedrawGammaCurves();
    }
}

// The selector-driven tags.

bool GammaModeC::IsEnabled() {
    return GammaOn(*pDriver);
}

SDKChoicePtrC GammaModeC::GetChoice() {
    return ListOf({0, 1}, 1);
}

LONG GammaModeC::GetLong(LONG element) {
    GammaSet set{};
    return SelectedGammaSet(*pDriver, set) ? set.mode->GetLong(element) : 0;
}

// Does nothing while no curve is selected. The preference is cleared only if the mode reads
// differently afterwards, so storing the same value again keeps it.
void GammaModeC::SetLong(LONG element, LONG value) {
    GammaSet set{};
    if (!SelectedGammaSet(*pDriver, set)) {
        return;
    }
    const LONG before = set.mode->GetLong(element);
    set.mode->SetLong(element, value);
    if (set.mode->GetLong(element) != before) {
        PaperPath::ClearPreference(*pDriver);
    }
}

bool GammaFactorC::IsEnabled() {
    // With no curve selected GammaMode reads 0, so the factor is disabled then too.
    return GammaOn(*pDriver) && pDriver->GammaMode.GetLong(0) == 1;
}

SDKChoicePtrC GammaFactorC::GetChoice() {
    return new SDKChoiceAnyRatC(this, SDKRatC(1, 1), 1);
}

SDKRatC GammaFactorC::GetRational(LONG element) {
    GammaSet set{};
    return SelectedGammaSet(*pDriver, set) ? set.factor->GetRational(element) : SDKRatC(1, 1);
}

void GammaFactorC::SetRational(LONG element, const SDKRatC& value) {
    GammaSet set{};
    if (!SelectedGammaSet(*pDriver, set)) {
        return;
    }
    // The curve's own setter may limit or refuse the value, so the change is judged by reading the
    // factor before and after, not by comparing with the argument.
    const SDKRatC before = set.factor->GetRational(element);
    set.factor->SetRational(element, value);
    if (set.factor->GetRational(element) != before) {
        PaperPath::ClearPreference(*pDriver);
    }
}

const char* GammaFactorC::GetValueText(LONG element, LONG) {
    if (!IsEnabled()) {
        return KeepText(TextKind::Value, "");
    }
    const SDKRatC value = GetRational(element);
    // A denominator of 0 is shown as 1.0, in line with the 10 that Tenths gives for it.
    const double shown = value.Denominator() != 0 ? value.ToDouble() : 1.0;
    return KeepText(TextKind::Value, GammaToLocale(GammaTenth(shown)));
}

void GammaFactorC::SetValueText(const char* text, LONG) {
    SDKRatC factor;
    // The text "7" becomes 70/10 here and is brought down to 5/1 by the selected curve's setter.
    if (GammaRules::FactorFromText(text, factor)) {
        SetRational(0, factor);
    }
}

SDKRatC GammaFactorC::SetFromCurvePoint(LONG x, LONG y) {
    SDKTagBaseC& member = *this;
    if (x > 0 && y > 0) {
        // Solves y / 256 = (x / 256) ^ (1 / g) for g. The point (64, 128) gives ln 0.25 / ln 0.5 =
        // 2, then 20.5 tenths, stored as 20/10.
        const float g = static_cast<float>(std::log(static_cast<double>(x) / 256.0) /
                                           std::log(static_cast<double>(y) / 256.0));
        // A y of 256 makes the divisor ln 1 = 0; the result is not finite and the factor stays as
        // it is.
        if (std::isfinite(g)) {
            SDKRatC factor;
            const double tenths =
                std::fmin(std::fmax(static_cast<double>(g) * 10.0 + 0.5, 0.0), 10000000.0);
            factor.Set(static_cast<LONG>(tenths), 10);
            member.SetRational(0, factor);
        }
    }
    // Read back, so the caller gets the limited factor, or the unchanged one if nothing was set.
    return member.GetRational(0);
}

bool GammaFactorLongC::IsEnabled() {
    return pDriver->GammaFactor.IsEnabled();
}

SDKChoicePtrC GammaFactorLongC::GetChoice() {
    // The limits 2/10 and 5/1 expressed in tenths, where 10 stands for the factor 1.0.
    return RangeOf(2, 50, 1, 10);
}

LONG GammaFactorLongC::GetLong(LONG element) {
    return GammaRules::Tenths(pDriver->GammaFactor.GetRational(element));
}

void GammaFactorLongC::SetLong(LONG element, LONG value) {
    SDKRatC factor;
    // 13 becomes 13/10. A value outside the range is not refused here: 80 becomes 80/10, is
    // limited to 5/1 on the selected curve and reads back as 50.
    factor.Set(value, 10);
    pDriver->GammaFactor.SetRational(element, factor);
}

const char* GammaFactorLongC::GetChoiceText(LONG entry, LONG) {
    SDKChoicePtrC choice = GetChoice();
    const LONG value = choice ? static_cast<LONG>(choice->GetLong(entry)) : 0;
    const std::string text = PaperPath::FillIn(Translate("%3.1f"), "%3.1f", "%3.1f",
                                               GammaTenth(static_cast<double>(value) / 10.0));
    // The separator is exchanged last, in the finished text: 13 gives "1.3" and then "1,3" for a
    // language with a decimal comma.
    return KeepText(TextKind::Choice, GammaToLocale(text));
}

// Gamma and the file dialog's switch.

SDKChoicePtrC GammaC::GetChoice() {
    return ListOf({0, 1}, 0);
}

const char* GammaC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, GammaTexts, "unknown");
}

void GammaC::SetLong(LONG element, LONG value) {
    // Must be read before Store, as both the clearing of the preference and the notices to the
    // panel depend on a real change.
    const LONG before = GetLong(element);
    Store(element, value);
    pDriver->RedrawGammaCurves();
    if (GetLong(element) != before) {
        PaperPath::ClearPreference(*pDriver);
        AnnounceGammaChange(*pDriver);
    }
}

void GammaC::RestoreValue() {
    // Unlike SetLong, this passes on only the notice; it does not clear the selected preference
    // itself.
    NoticeChange(
        0, [this] { SDKTagLongC::RestoreValue(); }, [this] { AnnounceGammaChange(*pDriver); });
}

bool GammaOpenDialogEnabledC::IsEnabled() {
    // Tests for exactly 0, the stored mode. GammaMode also reads 0 when no curve is selected, so
    // this is enabled then as well if Gamma is on.
    return GammaOn(*pDriver) && pDriver->GammaMode.GetLong(0) == 0;
}

SDKChoicePtrC GammaOpenDialogEnabledC::GetChoice() {
    return ListOf({0, 1}, 0);
}

// The template bodies exist only in this source file and the header declares these instances
// extern. A new position needs a line in both places, or its users will not link.
template class GammaTableC<120>;
template class GammaTableC<121>;
template class GammaTableC<123>;
template class GammaTableC<124>;
template class GammaTableC<125>;
template class GammaTableC<126>;
template class GammaTableC<127>;
template class GammaTableC<128>;
template class GammaLengthC<122>;
template class GammaLengthC<129>;
template class GammaLengthC<130>;
template class GammaLengthC<131>;
template class GammaCurveModeC<133>;
template class GammaCurveModeC<134>;
template class GammaCurveModeC<135>;
template class GammaCurveModeC<136>;
template class GammaCurveModeC<137>;
template class GammaCurveModeC<138>;
template class GammaCurveModeC<139>;
template class GammaCurveModeC<140>;
template class GammaCurveFactorC<143>;
template class GammaCurveFactorC<144>;
template class GammaCurveFactorC<145>;
template class GammaCurveFactorC<146>;
template class GammaCurveFactorC<147>;
template class GammaCurveFactorC<148>;
template class GammaCurveFactorC<149>;
template class GammaCurveFactorC<150>;
