// The device-change notice of the still-image USB device stand-in: when a port appears or goes
// for the user's processes, every top-level window of those processes gets WM_DEVICECHANGE with
// DBT_DEVNODES_CHANGED. Windows sends it; here it is posted, since only posts cross processes.
// Internal to the stand-in library.
#pragma once

namespace tovex::platform::usbscan {

// Posts the notice to every top-level window (not message-only ones) of the user's processes.
void AnnounceDeviceChange();

}  // namespace tovex::platform::usbscan
