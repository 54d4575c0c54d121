// CQorScanSettings: every parameter block of the current batch (windows by set and side, the
// units page, the information pages, the scan-mode pages, the service block, the twelve custom
// tables and the SCAN data) and the values derived from them. Window positions and sizes are in
// units of 1/U inch, U being the units page's divisor; every value computed with U or a
// resolution in the divisor answers 0 when that divisor is 0, and products are formed in 64 bits.
#pragma once

#include "blocks/CQorBlocks.h"
#include "windows.h"

class CQorScanSettings {
public:
    enum { kSets = 3, kSides = 2, kTableCodes = 6 };
    // Settings sets: what the host asked for, what the scanner scans, the re-scan window.
    enum { RECEIVED = 0, ADJUSTED = 1, RESCAN = 2 };
    // Copies of the scan-mode pages.
    enum { PAGE_RECEIVED = 0, PAGE_CURRENT = 1, PAGE_RENEWAL = 2 };
    static const DWORD kTableCodeList[kTableCodes];  // 16, 8, 4, 2, 29, 60

    CQorScanSettings();
    CQorScanSettings(const CQorScanSettings&) = delete;
    CQorScanSettings& operator=(const CQorScanSettings&) = delete;

    CQorWindowData& Window(int set, int side);
    CQorUnitsPage& Units() { return m_Units; }
    CQorMemoryBlock& InquiryData(int index) { return m_Inquiry[index & 1]; }
    CQorInquiryPageData& InquiryPage(int index) { return m_InquiryPage[index & 1]; }
    CQorMemoryBlock& Page32(int copy) { return m_Page32[copy % 3]; }
    CQorMemoryBlock& Page36(int copy) { return m_Page36[copy % 3]; }
    CQorMemoryBlock& Page30(int copy) { return m_Page30[copy & 1]; }
    CQorMemoryBlock& Service() { return m_Service; }
    CQorScanData& ScanData() { return m_ScanData; }
    // The table block of `code` (16, 8, 4, 2, 29, 60) for the side; null for another code.
    CQorGammaData* Table(DWORD code, int side);

    // U, the units page's divisor.
    DWORD UnitDivisor();

    // Window values.
    DWORD PixelWidth(int set, int side);
    DWORD PixelLength(int set, int side);
    DWORD WidthAt(DWORD resolution, int set, int side);
    DWORD LengthAt(DWORD resolution, int set, int side);
    LONG XOffsetDifference(DWORD resolution, int set, int set2, int side);
    LONG YOffsetDifference(DWORD resolution, int set, int set2, int side);
    DWORD BitsPerSample(int set, int side);
    DWORD XResolution(int set, int side);
    DWORD YResolution(int set, int side);
    DWORD SamplesPerPixel(int set, int side);
    DWORD BitsPerPixel(int set, int side);
    // 0 bi-level, 1 grey, 2 colour.
    int ImageKind(int set, int side);
    bool IsHalftone(int set, int side);
    DWORD Brightness(int set, int side);
    DWORD Contrast(int set, int side);
    bool IsCustomGamma(int set, int side);
    bool NeedsBinarization(int set, int set2, int side);
    bool SizesDiffer(int set, int set2, int side);

    // Scanner limits from a page-0xF0 block (1: the maximum window).
    DWORD MaximumWidthUnits(int block);

    // Mode values.
    // SM_ScanSide of a copy of page 0x32 (0 front, 1 back, 2 and 3 both; 0 before any page).
    DWORD ScanSide(int copy = PAGE_RECEIVED);
    bool IsDuplex();
    bool IsBackOnly();
    bool IsPlaten();
    // The BATCH bit of the received page 0x32.
    bool IsBatchMode();
    // DFDlength of the received page 0x30: double feeds are detected by page length.
    bool IsDoubleFeedByLength();
    bool IsBusinessCardChute();
    bool IsAutoSize(int copy = PAGE_RECEIVED);
    DWORD BatchLimit();
    bool IsSingleFeed();
    bool IsResampling();
    DWORD EdgeLevel(int copy = PAGE_CURRENT);
    bool IsColorRequest(int copy = PAGE_CURRENT);
    DWORD DropOutColor(int side);
    DWORD EmphasisColor(int side);

    // The custom tables: the 256 bytes of code 2, 16, 8 or 4; of codes 29 and 60 the first
    // 32-bit value and byte 7.
    const BYTE* TableBytes(DWORD code, int side);
    bool CustomColorValues(DWORD code, int side, DWORD* firstWord, DWORD* byte7);

    DWORD RescanSide() const { return m_dwRescanSide; }
    void SetRescanSide(DWORD side) { m_dwRescanSide = side != 0 ? 1 : 0; }
    LONG YOrigin() const { return m_lYOrigin; }
    void SetYOrigin(LONG value) { m_lYOrigin = value; }
    bool IsComplexed() const { return m_bComplexed != 0; }
    // The driver scanner interleaves both sides of a sheet in one stream.
    bool IsComplexedDuplexImageScanner() const { return true; }
    bool IsComplexedDuplexMode() { return IsComplexed() && IsDuplex(); }

    // Values no block defines (see docs/virtualscanner.md): the duplex line offset 0, the
    // variable-length mark off, the second binarisation switch 0; with size detection the base
    // resolution is U and the scan length the set-1 window length (in units).
    LONG DuplexLineOffset() const { return 0; }
    bool IsVariableLength() const { return false; }
    DWORD SecondBinarizationSwitch() const { return 0; }
    DWORD BaseResolution() { return UnitDivisor(); }
    DWORD ScanLengthUnits() {
        return Window(ADJUSTED, 0).GetDataContent(CQorWindowData::WindowLength);
    }

private:
    CQorWindowData m_Window[kSets][kSides];
    CQorUnitsPage m_Units;
    CQorMemoryBlock m_Inquiry[2];
    CQorInquiryPageData m_InquiryPage[2];
    CQorMemoryBlock m_Page32[3];
    CQorMemoryBlock m_Page36[3];
    CQorMemoryBlock m_Page30[2];
    CQorMemoryBlock m_Service;
    CQorGammaData m_Tables[kTableCodes][kSides];
    CQorScanData m_ScanData;
    DWORD m_dwRescanSide = 0;
    LONG m_lYOrigin = 0;
    BYTE m_bComplexed = 1;
};

// value × numerator ÷ divisor in 64 bits, held to the DWORD range; 0 for a zero divisor.
DWORD QorScale(DWORD value, DWORD numerator, DWORD divisor);
