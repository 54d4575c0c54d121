// The ASCII setting tag: storage access, the checked read and write, defaults and choice
// modifications.
#include "tags/SDKTagAsciiC.h"

#include <cstring>

#include "tags/IndexTagRestorer.h"
#include "tags/values/SDKChoiceAnyC.h"
#include "tags/values/SDKChoiceOneC.h"

// Serves a text setting in layers. GetAscii and SetAscii touch element 0 directly, while the
// checked pair first weighs the enabled state, the addressed side and, for reads, the choice list,
// and then goes through UserGetAscii and UserSetAscii. Choice modifications sit in a separate
// list.
SDKTagAsciiC::~SDKTagAsciiC() = default;

LONG SDKTagAsciiC::GetType() {
    return SDKTagTypeAscii;
}

SDKChoicePtrC SDKTagAsciiC::GetChoice() {
    return new SDKChoiceAnyAsciiC(this, UserGetAscii(), 1);
}

SDKChoicePtrC SDKTagAsciiC::GetDisabledChoice() {
    return new SDKChoiceOneAsciiC(GetDisabledAscii());
}

const char* SDKTagAsciiC::GetAscii() {
    return StoredElement(0);
}

void SDKTagAsciiC::SetAscii(const char* text) {
    StoredElement(0) = text;
}

const char* SDKTagAsciiC::GetAsciiCheck(bool driverRead) {
    // DriverGetAscii calls back with driverRead true, which fails this test and so ends the detour
    // after one round.
    if (IsOnScanThread() && !driverRead) {
        return DriverGetAscii();
    }
    // Bulk setting lifts the enabled test, here as in SetAsciiCheck.
    if (!IsBulkSettingOn() && !IsEnabled()) {
        return GetDisabledAscii();
    }
    const char* text = ReadUserText();
    if (text == nullptr) {
        text = "";
    }
    SDKChoicePtrC choice = GetChoice();
    // Other kinds of choice do not enumerate their texts, so the stored text passes unchecked.
    if (!choice || choice->GetFlags() != SDKChoiceFlagList) {
        return text;
    }
    for (LONG index = choice->GetCount() - 1; index >= 0; --index) {
        if (std::strcmp(choice->GetAscii(index), text) == 0) {
            return text;
        }
    }
    const char* defaultText = choice->GetAsciiDefault();
    // Copied into the member because the choice is released on return, and the caller still needs
    // a valid pointer.
    m_CheckedDefaultText = defaultText != nullptr ? defaultText : "";
    return m_CheckedDefaultText.c_str();
}

// Unlike the rational form, the bulk-setting flag does not spare a tag at both sides its
// two-sided write.
void SDKTagAsciiC::SetAsciiCheck(const char* text) {
    if (!IsBulkSettingOn() && !IsEnabled()) {
        return;
    }
    if (!IsBothSides()) {
        UserSetAscii(text);
        return;
    }
    // The base rule reports both sides only when a Window tag exists, so the pointer is used
    // without a test.
    IndexTagRestorer window(DriverWindowTag());
    // With 1 and then -1 selected, each UserSetAscii call reaches one side's value set; left at 0,
    // it would not name a side.
    DriverWindowTag()->SetLong(0, 1);
    UserSetAscii(text);
    DriverWindowTag()->SetLong(0, -1);
    UserSetAscii(text);
    window.Restore();
}

const char* SDKTagAsciiC::GetDisabledAscii() {
    return GetDisabledValue();
}

const char* SDKTagAsciiC::DriverGetAscii() {
    return GetAsciiCheck(true);
}

void SDKTagAsciiC::SetDefaultOne() {
    SDKChoicePtrC choice = GetChoice();
    SetAscii(choice->GetAsciiDefault());
}

LONG SDKTagAsciiC::GetLength() {
    // Counts the terminator: "abc" gives 4 and an empty text gives 1.
    return static_cast<LONG>(std::strlen(GetAscii()) + 1);
}

const char* SDKTagAsciiC::GetDisabledValue() {
    // Without an override this text reaches both the checked read of a disabled tag and the
    // disabled choice.
    return "bad; called SDKTagAsciiC::GetDisabledValue";
}

void SDKTagAsciiC::AddExcludedChoice(const char* text) {
    Modifications().AddExcluded(ItemOf(text));
}

void SDKTagAsciiC::RemoveExcludedChoice(const char* text) {
    Modifications().RemoveExcluded(ItemOf(text));
}

void SDKTagAsciiC::ClearExcludedChoices() {
    Modifications().ClearExcluded();
}

void SDKTagAsciiC::AddAllowedChoice(const char* text) {
    Modifications().AddAllowed(ItemOf(text));
}

void SDKTagAsciiC::RemoveAllowedChoice(const char* text) {
    Modifications().RemoveAllowed(ItemOf(text));
}

void SDKTagAsciiC::ClearAllowedChoices() {
    Modifications().ClearAllowed();
}

CNodeListManager<SDKAsciiChoiceItemC>& SDKTagAsciiC::Modifications() {
    // Made on first use, even by a clear, so GetChoiceModifications answers null until one of
    // these operations has run.
    if (m_pModifications == nullptr) {
        m_pModifications = std::make_unique<CNodeListManager<SDKAsciiChoiceItemC>>();
    }
    return *m_pModifications;
}

SDKAsciiChoiceItemC SDKTagAsciiC::ItemOf(const char* text) {
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    return SDKAsciiChoiceItemC(text, 0, 0);
}

// At both sides the front's own stored text is read, not a subclass's idea of it.
const char* SDKTagAsciiC::ReadUserText() {
    if (!IsBothSides()) {
        return UserGetAscii();
    }
    IndexTagRestorer window(DriverWindowTag());
    DriverWindowTag()->SetLong(0, 1);
    const char* text = SDKTagAsciiC::GetAscii();
    window.Restore();
    return text;
}
