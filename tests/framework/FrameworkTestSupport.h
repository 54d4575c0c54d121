// Shared by the framework tests: a machine of its own per test, and a driver class whose
// failures a test can choose, built by the factory that ZirAdar calls.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driverbase/SDKDriverBaseC.h"
#include "support/TemporaryMachine.h"

// Each test gets a machine of its own.
class FreshRoot : public tovex::test::MachineTest {
protected:
    // Writes `key=value` into [section] of the user's setscan.ini.
    void WriteSetting(const char* section, const char* key, const char* value);
};

class FixtureTag : public SDKTagBaseC {
public:
    FixtureTag(WORD id, const char* name) : id_(id), name_(name) {}
    WORD GetTagID() override { return id_; }
    const char* GetName() override { return name_.c_str(); }
    void SetDefault() override { ++defaults; }
    int defaults = 0;

private:
    WORD id_;
    std::string name_;
};

class FixtureDriver : public SDKDriverBaseC {
public:
    // What the next fixture driver's About dialog and feeder question throw (0: nothing), and
    // whether the factory fails.
    static LONG aboutDialogThrows;
    static LONG pageLoadedThrows;
    static bool factoryFails;

    const SDKCapabilityPair* GetCapabilityTable() override;
    LONG ReservedPureOperation(LONG_PTR, LONG_PTR) override { return 0; }
    bool HasImprinterSwitch() override { return false; }
    LONG DoAboutDialog(HWND) override;
    bool ScanPageLoaded(DWORD) override;
    // The More dialog notes the value of `watchedTag` (element 0) while it runs.
    LONG DoMoreDialog(HWND) override;
    SDKTagBaseC* watchedTag = nullptr;
    LONG seenInDialog = -1;
    void StartDriver() override { RefreshTagIds(); }
    void Register(SDKTagBaseC* tag) { AddTag(tag); }
};
