// What the kit's standard tag classes (SDKTag<Name>C) share. A standard class knows one
// well-known tag: its ISIS number, whether it is saved, which values it offers (built from the
// driver's capability fields), how each value is named, when it is enabled, and the side
// effects of reading or writing it. It holds no value of its own beyond its typed tag and does
// not register itself: a driver makes a tag member of it (see SDKTagMemberC).
//
// The standard classes read other tags through the driver's named tags, bound when the driver
// starts; a required tag that is missing fails with PIX_ERR_NOTAG. Choices are built anew on
// every request; lists and ranges pass the tag's own choice modifications, so that the
// application's PIX_CHOICE_MODIFY_* messages restrict them, while one-value choices ignore them.
#pragma once

#include <utility>
#include <vector>

#include "IsisDefinitions.h"
#include "driverbase/SDKDriverBaseC.h"
#include "tags/values/SDKChoiceAnyC.h"
#include "tags/values/SDKChoiceListC.h"
#include "tags/values/SDKChoiceOneC.h"
#include "tags/values/SDKChoiceRangeC.h"
#include "tags/SDKTagAsciiC.h"
#include "tags/SDKTagLongC.h"
#include "tags/SDKTagRatC.h"

template <class Typed>
class SDKStandardTagC : public Typed {
public:
    using Typed::Typed;

protected:
    using TextKind = SDKTagBaseC::TextKind;

    // The owning driver; a standard tag without one is a fault of its maker.
    SDKDriverBaseC& Driver() const {
        SDKDriverBaseC* driver = this->GetDriver();
        if (driver == nullptr) {
            throw PIX_ERR_SOFTWARE;
        }
        return *driver;
    }
    const SDKCapabilitiesC& Capabilities() const { return Driver().Capabilities(); }

    // The driver's named tag, or null when it has none (or has not bound its tags yet).
    SDKTagBaseC* Named(SDKNamedTag which) const {
        SDKDriverBaseC* driver = this->GetDriver();
        return driver != nullptr ? driver->NamedTag(which) : nullptr;
    }
    SDKTagBaseC& Required(SDKNamedTag which) const {
        SDKTagBaseC* tag = Named(which);
        if (tag == nullptr) {
            throw PIX_ERR_NOTAG;
        }
        return *tag;
    }
    // Element 0 of a named tag; `fallback` when the driver has no such tag.
    LONG NamedValue(SDKNamedTag which, LONG fallback) const {
        SDKTagBaseC* tag = Named(which);
        return tag != nullptr ? tag->GetLong(0) : fallback;
    }
    LONG RequiredValue(SDKNamedTag which) const { return Required(which).GetLong(0); }
    // A tag found by name (without regard to case) or by ISIS number; null when absent.
    SDKTagBaseC* ByName(const char* name) const {
        SDKDriverBaseC* driver = this->GetDriver();
        return driver != nullptr ? driver->FindTagByName(name) : nullptr;
    }
    SDKTagBaseC* ById(WORD id) const {
        SDKDriverBaseC* driver = this->GetDriver();
        return driver != nullptr ? driver->FindTag(id) : nullptr;
    }

    // Choices of LONG tags. The array of ListOf must outlive the choice (static values, or the
    // driver's capability lists); the vector form owns its values.
    static SDKChoiceBaseC* OneValue(LONG value) { return new SDKChoiceOneLongC(value); }
    SDKChoiceBaseC* ListOf(LONG count, const SDKLongC* values, LONG defaultValue) const {
        return new SDKChoiceListLongC(count, values, defaultValue, this->GetChoiceModifications());
    }
    SDKChoiceBaseC* ListOf(const std::vector<SDKLongC>& values, LONG defaultValue) const {
        return ListOf(static_cast<LONG>(values.size()), values.data(), defaultValue);
    }
    SDKChoiceBaseC* OwnedListOf(std::vector<SDKLongC> values, LONG defaultValue) const {
        return new SDKChoiceListLongC(std::move(values), defaultValue,
                                      this->GetChoiceModifications());
    }
    // A range of whole numbers.
    SDKChoiceBaseC* RangeOf(LONG minimum, LONG maximum, LONG step, LONG defaultValue,
                            LONG defaultCount = 1) const {
        return new SDKChoiceRangeC(SDKRatC(minimum, 1), SDKRatC(maximum, 1), SDKRatC(step, 1),
                                   SDKRatC(defaultValue, 1), defaultCount,
                                   this->GetChoiceModifications());
    }

    // The value of entry `entry` of the tag's own choice.
    LONG EntryValue(LONG entry) {
        SDKChoicePtrC choice = this->GetChoice();
        return choice->GetLong(entry);
    }
    // A translated choice text, valid until the tag's next choice text.
    const char* ChoiceWord(const char* english) {
        return this->KeepTranslation(TextKind::Choice, english);
    }
};
