// DescribeWindowTree (tovex/ui_testing.h): a window and its descendants as text, one line a
// window, taken through the public calls only so that it describes what a program would see.
#include <cstdio>
#include <string>

#include "system/CallFailure.h"
#include "tovex/ui_testing.h"
#include "winerror.h"
#include "winuser.h"

namespace tovex::platform {
namespace {

// One entry of a style table. `bits` may hold more than one bit, and Take then wants all of them.
// The order of a table is the order of the names in the output.
struct StyleName {
    DWORD bits;
    const char* name;
};

// The window styles every class shares, in their bit order (high bits first).
constexpr StyleName kWindowStyles[] = {
    {WS_POPUP, "WS_POPUP"},
    {WS_CHILD, "WS_CHILD"},
    {WS_MINIMIZE, "WS_MINIMIZE"},
    {WS_VISIBLE, "WS_VISIBLE"},
    {WS_DISABLED, "WS_DISABLED"},
    {WS_CLIPSIBLINGS, "WS_CLIPSIBLINGS"},
    {WS_CLIPCHILDREN, "WS_CLIPCHILDREN"},
    {WS_MAXIMIZE, "WS_MAXIMIZE"},
    {WS_BORDER, "WS_BORDER"},
    {WS_DLGFRAME, "WS_DLGFRAME"},
    {WS_VSCROLL, "WS_VSCROLL"},
    {WS_HSCROLL, "WS_HSCROLL"},
    {WS_SYSMENU, "WS_SYSMENU"},
    {WS_THICKFRAME, "WS_THICKFRAME"},
    {WS_GROUP, "WS_GROUP"},
    {WS_TABSTOP, "WS_TABSTOP"},
};

// The low word of a button's style: its type, then its flags.
constexpr const char* kButtonTypes[] = {
    "BS_PUSHBUTTON",  "BS_DEFPUSHBUTTON",   "BS_CHECKBOX",   "BS_AUTOCHECKBOX",
    "BS_RADIOBUTTON", "BS_3STATE",          "BS_AUTO3STATE", "BS_GROUPBOX",
    "BS_USERBUTTON",  "BS_AUTORADIOBUTTON", "BS_PUSHBOX",    "BS_OWNERDRAW",
};
// Bits without an entry here, such as the alignment ones, aren't lost: StyleNames prints them in
// its hexadecimal rest.
constexpr StyleName kButtonFlags[] = {
    {BS_LEFTTEXT, "BS_LEFTTEXT"}, {BS_ICON, "BS_ICON"},           {BS_BITMAP, "BS_BITMAP"},
    {BS_PUSHLIKE, "BS_PUSHLIKE"}, {BS_MULTILINE, "BS_MULTILINE"}, {BS_NOTIFY, "BS_NOTIFY"},
    {BS_FLAT, "BS_FLAT"},
};
constexpr StyleName kStaticFlags[] = {
    {SS_REALSIZEIMAGE, "SS_REALSIZEIMAGE"},
    {SS_CENTERIMAGE, "SS_CENTERIMAGE"},
    {SS_SUNKEN, "SS_SUNKEN"},
    {SS_NOTIFY, "SS_NOTIFY"},
    {SS_NOPREFIX, "SS_NOPREFIX"},
};
constexpr StyleName kDialogStyles[] = {
    {DS_CONTEXTHELP, "DS_CONTEXTHELP"},
    {DS_CENTER, "DS_CENTER"},
    {DS_CONTROL, "DS_CONTROL"},
    {DS_NOFAILCREATE, "DS_NOFAILCREATE"},
    {DS_SETFOREGROUND, "DS_SETFOREGROUND"},
    {DS_MODALFRAME, "DS_MODALFRAME"},
    {DS_SETFONT, "DS_SETFONT"},
    {DS_ABSALIGN, "DS_ABSALIGN"},
};

// Joins names with '|' and puts none before the first.
void Append(std::string& names, const char* name) {
    if (!names.empty())
        names += '|';
    names += name;
}

// Names the bits of `table` found in `style` and clears them.
void Take(DWORD& style, std::string& names, const StyleName* table, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // An entry of zero would match every style, hence the second test. Clearing the named bits
        // keeps later tables and the rest from reporting them again.
        if ((style & table[i].bits) == table[i].bits && table[i].bits != 0) {
            Append(names, table[i].name);
            style &= ~table[i].bits;
        }
    }
}

// Names the bits from the general to the class's own and removes each as it goes. A "Button" with
// 0x50000001 gives WS_CHILD and WS_VISIBLE from the shared table, then type 1, so
// "WS_CHILD|WS_VISIBLE|BS_DEFPUSHBUTTON". The low word means something different in each class, so
// it is named only for the classes tested here.
std::string StyleNames(const std::string& className, DWORD style) {
    std::string names;
    // WS_CAPTION is two bits that have names of their own.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        // This must come before the shared table, which would otherwise print WS_BORDER and
        // WS_DLGFRAME instead.
        Append(names, "WS_CAPTION");
        style &= ~WS_CAPTION;
    }
    // WS_GROUP and WS_TABSTOP have the same values as WS_MINIMIZEBOX and WS_MAXIMIZEBOX, so a
    // top-level window with those boxes shows the names listed in the table.
    Take(style, names, kWindowStyles, std::size(kWindowStyles));
    if (className == "Button") {
        const DWORD type = style & BS_TYPEMASK;
        // The type is the index into the names, so their order must follow the BS_ values. Types
        // 12 to 15 have no name and stay in the rest.
        if (type < std::size(kButtonTypes)) {
            Append(names, kButtonTypes[type]);
            style &= ~BS_TYPEMASK;
        }
        Take(style, names, kButtonFlags, std::size(kButtonFlags));
    } else if (className == "Static") {
        const DWORD type = style & SS_TYPEMASK;
        const char* typeName = nullptr;
        switch (type) {
            case SS_LEFT:
                typeName = "SS_LEFT";
                break;
            case SS_CENTER:
                typeName = "SS_CENTER";
                break;
            case SS_RIGHT:
                typeName = "SS_RIGHT";
                break;
            case SS_ICON:
                typeName = "SS_ICON";
                break;
            case SS_BITMAP:
                typeName = "SS_BITMAP";
                break;
            case SS_ETCHEDHORZ:
                typeName = "SS_ETCHEDHORZ";
                break;
            // Other kinds keep their bits and appear as a number: SS_BLACKRECT ends up as "0x4".
            default:
                break;
        }
        if (typeName != nullptr) {
            Append(names, typeName);
            style &= ~SS_TYPEMASK;
        }
        Take(style, names, kStaticFlags, std::size(kStaticFlags));
    } else if (className == "#32770") {
        Take(style, names, kDialogStyles, std::size(kDialogStyles));
    }
    if (style != 0) {
        char rest[16];
        std::snprintf(rest, sizeof rest, "0x%lX", static_cast<unsigned long>(style));
        Append(names, rest);
    }
    // Reached with no names when the style is zero and the class is neither "Button" nor "Static",
    // whose type 0 has a name.
    return names.empty() ? "0" : names;
}

// Answers a word with its leading space, ready to append, or nothing for buttons that can't be
// checked, such as push buttons and group boxes.
std::string CheckedState(const std::string& className, HWND window, DWORD style) {
    if (className != "Button")
        return {};
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            break;
        default:
            return {};
    }
    // The state is asked of the window itself, so its procedure runs during the description.
    switch (SendMessageA(window, BM_GETCHECK, 0, 0)) {
        case BST_CHECKED:
            return " checked";
        case BST_INDETERMINATE:
            return " indeterminate";
        default:
            return " unchecked";
    }
}

// Writes the window's line, then its children's, each level two spaces further in. A child button
// might read: Button id=1 "OK" WS_CHILD|WS_VISIBLE|BS_DEFPUSHBUTTON (10,20)-(85,43) visible
// enabled focus.
void Describe(HWND window, HWND root, int depth, std::string& text) {
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof caption);
    const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    RECT client{};
    GetClientRect(window, &client);
    // The rectangle is mapped as two points into the root's client area, so positions don't depend
    // on where the root stands on the screen, and the root's own begins at (0,0).
    MapWindowPoints(window, root, reinterpret_cast<POINT*>(&client), 2);
    char line[160];
    std::snprintf(line, sizeof line, " id=%d ", GetDlgCtrlID(window));
    std::string escaped;
    // Keeps each window on one line and the quotes unambiguous. A carriage return is dropped, so a
    // CR LF pair comes out as a single \n.
    for (const char* c = caption; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\')
            escaped += '\\';
        if (*c == '\n')
            escaped += "\\n";
        else if (*c != '\r')
            escaped += *c;
    }
    text.append(static_cast<std::size_t>(depth) * 2, ' ');
    text += className;
    text += line;
    text += '"' + escaped + "\" " + StyleNames(className, style);
    // IsWindowVisible also looks at the parents, so a child can have WS_VISIBLE among its styles
    // and still be "hidden" here.
    std::snprintf(line, sizeof line, " (%ld,%ld)-(%ld,%ld) %s %s", static_cast<long>(client.left),
                  static_cast<long>(client.top), static_cast<long>(client.right),
                  static_cast<long>(client.bottom), IsWindowVisible(window) ? "visible" : "hidden",
                  IsWindowEnabled(window) ? "enabled" : "disabled");
    text += line;
    // GetFocus knows only the calling thread's focus, so the mark appears only for windows of that
    // thread.
    if (GetFocus() == window)
        text += " focus";
    text += CheckedState(className, window, style);
    text += '\n';
    // Siblings come in z-order, topmost first, so a change of z-order changes the text.
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        Describe(child, root, depth + 1, text);
}

}  // namespace

std::string DescribeWindowTree(HWND window) {
    // A null or destroyed handle stops here; a valid window gives at least its own line.
    if (!IsWindow(window))
        return FailWith<std::string>(ERROR_INVALID_WINDOW_HANDLE, std::string{});
    std::string text;
    Describe(window, window, 0, text);
    return text;
}

}  // namespace tovex::platform
