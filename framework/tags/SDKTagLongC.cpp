// The LONG setting tag: storage access, the checked read and write, defaults and choice
// modifications.
#include "tags/SDKTagLongC.h"

#include <cstdint>
#include <vector>

#include "tags/IndexTagRestorer.h"
#include "tags/values/SDKChoiceAnyC.h"
#include "tags/values/SDKChoiceOneC.h"

// Stores LONG elements and puts the checked read and write on top of that plain storage. A checked
// read on the scan thread first goes to DriverGetLong or the value cache; DriverGetLong comes back
// with driverRead set and then takes the same path as an application read: enable rule, user
// value, fit to the choice. The checks reach storage through UserGetLong and UserSetLong, because
// a subclass may route GetLong and SetLong back into the checks.
SDKTagLongC::~SDKTagLongC() = default;

LONG SDKTagLongC::GetType() {
    return SDKTagTypeLong;
}

SDKChoicePtrC SDKTagLongC::GetChoice() {
    // A checked read would ask for the choice again and never end, so the current value is read
    // through UserGetLong.
    return new SDKChoiceAnyLongC(this, UserGetLong(0), 1);
}

SDKChoicePtrC SDKTagLongC::GetDisabledChoice() {
    return new SDKChoiceOneLongC(GetDisabledLong());
}

LONG SDKTagLongC::GetLong(LONG element) {
    return StoredElement(element);
}

void SDKTagLongC::SetLong(LONG element, LONG value) {
    StoredElement(element) = value;
}

LONG SDKTagLongC::GetLongCheck(LONG element, bool driverRead) {
    // DriverGetLong calls back with driverRead true, which skips this branch and ends the round
    // trip.
    if (IsOnScanThread() && !driverRead) {
        if (IsCacheable() && IsValueCacheOn()) {
            return CachedDriverLong(element);
        }
        return DriverGetLong(element);
    }
    // While many tags are being set at once the enable rule is left out, so the stored value is
    // read even from a disabled tag.
    if (!IsBulkSettingOn() && !IsEnabled()) {
        return GetDisabledLong();
    }
    const LONG value = ReadUserValue(element);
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

void SDKTagLongC::SetLongCheck(LONG element, LONG value) {
    if (!IsBulkSettingOn() && !IsEnabled()) {
        return;
    }
    if (!IsBothSides()) {
        UserSetLong(element, value);
        return;
    }
    // The window tag is remembered before it moves, so that Restore can bring back the caller's
    // window after both writes.
    IndexTagRestorer window(DriverWindowTag());
    DriverWindowTag()->SetLong(0, 1);
    UserSetLong(element, value);
    DriverWindowTag()->SetLong(0, -1);
    UserSetLong(element, value);
    window.Restore();
}

LONG SDKTagLongC::GetDisabledLong() {
    return GetDisabledValue();
}

LONG SDKTagLongC::DriverGetLong(LONG element) {
    return GetLongCheck(element, true);
}

void SDKTagLongC::SetDefaultOne() {
    // The choice is taken before the length changes, since the standard choice reads element 0 of
    // the present values. SetLength then precedes the writes, because an element outside the value
    // set fails.
    SDKChoicePtrC choice = GetChoice();
    const LONG count = choice->GetDefaultCount();
    SetLength(count);
    for (LONG element = 0; element < count; ++element) {
        SetLong(element, choice->GetLongDefault(element));
    }
}

SDKLongC SDKTagLongC::GetDisabledValue() {
    return 0;
}

void SDKTagLongC::AddExcludedChoice(LONG value) {
    Modifications().AddExcluded(SDKRatC(value, 1));
}

void SDKTagLongC::RemoveExcludedChoice(LONG value) {
    Modifications().RemoveExcluded(SDKRatC(value, 1));
}

void SDKTagLongC::ClearExcludedChoices() {
    Modifications().ClearExcluded();
}

void SDKTagLongC::AddAllowedChoice(LONG value) {
    Modifications().AddAllowed(SDKRatC(value, 1));
}

void SDKTagLongC::RemoveAllowedChoice(LONG value) {
    Modifications().RemoveAllowed(SDKRatC(value, 1));
}

void SDKTagLongC::ClearAllowedChoices() {
    Modifications().ClearAllowed();
}

SDKTagLongC& SDKTagLongC::SetValueNoCheck(LONG value) {
    SetLongAll(value);
    return *this;
}

SDKTagLongC& SDKTagLongC::SetValueNoCheck(DWORD value) {
    // Values above 0x7FFFFFFF turn negative here; 0xFFFFFFFF is stored as -1.
    SetLongAll(static_cast<LONG>(value));
    return *this;
}

CNodeListManager<SDKRatC>& SDKTagLongC::Modifications() {
    // Created on first use, even by a remove or clear, so GetChoiceModifications is no longer null
    // after any of these calls.
    if (m_pModifications == nullptr) {
        m_pModifications = std::make_unique<CNodeListManager<SDKRatC>>();
    }
    return *m_pModifications;
}

LONG SDKTagLongC::ReadUserValue(LONG element) {
    if (!IsBothSides()) {
        return UserGetLong(element);
    }
    IndexTagRestorer window(DriverWindowTag());
    DriverWindowTag()->SetLong(0, 1);
    const LONG value = UserGetLong(element);
    window.Restore();
    return value;
}

// The nearest step point, a tie going up; the ends of the range bound it. A step the choice
// reports as 0 or 1 (or below) leaves the value as it is.
LONG SDKTagLongC::CheckAgainstRange(SDKChoiceBaseC& choice, LONG value) {
    // For a range the choice answers these three special indexes with its ends and step instead of
    // a list entry.
    const LONG first = choice.GetLong(0xFFFF);
    const LONG last = choice.GetLong(0xFFFE);
    const LONG step = choice.GetLong(0xFFFD);
    if (value <= first) {
        return first;
    }
    if (value >= last) {
        return last;
    }
    if (step <= 1) {
        return value;
    }
    // Adding half a step before the division rounds to the nearest point. With first 10 and step
    // 4, value 12 gives (2 + 2) / 4 = 1 and reads as 14, while 11 gives 3 / 4 = 0 and reads as 10.
    // The 64-bit sum keeps a wide range from overflowing.
    const std::int64_t steps = (std::int64_t{value} - first + step / 2) / step;
    return static_cast<LONG>(first + steps * step);
}

// A value the list holds stays; any other reads as the choice's default. The search looks at
// the middle first and then the half an ascending list would hold it in, before it falls back
// to every entry, so that any order is found.
LONG SDKTagLongC::CheckAgainstList(SDKChoiceBaseC& choice, LONG value, LONG element) {
    const LONG count = choice.GetCount();
    if (count >= 1) {
        std::vector<LONG> entries(static_cast<size_t>(count));
        for (LONG index = 0; index < count; ++index) {
            entries[static_cast<size_t>(index)] = choice.GetLong(index);
        }
        // In 100, 200, 300, 600 the middle entry is 300, so a search for 200 starts at index 1 and
        // succeeds at once. In 300, 200, 100 a search for 100 tries only index 0 here, and the
        // full pass below finds it.
        const LONG half = count / 2;
        if (entries[static_cast<size_t>(half)] == value) {
            return value;
        }
        for (LONG index = value < entries[static_cast<size_t>(half)] ? half - 1 : count - 1;
             index >= 0; --index) {
            if (entries[static_cast<size_t>(index)] == value) {
                return value;
            }
        }
        for (LONG index = count - 1; index >= 0; --index) {
            if (entries[static_cast<size_t>(index)] == value) {
                return value;
            }
        }
    }
    return choice.GetLongDefault(element);
}

SDKTagLongC& SDKTagLongC::operator=(LONG value) {
    SetLongAll(value);
    return *this;
}
