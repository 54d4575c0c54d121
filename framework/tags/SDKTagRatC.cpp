// The RATIONAL setting tag: storage access, the checked read and write, defaults and choice
// modifications.
#include "tags/SDKTagRatC.h"

#include "tags/IndexTagRestorer.h"
#include "tags/values/SDKChoiceAnyC.h"
#include "tags/values/SDKChoiceOneC.h"

namespace {

// Does for rationals what the LONG tag does for whole numbers: plain storage with a checked read
// and write above it. The checked read applies the enable rule, fetches the user value and fits it
// to the choice's range or list; the checked write sets one window or both sides. LONG writes are
// turned into value/1 and join the rational path. Application choice modifications are rebuilt
// through Set before they are added or removed, so that both calls hand over the same form of a
// value.
SDKRatC Normalised(const SDKRatC& value) {
    SDKRatC copy;
    copy.Set(value.Numerator(), value.Denominator());
    return copy;
}

}  // namespace

SDKTagRatC::~SDKTagRatC() = default;

LONG SDKTagRatC::GetType() {
    return SDKTagTypeRational;
}

SDKChoicePtrC SDKTagRatC::GetChoice() {
    // GetRationalCheck builds its choice here, so a checked read at this point would call itself
    // without end.
    return new SDKChoiceAnyRatC(this, UserGetRational(0), 1);
}

SDKChoicePtrC SDKTagRatC::GetDisabledChoice() {
    return new SDKChoiceOneRatC(GetDisabledValue());
}

void SDKTagRatC::SetLong(LONG element, LONG value) {
    // Going through the virtual SetRational means that a subclass which replaces it also sees LONG
    // writes.
    SetRational(element, SDKRatC(value, 1));
}

void SDKTagRatC::SetLongCheck(LONG element, LONG value) {
    SetRationalCheck(element, SDKRatC(value, 1));
}

SDKRatC SDKTagRatC::GetRational(LONG element) {
    return StoredElement(element);
}

void SDKTagRatC::SetRational(LONG element, const SDKRatC& value) {
    StoredElement(element) = value;
}

SDKRatC SDKTagRatC::GetRationalCheck(LONG element, bool driverRead) {
    // There is no value cache on this path; each scan thread read asks DriverGetRational, which
    // returns here with driverRead true and passes this test.
    if (IsOnScanThread() && !driverRead) {
        return DriverGetRational(element);
    }
    if (!IsBulkSettingOn() && !IsEnabled()) {
        return GetDisabledRational();
    }
    const SDKRatC value = ReadUserValue(element);
    SDKChoicePtrC choice = GetChoice();
    if (!choice) {
        return value;
    }
    switch (choice->GetFlags()) {
        case SDKChoiceFlagRange:
            return CheckAgainstRange(*choice.Get(), value);
        case SDKChoiceFlagList:
            return CheckAgainstList(*choice.Get(), value, element);
        default:
            return value;
    }
}

// Under the bulk-setting flag the write goes to the current window alone.
void SDKTagRatC::SetRationalCheck(LONG element, const SDKRatC& value) {
    if (!IsBulkSettingOn() && !IsEnabled()) {
        return;
    }
    if (IsBulkSettingOn() || !IsBothSides()) {
        UserSetRational(element, value);
        return;
    }
    // Remembered before the first move, so the caller's window is selected again once both sides
    // are written.
    IndexTagRestorer window(DriverWindowTag());
    DriverWindowTag()->SetLong(0, 1);
    UserSetRational(element, value);
    DriverWindowTag()->SetLong(0, -1);
    UserSetRational(element, value);
    window.Restore();
}

SDKRatC SDKTagRatC::GetDisabledRational() {
    return GetDisabledValue();
}

SDKRatC SDKTagRatC::DriverGetRational(LONG element) {
    return GetRationalCheck(element, true);
}

void SDKTagRatC::SetDefaultOne() {
    // Fetched while the old values still stand, because the standard choice reads element 0. The
    // new length must be in place before the loop stores into it.
    SDKChoicePtrC choice = GetChoice();
    const LONG count = choice->GetDefaultCount();
    SetLength(count);
    for (LONG element = 0; element < count; ++element) {
        SetRational(element, choice->GetRationalDefault(element));
    }
}

SDKRatC SDKTagRatC::GetDisabledValue() {
    return SDKRatC(0, 1);
}

void SDKTagRatC::AddExcludedChoice(const SDKRatC& value) {
    Modifications().AddExcluded(Normalised(value));
}

void SDKTagRatC::RemoveExcludedChoice(const SDKRatC& value) {
    Modifications().RemoveExcluded(Normalised(value));
}

void SDKTagRatC::ClearExcludedChoices() {
    Modifications().ClearExcluded();
}

void SDKTagRatC::AddAllowedChoice(const SDKRatC& value) {
    Modifications().AddAllowed(Normalised(value));
}

void SDKTagRatC::RemoveAllowedChoice(const SDKRatC& value) {
    Modifications().RemoveAllowed(Normalised(value));
}

void SDKTagRatC::ClearAllowedChoices() {
    Modifications().ClearAllowed();
}

void SDKTagRatC::GetRationalCopy(LONG& numerator, LONG& denominator) {
    // One read supplies both parts, so numerator and denominator belong to the same value.
    const SDKRatC value = GetRational(0);
    numerator = value.Numerator();
    denominator = value.Denominator();
}

CNodeListManager<SDKRatC>& SDKTagRatC::Modifications() {
    if (m_pModifications == nullptr) {
        m_pModifications = std::make_unique<CNodeListManager<SDKRatC>>();
    }
    return *m_pModifications;
}

SDKRatC SDKTagRatC::ReadUserValue(LONG element) {
    if (!IsBothSides()) {
        return UserGetRational(element);
    }
    IndexTagRestorer window(DriverWindowTag());
    // While the tag covers both sides the front's value stands for both, whichever window was
    // selected.
    DriverWindowTag()->SetLong(0, 1);
    const SDKRatC value = UserGetRational(element);
    window.Restore();
    return value;
}

// The nearest step point (a tie going up), worked in rationals; the ends bound it and a step
// of 0 (or below) leaves the value as it is.
SDKRatC SDKTagRatC::CheckAgainstRange(SDKChoiceBaseC& choice, const SDKRatC& value) {
    const SDKRatC first = choice.GetRational(0xFFFF);
    const SDKRatC last = choice.GetRational(0xFFFE);
    const SDKRatC step = choice.GetRational(0xFFFD);
    // Both ends are settled before any rounding, so the difference from first is positive below.
    if (value <= first) {
        return first;
    }
    if (value >= last) {
        return last;
    }
    // This also keeps the division below from meeting a zero step. Unlike in the LONG tag, a step
    // of 1 still rounds, since a fraction can lie between two points.
    if (step <= SDKRatC(0)) {
        return value;
    }
    // ToLong drops the fraction, so half a step is added first. With first 0 and step 1/2, value
    // 3/4 gives (3/4 + 1/4) / (1/2) = 2 and reads as 1, while 3/5 gives 17/10, truncated to 1, and
    // reads as 1/2.
    const LONG steps = ((value - first + step * SDKRatC(1, 2)) / step).ToLong();
    return first + SDKRatC(steps) * step;
}

SDKRatC SDKTagRatC::CheckAgainstList(SDKChoiceBaseC& choice, const SDKRatC& value, LONG element) {
    // An empty list skips the loop and yields the default for the element.
    for (LONG index = choice.GetCount() - 1; index >= 0; --index) {
        if (choice.GetRational(index) == value) {
            return value;
        }
    }
    return choice.GetRationalDefault(element);
}
