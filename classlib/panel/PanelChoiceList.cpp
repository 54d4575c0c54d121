// The choice list block, written field by field.
#include "panel/PanelChoiceList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "buffers/LittleEndian.h"

namespace {

constexpr DWORD kListMarker = 1;

}  // namespace

PanelChoiceList::PanelChoiceList(PanelTag& tag) {
    const LONG count = std::max<LONG>(tag.GetChoiceCount(), 0);
    m_bytes.assign(sizeof(PanelChoiceListHeader) + sizeof(PanelChoiceEntry) * count, 0);
    StoreDword(&m_bytes[offsetof(PanelChoiceListHeader, dwCount)], static_cast<DWORD>(count));
    StoreDword(&m_bytes[offsetof(PanelChoiceListHeader, dwMarker)], kListMarker);
    const bool byIndex = tag.GetType() == kPanelTagAscii;
    for (LONG index = 0; index < count; ++index) {
        WriteEntry(static_cast<size_t>(index), tag.GetChoiceText(index),
                   byIndex ? index : tag.GetChoiceValue(index));
    }
}

void PanelChoiceList::WriteEntry(size_t index, const std::string& text, LONG value) {
    BYTE* entry = &m_bytes[sizeof(PanelChoiceListHeader) + sizeof(PanelChoiceEntry) * index];
    const size_t length = std::min(text.size(), kChoiceTextSize - 1);
    std::memcpy(entry + offsetof(PanelChoiceEntry, szText), text.data(), length);
    StoreDword(entry + offsetof(PanelChoiceEntry, lValue), static_cast<DWORD>(value));
}
