// The scanner controller's side of the USB road as both ends see it: vendor request values,
// the memory map and the microcontroller mailbox (the registers and their bits are in
// ControllerRegisters.h, which this includes). The low-level driver speaks it and the
// simulated scanner answers it, so both take these numbers from here.
#pragma once

#include <cstdint>

#include "ControllerRegisters.h"  // beside this header

namespace tovex::protocol {

// --- Identity. The built-in profile's HardwareID pairs accept this product and vendor. ---
inline constexpr std::uint16_t kVendorId = 0x1F3A;
inline constexpr std::uint16_t kProductId = 0x3150;
inline constexpr std::uint16_t kRelease = 0x0100;
inline constexpr std::uint16_t kLanguage = 0x0409;

// --- Vendor requests: the control request's value field, with their fixed index and length. ---
inline constexpr std::uint16_t kRequestSetUpMemoryTransfer = 0x82;  // out, 8 bytes
inline constexpr std::uint16_t kRequestWriteRegisters = 0x83;       // out, pairs
inline constexpr std::uint16_t kRequestReadInput = 0x8A;            // in, word or input byte
inline constexpr std::uint16_t kRequestSetWordAddress = 0x8B;       // out, 4 bytes
inline constexpr std::uint16_t kRequestWriteUsbBlock = 0x8C;        // out, 1 or 2 bytes
inline constexpr std::uint16_t kRequestEndImageStream = 0x8D;       // out, 1 zero byte
inline constexpr std::uint16_t kRequestReadRegister = 0x8E;         // in, main or USB block

inline constexpr std::uint16_t kMemoryTransferRead = 0;       // index of 0x82: bulk in follows
inline constexpr std::uint16_t kMemoryTransferWrite = 1;      // index of 0x82: bulk out follows
inline constexpr std::uint16_t kGeneralInputIndex = 0;        // index of 0x8A, one byte
inline constexpr std::uint16_t kWordReadIndex = 5;            // index of 0x8A, four bytes
inline constexpr std::uint16_t kWordAddressIndex = 6;         // index of 0x8B
inline constexpr std::uint16_t kMainRegisterSelector = 0x22;  // low byte of 0x8E's index
inline constexpr std::uint8_t kRegisterAnswerMarker = 0x55;   // second byte of a main read

inline constexpr std::uint16_t MainRegisterReadIndex(std::uint8_t reg) {
    return static_cast<std::uint16_t>(reg * 256 + kMainRegisterSelector);
}

// One control transfer carries at most 64 bytes: 32 register pairs.
inline constexpr unsigned kMaxControlBytes = 64;
inline constexpr unsigned kMaxRegisterPairs = kMaxControlBytes / 2;

inline constexpr unsigned kMainRegisterCount = 256;
inline constexpr unsigned kUsbRegisterCount = 36;
inline constexpr unsigned kAfeRegisterCount = 44;

// General input byte (0x8A index 0).
inline constexpr std::uint8_t kInputStopSwitch = 0x08;

// Bulk packet sizes by the USB block's speed.
inline constexpr unsigned kHighSpeedPacket = 512;
inline constexpr unsigned kFullSpeedPacket = 64;

// --- Controller memory. ---
inline constexpr std::uint32_t kGammaTableRed = 0x1000000;
inline constexpr std::uint32_t kGammaTableGreen = 0x1000200;
inline constexpr std::uint32_t kGammaTableBlue = 0x1000400;
inline constexpr std::uint32_t kGammaTableBytes = 512;
inline constexpr std::uint32_t kPhaseTable = 0x1000A00;
inline constexpr std::uint32_t kPhaseTableBytes = 128;
// Addresses in this range are read word by word (0x8B, 0x8A) rather than by bulk transfer.
inline constexpr std::uint32_t kWordPathFirst = 0x1000000;
inline constexpr std::uint32_t kWordPathLast = 0x1000A7F;

inline constexpr std::uint32_t MotorTableAddress(unsigned table) {
    return 0xFFFC000u + 0x4000u * table;
}
// Table 1 shares its address with the image stream: writes load the table, reads stream.
inline constexpr std::uint32_t kImageStream = 0x10000000;

inline constexpr std::uint32_t kMailbox = 0x10014000;
inline constexpr std::uint32_t kMailboxBytes = 20;
inline constexpr std::uint32_t kDisplayPicture = 0x10014012;
inline constexpr unsigned kDisplayWidth = 160;
inline constexpr unsigned kDisplayHeight = 32;
inline constexpr unsigned kDisplayRowBytes = kDisplayWidth / 8;
inline constexpr std::uint32_t kDisplayPictureBytes = kDisplayRowBytes * kDisplayHeight;
inline constexpr std::uint32_t kFrontShadingBuffer = 0x10014000;
inline constexpr std::uint32_t kBackShadingBuffer = 0x10036000;
// The word read after the trailing edge: the sheet's line count; also the write-parity target.
inline constexpr std::uint32_t kSheetLineCount = 0x1100000;

inline constexpr std::uint32_t kParityReadAddress = 0x1000000;
inline constexpr std::uint32_t kParityWriteAddress = 0x1100000;
inline constexpr std::uint32_t kParityDummyBytes = 4;

// --- Microcontroller mailbox: two-byte slots, byte 0 the request flag, byte 1 command/answer. ---
inline constexpr std::uint32_t kSlotPowerOnQuery = 0x10014000;
inline constexpr std::uint32_t kSlotPowerOnSet = 0x10014002;
inline constexpr std::uint32_t kSlotAutoPowerOffQuery = 0x10014004;
inline constexpr std::uint32_t kSlotAutoPowerOffSwitch = 0x10014006;
inline constexpr std::uint32_t kSlotBackLight = 0x10014008;
inline constexpr std::uint32_t kSlotShowPicture = 0x10014010;

inline constexpr std::uint8_t kMailboxRequestFlag = 1;
inline constexpr std::uint8_t kCommandPowerOnQuery = 0x66;
inline constexpr std::uint8_t kCommandPowerOnEnable = 0x77;
inline constexpr std::uint8_t kCommandAutoPowerOffQuery = 0x55;
inline constexpr std::uint8_t kCommandSwitchOn = 0x88;
inline constexpr std::uint8_t kCommandShowPicture = 0x66;

// Keys: the low seven bits of register 0xCB. The stop switch (11) is only ever the general
// input byte's bit 3.
inline constexpr unsigned kFirstKey = 1;
inline constexpr unsigned kStopSwitchKey = 11;
inline constexpr unsigned kLastKey = 13;

}  // namespace tovex::protocol
