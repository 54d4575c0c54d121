// The behaviours of the orientation members.
#include "settings/geometry/OrientationBehaviours.h"

#include <string>
#include <vector>

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "settings/paper/PaperPathRules.h"

namespace {

// The capability key of the orientation choices (0: none).
constexpr LONG OrientationCapability = 13000;
// The option unit that turns the page (OptionUnit's bit 0x8).
constexpr LONG RotationUnit = 0x8;
// The model's orientation values: the maker's scan-orientation code, the scan orientation's
// default and the data orientation's default.
constexpr size_t ScanOrientationDefault = 1;
constexpr size_t DataOrientationDefault = 2;

// A property that cannot be found counts as 0, so both orientation members then offer the single
// value 1.
bool OffersOrientations(SDK_DRIVERC& driver) {
    return driver.GetPropertyLong(OrientationCapability, 0) != 0;
}

const PaperPath::ValueText DegreeTexts[] = {
    {1, "0 degrees"}, {2, "90 degrees"}, {3, "180 degrees"}, {4, "270 degrees"}};

// Sets a flag for the life of a set and clears it on every way out, errors included.
class OrientationSetGuard {
public:
    // The destructor clears the flag instead of putting back an earlier state, so guards on one
    // flag must not be nested. ScanOrientationC::SetLong ensures this by testing the flag before
    // it makes a guard.
    explicit OrientationSetGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~OrientationSetGuard() { m_flag = false; }
    // A copy would clear the flag at its own end, while the first guard is still in use.
    OrientationSetGuard(const OrientationSetGuard&) = delete;
    OrientationSetGuard& operator=(const OrientationSetGuard&) = delete;

private:
    bool& m_flag;
};

}  // namespace

// ---- ScanOrientation ----

SDKChoicePtrC ScanOrientationC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    if (!OffersOrientations(driver) || !driver.ModelFeatures().m_bScanOrientationChoices) {
        return new SDKChoiceOneLongC(1);
    }
    // The kit's entries are copied into a new list so that the model's default can replace the
    // kit's. An unexpected choice is logged but still used: of six entries, the first four are
    // kept.
    SDKChoicePtrC standard = SDKTagScanOrientationC::GetChoice();
    const LONG count = standard->GetCount();
    if (standard->IsRange() || count > 4) {
        DriverLogPrintf("assertion failed: ScanOrientation offers a list of at most 4 (%ld)",
                        static_cast<long>(count));
    }
    std::vector<SDKLongC> values;
    for (LONG entry = 0; entry < count && entry < 4; ++entry) {
        values.push_back(standard->GetLong(entry));
    }
    // A list without entries falls back to the same single value as a model without orientation
    // choices.
    if (values.empty()) {
        return new SDKChoiceOneLongC(1);
    }
    return new SDKChoiceListLongC(
        std::move(values), driver.ModelFeatures().m_lOrientationValues[ScanOrientationDefault],
        nullptr);
}

const char* ScanOrientationC::GetChoiceText(LONG entry, LONG) {
    SDKChoicePtrC choice = GetChoice();
    // A missing choice gives 0, which is not in the table and so reads "unknown".
    const LONG value = choice ? static_cast<LONG>(choice->GetLong(entry)) : 0;
    return KeepTranslation(TextKind::Choice, PaperPath::TextOf(DegreeTexts, value, "unknown"));
}

void ScanOrientationC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    // The flag stops the recursion: setting PageOrientation comes back into this method, and that
    // inner call goes straight to the kit's store. An unchanged value also leaves the page
    // orientation alone.
    if (!driver.ModelFeatures().m_bScanOrientationSwitch && !m_bSetting &&
        value != driver.ScanOrientation.GetLong(element)) {
        // The guard ends with this block, before the final store, and also when a set inside
        // throws.
        OrientationSetGuard setting(m_bSetting);
        if (value == 1 || value == 3) {
            PaperPath::Assign(driver.PageOrientation, 1);
        } else if (value == 2 || value == 4) {
            if ((driver.OptionUnit.GetLong(0) & RotationUnit) != 0) {
                // The page size's largest page is laid out again for the turned page: the
                // rotation unit turns an upright page and leaves a rotated one as it is.
                SDKRatC width;
                // The page's dimensions are read and its scan area is set while PageOrientation
                // still has its old value; landscape is assigned afterwards.
                SDKRatC length;
                driver.PageSize.GetPageDimensions(false, &width, &length);
                driver.PageSize.SetScanArea(width, length, driver.TagRotationPage.GetLong(0) == 0);
            }
            PaperPath::Assign(driver.PageOrientation, 2);
        }
    }
    // Stored last, so the requested value stands whatever the nested set stored. For 3,
    // PageOrientation becomes 1 and ScanOrientation still ends as 3. A value outside 1 to 4 gets
    // here without touching PageOrientation.
    SDKTagScanOrientationC::SetLong(element, value);
}

void ScanOrientationC::RestoreValue() {
    SDK_DRIVERC& driver = *pDriver;
    // Both reads go through the member, so the comparison is between the values a caller would
    // see, for element 0 only.
    const LONG before = driver.ScanOrientation.GetLong(0);
    SDKTagScanOrientationC::RestoreValue();
    if (driver.ScanOrientation.GetLong(0) != before) {
        PaperPath::ClearPreference(driver);
    }
}

// ---- DataOrientation ----

SDKChoicePtrC DataOrientationC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    if (!OffersOrientations(driver) || !driver.ModelFeatures().m_bDataOrientationChoices) {
        return new SDKChoiceOneLongC(1);
    }
    return new SDKChoiceListLongC(
        std::vector<SDKLongC>{1, 2, 3, 4},
        driver.ModelFeatures().m_lOrientationValues[DataOrientationDefault], nullptr);
}

LONG DataOrientationC::GetLong(LONG element) {
    const LONG value = SDKTagDataOrientationC::GetLong(element);
    if (UsesWorkingCopy() || pDriver->InPanelPrescan()) {
        // The adjustment applies to the returned value only; nothing is written back, so reads
        // outside a scan or prescan still give the kit's value.
        return pDriver->AdjustBackOrientation(value);
    }
    return value;
}

SDKLongC DataOrientationC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_lOrientationValues[DataOrientationDefault];
}

void DataOrientationC::RestoreValue() {
    SDK_DRIVERC& driver = *pDriver;
    const LONG before = driver.DataOrientation.GetLong(0);
    SDKTagDataOrientationC::RestoreValue();
    if (driver.DataOrientation.GetLong(0) != before) {
        PaperPath::ClearPreference(driver);
    }
}

// ---- PageOrientation ----

LONG PageOrientationC::GetLong(LONG element) {
    const LONG value = SDKTagPageOrientationC::GetLong(element);
    // Only 4 is changed here; any other value from the kit's view passes through.
    return value == 4 ? 2 : value;
}
