// Shared by the tests of the device commands: the maker's driver on a test model, started on
// the scripted still-image device ("STI - 0000"), so that every command runs through the
// execution operations and the passthrough to a device whose answers the test scripts; and the
// driver log's lines.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ScriptedStillImageDevice.h"

class CommandDriver : public TestMakerDriver {
public:
    CommandDriver();
    const StiDeviceEntry* GetStiDeviceList() override;
    // Counted, so that tests see whether a command took the lock.
    void EnterScsiCommand() override;
    void LeaveScsiCommand() override;

    // The model's operation-panel record, kept here.
    void ReadOperationPanel(OperationPanelRecord* record) override { *record = m_OperationPanel; }
    void WriteOperationPanel(OperationPanelRecord* record) override { m_OperationPanel = *record; }

    // The scan geometry of the test: the territory answers m_Window (x, y, width, length).
    void GetScanAreaPixels(ScanAreaPixels* area, LONG resolution, LONG flag) override;
    void ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels& area,
                                   LONG deskewMargin, bool back, LONG baseResolution,
                                   LONG resolution, LONG reserved) override;

    int m_nEnters = 0;
    std::array<LONG, 4> m_Window{0, 0, 10200, 13200};
    int m_nLeaves = 0;
    OperationPanelRecord m_OperationPanel{};
};

class DeviceCommandTest : public MakerDriverTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The connection the next start opens ("STI - 0000" unless told otherwise).
    void UseConnection(const char* connection);
    // Opens and starts the driver (a CommandDriver, or a class of the test's derived from it) on
    // the scripted device; the commands of the start are not counted among those the test sends.
    template <class Driver = CommandDriver>
    Driver& StartOnDevice() {
        auto built = std::make_unique<Driver>();
        Driver& started = *built;
        commands = built.get();
        driver = std::move(built);
        commands->ApplicationOpen();
        commands->ApplicationStart();
        EXPECT_FALSE(commands->IsSimulated());
        m_nStartCommands = device->Commands().size();
        commands->m_nEnters = 0;
        commands->m_nLeaves = 0;
        return started;
    }
    // The commands the device received since the start.
    std::vector<tovex::test::RecordedCommand> Sent() const;
    // Switches the command trace on (WriteLog 1) and empties the driver log.
    void TraceOn();
    std::vector<std::string> LogLines() const;
    // The lines of the driver log that contain `text`.
    std::vector<std::string> LogLinesWith(const std::string& text) const;
    // A failed command's replies: CHECK CONDITION, then the sense bytes of the passthrough's
    // REQUEST SENSE (key, ASC/ASCQ, ILI with the information bytes).
    void QueueCheckCondition(BYTE senseKey, WORD senseCode, bool ili = false,
                             DWORD information = 0);

    std::unique_ptr<tovex::test::ScriptedStillImageDevice> device;
    CommandDriver* commands = nullptr;

private:
    size_t m_nStartCommands = 0;
};

// The bytes of a text of hexadecimal pairs ("2A 00 03").
std::vector<BYTE> Bytes(const std::string& hex);
