// The page filter chain: the whole-page chain (every step from the shading to the blank check,
// with the General key's dump counters between the steps) and the block chain (the line steps,
// first and last block told by the job's line counter). Each step consumes the page it is given
// and answers the page to go on with; a step that answers none ends the chain, and no page at its
// end is the page's out-of-memory error. A step that throws has deleted what it held, so the chain
// deletes nothing after a throw: it logs the code and throws it on.
#include <windows.h>

#include <new>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/StepLog.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* kChainSource = "PageFilterChain";

// The flags of the steps: this block is the page's first, its last, the whole page in one call;
// the first binarisation of a page.
constexpr DWORD kChainFirstBlock = 0x1;
constexpr DWORD kChainLastBlock = 0x2;
constexpr DWORD kChainWholePage = 0x4;
constexpr DWORD kChainFirstBinarisation = 0x100;
constexpr DWORD kChainPageFlags = kChainFirstBlock | kChainLastBlock | kChainWholePage;

unsigned ChainRecordAddress(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(object));
}

int WINAPI ChainMemoryMapLine(LPCSTR line) {
    WriteDriverLog(line);
    return 0;
}

// The steps whose failure leaves the page with their caller (the cut to the window, the punch-hole
// step, the quarter turn's refusal of a colour page, packing; the deskew goes on with its page
// after a failed cut): in the chain the page is deleted before the code goes on, so that a failed
// page leaves nothing behind.
template <class Step>
CImageInfo* DeletingPageOnFailure(CImageInfo* page, Step&& run) {
    try {
        return run(page);
    } catch (...) {
        CImageInfo* none = nullptr;
        tovex::imaging::DeleteStepImages(kChainSource, __LINE__, page, none);
        throw;
    }
}

}  // namespace

// What both chains do with a code a step threw: out of memory is logged with the process's
// memory map (the driver's panel log), then "nErr" and the code thrown on.
[[noreturn]] static void RethrowChainError(SDK_DRIVERC& driver, LONG code, const char* chain,
                                           int line) {
    if (code == PIX_ERR_NOMEM) {
        DriverLogPrintf("Error %d occurred in %s", static_cast<int>(code), chain);
        try {
            driver.QorLog().VMMap(&ChainMemoryMapLine, GetCurrentProcessId(), 0);
        } catch (...) {
            // The map is a diagnostic: its failure changes nothing.
        }
    }
    tovex::imaging::LogStepLine(kChainSource, line, "nErr");
    throw code;
}

CImageInfo* SDK_DRIVERC::PageFilterProcess(CImageInfo* page, ForwardTagsC& block,
                                           ShadingData* shading, CFilterParams* list) {
    if (page == nullptr) {
        return nullptr;
    }
    DriverLogPrintf("PageFilterProcess Start  pTIP=0x%08x", ChainRecordAddress(&block.m_Param));
    const bool onFilterThread = GetCurrentThreadId() == m_Messages.m_dwCustomFilterThreadId.load();
    try {
        // One step, then its dump; once a step answered no page the rest are passed by.
        auto step = [&](auto&& run, LPCSTR dump) {
            if (page != nullptr) {
                page = run(page);
                if (dump != nullptr) {
                    DumpFilterImage(dump, page);
                }
            }
        };
        step([&](CImageInfo* image) { return FLTShading(image, block, shading); }, "RowDebug");
        step(
            [&](CImageInfo* image) {
                return DeletingPageOnFailure(
                    image, [&](CImageInfo* in) { return FLTClip(in, block, kChainPageFlags); });
            },
            "ClipDebug");
        step([&](CImageInfo* image) { return FLTColor2Gray(image, block, kChainPageFlags); },
             "Color2Gray");
        step([&](CImageInfo* image) { return FLTGamma(image, block, kChainPageFlags); },
             "GammaDebug");
        step([&](CImageInfo* image) { return FLTAverage(image, block, kChainPageFlags); },
             "AverageDebug");
        step([&](CImageInfo* image) { return FLTEdge(image, block, kChainPageFlags); },
             "EdgeDebug");
        step([&](CImageInfo* image) { return FLTMedian(image, block, kChainPageFlags); },
             "GFltDebug");
        step(
            [&](CImageInfo* image) {
                return FLTBinarize(image, block, kChainPageFlags | kChainFirstBinarisation);
            },
            "FLT_rovan");
        step(
            [&](CImageInfo* image) {
                return DeletingPageOnFailure(
                    image, [&](CImageInfo* in) { return FLTDeleteHole(in, block, list); });
            },
            "FLT_DELETE_HOLE");
        step([&](CImageInfo* image) { return FLTAddon(image, block); }, "AddonDebug");
        step([&](CImageInfo* image) { return FLTSkewCorrection(image, block, kChainPageFlags); },
             "SizeDebug");
        step([&](CImageInfo* image) { return FLTMask(image, block, kChainPageFlags); },
             "MaskDebug");
        step([&](CImageInfo* image) { return FLTStretch(image, block, kChainPageFlags); },
             "StrechDebug");
        step([&](CImageInfo* image) { return FLTBinarize(image, block, kChainPageFlags); },
             "BinDebug");
        step([&](CImageInfo* image) { return FLTBinFilter(image, block, kChainPageFlags); },
             "FltDebug");
        step([&](CImageInfo* image) { return FLTMirror(image, block); }, "MirrorDebug");
        step(
            [&](CImageInfo* image) {
                return DeletingPageOnFailure(
                    image, [&](CImageInfo* in) { return FLTRotate90(in, block); });
            },
            "Rotate90");
        if (page != nullptr && onFilterThread) {
            // The hooks look at the page; what they answer is not used.
            FLTPassThrough2(page, block, list);
            FLTPassThrough1(page, block, list);
        }
        step(
            [&](CImageInfo* image) {
                return DeletingPageOnFailure(image,
                                             [&](CImageInfo* in) { return FLTPacking(in, block); });
            },
            nullptr);
        step([&](CImageInfo* image) { return FLTBlankCheck(image, block); }, nullptr);
        if (page == nullptr) {
            tovex::imaging::ThrowStepError(kChainSource, __LINE__, PIX_ERR_NOMEM);
        }
    } catch (LONG code) {
        RethrowChainError(*this, code, "PageFilterProcess", __LINE__);
    } catch (const std::bad_alloc&) {
        RethrowChainError(*this, PIX_ERR_NOMEM, "PageFilterProcess", __LINE__);
    }
    DriverLogPrintf("PageFilterProcess End");
    return page;
}

CImageInfo* SDK_DRIVERC::BlockFilterProcess(CImageInfo* page, ForwardTagsC& block,
                                            ShadingData* /*shading*/, LONG_PTR /*value*/) {
    if (page == nullptr) {
        return nullptr;
    }
    DriverLogPrintf("BlockFilterProcess Start  pTIP=0x%08x", ChainRecordAddress(&block.m_Param));
    const LONG index = block.m_Param.FilterIndex == 0 ? 0 : 1;
    QorCFilter* counter = m_FilterJob.m_cfFilter[static_cast<std::size_t>(index)].get();
    try {
        if (counter == nullptr) {
            // A block outside a job (no BeginFilterProcess on this index) has no line count to
            // tell its place in the page.
            CImageInfo* none = nullptr;
            tovex::imaging::DeleteStepImages(kChainSource, __LINE__, page, none);
            tovex::imaging::ThrowStepError(kChainSource, __LINE__, PIX_ERR_SOFTWARE);
        }
        DWORD flags = counter->GetParam() == 0 ? kChainFirstBlock : 0;
        if (counter->AddParam(page->Height()) >= block.m_Param.Length) {
            flags |= kChainLastBlock;
        }
        auto step = [&](auto&& run) {
            if (page != nullptr) {
                page = run(page);
            }
        };
        step([&](CImageInfo* image) {
            return DeletingPageOnFailure(image,
                                         [&](CImageInfo* in) { return FLTClip(in, block, flags); });
        });
        step([&](CImageInfo* image) { return FLTGamma(image, block, flags); });
        step([&](CImageInfo* image) { return FLTAverage(image, block, flags); });
        step([&](CImageInfo* image) { return FLTEdge(image, block, flags); });
        step([&](CImageInfo* image) { return FLTMedian(image, block, flags); });
        step([&](CImageInfo* image) { return FLTBinarize(image, block, flags); });
        step([&](CImageInfo* image) { return FLTBinFilter(image, block, flags); });
        step([&](CImageInfo* image) { return FLTMirror(image, block); });
        step([&](CImageInfo* image) { return FLTAddon(image, block); });
        step([&](CImageInfo* image) {
            return DeletingPageOnFailure(image,
                                         [&](CImageInfo* in) { return FLTPacking(in, block); });
        });
        if (page == nullptr) {
            tovex::imaging::ThrowStepError(kChainSource, __LINE__, PIX_ERR_NOMEM);
        }
        if ((flags & kChainLastBlock) != 0) {
            counter->SetParam(0);
        }
    } catch (LONG code) {
        RethrowChainError(*this, code, "BlockFilterProcess", __LINE__);
    } catch (const std::bad_alloc&) {
        RethrowChainError(*this, PIX_ERR_NOMEM, "BlockFilterProcess", __LINE__);
    }
    DriverLogPrintf("BlockFilterProcess End");
    return page;
}
