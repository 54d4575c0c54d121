// The panel list: panels in the order they were built, under one process-wide lock.
#include "panel/QorPanelList.h"

#include <algorithm>
#include <list>

#include "helpers/CSectionLock.h"
#include "panel/QorPanelC.h"

namespace {

// Built at the first call, so a panel created during static initialisation still finds a list.
std::list<QorPanelC*>& Panels() {
    static std::list<QorPanelC*> panels;
    return panels;
}

}  // namespace

CCriticalSection& QorPanelList::Lock() {
    static CCriticalSection lock;
    return lock;
}

void QorPanelList::Append(QorPanelC* panel) {
    CSectionLock lock(&Lock());
    Panels().push_back(panel);
}

// Removing a panel that is not in the list does nothing.
void QorPanelList::Remove(QorPanelC* panel) {
    CSectionLock lock(&Lock());
    Panels().remove(panel);
}

QorPanelC* QorPanelList::Find(const void* driver) {
    if (driver == nullptr) {
        return nullptr;
    }
    auto& panels = Panels();
    auto found = std::find_if(panels.begin(), panels.end(), [driver](QorPanelC* panel) {
        // Only addresses are compared; the pointer from the call-back is not dereferenced, so a
        // stale one simply finds no panel.
        return static_cast<const void*>(panel->GetDriver()) == driver;
    });
    return found == panels.end() ? nullptr : *found;
}
