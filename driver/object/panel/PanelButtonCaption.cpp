// The scan panel's button captions and their "(Alt+X)" form.
#include "object/panel/PanelButtonCaption.h"

#include <cctype>

namespace {

// Panel item numbers are mapped to untranslated captions, and a caption's '&' mnemonic is turned
// into a suffix the user can read. The two functions are independent: the caller looks up the
// caption, translates it together with the suffix format, and passes both to FormatAltCaption. No
// state is kept between calls.
struct CaptionEntry {
    WPARAM itemId;
    const char* caption;
};

// Captions without an '&', such as "Start~button", come back from FormatAltCaption unchanged
// unless their translation adds one.
constexpr CaptionEntry Captions[] = {
    {1000, "Start~button"},  {1001, "Stop~button"}, {1002, "Ba&tch Separation"},
    {1004, "&Brightness :"}, {1005, "Brightness"},  {1006, "&Scanning Side :"},
    {1011, "&Contrast :"},   {1012, "Contrast"},    {1015, "Presca&n"},
};

constexpr size_t NotFound = std::string::npos;

}  // namespace

const char* PanelButtonCaptionText(WPARAM itemId) {
    for (const CaptionEntry& entry : Captions) {
        if (entry.itemId == itemId) {
            return entry.caption;
        }
    }
    return nullptr;
}

std::string FormatAltCaption(const std::string& text, const std::string& format) {
    // One pass: the first and the last '&' that marks a mnemonic ("&&" is a plain '&'), the
    // last '(' before the first mark and the first ')' after it.
    size_t firstMark = NotFound;
    size_t lastMark = NotFound;
    size_t lastOpen = NotFound;
    size_t firstClose = NotFound;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                ++i;
                continue;
            }
            if (firstMark == NotFound) {
                firstMark = i;
            }
            lastMark = i;
        } else if (c == '(' && firstMark == NotFound) {
            lastOpen = i;
        } else if (c == ')' && firstMark != NotFound && firstClose == NotFound) {
            firstClose = i;
        }
    }
    // Without a mark, or with the last '&' at the very end, there is no letter to show, so even a
    // trailing ':' stays.
    if (lastMark == NotFound || lastMark + 1 >= text.size()) {
        return text;
    }
    const auto lead = static_cast<BYTE>(text[lastMark + 1]);
    // A double-byte character takes both its bytes as the letter and is not upper-cased.
    const size_t letterLength = IsDBCSLeadByte(lead) && lastMark + 2 < text.size() ? 2 : 1;
    std::string letter = text.substr(lastMark + 1, letterLength);
    if (letterLength == 1) {
        letter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    }

    std::string caption = text;
    // In "Scan(&S)" the '(' is at 4, the mark at 5 and the ')' at 7, so four characters go and
    // "Scan" is left.
    if (lastOpen != NotFound && lastOpen + 1 == lastMark &&
        firstClose == lastMark + 1 + letterLength) {
        caption.erase(lastOpen, firstClose - lastOpen + 1);
    } else {
        caption.erase(lastMark, 1);
    }
    // The colon goes before the blanks: "Brightness :" becomes "Brightness " and then
    // "Brightness".
    if (!caption.empty() && caption.back() == ':') {
        caption.pop_back();
    }
    while (!caption.empty() && (caption.back() == ' ' || caption.back() == '\t')) {
        caption.pop_back();
    }

    std::string suffix = format;
    const size_t slot = suffix.find("%s");
    // A format without "%s" is appended as it is.
    if (slot != NotFound) {
        suffix.replace(slot, 2, letter);
    }
    return caption + " " + suffix;
}
