// The low-level driver's interface as its callers see it (the wrapper, the virtual scanner,
// the monitor, lldtool): the 47 exports of KLDV3150.dll.org (their ordinals are the library's
// ordinal table, library/LLDExports.cpp), and a pointer type for each so that callers bind them
// by name after loading the library. Every export
// returns 1 (or another nonzero value) for success and 0 for failure, leaving a status byte
// that GetScannerStatus reports. Records cross as raw bytes; lld/LLDRecords.h reads and writes
// them field by field.
#pragma once

#include <array>
#include <string_view>

#include "tovex/export.h"
#include "windef.h"

#define KLDV3150_API extern "C" TOVEX_EXPORT

// Life cycle and identity.
KLDV3150_API int WINAPI FindScannerEx(const char* devicePath);
KLDV3150_API int WINAPI InitializeDriver(void);
KLDV3150_API int WINAPI InitializeScanner(void);
KLDV3150_API int WINAPI TerminateDriver(void);
KLDV3150_API int WINAPI GetScannerAbilityEx(BYTE* ability);  // LLDAbility, 148 bytes
KLDV3150_API int WINAPI GetScannerStatus(BYTE* status);

// Scan set-up, calibration and reading.
KLDV3150_API int WINAPI SetScanParameter(BYTE* scanParam);  // LLDScanParam, 36 bytes
KLDV3150_API int WINAPI GetScanParameter(BYTE* scanParam);
KLDV3150_API int WINAPI ResetScannerParameter(int ignored);
KLDV3150_API int WINAPI DoCalibration(BYTE source, BYTE level, WORD resolution);
KLDV3150_API int WINAPI GetCalibrationStatus(BYTE* status);
KLDV3150_API int WINAPI StartScan(void);
KLDV3150_API int WINAPI StartScanEx(BYTE* direction);
KLDV3150_API int WINAPI ReadScan(int ignored, BYTE* buffer, int length);
KLDV3150_API int WINAPI DuplexReadScan(int ignored, BYTE* front, int length, BYTE* back);
KLDV3150_API int WINAPI StopScan(void);
KLDV3150_API int WINAPI StopScanEx(BYTE* direction);
KLDV3150_API int WINAPI GetDataStatus(BYTE* dataStatus);  // LLDDataStatus, 12 bytes
KLDV3150_API int WINAPI SetTPUMode(BYTE* lampParam);      // LLDLampParam, 14 bytes
KLDV3150_API int WINAPI GetTPUMode(BYTE* lampParam);
KLDV3150_API int WINAPI GetADFMode(BYTE* adfParam);  // LLDAdfParam, 4 bytes
KLDV3150_API int WINAPI SetAGData(BYTE* agData);     // LLDAGData, 42 bytes
KLDV3150_API int WINAPI GetAGData(BYTE* agData);
KLDV3150_API int WINAPI SetSecondGamma(const WORD* table, BYTE channel, int ignored);

// Keys, display, power and mechanics.
KLDV3150_API int WINAPI ReadPushButton(BYTE* buttonInfo);  // LLDButtonInfo, 16 bytes
KLDV3150_API int WINAPI SetSwStopButton(void);
KLDV3150_API int WINAPI SetBitmapData(BYTE* bitmap, int length);  // LLDBitmapData, 1285 bytes
KLDV3150_API int WINAPI SetLCDBackLight(int on);
KLDV3150_API int WINAPI GetUsbPowerOnStatus(BYTE* on);
KLDV3150_API int WINAPI SetUsbPowerOnStatus(int on);
KLDV3150_API int WINAPI SetPowerControl(int on);
KLDV3150_API int WINAPI GetSensorStatus(BYTE* sensors);
KLDV3150_API int WINAPI SwitchSolenoid(int up);
KLDV3150_API int WINAPI MoveCarriage(int distance);
KLDV3150_API int WINAPI MoveCarriageEx(int distance, int gamma, int minimumSpeed, int speed);
KLDV3150_API int WINAPI TestScanner(BYTE op, BYTE b, BYTE c, BYTE d);
// Our own addition, not one of the driver's exports: the heat-run test's state (0 idle or
// running, 1 stop requested, 2 finished) with kHeatRunThreadRuns set while its thread runs.
KLDV3150_API int WINAPI TovexHeatRunState(void);
KLDV3150_API int WINAPI SpecialFuntionAPI(int function);
KLDV3150_API int WINAPI ReadRegister(int reg, BYTE* value);
KLDV3150_API int WINAPI WriteRegister(int reg, BYTE* value);

// Entry points kept for callers that bind them; they do nothing.
KLDV3150_API int WINAPI InitialButton(int ignored);
KLDV3150_API int WINAPI SetFirstGamma(void* table, int channel, int ignored);
KLDV3150_API int WINAPI SetMaskingTable(void* table);
KLDV3150_API int WINAPI GetCarriagePosition(void* position);
KLDV3150_API int WINAPI GetShadingData(void* data, int a, int b, int c, int d, int e);
KLDV3150_API int WINAPI SetShadingData(void* data, int a, int b, int c, int d, int e);
KLDV3150_API int WINAPI ReadDRAM(void* buffer, int length);
KLDV3150_API int WINAPI WriteDRAM(void* buffer, int length);

namespace kldv3150 {

// The library's file name, as callers load it.
inline constexpr const char* kLibraryName = "KLDV3150.dll.org";

inline constexpr int kHeatRunThreadRuns = 0x100;

// Pointer types for binding the exports a caller uses.
using FindScannerExProc = int(WINAPI*)(const char*);
using NoArgumentProc = int(WINAPI*)();
using RecordProc = int(WINAPI*)(BYTE*);
using IntProc = int(WINAPI*)(int);
using SetBitmapDataProc = int(WINAPI*)(BYTE*, int);
using TestScannerProc = int(WINAPI*)(BYTE, BYTE, BYTE, BYTE);
using RegisterProc = int(WINAPI*)(int, BYTE*);
using MoveCarriageExProc = int(WINAPI*)(int, int, int, int);
using SetSecondGammaProc = int(WINAPI*)(const WORD*, BYTE, int);

}  // namespace kldv3150
