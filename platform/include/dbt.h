// Device-change events: what WM_DEVICECHANGE carries in its wParam.
#pragma once

// A device was added to or removed from the system.
#define DBT_DEVNODES_CHANGED 0x0007
