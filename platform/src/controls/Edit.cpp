// The "Edit" class: single-line edits (ES_AUTOHSCROLL scrolls the text to keep the caret in
// view; without it a text wider than the control is refused with EN_MAXTEXT) and multi-line
// ones (ES_MULTILINE, wrapped at words unless ES_AUTOHSCROLL), read-only ones, typing,
// Backspace, Delete, Home, End and the arrows with Shift selecting, the mouse, the text limit
// with EN_MAXTEXT, EN_UPDATE before and EN_CHANGE after a change, EN_SETFOCUS and
// EN_KILLFOCUS; the caret is a steady line while the edit has the focus. There is no clipboard
// and no undo: Ctrl+C, Ctrl+V, Ctrl+X, Shift+Delete, Shift+Insert and Ctrl+Z do nothing.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ComboBox.h"
#include "controls/ControlState.h"
#include "controls/SystemClasses.h"
#include "wingdi.h"

// Inside a namespace of its own: unity builds put the controls' files into one unit.
namespace tovex::platform::user::editing {
namespace {

// The limit a new edit has, and what EM_LIMITTEXT 0 gives (as Windows gives them).
constexpr size_t kDefaultLimit = 30000;
// What EM_LIMITTEXT 0 gives a single-line edit; kLargestMultiLine is its multi-line counterpart.
// Text set with WM_SETTEXT or at creation is not held to either.
constexpr size_t kLargestSingleLine = 0x7FFFFFFE;
constexpr size_t kLargestMultiLine = 0xFFFFFFFF;
// Pixels left free at the left and right only; FormatRect leaves the top and bottom of the client
// area as they are.
constexpr LONG kMargin = 1;

// Positions are byte offsets into `text`. The selection runs from the smaller to the larger of
// `anchor` and `caret` and is empty when they are equal; the caret may be at either end, so code
// that needs the order takes min and max first.
struct EditState {
    // Only the address counts: StateOf compares it with the address stored when the state was
    // attached.
    static constexpr char kKind = 0;
    std::string text;
    size_t anchor = 0;  // where the selection starts; Shift moves only the caret
    size_t caret = 0;
    size_t limit = kDefaultLimit;
    bool focused = false;
    // Set by ReplaceSelection, cleared by WM_SETTEXT, and set either way by EM_SETMODIFY.
    bool modified = false;
    // True while a drag that began with a button press in this edit goes on; losing the capture to
    // another window ends it too.
    bool captured = false;
    // ShowCaretPosition keeps this up to date, and puts it back to 0 when the edit has no
    // ES_AUTOHSCROLL.
    LONG xOffset = 0;      // pixels scrolled out at the left (single line)
    // Index, in the result of LinesOf, of the line drawn at the top. Lines are worked out afresh
    // on each call, so after a change of text, font or size the same index may mean other text.
    size_t firstLine = 0;  // multi-line
    HFONT font = nullptr;
    // False makes the next Measure fill `widths` and `lineHeight` again; WM_SETFONT clears it.
    bool measured = false;
    std::array<LONG, 256> widths{};
    LONG lineHeight = 16;
};

// One displayed line as a range of the text. After a wrapped line the next one starts at start +
// length; after the end of a paragraph it starts two bytes later, past the "\r\n".
struct Line {
    size_t start = 0;
    size_t length = 0;  // without the line break
};

// The style is read from the window at each use, so that a change such as EM_SETREADONLY makes
// takes effect at once.
DWORD StyleOf(HWND edit) {
    return static_cast<DWORD>(GetWindowLongA(edit, GWL_STYLE));
}

bool IsMultiLine(HWND edit) {
    return (StyleOf(edit) & ES_MULTILINE) != 0;
}

// Caches the width of each of the 256 byte values and the line height for the current font.
// Layout, hit testing and drawing all add up these single-byte widths, so they agree with one
// another on where a character is.
void Measure(EditState& state) {
    if (state.measured)
        return;
    // A memory device context is enough for measuring, so this works outside WM_PAINT as well.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old =
        SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
    for (int code = 0; code < 256; ++code) {
        const char character = static_cast<char>(code);
        SIZE size{};
        GetTextExtentPoint32A(dc, &character, 1, &size);
        state.widths[static_cast<size_t>(code)] = size.cx;
    }
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // At least 1, because VisibleLines and PositionAt divide by it.
    state.lineHeight = std::max<LONG>(1, metrics.tmHeight);
    // The font is taken out of the context before the context goes; the font itself is not
    // deleted, as the edit only borrows the handle given with WM_SETFONT.
    SelectObject(dc, old);
    DeleteDC(dc);
    state.measured = true;
}

// Counts beyond the end of the text add nothing. The widths must have been measured before, which
// LinesOf does for its callers.
LONG WidthOf(const EditState& state, size_t start, size_t count) {
    LONG width = 0;
    for (size_t index = start; index < start + count && index < state.text.size(); ++index)
        width += state.widths[static_cast<unsigned char>(state.text[index])];
    return width;
}

// Where the text is drawn: the client area inside the margins.
RECT FormatRect(HWND edit) {
    RECT client{};
    GetClientRect(edit, &client);
    client.left += kMargin;
    // Keeps the rectangle from turning inside out: a client area 1 pixel wide gives left 1 and
    // right max(1, 0) = 1, a width of 0 and not -1.
    client.right = std::max(client.left, client.right - kMargin);
    return client;
}

// The lines of the text: paragraphs end at "\r\n"; a multi-line edit without ES_AUTOHSCROLL
// breaks a paragraph after the last space that fits, or inside a word longer than a line.
std::vector<Line> LinesOf(HWND edit, EditState& state) {
    // The widths are needed for wrapping, and callers go on to use them after this call. The
    // result has at least one line, even for an empty text; callers index it and subtract 1 from
    // its size without checking.
    Measure(state);
    std::vector<Line> lines;
    const std::string& text = state.text;
    if (!IsMultiLine(edit)) {
        lines.push_back(Line{0, text.size()});
        return lines;
    }
    // A horizontal scroll bar turns wrapping off just as ES_AUTOHSCROLL does.
    const bool wrap = (StyleOf(edit) & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0;
    const RECT format = FormatRect(edit);
    const LONG available = std::max<LONG>(1, format.right - format.left);
    size_t paragraph = 0;
    while (true) {
        size_t end = text.find("\r\n", paragraph);
        if (end == std::string::npos)
            end = text.size();
        size_t position = paragraph;
        // An empty paragraph still takes a line. "ab\r\n" gives {0, 2} and {4, 0}, so the caret
        // has a line to stand on after a final line break.
        if (position == end)
            lines.push_back(Line{position, 0});
        while (position < end) {
            if (!wrap) {
                lines.push_back(Line{position, end - position});
                break;
            }
            // With 50 pixels available and characters of 10, "hello world" first takes "hello";
            // the space may hang over the edge, and "w" no longer fits. The break goes after the
            // space, giving {0, 6} and then {6, 5}.
            LONG width = 0;
            size_t next = position;
            size_t lastSpace = std::string::npos;
            while (next < end) {
                const LONG character = state.widths[static_cast<unsigned char>(text[next])];
                // Spaces are exempt from the width check, so blanks at the end of a line stay on
                // it and do not begin the next.
                if (width + character > available && text[next] != ' ')
                    break;
                if (text[next] == ' ')
                    lastSpace = next;
                width += character;
                ++next;
            }
            if (next == end) {
                lines.push_back(Line{position, end - position});
                break;
            }
            // With no space to break at, the line ends before the character that did not fit. If
            // not even the first character fits, one is taken all the same; without that step
            // `position` would stand still and the loop would not end.
            if (lastSpace != std::string::npos)
                next = lastSpace + 1;
            else if (next == position)
                next = position + 1;
            lines.push_back(Line{position, next - position});
            position = next;
        }
        // `end` equals the text's size only when no further "\r\n" was found, so a break at the
        // very end still leads to one more round for the empty last line.
        if (end == text.size())
            break;
        paragraph = end + 2;
    }
    return lines;
}

size_t LineOfIndex(const std::vector<Line>& lines, size_t index) {
    size_t found = 0;
    for (size_t line = 0; line < lines.size(); ++line) {
        if (lines[line].start <= index)
            found = line;
    }
    return found;
}

// Counts whole lines only: a height of 50 with lines of 16 gives 3. The minimum of 1 keeps paging
// and scrolling moving in an edit lower than one line.
size_t VisibleLines(HWND edit, const EditState& state) {
    const RECT format = FormatRect(edit);
    return std::max<size_t>(1, static_cast<size_t>(std::max<LONG>(0, format.bottom - format.top)) /
                                   static_cast<size_t>(state.lineHeight));
}

// The x of the line's start in client coordinates, for the alignment styles.
LONG LineLeft(HWND edit, const EditState& state, const Line& line) {
    const RECT format = FormatRect(edit);
    const DWORD align = StyleOf(edit) & (ES_CENTER | ES_RIGHT);
    // A line that fits is aligned and ignores `xOffset`: 40 pixels centred in 100 from x 1 start
    // at 1 + 30 = 31. A line wider than the rectangle falls through to the left-aligned, scrolled
    // case, so that the caret can be scrolled into view.
    const LONG width = WidthOf(state, line.start, line.length);
    if (align == ES_RIGHT && width <= format.right - format.left)
        return format.right - width;
    if (align == ES_CENTER && width <= format.right - format.left)
        return format.left + (format.right - format.left - width) / 2;
    return format.left - state.xOffset;
}

// Scrolls so that the caret is inside the format rectangle.
void ShowCaretPosition(HWND edit, EditState& state) {
    // Called after the caret, the text or the size changes. It changes only the scroll position;
    // redrawing is left to the caller.
    const auto lines = LinesOf(edit, state);
    const size_t line = LineOfIndex(lines, state.caret);
    if (IsMultiLine(edit)) {
        const size_t visible = VisibleLines(edit, state);
        if (line < state.firstLine)
            state.firstLine = line;
        else if (line >= state.firstLine + visible)
            state.firstLine = line + 1 - visible;
    }
    if ((StyleOf(edit) & ES_AUTOHSCROLL) != 0) {
        const RECT format = FormatRect(edit);
        const LONG available = format.right - format.left;
        // Measured from the start of the caret's line, without scrolling. With 100 pixels
        // available, a caret at 130 gives an offset of 30; one left of the view becomes the view's
        // left edge.
        const LONG caretX = WidthOf(state, lines[line].start, state.caret - lines[line].start);
        if (caretX - state.xOffset > available)
            state.xOffset = caretX - available;
        else if (caretX < state.xOffset)
            state.xOffset = caretX;
    } else {
        state.xOffset = 0;
    }
}

// The whole client area is redrawn, since the selection, the caret and the scroll position may
// affect any line.
void Redraw(HWND edit) {
    InvalidateRect(edit, nullptr, TRUE);
}

// Replaces the selection with `insert` as typing and EM_REPLACESEL do: the limit cuts what
// goes in (EN_MAXTEXT), a single-line edit takes no line break and, without ES_AUTOHSCROLL,
// no text wider than itself; a change is announced with EN_UPDATE and then EN_CHANGE. False
// when nothing changed.
bool ReplaceSelection(HWND edit, EditState& state, std::string insert) {
    const size_t start = std::min(state.anchor, state.caret);
    const size_t end = std::max(state.anchor, state.caret);
    if (!IsMultiLine(edit)) {
        // Only what comes before the first break goes in: "ab\r\ncd" inserts "ab".
        const size_t lineBreak = insert.find_first_of("\r\n");
        if (lineBreak != std::string::npos)
            insert.resize(lineBreak);
    }
    // The selected text is about to go, so it does not count against the limit. With limit 10, 9
    // bytes of text, 2 of them selected, and 5 to insert, 7 remain and 3 of the 5 are taken. A
    // text already over the limit leaves room for 0, where a plain subtraction would wrap around.
    const size_t remaining = state.text.size() - (end - start);
    if (remaining + insert.size() > state.limit) {
        insert.resize(state.limit > remaining ? state.limit - remaining : 0);
        NotifyParent(edit, EN_MAXTEXT);
        // The parent may destroy the edit while it handles the notification; the state outlives
        // this because EditMessage holds a reference to it.
        if (!IsWindow(edit))
            return false;
    }
    // An empty insertion still goes on when there is a selection: this is how Backspace and Delete
    // remove text.
    if (insert.empty() && start == end)
        return false;
    // Kept so that a text that turns out too wide can be put back; `anchor` and `caret` are not
    // moved before that check, so the selection survives the refusal.
    std::string before = state.text;
    state.text.replace(start, end - start, insert);
    if (!IsMultiLine(edit) && (StyleOf(edit) & ES_AUTOHSCROLL) == 0) {
        Measure(state);
        const RECT format = FormatRect(edit);
        // Removing text is let through even if the rest is still too wide, as it may be after
        // WM_SETTEXT; otherwise such a text could not be shortened from the keyboard.
        if (WidthOf(state, 0, state.text.size()) > format.right - format.left && !insert.empty()) {
            state.text = std::move(before);
            NotifyParent(edit, EN_MAXTEXT);
            return false;
        }
    }
    // The selection collapses to a caret just behind the inserted text. This comes before the
    // notifications, so a parent that asks for the selection or the text in its handler gets the
    // new values.
    state.anchor = state.caret = start + insert.size();
    state.modified = true;
    ShowCaretPosition(edit, state);
    NotifyParent(edit, EN_UPDATE);
    // The text did change, so the result is true even though the window is gone, but there is
    // nothing left to redraw or announce.
    if (!IsWindow(edit))
        return true;
    Redraw(edit);
    NotifyParent(edit, EN_CHANGE);
    return true;
}

bool IsLineBreakAt(const std::string& text, size_t index) {
    return index + 1 < text.size() && text[index] == '\r' && text[index + 1] == '\n';
}

// Steps over a "\r\n" as one position, so that the caret does not stop between its two bytes: in
// "ab\r\ncd" 4 leads to 2, and NextPosition leads from 2 to 4. Both stay within the text at its
// ends.
size_t PreviousPosition(const std::string& text, size_t index) {
    if (index >= 2 && IsLineBreakAt(text, index - 2))
        return index - 2;
    return index > 0 ? index - 1 : 0;
}

size_t NextPosition(const std::string& text, size_t index) {
    if (IsLineBreakAt(text, index))
        return index + 2;
    return std::min(text.size(), index + 1);
}

// Only blanks, tabs and line breaks separate words; punctuation belongs to the word it touches.
bool IsWordCharacter(char character) {
    return character != ' ' && character != '\t' && character != '\r' && character != '\n';
}

// Skips the separators before the index, then the word: in "one two  " index 9 goes to 7 and then
// to 4. WordRight mirrors this, skipping the rest of the word and then the separators, so both
// stop at word starts or at the ends of the text. Line breaks are crossed like blanks.
size_t WordLeft(const std::string& text, size_t index) {
    while (index > 0 && !IsWordCharacter(text[index - 1]))
        --index;
    while (index > 0 && IsWordCharacter(text[index - 1]))
        --index;
    return index;
}

size_t WordRight(const std::string& text, size_t index) {
    while (index < text.size() && IsWordCharacter(text[index]))
        ++index;
    while (index < text.size() && !IsWordCharacter(text[index]))
        ++index;
    return index;
}

// The text position nearest to a client point.
size_t PositionAt(HWND edit, EditState& state, POINT point) {
    // LinesOf also makes sure that the widths used below are measured.
    const auto lines = LinesOf(edit, state);
    const RECT format = FormatRect(edit);
    size_t line = state.firstLine;
    // A point above the text counts as on the first visible line, and one below the last line is
    // brought back to it, so a drag outside the edit still gives a position.
    if (point.y > format.top)
        line += static_cast<size_t>((point.y - format.top) / state.lineHeight);
    line = std::min(line, lines.size() - 1);
    LONG x = LineLeft(edit, state, lines[line]);
    size_t index = lines[line].start;
    const size_t end = lines[line].start + lines[line].length;
    while (index < end) {
        const LONG width = state.widths[static_cast<unsigned char>(state.text[index])];
        // The nearer edge of the character wins: for one 10 pixels wide at x 20, a point at 24
        // gives the position before it and one at 25 the position after it.
        if (point.x < x + width / 2)
            break;
        x += width;
        ++index;
    }
    return index;
}

// Limits the position to the text. With `extend` the anchor stays and the selection grows or
// shrinks at the caret; without it the selection is dropped.
void MoveCaret(HWND edit, EditState& state, size_t position, bool extend) {
    state.caret = std::min(position, state.text.size());
    if (!extend)
        state.anchor = state.caret;
    ShowCaretPosition(edit, state);
    Redraw(edit);
}

// The position on another line at about the caret's x.
size_t PositionOnLine(HWND edit, EditState& state, long delta) {
    const auto lines = LinesOf(edit, state);
    const size_t line = LineOfIndex(lines, state.caret);
    // Both this x and the one PositionAt compares with come from LineLeft, so alignment and
    // scrolling are taken into account the same way.
    const LONG x = LineLeft(edit, state, lines[line]) +
                   WidthOf(state, lines[line].start, state.caret - lines[line].start);
    const long target =
        std::clamp<long>(static_cast<long>(line) + delta, 0, static_cast<long>(lines.size()) - 1);
    const RECT format = FormatRect(edit);
    const LONG y = format.top + (static_cast<LONG>(target) - static_cast<LONG>(state.firstLine)) *
                                    state.lineHeight;
    // PositionAt counts from the first visible line; a target above it is reached directly.
    if (static_cast<size_t>(target) < state.firstLine) {
        // `firstLine` is changed only for the length of the call; the real scrolling is left to
        // ShowCaretPosition once the caret has moved.
        const size_t saved = state.firstLine;
        state.firstLine = static_cast<size_t>(target);
        const size_t position = PositionAt(edit, state, POINT{x, format.top});
        state.firstLine = saved;
        return position;
    }
    return PositionAt(edit, state, POINT{x, y});
}

// "#32770" is the window class of dialog boxes. Only the direct parent is looked at.
bool InsideDialog(HWND edit) {
    char name[16] = "";
    HWND parent = GetParent(edit);
    return parent != nullptr && GetClassNameA(parent, name, sizeof name) > 0 &&
           std::strcmp(name, "#32770") == 0;
}

void KeyDown(HWND edit, EditState& state, WPARAM key) {
    // A combo box's edit leaves the keys of the list to the box.
    if (IsComboEdit(edit)) {
        HWND combo = GetParent(edit);
        if (key == VK_F4 || key == VK_UP || key == VK_DOWN ||
            ((key == VK_RETURN || key == VK_ESCAPE) && ComboIsDropped(combo))) {
            // The box gets the key in place of the edit, which does nothing more with it.
            SendMessageA(combo, WM_KEYDOWN, key, 0);
            return;
        }
    }
    // The high bit of GetKeyState says that the key is down.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool multiLine = IsMultiLine(edit);
    const bool readOnly = (StyleOf(edit) & ES_READONLY) != 0;
    const size_t start = std::min(state.anchor, state.caret);
    const size_t end = std::max(state.anchor, state.caret);
    const std::string& text = state.text;
    switch (key) {
        // In a single-line edit Up works as Left and Down as Right. With a selection from 2 to 5
        // and no Shift, Left puts the caret at 2 and Right at 5; the selection goes without a
        // further step.
        case VK_LEFT:
        case VK_UP:
            if (key == VK_UP && multiLine)
                MoveCaret(edit, state, PositionOnLine(edit, state, -1), shift);
            else if (!shift && start != end)
                MoveCaret(edit, state, start, false);
            else
                MoveCaret(
                    edit, state,
                    control ? WordLeft(text, state.caret) : PreviousPosition(text, state.caret),
                    shift);
            break;
        case VK_RIGHT:
        case VK_DOWN:
            if (key == VK_DOWN && multiLine)
                MoveCaret(edit, state, PositionOnLine(edit, state, 1), shift);
            else if (!shift && start != end)
                MoveCaret(edit, state, end, false);
            else
                MoveCaret(edit, state,
                          control ? WordRight(text, state.caret) : NextPosition(text, state.caret),
                          shift);
            break;
        case VK_PRIOR:
        case VK_NEXT:
            if (multiLine) {
                // A page is the number of whole lines visible. A single-line edit ignores both
                // page keys.
                const long page = static_cast<long>(VisibleLines(edit, state));
                MoveCaret(edit, state, PositionOnLine(edit, state, key == VK_PRIOR ? -page : page),
                          shift);
            }
            break;
        case VK_HOME:
        case VK_END: {
            // The ends of the whole text serve single-line edits and Ctrl; otherwise a multi-line
            // edit uses the displayed line, which may be only part of a wrapped paragraph.
            size_t target = key == VK_HOME ? 0 : text.size();
            if (multiLine && !control) {
                const auto lines = LinesOf(edit, state);
                const Line& line = lines[LineOfIndex(lines, state.caret)];
                target = key == VK_HOME ? line.start : line.start + line.length;
            }
            MoveCaret(edit, state, target, shift);
            break;
        }
        case VK_DELETE:
            // Shift+Delete cuts: nothing here, as there is no clipboard.
            if (readOnly || shift)
                break;
            if (start == end) {
                if (state.caret >= text.size())
                    break;
                // Without a selection the next position is selected first, so one path removes
                // both cases and a "\r\n" goes as a whole.
                state.anchor = NextPosition(text, state.caret);
            }
            ReplaceSelection(edit, state, std::string());
            break;
        case VK_TAB:
            // A multi-line edit takes every key in a dialog; Tab still moves the focus on.
            if (multiLine && InsideDialog(edit))
                SendMessageA(GetParent(edit), WM_NEXTDLGCTL, shift ? 1 : 0, 0);
            break;
        case VK_RETURN:
            // Without ES_WANTRETURN, Enter in a dialog presses the default button in place of the
            // dialog manager, which leaves the key to the edit because of DLGC_WANTALLKEYS. IDOK
            // stands in when the dialog names no default button.
            if (multiLine && InsideDialog(edit) && (StyleOf(edit) & ES_WANTRETURN) == 0) {
                HWND dialog = GetParent(edit);
                const LRESULT defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                const WORD id = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDOK;
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
            }
            break;
        case VK_ESCAPE:
            // Posted, not sent, so the dialog gets WM_CLOSE only after this key has been dealt
            // with.
            if (multiLine && InsideDialog(edit))
                PostMessageA(GetParent(edit), WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

void Character(HWND edit, EditState& state, char character) {
    const DWORD style = StyleOf(edit);
    if ((style & ES_READONLY) != 0)
        return;
    const bool multiLine = (style & ES_MULTILINE) != 0;
    switch (character) {
        case '\b':
            // As with Delete, an empty selection is first widened by one position, here backwards,
            // so a "\r\n" is removed in one go.
            if (state.anchor == state.caret) {
                if (state.caret == 0)
                    return;
                state.anchor = PreviousPosition(state.text, state.caret);
            }
            ReplaceSelection(edit, state, std::string());
            return;
        case '\r':
            // The Enter key arrives as '\r' alone, but LinesOf ends paragraphs only at the pair,
            // so the pair is stored. In a dialog without ES_WANTRETURN the key has already pressed
            // the default button in KeyDown.
            if (multiLine && (!InsideDialog(edit) || (style & ES_WANTRETURN) != 0))
                ReplaceSelection(edit, state, "\r\n");
            return;
        case '\t':
            // In a dialog, KeyDown has already used Tab to move the focus.
            if (multiLine && !InsideDialog(edit))
                ReplaceSelection(edit, state, "\t");
            return;
        default:
            // Control characters (Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z ...) do nothing.
            if (static_cast<unsigned char>(character) < 0x20 || character == 0x7F)
                return;
            ReplaceSelection(edit, state, std::string(1, character));
            return;
    }
}

void Paint(HWND edit, EditState& state, HDC dc) {
    Measure(state);
    RECT client{};
    GetClientRect(edit, &client);
    const DWORD style = StyleOf(edit);
    const bool enabled = IsWindowEnabled(edit) != FALSE;
    HWND parent = GetParent(edit);
    // Windows asks for the static colours while the edit takes no typing.
    const UINT colourMessage =
        (style & ES_READONLY) != 0 || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    // The parent may set colours in `dc` while it answers, so it is asked before anything is drawn
    // and before the text colour is read back below. Without a parent, DefWindowProcA supplies the
    // default.
    HBRUSH brush = nullptr;
    if (parent != nullptr)
        brush = reinterpret_cast<HBRUSH>(SendMessageA(
            parent, colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit)));
    else
        brush = reinterpret_cast<HBRUSH>(DefWindowProcA(
            edit, colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit)));
    if (brush == nullptr)
        brush = GetSysColorBrush(COLOR_WINDOW);
    // WM_ERASEBKGND does nothing in this class, so the whole client area is filled here.
    FillRect(dc, &client, brush);
    HGDIOBJ oldFont =
        SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // SetTextColor returns the colour it replaces; setting 0 and putting the old one back reads
    // the colour that the parent or the disabled state chose, which is needed again after each
    // selected run.
    const COLORREF textColour = SetTextColor(dc, 0);
    SetTextColor(dc, textColour);
    SetBkMode(dc, TRANSPARENT);

    const auto lines = LinesOf(edit, state);
    const RECT format = FormatRect(edit);
    const bool showSelection = state.focused || (style & ES_NOHIDESEL) != 0;
    const size_t selectionStart = std::min(state.anchor, state.caret);
    const size_t selectionEnd = std::max(state.anchor, state.caret);
    const size_t visible = VisibleLines(edit, state);
    // The `<=` takes in one line more than fits whole, so that a line cut off at the bottom is
    // drawn too.
    for (size_t line = state.firstLine; line < lines.size() && line <= state.firstLine + visible;
         ++line) {
        const Line& row = lines[line];
        const LONG y = format.top + static_cast<LONG>(line - state.firstLine) * state.lineHeight;
        LONG x = LineLeft(edit, state, row);
        // Three runs: before, inside and after the selection.
        const size_t rowEnd = row.start + row.length;
        // Clamping gives empty runs where the selection misses the row: a row from 10 to 20 with 5
        // to 13 selected is cut at 10, 10, 13 and 20. A selection wholly after the row gives 10,
        // 20, 20, 20, and all of it is drawn as plain text.
        const size_t cuts[4] = {row.start, std::clamp(selectionStart, row.start, rowEnd),
                                std::clamp(selectionEnd, row.start, rowEnd), rowEnd};
        for (int run = 0; run < 3; ++run) {
            const size_t from = cuts[run];
            const size_t count = cuts[run + 1] - from;
            if (count == 0)
                continue;
            const bool selected = run == 1 && showSelection;
            if (selected) {
                // The background must be opaque for the highlight colour to show behind the
                // characters.
                SetBkMode(dc, OPAQUE);
                SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            TextOutA(dc, x, y, state.text.data() + from, static_cast<int>(count));
            if (selected) {
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, textColour);
            }
            // Moves on by the same widths that PositionAt adds up, so clicks land on the
            // characters as drawn.
            x += WidthOf(state, from, count);
        }
    }
    // The caret is part of the picture, not a system caret, so each caret move and each change of
    // focus needs a redraw.
    if (state.focused) {
        const size_t line = LineOfIndex(lines, state.caret);
        if (line >= state.firstLine && line <= state.firstLine + visible) {
            const LONG x = LineLeft(edit, state, lines[line]) +
                           WidthOf(state, lines[line].start, state.caret - lines[line].start);
            const LONG y =
                format.top + static_cast<LONG>(line - state.firstLine) * state.lineHeight;
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            MoveToEx(dc, x, y, nullptr);
            LineTo(dc, x, y + state.lineHeight);
            // The pen has to be out of the context before it can be deleted.
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    }
    SelectObject(dc, oldFont);
}

// The words are read as signed: with the mouse captured, a point left of or above the edit has
// negative coordinates, and 0xFFFB must become -5, not 65531.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

// EM_SETSEL's rule: a start of -1 removes the selection, leaving the caret; other values past
// the text (-1 as the end among them) mean its end.
void SetSelection(HWND edit, EditState& state, WPARAM wParam, LPARAM lParam) {
    const auto start = static_cast<LONG_PTR>(wParam);
    const auto end = static_cast<LONG_PTR>(lParam);
    const size_t length = state.text.size();
    // In a text of 10 bytes, 0 and -1 select everything, and 3 and 50 select from 3 to 10. The
    // start becomes the anchor and the end the caret, even if the end is smaller.
    auto clamp = [length](LONG_PTR value) {
        return value < 0 ? length : std::min(static_cast<size_t>(value), length);
    };
    if (start == -1) {
        state.anchor = state.caret;
    } else {
        state.anchor = clamp(start);
        state.caret = clamp(end);
    }
    ShowCaretPosition(edit, state);
    Redraw(edit);
}

}  // namespace

LRESULT EditMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state begins here. Messages that arrive earlier find none and go to DefWindowProcA
    // below.
    if (message == WM_NCCREATE) {
        auto state = AttachNewState<EditState>(window);
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // An ordinal in place of a name is not a pointer and must not be read as a string. The
        // initial text is taken without notifications.
        if (create != nullptr && create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName))
            state->text = create->lpszName;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    auto state = StateOf<EditState>(window);  // held while the message is handled
    if (!state)
        return DefWindowProcA(window, message, wParam, lParam);
    const bool multiLine = IsMultiLine(window);
    switch (message) {
        case WM_NCDESTROY:
            // Only the table lets go here; the reference in `state` lasts until this call returns,
            // as do those of outer calls still running for the same window.
            DetachControlState(window);
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_GETDLGCODE: {
            // DLGC_WANTALLKEYS is what brings Tab, Enter and Escape to KeyDown in a multi-line
            // edit, which then has to do the dialog's part itself.
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
                           (multiLine ? DLGC_WANTALLKEYS : 0u);
            // Enter and Escape close the open list of the edit's combo box.
            const auto* asked = reinterpret_cast<const MSG*>(lParam);
            // With the list open, the edit claims the key so that the dialog manager does not
            // press a button with it; KeyDown then passes it to the box.
            if (asked != nullptr && asked->message == WM_KEYDOWN &&
                (asked->wParam == VK_RETURN || asked->wParam == VK_ESCAPE) && IsComboEdit(window) &&
                ComboIsDropped(GetParent(window)))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_SYSKEYDOWN:
            // Bit 29 of lParam tells that Alt is down, so Alt+Up and Alt+Down go to the combo box.
            if (IsComboEdit(window) && (lParam & 0x20000000) != 0 &&
                (wParam == VK_UP || wParam == VK_DOWN))
                return SendMessageA(GetParent(window), message, wParam, lParam);
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_ERASEBKGND:
            // Reports the background as erased; Paint fills it in the same pass as the text, which
            // avoids a flash between the two.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window, &paint);
            if (dc != nullptr)
                Paint(window, *state, dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_SETFONT:
            // Only the handle is kept, so the font must live as long as the edit uses it. The new
            // widths are measured at the next use.
            state->font = reinterpret_cast<HFONT>(wParam);
            state->measured = false;
            if (LOWORD(lParam) != 0)
                Redraw(window);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(state->font);
        case WM_SETTEXT: {
            // The limit does not apply, as on Windows; a multi-line edit or a combo box's
            // edit announces nothing.
            DefWindowProcA(window, message, wParam, lParam);
            const char* text = reinterpret_cast<const char*>(lParam);
            state->text = text != nullptr ? text : "";
            // Old positions could lie beyond the new text, so the caret, the selection and the
            // scrolling all start again from 0.
            state->anchor = state->caret = 0;
            state->xOffset = 0;
            state->firstLine = 0;
            state->modified = false;
            if (!multiLine && !IsComboEdit(window)) {
                NotifyParent(window, EN_UPDATE);
                if (!IsWindow(window))
                    return TRUE;
                Redraw(window);
                NotifyParent(window, EN_CHANGE);
            } else {
                Redraw(window);
            }
            return TRUE;
        }
        case WM_GETTEXT: {
            // A size of 0 must leave here, because the subtraction below would wrap around.
            if (wParam == 0 || lParam == 0)
                return 0;
            // The size includes the terminator: a buffer of 5 gets "hell" from "hello", and the
            // result is 4.
            const size_t count = std::min(state->text.size(), static_cast<size_t>(wParam) - 1);
            char* buffer = reinterpret_cast<char*>(lParam);
            std::memcpy(buffer, state->text.data(), count);
            buffer[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(state->text.size());
        case WM_ENABLE:
        case WM_SIZE:
            // A new size can change the wrapping and the number of visible lines, so the caret may
            // have left the view.
            ShowCaretPosition(window, *state);
            Redraw(window);
            return 0;
        case WM_SETFOCUS:
            state->focused = true;
            Redraw(window);
            // Notified last: the parent's handler may destroy the edit, and nothing uses the
            // window after it.
            NotifyParent(window, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            state->focused = false;
            Redraw(window);
            NotifyParent(window, EN_KILLFOCUS);
            return 0;
        case WM_KEYDOWN:
            KeyDown(window, *state, wParam);
            return 0;
        case WM_CHAR:
            Character(window, *state, static_cast<char>(wParam));
            return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != window)
                SetFocus(window);
            // SetFocus runs the handlers of both windows and, through EN_SETFOCUS, the parent's,
            // which may have destroyed the edit.
            if (!IsWindow(window))
                return 0;
            const size_t position = PositionAt(window, *state, PointOf(lParam));
            MoveCaret(window, *state, position, (wParam & MK_SHIFT) != 0);
            state->captured = true;
            SetCapture(window);
            return 0;
        }
        case WM_MOUSEMOVE:
            // The anchor stays where the press put it, so the selection follows the mouse.
            if (state->captured && GetCapture() == window)
                MoveCaret(window, *state, PositionAt(window, *state, PointOf(lParam)), true);
            return 0;
        case WM_LBUTTONUP:
            if (state->captured) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this
                // procedure.
                state->captured = false;
                if (GetCapture() == window)
                    ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            state->captured = false;
            return 0;
        case WM_LBUTTONDBLCLK: {
            // Widens from the clicked position in both directions to the nearest separators: in
            // "one two", position 5 selects 4 to 7. Between two blanks both ends stay put and the
            // selection is empty.
            const size_t position = PositionAt(window, *state, PointOf(lParam));
            size_t start = position;
            while (start > 0 && IsWordCharacter(state->text[start - 1]))
                --start;
            size_t end = position;
            while (end < state->text.size() && IsWordCharacter(state->text[end]))
                ++end;
            state->anchor = start;
            MoveCaret(window, *state, end, true);
            return 0;
        }
        case EM_GETSEL: {
            const size_t start = std::min(state->anchor, state->caret);
            const size_t end = std::max(state->anchor, state->caret);
            if (wParam != 0)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam != 0)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            // The result has only 16 bits for each end, so larger positions give -1; the values
            // written through the pointers are still complete.
            if (start > 0xFFFF || end > 0xFFFF)
                return -1;
            return static_cast<LRESULT>(MAKELONG(start, end));
        }
        case EM_SETSEL:
            SetSelection(window, *state, wParam, lParam);
            return 0;
        case EM_REPLACESEL: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // ES_READONLY is checked for keys and characters only, so a program can still change a
            // read-only edit with this message.
            ReplaceSelection(window, *state, text != nullptr ? text : "");
            return 0;
        }
        case EM_LIMITTEXT: {
            const auto requested = static_cast<UINT>(wParam);
            // Applies to later insertions only; a text that is already longer is not cut.
            state->limit = requested != 0 ? requested
                           : multiLine    ? kLargestMultiLine
                                          : kLargestSingleLine;
            return 0;
        }
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(state->limit);
        case EM_GETMODIFY:
            return state->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            state->modified = wParam != 0;
            return 0;
        case EM_SETREADONLY: {
            const DWORD style = StyleOf(window);
            SetWindowLongA(
                window, GWL_STYLE,
                static_cast<LONG>(wParam != 0 ? style | ES_READONLY : style & ~ES_READONLY));
            Redraw(window);
            return TRUE;
        }
        case EM_GETRECT:
            if (lParam != 0)
                *reinterpret_cast<RECT*>(lParam) = FormatRect(window);
            return 0;
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(LinesOf(window, *state).size());
        case EM_LINEINDEX: {
            const auto lines = LinesOf(window, *state);
            const auto line = static_cast<LONG_PTR>(wParam);
            // -1 asks for the line of the caret; a line number outside the text gives -1.
            if (line == -1)
                return static_cast<LRESULT>(lines[LineOfIndex(lines, state->caret)].start);
            if (line < 0 || static_cast<size_t>(line) >= lines.size())
                return -1;
            return static_cast<LRESULT>(lines[static_cast<size_t>(line)].start);
        }
        case EM_LINEFROMCHAR: {
            const auto lines = LinesOf(window, *state);
            const auto index = static_cast<LONG_PTR>(wParam);
            // A negative index means the line where the selection starts, not the caret's line.
            const size_t at = index < 0 ? std::min(state->anchor, state->caret)
                                        : std::min(static_cast<size_t>(index), state->text.size());
            return static_cast<LRESULT>(LineOfIndex(lines, at));
        }
        case EM_LINELENGTH: {
            const auto lines = LinesOf(window, *state);
            const auto index = static_cast<LONG_PTR>(wParam);
            // The parameter is a character position, not a line number; the result is the length
            // of the line that holds it, without its line break.
            const size_t at =
                index < 0 ? state->caret : std::min(static_cast<size_t>(index), state->text.size());
            return static_cast<LRESULT>(lines[LineOfIndex(lines, at)].length);
        }
        case EM_GETLINE: {
            // The first word of the buffer gives its size; no terminator is written.
            if (lParam == 0)
                return 0;
            const auto lines = LinesOf(window, *state);
            const size_t line = multiLine ? static_cast<size_t>(wParam) : 0;
            if (line >= lines.size())
                return 0;
            auto* buffer = reinterpret_cast<char*>(lParam);
            WORD size = 0;
            // The size is read before the copy, which overwrites it.
            std::memcpy(&size, buffer, sizeof size);
            const size_t count = std::min<size_t>(size, lines[line].length);
            std::memcpy(buffer, state->text.data() + lines[line].start, count);
            return static_cast<LRESULT>(count);
        }
        case EM_GETFIRSTVISIBLELINE:
            if (multiLine)
                return static_cast<LRESULT>(state->firstLine);
            {
                size_t index = 0;
                LONG x = 0;
                // For a single-line edit the answer is a character: with 15 pixels scrolled out
                // and characters of 10, x goes 0, 10, 20 and the index is 2, the first character
                // not cut off at the left.
                while (index < state->text.size() && x < state->xOffset)
                    x += state->widths[static_cast<unsigned char>(state->text[index++])];
                return static_cast<LRESULT>(index);
            }
        case EM_LINESCROLL: {
            if (!multiLine)
                return FALSE;
            const auto lines = LinesOf(window, *state);
            // Only the vertical amount in lParam is used, negative for up. The caret stays where
            // it is and may leave the view until the next ShowCaretPosition.
            const long target = static_cast<long>(state->firstLine) + static_cast<long>(lParam);
            state->firstLine = static_cast<size_t>(
                std::clamp<long>(target, 0, static_cast<long>(lines.size()) - 1));
            Redraw(window);
            return TRUE;
        }
        case EM_SCROLLCARET:
            ShowCaretPosition(window, *state);
            Redraw(window);
            return TRUE;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace tovex::platform::user::editing

namespace tovex::platform::user {

// The window procedure of the class; it lies outside the `editing` namespace and passes everything
// on to EditMessage.
LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return editing::EditMessage(window, message, wParam, lParam);
}

}  // namespace tovex::platform::user
