// The fixed names by which other programs reach the monitor, and those it looks for.
#pragma once

namespace vellmon {

// Names, registry paths and timer values shared as inline constants, so that every file including
// this header uses one definition and a changed value needs a rebuild of all of them.
inline constexpr char kMutexName[] = "Vellmon_mutex";
inline constexpr char kWindowTitle[] = "Vellmonwindow2E3C7E9C6ED0428aBEE1F5516CD6D397";
inline constexpr char kWindowClass[] = "VellmonMainWindow";
inline constexpr char kCloseArgument[] = "CLOSE";
inline constexpr unsigned kTimerId = 1;
inline constexpr unsigned kTimerMilliseconds = 500;
// Neither this key nor kRunKey names its root key, so the caller has to supply one; the doubled
// backslashes are C++ escapes for single ones.
inline constexpr char kProfileKey[] = "Software\\Varkon Electronics Inc.\\Vellmon\\General";
inline constexpr char kDisableValue[] = "disable";
inline constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr unsigned kRunValuePauseMilliseconds = 5000;
inline constexpr char kCaptureProgram[] = "Pemblik.exe";
inline constexpr char kSettingsFile[] = "Tovex_ScannerCtrl.ini";
inline constexpr char kSettingsSection[] = "EventCtrl";
inline constexpr char kSettingsWindowKey[] = "WindowNameForVellmon";
inline constexpr char kDefaultCaptureWindow[] = "Pictoro Tovex Sorvelta";
inline constexpr unsigned kCaptureWindowLimit = 63;
inline constexpr char kDriverBusyMutex[] = "QOR_MUTEX_Tovex-Varkon Tovex";

}  // namespace vellmon
