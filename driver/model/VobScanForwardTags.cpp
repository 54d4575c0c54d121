// The Tovex's forwarded tags: ahead of a page's data, the image tags that describe the page and
// the pointer message 2169 with a new forwarded-tags record for the filter stage, or, for a page
// the driver has already filtered, the filtered image's tags alone; the territories kept while
// both sides are set up the same way; and the page parameter block the page set-up's filter
// lists carry.
#include <cstdlib>
#include <memory>
#include <new>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "commands/WindowSetup.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsBlock.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgTagC.h"
#include "model/SDK_VobC.h"
#include "model/WindowCommands.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "scanflow/ForwardTagsMessage.h"
#include "scanflow/TransferPlan.h"

namespace {

// Gathers what the next stage must know about a page into one record and queues the page's tags on
// the scan queue. _ScanForwardTags lets the framework queue first, fills the record from the tags,
// then branches: a filtered page goes to ForwardFilteredPage and the record is dropped, any other
// page gets its territories worked out and the record is sent after the tags. The territories pass
// through m_Vob.m_ForwardTagsCache, shared between pages, and the batch and page hooks at the end
// invalidate it. Failures leave as thrown LONG codes.
constexpr const char* ForwardTagsSource = "VobScanForwardTags";
// A width in the scanner's basic units, so dividing it by Basic_X_Resolution gives inches.
constexpr LONG BorderPaperPathUnits = 10205;

[[noreturn]] void ThrowForwardTags(int line, LONG code) {
    tovex::commands::LogThrowLine(ForwardTagsSource, line, code);
    throw code;
}

// Marginmm in pixels at `resolution` (millimetres, truncated).
LONG MarginmmPixels(LONG marginMm, LONG resolution) {
    // The product is formed in 64 bits and before the division, so neither overflow nor early
    // truncation spoils it. 25.4 mm to the inch is written as 254 / 10: 3 mm at 300 dpi is 9000 /
    // 254, which gives 35.
    return static_cast<LONG>(std::int64_t{marginMm} * resolution * 10 / 254);
}

}  // namespace

void SDK_VobC::_ScanForwardTags(DWORD scanFlags) {
    WriteDriverLog("ScanForwardTags Start");
    LogImageArea("ScanForwardTags START");
    // The record comes before the framework's tags, so that a page without one queues nothing.
    std::unique_ptr<ForwardTagsBlock> record(new (std::nothrow) ForwardTagsBlock());
    // The nothrow form answers null, which becomes a LONG code like the other failures here
    // instead of a std::bad_alloc.
    if (!record)
        ThrowForwardTags(__LINE__, PIX_ERR_NOMEM);
    SDKDriverBaseC::ScanForwardTags(scanFlags);
    // Read after the framework's call, so a tag it changes is seen with its new value. These are
    // starting values: both paths below overwrite some of them, and ForwardFilteredPage relies on
    // the planar configuration set here.
    record->lBitsPerSample = BitsPerSample.GetLong(0);
    record->lSamplesPerPixel = SamplesPerPixel.GetLong(0);
    record->lCompression = Compression.GetLong(0);
    record->lPhotometricInterpretation = PhotoMetric.GetLong(0);
    record->lPlanarConfiguration = PlanarConfiguration.GetLong(0);
    record->lImageWidth = ImageWidth.GetLong(0);
    record->lImageLength = ImageLength.GetLong(0);

    PageImageBuffer* page = nullptr;
    GetPageImageBufferInUse(&page);
    // No page in use counts as not filtered and takes the long path.
    if (page != nullptr && page->IsImageFiltered()) {
        ForwardFilteredPage(*page, *record);
        DriverLogPrintf("%s(%d) : delete lpForwardTags 0x%08x", ForwardTagsSource, __LINE__,
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(record.get())));
        record.reset();
        WriteDriverLog("ScanForwardTags End");
        return;
    }

    const bool front = m_ScanSupport.m_bQor_Front;
    m_ScanFlow.m_lBitsPerSampleAtPageStart = BitsPerSample.GetLong(0);
    GetScannerState(&m_ScanFlow.m_ScannerStateWord, &m_ScanFlow.m_ScannerStateWord2, 6, false);
    const bool textEnhanced = FilterTextEnhanced.GetLong(0) != 0;
    // Text enhancement makes the announced depth 8 bits while lTrueBitsPerSample keeps the tag's
    // own: a tag of 1 gives lBitsPerSample 8, lUsedBitsPerSample 8 and lTrueBitsPerSample 1.
    if (textEnhanced) {
        record->lBitsPerSample = 8;
        record->lPhotometricInterpretation = 1;
    }
    // Replaces the value read from the tag, whose own count is kept in lTrueSamplesPerPixel.
    record->lSamplesPerPixel = 1;
    if (IsImageType(2)) {
        record->lPhotometricInterpretation = 2;
        record->lPlanarConfiguration = 1;
    }
    record->lImaneNegaPosiPolarity = 1;
    record->lScannerState = m_ScanFlow.m_ScannerStateWord;
    record->lScannerState2 = m_ScanFlow.m_ScannerStateWord2;
    record->lBrightness = Brightness.GetLong(0);
    record->lContrast = Contrast.GetLong(0);
    record->lTrueBitsPerSample = BitsPerSample.GetLong(0);
    record->lTrueSamplesPerPixel = SamplesPerPixel.GetLong(0);
    const LONG xResolution = XResolution.GetRational(0).ToLong();
    record->lMargin = MarginmmPixels(Marginmm.GetLong(0), xResolution);
    record->lFilterEdgeEmphasisIntensity = EdgeEmphasisIntensity.GetLong(0);
    record->lFilterCropDetect = CropDetect.GetLong(0);
    record->lFilterCropMethod = CropMethod.GetLong(0);

    // With both sides set up the same way the scan area and each side's territories hold for
    // the batch: they are computed once.
    const bool same = m_ScanFlow.m_bFrontBackSame;
    ForwardTagsCache& cache = m_Vob.m_ForwardTagsCache;
    const size_t side = front ? 0 : 1;
    const LONG deskewMargin = GetDeskewAreaValue();
    // The flag takes the value of `same`, not true: an area computed while the sides differ is
    // stored but not reused, even if the next page finds them alike.
    if (!same || !cache.bScanAreaValid) {
        GetScanAreaPixels(&cache.area, 0, 0);
        cache.bScanAreaValid = same;
    }
    const ScanAreaPixels area = cache.area;
    if (!same || !cache.bSideValid[side]) {
        // The territory calls take the area by non-const reference, so each gets a fresh copy and
        // the cached area stays as computed. The resolution of 0 given to
        // ImageTerritoryPLUS_Margin makes it use XResolution.
        ScanAreaPixels copy = area;
        ImageTerritoryPLUS(&cache.territory[side], copy, !front, false, 0);
        copy = area;
        ImageTerritoryPLUS_Margin(&cache.margin[side], copy, deskewMargin, !front, 0, 0, 0);
        cache.bSideValid[side] = same;
    }
    const ImageTerritory territory = cache.territory[side];
    const ImageTerritory margin = cache.margin[side];
    ScannerInquiryInfo inquiry{};
    Inquiry(&inquiry, false);
    // The border width below divides by the X value; a zero stops the page here before any of this
    // method's own tags are queued.
    if (inquiry.Basic_X_Resolution == 0 || inquiry.Basic_Y_Resolution == 0)
        ThrowForwardTags(__LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
    const bool detected =
        TagAutoSize.GetLong(0) != 0 && m_Commands.m_SideScanArea[front ? 0 : 1].bSizeDetected;
    // Border mode reports the fixed paper path as the page width: at 300 dpi with a basic
    // resolution of 1200, 300 * 10205 / 1200 gives 2551 pixels. Otherwise the page is the
    // territory without the deskew margin.
    if (BorderMode.GetLong(0) == 1) {
        record->lScanPageWidth = static_cast<LONG>(
            std::int64_t{xResolution} * BorderPaperPathUnits / inquiry.Basic_X_Resolution);
        record->lScanPageLength = area.lPageLength;
        record->lXPosition = territory.ImageXPositionPLUS;
        record->lYPosition = 0;
    } else {
        record->lScanPageWidth = territory.ImageWidthPLUS;
        record->lScanPageLength = territory.ImageLengthPLUS;
        // The record carries a distance, so -35 and 35 both give 35. A detected size starts at 0.
        record->lXPosition = detected ? 0 : std::abs(margin.ImageXPositionPLUS);
        record->lYPosition = detected ? 0 : std::abs(margin.ImageYPositionPLUS);
    }
    record->lAbsoluteXPosition = detected ? 0 : std::abs(margin.ImageXPositionPLUS);
    record->lAbsoluteYPosition = detected ? 0 : std::abs(margin.ImageYPositionPLUS);
    record->lTrueImageWidth = territory.ImageWidthPLUS;
    record->lTrueImageLength = territory.ImageLengthPLUS;
    // The announced length includes the deskew margin, whereas lTrueImageLength above leaves it
    // out.
    record->lImageLength = margin.ImageLengthPLUS;
    m_ScanFlow.m_lTransferWidthSync = GetSyncFromWidth(margin.ImageWidthPLUS, 0, 1, 0);
    record->lTransferWidthSync = m_ScanFlow.m_lTransferWidthSync;
    record->lDpiImageSensorValidWidth = 0;
    // Rounds up to a multiple of 4: 2551 becomes 2552, and 2552 stays. The sync value above is
    // taken from the width before rounding.
    record->lImageWidth = (margin.ImageWidthPLUS + 3) / 4 * 4;
    const bool colour = SamplesPerPixel.GetLong(0) == 3;
    // Colour pages carry no drop-out or colour emphasis. For the rest both sides' drop-outs are
    // sent, but only this side's emphasis.
    record->lFrontDropOut = colour ? 0 : DropOutFront.GetLong(0);
    record->lBackDropOut = colour ? 0 : DropOutBack.GetLong(0);
    record->lColorEnhance =
        colour ? 0 : (front ? ColorEmphasisFront.GetLong(0) : ColorEmphasisBack.GetLong(0));
    record->lTransparencyType = TransparencyType.GetLong(0);
    record->lUsedBitsPerSample = textEnhanced ? 8 : BitsPerSample.GetLong(0);
    record->lAddScaleWidth = territory.ImageWidthPLUS;
    record->lAddScaleLength = territory.ImageLengthPLUS;
    record->ratImageWidthPercentage = {1, 1};
    record->ratImageLengthPercentage = {1, 1};
    record->lBorderMaginMM = BorderMarginMM.GetLong(0);
    record->lTextEnhancedMode = FilterTextEnhancedMode.GetLong(0);
    record->lTextEnhancedBrightness = WindowValues::TextEnhanceBrightness(
        TextEnhanceBrightness.GetLong(0), FilterTextEnhancedMode.GetLong(0));
    record->lTextEnhancedContrast = TextEnhanceContrast.GetLong(0);
    record->lPagePackingMode = 1;
    record->lCompression = Compression.GetLong(0);
    record->lTrueComp = Compression.GetLong(0);
    record->lImageRotate = PageRotationDegrees();

    const struct {
        WORD tag;
        LONG value;
    } tags[] = {{IsisTag::BitsPerSample, record->lBitsPerSample},
                {IsisTag::SamplesPerPixel, record->lSamplesPerPixel},
                {IsisTag::Compression, record->lCompression},
                {IsisTag::PhotoMetric, record->lPhotometricInterpretation},
                {IsisTag::PlanarConfiguration, record->lPlanarConfiguration},
                // The lines as they arrive; the record keeps the filter stage's width, raised
                // to a multiple of 4.
                {IsisTag::ImageWidth, margin.ImageWidthPLUS},
                {IsisTag::ImageLength, record->lImageLength}};
    // The queue receives bare pointers that nothing here deletes. The tags go in ahead of the
    // record's message.
    for (const auto& tag : tags)
        QueuePutBuffer(&ScanQueue(), new SDKMsgTagLongC(tag.tag, tag.value));
    // The move leaves `record` empty, so nothing after this may read it; the trace below uses the
    // territory and the tags.
    QueuePutBuffer(&ScanQueue(), new ForwardTagsMessageC(std::move(record)));
    if (GetWriteLog() != 0) {
        DriverLogPrintf("ImageTerritory->TrueImageXPositionPLUS = %d[pixl]",
                        static_cast<int>(territory.TrueImageXPositionPLUS));
        DriverLogPrintf("ImageTerritory->TrueImageYPositionPLUS = %d[pixl]",
                        static_cast<int>(territory.TrueImageYPositionPLUS));
        DriverLogPrintf("ImageTerritory->TrueImageWidthPLUS = %d[pixl]",
                        static_cast<int>(territory.TrueImageWidthPLUS));
        DriverLogPrintf("ImageTerritory->TrueImageLengthPLUS = %d[pixl]",
                        static_cast<int>(territory.TrueImageLengthPLUS));
        DriverLogPrintf("XPosition = %d[pixl]", static_cast<int>(XPosition.GetLong(0)));
        DriverLogPrintf("YPosition = %d[pixl]", static_cast<int>(YPosition.GetLong(0)));
        DriverLogPrintf("Image Length = %d[pixl]", static_cast<int>(ImageLength.GetLong(0)));
    }
    WriteDriverLog("ScanForwardTags End");
}

// Replaces the record's size and depth with the image's and queues them. The record itself stays
// with the caller, which frees it.
void SDK_VobC::ForwardFilteredPage(PageImageBuffer& page, ForwardTagsBlock& record) {
    WriteDriverLog("ScanForwardTags: put tags because lpImageData->bImageFilterDone");
    // The filtered image says what the page is: no territory is needed.
    const CImageInfo* image = page.GetImage();
    // Thrown before this method queues anything; the caller's unique_ptr frees the record on the
    // way out.
    if (image == nullptr) {
        WriteDriverLog("lpImageData->pPage is NULL!");
        ThrowForwardTags(__LINE__, PIX_ERR_SOFTWARE);
    }
    record.lImageWidth = image->Width();
    record.lImageLength = image->Height();
    record.lBitsPerSample = image->Bps();
    record.lSamplesPerPixel = image->Spp();
    const struct {
        WORD tag;
        LONG value;
    } tags[] = {{IsisTag::ImageWidth, record.lImageWidth},
                {IsisTag::ImageLength, record.lImageLength},
                {IsisTag::BitsPerSample, record.lBitsPerSample},
                {IsisTag::SamplesPerPixel, record.lSamplesPerPixel},
                {IsisTag::PlanarConfiguration, record.lPlanarConfiguration}};
    for (const auto& tag : tags)
        QueuePutBuffer(&ScanQueue(), new SDKMsgTagLongC(tag.tag, tag.value));
}

void SDK_VobC::_ScanBatchStart(DWORD scanFlags) {
    // Invalidated before the framework's step, so that anything the step sets off works from a
    // fresh scan area.
    m_Vob.m_ForwardTagsCache.ForgetScanArea();
    SDK_DRIVERC::_ScanBatchStart(scanFlags);
}

bool SDK_VobC::_ScanPageLoaded(DWORD scanFlags) {
    m_Vob.m_ForwardTagsCache.ForgetScanArea();
    return SDK_DRIVERC::_ScanPageLoaded(scanFlags);
}

void SDK_VobC::ResetBatchState() {
    SDK_DRIVERC::ResetBatchState();
    // Here the framework's reset comes first, so nothing it may leave in the cache outlives the
    // reset.
    m_Vob.m_ForwardTagsCache.Forget();
}
