// The command blocks and parameter blocks the virtual scanner declares, each a field block with
// its own table (field indexes as named constants), the accessors of the scan-mode pages and
// the GET SCAN MODE command, and the builder of READ command blocks.
#pragma once

#include "blocks/CQorFieldBlock.h"

// INQUIRY command: 12 00 00 00 00 00.
class CQorInquiryCDB : public CQorFieldBlock {
public:
    enum Field { AllocationLength = 0, Reserved32 = 1 };
    CQorInquiryCDB();
    bool IsEVPD();
    // The vital-product form 12 01 F0 00 00 00.
    bool LoadVitalProductForm();
};

// READ command (built by BuildReadCDB).
class CQorReadCDB : public CQorFieldBlock {
public:
    enum Field {
        DataTypeCode = 0,
        Byte4Bit7 = 1,
        Byte4Bit6 = 2,
        Byte4Bits0To5 = 3,
        TransferLength = 4,
        DataTypeQualifier = 5,
    };
    CQorReadCDB();
    // 28 00 ... (10 bytes); data type 0x80 gets TransferLength 16, 0x8C 128, any other 0; then
    // the data type and the qualifier. True only when every write succeeds.
    bool BuildReadCDB(BYTE dataType, WORD qualifier);
};

// READ command as the driver process keeps it: OperationCode, then the READ fields as 1-6.
class CQorReadCDBEx : public CQorFieldBlock {
public:
    enum Field {
        OperationCode = 0,
        DataTypeCode = 1,
        Byte4Bit7 = 2,
        Byte4Bit6 = 3,
        Byte4Bits0To5 = 4,
        TransferLength = 5,
        DataTypeQualifier = 6,
    };
    CQorReadCDBEx();
};

// SEND command: the READ command's fields (index 5 is the transfer identification).
class CQorSendCDB : public CQorFieldBlock {
public:
    enum Field {
        DataTypeCode = 0,
        Byte4Bit7 = 1,
        Byte4Bit6 = 2,
        Byte4Bits0To5 = 3,
        TransferLength = 4,
        TransferIdentification = 5,
    };
    CQorSendCDB();
};

class CQorObjectPositionCDB : public CQorFieldBlock {
public:
    enum Field { PositionFunction = 0 };
    CQorObjectPositionCDB();
};

// SET WINDOW parameter data (8-byte header, then the window descriptor).
class CQorWindowData : public CQorFieldBlock {
public:
    enum Field {
        WindowIdentifier = 0,
        XAxisResolution,
        YAxisResolution,
        XAxisUpperLeft,
        YAxisUpperLeft,
        WindowWidth,
        WindowLength,
        Brightness,
        Threshold,
        Contrast,
        ImageComposition,
        BitsPerPixel,
        HalftonePattern,
        RGBFormat,
        PaddingType,
        BitOrdering,
        CompressionType,
        CompressionArgument,
        Byte50Bit3,
    };
    CQorWindowData();
    bool IsFrontWindow();   // identifier 0 or 2
    bool IsRescanWindow();  // identifier 2 or 3
    bool IsHalftone();      // composition 1
    bool IsColor();         // composition 5
    DWORD SamplesPerPixel();
    DWORD BitsPerPixelValue();
    // A colour window stays colour with `bits`; otherwise 1 bit is binary, any other grey.
    bool SetImageKind(DWORD bits);
    bool SetColor(DWORD bits);
};

class CQorUnitsPage : public CQorFieldBlock {
public:
    enum Field { MeasurementUnitDivisor = 0 };
    CQorUnitsPage();
};

class CQorScanData : public CQorFieldBlock {
public:
    enum Field { Front = 0, Back = 1 };
    CQorScanData();
};

class CQorRescanData : public CQorFieldBlock {
public:
    enum Field { FrontBack = 0 };
    CQorRescanData();
};

// Gamma table (SEND data type 3): 256 bytes 0, 1, ..., 255 when made.
class CQorGammaData : public CQorFieldBlock {
public:
    enum Field { FirstWord = 0, Byte7 = 1 };
    CQorGammaData();
};

// Size-detect (fields 1-4) and margin (fields 5-8) results of READ data type 0x80; the scan
// layer hands them on in tag messages.
class CQorAreaData : public CQorFieldBlock, public CQorTagObject {
public:
    enum Field {
        FirstWord = 0,
        UpperLeftX,
        UpperLeftY,
        Width,
        Length,
        LeftMargin,
        TopMargin,
        RightMargin,
        BottomMargin,
    };
    CQorAreaData();
};

// INQUIRY vital product data, page 0xF0.
class CQorInquiryPageData : public CQorFieldBlock {
public:
    enum Field {
        Basic_X_Resolution = 0,
        Basic_Y_Resolution,
        ResolutionStepHigh,
        ResolutionStepLow,
        Maximum_X_Resolution,
        Maximum_Y_Resolution,
        Minimum_X_Resolution,
        Minimum_Y_Resolution,
        StandardResolution,
        WindowWidth,
        WindowLength,
        Function,
        InstalledOptions,
        Byte31Bit6,
        Bytes40To43,
        Bytes44To47,
    };
    CQorInquiryPageData();
};

// Scan-mode parameter data (DEFINE SCAN MODE, GET SCAN MODE reply): 4-byte header, then the
// page. Field indexes 0-36.
enum QorScanModeField {
    SM_PageCode = 0,
    SM_Imprinter,
    SM_Page30Byte6Bit4,
    SM_DFDlength,
    SM_DFDultrasonic,
    SM_MICREnable,
    SM_ReSampling,
    SM_ContinueScan,
    SM_Renewal,
    SM_ScanSide,
    SM_BothScanMode,
    SM_Page32Byte10Bit7,
    SM_BATCH,
    SM_AUTO_SIZE,
    SM_Platen,
    SM_BusinessCardChute,
    SM_MaximumNumberOfDocumentsInBatchMode,
    SM_Separation,
    SM_EnhancedColor,
    SM_EdgeEmphasisIntensity,
    SM_AEIntensity,
    SM_FrontDropOutColor,
    SM_BackDropOutColor,
    SM_FrontEmphasisColor,
    SM_BackEmphasisColor,
    SM_FrontFilterMode,
    SM_BackFilterMode,
    SM_LastField = 36,
};
DWORD GetScanModeField(CQorMemoryBlock& block, int index);
bool SetScanModeField(CQorMemoryBlock& block, int index, DWORD value);
DWORD GetDropOutColor(CQorMemoryBlock& block, int side);
DWORD GetEmphasisColor(CQorMemoryBlock& block, int side);
// True when any of the four colour fields is not 0.
bool IsColorProcessingRequested(CQorMemoryBlock& block);

// GET SCAN MODE command: D5 00 00 00 00 00; fields 0 PageCode, 1 ParameterListLength.
enum QorScanModeCDBField { SMC_PageCode = 0, SMC_ParameterListLength = 1 };
bool LoadGetScanModeCDB(CQorMemoryBlock& block);
DWORD GetScanModeCDBField(CQorMemoryBlock& block, int index);
bool SetScanModeCDBField(CQorMemoryBlock& block, int index, DWORD value);
