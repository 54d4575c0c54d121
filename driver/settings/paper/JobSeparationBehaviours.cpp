// The behaviours of job separation, batch partition, the scan wait, the dialog copy of the
// feeding mode and the page sides.
#include "settings/paper/JobSeparationBehaviours.h"

#include <array>

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

using namespace PaperPath;

namespace {

// Keeps job separation, batch partition and the scan wait in line with the feeding mode, and works
// out the sides of the page in work. The feeding value is the common gate: the wait needs
// automatic feeding, and the partition needs anything but standard feeding. Separator detection
// and batch partition store their own values and set each other, so the order of storing and
// calling matters. The dialog copies and the other partition views store nothing and pass their
// calls to the main tag. The page sides are derived from the page-reading mode and written into
// the driver on each read.
constexpr LONG EjectSeparator = 2;
constexpr LONG PatchCode = 0x10000;
// Keeps the partition mode and cuts off the patch code: 0x10001 & 0xFFFF is 1.
constexpr LONG PartitionMask = 0xFFFF;
constexpr LONG AutomaticFeeding = 3;
// With this panel option bit, the panel partition is available even while PanelMode is disabled.
constexpr DWORD PanelPartitionWithoutMode = 0x4;

constexpr std::array PartitionTexts{ValueText{0, "None"}, ValueText{1, "Auto"},
                                    ValueText{2, "Panel"}};
constexpr std::array PartitionExTexts{ValueText{0, "None"},
                                      ValueText{1, "Auto"},
                                      ValueText{2, "Panel"},
                                      ValueText{0x10000, "Patchcode"},
                                      ValueText{0x10001, "Auto and Patchcode"},
                                      ValueText{0x10002, "Panel and Patchcode"}};

// The page sides a read-page mode gives (front in work, a back side to read), before the
// flatbed, the spread pages and the punch-hole removal are taken into account.
enum class SideRule { BackOnly, BothSides, FrontOnly, Other };
// Modes outside 0 to 7, such as 16, 32 and 36, fall to Other, for which FrontBackC::GetLong keeps
// front work without a back side.
SideRule SideRuleOf(LONG readPage) {
    switch (readPage) {
        case 1:
        case 5:
            return SideRule::BackOnly;
        case 2:
        case 3:
        case 6:
        case 7:
            return SideRule::BothSides;
        case 0:
        case 4:
            return SideRule::FrontOnly;
        default:
            return SideRule::Other;
    }
}

}  // namespace

// True for automatic feeding (3) only; manual feeding (1) gives false. When FeedOption reads 3 as
// 2, on the flatbed or during the panel wait, this turns false and TagScanWait is disabled with
// it.
bool SDK_DRIVERC::IsManualFeedButton() {
    return ManualFeedEx.GetLong(0) == AutomaticFeeding;
}

bool SDK_DRIVERC::IsSingleReadPage(LONG) {
    return true;
}

SDKChoicePtrC DetectJobSepC::GetChoice() {
    if (pDriver->ScanType.GetLongWithManualFeed(0) == 2) {
        return new SDKChoiceOneLongC(0);
    }
    return ListOf({0, EjectSeparator}, 0);
}

// The tag is never enabled, so its raw value is what the driver's own walks compare.
void DetectJobSepC::SetLong(LONG element, LONG value) {
    const LONG before = Stored(element);
    Store(element, value);
    const LONG after = Stored(element);
    // TagBatchPartitionC::SetLong passes 0 here each time the partition is off; an unchanged value
    // ends that call without clearing the preference again.
    if (after == before) {
        return;
    }
    ClearPreference(*pDriver);
    if (after != 0 && pDriver->TagBatchPartitionEx.GetLong(0) == 0) {
        Assign(pDriver->TagBatchPartitionEx, PatchCode);
    }
}

void DetectJobSepC::RestoreValue() {
    const LONG before = Stored(0);
    SDKTagLongC::RestoreValue();
    // Only element 0 is compared.
    if (Stored(0) != before) {
        ClearPreference(*pDriver);
    }
}

SDKLongC ManualFeedDlgC::GetDisabledValue() {
    return pDriver->ManualFeedEx.GetDisabledValue();
}

SDKChoicePtrC ManualFeedDlgC::GetChoice() {
    return pDriver->ManualFeedEx.GetChoice();
}

LONG ManualFeedDlgC::GetLong(LONG element) {
    return pDriver->ManualFeedEx.GetLong(element);
}

void ManualFeedDlgC::SetLong(LONG element, LONG value) {
    // Takes the full path of ManualFeedExC::SetLong, so a set in the dialog is split between the
    // not-separate key and FeedOption too.
    pDriver->ManualFeedEx.SetLong(element, value);
}

const char* ManualFeedDlgC::GetChoiceText(LONG entry, LONG mask) {
    return pDriver->ManualFeedEx.GetChoiceText(entry, mask);
}

bool TagScanWaitC::IsEnabled() {
    return pDriver->ScanWaitRange().bOffered && pDriver->IsManualFeedButton();
}

SDKChoicePtrC TagScanWaitC::GetChoice() {
    const RangeCapability& wait = pDriver->ScanWaitRange();
    return RangeOf(wait.lMin, wait.lMax, 1, wait.lDefault);
}

void TagScanWaitC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { ClearPreference(*pDriver); });
}

void TagScanWaitC::RestoreValue() {
    RestoreNoticing([this] { ClearPreference(*pDriver); });
}

// The number goes where the translated format has its "%d"; the translation is a text, never
// a format handed to the formatter, and one without "%d" gives way to the English one.
std::string TagScanWaitC::ChoiceTextOf(LONG entry) {
    SDKChoicePtrC choice = GetChoice();
    // Without a list the number is 0, and the English text becomes "0 sec".
    const LONG seconds = choice ? static_cast<LONG>(choice->GetLong(entry)) : 0;
    return FillIn(Translate("%d sec"), "%d sec", "%d", std::to_string(seconds));
}

const char* TagScanWaitC::GetChoiceText(LONG entry, LONG) {
    // The string from ChoiceTextOf is a temporary, so the tag has to keep a copy for the returned
    // pointer to stay valid.
    return KeepText(SDKTagBaseC::TextKind::Choice, ChoiceTextOf(entry));
}

bool TagScanWaitDlgC::IsEnabled() {
    // The place needs its own test: FeedOption turns 3 into 2 on the flatbed only with both units
    // present, so TagScanWait alone may still be enabled there.
    return pDriver->TagScanWait.IsEnabled() && pDriver->DocumentPlace.GetLong(0) != 1;
}

SDKChoicePtrC TagScanWaitDlgC::GetChoice() {
    return pDriver->TagScanWait.GetChoice();
}

LONG TagScanWaitDlgC::GetLong(LONG element) {
    return pDriver->TagScanWait.GetLong(element);
}

void TagScanWaitDlgC::SetLong(LONG element, LONG value) {
    pDriver->TagScanWait.SetLong(element, value);
}

const char* TagScanWaitDlgC::GetChoiceText(LONG entry, LONG mask) {
    return pDriver->TagScanWait.GetChoiceText(entry, mask);
}

bool TagBatchPartitionC::PanelPartitionAvailable() {
    return pDriver->OffersPanelBatchPartition() &&
           (pDriver->PanelMode.IsEnabled() ||
            (pDriver->PanelOptions() & PanelPartitionWithoutMode) != 0);
}

// The automatic partition is ruled out by the not-separate key and by the flatbed; the panel
// partition depends on neither.
bool TagBatchPartitionC::AutoPartitionAvailable() {
    return pDriver->OffersAutoBatchPartition() && pDriver->NotSeparateButton.GetLong(0) != 1 &&
           pDriver->DocumentPlace.GetLong(0) != 1;
}

bool TagBatchPartitionC::IsEnabled() {
    // With the not-separate key on, ManualFeedEx reads 1, so the tag can stay enabled through the
    // panel partition although the automatic one is gone.
    return (PanelPartitionAvailable() || AutoPartitionAvailable()) &&
           pDriver->ManualFeedEx.GetLong(0) != 0;
}

// Uses the same two tests as IsEnabled but not the feeding mode, so the list can hold 1 or 2 while
// standard feeding keeps the tag disabled.
SDKChoicePtrC TagBatchPartitionC::GetChoice() {
    std::vector<SDKLongC> modes{0};
    if (AutoPartitionAvailable()) {
        modes.emplace_back(1);
    }
    if (PanelPartitionAvailable()) {
        modes.emplace_back(2);
    }
    return ListOf(std::move(modes), 0);
}

void TagBatchPartitionC::SetLong(LONG element, LONG value) {
    // The mode must be stored before DetectJobSep is set, because that setter reads the partition
    // back and assigns it itself when it finds 0.
    Store(element, value);
    // What follows goes by the tag's reading after the store, not by the value passed in.
    const LONG mode = pDriver->TagBatchPartition.GetLong(element);
    if (mode == 0) {
        pDriver->DetectJobSep.SetLong(element, 0);
    } else if ((mode == 1 || mode == 2) && pDriver->DetectJobSep.GetLong(element) == 0) {
        pDriver->DetectJobSep.SetLong(element, EjectSeparator);
    }
    ClearPreference(*pDriver);
}

void TagBatchPartitionC::RestoreValue() {
    RestoreNoticing([this] { ClearPreference(*pDriver); });
}

const char* TagBatchPartitionC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, PartitionTexts, "unknown");
}

bool AutoNewFileC::IsEnabled() {
    return pDriver->TagBatchPartition.IsEnabled();
}

SDKChoicePtrC AutoNewFileC::GetChoice() {
    return pDriver->TagBatchPartition.GetChoice();
}

LONG AutoNewFileC::GetLong(LONG element) {
    return pDriver->TagBatchPartition.GetLong(element);
}

void AutoNewFileC::SetLong(LONG element, LONG value) {
    // Brings the consequences of the main tag with it: separator detection follows, and the
    // preference is cleared.
    pDriver->TagBatchPartition.SetLong(element, value);
}

bool TagBatchPartitionExC::IsEnabled() {
    return pDriver->TagBatchPartition.IsEnabled();
}

SDKChoicePtrC TagBatchPartitionExC::GetChoice() {
    return pDriver->TagBatchPartition.GetChoice();
}

LONG TagBatchPartitionExC::GetLong(LONG element) {
    return pDriver->TagBatchPartition.GetLong(element) & PartitionMask;
}

void TagBatchPartitionExC::SetLong(LONG element, LONG value) {
    // 0x10002 reaches TagBatchPartition as 2.
    pDriver->TagBatchPartition.SetLong(element, value & PartitionMask);
}

const char* TagBatchPartitionExC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, PartitionExTexts, "unknown");
}

// Reading has side effects: it updates the driver's front-first flag and page sides, so callers
// depend on the read itself and not only on its result.
LONG FrontBackC::GetLong(LONG element) {
    // The front-first flag follows ReverseScanType only between scans. During a scan it is left
    // alone, so a side chosen through SetLong survives later reads.
    if (!pDriver->IsScannerScanning()) {
        pDriver->SetFrontFirst(pDriver->ReverseScanType.GetLong(0) == 0);
    }
    const LONG readPage = pDriver->TagReadPage.GetLong(element);
    const bool offFlatbed = pDriver->DocumentPlace.GetLong(0) != 1;
    // These defaults stand for the Other modes.
    bool front = true;
    bool backSide = false;
    switch (SideRuleOf(readPage)) {
        case SideRule::BackOnly:
            // The back-only modes report a back side without asking for the place, unlike the
            // duplex modes.
            front = false;
            backSide = true;
            break;
        case SideRule::BothSides:
            // Between scans, mode 3 with ReverseScanType on gives front 0, and a back side unless
            // the place is the flatbed.
            front = pDriver->IsFrontFirst();
            backSide = offFlatbed;
            break;
        case SideRule::FrontOnly:
            // Spread pages give even a front-only mode a back side, except on the flatbed.
            if (pDriver->TagSpreadSize.GetLong(0) != 0) {
                backSide = offFlatbed;
            } else {
                backSide = pDriver->TagDeleteHole.GetLong(0) != 0 && !pDriver->IsSingleReadPage(1);
            }
            break;
        case SideRule::Other:
            break;
    }
    pDriver->SetPageSides(front, backSide);
    DriverLogPrintf("FrontBackC::GetLong  m_bQor_Front is set to %d", front ? 1 : 0);
    return front ? 1 : 0;
}

void FrontBackC::SetLong(LONG, LONG value) {
    const bool front = value != 0;
    pDriver->SetFrontFirst(front);
    // Only the front flag changes here; the back side stays as last set, normally by GetLong. The
    // element is ignored.
    pDriver->SetPageSides(front, pDriver->HasBackSide());
}
