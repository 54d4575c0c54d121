// The area check of the page-loaded check (see scanflow/AreaCheck.h): every combination of the
// offered page sizes, resolutions, orientations and margins, with the settings saved before and
// restored after, also when a computation fails.
#include "scanflow/AreaCheck.h"

#include <cstdint>

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"

namespace {

constexpr LONG AreaCheckMarginOn = 1;

// Orientations 2 and 4 turn the page a quarter: its width lies across the scanner's length.
bool IsQuarterTurn(LONG orientation) {
    return orientation != 1 && orientation != 3;
}

LONG PixelsAt(const SDKRatC& inches, LONG resolution) {
    if (inches.Denominator() == 0)
        return 0;
    return static_cast<LONG>(std::int64_t{inches.Numerator()} * resolution / inches.Denominator());
}

void ReportDisagreement(const char* condition) {
    DriverLogPrintf("assertion failed: %s", condition);
}

}  // namespace

AreaCheckAxes SDK_DRIVERC::GetAreaCheckAxes() {
    AreaCheckAxes axes;
    {
        SDKChoicePtrC choice = PageSize.GetChoice();
        for (LONG index = 0; choice && index < choice->GetCount(); ++index)
            if (const char* name = choice->GetAscii(index))
                axes.pageSizes.emplace_back(name);
    }
    {
        SDKChoicePtrC choice = XResolution.GetChoice();
        for (LONG index = 0; choice && index < choice->GetCount(); ++index)
            axes.resolutions.push_back(choice->GetRational(index).ToLong());
    }
    {
        SDKChoicePtrC choice = QorScanOrientation.GetChoice();
        for (LONG index = 0; choice && index < choice->GetCount(); ++index)
            axes.orientations.push_back(choice->GetLong(index));
    }
    {
        SDKChoicePtrC choice = Marginmm.GetChoice();
        for (LONG index = 0; choice && index < choice->GetCount(); ++index)
            axes.margins.push_back(choice->GetLong(index));
    }
    return axes;
}

AreaCheckOutcome SDK_DRIVERC::CheckAreaCase(const AreaCheckCase& c) {
    AreaCheckOutcome outcome;
    try {
        PageSize.SetAscii(c.pageSize.c_str());
        XResolution.SetRational(0, SDKRatC(c.lResolution, 1));
        QorScanOrientation.SetLong(0, c.lOrientation);
        Marginmm.SetLong(0, c.lMarginMm);
    } catch (LONG) {
        // Read back below: a value the settings refuse is not tried.
    }
    const char* pageSize = PageSize.GetAscii();
    const LONG position = PageSize.FindChoiceIndex(c.pageSize.c_str());
    if (pageSize == nullptr || c.pageSize != pageSize || position < 0 ||
        XResolution.GetRational(0).ToLong() != c.lResolution || c.lResolution <= 0 ||
        QorScanOrientation.GetLong(0) != c.lOrientation || Marginmm.GetLong(0) != c.lMarginMm) {
        DriverLogPrintf("%s  %d dpi  %d  %d not taken", c.pageSize.c_str(),
                        static_cast<int>(c.lResolution), static_cast<int>(c.lOrientation),
                        static_cast<int>(c.lMarginMm));
        return outcome;
    }
    outcome.bTried = true;
    DriverLogPrintf("%s  %d dpi  %d  %d", c.pageSize.c_str(), static_cast<int>(c.lResolution),
                    static_cast<int>(c.lOrientation), static_cast<int>(c.lMarginMm));
    try {
        ScanAreaPixels area{};
        GetScanAreaPixels(&area, c.lResolution, 0);
        ImageTerritoryPLUS(&outcome.territory, area, false, false, c.lResolution);
    } catch (LONG code) {
        // A combination the computation refuses is reported; the check goes on.
        DriverLogPrintf("assertion failed: the territory is computed (%d)", static_cast<int>(code));
        return outcome;
    }
    const ImageTerritory& t = outcome.territory;
    outcome.bAreasAgree =
        t.ImageWidthPLUS == t.TrueImageWidthPLUS && t.ImageLengthPLUS == t.TrueImageLengthPLUS;
    if (!outcome.bAreasAgree)
        ReportDisagreement(
            "ImageWidthPLUS == TrueImageWidthPLUS && "
            "ImageLengthPLUS == TrueImageLengthPLUS");
    outcome.bPageAgrees = true;
    if (c.lMarginMm == 0) {
        const LONG width = PixelsAt(PageSize.GetEntryWidth(position), c.lResolution);
        const LONG length = PixelsAt(PageSize.GetEntryLength(position), c.lResolution);
        const bool turned = IsQuarterTurn(c.lOrientation);
        outcome.lPageWidth = turned ? length : width;
        outcome.lPageLength = turned ? width : length;
        DriverLogPrintf("width %d  length %d", static_cast<int>(outcome.lPageWidth),
                        static_cast<int>(outcome.lPageLength));
        outcome.bPageAgrees =
            t.ImageWidthPLUS == outcome.lPageWidth && t.ImageLengthPLUS == outcome.lPageLength;
        if (!outcome.bPageAgrees)
            ReportDisagreement("the territory is the page at its resolution");
    }
    return outcome;
}

LONG SDK_DRIVERC::CheckArea() {
    if (SetupProfile().GetSetupProfileInt("Options", "CheckArea", 0) == 0)
        return 0;
    TagSaveValue(0);
    LONG disagreements = 0;
    try {
        // The margins offered with the margin on.
        Margin.SetLong(0, AreaCheckMarginOn);
        const AreaCheckAxes axes = GetAreaCheckAxes();
        for (const std::string& pageSize : axes.pageSizes)
            for (const LONG resolution : axes.resolutions)
                for (const LONG orientation : axes.orientations)
                    for (const LONG margin : axes.margins) {
                        const AreaCheckOutcome outcome =
                            CheckAreaCase({pageSize, resolution, orientation, margin});
                        if (outcome.bTried && (!outcome.bAreasAgree || !outcome.bPageAgrees))
                            ++disagreements;
                    }
    } catch (...) {
        TagRestoreValue(0);
        throw;
    }
    TagRestoreValue(0);
    return disagreements;
}
