// The driver log of a test, read back from the machine's temporary folder.
#include "DriverLogCapture.h"

#include <fstream>
#include <sstream>

#include "SettingsFile.h"
#include "runtime/ModuleBaseName.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "tovex/paths.h"
#include "windows.h"

namespace {

// GetTempPathA ends the folder with a backslash, so the base name is appended directly. When
// HostPath gives no path the result is empty, no file opens, and the log reads as empty text.
std::string LogFile() {
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(sizeof folder, folder);
    const auto host = tovex::platform::HostPath(std::string(folder) + kDriverLogBaseName + ".LOG");
    return host ? host->string() : std::string();
}

}  // namespace

// The driver's open reads the switch from its section of setscan.ini: it is set there too.
DriverLogCapture::DriverLogCapture() {
    char section[MAX_PATH] = {};
    SDKGetModuleBaseName(section, sizeof section);
    WritePrivateProfileStringA(section, "WriteLog", "1", "setscan.ini");
    CloseDriverLog();
    SetDriverLogSwitches(1, 0, false);
}

DriverLogCapture::~DriverLogCapture() {
    SetDriverLogSwitches(0, 0, false);
    CloseDriverLog();
}

// Reads the file afresh on each call, so lines written between two checks are seen. A file that
// does not open gives an empty string, not a failure.
std::string DriverLogCapture::Text() const {
    std::ifstream file(LogFile(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Compares only the end of each log line, so whatever stands before the text is ignored: "Open" is
// found in "10:15 Open" but not in "Open failed".
bool DriverLogCapture::HasLine(const std::string& line) const {
    std::istringstream lines(Text());
    for (std::string each; std::getline(lines, each);) {
        // The file is read in binary and getline removes only the newline, so the carriage return
        // of a CRLF line would spoil the comparison at the line's end.
        if (!each.empty() && each.back() == '\r') {
            each.pop_back();
        }
        const std::string& text = each;
        if (text.size() >= line.size() &&
            text.compare(text.size() - line.size(), line.size(), line) == 0) {
            return true;
        }
    }
    return false;
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
int DriverLogCapture::CountLinesWith(const std::string& text) const {
    std::istringstream lines(Text());
    int count = 0;
    for (std::string each; std::getline(lines, each);) {
        if (each.find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}
