// What the monitor's tests share: a machine with the monitor's folder (the wrapper and the
// low-level driver, Drabnel.dll and Pemblik.exe installed as the install step lays them), the
// scanner's still-image device object installed and registered, the simulated scanner on port 0
// of this process, the log switched on, and readers of the log and of the display.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "QorVOBUSBClass.h"
#include "SimulatedScanner.h"
#include "log/LogPrint.h"
#include "protocol/ControllerProtocol.h"
#include "support/BuildFolder.h"
#include "support/Installation.h"
#include "support/TemporaryMachine.h"
#include "tovex/com_testing.h"
#include "tovex/paths.h"
#include "tovex/sti.h"
#include "windows.h"

namespace monitortest {

inline constexpr char kFolder[] = "C:\\Program Files\\Varkon Electronics\\Tovex";
inline constexpr char kDeviceObject[] = "C:\\Windows\\System32\\QorVOBUSB.dll";

// The Ready picture's rows as written in the source, '.' white (ink on the display).
inline const std::vector<std::string>& ReadyPictureRows() {
    // Each line of ReadyPicture.inc is a READY_PICTURE_ROW call, which the macro turns into one
    // list element with its comma, so the rows keep the order of the include file. The vector is
    // built on the first call and shared afterwards.
    static const std::vector<std::string> rows = {
#define READY_PICTURE_ROW(row) row,
#include "ReadyPicture.inc"
#undef READY_PICTURE_ROW
    };
    return rows;
}

// Registry, files and devices are prepared in SetUp, but the scanner is neither registered nor
// plugged in: a test calls Register and PlugInScanner itself, before the code that is to find it.
class MonitorMachine : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        InstallMonitorFolder();
        InstallDeviceObject();
        SetDword(HKEY_CURRENT_USER, vellmon::kLogKey, vellmon::kLogSwitchValue, 1);
        // The log settings are kept once read, so they are dropped after the switch is written;
        // the next LogPrint then reads the 1.
        vellmon::ForgetLogSettingsForTesting();
    }
    void TearDown() override {
        scanner_.reset();
        vellmon::ForgetLogSettingsForTesting();
    }

    // The ASSERT macros return from this function only, which is why it must be void; a fatal
    // failure here still makes googletest skip the test body.
    static void InstallMonitorFolder() {
        const std::string folder = std::string(kFolder) + "\\";
        ASSERT_TRUE(tovex::test::InstallBuilt("KLDV3150.dll", folder + "KLDV3150.dll"));
        ASSERT_TRUE(tovex::test::InstallBuilt("KLDV3150.dll.org", folder + "KLDV3150.dll.org"));
        ASSERT_TRUE(tovex::test::InstallBuilt("Drabnel.dll", folder + "Drabnel.dll"));
        ASSERT_TRUE(tovex::test::InstallBuilt("Pemblik", folder + "Pemblik.exe"));
    }
    static void InstallDeviceObject() {
        ASSERT_TRUE(tovex::test::InstallBuilt(QorVOBUSBLibraryName, kDeviceObject));
        ASSERT_EQ(tovex::platform::RegisterInProcessServer(CLSID_QorVOBUSBDevice, kDeviceObject),
                  ERROR_SUCCESS);
    }
    // A still-image registration of the scanner's identity with `description`.
    static std::string Register(const std::string& description = "VARKON Tovex USB") {
        const auto name = tovex::platform::InstallStillImageDevice(
            {description, tovex::protocol::kVendorId, tovex::protocol::kProductId,
             CLSID_QorVOBUSBDevice});
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; on
        // failure the caller gets an empty name.
        EXPECT_TRUE(name.has_value());
        return name.value_or("");
    }
    void PlugInScanner() {
        scanner_ = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner_->PlugIn(0));
    }
    // Dereferences scanner_, so PlugInScanner must have run first.
    tovex::sim::ScannerController& Device() { return scanner_->Controller(); }

    static void SetDword(HKEY root, const char* keyName, const char* value, DWORD data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
        RegCloseKey(key);
    }
    static void SetText(HKEY root, const char* keyName, const char* value,
                        const std::string& data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating null, as REG_SZ data should: "1" is stored as 2 bytes.
        RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>(data.size() + 1));
        RegCloseKey(key);
    }

    // A file of the user's temporary folder, on the host.
    static std::filesystem::path TemporaryFile(const std::string& name) {
        char folder[MAX_PATH + 1] = {};
        // The returned length leaves out the terminating null, and the path ends in a backslash,
        // so the name can be appended directly.
        const DWORD length = GetTempPathA(sizeof folder, folder);
        return tovex::platform::HostPath(std::string(folder, length) + name).value_or("");
    }
    // No file gives nullopt, which differs from an empty log; LogSwitch relies on this to tell
    // whether anything was written.
    static std::optional<std::string> LogText() {
        std::ifstream file(TemporaryFile(vellmon::kLogFileName), std::ios::binary);
        if (!file)
            return std::nullopt;
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The log's entries without their prefixes, in order.
    static std::vector<std::string> LogEntries() {
        std::vector<std::string> entries;
        const std::string text = LogText().value_or("");
        const std::string marker = " : ";
        std::size_t at = 0;
        // An entry starts with its line break and has none at its end. In "\r\nP : on\r\nP : off"
        // the first pass has at 0, start 3 and next 8, so it takes 8 - 3 - 3 = 2 characters from
        // 6, "on". The last entry has no next break and runs to the end of the text.
        while ((at = text.find("\r\n", at)) != std::string::npos) {
            const std::size_t start = text.find(marker, at);
            const std::size_t next = text.find("\r\n", at + 2);
            if (start == std::string::npos)
                break;
            entries.push_back(text.substr(
                start + marker.size(),
                next == std::string::npos ? std::string::npos : next - start - marker.size()));
            // Steps over this entry's own break; otherwise find would return the same position for
            // ever.
            at += 2;
        }
        return entries;
    }
    // Compares whole entries, not parts of them, so an expected text must match everything after
    // the prefix.
    static bool Logged(const std::string& entry) {
        for (const std::string& logged : LogEntries()) {
            if (logged == entry)
                return true;
        }
        return false;
    }

    // Null until PlugInScanner; TearDown resets it before the log settings are forgotten.
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner_;
};

}  // namespace monitortest
