// Shared by the tests of the driver's scan-support state: the maker's driver with the scan-flow
// and model steps those operations call recorded instead of run (state resets, re-sampling
// ends, automatic-size resets, shading reads, gamma sends, tag messages put into the scan
// queue), answering what the test sets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "commands/ScannerInformation.h"

class ScanSupportDriver : public TestMakerDriver {
public:
    // The framework's page in work (its side), which the page end reads.
    using SDKDriverBaseC::m_Scan;
    // A scanner of 600 dpi basic resolution, 8 1/2 by 14 inches, on the capability table.
    explicit ScanSupportDriver(std::vector<SDKCapabilityPair> pairs = TestModel());

    // The scan-flow steps, each recorded as one text ("AllReset 0 3000", "ReSamplingEnd 1",
    // "ResetAutoSizeRecord 0").
    void AllReset(WORD setMask, WORD clearMask) override;
    void ReSamplingEnd(LONG side) override;
    void ResetAutoSizeRecord(LONG side) override;
    // Tag messages the page end posts: (tag, value) of each carried tag message.
    void QueuePutBuffer(SDKQueueC* queue, SDKMsgC* message) override;
    LONG GetPageHandlingKind() override { return pageHandlingKind; }

    // The model's shading state and reads: each read answers an array of
    // 2 x lineBytes bytes filled with its code, or null for `failingCode`; `throwingCode`
    // throws.
    LONG HasShadingChanged() override { return shadingChanged; }
    LONG IsFirstShadingRead() override { return firstShadingRead; }
    const ShadingResolution* GetShadingReadList() override { return shadingList.data(); }
    LONG GetLineByteCount(LONG, LONG, LONG, LONG) override { return lineBytes; }
    BYTE* ShadingRead(ShadingRequest request) override;
    BYTE* ShadingReadKind(BYTE kind, LONG numerator, LONG denominator) override;
    // Gamma sends, recorded by tag number or transfer identification; `failingSend` answers
    // PIX_ERR_NOTREADY.
    LONG SendGamma(WORD tagNumber, LONG* error) override;
    LONG SendGammaRaw(WORD transferId, const BYTE* table, LONG* error) override;
    using SDK_DRIVERC::SendGamma;
    // The scanner information and the model's scan area in inches.
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override;
    void GetScanAreaInches(ScanAreaInches* area, LONG) override { *area = scanAreaInches; }
    // The framework's duplex-batch flag.
    void SetDuplexBatch(bool duplex) { m_Scan.m_bDuplex = duplex; }

    std::vector<std::string> steps;
    std::vector<std::pair<WORD, LONG_PTR>> postedTags;
    LONG pageHandlingKind = 1;
    LONG shadingChanged = 0;
    LONG firstShadingRead = 0;
    std::vector<ShadingResolution> shadingList{{300, 1}, {0, 0}};
    LONG lineBytes = 4;
    LONG failingCode = -1;
    LONG throwingCode = -1;  // that read throws PIX_ERR_NOMEM
    std::vector<std::string> shadingReads;
    std::vector<WORD> gammaSends;
    std::vector<std::vector<BYTE>> rawGammaTables;
    WORD failingSend = 0;
    ScannerInquiryInfo inquiry{};
    ScanAreaInches scanAreaInches{};
};

class ScanSupportTest : public MakerDriverTest {
protected:
    // Opens and starts the driver; the steps the start itself took are not kept.
    ScanSupportDriver& StartDriver(std::vector<SDKCapabilityPair> pairs = TestModel());

    ScanSupportDriver* support = nullptr;
};
