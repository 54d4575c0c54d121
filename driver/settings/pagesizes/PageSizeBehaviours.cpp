// The page size: the store's list, the sets and the geometry a size gives.
#include "settings/pagesizes/PageSizeBehaviours.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "files/CRegistryKey.h"
#include "helpers/DecimalSeparator.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/IsisRuntime.h"
#include "settings/paper/PaperPathRules.h"
#include "settings/profile/SetupProfileC.h"
#include "tags/values/SDKChoiceListC.h"
#include "tags/values/SDKFormatRational.h"
#include "tags/values/SDKParseRational.h"

namespace PageSizeRules {

// Keeps the page sizes in the registry, offers them as a list and turns the current one into scan
// geometry. The first GetChoice after the start finds the key path, writes the built-in sizes and
// loads m_Entries, which the index, unit and rotation queries then share. Writing, deleting and
// resetting sizes change the registry first and reload m_Entries afterwards. A set or restore runs
// UpdatePageGeometry, which derives the scan area, the rotation tag and the image extent, measured
// against a scanner maximum saved beforehand.
constexpr LONG DefaultMaxCount = 100;
constexpr LONG EnglishUnitedStates = 1033;
constexpr LONG EnglishCanada = 4105;
constexpr LONG PrimaryJapanese = 0x11;
constexpr const char* LetterName = "Letter - 8.5 x 11 in";
constexpr const char* A4Name = "A4 - 210 x 297 mm";
constexpr const char* RotatedText = "(Rotated)";

// The values 2 and 4 are treated as lying across, for the scan orientation as for the data
// orientation.
bool IsAcross(LONG orientation) {
    return orientation == 2 || orientation == 4;
}

// A metric-named built-in size ("A4 ...", "B5 ...", "C6 ..."): unit 2, else 1.
DWORD UnitOfName(const char* name) {
    // name[1] is read only once name[0] has matched, so an empty name is never read past its
    // terminator. The digit tells "A4" (2) from a word such as "Auto" (1).
    const bool metric = (name[0] == 'A' || name[0] == 'B' || name[0] == 'C') &&
                        std::isdigit(static_cast<unsigned char>(name[1])) != 0;
    return metric ? 2 : 1;
}

// A length in inches as whole base units (1/1200 inch), truncated, within 32 bits.
LONG BaseUnitsOf(const SDKRatC& inches) {
    if (inches.Denominator() <= 0) {
        return 0;
    }
    // 17/2 inch gives 17 * 1200 / 2 = 10200. The product is formed in 64 bits, and a negative
    // length ends as 0.
    const std::int64_t units =
        std::int64_t{inches.Numerator()} * PageSizeC::BaseUnitsPerInch / inches.Denominator();
    return static_cast<LONG>(std::clamp<std::int64_t>(units, 0, 0x7FFFFFFF));
}

// The scanner's largest extent along one axis: base units over the largest resolution, no more
// than the extent in inches.
SDKRatC ScannerExtent(LONG units, LONG resolution, const SDKRatC& inches) {
    // Without usable units or resolution the extent in inches is the answer.
    if (units <= 0 || resolution <= 0) {
        return inches;
    }
    const SDKRatC extent(units, resolution);
    // 10200 units at 1200 give 8.5 inches; an extent of 8.4 inches would win over that, while one
    // of zero or less counts as not given.
    return inches > SDKRatC(0) && inches < extent ? inches : extent;
}

}  // namespace PageSizeRules

// ---- the store ----

void PageSizeC::InitRegistryKey() {
    // The path is built once and then kept. SyncStandardPageSizes does nothing without it, so this
    // has to run first.
    if (!m_KeyPath.empty()) {
        return;
    }
    char keyName[MAX_PATH + 1] = {};
    pDriver->GetDriverKeyName(keyName, sizeof keyName);
    m_KeyPath = std::string("Software\\Varkon Electronics Inc.\\") + keyName + "\\PageSize";
}

void PageSizeC::SyncStandardPageSizes() {
    if (m_KeyPath.empty()) {
        return;
    }
    SDK_DRIVERC& driver = *pDriver;
    const SDKCapabilitiesC& limits = driver.Capabilities();
    const SDKRatC maxWidth = PageSizeRules::ScannerExtent(
        limits.m_lMaxWidthPixels, driver.MaxXResolution(), limits.m_MaxWidth);
    const SDKRatC maxLength = PageSizeRules::ScannerExtent(
        limits.m_lMaxLengthPixels, driver.MaxYResolution(), limits.m_MaxLength);
    SDKChoicePtrC builtIn = SDKTagPageSizeC::GetChoice();
    CRegistryKey key;
    // A key that does not open means that nothing is stored, and each valid built-in size is
    // written.
    const bool stored = key.Open(HKEY_CURRENT_USER, m_KeyPath.c_str(), KEY_READ) == ERROR_SUCCESS;
    LONG index = 0;
    // index numbers only the valid names, so a skipped name leaves no gap in the stored order.
    for (LONG position = 0; builtIn && position < builtIn->GetCount(); ++position) {
        const char* text = builtIn->GetAscii(position);
        if (!PageSizes::IsValidName(text)) {
            continue;
        }
        const char* partner = driver.GetRotatedPageSizeName(text);
        PageSizes::StoredPageSize found;
        const bool exists = stored && PageSizes::ReadEntry(key.GetKey(), text, found);
        // A paired size already stored at this place with the same partner is kept without
        // comparing its dimensions; its place in the order still counts.
        if (exists && found.index == index && partner != nullptr && found.hasPartner &&
            found.partner == partner) {
            ++index;
            continue;
        }
        PageSizes::StoredPageSize entry;
        entry.name = text;
        LONG extra = 0;
        // FindAscii returns the packed width and puts the packed length into extra. The scanner's
        // maximum takes the extents worked out above instead, since they come from the device's
        // limits.
        const LONG value = builtIn->FindAscii(text, &extra);
        const bool maximum = strcasecmp(text, SDKScannersMaximumName) == 0;
        entry.width = maximum ? PageSizes::PackRational(maxWidth) : value;
        entry.length = maximum ? PageSizes::PackRational(maxLength) : extra;
        entry.units = PageSizeRules::UnitOfName(text);
        entry.custom = 0;
        // A size wider than the scanner counts as rotated: with a maximum width of 12 inches, 17
        // gives 1 and 12 itself gives 0.
        entry.rotation = maxWidth < PageSizes::UnpackRational(entry.width) ? 1 : 0;
        entry.hasPartner = partner != nullptr;
        entry.partner = partner != nullptr ? partner : "";
        // The number is used up here whether or not the entry is written below.
        entry.index = index++;
        // An entry already stored as it would be written is left as it is.
        if (exists && !found.hasPartner && !entry.hasPartner && found.width == entry.width &&
            found.length == entry.length && found.units == entry.units && found.custom == 0 &&
            found.rotation == entry.rotation && found.index == entry.index) {
            continue;
        }
        PageSizes::WriteEntry(m_KeyPath, entry);
    }
}

bool PageSizeC::LoadPageSizeList() {
    // The list counts as not built until the end, so an empty store leaves GetChoice to write the
    // built-in sizes and load again on the next request.
    m_Entries.clear();
    m_bListBuilt = false;
    std::vector<PageSizes::StoredPageSize> stored = PageSizes::ReadPageSizeList(m_KeyPath);
    if (stored.empty()) {
        return false;
    }
    for (PageSizes::StoredPageSize& item : stored) {
        // Leaving rotated entries out makes positions in m_Entries differ from the stored Index
        // values.
        if (item.rotation != 0 && !m_bRotatedSizesOffered) {
            continue;
        }
        m_Entries.push_back({std::move(item.name), item.width, item.length, item.units, item.custom,
                             item.rotation, item.hasPartner, std::move(item.partner)});
    }
    // The two card sizes are added to the list here without being written to the store. Each pair
    // is a fraction of an inch: 550/254 inch is 55 mm and 910/254 inch is 91 mm.
    const Entry japanese{JapaneseBusinessCard,
                         PageSizes::PackRationalPair(550, 254),
                         PageSizes::PackRationalPair(910, 254),
                         2,
                         0,
                         0,
                         false,
                         {}};
    const Entry western{WesternBusinessCard,
                        PageSizes::PackRationalPair(510, 254),
                        PageSizes::PackRationalPair(890, 254),
                        2,
                        0,
                        0,
                        false,
                        {}};
    // This compares addresses, not text, which works because BusinessCardName returns one of the
    // two constants itself.
    const bool japanFirst = BusinessCardName() == JapaneseBusinessCard;
    m_Entries.push_back(japanFirst ? japanese : western);
    m_Entries.push_back(japanFirst ? western : japanese);
    m_bListBuilt = true;
    return true;
}

bool PageSizeC::ReadCustomPageSize(const char* name, LONG* index, std::string* partner) {
    InitRegistryKey();
    if (!PageSizes::IsValidName(name)) {
        return false;
    }
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, m_KeyPath.c_str(), KEY_READ) != ERROR_SUCCESS) {
        return false;
    }
    PageSizes::StoredPageSize entry;
    // The registry is asked, not m_Entries, so built-in sizes are found as well as custom ones.
    // The outputs are written only after a successful read; on false the caller's values are
    // untouched.
    if (!PageSizes::ReadEntry(key.GetKey(), name, entry)) {
        return false;
    }
    if (index != nullptr) {
        *index = entry.index;
    }
    if (partner != nullptr) {
        *partner = entry.hasPartner ? entry.partner : std::string();
    }
    return true;
}

LONG PageSizeC::WriteCustomPageSize(const char* name, const char* partner, LONG width, LONG length,
                                    DWORD units, BYTE custom, BYTE rotation, LONG index) {
    InitRegistryKey();
    if (name == nullptr || name[0] == '\0') {
        return ERROR_INVALID_PARAMETER;
    }
    // A null partner is allowed and means none; a given one must pass the same check as the name.
    if (!PageSizes::IsValidName(name) || (partner != nullptr && !PageSizes::IsValidName(partner))) {
        return ERROR_INVALID_NAME;
    }
    PageSizes::StoredPageSize entry;
    entry.name = name;
    entry.width = width;
    entry.length = length;
    entry.units = units;
    entry.custom = custom;
    entry.rotation = rotation;
    // -1 appends: with 30 stored entries, numbered from 0, the new one gets 30.
    entry.index = index == -1 ? PageSizes::CountEntries(m_KeyPath) : index;
    entry.hasPartner = partner != nullptr;
    entry.partner = partner != nullptr ? partner : "";
    const LONG result = PageSizes::WriteEntry(m_KeyPath, entry);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    // The reload makes the entry visible to the list; after a failed write the list stays as it
    // was.
    LoadPageSizeList();
    return 0;
}

LONG PageSizeC::DeleteCustomPageSize(const char* name) {
    InitRegistryKey();
    if (!PageSizes::IsValidName(name)) {
        return ERROR_INVALID_NAME;
    }
    // The index has to be read before the key is gone, as it decides below which entries move
    // down. An unreadable or negative one counts as 0.
    LONG deletedIndex = 0;
    if (!ReadCustomPageSize(name, &deletedIndex, nullptr) || deletedIndex < 0) {
        deletedIndex = 0;
    }
    // Copies are needed: the partner's text lies in m_Entries, and name may too when it came from
    // GetEntryName, while the reload below empties that list.
    const char* listedPartner = GetVsPageSize(name);
    const std::string partner = listedPartner != nullptr ? listedPartner : "";
    const std::string deleted = name;
    const LONG result = PageSizes::DeleteKeyTree(m_KeyPath + '\\' + deleted);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, m_KeyPath.c_str(), KEY_READ) == ERROR_SUCCESS) {
        // Closes the gap in the numbering: after index 2 is deleted, entries 3, 4 and 5 become 2,
        // 3 and 4, while 0 and 1 stay. The enumeration position is not the Index value, so each
        // subkey has to be looked at.
        for (DWORD position = 0;; ++position) {
            char child[PageSizes::MaxNameLength + 2] = {};
            DWORD length = sizeof child;
            const LONG found = RegEnumKeyExA(key.GetKey(), position, child, &length, nullptr,
                                             nullptr, nullptr, nullptr);
            // A name too long for the buffer is skipped, so the subkeys after it are still
            // visited.
            if (found == ERROR_MORE_DATA) {
                continue;
            }
            if (found != ERROR_SUCCESS) {
                break;
            }
            CRegistryKey entry;
            DWORD index = 0;
            if (entry.Open(key.GetKey(), child, KEY_READ | KEY_SET_VALUE) == ERROR_SUCCESS &&
                entry.QueryDWORD(&index, "Index") == ERROR_SUCCESS &&
                static_cast<LONG>(index) > deletedIndex) {
                // deletedIndex is never negative, so an index that gets here is at least 1 and the
                // subtraction cannot wrap.
                entry.SetDWORD(index - 1, "Index");
            }
        }
    }
    // The surviving partner would otherwise still name a deleted size. This changes only the
    // registry, so it has to come before the reload.
    if (!partner.empty()) {
        SetVsPageSize(partner.c_str(), nullptr);
    }
    const std::string current = Current();
    LoadPageSizeList();
    if (current == deleted && !m_Entries.empty()) {
        // A deleted current size is replaced by the entry at the deleted index, or by the last
        // one: index 7 with five entries left selects position 4.
        const LONG last = GetCount() - 1;
        SetAscii(m_Entries[static_cast<size_t>(std::min(deletedIndex, last))].name.c_str());
    }
    return 0;
}

LONG PageSizeC::ResetCustomPageSizes() {
    InitRegistryKey();
    const LONG result = PageSizes::DeleteKeyTree(m_KeyPath);
    // A key that was not there is already reset, so it counts as success.
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
        return result;
    }
    m_Entries.clear();
    m_bListBuilt = false;
    // The store is empty now, so this load leaves the list unbuilt and the next GetChoice writes
    // the built-in sizes again.
    LoadPageSizeList();
    SetDefaultOne();
    return 0;
}

LONG PageSizeC::SetVsPageSize(const char* name, const char* partner) {
    InitRegistryKey();
    if (name == nullptr || name[0] == '\0') {
        return ERROR_INVALID_PARAMETER;
    }
    if (!PageSizes::IsValidName(name) || (partner != nullptr && !PageSizes::IsValidName(partner))) {
        return ERROR_INVALID_NAME;
    }
    // Only the registry changes here; GetVsPageSize keeps answering from m_Entries until the next
    // load.
    CRegistryKey key;
    LONG result = key.Open(HKEY_CURRENT_USER, (m_KeyPath + '\\' + name).c_str(), KEY_SET_VALUE);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    if (partner == nullptr) {
        return key.DeleteValue("VsPageSize");
    }
    result = RegSetValueExA(key.GetKey(), "VsPageSize", 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(partner),
                            static_cast<DWORD>(std::strlen(partner)));
    return result;
}

const char* PageSizeC::GetVsPageSize(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const Entry& entry : m_Entries) {
        // The name must match exactly, case included. The returned text lies in m_Entries and
        // holds only until the list is loaded again.
        if (entry.name == name) {
            return entry.hasPartner ? entry.partner.c_str() : nullptr;
        }
    }
    return nullptr;
}

std::string PageSizeC::MakeRotatedName(const char* name) {
    return std::string(name != nullptr ? name : "") + ' ' + Translate(PageSizeRules::RotatedText);
}

// ---- the list offered ----

SDKChoicePtrC PageSizeC::GetChoice() {
    // The store is read (and the built-in sizes written) once the driver has started: the
    // start's own defaults and limits take the model's sizes, which the store begins with.
    if (!m_bListBuilt && !pDriver->IsStarted()) {
        // The model's sizes, with the default page size as their default where it is one of
        // them (the model's own default is read again with its sizes at the start).
        const char* defaultSize = pDriver->DefaultPageSize.SDKTagAsciiC::GetAscii();
        const std::vector<SDKAsciiChoiceItemC>& sizes = pDriver->Capabilities().m_PageSizes;
        if (defaultSize != nullptr &&
            std::any_of(sizes.begin(), sizes.end(), [&](const SDKAsciiChoiceItemC& item) {
                return std::strcmp(item.text, defaultSize) == 0;
            })) {
            pDriver->SetDefaultPageSizeText(defaultSize);
        }
        return SDKTagPageSizeC::GetChoice();
    }
    // The order matters: the sync needs the path, and the load reads what the sync has written.
    if (!m_bListBuilt) {
        InitRegistryKey();
        SyncStandardPageSizes();
        LoadPageSizeList();
    }
    // With nothing in the store to offer, the model's own list serves instead.
    if (m_Entries.empty()) {
        return SDKTagPageSizeC::GetChoice();
    }
    std::vector<SDKAsciiChoiceItemC> items;
    items.reserve(m_Entries.size());
    for (const Entry& entry : m_Entries) {
        items.emplace_back(entry.name.c_str(), entry.width, entry.length);
    }
    std::string wanted;
    // An open business-card chute decides first, then the scan dialog with the language's size,
    // and only then the DefaultPageSize tag.
    if (pDriver->IsBizChuteOpened()) {
        wanted = BusinessCardName();
    } else if (pDriver->IsScanDialogMode()) {
        wanted = LocaleDefaultPageSize();
    } else {
        // The stored default (its checked read would read the settings file on every request).
        const char* defaultSize = pDriver->DefaultPageSize.SDKTagAsciiC::GetAscii();
        wanted = defaultSize != nullptr ? defaultSize : "";
    }
    const auto match = std::find_if(m_Entries.begin(), m_Entries.end(),
                                    [&](const Entry& entry) { return entry.name == wanted; });
    // A wanted size that is not listed makes the first entry the default; position 0 exists, as an
    // empty list has returned above.
    const size_t defaultPosition =
        match != m_Entries.end() ? static_cast<size_t>(match - m_Entries.begin()) : 0;
    // Copied before the vector is moved away in the next statement, after which its items can no
    // longer be relied on.
    const SDKAsciiChoiceItemC defaultItem = items[defaultPosition];
    return new SDKChoiceListAsciiC(std::move(items), defaultItem, GetChoiceModifications());
}

const char* PageSizeC::GetChoiceText(LONG entry, LONG mask) {
    const Entry* listed = EntryAt(entry);
    // A custom name is shown as it was stored, while other entries get the kit's text.
    if (listed != nullptr && listed->custom != 0) {
        return KeepText(TextKind::Choice, listed->name);
    }
    return SDKTagPageSizeC::GetChoiceText(entry, mask);
}

// The queries below share this bounds check: the -1 that FindChoiceIndex and GetCurrentIndex give
// for no match turns into null here, and so into 0, false or an empty size.
const PageSizeC::Entry* PageSizeC::EntryAt(LONG position) const {
    return position >= 0 && position < GetCount() ? &m_Entries[static_cast<size_t>(position)]
                                                  : nullptr;
}

DWORD PageSizeC::GetUnits(LONG position) const {
    const Entry* entry = EntryAt(position);
    return entry != nullptr ? entry->units : 0;
}

bool PageSizeC::IsCustom(LONG position) const {
    const Entry* entry = EntryAt(position);
    return entry != nullptr && entry->custom != 0;
}

bool PageSizeC::IsRotated(LONG position) const {
    const Entry* entry = EntryAt(position);
    return entry != nullptr && entry->rotation != 0;
}

SDKRatC PageSizeC::GetEntryWidth(LONG position) const {
    const Entry* entry = EntryAt(position);
    return entry != nullptr ? PageSizes::UnpackRational(entry->width) : SDKRatC(0, 1);
}

SDKRatC PageSizeC::GetEntryLength(LONG position) const {
    const Entry* entry = EntryAt(position);
    return entry != nullptr ? PageSizes::UnpackRational(entry->length) : SDKRatC(0, 1);
}

const char* PageSizeC::GetEntryName(LONG position) const {
    const Entry* entry = EntryAt(position);
    return entry != nullptr ? entry->name.c_str() : nullptr;
}

LONG PageSizeC::FindChoiceIndex(const char* text) {
    // GetChoice is called for its side effect of loading m_Entries. Before the start it does not
    // load them, and the answer is -1.
    if (!m_bListBuilt) {
        GetChoice();
    }
    for (LONG position = 0; text != nullptr && position < GetCount(); ++position) {
        if (m_Entries[static_cast<size_t>(position)].name == text) {
            return position;
        }
    }
    return -1;
}

LONG PageSizeC::GetCurrentIndex() {
    if (!m_bListBuilt) {
        GetChoice();
    }
    const std::string current = Current();
    for (LONG position = 0; position < GetCount(); ++position) {
        // Case is ignored here, unlike in FindChoiceIndex, and the first match wins.
        if (strcasecmp(m_Entries[static_cast<size_t>(position)].name.c_str(), current.c_str()) ==
            0) {
            return position;
        }
    }
    return -1;
}

LONG PageSizeC::GetMaxCount() {
    // Zero marks the count as not read yet, so a profile value of 0 is read again on each call.
    if (m_lMaxCount == 0) {
        m_lMaxCount = static_cast<LONG>(SetupProfile().GetSetupProfileInt(
            pDriver->GetModuleBaseNameText(), "CustomPageSizeMaxCount",
            PageSizeRules::DefaultMaxCount));
    }
    return m_lMaxCount;
}

bool PageSizeC::IsNameUsed(const char* name) {
    if (name == nullptr) {
        return false;
    }
    if (!m_bListBuilt) {
        GetChoice();
    }
    // A name clashes when it equals either the text itself or its translation, whatever the case.
    const auto same = [&](const char* text) {
        return strcasecmp(name, text) == 0 || strcasecmp(name, Translate(text).c_str()) == 0;
    };
    // The automatic-detection name is taken as well, without being looked up in the list.
    if (same(AutoDetection)) {
        return true;
    }
    // Custom entries are left out, so a name that only a custom size has is not reported as used.
    return std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) {
        return entry.custom == 0 && same(entry.name.c_str());
    });
}

std::string PageSizeC::Current() {
    // Returning a copy lets callers compare the text from before a set with the one after it.
    const char* text = SDKTagAsciiC::GetAscii();
    return text != nullptr ? text : "";
}

const char* PageSizeC::BusinessCardName() {
    // PRIMARYLANGID drops the sublanguage: 0x0411 becomes 0x11, so the test does not depend on the
    // region.
    return PRIMARYLANGID(IsisRuntime::CurrentLanguage()) == PageSizeRules::PrimaryJapanese
               ? JapaneseBusinessCard
               : WesternBusinessCard;
}

const char* PageSizeC::LocaleDefaultPageSize() {
    const LONG language = IsisRuntime::CurrentLanguage();
    // The full identifier is compared, so English alone is not enough: British English (2057) gets
    // A4.
    return language == PageSizeRules::EnglishUnitedStates ||
                   language == PageSizeRules::EnglishCanada
               ? PageSizeRules::LetterName
               : PageSizeRules::A4Name;
}

LONG PageSizeC::DefaultUnit() {
    SDKChoicePtrC choice = GetChoice();
    const char* wanted = choice ? choice->GetAsciiDefault() : nullptr;
    if (wanted == nullptr) {
        return 1;
    }
    // Only a built list holds Units values. Before that, or for an unlisted default, the name
    // decides: "A4 - 210 x 297 mm" gives 2 and "Letter - 8.5 x 11 in" gives 1.
    const LONG position = m_bListBuilt ? FindChoiceIndex(wanted) : -1;
    if (position < 0) {
        return static_cast<LONG>(PageSizeRules::UnitOfName(wanted));
    }
    // A custom size keeps the Units value it was saved with; the tag offers 0 to 2.
    const DWORD unit = GetUnits(position);
    return unit <= 2 ? static_cast<LONG>(unit) : 1;
}

void PageSizeC::SetBusinessCardSize() {
    pDriver->PageSize.SetAscii(BusinessCardName());
}

void PageSizeC::SetToDefaultPageSize() {
    const char* text = pDriver->DefaultPageSize.GetAscii();
    const std::string wanted = text != nullptr ? text : "";
    pDriver->PageSize.SetAscii(wanted.c_str());
}

// ---- sets and geometry ----

// The current size's dimensions from the list offered (the model's list before the store is
// read), exchanged while the scan orientation lies across; the store is not read for them.
void PageSizeC::CurrentDimensions(SDKRatC* width, SDKRatC* length) {
    SDKChoicePtrC choice = m_bListBuilt ? GetChoice() : SDKTagPageSizeC::GetChoice();
    LONG packedLength = 0;
    const LONG packedWidth = choice ? choice->FindAscii(Current().c_str(), &packedLength) : 0;
    SDKRatC w = SDKUnpackRational(packedWidth);
    SDKRatC l = SDKUnpackRational(packedLength);
    // Even orientations exchange the sides: 8.5 x 11 inches comes back as 11 x 8.5. Without a list
    // both packed values are 0.
    if (pDriver->ScanOrientation.GetLong(0) % 2 == 0) {
        std::swap(w, l);
    }
    *width = w;
    *length = l;
}

void PageSizeC::SaveScannerMaximum() {
    // Both callers test m_bMaximumSaved first, so the limits are taken once and serve as a fixed
    // baseline for later page sizes.
    const SDKCapabilitiesC& limits = pDriver->Capabilities();
    m_lSavedWidthUnits = limits.m_lMaxWidthPixels;
    m_lSavedLengthUnits = limits.m_lMaxLengthPixels;
    m_SavedWidth = limits.m_MaxWidth;
    m_SavedLength = limits.m_MaxLength;
    m_bMaximumSaved = true;
}

void PageSizeC::SetAscii(const char* text) {
    if (!m_bMaximumSaved) {
        SaveScannerMaximum();
    }
    const std::string before = Current();
    SDKTagPageSizeC::SetAscii(text);
    // The preference is dropped only for a different text, but the geometry is updated even for
    // the same one; TagSpreadSize relies on that when it sets the size again.
    if (Current() != before) {
        PaperPath::ClearPreference(*pDriver);
    }
    UpdatePageGeometry();
}

void PageSizeC::RestoreValue() {
    const std::string before = Current();
    SDKTagPageSizeC::RestoreValue();
    if (Current() != before) {
        PaperPath::ClearPreference(*pDriver);
    }
    UpdatePageGeometry();
}

void PageSizeC::UpdatePageGeometry() {
    SDK_DRIVERC& driver = *pDriver;
    ApplyPageSize();
    SDKRatC width;
    SDKRatC length;
    CurrentDimensions(&width, &length);
    // TagRotationPageC::SetLong selects a rotation only while following is on, so it is switched
    // off before the rotation tag is set below; otherwise that set could change the page size
    // again.
    driver.SetRotationFollow(false);
    if (driver.OptionUnit.HasRotationUnit()) {
        const LONG rotation = IsRotated(GetCurrentIndex()) ? 1 : 0;
        driver.TagRotationPage.UserSetLong(0, rotation);
        // This runs after ApplyPageSize and so decides the scan area while the unit is installed,
        // using the tag's rotation as it stands, not flipped for the scan orientation.
        SetScanArea(width, length, driver.TagRotationPage.GetLong(0) != 0);
    } else {
        driver.TagRotationPage.UserSetLong(0, 0);
    }
    // The exchange comes after the scan area is set, so that only the image extent follows the
    // data orientation.
    if (PageSizeRules::IsAcross(driver.DataOrientation.GetLong(0))) {
        std::swap(width, length);
    }
    driver.UserSetRationalAllWindows(&driver.ImageWidthInch, 0, width, 0);
    driver.UserSetRationalAllWindows(&driver.ImageLengthInch, 0, length, 0);
}

void PageSizeC::ApplyPageSize() {
    SDK_DRIVERC& driver = *pDriver;
    SDKRatC width;
    SDKRatC length;
    CurrentDimensions(&width, &length);
    bool rotated = driver.TagRotationPage.GetLong(0) != 0;
    // CurrentDimensions has already exchanged the sides when the scan lies across, so the flag is
    // flipped to match: an upright 8.5 x 11 page arrives as 11 x 8.5 and, without a reference
    // page, SetScanArea turns it back into 8.5 x 11.
    if (driver.OptionUnit.HasRotationUnit() &&
        PageSizeRules::IsAcross(driver.ScanOrientation.GetLong(0))) {
        rotated = !rotated;
    }
    SetScanArea(width, length, rotated);
}

// The page's extent is compared with the saved maximum in the same unit, base units (1/1200
// inch): a page longer than the scanner's own maximum raises the maximum at any resolution.
void PageSizeC::SetScanArea(const SDKRatC& width, const SDKRatC& length, bool rotated) {
    if (!m_bMaximumSaved) {
        SaveScannerMaximum();
    }
    SDK_DRIVERC& driver = *pDriver;
    const LONG widthUnits = PageSizeRules::BaseUnitsOf(width);
    const LONG lengthUnits = PageSizeRules::BaseUnitsOf(length);
    SDKRatC referenceWidth;
    SDKRatC referenceLength;
    // A null name asks the driver for a reference page. When there is one, its dimensions become
    // the page and ScaleForward and ScaleBackward convert to and from it; otherwise the given size
    // is the page and they return values unchanged.
    m_bScaling = driver.GetPageSizeDimensions(nullptr, &referenceWidth, &referenceLength);
    if (m_bScaling) {
        m_PageWidth = referenceWidth;
        m_PageLength = referenceLength;
    }
    // For a rotated page the scanner's two axes change places before the comparison.
    const LONG savedAcross = rotated ? m_lSavedLengthUnits : m_lSavedWidthUnits;
    const LONG savedAlong = rotated ? m_lSavedWidthUnits : m_lSavedLengthUnits;
    // The larger extent wins: against a saved 16800 units, a 17-inch page (20400) raises the
    // maximum and an 11-inch one (13200) leaves it. Starting from the saved value each time keeps
    // one long page from affecting the next size.
    m_lMaxWidthUnits = std::max(savedAcross, widthUnits);
    m_lMaxLengthUnits = std::max(savedAlong, lengthUnits);
    if (!m_bScaling) {
        m_PageWidth = rotated ? length : width;
        m_PageLength = rotated ? width : length;
    }
}

SDKRatC PageSizeC::ScaleForward(const SDKRatC& value) {
    if (!m_bScaling) {
        return value;
    }
    SDKRatC width;
    SDKRatC length;
    CurrentDimensions(&width, &length);
    // When the scan lies across, CurrentDimensions has exchanged the sides, so its length is the
    // page's own width. With a page width of 17 and a size of 8.5, a value of 2 becomes 4. A zero
    // size returns the value as it is, which avoids dividing by zero.
    const SDKRatC size =
        PageSizeRules::IsAcross(pDriver->ScanOrientation.GetLong(0)) ? length : width;
    return size == SDKRatC(0) ? value : value * m_PageWidth / size;
}

SDKRatC PageSizeC::ScaleBackward(const SDKRatC& value) {
    // The inverse of ScaleForward divides by m_PageWidth, so that is the value tested for zero: 4
    // * 8.5 / 17 gives 2 again.
    if (!m_bScaling || m_PageWidth == SDKRatC(0)) {
        return value;
    }
    SDKRatC width;
    SDKRatC length;
    CurrentDimensions(&width, &length);
    const SDKRatC size =
        PageSizeRules::IsAcross(pDriver->ScanOrientation.GetLong(0)) ? length : width;
    return value * size / m_PageWidth;
}

void PageSizeC::GetScannerMaximum(SDKRatC* width, SDKRatC* length) {
    // The answer is the page SetScanArea last recorded, turned for the data orientation, not the
    // device's limits. Either pointer may be null.
    const bool across = PageSizeRules::IsAcross(pDriver->DataOrientation.GetLong(0));
    if (width != nullptr) {
        *width = across ? m_PageLength : m_PageWidth;
    }
    if (length != nullptr) {
        *length = across ? m_PageWidth : m_PageLength;
    }
}

bool PageSizeC::SelectRotation(bool wanted) {
    const LONG position = GetCurrentIndex();
    // An unlisted current size, or one that already lies as wanted, is no change and gives false.
    if (position < 0 || IsRotated(position) == wanted) {
        return false;
    }
    const Entry& current = m_Entries[static_cast<size_t>(position)];
    std::string target;
    // A recorded partner is taken by its name. Without one, the first entry in list order that
    // lies the wanted way is chosen, whatever its dimensions.
    if (current.hasPartner) {
        target = current.partner;
    } else {
        const auto match = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) {
            return (e.rotation != 0) == wanted;
        });
        if (match == m_Entries.end()) {
            return false;
        }
        target = match->name;
    }
    pDriver->PageSize.SetAscii(target.c_str());
    return true;
}

// ---- the dialog's buttons ----

bool AddPageSizeEnabledC::IsEnabled() {
    PageSizeC& pageSize = pDriver->PageSize;
    SDKChoicePtrC choice = pageSize.PageSizeC::GetChoice();
    const LONG offered = choice ? choice->GetCount() : 0;
    // The count covers the built-in sizes and the two cards as well as custom ones: with a maximum
    // of 100, 99 entries still allow an addition and 100 do not.
    return offered < pageSize.GetMaxCount();
}

SDKChoicePtrC AddPageSizeEnabledC::GetChoice() {
    return new SDKChoiceListLongC({0, 1}, 0, GetChoiceModifications());
}

bool DeletePageSizeEnabledC::IsEnabled() {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.TagAutoSize.GetLong(0) == 1) {
        return false;
    }
    const char* current = driver.PageSize.SDKTagAsciiC::GetAscii();
    // The scanner's maximum is refused by name before the custom flag is looked at. An unlisted
    // size gives index -1, which IsCustom answers with false.
    if (current != nullptr && strcasecmp(current, SDKScannersMaximumName) == 0) {
        return false;
    }
    return driver.PageSize.IsCustom(driver.PageSize.GetCurrentIndex());
}

SDKChoicePtrC DeletePageSizeEnabledC::GetChoice() {
    return new SDKChoiceListLongC({0, 1}, 0, GetChoiceModifications());
}

// ---- the custom size's dimensions ----

template <size_t Position, bool Across>
SDKRatC CustomPageDimensionC<Position, Across>::Resolution() {
    SDK_DRIVERC& driver = *this->pDriver;
    // The width is measured with the X resolution and the length with the Y resolution.
    return Across ? driver.XResolution.GetRational(0) : driver.YResolution.GetRational(0);
}

template <size_t Position, bool Across>
void CustomPageDimensionC<Position, Across>::SetLimits(const CustomPageSizeLimits& limits) {
    // Limits given here hold for later sets; without them SetRational asks the driver each time.
    m_Limits = limits;
    m_bLimited = true;
}

template <size_t Position, bool Across>
void CustomPageDimensionC<Position, Across>::SetRational(LONG element, const SDKRatC& value) {
    if (!m_bLimited) {
        CustomPageSizeLimits width;
        CustomPageSizeLimits length;
        this->pDriver->GetCustomPageSizeLimits(&width, &length);
        m_Limits = Across ? width : length;
    }
    SDKRatC held = value;
    // std::clamp requires that the minimum does not exceed the maximum, and a maximum of zero or
    // less is taken as no limit. With limits of 2 and 12, a value of 14 is held as 12.
    if (m_Limits.maximum > SDKRatC(0) && m_Limits.minimum <= m_Limits.maximum) {
        held = std::clamp(held, m_Limits.minimum, m_Limits.maximum);
    }
    SDKTagRatC::SetRational(element, held);
}

template <size_t Position, bool Across>
const char* CustomPageDimensionC<Position, Across>::GetValueText(LONG element, LONG) {
    SDK_DRIVERC& driver = *this->pDriver;
    constexpr auto ValueText = SDKTagBaseC::TextKind::Value;
    SDKTagBaseC& member = *this;
    const SDKRatC value = member.GetRational(element);
    const LONG unit = driver.Units.GetLong(0);
    // Pixels are shown as a whole number, so no decimal sign has to be localised: 8.5 inches at
    // 300 per inch gives 2550.
    if (unit == SDKUnitPixels) {
        return this->KeepText(ValueText, std::to_string((value * Resolution()).ToLong()));
    }
    std::string text = SDKFormatRational(value, unit);
    // DecimalPointToLocale edits its text in place, so it gets a writable copy with a terminator.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    DecimalPointToLocale(buffer.data(), IsisRuntime::CurrentLanguage());
    return this->KeepText(ValueText, buffer.data());
}

template <size_t Position, bool Across>
void CustomPageDimensionC<Position, Across>::SetValueText(const char* text, LONG element) {
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    std::vector<char> buffer(text, text + std::strlen(text));
    buffer.push_back('\0');
    // The locale's decimal sign is turned back before parsing, the reverse of GetValueText. The
    // parsed value then goes through SetRational and its limits.
    DecimalPointFromLocale(buffer.data(), IsisRuntime::CurrentLanguage());
    SDK_DRIVERC& driver = *this->pDriver;
    SDKTagBaseC& member = *this;
    member.SetRational(element,
                       SDKParseRational(buffer.data(), driver.Units.GetLong(0), Resolution()));
}

// The template's bodies stand in this source file, so other sources can link only the
// instantiations named here; a further dimension needs its own line.
template class CustomPageDimensionC<168, true>;
template class CustomPageDimensionC<169, false>;

// ---- the driver's page-size dialog ----

LONG SDK_DRIVERC::RunPageSizeDialog(HWND) {
    NotAvailable("PAGESIZEDIALOG");
}

LONG SDK_DRIVERC::GetCustomPageSizeLimits(CustomPageSizeLimits* width,
                                          CustomPageSizeLimits* length) {
    // The device's own limits serve as those of a custom size, and either output may be null.
    const SDKCapabilitiesC& limits = Capabilities();
    if (width != nullptr) {
        *width = {limits.m_MinWidth, limits.m_MaxWidth};
    }
    if (length != nullptr) {
        *length = {limits.m_MinLength, limits.m_MaxLength};
    }
    return 0;
}

LONG SDK_DRIVERC::AdjustCustomPageSize(SDKRatC*, SDKRatC*) {
    return 0;
}
