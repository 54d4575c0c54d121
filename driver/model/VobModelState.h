// The model's own state (SDK_VobC): the scanner's base resolution, the unit of every window
// position and size it is told (MODE SELECT), and the still-image device name it reads at each
// still-image device notice, which the virtual scanner receives as its device name.
//
// Writers: the application's thread, at the start (the device notice) and the open; nothing
// changes them while a scan thread runs. Readers: the commands on the application's thread and
// the scan thread after the start. No lock: written before any other thread reads them. The
// chute flag is written by every OBJECT POSITION, on the application's thread or the scan
// thread while both run, so it is std::atomic.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>

struct VobModelState {
    // Dots per inch of the scanner's window unit (the MODE SELECT divisor).
    LONG m_lBaseResolution = 1200;
    // Read by escape 0x8003, terminated within its 64 bytes; empty when none was read.
    std::array<char, 64> m_StiDeviceName{};
    // The business-card chute was open at the last OBJECT POSITION or chute check.
    std::atomic<bool> m_bBizChuteOpen{false};
};
