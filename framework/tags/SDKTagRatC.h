// The RATIONAL setting tag. Plain writes store the rational as given; the checked read brings
// it into the tag's choices with rational arithmetic. A subclass must supply UserGetRational
// and UserSetRational (they reach the stored values through GetRational and SetRational): the
// checked accessors and the kit's choice go through them. Long writes store value/1.
#pragma once

#include <memory>

#include "tags/values/CNodeListManager.h"
#include "tags/SDKTagC.h"

class SDKTagRatC : public SDKTagC<SDKRatC> {
public:
    SDKTagRatC() = default;
    explicit SDKTagRatC(SDKDriverBaseC* driver) : SDKTagC(driver) {}
    ~SDKTagRatC() override;

    LONG GetType() override;
    SDKChoicePtrC GetChoice() override;
    SDKChoicePtrC GetDisabledChoice() override;
    void SetLong(LONG element, LONG value) override;
    void SetLongCheck(LONG element, LONG value) override;
    SDKRatC GetRational(LONG element) override;
    void SetRational(LONG element, const SDKRatC& value) override;
    SDKRatC GetRationalCheck(LONG element, bool driverRead) override;
    void SetRationalCheck(LONG element, const SDKRatC& value) override;
    SDKRatC GetDisabledRational() override;
    SDKRatC DriverGetRational(LONG element) override;
    void SetDefaultOne() override;

    // Operations the typed tag adds after those of the base, in this order.
    virtual SDKRatC GetDisabledValue();
    // The application's choice modifications; the value is held normalised.
    virtual void AddExcludedChoice(const SDKRatC& value);
    virtual void RemoveExcludedChoice(const SDKRatC& value);
    virtual void ClearExcludedChoices();
    virtual void AddAllowedChoice(const SDKRatC& value);
    virtual void RemoveAllowedChoice(const SDKRatC& value);
    virtual void ClearAllowedChoices();

    CNodeListManager<SDKRatC>* GetChoiceModifications() const { return m_pModifications.get(); }

    // The first element truncated toward zero, or whole.
    operator LONG() { return GetRational(0).ToLong(); }  // NOLINT: reads as a whole number
    operator SDKRatC() { return GetRational(0); }        // NOLINT: reads as the rational
    void GetRationalCopy(LONG& numerator, LONG& denominator);

private:
    CNodeListManager<SDKRatC>& Modifications();
    SDKRatC ReadUserValue(LONG element);
    SDKRatC CheckAgainstRange(SDKChoiceBaseC& choice, const SDKRatC& value);
    SDKRatC CheckAgainstList(SDKChoiceBaseC& choice, const SDKRatC& value, LONG element);

    std::unique_ptr<CNodeListManager<SDKRatC>> m_pModifications;
};
