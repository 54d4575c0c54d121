// The driver class that the factory builds until the maker's driver class exists: the
// framework's base class with the operations every driver must supply, a capability table with
// its one model section and a few setting tags of each kind. It lets an application open and
// close driver objects and exchange messages with the framework's dispatcher.
#pragma once

#include <atomic>

#include "devicecommands/SDKSTIPassthroughC.h"
#include "driverbase/SDKDriverBaseC.h"
#include "TestChart.h"
#include "TestDriverImageTags.h"
#include "TestDriverTags.h"
#include "tags/SDKTagMemberC.h"
#include "standardtags/StandardScanTags.h"
#include "standardtags/StandardSessionTags.h"

// Its device part is the still-image passthrough: the simulated scanner's still-image device
// is listed and opened as "STI - NNNN" until the maker's driver, with its own filter, takes
// over.
class TestDriverC : public SDKDriverBaseC, public virtual SDKSTIPassthroughC {
public:
    // The name of the one model the test driver serves (string 150).
    static constexpr const char* ModelName = TestScannerModelName;
    // The description of the still-image devices the test driver serves.
    static constexpr const char* StillImageDescription = "VARKON Tovex USB";

    TestDriverC();

    const SDKCapabilityPair* GetCapabilityTable() override;
    LONG ReservedPureOperation(LONG_PTR first, LONG_PTR second) override;
    bool HasImprinterSwitch() override;
    // Accepts the scanner's still-image device by its description.
    bool MatchSTI(const StiDeviceRecord* record) override;

    // Scanning without a device: every page is the test chart in the mode the image tags
    // choose, one side or both (TestDriverScan.cpp). The feeder holds three sheets when the
    // driver is made; each sheet fed from it is gone, and an empty feeder answers "no page".
    // The flatbed always holds its one page.
    static constexpr LONG LoadedSheets = 3;
    // Puts `sheets` sheets into the feeder in place of what it held.
    void SetFeederSheets(LONG sheets) { m_lSheetsLeft = sheets; }
    LONG FeederSheets() const { return m_lSheetsLeft; }
    void ScanBatchStart(DWORD scanFlags) override;
    bool ScanPageLoaded(DWORD scanFlags) override;
    void ScanPageStart(DWORD scanFlags) override;
    void ScanForwardTags(DWORD scanFlags) override;
    void ScanReadFirstData(SDKMsgC** message, DWORD scanFlags) override;
    void ScanReadData(SDKMsgC** message, DWORD scanFlags) override;

private:
    // The resolved paper source is anything but the flatbed.
    bool FeedsFromTheFeeder();

    // Read by the application's thread when it asks whether paper waits, taken by the scan
    // thread.
    std::atomic<LONG> m_lSheetsLeft{LoadedSheets};
    // The page in work: its area on the sheet, its resolutions and mode, and the next line to
    // deliver.
    LONG m_lPageLeft = 0;
    LONG m_lPageTop = 0;
    LONG m_lPageWidth = 0;
    LONG m_lPageLength = 0;
    LONG m_lPageResolution = 0;
    LONG m_lPageYResolution = 0;
    TestChartMode m_PageMode = TestChartMode::Bitonal;
    int m_iPageSide = 1;
    LONG m_lNextLine = 0;
    TestDriverTags m_Tags{this};
    TestDriverImageTags m_ImageTags{this};
    // Registers the tags above, the Window tag first, before the standard members below register
    // themselves.
    struct TagRegistrar {
        explicit TagRegistrar(TestDriverC& driver) {
            driver.m_Tags.RegisterWith(driver);
            driver.m_ImageTags.RegisterWith(driver);
        }
    } m_TagRegistrar{*this};
    // The model's feeder facts, the application's yield call-back, and scanning ahead of the
    // application on request.
    SDKTagMemberC<SDKTagFeederC> m_Feeder{this, "Feeder"};
    SDKTagMemberC<SDKTagYieldProcC> m_YieldProc{this, "YieldProc"};
    SDKTagMemberC<SDKTagScanAheadC> m_ScanAhead{this, "ScanAhead"};
    SDKTagMemberC<SDKTagScanAheadMaxPagesC> m_ScanAheadMaxPages{this, "ScanAheadMaxPages"};
};
