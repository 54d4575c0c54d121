// The driver object's sample steps of the page filter: unpacking, the cut to the window, colour
// to grey (the work is in imaging/steps/ToneSteps), the automatic exposure with its
// negative/positive judgement, and the gamma, average and edge steps, which in this driver pass
// the page on (its pages always switch gamma mapping and edge emphasis off).
#include <windows.h>

#include <cstring>
#include <string>

#include "files/CRegistryKey.h"
#include "files/MakerFolder.h"
#include "image/CHistogram.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/ToneSteps.h"
#include "imaging/wrappers/qorip/CSimpleFilters.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

// A file name of the debug key that stays inside the driver's folder: not empty, no folder
// separator, no drive and no "..".
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace

CImageInfo* SDK_DRIVERC::FLTUnpack12(CImageInfo* page, ForwardTagsC& /*block*/, DWORD /*flags*/) {
    return UnpackTwelveBits(page, false);
}

CImageInfo* SDK_DRIVERC::FLTUnpack12Split(CImageInfo* page, ForwardTagsC& /*block*/,
                                          DWORD /*flags*/) {
    return UnpackTwelveBits(page, true);
}

CImageInfo* SDK_DRIVERC::FLTClip(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    return ClipPage(page, block, flags);
}

CImageInfo* SDK_DRIVERC::FLTColor2Gray(CImageInfo* page, ForwardTagsC& block, DWORD /*flags*/) {
    return ColourToGrey(page, block);
}

CImageInfo* SDK_DRIVERC::FLTGamma(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    if (page == nullptr) {
        return nullptr;
    }
    return FLTAutoExposure(page, block, flags);
}

CImageInfo* SDK_DRIVERC::FLTAverage(CImageInfo* page, ForwardTagsC& /*block*/, DWORD /*flags*/) {
    return page;
}

CImageInfo* SDK_DRIVERC::FLTEdge(CImageInfo* page, ForwardTagsC& /*block*/, DWORD /*flags*/) {
    return page;
}

void SDK_DRIVERC::SaveExposureHistogram(LPCSTR valueName, const CHistogram& histogram) {
    CRegistryKey* key = m_Lifecycle.m_lpregGeneral.get();
    if (key == nullptr) {
        return;
    }
    char value[MAX_PATH + 1] = {};
    if (key->GetString(valueName, value, sizeof value) == nullptr || value[0] == '\0') {
        return;
    }
    if (!IsPlainFileName(value)) {
        DriverLogPrintf("%s : \"%s\" is not a file name; the histogram is not saved", valueName,
                        value);
        return;
    }
    char folder[MAX_PATH + 1] = {};
    if (GetMakerFolder(folder, sizeof folder, kMakerFolderKind, 0) != 0) {
        return;
    }
    const std::string file =
        std::string(folder) + GetModuleBaseNameText() + "\\" + std::string(value);
    histogram.Save(file.c_str());
}

CImageInfo* SDK_DRIVERC::FLTAutoExposure(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    FltParam& param = block.m_Param;
    if (page == nullptr || !block.IsAutoExposure()) {
        return page;
    }
    if (param.NegaPosi != 2) {
        param.NegaPosiJudge = param.NegaPosi;
    }
    if ((flags & 0x3) != 0x3) {
        return page;
    }
    try {
        CImageInfo centre(*page);  // shares the page's pixels
        const DWORD area = m_Lifecycle.m_lpregGeneral != nullptr
                               ? m_Lifecycle.m_lpregGeneral->GetDWORD("AE Area [%]", 60)
                               : 60;
        centre.CropCenter(static_cast<double>(area) / 100.0);
        CHistogram histogram;
        histogram.Calculate(centre, param.UsedBitsPerSample);
        SaveExposureHistogram("Hist Row File", histogram);
        if (param.NegaPosi == 2) {
            CNPJudge judge;
            param.NegaPosiJudge = judge.Judge(histogram) ? 1 : 0;
        }
        if (param.Brightness == -3) {
            CAutoExposure exposure;
            exposure.SetExposureParam(param.AEFaintAdjustment);
            exposure.SetJudgedNegative(param.NegaPosiJudge != 0);
            param.Brightness = exposure.Compute(histogram);
        }
        SaveExposureHistogram("Hist File", histogram);
    } catch (LONG code) {
        DriverLogPrintf("FLTAutoExposure : %d; the page goes on as it is", static_cast<int>(code));
    }
    return page;
}
