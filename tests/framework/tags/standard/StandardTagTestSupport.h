// Shared by the standard tags' tests: a driver that holds every standard tag as a tag member,
// with a capability table, model names and device connections that a test chooses, started
// the way an application starts it (open, then start on the simulated connection).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DriverErrorTexts.h"
#include "FrameworkTestSupport.h"
#include "standardtags/SDKTagConfig_1C.h"
#include "tags/SDKTagMemberC.h"
#include "standardtags/SDKTagModeC.h"
#include "standardtags/StandardAdjustmentTags.h"
#include "standardtags/StandardAreaTags.h"
#include "standardtags/StandardFeedTags.h"
#include "standardtags/StandardImageFormatTags.h"
#include "standardtags/StandardImageOptionTags.h"
#include "standardtags/StandardOrientationTags.h"
#include "standardtags/StandardPageSizeTags.h"
#include "standardtags/StandardPreviewTags.h"
#include "standardtags/StandardResolutionTags.h"
#include "standardtags/StandardScanTags.h"
#include "standardtags/StandardSessionTags.h"
#include "standardtags/StandardWindowTags.h"

constexpr LONG CapabilityText = SDKCapabilityTextKeyBit;

inline LONG_PTR TextValue(const char* text) {
    return reinterpret_cast<LONG_PTR>(text);
}

// A model as the tests use it: bitonal, 8-bit grey and 24-bit colour, the page sizes Letter,
// A4 and Legal up to 8 1/2 by 14 inches (Letter the default), and resolutions 50 ... 600 dpi
// (default 300) for every image type. `overrides` come first, so that their keys win.
std::vector<SDKCapabilityPair> TestModel(std::vector<SDKCapabilityPair> overrides = {});

class StandardTagDriver : public SDKDriverBaseC {
public:
    // The pairs of capability section 150, and of section 151 for a second model (without the
    // marks).
    explicit StandardTagDriver(std::vector<SDKCapabilityPair> pairs,
                               std::vector<SDKCapabilityPair> secondModel = {});

    const SDKCapabilityPair* GetCapabilityTable() override { return m_Table.data(); }
    LONG ReservedPureOperation(LONG_PTR, LONG_PTR) override { return 0; }
    bool HasImprinterSwitch() override { return false; }

    // The connections the device walk offers, and which models answer on which connections
    // (every model on every connection when not set).
    void IterateBegin() override { m_lNextConnection = 0; }
    bool IterateNext(char* connection, char* device) override;
    bool Match(const char* expected, const char* mask, LONG length) override;
    std::vector<std::string> connections = {"None"};
    std::function<bool(LONG model, const std::string& connection)> answers;
    // What the walks asked: (model, expected bytes) per probe.
    std::vector<std::pair<LONG, std::string>> probes;
    int walks = 0;
    int resets = 0;
    void Reset() override { ++resets; }

    // The open and the start of an application; the start's device lock is released.
    void OpenAndStart();
    // Forgets a stop request (a batch's set-up does this).
    void ClearScanStop() { m_Batch.m_bScanStop = false; }

    SDKTagMemberC<SDKTagWindowC> window{this, "Window"};
    SDKTagMemberC<SDKTagSubWindowC> subWindow{this, "SubWindow"};
    SDKTagMemberC<SDKTagWindowCountFrontC> windowCountFront{this, "WindowCountFront"};
    SDKTagMemberC<SDKTagWindowCountBackC> windowCountBack{this, "WindowCountBack"};
    SDKTagMemberC<SDKTagSubWindowCountC> subWindowCount{this, "SubWindowCount"};
    SDKTagMemberC<SDKTagScanTypeC> scanType{this, "ScanType"};
    SDKTagMemberC<SDKTagTwainScanModeC> twainScanMode{this, "TwainScanMode"};
    SDKTagMemberC<SDKTagScanAheadC> scanAhead{this, "ScanAhead"};
    SDKTagMemberC<SDKTagScanAheadPagesC> scanAheadPages{this, "ScanAheadPages"};
    SDKTagMemberC<SDKTagScanAheadMaxPagesC> scanAheadMaxPages{this, "ScanAheadMaxPages"};
    SDKTagMemberC<SDKTagScannerIDC> scannerId{this, "ScannerID"};
    SDKTagMemberC<SDKTagConfigurationsC> configurations{this, "Configurations"};
    SDKTagMemberC<SDKTagRescanC> rescan{this, "Rescan"};
    SDKTagMemberC<SDKTagConfig_1C> config1{this, "Config_1"};
    SDKTagMemberC<SDKTagFeederC> feeder{this, "Feeder"};
    SDKTagMemberC<SDKTagMaxPagesC> maxPages{this, "MaxPages"};
    SDKTagMemberC<SDKTagNopageTimeoutC> nopageTimeout{this, "NopageTimeout"};
    SDKTagMemberC<SDKTagBufsizeC> bufsize{this, "Bufsize"};
    SDKTagMemberC<SDKTagYieldProcC> yieldProc{this, "YieldProc"};
    SDKTagMemberC<SDKTagExtendedDialogC> extendedDialog{this, "ExtendedDialog"};
    SDKTagMemberC<SDKTagMoreSettingsC> moreSettings{this, "MoreSettings"};
    SDKTagMemberC<SDKTagManualTimeoutC> manualTimeout{this, "ManualTimeout"};
    SDKTagMemberC<SDKTagDetectJobSepC> detectJobSep{this, "DetectJobSep"};
    SDKTagMemberC<SDKTagDisableTimerC> disableTimer{this, "DisableTimer"};
    SDKTagMemberC<SDKTagBellC> bell{this, "Bell"};
    SDKTagMemberC<SDKTagMaxTimeC> maxTime{this, "MaxTime"};
    SDKTagMemberC<SDKTagSamplesPerPixelC> samplesPerPixel{this, "SamplesPerPixel"};
    SDKTagMemberC<SDKTagBitsPerSampleC> bitsPerSample{this, "BitsPerSample"};
    SDKTagMemberC<SDKTagCompressionC> compression{this, "Compression"};
    SDKTagMemberC<SDKTagPhotoMetricC> photoMetric{this, "PhotoMetric"};
    SDKTagMemberC<SDKTagColorReductMethodC> colorReductMethod{this, "ColorReductMethod"};
    SDKTagMemberC<SDKTagScanBitsPerPixelC> scanBitsPerPixel{this, "ScanBitsPerPixel"};
    SDKTagMemberC<SDKTagModeLimitC> modeLimit{this, "ModeLimit"};
    SDKTagMemberC<SDKTagModeC> mode{this, "Mode"};
    SDKTagMemberC<SDKTagKFactorC> kFactor{this, "KFactor"};
    SDKTagMemberC<SDKTagPlanarConfigurationC> planarConfiguration{this, "PlanarConfiguration"};
    SDKTagMemberC<SDKTagFillOrderC> fillOrder{this, "FillOrder"};
    SDKTagMemberC<SDKTagGroup3OptionsC> group3Options{this, "Group3Options"};
    SDKTagMemberC<SDKTagDitherC> dither{this, "Dither"};
    SDKTagMemberC<SDKTagColorMapC> colorMap{this, "ColorMap"};
    SDKTagMemberC<SDKTagPageSizeC> pageSize{this, "PageSize"};
    SDKTagMemberC<SDKTagDefaultPageSizeC> defaultPageSize{this, "DefaultPageSize"};
    SDKTagMemberC<SDKTagScanOrientationC> scanOrientation{this, "ScanOrientation"};
    SDKTagMemberC<SDKTagDataOrientationC> dataOrientation{this, "DataOrientation"};
    SDKTagMemberC<SDKTagPageOrientationC> pageOrientation{this, "PageOrientation"};
    SDKTagMemberC<SDKTagFeedOrientationC> feedOrientation{this, "FeedOrientation"};
    SDKTagMemberC<SDKTagTotalOrientationC> totalOrientation{this, "TotalOrientation"};
    SDKTagMemberC<SDKTagUnitsC> units{this, "Units"};
    SDKTagMemberC<SDKTagSnapCoordsC> snapCoords{this, "SnapCoords"};
    SDKTagMemberC<SDKTagUseOldAffectsC> useOldAffects{this, "UseOldAffects"};
    SDKTagMemberC<SDKTagXResolutionC> xResolution{this, "XResolution"};
    SDKTagMemberC<SDKTagYResolutionC> yResolution{this, "YResolution"};
    SDKTagMemberC<SDKTagXPositionInchC> xPositionInch{this, "XPositionInch"};
    SDKTagMemberC<SDKTagYPositionInchC> yPositionInch{this, "YPositionInch"};
    SDKTagMemberC<SDKTagImageWidthInchC> imageWidthInch{this, "ImageWidthInch"};
    SDKTagMemberC<SDKTagImageLengthInchC> imageLengthInch{this, "ImageLengthInch"};
    SDKTagMemberC<SDKTagXPositionC> xPosition{this, "XPosition"};
    SDKTagMemberC<SDKTagYPositionC> yPosition{this, "YPosition"};
    SDKTagMemberC<SDKTagImageWidthC> imageWidth{this, "ImageWidth"};
    SDKTagMemberC<SDKTagImageLengthC> imageLength{this, "ImageLength"};
    SDKTagMemberC<SDKTagPreviewSpeedC> previewSpeed{this, "PreviewSpeed"};
    SDKTagMemberC<SDKTagPreviewResolutionC> previewResolution{this, "PreviewResolution"};
    SDKTagMemberC<SDKTagPreviewModeC> previewMode{this, "PreviewMode"};
    SDKTagMemberC<SDKTagPreviewCallbackC> previewCallback{this, "PreviewCallback"};
    SDKTagMemberC<SDKTagBrightnessAutoC> brightnessAuto{this, "BrightnessAuto"};
    SDKTagMemberC<SDKTagBrightnessManualC> brightnessManual{this, "BrightnessManual"};
    SDKTagMemberC<SDKTagBrightnessC> brightness{this, "Brightness"};
    SDKTagMemberC<SDKTagContrastAutoC> contrastAuto{this, "ContrastAuto"};
    SDKTagMemberC<SDKTagContrastManualC> contrastManual{this, "ContrastManual"};
    SDKTagMemberC<SDKTagContrastC> contrast{this, "Contrast"};

private:
    std::vector<SDKCapabilityPair> m_Table;
    size_t m_lNextConnection = 0;
};

// A fresh machine root, the model names "Test Scanner" (150) and, when a test adds them,
// further models, and a driver started on a capability table of the test's choosing.
class StandardTagTest : public FreshRoot {
protected:
    static constexpr const char* ModelName = "Test Scanner";

    void SetUp() override;
    void TearDown() override;
    // Builds and starts the driver on these capabilities (section 150, and 151 when given).
    StandardTagDriver& Start(std::vector<SDKCapabilityPair> pairs,
                             std::vector<SDKCapabilityPair> secondModel = {});
    // Adds a translation to the driver's localisation file; call before Start.
    void Translate(const std::string& english, const std::string& translation);
    // The section of this library's own settings ("Model", "Connection", "DefaultPageSize").
    static std::string DriverSection();
    std::string ReadSetting(const char* key);
    // The Windows path of the driver's localisation file.
    static std::string LocalisationFile();

    std::vector<SDKDriverString> modelStrings;
    std::unique_ptr<StandardTagDriver> driver;

private:
    std::string m_Translations;
};

// Expects `operation` to fail with the ISIS code `expected`.
template <class Operation>
void ExpectIsisFailure(LONG expected, Operation operation) {
    try {
        operation();
        ADD_FAILURE() << "expected error " << expected;
    } catch (LONG code) {
        EXPECT_EQ(code, expected);
    }
}

// The values a choice offers, in order.
std::vector<LONG> ChoiceValues(SDKTagBaseC& tag);
std::vector<std::string> ChoiceTexts(SDKTagBaseC& tag);
