// LLDErrorSenseTable: how a status byte of the low-level driver becomes SCSI sense data, so that
// the driver's own sense analysis reports a failure of the scanner as it would for a SCSI
// scanner. A row holds the status, the sense key, ASC and ASCQ (one word, ASC high) and a
// diagnostic code that travels beside the sense data.
#pragma once

#include <array>

#include "blocks/CQorSenseData.h"
#include "windows.h"

struct LLDErrorSenseRow {
    BYTE status;
    BYTE senseKey;
    WORD senseCodeQualifier;
    int diagnosticCode;
};

extern const std::array<LLDErrorSenseRow, 53> LLDErrorSenseTable;

// The sense of a low-level error without a row of its own: 7/01/02.
inline constexpr BYTE kLLDFallbackSenseKey = 7;
inline constexpr WORD kLLDFallbackSenseCode = 0x0102;
// What a row with a diagnostic code gives to the driver's sense data: 4/80/04.
inline constexpr BYTE kLLDDiagnosticSenseKey = 4;
inline constexpr WORD kLLDDiagnosticSenseCode = 0x8004;

// The first row of `status`: false when there is none, or when the status is not 0 and its row
// is all zeros (a status that is no error of its own). Else the three outputs and true.
bool LookUpLLDError(BYTE status, BYTE* senseKey, WORD* senseCodeQualifier, int* diagnosticCode);

// The sense data of a failure with `status`: the row's key, ASC and ASCQ and diagnostic code (a
// row with a diagnostic code gives 4/80/04), or 7/01/02 (diagnostic 0) when the lookup fails.
void BuildLLDErrorSense(BYTE status, CQorSenseData& sense);
