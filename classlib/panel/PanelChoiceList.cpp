// The choice list block, written field by field.
#include "panel/PanelChoiceList.h"

#include <algorithm>
#include <string>

#include "base/ByteFields.h"
#include "base/TextCopy.h"

namespace {

// Builds the block that describes a tag's choices: the header first, then the entries at fixed
// offsets behind it. The constructor sizes the whole block before WriteEntry indexes into it, and
// the zero fill covers the bytes no field writes.
constexpr DWORD kListMarker = 1;

}  // namespace

PanelChoiceList::PanelChoiceList(PanelTag& tag) {
    // A negative count is taken as 0, which leaves a block holding the header alone.
    const LONG count = std::max<LONG>(tag.GetChoiceCount(), 0);
    m_bytes.assign(sizeof(PanelChoiceListHeader) + sizeof(PanelChoiceEntry) * count, 0);
    tovex::base::WriteLittle32(m_bytes, offsetof(PanelChoiceListHeader, dwCount),
                               static_cast<DWORD>(count));
    tovex::base::WriteLittle32(m_bytes, offsetof(PanelChoiceListHeader, dwMarker), kListMarker);
    const bool byIndex = tag.GetType() == kPanelTagAscii;
    for (LONG index = 0; index < count; ++index) {
        WriteEntry(static_cast<size_t>(index), tag.GetChoiceText(index),
                   byIndex ? index : tag.GetChoiceValue(index));
    }
}

void PanelChoiceList::WriteEntry(size_t index, const std::string& text, LONG value) {
    // Entry 0 starts right after the header, and each later one lies a whole PanelChoiceEntry
    // further on.
    const size_t entry = sizeof(PanelChoiceListHeader) + sizeof(PanelChoiceEntry) * index;
    tovex::base::CopyText(
        reinterpret_cast<char*>(&m_bytes[entry + offsetof(PanelChoiceEntry, szText)]),
        kChoiceTextSize, text);
    tovex::base::WriteLittle32(m_bytes, entry + offsetof(PanelChoiceEntry, lValue),
                               static_cast<DWORD>(value));
}
