// Putting moved index tags back.
#include "tags/IndexTagRestorer.h"

#include <exception>

#include "debuglog/SDKDebugLogC.h"
#include "tags/SDKTagBaseC.h"

// Keeps a stack of tag pointers with their values and empties it through SetLong. The tags are not
// owned and must outlive this object.
IndexTagRestorer::IndexTagRestorer(SDKTagBaseC* tag) {
    Remember(tag);
}

IndexTagRestorer::~IndexTagRestorer() {
    try {
        Restore();
    } catch (LONG code) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "could not put an index tag back (error %d)",
                      static_cast<int>(code));
    } catch (const std::exception& error) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "could not put an index tag back (%s)", error.what());
    }
}

void IndexTagRestorer::Remember(SDKTagBaseC* tag) {
    if (tag != nullptr) {
        m_Remembered.push_back({tag, tag->GetLong(0)});
    }
}

void IndexTagRestorer::Restore() {
    while (!m_Remembered.empty()) {
        const RememberedValue remembered = m_Remembered.back();
        // Popped before the write, so if SetLong throws, the destructor goes on with the remaining
        // tags and does not retry this one.
        m_Remembered.pop_back();
        remembered.tag->SetLong(0, remembered.value);
    }
}
