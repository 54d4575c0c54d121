// The tag and choice messages: reading and setting tag values per element, defaults, lengths,
// types and TWAIN information, the choices with their first, last and step elements, the
// application's choice modifications, the affect lists, saving, restoring and flushing values,
// and the enumeration of the driver's tags. Also the tag messages that come through the
// application queue during a scan, with the colour map they may ask for.
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "driverbase/SDKDriverBaseC.h"
#include "messages/SDKMsgTagC.h"
#include "driverbase/SDKPointerValueC.h"
#include "runtime/KitText.h"
#include "debuglog/SDKDebugLogC.h"
#include "tags/values/SDKChoicePtrC.h"
#include "tags/SDKTagAsciiC.h"
#include "tags/SDKTagLongC.h"
#include "tags/SDKTagRatC.h"
#include "IsisTagNumbers.h"

namespace {
// Sent by SendColorMap after the length message; it carries the address of the colour planes.
constexpr WORD ColorMapValuesMessage = 0x371;
// Counter tags whose queued values the driver keeps for GetCounterTags.
constexpr WORD CounterTagIds[] = {IsisTag::PageCounterValue, IsisTag::Counter1, IsisTag::Counter2,
                                  IsisTag::Counter3};

// Choice modification flags.
enum : WORD {
    // These numbers arrive as the flag argument of the ModifyChoice functions, so they are part of
    // the message interface and must keep their values.
    AddExcluded = 1,
    RemoveExcluded = 2,
    // The two clear flags empty a whole list, so they are the ones that come without a value.
    ClearExcluded = 3,
    AddAllowed = 4,
    RemoveAllowed = 5,
    ClearAllowed = 6,
};

// Tells the rational and text variants whether a null pointer is an error. Flags 3 and 6 answer
// false, and so does a number outside 1 to 6, since Modify does not look at the value for any of
// them.
bool NeedsValue(WORD flag) {
    return flag == AddExcluded || flag == RemoveExcluded || flag == AddAllowed ||
           flag == RemoveAllowed;
}

// Tags whose one-tag save, restore and flush log no name line.
bool IsQuietlySaved(WORD tagId) {
    // This affects the log line only; ForTagOrAll still runs the operation on these tags. The
    // start's table binds 286 and 287 as XPosition and YPosition.
    return tagId == 286 || tagId == 287 || tagId == SDKWindowTagId || tagId == 1709;
}

// One switch serves the long, rational and text tags, because their classes use the same six
// method names and differ only in the value type. The caller has already checked the tag's class
// and type.
template <class Tag, class Value>
void Modify(Tag& tag, WORD flag, const Value& value) {
    switch (flag) {
        case AddExcluded:
            tag.AddExcludedChoice(value);
            break;
        case RemoveExcluded:
            tag.RemoveExcludedChoice(value);
            break;
        case ClearExcluded:
            tag.ClearExcludedChoices();
            break;
        case AddAllowed:
            tag.AddAllowedChoice(value);
            break;
        case RemoveAllowed:
            tag.RemoveAllowedChoice(value);
            break;
        case ClearAllowed:
            tag.ClearAllowedChoices();
            break;
        // An unknown flag is ignored here rather than refused, which is why the ModifyChoice
        // functions can still answer 0 for it.
        default:
            break;
    }
}

// One entry of a colour map's three planes.
struct Rgb {
    // Each component uses the full 16-bit range, 0 for dark to 65535 for full intensity, as the
    // level tables below do.
    WORD red;
    WORD green;
    WORD blue;
};

// The palette that a palette mode scans into: a 6-bit (4 levels), 12-bit (6 levels) or 8-bit
// (6 levels) cube in 256 entries, or the eight corners of the cube in 16 entries.
std::vector<Rgb> PaletteEntries(LONG bitsPerSample, LONG scanBitsPerPixel) {
    // The levels are evenly spaced over 16 bits: 65535 / 3 is 0x5555 for four levels, and 65535 /
    // 5 is 0x3333 for six.
    static constexpr WORD FourLevels[] = {0x0000, 0x5555, 0xAAAA, 0xFFFF};
    static constexpr WORD SixLevels[] = {0x0000, 0x3333, 0x6666, 0x9999, 0xCCCC, 0xFFFF};
    // Any depth other than 8 takes the small palette, including the 0 that SendColorMap passes
    // when the driver has no BitsPerSample tag.
    if (bitsPerSample != 8) {
        std::vector<Rgb> entries(16, Rgb{0, 0, 0});
        // Bit 2 of the index switches red, bit 1 green and bit 0 blue. Index 5 is binary 101 and
        // gives red and blue at 65535 with green at 0. Entries 8 to 15 stay black.
        for (int index = 0; index < 8; ++index) {
            entries[index] = {static_cast<WORD>((index >> 2 & 1) * 65535),
                              static_cast<WORD>((index >> 1 & 1) * 65535),
                              static_cast<WORD>((index & 1) * 65535)};
        }
        return entries;
    }
    // The table has 256 entries whichever cube is used, and the entries past the end of the cube
    // remain black.
    std::vector<Rgb> entries(256, Rgb{0, 0, 0});
    if (scanBitsPerPixel == 6) {
        // The index is read as three base-4 digits, red first. Index 27 gives 27 / 16 = 1, 11 / 4
        // = 2 and 27 % 4 = 3, so the entry is 0x5555, 0xAAAA, 0xFFFF. Entries 64 to 255 are
        // unused.
        for (int index = 0; index < 64; ++index) {
            entries[index] = {FourLevels[index / 16], FourLevels[(index % 16) / 4],
                              FourLevels[index % 4]};
        }
        return entries;
    }
    // The same with base-6 digits, for every scan depth other than 6. Index 100 gives 100 / 36 =
    // 2, 28 / 6 = 4 and 100 % 6 = 4, so the entry is 0x6666, 0xCCCC, 0xCCCC. Index 215 is white,
    // and 216 to 255 stay black.
    for (int index = 0; index < 216; ++index) {
        entries[index] = {SixLevels[index / 36], SixLevels[(index % 36) / 6], SixLevels[index % 6]};
    }
    return entries;
}

// Takes ownership of a queued message and hands it back as its real class. The caller must not use
// or delete the raw pointer afterwards, whether this returns or throws.
template <class Message>
std::unique_ptr<Message> Take(SDKMsgC* message, LONG type) {
    // Owned before the checks, so a message of the wrong type is deleted when the exception
    // leaves.
    std::unique_ptr<SDKMsgC> owned(message);
    if (owned == nullptr || owned->GetType() != type) {
        throw PIX_ERR_SOFTWARE;
    }
    // The cast relies on the type number just compared; release() moves the object to the new
    // owner without deleting it.
    return std::unique_ptr<Message>(static_cast<Message*>(owned.release()));
}

}  // namespace

// ---- Values ----

// Tag id 0 enumerates: index i gives the id of the i-th tag with an ISIS id.
LONG SDKDriverBaseC::TagGetLong(WORD tagId, WORD index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLong(wTagID=%d, wIndex=%d)\n", tagId, index);
    if (tagId == 0) {
        // Only entries with an ISIS id count down, because the && skips the decrement for id 0.
        // With the ids 0, 256, 0, 257 and index 1, entry 256 lowers the counter to 0 and 257 is
        // returned.
        LONG remaining = index;
        for (const TagListEntry& entry : m_TagRegistry.m_TagList) {
            if (entry.id != 0 && remaining-- == 0) {
                return entry.id;
            }
        }
        // The index is at or beyond the number of tags with an id, which TagGetLength answers for
        // tag id 0.
        throw PIX_ERR_PARAM;
    }
    // The reading functions use GetTag, which throws for a missing tag, while the setting
    // functions use FindTag and ignore one. This difference runs through all the value messages.
    SDKTagBaseC* tag = GetTag(tagId);
    const LONG value = tag->GetLong(index);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLong(   %s Return=%ld (0x%08lx)\n", tag->GetName(),
                  static_cast<long>(value), static_cast<unsigned long>(static_cast<DWORD>(value)));
    return value;
}

// The fallback stands in for a missing tag only; an error that the tag's own GetLong throws still
// reaches the caller. Tag id 0 does not enumerate here.
LONG SDKDriverBaseC::TagGetLongNE(WORD tagId, WORD index, LONG fallback) {
    SDKTagBaseC* tag = FindTag(tagId);
    if (tag == nullptr) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLongNE(Can't find tag wTagID=0x%0x)\n", tagId);
        return fallback;
    }
    const LONG value = tag->GetLong(index);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG,
                  "TagGetLongNE(%s wTagID=0x%0x, wIndex=%d, Return=%ld (0x%08lx))\n",
                  tag->GetName(), tagId, index, static_cast<long>(value),
                  static_cast<unsigned long>(static_cast<DWORD>(value)));
    return value;
}

LONG SDKDriverBaseC::TagGetTwainInfo(WORD tagId) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetTwainInfo(wTagID=0x%0x)\n", tagId);
    SDKTagBaseC* tag = GetTag(tagId);
    const LONG value = tag->GetTwainInfo();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetTwainInfo(   %s Return=%ld (0x%08lx)\n",
                  tag->GetName(), static_cast<long>(value),
                  static_cast<unsigned long>(static_cast<DWORD>(value)));
    return value;
}

// While window 1 is current, a tag that keeps a value per window and also offers window -1 (the
// back of both sides) takes the value for window -1 as well, so that a value set for "both
// sides" reaches both. The Window tag is back at 1 afterwards, whatever the set does.
template <class Setter>
void SDKDriverBaseC::SetForAllWindows(SDKTagBaseC* tag, Setter set) {
    set();
    // The plain set has already run for the current window. If it threw, control never gets here
    // and the Window tag has not been moved. A driver without a Window tag, or one at another
    // window, is finished now.
    SDKTagBaseC* window = FindTag(SDKWindowTagId);
    if (window == nullptr || window->GetLong(0) != 1) {
        return;
    }
    // Looks through the tag's index entries for one that is indexed by the Window tag and whose
    // range starts below 0. A tag without such an entry does not keep a value for window -1 and is
    // left with the single set.
    for (LONG position = 0; position < tag->GetIndexTagCount(); ++position) {
        const SDKTagIndexC& entry = tag->GetIndexEntry(position);
        if (entry.tag != window || entry.first >= 0) {
            continue;
        }
        // The setter names no window; it writes to whichever one the Window tag holds, so that tag
        // has to move before the second call.
        window->SetLong(0, -1);
        try {
            set();
        } catch (...) {
            // Without this a refused value would leave the driver at window -1, and later reads
            // and sets would go to the wrong window. The error itself is passed on unchanged.
            window->SetLong(0, 1);
            throw;
        }
        window->SetLong(0, 1);
        // One matching entry is enough; going on could run the setter again for the same window.
        return;
    }
}

// The value is pointer-sized because the same message sets numbers and addresses. A tag the driver
// does not have is logged and passed over without an error.
void SDKDriverBaseC::TagSetLong(WORD tagId, WORD index, LONG_PTR value) {
    SDKTagBaseC* tag = FindTag(tagId);
    if (tag == nullptr) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetLong(Can't find tag wTagID=0x%0x)\n", tagId);
        return;
    }
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetLong(%s wTagID=0x%0x, wIndex=%d, lValue=%ld (0x%x))\n",
                  tag->GetName(), tagId, index, static_cast<long>(value),
                  static_cast<unsigned>(value));
    // Asked first, because the LONG path would cut an address to 32 bits on a 64-bit build.
    // Pointer tags ignore the index and are set once, without the second set for window -1.
    if (auto* pointerTag = dynamic_cast<SDKPointerValueC*>(tag)) {
        pointerTag->SetPointerValue(value);
        return;
    }
    // The lambda may run twice, so it captures the arguments by reference and has to give the same
    // result each time.
    SetForAllWindows(tag, [&] { tag->SetLong(index, static_cast<LONG>(value)); });
}

SDKRatC SDKDriverBaseC::TagGetRational(WORD tagId, WORD index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetRational(wTagID=0x%0x, wIndex=%d)\n", tagId, index);
    SDKTagBaseC* tag = GetTag(tagId);
    const SDKRatC value = tag->GetRational(index);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetRational(   %s Return=%ld/%ld)\n", tag->GetName(),
                  static_cast<long>(value.Numerator()), static_cast<long>(value.Denominator()));
    return value;
}

void SDKDriverBaseC::TagSetRational(WORD tagId, WORD index, const LONG* rational) {
    SDKTagBaseC* tag = FindTag(tagId);
    if (tag == nullptr) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetRational(Can't find tag wTagID=0x%0x)\n", tagId);
        return;
    }
    // Tested after the look-up, so a null pointer is an error only when the driver has the tag;
    // for an unknown tag the call has already returned.
    if (rational == nullptr) {
        throw PIX_ERR_PARAM;
    }
    // The caller passes two consecutive LONGs, numerator first, as ApplyTagRatMsg also builds
    // them.
    const LONG numerator = rational[0];
    const LONG denominator = rational[1];
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetRational(wTagID=0x%0x, wIndex=%d, Value=%ld/%ld)\n",
                  tagId, index, static_cast<long>(numerator), static_cast<long>(denominator));
    SDKRatC value;
    value.Set(numerator, denominator);
    SetForAllWindows(tag, [&] { tag->SetRational(index, value); });
}

void SDKDriverBaseC::TagGetAscii(WORD tagId, WORD length, char* buffer) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetAscii(wTagID=0x%0x, wLength=%d)\n", tagId, length);
    // The tag is looked up before the buffer is tested, so an unknown tag with a null buffer
    // reports the missing tag.
    SDKTagBaseC* tag = GetTag(tagId);
    if (buffer == nullptr) {
        throw PIX_ERR_PARAM;
    }
    // Copies the tag's value text, the same text whose length TagGetLength reports, so a buffer of
    // that length has room for all of it.
    SDKStrCopyN(buffer, tag->GetValueText(0, 0), length);
    // With length 0 the buffer may hold no terminated text, so the log prints an empty string
    // instead of reading it.
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetAscii(   %s Return=\"%s\")\n", tag->GetName(),
                  length > 0 ? buffer : "");
}

void SDKDriverBaseC::TagSetAscii(WORD tagId, const char* text) {
    SDKTagBaseC* tag = FindTag(tagId);
    if (tag == nullptr) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetAscii(Can't find tag wTagID=0x%0x)\n", tagId);
        return;
    }
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetAscii(%s wTagID=0x%0x, lpszValue=\"%s\")\n",
                  tag->GetName(), tagId, text);
    // Goes through SetValueText, the counterpart of the GetValueText used for reading, whereas a
    // queued text message is stored with SetAscii.
    SetForAllWindows(tag, [&] { tag->SetValueText(text, 0); });
}

LONG SDKDriverBaseC::TagGetLength(WORD tagId) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLength (wTagID=0x%x)\n", tagId);
    if (tagId == 0) {
        // Counts by the same rule as the enumeration in TagGetLong, so with a count of 3 the valid
        // indexes are 0, 1 and 2.
        LONG count = 0;
        for (const TagListEntry& entry : m_TagRegistry.m_TagList) {
            count += entry.id != 0 ? 1 : 0;
        }
        return count;
    }
    SDKTagBaseC* tag = GetTag(tagId);
    // A text is measured with its terminator, so "ADF" gives 4 and an empty text 1. Other types
    // answer their own length.
    const LONG length = tag->GetType() == SDKTagTypeAscii
                            ? static_cast<LONG>(std::strlen(tag->GetValueText(0, 0))) + 1
                            : tag->GetLength();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLength (   %s Return=%d)\n", tag->GetName(),
                  static_cast<int>(length));
    return length;
}

void SDKDriverBaseC::TagSetLength(WORD tagId, LONG length) {
    SDKTagBaseC* tag = FindTag(tagId);
    if (tag == nullptr) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetLength (Can't find tag wTagID=0x%x)\n", tagId);
        return;
    }
    tag->SetLength(length);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetLength (%s wTagID=0x%x leng=%d)\n", tag->GetName(),
                  tagId, static_cast<int>(length));
}

void SDKDriverBaseC::TagSetDefault(WORD tagId) {
    if (tagId == 0) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetDefault (wTagID=0)\n");
        // Every entry is reset, also those with ISIS id 0 that the enumeration hides. An exception
        // from one tag ends the loop here, unlike in ForTagOrAll.
        for (TagListEntry& entry : m_TagRegistry.m_TagList) {
            entry.tag->SetDefault();
        }
        return;
    }
    SDKTagBaseC* tag = FindTag(tagId);
    if (tag == nullptr) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetDefault (Can't find tag wTagID=0x%x)\n", tagId);
        return;
    }
    tag->SetDefault();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagSetDefault (%s wTagID=0x%x)\n", tag->GetName(), tagId);
}

// ---- Defaults and types ----

LONG SDKDriverBaseC::TagGetLongDefault(WORD tagId, WORD index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLongDefault (wTagID=0x%x)\n", tagId);
    SDKTagBaseC* tag = GetTag(tagId);
    const LONG value = tag->GetLongDefault(index);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLongDefault (   %s Return=%d (0x%x))\n",
                  tag->GetName(), static_cast<int>(value), static_cast<unsigned>(value));
    return value;
}

SDKRatC SDKDriverBaseC::TagGetRationalDefault(WORD tagId, WORD index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetRationalDefault (wTagID=0x%x)\n", tagId);
    SDKTagBaseC* tag = GetTag(tagId);
    const SDKRatC value = tag->GetRationalDefault(index);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetRationalDefault (   %s Return=%d/%d)\n",
                  tag->GetName(), static_cast<int>(value.Numerator()),
                  static_cast<int>(value.Denominator()));
    return value;
}

// The default text as the tag shows it: the displayed text of the list entry that holds the
// default (compared with or without case), else the default text itself.
static std::string DisplayedDefault(SDKTagBaseC* tag, bool withCase) {
    // Kept as a copy of its own, because the loop below asks the same choice for further texts
    // while this one is still being compared.
    const std::string defaultText = tag->GetChoice()->GetAsciiDefault();
    SDKChoicePtrC choice = tag->GetChoice();
    // Only a list has entries to compare with; for any other kind of choice the default text is
    // returned as it is.
    if ((choice->GetFlags() & SDKChoiceFlagList) != 0) {
        for (LONG entry = 0; entry < choice->GetCount(); ++entry) {
            const char* text = choice->GetAscii(entry);
            const bool same =
                withCase ? defaultText == text : strcasecmp(defaultText.c_str(), text) == 0;
            if (same) {
                // The first match wins. If the default is "auto" and the tag shows that entry as
                // "Automatic", the result is "Automatic".
                return tag->GetChoiceText(entry, 0);
            }
        }
    }
    return defaultText;
}

void SDKDriverBaseC::TagGetAsciiDefault(WORD tagId, WORD length, char* buffer) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetAsciiDefault (wTagID=0x%x)\n", tagId);
    SDKTagBaseC* tag = GetTag(tagId);
    if (buffer == nullptr) {
        throw PIX_ERR_PARAM;
    }
    const std::string text = DisplayedDefault(tag, true);
    SDKStrCopyN(buffer, text.c_str(), length);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetAsciiDefault (   %s Return=\"%s\")\n", tag->GetName(),
                  text.c_str());
}

LONG SDKDriverBaseC::TagGetLengthDefault(WORD tagId) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLengthDefault (wTagID=0x%x)\n", tagId);
    SDKTagBaseC* tag = GetTag(tagId);
    // For a text tag this measures the displayed default plus its terminator: "Automatic" has nine
    // characters and gives 10.
    const LONG length = tag->GetType() == SDKTagTypeAscii
                            ? static_cast<LONG>(DisplayedDefault(tag, false).size()) + 1
                            : tag->GetDefaultLength();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetLengthDefault (   %s Return=%d)\n", tag->GetName(),
                  static_cast<int>(length));
    return length;
}

WORD SDKDriverBaseC::GetType(WORD tagId) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetType (wTagID=0x%x)\n", tagId);
    SDKTagBaseC* tag = GetTag(tagId);
    const LONG type = tag->GetType();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetType (   %s Return Type=%d)\n", tag->GetName(),
                  static_cast<int>(type));
    return static_cast<WORD>(type);
}

// ---- Choices ----

WORD SDKDriverBaseC::GetChoiceCount(WORD tagId) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceCount (wTagID=0x%x)\n", tagId);
    SDKTagBaseC* tag = GetTag(tagId);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceCount (found tag)");
    const LONG count = tag->GetChoice()->GetCount();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "got count");
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceCount (   %s Return=%d)\n", tag->GetName(),
                  static_cast<int>(count));
    // The entries are then read with indexes from 0 to this count less one.
    return static_cast<WORD>(count);
}

LONG SDKDriverBaseC::GetChoiceFlags(WORD tagId) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceFlags (wTagID=0x%x)\n", tagId);
    SDKTagBaseC* tag = GetTag(tagId);
    const LONG flags = tag->GetChoice()->GetFlags();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceFlags (   %s Return Flags=0x%08lx)\n",
                  tag->GetName(), static_cast<unsigned long>(static_cast<DWORD>(flags)));
    return flags;
}

LONG SDKDriverBaseC::GetChoiceLong(WORD tagId, WORD index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceLong (wTagID=0x%x) wIndex=%d)\n", tagId, index);
    SDKTagBaseC* tag = GetTag(tagId);
    const LONG value = tag->GetChoice()->GetLong(index);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceLong (   %s Return=%ld (0x%x))\n", tag->GetName(),
                  static_cast<long>(value), static_cast<unsigned>(value));
    return value;
}

SDKRatC SDKDriverBaseC::GetChoiceRational(WORD tagId, WORD index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceRational (wTagID=0x%x wIndex=%d)\n", tagId, index);
    SDKTagBaseC* tag = GetTag(tagId);
    const SDKRatC value = tag->GetChoice()->GetRational(index);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceRational (   %s Return=%d/%d)\n", tag->GetName(),
                  static_cast<int>(value.Numerator()), static_cast<int>(value.Denominator()));
    return value;
}

// The tag's own text for the entry (as the dialogs show it), not the choice's raw text.
const char* SDKDriverBaseC::GetChoiceAscii(WORD tagId, WORD index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceAscii (wTagID=0x%x wIndex=%d)\n", tagId, index);
    SDKTagBaseC* tag = GetTag(tagId);
    const char* text = tag->GetChoiceText(index, 0);
    // A null text becomes an empty one, since both the log and GetChoiceAsciiLen read it as a
    // string. The pointer returned is the tag's own text, not a copy made for the caller.
    text = text != nullptr ? text : "";
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceAscii (   %s Return=\"%s\")\n", tag->GetName(),
                  text);
    return text;
}

WORD SDKDriverBaseC::GetChoiceAsciiLen(WORD tagId, WORD index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceAsciiLen (wTagID=0x%x) wIndex=%d)\n", tagId, index);
    // Measures what GetChoiceAscii returns, so the two agree: "Duplex" gives 7, and an entry
    // without a text gives 1.
    const auto length = static_cast<WORD>(std::strlen(GetChoiceAscii(tagId, index)) + 1);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "GetChoiceAsciiLen (   %s Return Length=%d)\n",
                  GetTag(tagId)->GetName(), length);
    return length;
}

// A flag outside 1 to 6, or a tag of another type, changes nothing and still answers 0. A value
// the flag needs must be there.
LONG SDKDriverBaseC::ModifyChoiceLong(WORD tagId, WORD flag, LONG value) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ModifyChoiceLong (wTagID=0x%x) wFlag=0x%x lValue=%ld)\n",
                  tagId, flag, static_cast<long>(value));
    // An unknown tag id still throws here; the quiet 0 is only for an existing tag that does not
    // fit.
    SDKTagBaseC* tag = GetTag(tagId);
    const LONG type = tag->GetType();
    auto* longTag = dynamic_cast<SDKTagLongC*>(tag);
    // Both the class and the reported type must fit. A tag derived from SDKTagLongC that reports
    // some other type is left unchanged.
    if (longTag != nullptr && (type == 1 || type == 3 || type == SDKTagTypeLong)) {
        Modify(*longTag, flag, value);
    }
    return 0;
}

LONG SDKDriverBaseC::ModifyChoiceRational(WORD tagId, WORD flag, const LONG* rational) {
    // The log line comes before any check, so a null pointer is shown as 0/0 instead of being
    // read.
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG,
                  "ModifyChoiceRational (wTagID=0x%x) wFlag=0x%x lValue=%ld/%ld)\n", tagId, flag,
                  static_cast<long>(rational != nullptr ? rational[0] : 0),
                  static_cast<long>(rational != nullptr ? rational[1] : 0));
    SDKTagBaseC* tag = GetTag(tagId);
    auto* rationalTag = dynamic_cast<SDKTagRatC*>(tag);
    // Tested before the pointer, so a tag of another type answers 0 even when the value is null.
    if (rationalTag == nullptr || tag->GetType() != SDKTagTypeRational) {
        return 0;
    }
    if (NeedsValue(flag) && rational == nullptr) {
        throw PIX_ERR_PARAM;
    }
    // The default value is only reached with a flag for which Modify ignores it.
    const SDKRatC value = rational != nullptr ? SDKRatC(rational[0], rational[1]) : SDKRatC();
    Modify(*rationalTag, flag, value);
    return 0;
}

LONG SDKDriverBaseC::ModifyChoiceAscii(WORD tagId, WORD flag, const char* text) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ModifyChoiceAscii (wTagID=0x%x) wFlag=0x%x lValue=\"%s\")\n",
                  tagId, flag, text != nullptr ? text : "");
    SDKTagBaseC* tag = GetTag(tagId);
    auto* asciiTag = dynamic_cast<SDKTagAsciiC*>(tag);
    if (asciiTag == nullptr || tag->GetType() != SDKTagTypeAscii) {
        return 0;
    }
    if (NeedsValue(flag) && text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    // The text can be null here, but only with a clear flag or an unknown one, and neither branch
    // touches it.
    Modify(*asciiTag, flag, text);
    return 0;
}

// ---- Affects ----

// Which tags change when BitsPerSample, Compression or SamplesPerPixel change.
WORD SDKDriverBaseC::TagGetAffectCount(WORD tagId) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetAffectCount (wTagID=0x%x)\n", tagId);
    // These counts have to match the cases in TagGetAffect: a count raised here without a new case
    // there would make a caller read the same tag twice.
    switch (tagId) {
        case IsisTag::BitsPerSample:
            return 2;
        case IsisTag::Compression:
            return 1;
        case IsisTag::SamplesPerPixel:
            return 3;
        default:
            return 0;
    }
}

WORD SDKDriverBaseC::TagGetAffect(WORD tagId, WORD index) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "TagGetAffect (wTagID=0x%x  wIndex=%d)\n", tagId, index);
    // For SamplesPerPixel the indexes 0, 1 and 2 give BitsPerSample, Compression and PhotoMetric.
    // An index past the count is not refused but falls to the last alternative, so BitsPerSample
    // with index 5 answers Compression. A tag that affects nothing answers 0.
    switch (tagId) {
        case IsisTag::BitsPerSample:
            return index == 1 ? IsisTag::PhotoMetric : IsisTag::Compression;
        case IsisTag::Compression:
            return IsisTag::PhotoMetric;
        case IsisTag::SamplesPerPixel:
            return index == 2   ? IsisTag::PhotoMetric
                   : index == 1 ? IsisTag::Compression
                                : IsisTag::BitsPerSample;
        default:
            return 0;
    }
}

// ---- Save, restore and flush ----

// One tag, or (tag id 0) every tag in list order with each tag's failure passed over.
template <class Operation>
static void ForTagOrAll(SDKDriverBaseC& driver, WORD tagId, const char* name, Operation operation) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s (wTagID=0x%x)\n", name, tagId);
    if (tagId == 0) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s (ALL)\n", name);
        // Walks the whole list, including tags without an ISIS id, which cannot be reached one by
        // one through their id.
        for (const SDKDriverBaseC::TagListEntry& entry : driver.TagList()) {
            try {
                // Only an exception of type LONG is passed over; one of another type ends the walk
                // and reaches the caller.
                operation(*entry.tag);
            } catch (LONG) {
                // A tag without saved values stays as it is; the others go on.
            }
        }
        return;
    }
    SDKTagBaseC* tag = driver.GetTag(tagId);
    if (!IsQuietlySaved(tagId)) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s (   %s)\n", name, tag->GetName());
    }
    // For a single tag the failure is not caught, so the caller learns that the operation did not
    // work.
    operation(*tag);
}

void SDKDriverBaseC::TagSaveValue(WORD tagId) {
    ForTagOrAll(*this, tagId, "TagSaveValue", [](SDKTagBaseC& tag) { tag.SaveValue(); });
}

void SDKDriverBaseC::TagRestoreValue(WORD tagId) {
    ForTagOrAll(*this, tagId, "TagRestoreValue", [](SDKTagBaseC& tag) { tag.RestoreValue(); });
}

void SDKDriverBaseC::TagFlushValue(WORD tagId) {
    ForTagOrAll(*this, tagId, "TagFlushValue", [](SDKTagBaseC& tag) { tag.FlushValue(); });
}

// ---- Tag messages from the application queue ----

void SDKDriverBaseC::ApplyTagLongMsg(SDKMsgC* message, bool passOn) {
    // The message is deleted when this function ends, on every path, including the early return
    // and the throw at the end.
    auto tagMessage = Take<SDKMsgTagLongC>(message, SDK_MSG_TAG_LONG);
    const WORD tagId = tagMessage->GetTag();
    const LONG_PTR value = tagMessage->GetValue();
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "Got SDK_MSG_TAG_LONG (wTag=%d, lValue=%ld)", tagId,
                  static_cast<long>(value));
    // The position in CounterTagIds is also the position in the session's array, so Counter1 is
    // kept at index 1. This happens whether or not the driver has the tag and whether or not the
    // message is passed on.
    for (size_t counter = 0; counter < std::size(CounterTagIds); ++counter) {
        if (tagId == CounterTagIds[counter]) {
            m_Session.m_lCounterTagValues[counter] = value;
        }
    }
    // This tag acts as a request: the message's value is not used, the driver's own tag is not
    // set, and the full colour map goes out in its place.
    if (tagId == IsisTag::ColorMap) {
        SendColorMap();
        return;
    }
    // The next module is told first, but its answer is held until the driver's own tag has been
    // updated. A refusal downstream therefore does not leave the driver with the old value.
    const LONG answer = passOn ? PassOn(PIX_TAG_SET_LONG, tagId, value) : 0;
    if (SDKTagBaseC* tag = FindTag(tagId)) {
        const bool sticky = tag->IsSticky();
        SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                      "In SDK_MSG_TAG_LONG (wTag=%d, Name=%s, Sticky=%d, lValue=%ld)", tagId,
                      tag->GetName(), sticky ? 1 : 0, static_cast<long>(value));
        // A tag that is not sticky is only forwarded and keeps its present value in the driver.
        if (sticky) {
            if (auto* pointerTag = dynamic_cast<SDKPointerValueC*>(tag)) {
                pointerTag->SetPointerValue(value);
            } else {
                // Sets element 0 for the current window only; unlike TagSetLong, it does not
                // repeat the set for window -1.
                tag->SetLong(0, static_cast<LONG>(value));
            }
        }
    } else {
        SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                      "In SDK_MSG_TAG_LONG (wTag=%d, lValue=%ld).  tag forwards only, not created "
                      "in driver",
                      tagId, static_cast<long>(value));
    }
    // Any answer other than 0 is thrown as the error code of the whole message.
    if (answer != 0) {
        throw answer;
    }
}

void SDKDriverBaseC::ApplyTagRatMsg(SDKMsgC* message, bool passOn) {
    auto tagMessage = Take<SDKMsgTagRatC>(message, SDK_MSG_TAG_RAT);
    const WORD tagId = tagMessage->GetTag();
    // The rational goes to the next module by address, so it needs an array that lives through the
    // PassOn call.
    LONG rational[2] = {tagMessage->GetNumerator(), tagMessage->GetDenominator()};
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "Got SDK_MSG_TAG_RAT with wTag=%d, ratValue=%ld/%d", tagId,
                  static_cast<long>(rational[0]), static_cast<int>(rational[1]));
    const LONG answer =
        passOn ? PassOn(PIX_TAG_SET_RATIONAL, tagId, reinterpret_cast<LONG_PTR>(rational)) : 0;
    SDKTagBaseC* tag = FindTag(tagId);
    if (tag != nullptr && tag->IsSticky()) {
        SDKRatC value;
        // Read again from the message rather than from the array, so a receiver that changes the
        // array does not change what the driver stores.
        value.Set(tagMessage->GetNumerator(), tagMessage->GetDenominator());
        tag->SetRational(0, value);
    }
    if (answer != 0) {
        throw answer;
    }
}

void SDKDriverBaseC::ApplyTagAsciiMsg(SDKMsgC* message, bool passOn) {
    auto tagMessage = Take<SDKMsgTagAsciiC>(message, SDK_MSG_TAG_ASCII);
    const WORD tagId = tagMessage->GetTag();
    // The text is used through the message's pointer, so it must not be kept beyond this function,
    // where the message is deleted.
    const char* text = tagMessage->GetValue();
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "Got SDK_MSG_TAG_ASCII (wTag=%d, lpszValue=\"%s\")", tagId,
                  text);
    const LONG answer =
        passOn ? PassOn(PIX_TAG_SET_ASCII, tagId, reinterpret_cast<LONG_PTR>(text)) : 0;
    SDKTagBaseC* tag = FindTag(tagId);
    // The same rule as for the long and rational messages: forward first, store only in a sticky
    // tag, report a refusal last.
    if (tag != nullptr && tag->IsSticky()) {
        tag->SetAscii(text);
    }
    if (answer != 0) {
        throw answer;
    }
}

// The colour map goes to the next module as its length (the number of 16-bit values) and then
// the three planes: all red values, all green values, all blue values.
void SDKDriverBaseC::SendColorMap() {
    // A missing tag counts as 0 rather than ending the scan. Without BitsPerSample the 16-entry
    // palette is sent; with a depth of 8 but no ScanBitsPerPixel, the six-level cube.
    const LONG bitsPerSample = TagGetLongNE(IsisTag::BitsPerSample, 0, 0);
    const LONG scanBitsPerPixel = TagGetLongNE(IsisTag::ScanBitsPerPixel, 0, 0);
    const std::vector<Rgb> entries = PaletteEntries(bitsPerSample, scanBitsPerPixel);
    const size_t count = entries.size();
    // Three planes of equal size: 768 values for 256 entries, 48 for 16 entries.
    std::vector<WORD> planes(3 * count);
    for (size_t index = 0; index < count; ++index) {
        // With 256 entries, the colour at index 2 is spread over the places 2, 258 and 514.
        planes[index] = entries[index].red;
        planes[count + index] = entries[index].green;
        planes[2 * count + index] = entries[index].blue;
    }
    const IsisModuleLink& link = CurrentLink();
    // With no function to call there is nowhere to send the map, and the request ends without an
    // error.
    if (link.messageFunction == nullptr) {
        return;
    }
    const auto values = static_cast<LONG_PTR>(planes.size());
    // The length goes first, so the receiver knows how many values to expect before their address
    // arrives.
    link.messageFunction(link.moduleHandle, PIX_TAG_SET_LENGTH, IsisTag::ColorMap, values);
    // The count sits above the low 16 bits and the tag id within them; 768 values put 0x300 in the
    // upper part. The address points into a local vector that is freed on return, so the receiver
    // has to take its copy during the call.
    link.messageFunction(link.moduleHandle, ColorMapValuesMessage,
                         (values << 16) | IsisTag::ColorMap,
                         reinterpret_cast<LONG_PTR>(planes.data()));
}
