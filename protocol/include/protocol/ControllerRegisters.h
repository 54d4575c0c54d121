// The scanner controller's register map: every main register and USB-block register, and every
// bit or field of them, that the low-level driver or the simulated scanner names. Multi-byte
// values span consecutive registers, most significant first. Both ends take register numbers
// from here only; a bare number as a register argument is refused by the style check.
#pragma once

#include <cstdint>

namespace tovex::protocol {

// --- USB-block registers. ---
inline constexpr std::uint8_t kUsbSpeed = 0x0B;  // bit 3 clear: high speed
inline constexpr std::uint8_t kUsbSpeedFullSpeedBit = 0x08;
inline constexpr std::uint8_t kUsbBusSetUp = 0x0F;   // written at power-on; 4 when not high speed
inline constexpr std::uint8_t kUsbClockCode = 0x10;  // the system clock's code
inline constexpr std::uint8_t kUsbTransferSetUp = 0x13;
inline constexpr std::uint8_t kUsbTransferSetUpValue = 14;
inline constexpr std::uint8_t kUsbKeyEvent = 0x21;  // bit 7: a key press is waiting in 0xCB
inline constexpr std::uint8_t kUsbKeyPendingBit = 0x80;
// Two-byte settings written by index at start-up.
inline constexpr std::uint8_t kUsbSetUpIndexA = 28;
inline constexpr std::uint8_t kUsbSetUpIndexB = 23;

// --- Front-end (AFE) registers, reached through 0x51 and 0x3A-0x3B. ---
inline constexpr std::uint8_t kAfeGain = 2;    // 2-4, one per channel
inline constexpr std::uint8_t kAfeOffset = 5;  // 5-7, one per channel

// --- Main registers, from 0x00 up. ---
inline constexpr std::uint8_t kRegisterFirst = 0x00;
// The registers the host reads back after a mode's set-up: 0x00-0xFE.
inline constexpr unsigned kRegistersReadBack = 0xFF;

inline constexpr std::uint8_t kRegisterControl = 0x01;
inline constexpr std::uint8_t kScanEnableBit = 0x01;
inline constexpr std::uint8_t kShadingOnBit = 0x20;
inline constexpr std::uint8_t kWatchdogBit = 0x40;
inline constexpr std::uint8_t kThreeChannelsBit = 0x80;

inline constexpr std::uint8_t kRegisterDirection = 0x02;
inline constexpr std::uint8_t kDirectionBackwardBit = 0x04;
inline constexpr std::uint8_t kAutoReturnBit = 0x20;
inline constexpr std::uint8_t kFeederMotorBit = 0x40;

inline constexpr std::uint8_t kRegisterLampTimer = 0x03;  // bit 7 automatic lamp-off, 0-3 time
inline constexpr std::uint8_t kLampAutoOffBit = 0x80;
inline constexpr std::uint8_t kLampTimeMask = 0x0F;
inline constexpr std::uint8_t kLampStandbyBits = kLampAutoOffBit | kLampTimeMask;

inline constexpr std::uint8_t kRegisterPixelFormat = 0x04;
inline constexpr std::uint8_t kOneChannelGreyBit = 0x04;
inline constexpr std::uint8_t kGreyChannelBits = 0x0C;  // either set: one channel of grey
inline constexpr std::uint8_t kSixteenBitBit = 0x40;
inline constexpr std::uint8_t kBilevelBit = 0x80;

// Bits 6-7 the resolution range, bits 4-5 the stand-by time's unit, bit 3 the calibration
// switch.
inline constexpr std::uint8_t kRegisterScanSwitches = 0x05;
inline constexpr std::uint8_t kCalibrationSwitchBit = 0x08;
inline constexpr unsigned kStandbyUnitShift = 4;
inline constexpr unsigned kResolutionRangeShift = 6;

inline constexpr std::uint8_t kRegisterPixelClock = 0x06;  // bits 5-7; bit 3 the gain unit
inline constexpr std::uint8_t kGainUnitBit = 0x08;

inline constexpr std::uint8_t kRegisterMemoryMode = 0x08;  // bit 7: twice the memory size
inline constexpr std::uint8_t kDoubleMemoryBit = 0x80;
inline constexpr std::uint8_t kCustomPhaseBit = 0x20;
inline constexpr std::uint8_t kMemoryModeSetUpBit = 0x40;  // set at start-up

inline constexpr std::uint8_t kRegisterLineDivisor = 0x09;

inline constexpr std::uint8_t kRegisterFeedControl = 0x0A;  // bit 5: the feeder's path
inline constexpr std::uint8_t kFeederPathBit = 0x20;

inline constexpr std::uint8_t kRegisterClock = 0x0B;         // bits 0-2 memory size code, 5-7 clock
inline constexpr std::uint8_t kRegisterDuplexSelect = 0x0C;  // 1 two-sided, 0 one-sided

inline constexpr std::uint8_t kRegisterEngineMode = 0x0D;
inline constexpr std::uint8_t kEngineModeFeedBit = 0x01;
inline constexpr std::uint8_t kAutoGoHomeBit = 0x04;
inline constexpr std::uint8_t kWatchdogStartBit = 0x10;
inline constexpr std::uint8_t kEngineModeIdleValue = 2;

inline constexpr std::uint8_t kRegisterReset = 0x0E;  // 0xFF resets the controller
inline constexpr std::uint8_t kRegisterStart = 0x0F;  // 0xFF starts the programmed motion
inline constexpr std::uint8_t kTriggerValue = 0xFF;

inline constexpr std::uint8_t kRegisterMotorOutputA = 0x16;  // bit 7 cleared when idle
inline constexpr std::uint8_t kRegisterSensorStart = 0x17;   // bits 0-5: e
inline constexpr std::uint8_t kRegisterMotorOutputB = 0x18;  // bit 4 cleared when idle
inline constexpr std::uint8_t kRegisterStepDivider = 0x1C;   // bits 0-2 q, 3 watchdog, 5-7 idle
inline constexpr std::uint8_t kRegisterSensorDummy = 0x1D;   // bits 0-4: d
inline constexpr std::uint8_t kRegisterDummyLines = 0x1E;    // bits 0-3 dummy lines, 4-7 watchdog
inline constexpr std::uint8_t kDummyLinesMask = 0x0F;
inline constexpr std::uint8_t kRegisterPixelFormatExtra = 0x20;
inline constexpr std::uint8_t kRegisterAccelerationSteps = 0x21;
inline constexpr std::uint8_t kRegisterScanGroups = 0x22;
inline constexpr std::uint8_t kRegisterBackAccelerationSteps = 0x24;
inline constexpr std::uint8_t kRegisterLines = 0x25;              // 0x25-0x27
inline constexpr std::uint8_t kRegisterResolutionSetting = 0x2C;  // 0x2C-0x2D
inline constexpr std::uint8_t kRegisterStartPixel = 0x30;         // 0x30-0x31, the image offset
inline constexpr std::uint8_t kRegisterEndPixel = 0x32;           // 0x32-0x33
inline constexpr std::uint8_t kRegisterFillLevel = 0x35;          // 0x35-0x37
inline constexpr std::uint8_t kRegisterLinePeriod = 0x38;         // 0x38-0x39
inline constexpr std::uint8_t kRegisterLinePeriodLow = 0x39;
inline constexpr std::uint8_t kRegisterAfeValueHigh = 0x3A;
inline constexpr std::uint8_t kRegisterAfeValueLow = 0x3B;
inline constexpr std::uint8_t kRegisterRemainingSteps = 0x3D;  // 0x3D-0x3F, big-endian

// Driven by the controller.
inline constexpr std::uint8_t kRegisterSensors = 0x40;
inline constexpr std::uint8_t kSensorJamBit = 0x08;
inline constexpr std::uint8_t kSensorCoverClosedBit = 0x20;
inline constexpr std::uint8_t kSensorBNoSheetBit = 0x40;  // valid with sensor select 0
inline constexpr std::uint8_t kSensorANoSheetBit = 0x80;  // valid with sensor select 2

inline constexpr std::uint8_t kRegisterStatus = 0x41;
inline constexpr std::uint8_t kStatusMotorRunningBit = 0x01;
inline constexpr std::uint8_t kStatusLampOnBit = 0x04;
inline constexpr std::uint8_t kStatusHomeBit = 0x08;  // valid with sensor select 1
inline constexpr std::uint8_t kStatusDataReadyBit = 0x10;
inline constexpr std::uint8_t kStatusBusyBeforeDataBit = 0x40;
inline constexpr std::uint8_t kStatusConfiguredBit = 0x80;  // clear after power-up or reset

inline constexpr std::uint8_t kRegisterDataCount = 0x42;  // 0x42-0x45, big-endian
inline constexpr std::uint8_t kRegisterAfeResultHigh = 0x46;
inline constexpr std::uint8_t kRegisterAfeResultLow = 0x47;
inline constexpr std::uint8_t kRegisterCarriagePosition = 0x48;  // 0x48-0x4A, big-endian

inline constexpr std::uint8_t kRegisterAfeReadSelect = 0x50;
inline constexpr std::uint8_t kRegisterAfeSelect = 0x51;
// Bits 5-7: the scan's step type; with 0x61-0x62 the scan's remainder (low 21 bits).
inline constexpr std::uint8_t kRegisterScanStepType = 0x60;
inline constexpr std::uint8_t kRegisterScanRemainder = kRegisterScanStepType;
inline constexpr unsigned kStepTypeShift = 5;
// Bits 5-7: a move's step type m = 2^x; with 0x64-0x65 the move's remainder.
inline constexpr std::uint8_t kRegisterStepType = 0x63;
inline constexpr std::uint8_t kRegisterMoveRemainder = kRegisterStepType;
// Set by the mode profiles (0x3F in the feeder variants); a shuttle move keeps them.
inline constexpr std::uint8_t kRegisterMotorProfileA = 0x67;
inline constexpr std::uint8_t kRegisterMotorProfileB = 0x68;
inline constexpr std::uint8_t kRegisterDecelerationSteps = 0x69;
inline constexpr std::uint8_t kRegisterAccelerationGroups = 0x6A;
inline constexpr std::uint8_t kRegisterWatchdogArm = 0x6B;  // bits 4-6 motor drive, bit 7 arm
inline constexpr std::uint8_t kMotorDriveBits = 0x70;
inline constexpr std::uint8_t kWatchdogArmBit = 0x80;

inline constexpr std::uint8_t kRegisterFeedPath = 0x6C;  // driven by the controller
inline constexpr std::uint8_t kFeedPathMainBit = 0x20;   // clear: second path (card chute) open
inline constexpr std::uint8_t kFeedPathPickUpBit = 0x40;

inline constexpr std::uint8_t kRegisterLampClutch = 0x6D;  // bit 5 lamp, bit 6 clutch
inline constexpr std::uint8_t kLampOnBit = 0x20;
inline constexpr std::uint8_t kClutchBit = 0x40;
inline constexpr std::uint8_t kRegisterDuplexPath = 0x6E;  // bit 1 two-sided
inline constexpr std::uint8_t kDuplexPathBit = 0x02;
inline constexpr std::uint8_t kRegisterPhaseOutputs = 0x70;  // 0x70-0x7C
inline constexpr unsigned kPhaseOutputCount = 13;
inline constexpr std::uint8_t kRegisterMotorCurrent = 0x80;
inline constexpr std::uint8_t kRegisterPreFeed = 0x90;      // 0x90-0x91
inline constexpr std::uint8_t kRegisterPostFeed = 0x92;     // 0x92-0x93, read back by the host
inline constexpr std::uint8_t kRegisterScanLength = 0x95;   // 0x95-0x97
inline constexpr std::uint8_t kRegisterTableCode = 0x9D;    // bits 1-3: table-length code c
inline constexpr std::uint8_t kRegisterSensorShift = 0x9E;  // bits 0-2 for e, 3-5 for d
inline constexpr std::uint8_t kRegisterFeedSetUp = 0x9F;    // bits 3-4: 3 continuous feeding
inline constexpr unsigned kFeedModeShift = 3;
inline constexpr std::uint8_t kRegisterPowerControl = 0xA2;
inline constexpr std::uint8_t kRegisterMotorSelect = 0xA6;  // bits 0-1 motor, 6-7 sensor
inline constexpr std::uint8_t kMotorBits = 0x03;
inline constexpr std::uint8_t kUpperLampBit = 0x04;
inline constexpr std::uint8_t kSolenoidEngagedBit = 0x08;
inline constexpr std::uint8_t kSensorSelectMask = 0xC0;
inline constexpr unsigned kSensorSelectShift = 6;
inline constexpr std::uint8_t kRegisterDocumentSet = 0xA8;  // bit 0; bits 1 and 4: mailbox strobe
inline constexpr std::uint8_t kDocumentSetBit = 0x01;
inline constexpr std::uint8_t kMailboxStrobeBit = 0x02;
inline constexpr std::uint8_t kMailboxEnableBit = 0x10;
inline constexpr std::uint8_t kRegisterMotorEnable = 0xA9;  // bit 0 cleared when idle
inline constexpr std::uint8_t kMotorEnableBit = 0x01;
inline constexpr std::uint8_t kRegisterMotorHold = 0xAB;  // bit 7 set for a move
inline constexpr std::uint8_t kMotorHoldBit = 0x80;
inline constexpr std::uint8_t kRegisterFeederMotorCurrent = 0xAC;
inline constexpr std::uint8_t kRegisterDuplexMode = 0xAD;    // 2 two-sided, 0 one-sided
inline constexpr std::uint8_t kRegisterDuplexSensor = 0xB8;  // bit 3 two-sided
inline constexpr std::uint8_t kDuplexSensorBit = 0x08;
inline constexpr std::uint8_t kRegisterPhaseTimingA = 0xBB;  // custom phase: 0
inline constexpr std::uint8_t kRegisterPhaseTimingB = 0xBC;  // custom phase: 15
inline constexpr std::uint8_t kRegisterGammaSetUp = 0xBD;    // 0 before the gamma tables
inline constexpr std::uint8_t kRegisterGammaMode = 0xBE;     // 7 before them; bit 7 two-sided
inline constexpr std::uint8_t kDuplexGammaBit = 0x80;
inline constexpr std::uint8_t kRegisterTrailingEdge = 0xBF;  // bits 0-5
inline constexpr std::uint8_t kRegisterKeyCode = 0xCB;
inline constexpr std::uint8_t kRegisterBufferStart = 0xD0;
inline constexpr std::uint8_t kRegisterBufferEnd = 0xD1;
// The sensor's speed (pixel binning) as the mode's speed section programs it, bits 0-3: the
// controller samples at SensorDpi / speed and takes its X resolution from that and 0x2C-0x2D.
inline constexpr std::uint8_t kRegisterSensorSpeed = 0xD2;
inline constexpr std::uint8_t kRegisterProtectLength = 0xDA;  // 0xDA-0xDB
inline constexpr std::uint8_t kRegisterSegmentBounds = 0xE0;  // 0xE0-0xF7

// Sensor select (register 0xA6 bits 6-7): which sensor the shared status bits show.
inline constexpr unsigned kSelectSensorB = 0;
inline constexpr unsigned kSelectHome = 1;
inline constexpr unsigned kSelectSensorA = 2;

}  // namespace tovex::protocol
