// The maker's driver class for the fuzz targets: started once on the target's machine as an
// application starts it (model "Test Scanner" on the simulated connection, no scanner), with the
// capability table the target gives, and closed and destroyed when the target ends, as an
// application closes it.
#pragma once

#include <memory>

#include "DriverErrorTexts.h"
#include "FuzzMachine.h"
#include "SettingsFile.h"
#include "capabilities/SDKCapabilityTable.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/ModuleBaseName.h"

namespace tovex::fuzz {

class FuzzMakerDriver : public SDK_DRIVERC {
public:
    // `table`: the pairs of capability section 150, ended by {0, 0}; it outlives the driver.
    explicit FuzzMakerDriver(const SDKCapabilityPair* table) : table_(table) {}

    const SDKCapabilityPair* GetCapabilityTable() override { return table_; }
    LONG ReservedPureOperation(LONG_PTR, LONG_PTR) override { return 0; }
    bool HasImprinterSwitch() override { return false; }
    LONG WaitStartStep() override { return 0; }
    LONG PollPanelEvent(LONG) override { return 0; }
    LONG ReadPanelKeys() override { return 0; }
    // The open and the start of an application, the device lock released.
    void Start() {
        NewDriver();
        StartDriver();
        if (TakeDeferredUnlock()) {
            UnlockDevice();
        }
    }

private:
    const SDKCapabilityPair* table_;
};

// The driver (a FuzzMakerDriver or a class of the target's own made from it), made and started
// at the first call with `table`; later calls give the same one.
template <class Driver = FuzzMakerDriver>
Driver& StartedMakerDriver(const SDKCapabilityPair* table) {
    struct Started {
        explicit Started(const SDKCapabilityPair* pairs) {
            Machine();
            static const SDKDriverString strings[] = {{150, "Test Scanner"}, {0, nullptr}};
            SDKSetDriverStrings(strings);
            char section[MAX_PATH + 1] = {};
            SDKGetModuleBaseName(section, sizeof section);
            SDKWriteProfileString(section, "Model", "Test Scanner");
            SDKWriteProfileString(section, "Connection", "None");
            driver = std::make_unique<Driver>(pairs);
            driver->Start();
            // The thread's name for the driver log is kept until the driver ends, after the
            // fuzzer's own leak check at its end.
            ClearLogThreadName();
        }
        ~Started() {
            try {
                driver->EndDriver();
            } catch (LONG) {
            }
            driver.reset();
            SDKSetDriverStrings(nullptr);
        }
        Started(const Started&) = delete;
        Started& operator=(const Started&) = delete;

        std::unique_ptr<Driver> driver;
    };
    static Started started(table);
    return *started.driver;
}

}  // namespace tovex::fuzz
