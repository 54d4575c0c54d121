// The tag base class: kit defaults, the index table, the Window tag rule, the value cache and
// setting the defaults of every value set.
#include "tags/SDKTagBaseC.h"

#include <cstdint>
#include <optional>

#include "base/CheckedArithmetic.h"
#include "runtime/KitText.h"
#include "debuglog/SDKDebugLogC.h"
#include "tags/ForEachIndexCombination.h"
#include "tags/TagDriverLink.h"

namespace {

// Raises the driver's bulk-setting flag for a scope and puts back what it was.
class BulkSettingScope {
public:
    // Supplies the behaviour a tag has before its class replaces anything, together with the
    // machinery that does not depend on the value type. BuildIndexTable must run first: the table
    // it makes drives GetVersionIndex and the walk in SetDefault, and its per-window flag,
    // combined with the Window tag's current value, decides IsBothSides and IsLocked. Driver state
    // is fetched through TagDriverLink behind null tests, so a tag without a driver still answers.
    // SetDefault raises the bulk-setting flag for its whole walk through this scope class.
    explicit BulkSettingScope(SDKDriverBaseC* driver) : m_pDriver(driver) {
        if (m_pDriver != nullptr) {
            m_bWasOn = TagDriverLink::IsBulkSetting(m_pDriver);
            TagDriverLink::SetBulkSetting(m_pDriver, true);
        }
    }
    // Puts back the saved state instead of clearing the flag, so an inner scope that ends leaves
    // an outer one still in force.
    ~BulkSettingScope() {
        if (m_pDriver != nullptr) {
            TagDriverLink::SetBulkSetting(m_pDriver, m_bWasOn);
        }
    }
    BulkSettingScope(const BulkSettingScope&) = delete;
    BulkSettingScope& operator=(const BulkSettingScope&) = delete;

private:
    SDKDriverBaseC* m_pDriver;
    bool m_bWasOn = false;
};

// The element number as the choices read it: 16 bits, so -1, -2 and -3 arrive as their codes.
LONG AsChoiceIndex(LONG element) {
    // For example, -1 becomes 65535 (0xFFFF) and -2 becomes 65534 (0xFFFE), while 0 to 65535 pass
    // unchanged.
    return static_cast<LONG>(static_cast<WORD>(element));
}

}  // namespace

// ---- Kit defaults, in slot order ----

void SDKTagBaseC::Initialize() {
    ReportBadCall("bad; called SDKTagC Initialize\n");
}

void SDKTagBaseC::CreateCopy() {}

void SDKTagBaseC::DeleteCopy() {}

LONG SDKTagBaseC::GetType() {
    ReportBadCall("bad; called SDKTagC GetType\n");
    return SDKTagTypeLong;
}

WORD SDKTagBaseC::GetTagID() {
    return 0;
}

LONG SDKTagBaseC::GetShortTagID() {
    // Goes through the virtual call, so replacing GetTagID changes this number as well.
    return GetTagID();
}

bool SDKTagBaseC::IsSaveable() {
    // A tag reached by name only has number 0 and is therefore not saved unless its class says
    // otherwise.
    return GetTagID() != 0;
}

bool SDKTagBaseC::IsSticky() {
    return true;
}

bool SDKTagBaseC::IsEnabled() {
    return true;
}

bool SDKTagBaseC::IsCacheable() {
    return false;
}

bool SDKTagBaseC::IsVisible() {
    return true;
}

bool SDKTagBaseC::IsBothSides() {
    SDKTagBaseC* window = DriverWindowTag();
    // Tests the tag's own kind as well as the Window value: a tag with one set for all windows is
    // not at both sides even when the Window tag stands at 0.
    return m_bPerWindow && window != nullptr && window->GetLong(0) == 0;
}

bool SDKTagBaseC::IsLocked() {
    SDKTagBaseC* window = DriverWindowTag();
    // The mirror of IsBothSides, as the two ask for opposite per-window flags. With the Window tag
    // at 1, a tag without per-window values is locked and a per-window tag stays open; at 0
    // neither is locked. No driver or no Window tag means unlocked.
    return !m_bPerWindow && window != nullptr && window->GetLong(0) != 0;
}

SDKChoicePtrC SDKTagBaseC::GetChoice() {
    ReportBadCall("bad; called SDKTagC::GetChoice");
    return SDKChoicePtrC();
}

SDKChoicePtrC SDKTagBaseC::GetDisabledChoice() {
    ReportBadCall("bad; called SDKTagBAaseC::GetDisabledChoice\n");
    return SDKChoicePtrC();
}

LONG SDKTagBaseC::GetLong(LONG) {
    ReportBadCall("bad; called SDKTagC GetLong\n");
    return 1;
}

void SDKTagBaseC::SetLong(LONG, LONG) {
    ReportBadCall("bad; called SDKTagC SetLong\n");
}

LONG SDKTagBaseC::GetLongCheck(LONG, bool) {
    ReportBadCall("bad; called SDKTagC GetLongCheck\n");
    return 1;
}

void SDKTagBaseC::SetLongCheck(LONG, LONG) {
    ReportBadCall("bad; called SDKTagC SetLongCheck\n");
}

LONG SDKTagBaseC::GetDisabledLong() {
    return 0;
}

LONG SDKTagBaseC::GetLongDefault(LONG element) {
    // Needs a subclass that supplies GetChoice, since the kit default answers an empty pointer.
    return GetChoice()->GetLongDefault(AsChoiceIndex(element));
}

void SDKTagBaseC::UserSetLong(LONG element, LONG value) {
    // The LONG form passes straight on to the virtual SetLong, so a class that stores LONG values
    // need not replace it; the text and rational forms have no such fallback and only report.
    SetLong(element, value);
}

LONG SDKTagBaseC::UserGetLong(LONG element) {
    return GetLong(element);
}

LONG SDKTagBaseC::DriverGetLong(LONG) {
    ReportBadCall("bad; called SDKTagBaseC::DriverGetLong");
    return 0;
}

const char* SDKTagBaseC::GetAscii() {
    ReportBadCall("bad; called SDKTagBaseC GetAscii\n");
    return "bad";
}

void SDKTagBaseC::SetAscii(const char*) {
    ReportBadCall("bad; called SDKTagBase SetAscii\n");
}

const char* SDKTagBaseC::GetAsciiCheck(bool) {
    ReportBadCall("bad; called SDKTagBaseC GetAsciiCheck\n");
    return "bad";
}

void SDKTagBaseC::SetAsciiCheck(const char*) {
    ReportBadCall("bad; called SDKTagBase SetAsciiCheck\n");
}

const char* SDKTagBaseC::GetDisabledAscii() {
    return "bad; called SDKTagBaseC::GetDisabledAscii";
}

void SDKTagBaseC::GetAsciiDefault(LONG size, char* buffer) {
    if (buffer == nullptr) {
        throw PIX_ERR_PARAM;
    }
    // The local keeps the choice alive until its text has been copied into the buffer.
    SDKChoicePtrC choice = GetChoice();
    SDKStrCopyN(buffer, choice->GetAsciiDefault(), static_cast<WORD>(size));
}

void SDKTagBaseC::UserSetAscii(const char*) {
    ReportBadCall("bad; called SKDTagBase::UserSetAscii\n");
}

const char* SDKTagBaseC::UserGetAscii() {
    ReportBadCall("bad; called SDKTagBaseC::UserGetAscii\n");
    return "bad";
}

const char* SDKTagBaseC::DriverGetAscii() {
    ReportBadCall("bad; called SDKTagBaseC::DriverGetAscii\n");
    return "bad";
}

SDKRatC SDKTagBaseC::GetRational(LONG) {
    ReportBadCall("bad; called SDKTagC GetRational\n");
    return SDKRatC(1, 1);
}

void SDKTagBaseC::SetRational(LONG, const SDKRatC&) {
    ReportBadCall("bad; called SDKTagC SetRational\n");
}

SDKRatC SDKTagBaseC::GetRationalCheck(LONG, bool) {
    ReportBadCall("bad; called SDKTagC GetRational\n");
    return SDKRatC(1, 1);
}

void SDKTagBaseC::SetRationalCheck(LONG, const SDKRatC&) {
    ReportBadCall("bad; called SDKTagC SetRational\n");
}

SDKRatC SDKTagBaseC::GetDisabledRational() {
    return SDKRatC(0, 1);
}

SDKRatC SDKTagBaseC::GetRationalDefault(LONG element) {
    return GetChoice()->GetRationalDefault(AsChoiceIndex(element));
}

void SDKTagBaseC::UserSetRational(LONG, const SDKRatC&) {
    ReportBadCall("bad; called SKDTagBase::UserSetRational\n");
}

SDKRatC SDKTagBaseC::UserGetRational(LONG) {
    ReportBadCall("bad; called SDKTagBaseC::UserGetRational\n");
    return SDKRatC(0, 1);
}

SDKRatC SDKTagBaseC::DriverGetRational(LONG) {
    ReportBadCall("bad; called SDKTagBaseC::DriverGetRational\n");
    return SDKRatC(0, 1);
}

void SDKTagBaseC::SetDefaultOne() {
    ReportBadCall("bad; called SDKTagC SetDefaultOne\n");
}

// An error on the way leaves the value sets set so far and is only logged: setting defaults
// never fails the caller.
void SDKTagBaseC::SetDefault() {
    // Declared outside the try block so that the flag stays up while an error unwinds the walk and
    // its index tags are put back, and drops only when this method ends.
    BulkSettingScope bulkSetting(m_pDriver);
    try {
        // Goes through the virtual SetDefaultOne once per index combination, with the index tags
        // already standing on the value set to fill.
        ForEachIndexCombination(*this, [this] { SetDefaultOne(); });
    } catch (LONG code) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "save failed (%s, error %d)", GetName(),
                      static_cast<int>(code));
    }
}

LONG SDKTagBaseC::GetDefaultLength() {
    return GetChoice()->GetDefaultCount();
}

const char* SDKTagBaseC::GetName() {
    return "bad; from SDKTagBaseC\n";
}

void SDKTagBaseC::SetValueText(const char* text, LONG element) {
    // Mask 0 addresses the whole value, not a bit field.
    SetValueTextEx(0, text, element);
}

LONG SDKTagBaseC::GetTwainInfo() {
    return 0;
}

void SDKTagBaseC::SaveValue() {
    ReportBadCall("bad; called SDKTagBaseC\n");
}

void SDKTagBaseC::RestoreValue() {
    ReportBadCall("bad; called SDKTagBaseC\n");
}

void SDKTagBaseC::FlushValue() {
    ReportBadCall("bad; called SDKTagBaseC\n");
}

LONG SDKTagBaseC::GetLength() {
    ReportBadCall("bad; called SDKTagC GetLength\n");
    return 1;
}

void SDKTagBaseC::SetLength(LONG) {
    ReportBadCall("bad: called SDKTagC SetLength\n");
}

const char* const* SDKTagBaseC::GetIndexTags(LONG* count) {
    // The count of 0 leads to an empty index table and a single value set, which suits a tag that
    // holds one setting for everything.
    if (count != nullptr) {
        *count = 0;
    }
    return nullptr;
}

// The first index tag varies fastest. An index tag whose value lies outside the range it had
// at set-up selects no value set: PIX_ERR_PARAM.
LONG SDKTagBaseC::GetVersionIndex() {
    // Works as a mixed-radix number. With a first tag from -1 to 1 and a second from 0 to 2, the
    // values 1 and 2 give offsets 2 and 2, so the result is 2 * 1 + 2 * 3 = 8, the last of nine
    // sets. Without index tags it is 0.
    LONG versionIndex = 0;
    LONG stride = 1;
    for (const SDKTagIndexC& entry : m_IndexTable) {
        // Subtracts in 64 bits because two LONG values far apart would overflow before the range
        // test could refuse them.
        const std::int64_t offset = std::int64_t{entry.tag->GetLong(0)} - entry.first;
        if (offset < 0 || offset >= entry.range) {
            throw PIX_ERR_PARAM;
        }
        versionIndex += static_cast<LONG>(offset) * stride;
        // Cannot overflow, since BuildIndexTable refused any table whose product of ranges does
        // not fit a LONG.
        stride *= entry.range;
    }
    return versionIndex;
}

DWORD SDKTagBaseC::GetTextColor() {
    return SDKControlOwnColor;
}

DWORD SDKTagBaseC::GetBackColor() {
    return SDKControlOwnColor;
}

LONG SDKTagBaseC::GetLinkedControlID(LONG) {
    return 0;
}

void SDKTagBaseC::SetDialogWindow(HWND) {}

bool SDKTagBaseC::NeedsRefresh() {
    return true;
}

// ---- Non-virtual members ----

LONG SDKTagBaseC::SetLongAll(LONG value) {
    // The length is read once, before the first write, and each element goes through the virtual
    // SetLong with whatever an override adds to it.
    const LONG count = GetLength();
    for (LONG element = 0; element < count; ++element) {
        SetLong(element, value);
    }
    return count;
}

LONG SDKTagBaseC::SetRationalAll(const SDKRatC& value) {
    const LONG count = GetLength();
    for (LONG element = 0; element < count; ++element) {
        SetRational(element, value);
    }
    return count;
}

const SDKTagIndexC& SDKTagBaseC::GetIndexEntry(LONG position) const {
    if (position < 0 || position >= GetIndexTagCount()) {
        throw PIX_ERR_PARAM;
    }
    return m_IndexTable[static_cast<size_t>(position)];
}

void SDKTagBaseC::SetValueCacheOn(bool on) {
    m_bCacheOn = on;
    if (on) {
        // Drops a value left from an earlier use, so the next cached read fetches afresh.
        // Switching off needs no such step, as switching on again clears it.
        m_bCacheValid = false;
    }
}

// Builds the table aside and takes it over only when every index tag was found and offers at
// least one value, so that a failed set-up leaves the tag as it was.
void SDKTagBaseC::BuildIndexTable() {
    LONG count = 0;
    const char* const* names = GetIndexTags(&count);
    // Names without a driver cannot be looked up, whereas a tag with no index tags may be set up
    // without one.
    if (count < 0 || (count > 0 && (names == nullptr || m_pDriver == nullptr))) {
        throw PIX_ERR_SOFTWARE;
    }
    std::vector<SDKTagIndexC> table;
    std::int64_t valueSets = 1;
    bool perWindow = false;
    for (LONG position = 0; position < count; ++position) {
        SDKTagBaseC* indexTag = TagDriverLink::TagByName(m_pDriver, names[position]);
        SDKChoicePtrC choice = indexTag->GetChoice();
        const LONG first = choice->GetLong(0xFFFF);
        // Measures the span between the lowest and highest value, both included, not the number of
        // entries: -1 to 1 gives 3, and a list of 0, 100 and 200 gives 201. GetVersionIndex relies
        // on this, as it uses the distance from the first value directly as a position.
        const std::int64_t range = std::int64_t{choice->GetLong(0xFFFE)} - first + 1;
        // Every combination of index values must be countable in a LONG.
        const std::optional<LONG> combinations = tovex::base::TryMultiply<LONG>(valueSets, range);
        // An empty result means the product left the LONG range; a range below 1 means the
        // choice's ends enclose no value.
        if (range < 1 || !combinations) {
            SDKDebugPrint(SDK_DEBUG_UNKNOWN, "bad; index tag %s of %s offers no usable range",
                          names[position], GetName());
            throw PIX_ERR_SOFTWARE;
        }
        valueSets = *combinations;
        table.push_back({static_cast<LONG>(range), first, choice->GetCount(), indexTag});
        // Judged by tag number at set-up, wherever the tag stands in the list. A Window tag that
        // answers 0 at that moment, as on a model without back sides, does not make this tag
        // per-window.
        perWindow = perWindow || indexTag->GetTagID() == SDKWindowTagId;
    }
    // The checks are over, so the table, the set count and the per-window flag change together.
    m_IndexTable = std::move(table);
    m_iIndexMax = static_cast<LONG>(valueSets);
    m_bPerWindow = perWindow;
}

LONG SDKTagBaseC::CachedDriverLong(LONG element) {
    if (!m_bCacheValid) {
        // Fetched before the flag is raised, so a read that throws leaves the cache invalid and
        // the next call tries again. One value is kept per tag: the element matters only to the
        // call that fetches.
        m_lCachedValue = DriverGetLong(element);
        m_bCacheValid = true;
    }
    return m_lCachedValue;
}

bool SDKTagBaseC::IsBulkSettingOn() const {
    return m_pDriver != nullptr && TagDriverLink::IsBulkSetting(m_pDriver);
}

bool SDKTagBaseC::IsOnScanThread() const {
    return m_pDriver != nullptr && TagDriverLink::IsScanThread(m_pDriver);
}

bool SDKTagBaseC::UsesWorkingCopy() const {
    // The first test also proves the driver pointer non-null, so this order has to stay.
    return IsOnScanThread() && TagDriverLink::IsScanThreadRunning(m_pDriver);
}

SDKTagBaseC* SDKTagBaseC::DriverWindowTag() const {
    // Null covers a missing driver, and IsBothSides and IsLocked test for it before they read the
    // side.
    return m_pDriver != nullptr ? TagDriverLink::WindowTag(m_pDriver) : nullptr;
}

void SDKTagBaseC::ReportBadCall(const char* text) {
    // Passed as an argument and not as the format, so a percent sign in the text prints as it is.
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "%s", text);
}
