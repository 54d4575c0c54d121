// The extended page size.
#include "settings/pagesizes/PageSizeExBehaviour.h"

#include "IsisTagNumbers.h"
#include "object/SDK_DRIVERC.h"
#include "panel/QorPanelC.h"
#include "settings/pagesizes/PageSizeBehaviours.h"
#include "tags/values/SDKChoiceListC.h"

namespace {

// Marks the scan panel's settings exchange busy for the life of a scope (the state before
// comes back however the scope is left).
class PanelSettingsBusy {
public:
    // SetSettingsBusy returns the state it replaces, which is kept for the destructor, so a scope
    // opened while the panel is already busy leaves it busy. A null panel is allowed and makes the
    // guard do nothing.
    explicit PanelSettingsBusy(QorPanelC* panel)
        : m_pPanel(panel), m_bBefore(panel != nullptr && panel->SetSettingsBusy(true)) {}
    ~PanelSettingsBusy() {
        if (m_pPanel != nullptr)
            m_pPanel->SetSettingsBusy(m_bBefore);
    }
    // Not copyable, since a second destructor would put the earlier state back while the first
    // scope is still running.
    PanelSettingsBusy(const PanelSettingsBusy&) = delete;
    PanelSettingsBusy& operator=(const PanelSettingsBusy&) = delete;

private:
    QorPanelC* m_pPanel;
    bool m_bBefore;
};

// As a signed LONG this is negative, so it can't collide with a position in the PageSize list,
// which starts at 0; SetAscii tells the two apart by the sign alone.
constexpr LONG AutomaticCode = static_cast<LONG>(0x80000001u);
constexpr LONG PageSizePanelCode = 23;
constexpr LONG AllSizesScanSide = 16;

}  // namespace

bool PageSizeExC::OffersAutoDetection() {
    return pDriver->TagAutoSize.IsEnabled() && !pDriver->ModelFeatures().m_bAutoSizeUnsupported;
}

void PageSizeExC::LoadChoiceItems() {
    SDK_DRIVERC& driver = *pDriver;
    // The scan panel's settings sends wait while the list is rebuilt.
    PanelSettingsBusy busy(driver.ScanPanelObject());
    PageSizeC& pageSize = driver.PageSize;
    // The qualified call bypasses virtual dispatch and its result is dropped. It runs before the
    // loop below reads the count and the entries.
    pageSize.PageSizeC::GetChoice();
    // Sizes are in inches: 550/254 is 55 mm and 910/254 is 91 mm.
    const SDKRatC cardWidth(550, 254);
    const SDKRatC cardLength(910, 254);
    std::vector<Item> items;
    const bool automatic = OffersAutoDetection();
    const Item autoItem{PageSizeC::AutoDetection, AutomaticCode, false};
    const bool chute = driver.IsBizChuteOpened();
    const bool allSizes = !chute && driver.ScanSide.GetLong(0) == AllSizesScanSide;
    // The place of this item matters beyond display, because Match falls back to index 0. Without
    // the chute an unknown text therefore means auto-detection; with the chute the item goes last
    // and an unknown text means the first card size, if there is one.
    if (automatic && !chute) {
        items.push_back(autoItem);
    }
    for (LONG position = 0; position < pageSize.GetCount(); ++position) {
        const SDKRatC width = pageSize.GetEntryWidth(position);
        const SDKRatC length = pageSize.GetEntryLength(position);
        const bool fitsCard = width <= cardWidth && length <= cardLength;
        // Both dimensions must exceed the card. A size of 2 by 5 inches neither fits the card nor
        // counts as larger, so it is listed only when allSizes is set.
        const bool largerThanCard = width > cardWidth && length > cardLength;
        if (chute ? fitsCard : (allSizes || largerThanCard)) {
            items.push_back(
                {pageSize.GetEntryName(position), position, pageSize.IsCustom(position)});
        }
    }
    if (automatic && chute) {
        items.push_back(autoItem);
    }
    m_Items = std::move(items);
}

SDKChoicePtrC PageSizeExC::GetChoice() {
    LoadChoiceItems();
    std::vector<SDKAsciiChoiceItemC> items;
    for (const Item& item : m_Items) {
        items.emplace_back(item.text.c_str());
    }
    // The list never goes out empty, which also keeps front() below valid.
    if (items.empty()) {
        const char* current = pDriver->PageSize.SDKTagAsciiC::GetAscii();
        items.emplace_back(current != nullptr ? current : "");
    }
    // Copied first, because the list is moved from in the next statement.
    const SDKAsciiChoiceItemC first = items.front();
    return new SDKChoiceListAsciiC(std::move(items), first, GetChoiceModifications());
}

// Compares the stored text as well as the shown one, so a translated name finds its item too. The
// result 0 also stands for "not found", so callers must check that m_Items isn't empty before
// indexing with it.
size_t PageSizeExC::Match(const std::string& text) {
    for (size_t index = 0; index < m_Items.size(); ++index) {
        const char* shown = GetChoiceText(static_cast<LONG>(index), 0);
        if (m_Items[index].text == text || (shown != nullptr && text == shown)) {
            return index;
        }
    }
    return 0;
}

const char* PageSizeExC::Reading(const char* pageSize) {
    // Automatic size wins over whatever PageSize holds, and is answered without rebuilding the
    // items.
    if (pDriver->TagAutoSize.GetLong(0) == 1) {
        return KeepText(TextKind::Value, PageSizeC::AutoDetection);
    }
    const std::string value = pageSize != nullptr ? pageSize : "";
    LoadChoiceItems();
    if (m_Items.empty()) {
        return KeepText(TextKind::Value, value);
    }
    // A PageSize that isn't among the offered items reads as the first of them; PageSize itself is
    // not changed.
    return KeepText(TextKind::Value, m_Items[Match(value)].text);
}

const char* PageSizeExC::GetAscii() {
    return Reading(pDriver->PageSize.GetAscii());
}

const char* PageSizeExC::GetAsciiCheck(bool driverRead) {
    return Reading(pDriver->PageSize.GetAsciiCheck(driverRead));
}

void PageSizeExC::SetAscii(const char* text) {
    SDK_DRIVERC& driver = *pDriver;
    LoadChoiceItems();
    std::string value = text != nullptr ? text : "";
    // With nothing to choose from, only this tag's own text is stored; TagAutoSize, PageSize and
    // the panel are left alone.
    if (m_Items.empty()) {
        SDKTagAsciiC::SetAscii(value.c_str());
        return;
    }
    // A copy, so it stays valid even if one of the calls below leads to m_Items being rebuilt.
    const Item item = m_Items[Match(value)];
    SDKTagAsciiC::SetAscii(item.text.c_str());
    if (item.code < 0) {
        driver.TagAutoSize.SetLongAll(1);
    } else {
        driver.TagAutoSize.SetLongAll(0);
        // The item's code is a position, so it is good only for the list as LoadChoiceItems just
        // read it. The name is copied before SetAscii, so the argument doesn't depend on storage
        // that PageSize may change.
        const char* name = driver.PageSize.GetEntryName(item.code);
        const std::string size = name != nullptr ? name : "";
        driver.PageSize.SetAscii(size.c_str());
    }
    driver.SendSettingsToPanel(IsisTag::PageSize, PageSizePanelCode);
}

const char* PageSizeExC::GetChoiceText(LONG entry, LONG mask) {
    // A custom size's name is the user's own text and is returned as stored; other entries, and
    // positions out of range, go to the base class.
    if (entry >= 0 && static_cast<size_t>(entry) < m_Items.size() &&
        m_Items[static_cast<size_t>(entry)].custom) {
        return KeepText(TextKind::Choice, m_Items[static_cast<size_t>(entry)].text);
    }
    return SDKTagAsciiC::GetChoiceText(entry, mask);
}
