// The setting tags of the test driver, one of each kind the tag layer offers: the Window tag
// (back, both sides, front), a scan type chosen from a list, a resolution in a range with a
// value per window, and a page size chosen by name with a value per window. Every tag honours
// the application's choice modifications.
//
// The two tags with a value per window read and write as every driver's members do: through
// the checked operations, so that a value set while the Window tag says "both sides" (0) goes
// to the front and the back windows, which are the ones a scan reads, and a read at "both
// sides" reads the front. A resolution or page size that changes sets the scan area back to the
// page (the same value, as each page's tags bring it back, leaves the area alone).
#pragma once

#include <array>
#include <string>

#include "driverbase/SDKDriverBaseC.h"
#include "TestScanArea.h"
#include "tags/values/SDKChoiceListC.h"
#include "tags/values/SDKChoiceRangeC.h"
#include "tags/SDKTagAsciiC.h"
#include "tags/SDKTagLongC.h"
#include "tags/SDKTagRatC.h"

class TestWindowTagC : public SDKTagLongC {
public:
    explicit TestWindowTagC(SDKDriverBaseC* driver) : SDKTagLongC(driver) {}
    WORD GetTagID() override { return SDKWindowTagId; }
    const char* GetName() override { return "Window"; }
    bool IsSaveable() override { return false; }
    // Choosing a side is what the other tags are locked by; the Window tag itself never is.
    bool IsLocked() override { return false; }
    SDKChoicePtrC GetChoice() override {
        return new SDKChoiceListLongC(3, m_Sides, 0, GetChoiceModifications());
    }

private:
    const SDKLongC m_Sides[3] = {-1, 0, 1};
};

class TestScanTypeTagC : public SDKTagLongC {
public:
    explicit TestScanTypeTagC(SDKDriverBaseC* driver) : SDKTagLongC(driver) {}
    WORD GetTagID() override { return 0x0514; }
    const char* GetName() override { return "ScanType"; }
    // Automatic, flatbed, feeder, feeder with both sides.
    SDKChoicePtrC GetChoice() override {
        return new SDKChoiceListLongC(4, m_ScanTypes, 0, GetChoiceModifications());
    }

private:
    const SDKLongC m_ScanTypes[4] = {0, 2, 3, 4};
};

class TestResolutionTagC : public SDKTagRatC {
public:
    explicit TestResolutionTagC(SDKDriverBaseC* driver) : SDKTagRatC(driver) {}
    WORD GetTagID() override { return 0x011A; }
    const char* GetName() override { return "XResolution"; }
    SDKChoicePtrC GetChoice() override {
        return new SDKChoiceRangeC(50, 600, 1, 300, 1, GetChoiceModifications());
    }
    SDKRatC GetRational(LONG element) override { return GetRationalCheck(element, false); }
    void SetRational(LONG element, const SDKRatC& value) override {
        const LONG before = TestResolutionOf(GetRational(element));
        SetRationalCheck(element, value);
        if (!IsBulkSettingOn() && TestResolutionOf(GetRational(element)) != before) {
            ResetTestScanArea(*GetDriver());
        }
    }
    SDKRatC UserGetRational(LONG element) override { return SDKTagRatC::GetRational(element); }
    void UserSetRational(LONG element, const SDKRatC& value) override {
        SDKTagRatC::SetRational(element, value);
    }
    const char* const* GetIndexTags(LONG* count) override {
        *count = 1;
        return m_IndexTagNames;
    }

private:
    const char* const m_IndexTagNames[1] = {"Window"};
};

class TestPageSizeTagC : public SDKTagAsciiC {
public:
    explicit TestPageSizeTagC(SDKDriverBaseC* driver) : SDKTagAsciiC(driver) {}
    WORD GetTagID() override { return 0x050E; }
    const char* GetName() override { return "PageSize"; }
    SDKChoicePtrC GetChoice() override {
        return new SDKChoiceListAsciiC(3, m_PageSizes, m_PageSizes[0], GetChoiceModifications());
    }
    const char* GetAscii() override { return GetAsciiCheck(false); }
    void SetAscii(const char* text) override {
        const std::string before = GetAscii();
        SetAsciiCheck(text);
        if (!IsBulkSettingOn() && before != GetAscii()) {
            ResetTestScanArea(*GetDriver());
        }
    }
    const char* UserGetAscii() override { return SDKTagAsciiC::GetAscii(); }
    void UserSetAscii(const char* text) override { SDKTagAsciiC::SetAscii(text); }
    const char* const* GetIndexTags(LONG* count) override {
        *count = 1;
        return m_IndexTagNames;
    }

private:
    const SDKAsciiChoiceItemC m_PageSizes[3] = {"Letter", "A4", "Legal"};
    const char* const m_IndexTagNames[1] = {"Window"};
};

struct TestDriverTags {
    explicit TestDriverTags(SDKDriverBaseC* driver)
        : window(driver), scanType(driver), resolution(driver), pageSize(driver) {}

    // In registration order: the Window tag first, since the others look it up at set-up.
    std::array<SDKTagBaseC*, 4> All() { return {&window, &scanType, &resolution, &pageSize}; }
    void RegisterWith(SDKDriverBaseC& driver) {
        for (SDKTagBaseC* tag : All()) {
            driver.AddTag(tag);
        }
    }
    // Value sets for every window, each holding its default.
    void SetUp() {
        for (SDKTagBaseC* tag : All()) {
            tag->Initialize();
        }
        for (SDKTagBaseC* tag : All()) {
            tag->SetDefault();
        }
    }

    TestWindowTagC window;
    TestScanTypeTagC scanType;
    TestResolutionTagC resolution;
    TestPageSizeTagC pageSize;
};
