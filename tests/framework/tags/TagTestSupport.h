// Shared by the tag layer's tests: a driver whose scan-thread state and Window tag a test sets,
// and typed tags whose choice, enable rule, index tags and failures a test chooses.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestDriverTags.h"
#include "FrameworkTestSupport.h"

class TagTestDriver : public SDKDriverBaseC {
public:
    const SDKCapabilityPair* GetCapabilityTable() override {
        static const SDKCapabilityPair table[] = {{-1, 150}, {0, 0}};
        return table;
    }
    LONG ReservedPureOperation(LONG_PTR, LONG_PTR) override { return 0; }
    bool HasImprinterSwitch() override { return false; }

    void Register(SDKTagBaseC* tag) { AddTag(tag); }
    void UseWindowTag(SDKTagBaseC* tag) { m_TagRegistry.m_pWindowTag = tag; }
    // Makes the calling thread the scan thread; `running`: a scan runs on the working copies.
    void BecomeScanThread(bool running) {
        m_Batch.m_dwScanThreadId = GetCurrentThreadId();
        m_Batch.m_bScanThreadRunning = running;
    }
    void EndScan() {
        m_Batch.m_dwScanThreadId = 0;
        m_Batch.m_bScanThreadRunning = false;
    }
};

// What a fixture tag does beyond its typed class. A null choice maker keeps the typed kit
// default (any value).
template <class Tag>
struct FixtureBehaviour {
    std::function<SDKChoiceBaseC*(Tag&)> makeChoice;
    std::vector<const char*> indexTagNames;
    bool enabled = true;
    bool cacheable = false;
    int driverReads = 0;
    // Thrown by the user setter when not 0, on the write with this Window value (0: any).
    LONG userSetThrows = 0;
    LONG userSetThrowsOnWindow = 0;
};

template <class Typed>
class ConfigurableTag : public Typed {
public:
    ConfigurableTag(SDKDriverBaseC* driver, std::string name)
        : Typed(driver), m_Name(std::move(name)) {}
    const char* GetName() override { return m_Name.c_str(); }
    bool IsEnabled() override { return behaviour.enabled; }
    bool IsCacheable() override { return behaviour.cacheable; }
    SDKChoicePtrC GetChoice() override {
        return behaviour.makeChoice ? behaviour.makeChoice(*this) : Typed::GetChoice();
    }
    const char* const* GetIndexTags(LONG* count) override {
        *count = static_cast<LONG>(behaviour.indexTagNames.size());
        return behaviour.indexTagNames.data();
    }

    FixtureBehaviour<ConfigurableTag> behaviour;

protected:
    void FailWriteIfAsked() {
        if (behaviour.userSetThrows == 0) {
            return;
        }
        SDKTagBaseC* window = this->GetDriver()->GetWindowTag();
        if (behaviour.userSetThrowsOnWindow == 0 ||
            (window != nullptr && window->GetLong(0) == behaviour.userSetThrowsOnWindow)) {
            throw behaviour.userSetThrows;
        }
    }

private:
    std::string m_Name;
};

class FixtureLongTag : public ConfigurableTag<SDKTagLongC> {
public:
    using ConfigurableTag::ConfigurableTag;
    LONG DriverGetLong(LONG element) override {
        ++behaviour.driverReads;
        return SDKTagLongC::DriverGetLong(element);
    }
    void UserSetLong(LONG element, LONG value) override {
        FailWriteIfAsked();
        SetLong(element, value);
    }
};

class FixtureRatTag : public ConfigurableTag<SDKTagRatC> {
public:
    using ConfigurableTag::ConfigurableTag;
    SDKRatC UserGetRational(LONG element) override { return GetRational(element); }
    void UserSetRational(LONG element, const SDKRatC& value) override {
        FailWriteIfAsked();
        SetRational(element, value);
    }
};

class FixtureAsciiTag : public ConfigurableTag<SDKTagAsciiC> {
public:
    using ConfigurableTag::ConfigurableTag;
    const char* UserGetAscii() override { return GetAscii(); }
    void UserSetAscii(const char* text) override {
        FailWriteIfAsked();
        SetAscii(text);
    }
};

// A fresh root, a driver and its Window tag (back -1, both 0, front 1), set up and at 0.
class TagTest : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        driver.Register(&window);
        driver.UseWindowTag(&window);
        window.Initialize();
        window.SetDefault();
    }
    // Registers and initialises a tag of the test.
    template <class Tag>
    Tag& Adopt(Tag& tag) {
        driver.Register(&tag);
        tag.Initialize();
        return tag;
    }
    void SetWindow(LONG side) { window.SetLong(0, side); }

    TagTestDriver driver;
    TestWindowTagC window{&driver};
};

// Expects `operation` to fail with the ISIS code `expected`.
template <class Operation>
void ExpectIsisError(LONG expected, Operation operation) {
    try {
        operation();
        ADD_FAILURE() << "expected error " << expected;
    } catch (LONG code) {
        EXPECT_EQ(code, expected);
    }
}
