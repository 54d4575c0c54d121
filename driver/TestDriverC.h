// The driver class that the factory builds until the maker's driver class exists: the
// framework's base class with the operations every driver must supply, a capability table with
// its one model section and a few setting tags of each kind. It lets an application open and
// close driver objects and exchange messages with the framework's dispatcher.
#pragma once

#include "SDKDriverBaseC.h"
#include "TestChart.h"
#include "TestDriverImageTags.h"
#include "TestDriverTags.h"

class TestDriverC : public SDKDriverBaseC {
public:
    // The name of the one model the test driver serves (string 150).
    static constexpr const char* ModelName = "TestScanner";

    TestDriverC();

    const SDKCapabilityPair* GetCapabilityTable() override;
    LONG ReservedPureOperation(LONG_PTR first, LONG_PTR second) override;
    bool HasImprinterSwitch() override;

    // Scanning without a device: every page is the test chart in the mode the image tags
    // choose, one side or both (TestDriverScan.cpp). The feeder holds `sheets` sheets at each
    // batch start (the flatbed always one page).
    void SetFeederSheets(LONG sheets) { m_lFeederSheets = sheets; }
    void ScanBatchStart(DWORD scanFlags) override;
    void ScanPageStart(DWORD scanFlags) override;
    void ScanForwardTags(DWORD scanFlags) override;
    void ScanReadFirstData(SDKMsgC** message, DWORD scanFlags) override;
    void ScanReadData(SDKMsgC** message, DWORD scanFlags) override;

private:
    LONG m_lFeederSheets = 3;
    LONG m_lSheetsLeft = 0;
    // The page in work: its chart's geometry and mode, and the next line to deliver.
    LONG m_lPageWidth = 0;
    LONG m_lPageLength = 0;
    LONG m_lPageResolution = 0;
    TestChartMode m_PageMode = TestChartMode::Bitonal;
    int m_iPageSide = 1;
    LONG m_lNextLine = 0;
    TestDriverTags m_Tags{this};
    TestDriverImageTags m_ImageTags{this};
};
