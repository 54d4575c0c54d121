// Multi-scan: one sheet gives several output images, one for each entry of the page's list of
// pre-made images that needs an image of its own. The scanner sends the kept page again at the
// entry's settings (a bar-code entry at the bar-code settings of setscan.ini), the page is
// filtered and its image attached to the entry, and the whole list goes to the filter thread
// as one image-data message, which owns it from then on. Hole-removal entries are served by the
// page filter itself where the scan window is smaller than the page, else by the punch-hole
// re-processing (HoleRemoval.cpp).
#include <windows.h>

#include <atomic>
#include <climits>
#include <memory>
#include <new>
#include <optional>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "commands/CommandTrace.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/params/KeyedIntListC.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "object/libraries/QorDlgLibrary.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "scanflow/ImageDataMessage.h"
#include "settings/profile/SetupProfileC.h"
#include "tags/values/SDKChoicePtrC.h"

namespace multi_scan {

constexpr const char* Source = "MultiScan";
// The entry tag of a bar-code image.
constexpr LONG BarcodeEntry = 0x069B;
constexpr const char* BarcodeSection = "Options";
// What GetSetupProfileInt answers for a key that is not in the file.
constexpr INT KeyAbsent = INT_MIN;
// The brightness, the hue and the drop-out colours (DropOut's values, 0 none to 4 the custom
// colour) a bar-code setting may give.
constexpr LONG LowestBrightness = 1;
constexpr LONG HighestBrightness = 255;
constexpr LONG HighestHue = 359;
constexpr LONG HighestDropOut = 4;
constexpr LONG FullSaturation = 255;

void LogThrow(int line, LONG code) {
    tovex::commands::LogThrowLine(Source, line, code);
}

unsigned Address(const void* pointer) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pointer));
}

// A setting of setscan.ini, or nothing when the file does not give it.
std::optional<LONG> SetupValue(LPCSTR section, LPCSTR key) {
    const INT value = static_cast<INT>(SetupProfile().GetSetupProfileInt(section, key, KeyAbsent));
    if (value == KeyAbsent)
        return std::nullopt;
    return static_cast<LONG>(value);
}

// A bar-code setting that is out of its range leaves the entry's value, with a log line.
void RefuseSetting(LPCSTR key, LONG value) {
    DriverLogPrintf("MultiScan : %s=%d is out of range; the entry's own value is kept", key,
                    static_cast<int>(value));
}

// The bar-code mode flag set for one entry's scan, clear again on every way out.
class BarcodeModeScope {
public:
    BarcodeModeScope(std::atomic<bool>& flag, bool on) : m_Flag(flag) { m_Flag = on; }
    ~BarcodeModeScope() { m_Flag = false; }
    BarcodeModeScope(const BarcodeModeScope&) = delete;
    BarcodeModeScope& operator=(const BarcodeModeScope&) = delete;

private:
    std::atomic<bool>& m_Flag;
};

}  // namespace multi_scan

namespace {

// The value is one of the tag's choices: a list holds it, or a range holds it on its step.
bool IsChoiceOf(SDKTagBaseC& tag, LONG value) {
    try {
        SDKChoicePtrC choice = tag.GetChoice();
        if (choice->IsRange()) {
            const LONG first = choice->GetRational(-1).ToLong();
            const LONG last = choice->GetRational(-2).ToLong();
            const LONG step = choice->GetRational(-3).ToLong();
            return value >= first && value <= last && (step <= 0 || (value - first) % step == 0);
        }
        for (LONG entry = 0; entry < choice->GetCount(); ++entry)
            if (choice->GetRational(entry) == SDKRatC(value))
                return true;
    } catch (LONG) {
    }
    return false;
}

}  // namespace

void SDK_DRIVERC::ReadBarcodeSettings(FilterPageRequest& request) {
    namespace ms = multi_scan;
    if (const auto brightness = ms::SetupValue(ms::BarcodeSection, "BarcodeBrightness")) {
        if (*brightness >= ms::LowestBrightness && *brightness <= ms::HighestBrightness)
            request.Word(FilterPageRequest::BrightnessWord) = *brightness;
        else
            ms::RefuseSetting("BarcodeBrightness", *brightness);
    }
    // One key gives both resolutions; a damaged one never yields a re-scan at a resolution the
    // scanner does not offer.
    if (const auto resolution = ms::SetupValue(ms::BarcodeSection, "BarcodeResolution")) {
        if (IsChoiceOf(XResolution, *resolution)) {
            request.Word(FilterPageRequest::XResolutionWord) = *resolution;
            request.Word(FilterPageRequest::YResolutionWord) = *resolution;
        } else {
            ms::RefuseSetting("BarcodeResolution", *resolution);
        }
    }
    // The file counts the drop-out colours from one below DropOut's values.
    if (const auto dropOut = ms::SetupValue(ms::BarcodeSection, "BarcodeDropOut")) {
        if (*dropOut >= -1 && *dropOut < ms::HighestDropOut)
            request.Word(FilterPageRequest::DropOutColorWord) = *dropOut + 1;
        else
            ms::RefuseSetting("BarcodeDropOut", *dropOut);
    }
    const auto hue = ms::SetupValue(ms::BarcodeSection, "BarcodeDropOutHue");
    if (!hue || *hue < 0)
        return;
    if (*hue > ms::HighestHue) {
        ms::RefuseSetting("BarcodeDropOutHue", *hue);
        return;
    }
    const QorHsvColour colour{*hue, ms::FullSaturation, ms::FullSaturation};
    COLORREF rgb = 0;
    try {
        if (ColorHSVtoRGBCall(&colour, &rgb) != 0) {
            ms::RefuseSetting("BarcodeDropOutHue", *hue);
            return;
        }
    } catch (LONG code) {
        // Without the dialog library the hue cannot become a colour: the entry's colour stays.
        DriverLogPrintf("MultiScan : ColorHSVtoRGB throw %d", static_cast<int>(code));
        return;
    }
    request.Word(FilterPageRequest::DropOutRgbWord) = static_cast<LONG>(rgb);
    if (const auto range = ms::SetupValue(ms::BarcodeSection, "BarcodeDropOutRange"))
        request.Word(FilterPageRequest::DropOutRangeWord) = *range;
}

bool SDK_DRIVERC::MultiScanMain(CFilterParams** filterParams, bool keepList) {
    namespace ms = multi_scan;
    if (filterParams == nullptr || *filterParams == nullptr)
        return false;
    CFilterParams& list = **filterParams;
    // Where the page filter removes punch holes itself (the scan window is smaller than the
    // page), a hole-removal entry needs no image of its own. The entries are walked by what they
    // serve, so that a hole-removal entry before another leaves none of them out.
    const bool holesInFilter = IsScanWindowSmaller(true);
    const auto needsImage = [&](LONG entry) {
        return !holesInFilter || !list.EntryServes(entry, IsisTag::TagDeleteHole);
    };
    LONG count = 0;
    for (LONG entry = 0; entry < list.GetCount(); ++entry)
        if (needsImage(entry))
            ++count;
    if (count == 0) {
        if (TagSpreadSize.GetLong(0) != 0)
            return false;
        DriverLogPrintf("MultiScan(60) : delete *ppFilterParams 0x%08x",
                        ms::Address(*filterParams));
        delete *filterParams;
        *filterParams = nullptr;
        return false;
    }
    WriteDriverLog("MultiScanMain");
    PageImageBuffer& frontBuffer = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& backBuffer = m_ScanSupport.m_pPageBackImageBuffer;
    LONG images = 0;
    for (LONG n = 0; n < list.GetCount(); ++n) {
        if (!needsImage(n) || list.HasFrontPage(n) || list.EntryServes(n, IsisTag::TagAutoSize) ||
            list.EntryServes(n, IsisTag::RecognizeDirection))
            continue;
        KeyedIntListC& entry = *list.GetAt(n);
        if (entry.Contains(IsisTag::TagDeleteHole)) {
            if (TagSpreadSize.GetLong(0) != 0)
                continue;
            ReScanDeleteHole(entry, &list);
            // The held pages' images are the entry's now; the buffers forget them.
            list.SetPages(n, frontBuffer.TakeImage(), backBuffer.TakeImage());
            frontBuffer.Clear();
            backBuffer.Clear();
            ++images;
            continue;
        }
        const bool barcode = entry.Contains(ms::BarcodeEntry);
        ms::BarcodeModeScope mode(m_ScanFlow.m_bBarcodeMode, barcode);
        if (barcode)
            ReadBarcodeSettings(entry.m_Param);
        const FilterPageRequest& request = entry.m_Param;
        const LONG xResolution = request.Word(FilterPageRequest::XResolutionWord);
        const LONG samples = request.Word(FilterPageRequest::SamplesWord);
        const LONG bits = request.Word(FilterPageRequest::BitsWord);
        auto local = std::make_unique<PageImageBuffer>();
        try {
            ReScanExecute(&request, 0, nullptr, -1);
            local->SetMemoryLimit(
                PageBufferMemoryLimit(static_cast<LONG>(SetupProfile().GetSetupProfileInt(
                    GetModuleBaseNameText(), "BufferSize", PageBufferDefaultMegabytes))));
            const bool front = m_ScanSupport.m_bQor_Front;
            const BYTE fullArea = TagAutoSize.GetLong(0) != 0 &&
                                          !m_Commands.m_SideScanArea[front ? 0 : 1].bSizeDetected &&
                                          !GetReSamplingAutoSizeOnly(0)
                                      ? 1
                                      : 0;
            try {
                ImageDataReceive(&request, &list, local.get(), xResolution, fullArea, 1, samples,
                                 bits, 0);
            } catch (LONG code) {
                if (code != PIX_ERR_ENDZONE) {
                    ms::LogThrow(152, code);
                    throw;
                }
            }
            ComputeFrontBackOffset(m_ScanSupport.m_bBothSides, m_ScanSupport.m_bQor_Front);
            ForwardTagsC& settings = local->Settings();
            FillImageTerritory(settings.m_Param, fullArea, xResolution, 1, samples, bits);
            FilterBufferedPage(local.get(), settings);
            ++images;
            DumpHeldPage("multiscan.bmp", local->GetImage());
            list.SetPages(n, local->TakeImage(), nullptr);
        } catch (LONG code) {
            local->DeleteImage("MultiScan(185)", "lpMultiScanImageData->pPage");
            if (code == PIX_ERR_ENDZONE)
                continue;
            ms::LogThrow(185, code);
            throw;
        }
    }
    bool handedOn = false;
    if (!keepList && images > 0) {
        // The message owns the list from here on; a queue that refuses it deletes both.
        CFilterParams* handed = *filterParams;
        *filterParams = nullptr;
        ImageDataMessageC* message = nullptr;
        try {
            message = new ImageDataMessageC(handed);
        } catch (const std::bad_alloc&) {
            delete handed;
            ms::LogThrow(200, PIX_ERR_NOMEM);
            throw static_cast<LONG>(PIX_ERR_NOMEM);
        }
        QueuePutBuffer(&ScanQueue(), message);
        AllReset(ScannerStateMask::MultiScanProcDoneYes, 0);
        handedOn = true;
    }
    DriverLogPrintf("MultiScanMain return %d", handedOn ? 1 : 0);
    return handedOn;
}
