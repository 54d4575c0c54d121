// The default page size: the settings files' text, the stored sizes or the model's fitting
// sizes.
#include "settings/pagesizes/DefaultPageSizeBehaviour.h"

#include <algorithm>
#include <string>
#include <utility>

#include "SettingsFile.h"
#include "object/SDK_DRIVERC.h"
#include "settings/pagesizes/PageSizeBehaviours.h"
#include "settings/pagesizes/PageSizeStore.h"
#include "settings/profile/SetupProfileC.h"
#include "tags/values/SDKChoiceListC.h"
#include "tags/values/SDKChoiceOneC.h"
#include "tags/values/SDKParseRational.h"

namespace {

// Builds the list of page sizes that can serve as the default. Before the start the list holds a
// single text, read once through FileDefault; afterwards GetChoice fills m_Items on first need,
// from the store or, when that is empty, from the model's numbered texts. Loaded items are then
// reused, since LoadItems runs only while m_Items is empty. SetAscii keeps the profile, the cached
// file text and the list's default in step.
constexpr LONG FirstPageSizeKey = 3001;
constexpr LONG LastPageSizeKey = 3099;
constexpr LONG MaxWidthTextKey = 3102;
constexpr LONG MaxLengthTextKey = 3106;
constexpr DWORD DefaultTextSize = 256;

// A length of the kit's syntax ("21.0cm", "8.5in", "14"), in inches; false when it does not
// read.
bool ParseLength(const std::string& text, SDKRatC* inches) {
    // Whatever SDKParseRational throws counts as unreadable text; *inches is then left unassigned,
    // so callers test the result first.
    try {
        *inches = SDKParseRational(text.c_str(), SDKUnitInches, SDKRatC(1));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

const std::string& DefaultPageSizeC::FileDefault() {
    if (!m_bFileDefaultRead) {
        char text[DefaultTextSize] = {};
        SDKReadProfileString(pDriver->GetModuleBaseNameText(), "DefaultPageSize", "", text,
                             sizeof text);
        m_FileDefault = text[0] != '\0' ? text : PageSizeC::LocaleDefaultPageSize();
        m_bFileDefaultRead = true;
    }
    return m_FileDefault;
}

SDKChoicePtrC DefaultPageSizeC::FileDefaultChoice() {
    const std::string& text = FileDefault();
    const SDKAsciiChoiceItemC item(text.c_str(), 0, 0);
    return new SDKChoiceListAsciiC(std::vector<SDKAsciiChoiceItemC>{item}, item,
                                   GetChoiceModifications());
}

bool DefaultPageSizeC::LoadItems() {
    m_Items.clear();
    PageSizeC& pageSize = pDriver->PageSize;
    pageSize.InitRegistryKey();
    const std::vector<PageSizes::StoredPageSize> stored =
        PageSizes::ReadPageSizeList(pageSize.GetRegistryKeyPath());
    for (const PageSizes::StoredPageSize& entry : stored) {
        // A store holding just rotated entries, while those are not offered, ends with no items
        // and a false result; the model's sizes step in only for a store with no entries at all.
        if (entry.rotation == 0 || pageSize.OffersRotatedSizes()) {
            m_Items.push_back({entry.name, entry.width, entry.length, entry.custom != 0});
        }
    }
    if (stored.empty()) {
        return LoadModelItems();
    }
    return !m_Items.empty();
}

// The model's built-in sizes (keys 3001 on, up to the first empty text) that are not wider or
// longer than the scanner, in key order, then "Scanner's Maximum".
bool DefaultPageSizeC::LoadModelItems() {
    SDK_DRIVERC& driver = *pDriver;
    SDKRatC maxWidth;
    SDKRatC maxLength;
    // Both limits are needed for the comparison below, so nothing is offered when either does not
    // read.
    if (!ParseLength(driver.GetPropertyAscii(MaxWidthTextKey, ""), &maxWidth) ||
        !ParseLength(driver.GetPropertyAscii(MaxLengthTextKey, ""), &maxLength)) {
        return false;
    }
    for (LONG key = FirstPageSizeKey; key <= LastPageSizeKey; ++key) {
        const char* found = driver.GetPropertyAscii(key, "");
        const std::string text = found != nullptr ? found : "";
        if (text.empty()) {
            break;
        }
        // The text must hold two commas. In "A,8.5in,11in" they stand at 1 and 7, giving the name
        // "A", the width "8.5in" and the length "11in"; with fewer the key is skipped and the
        // search goes on.
        const size_t first = text.find(',');
        const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string name = text.substr(0, first);
        SDKRatC width;
        SDKRatC length;
        // Dimensions the driver knows by name win; the text's own lengths are parsed only without
        // them.
        if (!driver.GetPageSizeDimensions(name.c_str(), &width, &length) &&
            (!ParseLength(text.substr(first + 1, second - first - 1), &width) ||
             !ParseLength(text.substr(second + 1), &length))) {
            continue;
        }
        if (width <= maxWidth && length <= maxLength) {
            m_Items.push_back(
                {name, PageSizes::PackRational(width), PageSizes::PackRational(length), false});
        }
    }
    // The scanner's maximum is added to fitting sizes but never stands alone.
    if (m_Items.empty()) {
        return false;
    }
    const SDKCapabilitiesC& limits = driver.Capabilities();
    m_Items.push_back({SDKScannersMaximumName, PageSizes::PackRational(limits.m_MaxWidth),
                       PageSizes::PackRational(limits.m_MaxLength), false});
    return true;
}

SDKChoicePtrC DefaultPageSizeC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    if (!driver.IsStarted()) {
        return FileDefaultChoice();
    }
    if (m_Items.empty() && !LoadItems()) {
        // A driver without a model section offers the language's size alone.
        if (driver.CapabilitySection() == -1) {
            return new SDKChoiceOneAsciiC(PageSizeC::LocaleDefaultPageSize());
        }
        return FileDefaultChoice();
    }
    std::vector<SDKAsciiChoiceItemC> items;
    items.reserve(m_Items.size());
    for (const Item& item : m_Items) {
        items.emplace_back(item.text.c_str(), item.width, item.length);
    }
    // m_DefaultText holds its initial Letter name until SetAscii replaces it.
    const SDKAsciiChoiceItemC defaultItem(m_DefaultText.c_str(), 0, 0);
    return new SDKChoiceListAsciiC(std::move(items), defaultItem, GetChoiceModifications());
}

const char* DefaultPageSizeC::GetChoiceText(LONG entry, LONG mask) {
    // The bounds are tested before the index is used; an entry outside them goes to the kit's
    // text.
    if (entry >= 0 && static_cast<size_t>(entry) < m_Items.size() &&
        m_Items[static_cast<size_t>(entry)].custom) {
        return KeepText(TextKind::Choice, m_Items[static_cast<size_t>(entry)].text);
    }
    return SDKTagDefaultPageSizeC::GetChoiceText(entry, mask);
}

void DefaultPageSizeC::SetAscii(const char* text) {
    // One line in the settings files.
    std::string value = text != nullptr ? text : "";
    std::replace(value.begin(), value.end(), '\r', ' ');
    std::replace(value.begin(), value.end(), '\n', ' ');
    SetupProfile().WriteSetupProfileString(pDriver->GetModuleBaseNameText(), "DefaultPageSize",
                                           value.c_str());
    // The base tag receives the caller's text as given, null included, while the members below
    // keep the flattened copy. Marking the file text as read makes FileDefault return this value
    // without reading the profile again.
    SDKTagDefaultPageSizeC::SetAscii(text);
    m_DefaultText = value;
    m_FileDefault = value;
    m_bFileDefaultRead = true;
}
