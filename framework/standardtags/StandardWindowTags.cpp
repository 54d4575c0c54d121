// The standard window tags.
#include "standardtags/StandardWindowTags.h"

#include <cstdlib>

#include "tags/values/TagNumberText.h"

namespace {

// Option bits of the back-side scan types (duplex, back then front, back only).
constexpr LONG OptionBackSides = 0x380;

}  // namespace

// Derives what the window tags offer from the model's options and from each other. One back-side
// option bit is enough for the side tag to offer -1 to 1; without them it offers a lone 0. The two
// count tags read the ends of that choice, with index 0xFFFE for the highest value and 0xFFFF for
// the lowest, so a subclass that widens the range moves the counts too.
WORD SDKTagWindowC::GetTagID() {
    return (Capabilities().m_lOptions & OptionBackSides) != 0 ? 0x069A : 0;
}

SDKChoicePtrC SDKTagWindowC::GetChoice() {
    if ((Capabilities().m_lOptions & OptionBackSides) != 0) {
        return RangeOf(-1, 1, 1, 0);
    }
    return OneValue(0);
}

void SDKTagWindowC::SetLong(LONG element, LONG value) {
    SDKTagLongC::SetLong(element, value);
    // The new side is stored before the area goes back to 0, and a null lookup skips the reset.
    if (SDKTagBaseC* subWindow = Named(SDKNamedTag::SubWindow)) {
        subWindow->SetLong(0, 0);
    }
}

const char* SDKTagWindowC::GetChoiceText(LONG entry, LONG) {
    SDKChoicePtrC choice = GetChoice();
    const LONG value = choice->GetLong(entry);
    // The count is tested first because a lone entry holds 0, which would otherwise read "Both".
    if (choice->GetCount() == 1 || value == 1) {
        return ChoiceWord("Front");
    }
    if (value == 0) {
        return ChoiceWord("Both");
    }
    if (value == -1) {
        return ChoiceWord("Back");
    }
    // The word carries the side, so the number loses its sign: -2 gives "Back Window 2".
    const char* format = value > 0 ? "Front Window %d" : "Back Window %d";
    return KeepText(TextKind::Choice, SDKFillNumbers(Translate(format), {std::abs(value)}));
}

SDKChoicePtrC SDKTagSubWindowC::GetChoice() {
    static const SDKLongC areas[] = {0};
    return ListOf(1, areas, 0);
}

const char* SDKTagSubWindowC::GetChoiceText(LONG entry, LONG) {
    const LONG value = EntryValue(entry);
    if (value == 0) {
        return ChoiceWord("Scan Area");
    }
    return KeepText(TextKind::Choice, SDKFillNumbers(Translate("Settings Area %d"), {value}));
}

SDKChoicePtrC SDKTagWindowCountFrontC::GetChoice() {
    LONG highest = 1;
    if (SDKTagBaseC* window = Named(SDKNamedTag::Window)) {
        highest = window->GetChoice()->GetLong(0xFFFE);
    }
    // A lone 0 gives highest 0, raised to 1 so the range is not empty.
    return RangeOf(1, highest < 1 ? 1 : highest, 1, 1);
}

SDKChoicePtrC SDKTagWindowCountBackC::GetChoice() {
    LONG backWindows = 1;
    if (SDKTagBaseC* window = Named(SDKNamedTag::Window)) {
        // Back windows count downwards, so a lowest value of -1 means one window.
        backWindows = -window->GetChoice()->GetLong(0xFFFF);
    }
    return RangeOf(1, backWindows < 1 ? 1 : backWindows, 1, 1);
}

SDKChoicePtrC SDKTagSubWindowCountC::GetChoice() {
    LONG highest = 0;
    if (SDKTagBaseC* subWindow = Named(SDKNamedTag::SubWindow)) {
        highest = subWindow->GetChoice()->GetLong(0xFFFE);
    }
    return RangeOf(0, highest < 0 ? 0 : highest, 1, 0);
}

const char* const* SDKTagSubWindowCountC::GetIndexTags(LONG* count) {
    static const char* const names[] = {"Window"};
    if (count != nullptr) {
        *count = 1;
    }
    return names;
}
