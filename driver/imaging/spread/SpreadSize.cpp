// Spread pages: with TagSpreadSize on, a sheet's two sides are not delivered as two images. Both
// sides are read into the page buffers and filtered one by one (with the punch-hole reference
// pages while TagDeleteHole is on), joined side by side into the front buffer (front on the
// left), and, when the joined page turns or is sized, filtered again as one page. All of it runs
// on the thread that scans the sheet, before the page goes to the filter thread, so the page
// buffers need no lock. The diagnostic images are the filter's debug dumps (DumpFilterImage):
// into the user's temporary folder while their General counter is not 0, else nowhere.
#include <windows.h>

#include <memory>
#include <optional>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "base/CheckedArithmetic.h"
#include "commands/CommandTrace.h"
#include "commands/WindowSetup.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/PageImages.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "object/SideFlagKeeper.h"
#include "settings/profile/SetupProfileC.h"

namespace {

constexpr const char* kSpreadSource = "SpreadSizeProc";

// The modes of SpreadSizeFilterPage and the codes of the re-sampling it prepares.
constexpr LONG PreMadePage = 9;
constexpr LONG HolePageFilter = 10;
constexpr LONG OrdinaryReSampling = -1;
// The memory of the punch-hole reference buffers when BufferSize is not set (megabytes).
constexpr LONG HoleBufferDefaultMegabytes = 8;
// The defaults of a request that names no brightness or contrast.
constexpr LONG NotGiven = -1;
constexpr LONG DefaultBrightness = 128;
constexpr LONG DefaultContrast = 4;
// The state bits the spread page sets and clears.
constexpr DWORD DeskewState = 1u << 0;
constexpr DWORD AutoSizeState = 1u << 3;
constexpr DWORD FrontState = 1u << 11;
constexpr DWORD HoleRemovalState2 = 1u << 4;

// A list the caller handed over: deleted, with its driver-log line, on every way out.
class OwnedList {
public:
    explicit OwnedList(CFilterParams* list) : m_pList(list) {}
    ~OwnedList() { Delete(487); }
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;

    void Delete(int line) {
        if (m_pList == nullptr) {
            return;
        }
        DriverLogPrintf("%s(%d) : delete pFilterParams 0x%08x", kSpreadSource, line,
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(m_pList)));
        delete m_pList;
        m_pList = nullptr;
    }

private:
    CFilterParams* m_pList;
};

// The filter objects of one block, ended on every way out.
class FilterObjects {
public:
    FilterObjects(SDK_DRIVERC& driver, ForwardTagsC& block) : m_Driver(driver) {
        m_Driver.BeginFilterProcess(block);
    }
    ~FilterObjects() { m_Driver.EndFilterProcess(); }
    FilterObjects(const FilterObjects&) = delete;
    FilterObjects& operator=(const FilterObjects&) = delete;

private:
    SDK_DRIVERC& m_Driver;
};

// The size detection's flag of a side cleared while the side is filtered, back afterwards.
class SizeDetectedKeeper {
public:
    SizeDetectedKeeper(bool& flag, bool clear) : m_Flag(flag), m_bSaved(flag) {
        if (clear) {
            m_Flag = false;
        }
    }
    ~SizeDetectedKeeper() { m_Flag = m_bSaved; }
    SizeDetectedKeeper(const SizeDetectedKeeper&) = delete;
    SizeDetectedKeeper& operator=(const SizeDetectedKeeper&) = delete;

private:
    bool& m_Flag;
    const bool m_bSaved;
};

[[noreturn]] void ThrowFromSpread(int line, LONG code) {
    tovex::commands::LogThrowLine(kSpreadSource, line, code);
    throw code;
}

// The BufferSize setting in megabytes (`fallback` when it is not set) as a memory limit; a
// negative value is the page buffers' default.
DWORD BufferSizeLimit(const char* section, LONG fallback) {
    const auto megabytes =
        static_cast<LONG>(SetupProfile().GetSetupProfileInt(section, "BufferSize", fallback));
    return PageBufferMemoryLimit(megabytes);
}

}  // namespace

void SDK_DRIVERC::MakePageParameters(ForwardTagsC&, LONG, LONG, LONG) {
    NotAvailable("SDK_DRIVERC::MakePageParameters");
}

void SDK_DRIVERC::SpreadSizeProc(LONG type, CFilterParams* list, bool ownsList) {
    OwnedList owned(ownsList ? list : nullptr);
    if (TagSpreadSize.GetLong(0) == 0) {
        return;
    }
    try {
        ReScanDirectionNotice(nullptr);
        if (SpreadSizeReadPages(type, nullptr, nullptr)) {
            if (TagDeleteHole.GetLong(0) != 0) {
                SpreadSizeDeleteHolePages(type, nullptr, list, true);
                SpreadSizeDeleteHolePages(type, nullptr, list, false);
            } else {
                SpreadSizeFilterBothPages(type, nullptr);
            }
            SpreadSizeMergePages(type);
            const LONG angle = RecognizeDirection.GetLong(0) != 0
                                   ? GetRotationAngle(true)
                                   : (QorScanOrientation.GetLong(0) - 1) * 90;
            PageImageBuffer& front = m_ScanSupport.m_pPageFrontImageBuffer;
            if ((angle != 0 || TagAutoSize.GetLong(0) != 0) && front.GetImage() != nullptr) {
                FilterSpreadPage(front);
            }
        }
    } catch (LONG code) {
        owned.Delete(481);
        tovex::commands::LogThrowLine(kSpreadSource, 483, code);
        throw;
    }
    CheckPanelStop(type);
}

void SDK_DRIVERC::FilterSpreadPage(PageImageBuffer& front) {
    const CImageInfo& joined = *front.GetImage();
    ForwardTagsC block;
    ComputeFrontBackOffset(m_ScanSupport.m_bBothSides, true);
    MakePageParameters(block, 0, 0, 0);
    FltParam& param = block.m_Param;
    param.ScanPageWidth = param.Width = param.TrueWidth = param.AddScaleWidth =
        param.ImageSensorValidWidth = joined.Width();
    param.ScanPageLength = param.Length = param.TrueLength = param.AddScaleLength = joined.Height();
    param.TransferWidthSync = joined.Sync();
    param.XPosition = param.YPosition = param.AbsoluteXPosition = param.AbsoluteYPosition = 0;
    param.ScannerState2 &= ~HoleRemovalState2;
    param.ScannerState |= FrontState;
    if (TagAutoSize.GetLong(0) != 0) {
        param.ScannerState |= AutoSizeState;
    }
    if (QorDeskew.GetLong(0) != 0) {
        param.ScannerState |= DeskewState;
    }

    FilterObjects objects(*this, block);
    std::unique_ptr<CImageInfo> prepared(
        FLTShadingEntry(front.TakeImage(), block, &m_ScanSupport.m_ShadingData));
    if (prepared == nullptr) {
        ThrowFromSpread(__LINE__, PIX_ERR_NOMEM);
    }
    // The buffer holds the prepared page alone: what it held before is gone, not overwritten
    // in part.
    CLargeBuffer& bytes = front.Buffer();
    const LONG size = prepared->GetSize();
    try {
        bytes.Clear();
        if (size > 0) {
            bytes.Write(prepared->GetPtr(), static_cast<DWORD>(size), true);
        }
    } catch (int code) {
        DriverLogPrintf("%s(%d) : lpScanDataPointer->Write throw %d (LastError = %d)",
                        kSpreadSource, 462, code, static_cast<int>(GetLastError()));
        ThrowFromSpread(464, static_cast<LONG>(code));
    }
    CImageInfo* result = PageFilterProcess(prepared.release(), block, param.pFrontBackShadingData);
    DumpFilterImage("SpreadSize", result);
    front.SetImage(result);
    front.SetImageFiltered(true);
}

bool SDK_DRIVERC::SpreadSizeReadPages(LONG type, const FilterPageRequest* request,
                                      CFilterParams* list) {
    SideFlagKeeper side(m_ScanSupport.m_bQor_Front);
    PageImageBuffer& front = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& back = m_ScanSupport.m_pPageBackImageBuffer;
    front.SetMemoryLimit(BufferSizeLimit(GetModuleBaseNameText(), PageBufferDefaultMegabytes));
    // The side's page, at the request's settings when one is given (0: the settings').
    const auto receive = [&](PageImageBuffer& buffer, LONG mode) {
        const LONG resolution =
            request != nullptr ? request->Word(FilterPageRequest::XResolutionWord) : 0;
        const LONG samples = request != nullptr ? request->Word(FilterPageRequest::SamplesWord) : 0;
        const LONG bits = request != nullptr ? request->Word(FilterPageRequest::BitsWord) : 0;
        ImageDataReceive(request, list, &buffer, resolution, 0, 0, samples, bits, mode);
    };
    if (IsReSamplingOn()) {
        if (type == PreMadePage) {
            if (request == nullptr) {
                ThrowFromSpread(__LINE__, PIX_ERR_UNKNOWN);
            }
            ReScanExecute(request, 0, nullptr, PreMadePage);
            receive(m_ScanSupport.m_bQor_Front ? front : back, PreMadePage);
            return true;
        }
        for (const bool frontSide : {true, false}) {
            m_ScanSupport.m_bQor_Front = frontSide;
            ReScanExecute(request, 0, nullptr, OrdinaryReSampling);
            receive(frontSide ? front : back, PreMadePage);
        }
        return true;
    }
    PaperCheckAndScanAhead(0);
    bool read = false;
    if (!front.IsPagePresent() || !back.IsPagePresent()) {
        m_ScanSupport.m_bQor_Front = true;
        if (!front.IsPagePresent()) {
            receive(front, OrdinaryReSampling);
            read = true;
        }
        if (!IsSingleReadPage(0)) {
            m_ScanSupport.m_bQor_Front = false;
            if (!back.IsPagePresent()) {
                receive(back, OrdinaryReSampling);
                read = true;
            }
        }
    }
    return read;
}

void SDK_DRIVERC::SpreadSizeFilterBothPages(LONG type, const FilterPageRequest* request) {
    SideFlagKeeper side(m_ScanSupport.m_bQor_Front);
    try {
        for (const bool frontSide : {true, false}) {
            m_ScanSupport.m_bQor_Front = frontSide;
            PageImageBuffer& buffer = frontSide ? m_ScanSupport.m_pPageFrontImageBuffer
                                                : m_ScanSupport.m_pPageBackImageBuffer;
            // A side that was not read (a one-sided sheet) has nothing to filter.
            if (!buffer.IsPagePresent()) {
                continue;
            }
            SizeDetectedKeeper detected(m_Commands.m_SideScanArea[frontSide ? 0 : 1].bSizeDetected,
                                        !IsReSamplingOn());
            SpreadSizeFilterPage(type, request, nullptr, nullptr);
            DumpFilterImage(frontSide ? "BothImageFilterFront" : "BothImageFilterBack",
                            buffer.GetImage());
        }
    } catch (LONG code) {
        tovex::commands::LogThrowLine(kSpreadSource, 237, code);
        throw;
    }
}

void SDK_DRIVERC::SpreadSizeMergePages(LONG) {
    PageImageBuffer& front = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& back = m_ScanSupport.m_pPageBackImageBuffer;
    if (!front.IsPagePresent() || !back.IsPagePresent() || front.IsMerged()) {
        return;
    }
    CImageInfo* joined = nullptr;
    try {
        // Both halves are the join's from here on, whatever it answers.
        joined = MergeLeftRight(front.TakeImage(), back.TakeImage(), 0);
    } catch (LONG) {
        DataErase(0, 1, 0);
        DataErase(0, 0, 1);
        throw;
    }
    front.SetImage(joined);
    front.SetMerged(true);
    DataErase(0, 0, 1);
}

void SDK_DRIVERC::SpreadSizeDeleteHolePages(LONG, const FilterPageRequest* request,
                                            CFilterParams* list, bool front) {
    SideFlagKeeper side(m_ScanSupport.m_bQor_Front);
    PageImageBuffer& sideBuffer =
        front ? m_ScanSupport.m_pPageFrontImageBuffer : m_ScanSupport.m_pPageBackImageBuffer;
    try {
        PageImageBuffer first;
        PageImageBuffer second;
        const DWORD limit = BufferSizeLimit(GetModuleBaseNameText(), HoleBufferDefaultMegabytes);
        first.SetMemoryLimit(limit);
        second.SetMemoryLimit(limit);
        const bool twoPages =
            WindowValues::IsErrorDiffusion(Dither) ||
            (FilterTextEnhancedEx.GetLong(0) != 0 && FilterTextEnhancedMode.GetLong(0) == 2);
        // One reference page of one bit and one sample for the request into `buffer`.
        const auto reference = [&](const FilterPageRequest& wanted, PageImageBuffer& buffer,
                                   LONG resolution) {
            ReScanExecute(&wanted, 0, nullptr, OrdinaryReSampling);
            ImageDataReceive(&wanted, list, &buffer, resolution, 0, 0, 1, 1, PreMadePage);
            SpreadSizeFilterPage(PreMadePage, &wanted, &buffer, nullptr);
        };
        bool filtered = false;
        const LONG count = list != nullptr ? list->GetCount() : 0;
        for (LONG n = 0; n < count; ++n) {
            if (!list->EntryServes(n, IsisTag::TagDeleteHole)) {
                continue;
            }
            const FilterPageRequest a = list->GetAt(n)->m_Param;
            const FilterPageRequest b = a;
            if (twoPages) {
                m_ScanSupport.m_bQor_Front = front;
                reference(a, first, XResolution.GetRational(0).ToLong());
            }
            m_ScanSupport.m_bQor_Front = !front;
            reference(b, second, b.Word(FilterPageRequest::XResolutionWord));
            if (twoPages) {
                DumpFilterImage("DeleteHoleImagePositive", first.GetImage());
            }
            DumpFilterImage("DeleteHoleImageNegative", second.GetImage());
            if (!twoPages) {
                list->SetPages(n, nullptr, second.TakeImage());
            } else if (front) {
                list->SetPages(n, second.TakeImage(), first.TakeImage());
            } else {
                list->SetPages(n, first.TakeImage(), second.TakeImage());
            }
            m_ScanSupport.m_bQor_Front = front;
            SpreadSizeFilterPage(HolePageFilter, request, nullptr, list);
            filtered = true;
            first.Clear();
            second.Clear();
        }
        // No punch-hole request for the page: the side is still filtered, without reference
        // pages, so that the sheet goes on.
        if (!filtered && sideBuffer.IsPagePresent()) {
            m_ScanSupport.m_bQor_Front = front;
            SpreadSizeFilterPage(HolePageFilter, request, nullptr, list);
        }
        DumpFilterImage(front ? "SpreadSizeANDDeleteHoleFront" : "SpreadSizeANDDeleteHoleBack",
                        sideBuffer.GetImage());
    } catch (LONG code) {
        tovex::commands::LogThrowLine(kSpreadSource, 199, code);
        throw;
    }
}

void SDK_DRIVERC::SpreadSizeFilterPage(LONG mode, const FilterPageRequest* request,
                                       PageImageBuffer* buffer, CFilterParams* list) {
    try {
        bool frontSide = m_ScanSupport.m_bQor_Front;
        if (ReverseScanType.GetLong(0) != 0) {
            frontSide = !frontSide;
        }
        ComputeFrontBackOffset(m_ScanSupport.m_bBothSides, frontSide);
        ForwardTagsC block;
        FltParam& param = block.m_Param;
        PageImageBuffer* target = buffer;
        if (mode == PreMadePage) {
            if (request == nullptr || buffer == nullptr) {
                ThrowFromSpread(__LINE__, PIX_ERR_UNKNOWN);
            }
            const LONG bits = request->Word(FilterPageRequest::BitsWord);
            const LONG samples = request->Word(FilterPageRequest::SamplesWord);
            MakePageParameters(block, request->Word(FilterPageRequest::XResolutionWord), samples,
                               bits);
            param.ScanPageWidth = param.TrueWidth = param.ImageSensorValidWidth =
                param.AddScaleWidth = param.Width;
            param.ScanPageLength = param.TrueLength = param.AddScaleLength = param.Length;
            param.XPosition = param.YPosition = 0;
            // One plane's line in whole bytes at the request's bits (the reference pages are
            // one-bit: (Width + 7) / 8).
            const std::optional<LONG> lineBits = tovex::base::TryMultiply<LONG>(param.Width, bits);
            const std::optional<LONG> rounded =
                lineBits ? tovex::base::TryAdd<LONG>(*lineBits, 7) : std::nullopt;
            if (param.Width < 0 || bits < 1 || !rounded) {
                ThrowFromSpread(__LINE__, PIX_ERR_PARAM);
            }
            param.TransferWidthSync = *rounded / 8;
            param.BitsPerSample = param.TrueBitsPerSample = bits;
            param.SamplesPerPixel = param.TrueSamplesPerPixel = samples;
            const LONG brightness = request->Word(FilterPageRequest::BrightnessWord);
            const LONG contrast = request->Word(FilterPageRequest::ContrastWord);
            param.Brightness = brightness == NotGiven ? DefaultBrightness : brightness;
            param.Contrast = contrast == NotGiven ? DefaultContrast : contrast;
            param.XRes = {request->Word(FilterPageRequest::XResolutionWord), 1};
            param.YRes = {request->Word(FilterPageRequest::YResolutionWord), 1};
            param.ScannerState2 &= ~HoleRemovalState2;
            param.ScannerState &= ~(DeskewState | AutoSizeState);
            param.CropDetect = 0;
        } else {
            if (target == nullptr) {
                target = m_ScanSupport.m_bQor_Front ? &m_ScanSupport.m_pPageFrontImageBuffer
                                                    : &m_ScanSupport.m_pPageBackImageBuffer;
            }
            MakePageParameters(block, 0, 0, 0);
            if (TagAutoSize.GetLong(0) != 0 &&
                !m_Commands.m_SideScanArea[frontSide ? 0 : 1].bSizeDetected) {
                param.ScannerState |= AutoSizeState;
            }
            param.Brightness = Brightness.GetLong(0);
            param.Contrast = Contrast.GetLong(0);
        }
        if (frontSide) {
            param.ScannerState |= FrontState;
        } else {
            param.ScannerState &= ~FrontState;
        }
        param.ImageRotate = 0;
        FilterObjects objects(*this, block);
        CImageInfo* image = PageBufferToImage(target->Buffer(), block);
        if (image == nullptr) {
            ThrowFromSpread(__LINE__, PIX_ERR_NOMEM);
        }
        CImageInfo* result = PageFilterProcess(image, block, param.pFrontBackShadingData, list);
        target->SetImage(result);
        target->SetImageFiltered(true);
    } catch (LONG code) {
        tovex::commands::LogThrowLine(kSpreadSource, 115, code);
        throw;
    }
}
