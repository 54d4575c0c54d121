// The one state of this copy of the library, with the driver's item layout as the default:
// sliders for brightness and contrast, lists for side, page size and resolution.
#include "PanelLibraryState.h"

#include "PanelWindowThread.h"

PanelLibraryState::PanelLibraryState() {
    for (DWORD slider : {1004u, 1005u, 1011u, 1012u}) {
        itemKinds[slider] = PanelItemKind::Slider;
    }
    for (DWORD list : {1006u, 1007u, 1008u}) {
        itemKinds[list] = PanelItemKind::List;
    }
    record.logMaxSize = 0x80000;
}

// The library is being unloaded: no window thread may run its code afterwards.
PanelLibraryState::~PanelLibraryState() {
    qorpanel::StopAllPanelWindows(*this);
}

PanelLibraryState& PanelLibraryState::Instance() {
    static PanelLibraryState state;
    return state;
}
