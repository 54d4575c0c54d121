// The one-value choices: the tag accepts exactly one value. They report themselves as a list of
// one, ignore the index of their getters and are never filtered by choice modifications. A
// disabled tag offers its disabled value this way.
#pragma once

#include "tags/values/SDKAsciiC.h"
#include "tags/values/SDKChoiceBaseC.h"

template <class T>
class SDKChoiceOneBaseC : public SDKChoiceBaseC {
public:
    LONG GetCount() override { return 1; }
    LONG GetFlags() override { return SDKChoiceFlagList; }
    void FigureOutChoices(CBaseChoiceManager*) override {}

protected:
    explicit SDKChoiceOneBaseC(const T& value) : m_Value(value) {}

    T m_Value;
};

class SDKChoiceOneLongC : public SDKChoiceOneBaseC<SDKLongC> {
public:
    explicit SDKChoiceOneLongC(LONG value) : SDKChoiceOneBaseC(value) {}
    SDKLongC GetLong(LONG) override { return m_Value; }
    SDKLongC GetLongDefault(LONG) override { return m_Value; }
};

class SDKChoiceOneRatC : public SDKChoiceOneBaseC<SDKRatC> {
public:
    explicit SDKChoiceOneRatC(const SDKRatC& value) : SDKChoiceOneBaseC(value) {}
    SDKRatC GetRational(LONG) override { return m_Value; }
    SDKRatC GetRationalDefault(LONG) override { return m_Value; }
};

// Keeps its own copy of the text, so that the text it was built from may go away.
class SDKChoiceOneAsciiC : public SDKChoiceOneBaseC<SDKAsciiC> {
public:
    explicit SDKChoiceOneAsciiC(const char* value) : SDKChoiceOneBaseC(SDKAsciiC(value)) {}
    const char* GetAscii(LONG) override { return m_Value; }
    WORD GetAsciiLen(LONG) override;
    const char* GetAsciiDefault() override { return m_Value; }
    LONG GetDefaultCount() override;
};
