// The LONG setting tag. Plain reads and writes store and return the elements unchanged; the
// checked read brings the stored value into the tag's current choices (the nearest step of a
// range, the default for a value a list does not hold), and the checked write honours the
// enable rule and writes both sides of a per-window tag. A subclass supplies the choices, the
// enable rule and any side effects; storage, checking, defaults and saving come from here.
#pragma once

#include <memory>

#include "tags/values/CNodeListManager.h"
#include "tags/SDKTagC.h"

class SDKTagLongC : public SDKTagC<SDKLongC> {
public:
    SDKTagLongC() = default;
    explicit SDKTagLongC(SDKDriverBaseC* driver) : SDKTagC(driver) {}
    ~SDKTagLongC() override;

    LONG GetType() override;
    // Any value, the current one reported, the current value as the default.
    SDKChoicePtrC GetChoice() override;
    SDKChoicePtrC GetDisabledChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    LONG GetLongCheck(LONG element, bool driverRead) override;
    void SetLongCheck(LONG element, LONG value) override;
    LONG GetDisabledLong() override;
    LONG DriverGetLong(LONG element) override;
    // As many elements as the choice has defaults, each set to its default.
    void SetDefaultOne() override;

    // Operations the typed tag adds after those of the base, in this order.
    virtual SDKLongC GetDisabledValue();
    // The application's choice modifications; the value is held as value/1.
    virtual void AddExcludedChoice(LONG value);
    virtual void RemoveExcludedChoice(LONG value);
    virtual void ClearExcludedChoices();
    virtual void AddAllowedChoice(LONG value);
    virtual void RemoveAllowedChoice(LONG value);
    virtual void ClearAllowedChoices();

    // The modifications to hand to the choices this tag builds; null before the first one.
    CNodeListManager<SDKRatC>* GetChoiceModifications() const { return m_pModifications.get(); }

    operator LONG() { return GetLong(0); }  // NOLINT: the usual way to read a long tag
    // Sets the value into every element of the tag (the plain set-all, unchecked): the usual
    // way to reset a counter tag.
    SDKTagLongC& operator=(LONG value);
    SDKTagLongC& SetValueNoCheck(LONG value);
    SDKTagLongC& SetValueNoCheck(DWORD value);

private:
    CNodeListManager<SDKRatC>& Modifications();
    // The checked read's step 3: the user value, from the front while the tag is at both sides.
    LONG ReadUserValue(LONG element);
    LONG CheckAgainstRange(SDKChoiceBaseC& choice, LONG value);
    LONG CheckAgainstList(SDKChoiceBaseC& choice, LONG value, LONG element);

    std::unique_ptr<CNodeListManager<SDKRatC>> m_pModifications;
};
