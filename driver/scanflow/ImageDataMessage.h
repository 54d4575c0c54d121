// The message that hands a page's list of pre-made images (a multi-scan's output images) to the
// filter thread: a long tag message with the tag 2159 whose value is the list's address. The
// message owns the list until a stage takes it out; a message deleted with its list still in it
// (never consumed, or dropped by a queue) deletes the list.
#pragma once

#include "IsisTagNumbers.h"
#include "messages/SDKMsgTagC.h"

class CFilterParams;

class ImageDataMessageC : public SDKMsgTagLongC {
public:
    static constexpr WORD TagId = IsisTag::DriverImageData;

    // Takes over `list` (null carries nothing).
    explicit ImageDataMessageC(CFilterParams* list);
    ~ImageDataMessageC() override;
    ImageDataMessageC(const ImageDataMessageC&) = delete;
    ImageDataMessageC& operator=(const ImageDataMessageC&) = delete;

    // A list and its pages are not copied: null, so that no second owner of the list arises.
    SDKMsgC* Copy() const override { return nullptr; }
    CFilterParams* GetList() const { return reinterpret_cast<CFilterParams*>(GetValue()); }
    // Hands the list over to the caller; the message holds nothing afterwards.
    CFilterParams* TakeList();

    // The list a message of the tag 2159 carries, taken out of it: from this class the list
    // it owns (which it then no longer holds), from a plain long tag message its value.
    static CFilterParams* TakeListFrom(SDKMsgTagLongC& message);
};
