// The test driver's image, area and adjustment tags: the tags that every driver must have to
// start (image format, resolution, scan area in pixels and inches, units, brightness and
// contrast) and the ScannerID tag that names the configured model. Their choices are fixed
// lists and ranges of plausible values; the maker's driver class brings the real ones.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "driverbase/SDKDriverBaseC.h"
#include "tags/values/SDKChoiceListC.h"
#include "tags/values/SDKChoiceRangeC.h"
#include "tags/SDKTagAsciiC.h"
#include "tags/SDKTagLongC.h"
#include "tags/SDKTagRatC.h"
#include "TestScanArea.h"
#include "IsisTagNumbers.h"

// A LONG tag that takes one of a list of values; id 0 makes it reachable by name only.
class TestListTagC : public SDKTagLongC {
public:
    TestListTagC(SDKDriverBaseC* driver, WORD id, const char* name, std::vector<SDKLongC> values,
                 LONG defaultValue)
        : SDKTagLongC(driver),
          m_wId(id),
          m_pName(name),
          m_Values(std::move(values)),
          m_lDefault(defaultValue) {}
    WORD GetTagID() override { return m_wId; }
    const char* GetName() override { return m_pName; }
    SDKChoicePtrC GetChoice() override {
        return new SDKChoiceListLongC(static_cast<LONG>(m_Values.size()), m_Values.data(),
                                      m_lDefault, GetChoiceModifications());
    }

private:
    WORD m_wId;
    const char* m_pName;
    std::vector<SDKLongC> m_Values;
    LONG m_lDefault;
};

// A LONG tag that takes whole numbers from a range.
class TestLongRangeTagC : public SDKTagLongC {
public:
    TestLongRangeTagC(SDKDriverBaseC* driver, WORD id, const char* name, LONG minimum, LONG maximum,
                      LONG defaultValue)
        : SDKTagLongC(driver),
          m_wId(id),
          m_pName(name),
          m_lMinimum(minimum),
          m_lMaximum(maximum),
          m_lDefault(defaultValue) {}
    WORD GetTagID() override { return m_wId; }
    const char* GetName() override { return m_pName; }
    SDKChoicePtrC GetChoice() override {
        return new SDKChoiceRangeC(m_lMinimum, m_lMaximum, 1, m_lDefault, 1,
                                   GetChoiceModifications());
    }

private:
    WORD m_wId;
    const char* m_pName;
    LONG m_lMinimum;
    LONG m_lMaximum;
    LONG m_lDefault;
};

// An area tag in pixels at the current resolution: a position from 0, a size from 1, up to the
// scanner's largest area; a size is by default the whole page the PageSize tag names.
class TestAreaTagC : public SDKTagLongC {
public:
    enum class Axis { X, Y };
    enum class Kind { Position, Size };
    TestAreaTagC(SDKDriverBaseC* driver, WORD id, const char* name, Axis axis, Kind kind)
        : SDKTagLongC(driver), m_wId(id), m_pName(name), m_Axis(axis), m_Kind(kind) {}
    WORD GetTagID() override { return m_wId; }
    const char* GetName() override { return m_pName; }
    SDKChoicePtrC GetChoice() override {
        const bool xAxis = m_Axis == Axis::X;
        const LONG resolution = TestCurrentResolution(*GetDriver(), xAxis);
        const LONG maximum = TestPixels(xAxis ? TestMaximumWidth : TestMaximumLength, resolution);
        if (m_Kind == Kind::Position) {
            return new SDKChoiceRangeC(0, maximum, 1, 0, 1, GetChoiceModifications());
        }
        const TestPaperSize& page = TestCurrentPaperSize(*GetDriver());
        const LONG whole = TestPixels(xAxis ? page.width : page.length, resolution);
        return new SDKChoiceRangeC(1, maximum, 1, std::min(whole, maximum), 1,
                                   GetChoiceModifications());
    }

private:
    WORD m_wId;
    const char* m_pName;
    Axis m_Axis;
    Kind m_Kind;
};

// A RATIONAL tag that takes values from a range (a step of 0 offers 1201 values).
class TestRationalRangeTagC : public SDKTagRatC {
public:
    TestRationalRangeTagC(SDKDriverBaseC* driver, WORD id, const char* name, SDKRatC minimum,
                          SDKRatC maximum, SDKRatC step, SDKRatC defaultValue)
        : SDKTagRatC(driver),
          m_wId(id),
          m_pName(name),
          m_Minimum(minimum),
          m_Maximum(maximum),
          m_Step(step),
          m_Default(defaultValue) {}
    WORD GetTagID() override { return m_wId; }
    const char* GetName() override { return m_pName; }
    SDKChoicePtrC GetChoice() override {
        return new SDKChoiceRangeC(m_Minimum, m_Maximum, m_Step, m_Default, 1,
                                   GetChoiceModifications());
    }
    SDKRatC UserGetRational(LONG element) override { return GetRational(element); }
    void UserSetRational(LONG element, const SDKRatC& value) override {
        SetRational(element, value);
    }

private:
    WORD m_wId;
    const char* m_pName;
    SDKRatC m_Minimum;
    SDKRatC m_Maximum;
    SDKRatC m_Step;
    SDKRatC m_Default;
};

// The vertical resolution; one that changes sets the scan area back to the page.
class TestYResolutionTagC : public TestRationalRangeTagC {
public:
    explicit TestYResolutionTagC(SDKDriverBaseC* driver)
        : TestRationalRangeTagC(driver, IsisTag::YResolution, "YResolution", TestLowestResolution,
                                TestHighestResolution, 1, 300) {}
    void SetRational(LONG element, const SDKRatC& value) override {
        const LONG before = TestResolutionOf(GetRational(element));
        SDKTagRatC::SetRational(element, value);
        if (!IsBulkSettingOn() && TestResolutionOf(GetRational(element)) != before) {
            ResetTestScanArea(*GetDriver());
        }
    }
};

// The one model the test driver serves (its string 150).
inline constexpr const char* TestScannerModelName = "TestScanner";

// The model the driver is configured for. Its choices are the models the driver serves, so that
// an application can tell a user which models there are when a start fails; the value is the
// name as the configuration gave it (any case).
class TestScannerIdTagC : public SDKTagAsciiC {
public:
    explicit TestScannerIdTagC(SDKDriverBaseC* driver) : SDKTagAsciiC(driver) {}
    WORD GetTagID() override { return 1290; }
    const char* GetName() override { return "ScannerID"; }
    SDKChoicePtrC GetChoice() override {
        // No default: the configuration names the model, and an empty value lets the start
        // read it from the settings file.
        return new SDKChoiceListAsciiC(1, m_Models, "", GetChoiceModifications());
    }
    const char* UserGetAscii() override { return GetAscii(); }
    void UserSetAscii(const char* text) override { SetAscii(text); }

private:
    const SDKAsciiChoiceItemC m_Models[1] = {TestScannerModelName};
};

struct TestDriverImageTags {
    explicit TestDriverImageTags(SDKDriverBaseC* driver)
        : scannerId(driver),
          samplesPerPixel(driver, IsisTag::SamplesPerPixel, "SamplesPerPixel", {1, 3}, 1),
          bitsPerSample(driver, IsisTag::BitsPerSample, "BitsPerSample", {1, 8}, 1),
          mode(driver, 0, "Mode", {0x101, 0x108, 0x308}, 0x101),
          compression(driver, IsisTag::Compression, "Compression", {1}, 1),
          photoMetric(driver, IsisTag::PhotoMetric, "PhotoMetric", {0, 1, 2}, 0),
          yResolution(driver),
          units(driver, 0, "Units", {0, 1, 2, 3}, 1),
          xPosition(driver, IsisTag::XPosition, "XPosition", TestAreaTagC::Axis::X,
                    TestAreaTagC::Kind::Position),
          yPosition(driver, IsisTag::YPosition, "YPosition", TestAreaTagC::Axis::Y,
                    TestAreaTagC::Kind::Position),
          imageWidth(driver, IsisTag::ImageWidth, "ImageWidth", TestAreaTagC::Axis::X,
                     TestAreaTagC::Kind::Size),
          imageLength(driver, IsisTag::ImageLength, "ImageLength", TestAreaTagC::Axis::Y,
                      TestAreaTagC::Kind::Size),
          xPositionInch(driver, 0, "XPositionInch", 0, SDKRatC(17, 2), 0, 0),
          yPositionInch(driver, 0, "YPositionInch", 0, 14, 0, 0),
          imageWidthInch(driver, 0, "ImageWidthInch", 0, SDKRatC(17, 2), 0, SDKRatC(17, 2)),
          imageLengthInch(driver, 0, "ImageLengthInch", 0, 14, 0, 11),
          brightness(driver, IsisTag::Brightness, "Brightness", 0, 255, 128),
          brightnessAuto(driver, 0, "BrightnessAuto", {0}, 0),
          brightnessManual(driver, 0, "BrightnessManual", 0, 255, 128),
          contrast(driver, IsisTag::Contrast, "Contrast", 0, 255, 128),
          contrastAuto(driver, 0, "ContrastAuto", {0}, 0),
          contrastManual(driver, 0, "ContrastManual", 0, 255, 128) {}

    std::array<SDKTagBaseC*, 22> All() {
        return {&scannerId,     &samplesPerPixel, &bitsPerSample,    &mode,
                &compression,   &photoMetric,     &yResolution,      &units,
                &xPosition,     &yPosition,       &imageWidth,       &imageLength,
                &xPositionInch, &yPositionInch,   &imageWidthInch,   &imageLengthInch,
                &brightness,    &brightnessAuto,  &brightnessManual, &contrast,
                &contrastAuto,  &contrastManual};
    }
    void RegisterWith(SDKDriverBaseC& driver) {
        for (SDKTagBaseC* tag : All()) {
            driver.AddTag(tag);
        }
    }

    TestScannerIdTagC scannerId;
    TestListTagC samplesPerPixel;
    TestListTagC bitsPerSample;
    TestListTagC mode;
    TestListTagC compression;
    TestListTagC photoMetric;
    TestYResolutionTagC yResolution;
    TestListTagC units;
    TestAreaTagC xPosition;
    TestAreaTagC yPosition;
    TestAreaTagC imageWidth;
    TestAreaTagC imageLength;
    TestRationalRangeTagC xPositionInch;
    TestRationalRangeTagC yPositionInch;
    TestRationalRangeTagC imageWidthInch;
    TestRationalRangeTagC imageLengthInch;
    TestLongRangeTagC brightness;
    TestListTagC brightnessAuto;
    TestLongRangeTagC brightnessManual;
    TestLongRangeTagC contrast;
    TestListTagC contrastAuto;
    TestLongRangeTagC contrastManual;
};
