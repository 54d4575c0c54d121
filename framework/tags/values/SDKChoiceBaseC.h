// A tag's choice: which values the tag accepts (any value, an explicit list, a range with a
// step, or exactly one value). A tag builds a fresh choice whenever one is asked for; the caller
// reads it and deletes it. When the tag passes its choice modifications, a list or range keeps
// only the values the application left it.
//
// Value getters take an element index. 0xFFFF (or -1) means the first element, 0xFFFE (or -2)
// the last and 0xFFFD (or -3) the step of a range; any other index must lie below the count,
// else the getter fails with PIX_ERR_PARAM rather than read outside the values.
#pragma once

#include <windows.h>

#include "IsisDefinitions.h"
#include "tags/values/SDKLongC.h"
#include "tags/values/SDKRatC.h"

class CBaseChoiceManager;

// Kind flags, as GetFlags and PIX_CHOICE_GET_FLAGS report them.
constexpr LONG SDKChoiceFlagAny = 0x80000;
constexpr LONG SDKChoiceFlagList = 0x40000;
constexpr LONG SDKChoiceFlagRange = 0x20000;
constexpr LONG PIXCHOICEFLAG_LIST = SDKChoiceFlagList;

class SDKChoiceBaseC {
public:
    SDKChoiceBaseC() = default;
    SDKChoiceBaseC(const SDKChoiceBaseC&) = delete;
    SDKChoiceBaseC& operator=(const SDKChoiceBaseC&) = delete;

    // Virtual operations, in their fixed order. What a kind does not hold fails with
    // PIX_ERR_PARAM.
    virtual ~SDKChoiceBaseC() = default;
    virtual LONG GetCount() = 0;
    virtual LONG GetFlags() = 0;
    virtual const char* GetAscii(LONG index);
    // The length of an element's text with its terminating zero.
    virtual WORD GetAsciiLen(LONG index);
    virtual SDKLongC GetLong(LONG index);
    virtual SDKRatC GetRational(LONG index);
    virtual const char* GetAsciiDefault();
    virtual SDKLongC GetLongDefault(LONG index);
    virtual SDKRatC GetRationalDefault(LONG index);
    // Number of default elements; for texts, the bytes of the default text with its zero.
    virtual LONG GetDefaultCount();
    // The value of the first element whose text equals `text`; its extra goes to `extra`.
    virtual LONG FindAscii(const char* text, LONG* extra);
    // Applies a tag's choice modifications (null: none).
    virtual void FigureOutChoices(CBaseChoiceManager* modifications) = 0;
    virtual bool IsRange();

    static bool IsFirstIndex(LONG index) { return index == 0xFFFF || index == -1; }
    static bool IsLastIndex(LONG index) { return index == 0xFFFE || index == -2; }
    static bool IsStepIndex(LONG index) { return index == 0xFFFD || index == -3; }

protected:
    // The element an index stands for among `count` elements; the step code and any index at
    // or beyond the count fail with PIX_ERR_PARAM.
    static LONG ResolveIndex(LONG index, LONG count);
    // Logs that no value is left to offer and fails with PIX_ERR_SOFTWARE.
    [[noreturn]] static void CouldNotFigureOutChoices();
};
