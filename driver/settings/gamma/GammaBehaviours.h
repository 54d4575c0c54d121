// The gamma settings: eight tone curves (grey, red, green and blue of the front and the back
// side), the length each channel's files and dialog use, the mode and the factor of each curve,
// the selector GammaColor with the selector-driven GammaMode, GammaFactor and GammaFactorLong,
// the switch Gamma and GammaOpenDialogEnabled.
//
// A curve in mode 1 is not stored: every read of an element computes it from the curve's factor
// (256 x (i / 256) ^ (1 / f), truncated). While Gamma is 0 the mode tags are disabled (they
// read -1) and every curve reads as stored. The per-curve classes are templates over the
// member's position; which mode and factor belong to a curve is the data of GammaBehaviours.cpp.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "settings/paper/PaperPathRules.h"

class SDK_DRIVERC;

namespace GammaRules {

// The limits of every factor: 2/10 .. 5/1.
const SDKRatC& MinimumFactor();
const SDKRatC& MaximumFactor();
// `factor` within the limits (compared by 64-bit cross products); a denominator of 0 is no
// factor and gives false.
bool FitFactor(SDKRatC& factor);
// The element of a curve in mode 1: trunc(256 x (element / 256) ^ (1 / factor)), 0 .. 255.
LONG CurveValue(LONG element, double factor);
// A factor text as the user types it: the C run-time's reading of its leading number, rounded
// to tenths; false (nothing to set) when the text does not start with a digit or the decimal
// point, or holds no number.
bool FactorFromText(const char* text, SDKRatC& factor);
// The factor in tenths (13/10 gives 13), truncated toward zero and kept within 32 bits; 10 for
// a denominator of 0.
LONG Tenths(const SDKRatC& factor);

}  // namespace GammaRules

// GammaColor: the selected curve, 1-4 (grey, red, green, blue) plus 128 for the back side.
class GammaColorC : public PaperBehaviourC<119, SDKTagLongC> {
public:
    bool IsEnabled() override;
    // Built from the model's capability table on the first request and kept for the life of
    // the member.
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    // The value last set or restored.
    SDKLongC GetDisabledValue() override { return m_nLastValue; }

private:
    LONG m_nLastValue = 0;
    std::vector<SDKLongC> m_ChoiceItems;
    bool m_bBuilt = false;
    bool m_bDuplex = false;
    bool m_bGray = false;
    bool m_bColor = false;
};

// The eight curves: 256 elements 0 .. 255, the identity by default.
template <size_t Position>
class GammaTableC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    // An element outside the curve's count changes nothing; a value is brought into 0 .. 255.
    // Every set clears the selected user preference.
    void SetLong(LONG element, LONG value) override;
    // In mode 1 the computed curve, else the stored element.
    LONG GetLong(LONG element) override;
    // The identity ramp; at Window 0 of a window-indexed curve only the count.
    void SetDefaultOne() override;
};

// The four lengths: 256 only.
template <size_t Position>
class GammaLengthC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
};

// The eight per-curve modes: 0 stored, 1 computed; enabled while Gamma is on.
template <size_t Position>
class GammaCurveModeC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return -1; }
    void SetLong(LONG element, LONG value) override;
};

// The eight per-curve factors: any rational, kept within 2/10 .. 5/1.
template <size_t Position>
class GammaCurveFactorC : public PaperBehaviourC<Position, SDKTagRatC> {
public:
    SDKChoicePtrC GetChoice() override;
    SDKRatC GetDisabledValue() override { return SDKRatC(0, 1); }
    void SetRational(LONG element, const SDKRatC& value) override;
    // Redraws the curves of a started driver.
    virtual void RefreshGamma();
    virtual SDKRatC GetMaximumFactor() { return GammaRules::MaximumFactor(); }
    virtual SDKRatC GetMinimumFactor() { return GammaRules::MinimumFactor(); }
};

// GammaMode: the mode of the selected curve (0 when nothing is selected).
class GammaModeC : public PaperBehaviourC<132, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return -1; }
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

// GammaFactor: the factor of the selected curve (1/1 when nothing is selected), its text and
// the factor that takes the computed curve through a point.
class GammaFactorC : public PaperBehaviourC<141, SDKTagRatC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKRatC GetDisabledValue() override { return SDKRatC(1, 1); }
    SDKRatC GetRational(LONG element) override;
    void SetRational(LONG element, const SDKRatC& value) override;
    // "%3.1f" with the language's decimal separator; empty while disabled.
    const char* GetValueText(LONG element, LONG mask) override;
    // Element 0 from the text (see GammaRules::FactorFromText); a text that is no number sets
    // nothing.
    void SetValueText(const char* text, LONG element) override;
    // The factor whose curve passes through (x, y), both 1 .. 255, set as element 0 (nothing
    // for a level of 0 or less); answers element 0.
    virtual SDKRatC SetFromCurvePoint(LONG x, LONG y);
    virtual SDKRatC GetMaximumFactor() { return GammaRules::MaximumFactor(); }
    virtual SDKRatC GetMinimumFactor() { return GammaRules::MinimumFactor(); }
};

// GammaFactorLong: GammaFactor in tenths, 2 .. 50.
class GammaFactorLongC : public PaperBehaviourC<142, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 10; }
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

// Gamma: 0 "Standard", 1 "Custom"; a change is announced with Brightness and Contrast.
class GammaC : public PaperBehaviourC<151, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

// GammaOpenDialogEnabled: enabled while Gamma is on and the selected curve is stored.
class GammaOpenDialogEnabledC : public PaperBehaviourC<152, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
};

using GammaGrayFrontC = GammaTableC<120>;
using GammaGrayBackC = GammaTableC<121>;
using GammaGrayLengthC = GammaLengthC<122>;
using GammaRedFrontC = GammaTableC<123>;
using GammaGreenFrontC = GammaTableC<124>;
using GammaBlueFrontC = GammaTableC<125>;
using GammaRedBackC = GammaTableC<126>;
using GammaGreenBackC = GammaTableC<127>;
using GammaBlueBackC = GammaTableC<128>;
using GammaRedLengthC = GammaLengthC<129>;
using GammaGreenLengthC = GammaLengthC<130>;
using GammaBlueLengthC = GammaLengthC<131>;
using GammaModeGrayFrontC = GammaCurveModeC<133>;
using GammaModeGrayBackC = GammaCurveModeC<134>;
using GammaModeRedFrontC = GammaCurveModeC<135>;
using GammaModeGreenFrontC = GammaCurveModeC<136>;
using GammaModeBlueFrontC = GammaCurveModeC<137>;
using GammaModeRedBackC = GammaCurveModeC<138>;
using GammaModeGreenBackC = GammaCurveModeC<139>;
using GammaModeBlueBackC = GammaCurveModeC<140>;
using GammaFactorGrayFrontC = GammaCurveFactorC<143>;
using GammaFactorGrayBackC = GammaCurveFactorC<144>;
using GammaFactorRedFrontC = GammaCurveFactorC<145>;
using GammaFactorGreenFrontC = GammaCurveFactorC<146>;
using GammaFactorBlueFrontC = GammaCurveFactorC<147>;
using GammaFactorRedBackC = GammaCurveFactorC<148>;
using GammaFactorGreenBackC = GammaCurveFactorC<149>;
using GammaFactorBlueBackC = GammaCurveFactorC<150>;

extern template class GammaTableC<120>;
extern template class GammaTableC<121>;
extern template class GammaTableC<123>;
extern template class GammaTableC<124>;
extern template class GammaTableC<125>;
extern template class GammaTableC<126>;
extern template class GammaTableC<127>;
extern template class GammaTableC<128>;
extern template class GammaLengthC<122>;
extern template class GammaLengthC<129>;
extern template class GammaLengthC<130>;
extern template class GammaLengthC<131>;
extern template class GammaCurveModeC<133>;
extern template class GammaCurveModeC<134>;
extern template class GammaCurveModeC<135>;
extern template class GammaCurveModeC<136>;
extern template class GammaCurveModeC<137>;
extern template class GammaCurveModeC<138>;
extern template class GammaCurveModeC<139>;
extern template class GammaCurveModeC<140>;
extern template class GammaCurveFactorC<143>;
extern template class GammaCurveFactorC<144>;
extern template class GammaCurveFactorC<145>;
extern template class GammaCurveFactorC<146>;
extern template class GammaCurveFactorC<147>;
extern template class GammaCurveFactorC<148>;
extern template class GammaCurveFactorC<149>;
extern template class GammaCurveFactorC<150>;
