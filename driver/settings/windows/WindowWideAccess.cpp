// Window-wide access of the maker's driver: the setters that give a value set while Window is 0
// to every window, the front and back window a Window value stands for, and the list of the
// window-indexed tags.
#include <cstdint>
#include <cstdlib>

#include "object/SDK_DRIVERC.h"
#include "settings/windows/WindowAssignment.h"

// The window-wide setters differ only in the setter they wrap in a lambda; the choice of windows
// is made here once for all of them. The lambda takes no window number: it acts on whatever window
// the Window tag holds, so Window has to be moved before each call. The index getters and the tag
// list below read the tags without moving Window.
template <class Apply>
void SDK_DRIVERC::ForEachWindowOf(SDKTagBaseC* tag, LONG mode, Apply apply) {
    if (tag == nullptr) {
        throw PIX_ERR_PARAM;
    }
    // Not window-indexed, or one window chosen: the set reaches the tag or that window.
    if (!tag->IsBothSides()) {
        apply();
        return;
    }
    // This call runs with Window still where the caller left it, before the numbered windows are
    // visited.
    if (mode == AllWindows) {
        apply();
    }
    // With at most 2 back and 3 front windows, FrontWindows covers 1 to 3, BackWindows -2 to -1,
    // and AllWindows -2 to 3.
    const LONG first = mode == FrontWindows ? 1 : -m_Caps.m_nWindowCountBackMax;
    const LONG last = mode == BackWindows ? -1 : m_Caps.m_nWindowCountFrontMax;
    // If a setter throws in the loop, the destructor still moves Window back; the windows already
    // visited keep the new value.
    WindowAssignment window(Window);
    for (LONG number = first; number <= last; ++number) {
        // 0 is not a numbered window, and the full range runs across it.
        if (number == 0) {
            continue;
        }
        window.Assign(number);
        apply();
    }
    window.Restore();
}

void SDK_DRIVERC::SetLongAllWindows(SDKTagBaseC* tag, LONG element, LONG value, LONG mode) {
    ForEachWindowOf(tag, mode, [&] { tag->SetLongCheck(element, value); });
}

void SDK_DRIVERC::UserSetLongAllWindows(SDKTagBaseC* tag, LONG element, LONG value, LONG mode) {
    ForEachWindowOf(tag, mode, [&] { tag->UserSetLong(element, value); });
}

void SDK_DRIVERC::SetRationalAllWindows(SDKTagBaseC* tag, LONG element, const SDKRatC& value,
                                        LONG mode) {
    ForEachWindowOf(tag, mode, [&] { tag->SetRationalCheck(element, value); });
}

void SDK_DRIVERC::UserSetRationalAllWindows(SDKTagBaseC* tag, LONG element, const SDKRatC& value,
                                            LONG mode) {
    ForEachWindowOf(tag, mode, [&] { tag->UserSetRational(element, value); });
}

void SDK_DRIVERC::SetAsciiAllWindows(SDKTagBaseC* tag, const char* text, LONG mode) {
    ForEachWindowOf(tag, mode, [&] { tag->SetAsciiCheck(text); });
}

void SDK_DRIVERC::UserSetAsciiAllWindows(SDKTagBaseC* tag, const char* text, LONG mode) {
    ForEachWindowOf(tag, mode, [&] { tag->UserSetAscii(text); });
}

namespace {

LONG Magnitude(LONG window) {
    return static_cast<LONG>(std::llabs(std::int64_t{window}));
}

}  // namespace

LONG SDK_DRIVERC::GetFrontWindowIndex(SDKTagBaseC* tag) {
    if (tag == nullptr || !tag->IsPerWindow()) {
        return 0;
    }
    const LONG window = Window.GetLong(0);
    // Window 2 and Window -2 both give front index 2 and back index -2; Window 0 stands for the
    // first pair, 1 and -1.
    return window == 0 ? 1 : Magnitude(window);
}

LONG SDK_DRIVERC::GetBackWindowIndex(SDKTagBaseC* tag) {
    if (tag == nullptr || !tag->IsPerWindow()) {
        return 0;
    }
    const LONG window = Window.GetLong(0);
    return window == 0 ? -1 : -Magnitude(window);
}

LONG SDK_DRIVERC::CollectWindowIndexedTags(SDKTagBaseC** tags, bool onlyNumbered) {
    LONG count = 0;
    for (const TagListEntry& entry : TagList()) {
        if ((onlyNumbered && entry.id == 0) || !entry.tag->IsPerWindow()) {
            continue;
        }
        // With a null array the tags are only counted, so a caller can size the array first; the
        // writes have no bound of their own.
        if (tags != nullptr) {
            tags[count] = entry.tag;
        }
        ++count;
    }
    return count;
}
