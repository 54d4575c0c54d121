// The page filter's whole-page geometry steps: deskew (one process-wide lock around the deskew
// library), size detection with its margin, the fit to the page length, the turn by the page's
// rotation angle, the mask outside the document's outline, and the text-orientation
// recognition; then the shading entry that the callers outside the filter apply to a page
// first. The work of the libraries is done by their wrappers (imaging/wrappers/).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "IsisErrorCodes.h"
#include "files/CRegistryKey.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/ImageRotation.h"
#include "imaging/steps/StepLog.h"
#include "imaging/wrappers/others/COcrDirection.h"
#include "imaging/wrappers/others/CRemSlant.h"
#include "imaging/wrappers/qorip/CBinalise.h"
#include "imaging/wrappers/qorip/CDetectOutline.h"
#include "imaging/wrappers/qorip/CDetectWidth.h"
#include "imaging/wrappers/qorip/CSimpleFilters.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

using tovex::imaging::DeleteStepImages;
using tovex::imaging::LogStepDelete;
using tovex::imaging::LogStepLine;
using tovex::imaging::NewStepImage;
using tovex::imaging::ThrowStepError;

namespace {

constexpr const char* kSizeStepsSource = "PageSizeSteps";
constexpr DWORD kWholePage = 0x3;

// The deskew library keeps its state between its calls: every driver of the process and every
// thread (the filter thread, a prescan on the application's thread) enters it under this lock.
std::mutex& DeskewLibraryLock() {
    static std::mutex lock;
    return lock;
}

// The integer part of a resolution of the page parameters; 0 without a denominator.
LONG WholeResolution(const FltRational& resolution) {
    return resolution.lDenominator != 0 ? resolution.lNumerator / resolution.lDenominator : 0;
}

// Inverts the page's bytes for its lifetime when `invert` is set (the negative flag stays).
class InvertedForLibrary {
public:
    InvertedForLibrary(CImageInfo& page, bool invert) : m_Page(page), m_bInverted(invert) {
        if (m_bInverted) {
            m_Page.Invert();
        }
    }
    ~InvertedForLibrary() {
        if (m_bInverted) {
            m_Page.Invert();
        }
    }
    InvertedForLibrary(const InvertedForLibrary&) = delete;
    InvertedForLibrary& operator=(const InvertedForLibrary&) = delete;

private:
    CImageInfo& m_Page;
    bool m_bInverted;
};

// A page without a resolution of its own takes the parameters' one.
void TakeParameterResolution(CImageInfo& page, const FltParam& param) {
    if (page.XResolution() == 0 || page.YResolution() == 0) {
        page.SetResolution(WholeResolution(param.XRes), WholeResolution(param.YRes));
    }
}

// A new image of `lines` lines with the page's width, line size, depth, samples, colour order,
// resolution and negative flag; throws PIX_ERR_NOMEM when it cannot be made.
CImageInfo* NewImageLikeWithLines(const CImageInfo& page, LONG lines) {
    CImageInfo* image = NewStepImage(kSizeStepsSource, __LINE__, page.Width(), page.Sync(), lines,
                                     page.Bps(), page.Spp(), page.RGBOrder());
    image->SetResolution(page.XResolution(), page.YResolution());
    image->MarkNegative(page.IsNegative());
    return image;
}

// The page lengthened to `lines` lines: its bytes, then lines of `fill`. The page is deleted;
// on a failure it stays the caller's.
CImageInfo* LengthenPageTo(CImageInfo* page, LONG lines, BYTE fill) {
    CImageInfo* longer = NewImageLikeWithLines(*page, lines);
    const std::size_t lineBytes = static_cast<std::size_t>(page->LineSync());
    const std::size_t kept = lineBytes * static_cast<std::size_t>(page->Height());
    const std::size_t total = lineBytes * static_cast<std::size_t>(lines);
    std::memcpy(longer->GetPtr(), page->GetPtr(), kept);
    std::memset(longer->GetPtr() + kept, fill, total - kept);
    LogStepDelete(kSizeStepsSource, __LINE__, "pImg", page);
    delete page;
    return longer;
}

// Sets the last `columns` columns (those that exist) to 0 over the page's height, every sample.
void ZeroLastColumns(CImageInfo& page, LONG columns) {
    const LONG first = std::max<LONG>(0, page.Width() - columns);
    if (page.Bps() != 1 && page.Bps() != 8 && page.Bps() != 16) {
        return;
    }
    if (page.Bps() == 1) {
        for (LONG y = 0; y < page.Height(); ++y) {
            for (LONG x = first; x < page.Width(); ++x) {
                page.SetBit(x, y, false);
            }
        }
        return;
    }
    const std::size_t sampleBytes = static_cast<std::size_t>(page.Bps() / 8);
    const bool planes = page.Spp() > 1 && page.RGBOrder() == LINE_ORDER;
    const std::size_t pixelBytes = planes ? sampleBytes : sampleBytes * page.Spp();
    const LONG planeCount = planes ? page.Spp() : 1;
    const std::size_t count = static_cast<std::size_t>(page.Width() - first);
    for (LONG y = 0; y < page.Height(); ++y) {
        BYTE* line = page.GetPtr() + static_cast<std::ptrdiff_t>(page.LineSync()) * y;
        for (LONG plane = 0; plane < planeCount; ++plane) {
            std::memset(line + static_cast<std::ptrdiff_t>(plane) * page.Sync() +
                            pixelBytes * static_cast<std::size_t>(first),
                        0, pixelBytes * count);
        }
    }
}

// Turns the page by `angle` degrees (90, 180 or 270) into a new image, the page deleted; any
// other angle answers the page itself. A failure throws, the page staying the caller's.
CImageInfo* TurnPageByAngle(CImageInfo* page, LONG angle) {
    DriverLogPrintf("ImplementRotate angle=%d", static_cast<int>(angle));
    DriverLogPrintf("RotateSrcImage : w=%d,h=%d,sync=%d,bps=%d,spp=%d,ord=%d",
                    static_cast<int>(page->Width()), static_cast<int>(page->Height()),
                    static_cast<int>(page->Sync()), static_cast<int>(page->Bps()),
                    static_cast<int>(page->Spp()), static_cast<int>(page->RGBOrder()));
    const bool quarter = angle == 90 || angle == 270;
    if (!quarter && angle != 180) {
        return page;
    }
    CImageInfo* turned = nullptr;
    try {
        if (quarter) {
            const bool bits = page->Bps() == 1 && page->Spp() == 1;
            const LONG lines = bits ? (page->Width() + 7) / 8 * 8 : page->Width();
            turned =
                new CImageInfo(page->Height(), lines, page->Bps(), page->Spp(), page->RGBOrder());
            turned->SetResolution(page->XResolution(), page->YResolution());
            turned->MarkNegative(page->IsNegative());
        } else {
            turned = page->Clone();
        }
    } catch (int) {
        turned = nullptr;
    } catch (const std::bad_alloc&) {
        turned = nullptr;
    }
    if (turned == nullptr || turned->GetPtr() == nullptr) {
        delete turned;
        ThrowStepError(kSizeStepsSource, __LINE__, PIX_ERR_NOMEM);
    }
    DriverLogPrintf("RotateDstImage : w=%d,h=%d,sync=%d,bps=%d,spp=%d,ord=%d",
                    static_cast<int>(turned->Width()), static_cast<int>(turned->Height()),
                    static_cast<int>(turned->Sync()), static_cast<int>(turned->Bps()),
                    static_cast<int>(turned->Spp()), static_cast<int>(turned->RGBOrder()));
    try {
        RotateImage(*turned, *page, angle);
    } catch (LONG) {
        delete turned;
        throw;
    }
    if (quarter) {
        turned->SetHeight(page->Width());
    }
    LogStepDelete(kSizeStepsSource, __LINE__, "pImg", page);
    delete page;
    return turned;
}

// A border margin of `millimetres` at `resolution` dpi in whole pixels, computed in 64 bits: a
// margin from the page's settings that is negative counts 0, and one wider than the page counts
// the page's `extent` (the rectangle is clipped to the page after it).
LONG DetectedMarginPixels(LONG millimetres, LONG resolution, LONG extent) {
    const LONGLONG pixels = static_cast<LONGLONG>(std::max<LONG>(millimetres, 0)) *
                            std::max<LONG>(resolution, 0) * 10 / 254;
    return static_cast<LONG>(std::min<LONGLONG>(pixels, std::max<LONG>(extent, 0)));
}

// A DWORD switch of the driver's General key; 0 without the key or the value.
DWORD GeneralSwitch(const std::unique_ptr<CRegistryKey>& key, LPCSTR name) {
    return key != nullptr ? key->GetDWORD(name, 0) : 0;
}

}  // namespace

void SDK_DRIVERC::GetDetectPair(LONG& first, LONG& second) {
    first = 1000;
    second = 1000;
}

LONG SDK_DRIVERC::GetMaskParamA() {
    return 50;
}

LONG SDK_DRIVERC::GetMaskParamAForward() {
    return GetMaskParamA();
}

LONG SDK_DRIVERC::GetMaskParamB() {
    return -800;
}

CImageInfo* SDK_DRIVERC::FLTSkewCorrection(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    if (page == nullptr) {
        return nullptr;
    }
    FltParam& param = block.m_Param;
    CImageInfo* current = page;
    try {
        DriverLogPrintf("FLTSkewCorrection start");
        current = FLTDeskew(current, block, flags);
        if (current == nullptr) {
            ThrowStepError(kSizeStepsSource, __LINE__, PIX_ERR_NOMEM);
        }
        DriverLogPrintf("FLTSkewCorrection end");
        if (block.IsAutoSize()) {
            current = FLTAutoSize(current, block, flags);
        } else {
            DriverLogPrintf("FltImageSize = %d", static_cast<int>(param.Length));
            if (param.Length > 0 && current->Height() >= param.Length) {
                current->SetHeight(param.Length);
            } else if (param.Length > 0) {
                const BYTE fill = current->BitsPerPixel() == 1 && param.Photo == 0 ? 0xFF : 0x00;
                current = LengthenPageTo(current, param.Length, fill);
                DriverLogPrintf("cimageinfo = 0x%08x",
                                static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(current)));
            }
        }
        if (current == nullptr) {
            ThrowStepError(kSizeStepsSource, __LINE__, PIX_ERR_NOMEM);
        }
        if (param.ImageRotate == 0) {
            return current;
        }
        return TurnPageByAngle(current, param.ImageRotate);
    } catch (LONG) {
        if (current != nullptr) {
            LogStepDelete(kSizeStepsSource, __LINE__, "pImg", current);
            delete current;
        }
        return nullptr;
    }
}

CImageInfo* SDK_DRIVERC::FLTDeskew(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    if (page == nullptr) {
        return nullptr;
    }
    FltParam& param = block.m_Param;
    if (!block.IsDeskew()) {
        return page;
    }
    CImageInfo* source = page;
    CImageInfo* destination = nullptr;
    try {
        if (!block.IsAutoSize() && param.Length > 0 && source->Height() < param.Length) {
            source = LengthenPageTo(source, param.Length, 0x00);
        }
        ZeroLastColumns(*source, 3);
        const bool mirrored = block.IsFront() && block.IsSpreadSize();
        if (mirrored) {
            source->Mirror();
        }
        const bool wasNegative = source->IsNegative();
        const bool oneBit = source->BitsPerPixel() == 1;
        if (oneBit) {
            source->SetPositive(true);
        }
        destination = source->Clone();
        if (destination == nullptr) {
            ThrowStepError(kSizeStepsSource, __LINE__, PIX_ERR_NOMEM);
        }
        LONG result = 0;
        LONG foundWidth = 0;
        LONG foundHeight = 0;
        {
            std::lock_guard<std::mutex> lock(DeskewLibraryLock());
            CRemSlant deskew;
            DumpFilterImage("DebugDeskew", source);
            deskew.SetSlantMode(*source, IsDeskewOptionMode());
            result = deskew.IpFunc(*destination, *source);
            foundWidth = deskew.GetWidth();
            foundHeight = deskew.GetHeight();
            DriverLogPrintf("FLTDeskew : answer %d, slant %.2f", static_cast<int>(result),
                            deskew.GetSlant());
        }
        if (GeneralSwitch(m_Lifecycle.m_lpregGeneral, "DebugDeskewError") != 0) {
            result = result != 0 ? result : -1;
        }
        param.ScannerState &= ~0x1u;
        if (result != 0) {
            LogStepDelete(kSizeStepsSource, __LINE__, "pDst", destination);
            delete destination;
            destination = nullptr;
            if (GeneralSwitch(m_Lifecycle.m_lpregGeneral, "DeskewFailMessage") != 0) {
                MessageBoxA(nullptr, "Deskew fail", nullptr, MB_OK);
            }
            if (oneBit) {
                source->SetNegative(wasNegative);
            }
            source = FLTClip(source, block, flags);
            if (source == nullptr) {
                ThrowStepError(kSizeStepsSource, __LINE__, PIX_ERR_NOMEM);
            }
            if (mirrored) {
                source->Mirror();
            }
            DumpFilterImage("DebugDeskew", source);
        } else {
            if (oneBit) {
                destination->SetNegative(wasNegative);
            }
            DumpFilterImage("DebugDeskew", destination);
            LogStepDelete(kSizeStepsSource, __LINE__, "pImg", source);
            delete source;
            source = destination;
            destination = nullptr;
            if (block.IsAutoSize()) {
                param.TrueWidth = foundWidth;
                param.TrueLength = foundHeight;
                DriverLogPrintf("FLTSkewCorrection  TrueWidth=%d, TrueLength=%d",
                                static_cast<int>(param.TrueWidth),
                                static_cast<int>(param.TrueLength));
            }
            // A size the page cannot hold (from the library or the parameters) keeps the page's
            // own: the lines are never laid out past its buffer.
            const LONG width = param.TrueWidth > 0 && param.TrueWidth <= source->Width()
                                   ? param.TrueWidth
                                   : source->Width();
            const LONG height = param.TrueLength > 0 && param.TrueLength <= source->Height()
                                    ? param.TrueLength
                                    : source->Height();
            source->SetWidth(width);
            source->AlignSync(4, 0);
            source->SetHeight(height);
            if (mirrored) {
                source->Mirror();
            }
            DumpFilterImage("DebugDeskew", source);
        }
        param.Width = source->Width();
        param.Length = source->Height();
        return source;
    } catch (LONG) {
        DeleteStepImages(kSizeStepsSource, __LINE__, source, destination);
        return nullptr;
    }
}

CImageInfo* SDK_DRIVERC::FLTAutoSize(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    if (page == nullptr) {
        return nullptr;
    }
    FltParam& param = block.m_Param;
    if ((flags & kWholePage) != kWholePage || !block.IsAutoSize()) {
        return page;
    }
    CImageInfo* cut = nullptr;
    try {
        TakeParameterResolution(*page, param);
        CDetectWidth detect(true);
        detect.SetFallbackRect(0, param.UpperOffsetLine, page->Width(),
                               page->Height() - block.GetOffsetLines());
        LONG first = 0;
        LONG second = 0;
        GetDetectPair(first, second);
        detect.SetDetectParams(first, second);
        {
            // A positive one-bit page is shown to the detection inverted, and given back.
            InvertedForLibrary inverted(
                *page, page->Bps() == 1 && page->Spp() == 1 && !page->IsNegative());
            // The detection sees the scanned pixels only: the columns that raise a line to its
            // multiple of four are no paper, whatever they hold.
            ImageInfoRecord scanned = *page->GetInfo();
            if (param.TrueWidth > 0 && param.TrueWidth < scanned.lWidth)
                scanned.lWidth = param.TrueWidth;
            detect.Detect(&scanned);
        }
        const LONG millimetres = block.IsBorderMode3() ? param.BoderMaginMM : 0;
        detect.Inflate(DetectedMarginPixels(millimetres, page->XResolution(), page->Width()),
                       DetectedMarginPixels(millimetres, page->YResolution(), page->Height()));
        detect.ClipTo(0, 0, page->Width(), page->Height());
        const DetectRect found = detect.m_Result;
        if (found.width <= 0 || found.height <= 0) {
            ThrowStepError(kSizeStepsSource, __LINE__, PIX_ERR_PARAM);
        }
        cut = NewStepImage(kSizeStepsSource, __LINE__, found.width, 0, found.height, page->Bps(),
                           page->Spp(), page->RGBOrder());
        cut->SetResolution(page->XResolution(), page->YResolution());
        cut->MarkNegative(page->IsNegative());
        {
            CClipImage clip;
            clip.SetClipOrigin(0, 0);
            clip.SetClipRect(found.x, found.y, found.width, found.height);
            clip.IpFunc(*cut, *page);
        }
        LogStepDelete(kSizeStepsSource, __LINE__, "pImg", page);
        delete page;
        page = nullptr;
        DumpFilterImage("AutoSizeDebug", cut);
        param.XPosition += found.x;
        param.YPosition += found.y;
        param.AddScaleWidth = cut->Width();
        param.AddScaleLength = cut->Height();
        return cut;
    } catch (LONG) {
        DeleteStepImages(kSizeStepsSource, __LINE__, page, cut);
        return nullptr;
    }
}

CImageInfo* SDK_DRIVERC::FLTMask(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    if (page == nullptr) {
        return nullptr;
    }
    if ((flags & kWholePage) != kWholePage || !block.IsCropDetect()) {
        return page;
    }
    try {
        const bool madeNegative = page->BitsPerPixel() == 1 && !page->IsNegative();
        if (madeNegative) {
            page->SetNegative(true);
        }
        TakeParameterResolution(*page, block.m_Param);
        {
            CDetectOutline outline;
            LONG first = 0;
            LONG second = 0;
            GetDetectPair(first, second);
            outline.SetDetectParams(first, second);
            outline.SetOutlineWord8(GetMaskParamAForward());
            outline.SetOutlineWord9(GetMaskParamB());
            if (outline.DetectOutline(page->GetInfo())) {
                outline.ImageMask(page->GetInfo());
            }
        }
        if (madeNegative) {
            page->SetNegative(false);
        }
        return page;
    } catch (LONG) {
        LogStepDelete(kSizeStepsSource, __LINE__, "pImg", page);
        delete page;
        return nullptr;
    }
}

LONG SDK_DRIVERC::CRecognizeDirection(CImageInfo* page, LONG* direction) {
    if (page == nullptr) {
        return PIX_ERR_PARAM;
    }
    try {
        COcrDirection recognition;
        std::unique_ptr<CImageInfo> binary;
        CImageInfo* subject = page;
        if (page->BitsPerPixel() != 1) {
            try {
                binary =
                    std::make_unique<CImageInfo>(page->Width(), page->Height(), 1, 1, LINE_ORDER);
            } catch (int) {
                ThrowStepError(kSizeStepsSource, __LINE__, PIX_ERR_NOMEM);
            } catch (const std::bad_alloc&) {
                ThrowStepError(kSizeStepsSource, __LINE__, PIX_ERR_NOMEM);
            }
            binary->SetResolution(page->XResolution(), page->YResolution());
            CBinalise binarise(0, 128, -1);
            binarise.IpFunc(*binary, *page);
            subject = binary.get();
        }
        LONG found = 0;
        const LONG result = recognition.Recognize(subject->GetInfo(), &found);
        DriverLogPrintf("CRecognizeDirection: rdd_err = %d", static_cast<int>(result));
        if (direction != nullptr) {
            *direction = found;
        }
        return result;
    } catch (LONG code) {
        DriverLogPrintf("CRecognizeDirection: rdd_err = %d", static_cast<int>(code));
        return code;
    }
}

CImageInfo* SDK_DRIVERC::FLTShadingEntry(CImageInfo* page, ForwardTagsC& block,
                                         ShadingData* shading) {
    if (page == nullptr) {
        return nullptr;
    }
    if (block.m_Param.Photo == 0 && page->IsNegative() && page->BitsPerPixel() != 1) {
        page->SetPositive(true);
    }
    CImageInfo* unpacked = nullptr;
    try {
        unpacked = FLTUnpack12Split(page, block, 0);
    } catch (LONG) {
        unpacked = nullptr;
    }
    if (unpacked == nullptr) {
        // The unpacking leaves a page it could not unpack with its caller.
        LogStepDelete(kSizeStepsSource, __LINE__, "pImg", page);
        delete page;
        return nullptr;
    }
    return FLTShading(unpacked, block, shading);
}

void SDK_DRIVERC::ClearDeinterleaveFlag(ForwardTagsC& block) {
    block.ClearBit15();
}

CImageInfo* SDK_DRIVERC::FLTShading(CImageInfo* page, ForwardTagsC& /*block*/,
                                    ShadingData* /*shading*/) {
    // This driver's pages are shaded by the scanner (state bit 24 on every page): the page
    // goes on as it came, whatever reference data is at hand.
    return page;
}

CImageInfo* SDK_DRIVERC::FLTDeinterleave(CImageInfo* page, ForwardTagsC& /*block*/) {
    // The scanner delivers its lines in order (state bit 15 is never set).
    return page;
}
