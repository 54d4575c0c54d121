// The tag messages: a tag value that belongs to the window that follows it in the stream (image
// width, bits per sample and the like, and the private control tags of the fix-up layers). The
// ISIS tag number keeps its low 16 bits.
//
// A long value is pointer-sized: the private pointer tags (2157, 2169) carry addresses in it.
// The framework never reads such a value as an address; it only passes, copies and deletes it.
#pragma once

#include <windows.h>

#include <memory>

#include "messages/SDKMsgC.h"

class SDKMsgTagC : public SDKMsgC {
public:
    explicit SDKMsgTagC(DWORD tag) : m_wTag(static_cast<WORD>(tag & 0xFFFFu)) {}
    WORD GetTag() const { return m_wTag; }

private:
    WORD m_wTag;
};

class SDKMsgTagLongC : public SDKMsgTagC {
public:
    SDKMsgTagLongC(DWORD tag, LONG_PTR value) : SDKMsgTagC(tag), m_lValue(value) {}
    LONG GetType() const override { return SDK_MSG_TAG_LONG; }
    SDKMsgC* Copy() const override;
    LONG_PTR GetValue() const { return m_lValue; }

protected:
    // A message that carries an address gives up what it carried.
    void SetValue(LONG_PTR value) { m_lValue = value; }

private:
    LONG_PTR m_lValue;
};

class SDKMsgTagRatC : public SDKMsgTagC {
public:
    SDKMsgTagRatC(DWORD tag, LONG numerator, LONG denominator)
        : SDKMsgTagC(tag), m_lNumerator(numerator), m_lDenominator(denominator) {}
    LONG GetType() const override { return SDK_MSG_TAG_RAT; }
    SDKMsgC* Copy() const override;
    LONG GetNumerator() const { return m_lNumerator; }
    LONG GetDenominator() const { return m_lDenominator; }

private:
    LONG m_lNumerator;
    LONG m_lDenominator;
};

// Holds its own copy of the text, so the creator may change or free its text at once. A null
// text is held as the empty text.
class SDKMsgTagAsciiC : public SDKMsgTagC {
public:
    SDKMsgTagAsciiC(DWORD tag, const char* text);
    LONG GetType() const override { return SDK_MSG_TAG_ASCII; }
    SDKMsgC* Copy() const override;
    const char* GetValue() const { return m_pValue.get(); }

private:
    std::unique_ptr<char[]> m_pValue;
};

// The log lines of a queue that takes or gives `message`, in category ISIS_MSG: "<queue> got
// <kind>", and for a tag long or an error also its tag and value or its code.
void SDKLogQueueMessage(const char* queue, const SDKMsgC& message);
