// The choice list of a panel list item: a header {count, 1} followed by one entry {text cut to
// 63 characters, value} per choice, built in one block for the duration of one request.
#pragma once

#include <vector>

#include "panel/PanelTag.h"
#include "QorPanelInterface.h"

class PanelChoiceList {
public:
    // The tag's choices; a text tag's choices carry their index as value.
    explicit PanelChoiceList(PanelTag& tag);

    LPVOID Data() { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }

private:
    void WriteEntry(size_t index, const std::string& text, LONG value);

    std::vector<BYTE> m_bytes;
};
