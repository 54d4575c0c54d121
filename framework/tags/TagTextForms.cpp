// The text forms of a tag's values: how the dialogs show a value and each entry of its choice,
// and how a typed text becomes a value again. They work on the stored values (GetLong,
// GetRational, GetAscii, SetLong, ...), not the checked ones, and through the virtual
// operations, so a tag's own overrides take part.
#include <cstdint>
#include <cstring>

#include "runtime/IsisRuntime.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "tags/SDKTagBaseC.h"
#include "tags/values/TagNumberText.h"

namespace {

constexpr const char* BadTypeText = "bad type";
// A text value is compared with the entries of its list cut to this many characters.
constexpr size_t ComparedTextLength = 127;
// With more entries than this, a number is first looked up by its position in the choice.
constexpr LONG PositionLookUpCount = 10;
// With this many entries or more, the entry texts are not compared one by one.
constexpr LONG TextComparisonLimit = 10000;

bool HasList(LONG flags) {
    return (flags & SDKChoiceFlagList) != 0;
}

bool Equal(const char* first, const char* second) {
    return first != nullptr && second != nullptr && std::strcmp(first, second) == 0;
}

}  // namespace

const char* SDKTagBaseC::KeepText(TextKind kind, std::string text) {
    std::string& slot = m_Texts[static_cast<int>(kind)];
    slot = std::move(text);
    return slot.c_str();
}

std::string SDKTagBaseC::Translate(const char* english) const {
    SDKDriverContextGuardC guard(m_pDriver);
    return IsisRuntime::Translate(english);
}

const char* SDKTagBaseC::GetValueText(LONG element, LONG mask) {
    const LONG type = GetType();
    if (mask != 0 && type == SDKTagTypeLong) {
        return KeepText(TextKind::Value, SDKLongText(SDKMaskedField(GetLong(element), mask)));
    }
    if (type != SDKTagTypeAscii && type != SDKTagTypeRational && type != SDKTagTypeLong) {
        return KeepText(TextKind::Value, BadTypeText);
    }
    SDKChoicePtrC choice = GetChoice();
    const LONG flags = choice->GetFlags();
    const LONG count = choice->GetCount();
    if (type == SDKTagTypeAscii) {
        const char* stored = GetAscii();
        const std::string text = stored != nullptr ? stored : "";
        if (HasList(flags)) {
            const std::string compared = text.substr(0, ComparedTextLength);
            for (LONG entry = 0; entry < count; ++entry) {
                if (Equal(compared.c_str(), choice->GetAscii(entry))) {
                    return GetChoiceText(entry, 0);
                }
            }
        }
        if (flags == SDKChoiceFlagAny && Equal(text.c_str(), choice->GetAsciiDefault())) {
            return KeepTranslation(TextKind::Value, text.c_str());
        }
        return KeepText(TextKind::Value, text);
    }
    if (type == SDKTagTypeRational) {
        const SDKRatC value = GetRational(element);
        if (HasList(flags)) {
            for (LONG entry = 0; entry < count; ++entry) {
                if (choice->GetRational(entry) == value) {
                    return GetChoiceText(entry, 0);
                }
            }
        }
        return KeepText(TextKind::Value, SDKRationalDisplayText(value));
    }
    const LONG value = GetLong(element);
    if (HasList(flags)) {
        for (LONG entry = 0; entry < count; ++entry) {
            if (choice->GetLong(entry) == value) {
                return GetChoiceText(entry, 0);
            }
        }
    } else if ((flags & SDKChoiceFlagRange) != 0) {
        // A range without a whole step, and a value off the range, show the plain number.
        const LONG first = choice->GetLong(0xFFFF);
        const LONG step = choice->GetLong(0xFFFD);
        if (step > 0 && value >= first) {
            const std::int64_t entry = (std::int64_t{value} - first) / step;
            if (entry < count) {
                return GetChoiceText(static_cast<LONG>(entry), 0);
            }
        }
    }
    return KeepText(TextKind::Value, SDKLongText(value));
}

const char* SDKTagBaseC::GetChoiceText(LONG entry, LONG mask) {
    const LONG type = GetType();
    if (type != SDKTagTypeAscii && type != SDKTagTypeRational && type != SDKTagTypeLong) {
        return KeepText(TextKind::Choice, BadTypeText);
    }
    SDKChoicePtrC choice = GetChoice();
    if (type == SDKTagTypeLong) {
        const LONG value = choice->GetLong(entry);
        return KeepText(TextKind::Choice, SDKLongText(SDKMaskedField(value, mask)));
    }
    if (type == SDKTagTypeRational) {
        return KeepText(TextKind::Choice, SDKRationalDisplayText(choice->GetRational(entry)));
    }
    const LONG flags = choice->GetFlags();
    if (flags == SDKChoiceFlagList) {
        const char* text = choice->GetAscii(entry);
        return text != nullptr ? KeepTranslation(TextKind::Choice, text) : nullptr;
    }
    const char* stored = GetAscii();
    const std::string text = stored != nullptr ? stored : "";
    if (flags == SDKChoiceFlagAny && Equal(text.c_str(), choice->GetAsciiDefault())) {
        return KeepTranslation(TextKind::Choice, text.c_str());
    }
    return KeepText(TextKind::Choice, text);
}

void SDKTagBaseC::SetValueTextEx(LONG mask, const char* text, LONG element) {
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    const LONG type = GetType();
    if (type != SDKTagTypeAscii && type != SDKTagTypeRational && type != SDKTagTypeLong) {
        return;
    }
    if (mask != 0 && type == SDKTagTypeLong) {
        LONG field = 0;
        if (!SDKParseLongText(text, field)) {
            throw PIX_ERR_PARAM;
        }
        SetLong(element, (GetLong(element) & ~mask) | SDKFieldIntoMask(field, mask));
        return;
    }
    SDKChoicePtrC choice = GetChoice();
    const LONG flags = choice->GetFlags();
    if (HasList(flags) && SetFromEntryText(*choice.Get(), text, element)) {
        return;
    }
    if (type == SDKTagTypeAscii) {
        const char* defaultText = choice->GetAsciiDefault();
        if (flags == SDKChoiceFlagAny && defaultText != nullptr && Translate(defaultText) == text) {
            SetAscii(defaultText);
        } else {
            SetAscii(text);
        }
        return;
    }
    if (type == SDKTagTypeRational) {
        SDKRatC value;
        if (!SDKParseRationalText(text, value)) {
            throw PIX_ERR_PARAM;
        }
        SetRational(element, value);
        return;
    }
    if (SetFromNumberText(*choice.Get(), text, element)) {
        return;
    }
    LONG value = 0;
    if (!SDKParseLongText(text, value)) {
        throw PIX_ERR_PARAM;
    }
    SetLong(element, value);
}

bool SDKTagBaseC::SetFromEntryText(SDKChoiceBaseC& choice, const char* text, LONG element) {
    const LONG count = choice.GetCount();
    for (LONG entry = 0; entry < count; ++entry) {
        if (Equal(GetChoiceText(entry, 0), text)) {
            SetFromEntry(choice, entry, element);
            return true;
        }
    }
    return false;
}

// A LONG tag with many entries (a range of levels) finds a number by its position first; then
// the entry texts are compared, which finds the display words of an entry.
bool SDKTagBaseC::SetFromNumberText(SDKChoiceBaseC& choice, const char* text, LONG element) {
    const LONG count = choice.GetCount();
    LONG first = 0;
    LONG second = 0;
    LONG wanted = 0;
    if (count > PositionLookUpCount && SDKParseLongText(GetChoiceText(0, 0), first) &&
        SDKParseLongText(GetChoiceText(1, 0), second) && SDKParseLongText(text, wanted) &&
        first != second) {
        const std::int64_t entry = (std::int64_t{wanted} - first) / (std::int64_t{second} - first);
        if (entry >= 0 && entry < count &&
            Equal(GetChoiceText(static_cast<LONG>(entry), 0), text)) {
            SetFromEntry(choice, static_cast<LONG>(entry), element);
            return true;
        }
    }
    return count < TextComparisonLimit && !HasList(choice.GetFlags()) &&
           SetFromEntryText(choice, text, element);
}

void SDKTagBaseC::SetFromEntry(SDKChoiceBaseC& choice, LONG entry, LONG element) {
    switch (GetType()) {
        case SDKTagTypeAscii:
            SetAscii(choice.GetAscii(entry));
            break;
        case SDKTagTypeRational:
            SetRational(element, choice.GetRational(entry));
            break;
        default:
            SetLong(element, choice.GetLong(entry));
            break;
    }
}
