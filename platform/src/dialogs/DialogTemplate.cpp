// Reading dialog templates in both binary forms: little-endian fields, UTF-16 texts ended by
// a zero, items aligned to 4 bytes from the template's start, each read checked against the
// bytes that remain.
#include "dialogs/DialogTemplate.h"

#include "text/AnsiCodePage.h"
#include "winuser.h"

namespace tovex::platform::user {
namespace {

constexpr WORD kExtendedVersion = 1;
constexpr WORD kExtendedSignature = 0xFFFF;

// at_ stays at or below bytes_.size(), so the subtraction in the length checks cannot wrap round.
// A read that fails may already have consumed part of its field (Dword can take its low word), so
// callers give up on the template instead of trying again.
class TemplateReader {
public:
    explicit TemplateReader(std::span<const BYTE> bytes) : bytes_(bytes) {}

    bool Word(WORD& value) {
        if (bytes_.size() - at_ < 2)
            return false;
        // Built byte by byte, so a field at an odd offset reads correctly: 0x34 0x12 gives 0x1234.
        value = static_cast<WORD>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool Short(short& value) {
        WORD word = 0;
        if (!Word(word))
            return false;
        value = static_cast<short>(word);
        return true;
    }
    bool Dword(DWORD& value) {
        WORD low = 0, high = 0;
        if (!Word(low) || !Word(high))
            return false;
        value = static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16;
        return true;
    }
    bool Byte(BYTE& value) {
        if (at_ >= bytes_.size())
            return false;
        value = bytes_[at_++];
        return true;
    }
    // A UTF-16 text ended by a zero, in the ANSI code page ('?' for what it lacks).
    bool Text(std::string& text) {
        text.clear();
        for (;;) {
            WORD unit = 0;
            if (!Word(unit))
                return false;
            if (unit == 0)
                return true;
            char32_t codePoint = unit;
            if (unit >= 0xD800 && unit < 0xDC00) {
                WORD low = 0;
                if (!Word(low))
                    return false;
                // A surrogate pair becomes one code point: 0xD83D 0xDE00 gives 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600.
                codePoint = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(low) & 0x3FF);
            }
            text.push_back(static_cast<char>(AnsiCodePage::FromUnicode(codePoint).value_or('?')));
        }
    }
    // 0 (none), 0xFFFF and an ordinal, or a text.
    bool Name(TemplateName& name) {
        WORD first = 0;
        if (!Word(first))
            return false;
        name = TemplateName{};
        // A zero word leaves `present` false, and that word is the whole field.
        if (first == 0)
            return true;
        name.present = true;
        if (first == 0xFFFF) {
            name.numbered = true;
            return Word(name.number);
        }
        // The word just read is the text's first character, so the reader steps back over it and
        // Text reads it again.
        at_ -= 2;
        return Text(name.text);
    }
    bool AlignTo4() {
        // at_ counts from the template's start, so the address of the bytes in memory plays no
        // part. At offset 26 the padding is 2; at 28 the outer remainder turns 4 into 0.
        const std::size_t padding = (4 - at_ % 4) % 4;
        if (bytes_.size() - at_ < padding)
            return false;
        at_ += padding;
        return true;
    }
    bool Take(std::size_t count, std::vector<BYTE>& out) {
        // Comparing against what remains avoids adding to at_ first, a sum that a huge count could
        // overflow.
        if (bytes_.size() - at_ < count)
            return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
        at_ += count;
        return true;
    }

private:
    std::span<const BYTE> bytes_;
    std::size_t at_ = 0;
};

bool ReadItem(TemplateReader& reader, bool extended, DialogItemTemplate& item) {
    // Alignment comes before an item, not after it, so the last item needs no padding behind it.
    if (!reader.AlignTo4())
        return false;
    // The two forms order these fields differently: help id, extended style, style in the extended
    // one; style, extended style in the standard one, which has no help id.
    if (extended) {
        if (!reader.Dword(item.helpId) || !reader.Dword(item.exStyle) || !reader.Dword(item.style))
            return false;
    } else if (!reader.Dword(item.style) || !reader.Dword(item.exStyle)) {
        return false;
    }
    if (!reader.Short(item.x) || !reader.Short(item.y) || !reader.Short(item.cx) ||
        !reader.Short(item.cy))
        return false;
    if (extended) {
        if (!reader.Dword(item.id))
            return false;
    } else {
        WORD id = 0;
        if (!reader.Word(id))
            return false;
        item.id = id;
    }
    if (!reader.Name(item.className) || !reader.Name(item.text))
        return false;
    // Clearing `numbered` makes the creation code pass the class name as text. An ordinal outside
    // the predefined range stays a number and is passed on as an atom.
    if (item.className.numbered) {
        if (const char* name = PredefinedClassName(item.className.number)) {
            item.className.numbered = false;
            item.className.text = name;
        }
    }
    WORD extra = 0;
    if (!reader.Word(extra))
        return false;
    if (extra == 0)
        return true;
    // The creation data: the extended form counts the bytes after the size word, the
    // standard one the size word too.
    std::vector<BYTE> data;
    // With a size word of 6, the extended form takes 6 more bytes and the standard form 4.
    const std::size_t after = extended ? extra : (extra >= 2 ? extra - 2u : 0u);
    if (!reader.Take(after, data))
        return false;
    // The size word goes back in front exactly as read, low byte first, because the control
    // receives a pointer to it. A size word of 6 thus yields 8 bytes in the extended form and 6 in
    // the standard one.
    item.creationData.push_back(static_cast<BYTE>(extra & 0xFF));
    item.creationData.push_back(static_cast<BYTE>(extra >> 8));
    item.creationData.insert(item.creationData.end(), data.begin(), data.end());
    return true;
}

}  // namespace

const char* PredefinedClassName(WORD atom) {
    static constexpr const char* kNames[] = {"Button",  "Edit",      "Static",
                                             "ListBox", "ScrollBar", "ComboBox"};
    // The range check guards the index below: atom 0x82 becomes index 2, "Static".
    if (atom < 0x80 || atom > 0x85)
        return nullptr;
    return kNames[atom - 0x80];
}

std::optional<DialogTemplate> ReadDialogTemplate(std::span<const BYTE> bytes) {
    TemplateReader reader(bytes);
    DialogTemplate dialog;
    WORD version = 0, signature = 0;
    {
        // A separate reader looks ahead, since a standard template has no version words: its first
        // four bytes are the style, which the main reader must still find at offset 0.
        TemplateReader peek(bytes);
        if (!peek.Word(version) || !peek.Word(signature))
            return std::nullopt;
    }
    dialog.extended = signature == kExtendedSignature;
    WORD count = 0;
    if (dialog.extended) {
        if (version != kExtendedVersion)
            return std::nullopt;
        // Peek has already shown that these four bytes exist, so the results need no check; the
        // reads just move the reader past them.
        reader.Word(version);
        reader.Word(signature);
        if (!reader.Dword(dialog.helpId) || !reader.Dword(dialog.exStyle) ||
            !reader.Dword(dialog.style))
            return std::nullopt;
    } else if (!reader.Dword(dialog.style) || !reader.Dword(dialog.exStyle)) {
        return std::nullopt;
    }
    if (!reader.Word(count) || !reader.Short(dialog.x) || !reader.Short(dialog.y) ||
        !reader.Short(dialog.cx) || !reader.Short(dialog.cy))
        return std::nullopt;
    if (!reader.Name(dialog.menu) || !reader.Name(dialog.className) || !reader.Text(dialog.caption))
        return std::nullopt;
    // Without DS_SETFONT the font fields are absent and the items follow the caption directly. In
    // the standard form the weight stays 0, which the font creation takes as FW_NORMAL.
    if ((dialog.style & DS_SETFONT) != 0) {
        if (!reader.Word(dialog.pointSize))
            return std::nullopt;
        if (dialog.extended) {
            BYTE italic = 0;
            if (!reader.Word(dialog.weight) || !reader.Byte(italic) || !reader.Byte(dialog.charSet))
                return std::nullopt;
            dialog.italic = italic != 0;
        }
        if (!reader.Text(dialog.faceName))
            return std::nullopt;
    }
    // Items are kept as they are read, so that a count the bytes cannot hold costs nothing.
    for (WORD index = 0; index < count; ++index) {
        // One item that cannot be read rejects the whole template, so no caller sees a partly
        // filled list.
        DialogItemTemplate item;
        if (!ReadItem(reader, dialog.extended, item))
            return std::nullopt;
        dialog.items.push_back(std::move(item));
    }
    return dialog;
}

}  // namespace tovex::platform::user
