// The commands on the page the scanner keeps: RESCAN (0xC3) sends a side's kept page again,
// DISCARD (0xC4) releases it; each carries one data byte, 0 for the front, 1 for the back. And
// the re-sampling state of the page they act under: decided, then on.
#pragma once

#include <windows.h>

#include <array>

#include "devicecommands/SDKCmdC.h"

namespace ReSamplingState {

// Both bytes set: re-sampling is on for the page.
inline bool IsOn(const std::array<BYTE, 2>& state) {
    return state[0] != 0 && state[1] != 0;
}
inline bool IsDecided(const std::array<BYTE, 2>& state) {
    return state[0] != 0;
}
inline void SetOn(std::array<BYTE, 2>& state) {
    state = {1, 1};
}
inline void SetOff(std::array<BYTE, 2>& state) {
    state = {1, 0};
}
inline void Clear(std::array<BYTE, 2>& state) {
    state = {0, 0};
}

}  // namespace ReSamplingState

namespace ReScanCommands {

// RESCAN and DISCARD share one layout; their reserved bytes are named apart.
class SideCommandCDB : public SDKCmdC {
public:
    SideCommandCDB(const char* name, BYTE operationCode, const char* reserved1,
                   const char* reserved2)
        : SDKCmdC(name, {SDKCmdFieldC::Byte("OperationCode", operationCode),
                         SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("LUN", 0xE0),
                         SDKCmdFieldC::Byte(reserved1), SDKCmdFieldC::Byte(reserved2),
                         SDKCmdFieldC::Byte("TransferLength", 1), SDKCmdFieldC::Byte("Control")}) {}
};

class RescanCDB : public SideCommandCDB {
public:
    RescanCDB() : SideCommandCDB("RescanCDB", 0xC3, "reserved_1655", "reserved_1656") {}
};

class DiscardCDB : public SideCommandCDB {
public:
    DiscardCDB() : SideCommandCDB("DiscardCDB", 0xC4, "reserved_1704", "reserved_1705") {}
};

// The side byte: 0 the front, 1 the back.
class SideData : public SDKCmdC {
public:
    SideData(const char* name, const char* field) : SDKCmdC(name, {SDKCmdFieldC::Byte(field)}) {}
    SDKCmdFieldC& Side() { return Field(0); }
};

class RescanData : public SideData {
public:
    RescanData() : SideData("RescanData", "FrontBack") {}
};

class DiscardCDBData : public SideData {
public:
    DiscardCDBData() : SideData("DiscardCDBData", "Front") {}
};

}  // namespace ReScanCommands
