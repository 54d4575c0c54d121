// The page filter's steps over the image library's line-block wrappers: the median filter, the
// binarisation, the one-bit filter and the grey conversion. Each keeps its wrapper in the filter
// job of the block's filter index from its first call of the job, so that the first block of a
// page fixes the settings of its later blocks, and streams the blocks by the flags word (bit 0
// the first block, bit 1 the last).
#include <windows.h>

#include <cstdio>
#include <memory>
#include <new>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/StepLog.h"
#include "imaging/wrappers/others/CLumatrace.h"
#include "imaging/wrappers/others/CTolmaricEx.h"
#include "imaging/wrappers/qorip/CBinalise.h"
#include "imaging/wrappers/qorip/CLineBlockFilter.h"
#include "imaging/wrappers/qorip/CSimpleFilters.h"
#include "files/CRegistryKey.h"
#include "object/SDK_DRIVERC.h"

using tovex::imaging::DeleteStepImages;
using tovex::imaging::LogStepDelete;
using tovex::imaging::LogStepLine;
using tovex::imaging::NewStepImage;
using tovex::imaging::ThrowStepError;

namespace {

constexpr const char* kLineStepsSource = "PageLineSteps";
constexpr DWORD kFirstBlock = 0x1;
constexpr DWORD kLastBlock = 0x2;
// Restricts a binarisation call to text enhancement mode 3; with this bit set, pages of other
// modes pass through unchanged. It is independent of the two block bits, so 0x103 is still a whole
// image.
constexpr DWORD kFirstBinarisation = 0x100;

// The job slot of the block's filter index; an index the begin never wrote is refused.
std::size_t JobIndex(const ForwardTagsC& block) {
    const LONG index = block.m_Param.FilterIndex;
    // The index subscripts fixed arrays of job slots, so it is checked before the conversion to an
    // unsigned type, where a negative value would turn into a huge one. The steps call this inside
    // their try blocks, so a refused index also costs them the page.
    if (index < 0 || index >= DriverFilterJobState::kFilterIndexes) {
        ThrowStepError(kLineStepsSource, __LINE__, PIX_ERR_PARAM);
    }
    return static_cast<std::size_t>(index);
}

// Runs the wrapper's block operation the flags ask for: the whole image, the first, a middle or
// the last block of several.
void FilterByBlock(QorCFilter& filter, CImageInfo& destination, CImageInfo& source, DWORD flags) {
    // Flags 3 run IpFunc, 1 IpStart, 0 IpCont and 2 IpFinish. Higher bits are ignored. The blocks
    // of one page must come in that order and through the same wrapper, which carries the state
    // between them.
    const bool first = (flags & kFirstBlock) != 0;
    const bool last = (flags & kLastBlock) != 0;
    if (first && last) {
        filter.IpFunc(destination, source);
    } else if (first) {
        filter.IpStart(destination, source);
    } else if (last) {
        filter.IpFinish(destination, source);
    } else {
        filter.IpCont(destination, source);
    }
}

// Calls make only while the slot is empty, so settings captured by make for a later block have no
// effect until the job's slot is emptied. The slot keeps ownership and the caller gets a
// reference.
template <class Make>
QorCFilter& JobWrapper(std::unique_ptr<QorCFilter>& slot, Make make) {
    if (slot == nullptr) {
        try {
            // If make throws, the assignment never happens and the slot stays empty. Running out
            // of memory is turned into a step error because the steps catch only LONG.
            slot = make();
        } catch (const std::bad_alloc&) {
            ThrowStepError(kLineStepsSource, __LINE__, PIX_ERR_NOMEM);
        }
    }
    return *slot;
}

CImageInfo* NewImage(LONG width, LONG height, LONG bits, LONG samples, const CImageInfo& like) {
    CImageInfo* image =
        NewStepImage(kLineStepsSource, __LINE__, width, 0, height, bits, samples, LINE_ORDER);
    // Only the resolution is taken over from the model image; negative and positive marks are left
    // to the caller.
    image->SetResolution(like.XResolution(), like.YResolution());
    return image;
}

// Deletes the page and a half-made result after a failure; the step then answers no page.
CImageInfo* Abandon(CImageInfo* page, CImageInfo* made, int line) {
    // The result may still be null when the failure came before it was made. Neither pointer may
    // be used after this call.
    DeleteStepImages(kLineStepsSource, line, page, made);
    LogStepLine(kLineStepsSource, line, "nErr");
    return nullptr;
}

}  // namespace

// Takes over the page and answers either the same object, a new one with the old page deleted, or
// null after a failure with both deleted. Callers must go on with the returned pointer only.
CImageInfo* SDK_DRIVERC::FLTMedian(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    if (page == nullptr) {
        return nullptr;
    }
    // The registry value is read only when the block itself does not ask for the filter; a missing
    // value counts as 0, not asked.
    const bool asked = block.IsMedian() || (m_Lifecycle.m_lpregGeneral != nullptr &&
                                            m_Lifecycle.m_lpregGeneral->GetDWORD("Median", 0) != 0);
    if (!asked) {
        return page;
    }
    CImageInfo* made = nullptr;
    try {
        QorCFilter& median = JobWrapper(m_FilterJob.m_cfMedian[JobIndex(block)],
                                        [] { return std::make_unique<CMedian>(); });
        const bool first = (flags & kFirstBlock) != 0;
        const bool last = (flags & kLastBlock) != 0;
        // The last of several blocks can't be filtered in place: its result gets room for one line
        // more than came in, so a block of 100 lines gets a destination of 101.
        if (last && !first) {
            made = NewImage(page->Width(), page->Height() + 1, 8, block.m_Param.TrueSamplesPerPixel,
                            *page);
            made->MarkNegative(page->IsNegative());
            median.IpFinish(*made, *page);
            LogStepDelete(kLineStepsSource, __LINE__, "pImg", page);
            delete page;
            return made;
        }
        CImageInfo inPlace(*page);  // shares the page's pixels
        FilterByBlock(median, inPlace, *page, flags);
        // The filter sets the height on the copy, not on the page. After a first block it has to
        // be carried back, or the caller would count lines the filter did not deliver.
        if (first && !last) {
            page->SetHeight(inPlace.Height());
        }
        return page;
    } catch (LONG) {
        return Abandon(page, made, __LINE__);
    }
}

// Only an 8-bit page whose target is one bit per sample is converted; a page that already has one
// bit merely gets its positive mark adjusted, and other depths pass through. On conversion the
// incoming page is deleted and replaced by the result.
CImageInfo* SDK_DRIVERC::FLTBinarize(CImageInfo* page, ForwardTagsC& block, DWORD flags,
                                     bool ocrSlot) {
    if (page == nullptr) {
        return nullptr;
    }
    const FltParam& param = block.m_Param;
    if (param.TrueBitsPerSample != 1) {
        return page;
    }
    if (page->BitsPerPixel() == 1) {
        if (param.Photo == 0) {
            page->SetPositive(false);
        }
        return page;
    }
    if (page->BitsPerPixel() != 8) {
        return page;
    }
    const bool textEnhanced = block.IsTextEnhanced();
    if ((flags & kFirstBinarisation) != 0 && !(textEnhanced && param.TextEnhancedMode == 3)) {
        return page;
    }
    CImageInfo* result = nullptr;
    try {
        const std::size_t index = JobIndex(block);
        // The OCR image has its own slot, so its binariser and the main image's can hold different
        // settings and block states under the same filter index.
        auto& slot = ocrSlot ? m_FilterJob.m_cfBinOcr[index] : m_FilterJob.m_cfBin[index];
        // This has to precede JobWrapper, which fills the slot: afterwards the test for an empty
        // slot would fail and the alignment would be skipped.
        if (slot == nullptr && textEnhanced) {
            page->AlignSync(4, 0);
        }
        QorCFilter& binariser = JobWrapper(slot, [&]() -> std::unique_ptr<QorCFilter> {
            if (!textEnhanced) {
                // Error diffusion uses the fixed level 128 and ignores the brightness. Otherwise
                // the level falls as the brightness rises: brightness 100 gives 155.
                if (block.IsErrorDiffusion()) {
                    return std::make_unique<CBinalise>(1, 128, -1);
                }
                return std::make_unique<CBinalise>(0, 255 - block.GetBrightness(), -1);
            }
            switch (param.TextEnhancedMode) {
                case 0: {
                    auto adaptive = std::make_unique<CLumatrace>();
                    SetLumatraceParameters(&adaptive->m_Parameters, 1);
                    return adaptive;
                }
                case 1: {
                    auto table = std::make_unique<CTolmaricEx>();
                    table->SetBrightness(param.TextEnhancedBrightness);
                    return table;
                }
                case 3:
                    return std::make_unique<CBinalise>(8, block.GetTextEnhancedBrightness(),
                                                       block.GetTextEnhancedContrast());
                // An unknown mode stops the thread in a message box until it is dismissed, then
                // fails. The throw passes through JobWrapper without filling the slot, and the
                // handler below deletes the page.
                default: {
                    char text[96];
                    std::snprintf(text, sizeof text, "No Code Here %s : %d", kLineStepsSource,
                                  __LINE__);
                    MessageBoxA(nullptr, text, nullptr, MB_OK);
                    ThrowStepError(kLineStepsSource, __LINE__, PIX_ERR_SOFTWARE);
                }
            }
        });
        result = NewImage(page->Width(), page->Height(), 1, param.TrueSamplesPerPixel, *page);
        // The result is marked not negative while the filter writes to it and negative only
        // afterwards, so the order of the two marks around the filter call matters.
        result->MarkNegative(false);
        FilterByBlock(binariser, *result, *page, flags);
        LogStepDelete(kLineStepsSource, __LINE__, "pImg", page);
        delete page;
        result->MarkNegative(true);
        if (param.Photo == 0) {
            result->SetPositive(true);
        }
        return result;
    } catch (LONG) {
        return Abandon(page, result, __LINE__);
    }
}

// The options are looked at only until a wrapper exists. Once the first asking block has made one,
// later blocks of the job are filtered with its mode even if their own options are off.
CImageInfo* SDK_DRIVERC::FLTBinFilter(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    if (page == nullptr || page->Bps() != 1) {
        return page;
    }
    CImageInfo* filtered = nullptr;
    try {
        auto& slot = m_FilterJob.m_cfBinFilter[JobIndex(block)];
        const bool notch = block.IsNotchErase();
        const bool thicken = block.IsIncreaseThinLine();
        if (slot == nullptr && (notch || thicken)) {
            // Both options can be combined in one mode: notch alone gives 0x3, thickening alone
            // 0x300, both 0x303.
            const LONG mode = (notch ? 0x3 : 0) + (thicken ? 0x300 : 0);
            JobWrapper(slot, [mode] { return std::make_unique<CBinFilter>(mode); });
        }
        if (slot != nullptr) {
            const bool last = (flags & kLastBlock) != 0 && (flags & kFirstBlock) == 0;
            // As with the median, the closing block of several gets one extra line; a whole image
            // (flags 3) and the other blocks get a destination of the page's own size.
            filtered =
                last ? NewImage(page->Width(), page->Height() + 1, page->Bps(), page->Spp(), *page)
                     : page->Clone();
            if (filtered == nullptr) {
                ThrowStepError(kLineStepsSource, __LINE__, PIX_ERR_NOMEM);
            }
            filtered->SetResolution(page->XResolution(), page->YResolution());
            filtered->MarkNegative(page->IsNegative());
            FilterByBlock(*slot, *filtered, *page, flags);
            LogStepDelete(kLineStepsSource, __LINE__, "pImg", page);
            delete page;
            page = filtered;
            // The result now belongs to page. Without clearing this pointer, a failure in the
            // inversion below would make the handler delete the same image twice.
            filtered = nullptr;
        }
        // Stands outside the filter branch, so the inversion also reaches pages no filter was
        // asked for, and comes after any filtering.
        if (block.IsTransparency()) {
            page->Invert();
        }
        return page;
    } catch (LONG) {
        return Abandon(page, filtered, __LINE__);
    }
}

// Keeps nothing in the filter job: each call converts its image on its own, whatever the flags
// say, and replaces the page with an 8-bit, one-sample image of equal size.
CImageInfo* SDK_DRIVERC::FLTToGray(CImageInfo* page, ForwardTagsC& /*block*/, DWORD /*flags*/) {
    if (page == nullptr) {
        return nullptr;
    }
    CImageInfo* grey = NewImage(page->Width(), page->Height(), 8, 1, *page);
    try {
        // Set before the conversion so that the converter sees the source as negative; the grey
        // result is not given the mark here.
        page->MarkNegative(true);
        CToGrayFilter converter;
        converter.IpFunc(*grey, *page);
        LogStepDelete(kLineStepsSource, __LINE__, "pImg", page);
        delete page;
        return grey;
    } catch (LONG) {
        return Abandon(page, grey, __LINE__);
    }
}
