// The "any value" choices: the tag accepts whatever it is given. Such a choice reports one
// value, the tag's current one, and keeps the tag's default. Asked for a value of another type
// it logs a "bad; called" line and answers a harmless dummy.
#pragma once

#include "tags/values/SDKAsciiC.h"
#include "tags/values/SDKChoiceBaseC.h"

class SDKTagBaseC;

template <class T>
class SDKChoiceAnyC : public SDKChoiceBaseC {
public:
    LONG GetCount() override { return 1; }
    LONG GetFlags() override { return SDKChoiceFlagAny; }
    const char* GetAscii(LONG index) override;
    WORD GetAsciiLen(LONG index) override;
    SDKLongC GetLong(LONG index) override;
    SDKRatC GetRational(LONG index) override;
    const char* GetAsciiDefault() override;
    SDKLongC GetLongDefault(LONG index) override;
    SDKRatC GetRationalDefault(LONG index) override;
    LONG GetDefaultCount() override { return m_lDefaultCount; }
    LONG FindAscii(const char* text, LONG* extra) override;
    void FigureOutChoices(CBaseChoiceManager*) override {}

protected:
    SDKChoiceAnyC(SDKTagBaseC* tag, const T& defaultValue, LONG defaultCount)
        : m_pTag(tag), m_Default(defaultValue), m_lDefaultCount(defaultCount) {}
    // The tag whose current value the choice reports; PIX_ERR_SOFTWARE without one.
    SDKTagBaseC& Tag() const;

    SDKTagBaseC* m_pTag;
    T m_Default;
    LONG m_lDefaultCount;
};

extern template class SDKChoiceAnyC<SDKLongC>;
extern template class SDKChoiceAnyC<SDKRatC>;
extern template class SDKChoiceAnyC<SDKAsciiC>;

class SDKChoiceAnyLongC : public SDKChoiceAnyC<SDKLongC> {
public:
    SDKChoiceAnyLongC(SDKTagBaseC* tag, LONG defaultValue, LONG defaultCount)
        : SDKChoiceAnyC(tag, defaultValue, defaultCount) {}
    // The tag's first element, whatever index is asked.
    SDKLongC GetLong(LONG index) override;
    SDKLongC GetLongDefault(LONG index) override;
};

class SDKChoiceAnyRatC : public SDKChoiceAnyC<SDKRatC> {
public:
    SDKChoiceAnyRatC(SDKTagBaseC* tag, const SDKRatC& defaultValue, LONG defaultCount)
        : SDKChoiceAnyC(tag, defaultValue, defaultCount) {}
    SDKRatC GetRational(LONG index) override;
    SDKRatC GetRationalDefault(LONG index) override;
};

class SDKChoiceAnyAsciiC : public SDKChoiceAnyC<SDKAsciiC> {
public:
    SDKChoiceAnyAsciiC(SDKTagBaseC* tag, const char* defaultText, LONG defaultCount)
        : SDKChoiceAnyC(tag, SDKAsciiC(defaultText), defaultCount) {}
    const char* GetAscii(LONG index) override;
    WORD GetAsciiLen(LONG index) override;
    const char* GetAsciiDefault() override;
};
