// A test machine on which the host program can start the maker's driver (Tovex.pxn, model
// "Varkon Tovex") on the simulated connection: the maker's key names the maker folder, and the
// virtual scanner and the low-level driver lie where the install table lays them, in the
// driver's folder below it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/Installation.h"
#include "support/TemporaryMachine.h"
#include "windows.h"

namespace tovex::test {

class MakerDriverMachine : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        const std::string maker = "C:\\Program Files\\Varkon Electronics";
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Varkon Electronics Inc.", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(
            RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(maker.c_str()),
                           static_cast<DWORD>(maker.size() + 1)),
            ERROR_SUCCESS);
        RegCloseKey(key);
        // The virtual scanner with the low-level driver it loads beside it.
        for (const char* file : {"QorVSTarsin.dll", "KLDV3150.dll", "KLDV3150.dll.org"})
            ASSERT_TRUE(InstallBuilt(file, maker + "\\Tovex\\" + file));
    }

    // tovexscan on the maker's driver with `arguments` after the driver, model and connection.
    ProgramRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--driver", "Tovex.pxn", "--model", "Varkon Tovex",
                                             "--connection", "None"});
        return RunProgram("tovexscan", arguments);
    }
};

}  // namespace tovex::test
