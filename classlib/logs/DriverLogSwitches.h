// The process-wide switches of the driver log and the debug image dump, read from the
// setscan.ini section named after the driver module when a driver opens. All are off when the
// library loads; a second driver that opens reads them again and replaces them.
#pragma once

#include "windef.h"

// WriteLog: 0 off; 1 open, append and close for every line, the size checked every 101st line;
// 2 the file kept open, the logs rotated before the first open; any other value kept open and
// never rotated. LogTimeMode: 0 date and time of day, else seconds since the log clock started.
// WriteImage: debug image dumps on.
void SetDriverLogSwitches(WORD writeLog, WORD logTimeMode, bool writeImage);
WORD GetWriteLog();
WORD GetLogTimeMode();
bool IsWriteImageOn();

// Reads WriteLog, LogTimeMode and WriteImage (each default 0) from `section` of setscan.ini in
// the Windows folder, sets the switches, and starts a new dump file name when dumps are on.
void ReadDriverLogSwitches(LPCSTR section);
