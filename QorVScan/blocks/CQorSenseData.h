// CQorSenseData: 14 bytes of fixed-format sense data (created as F0 00 ... 00) with a signed
// diagnostic code kept beside them, which assigning the bytes does not copy.
#pragma once

#include "blocks/CQorFieldBlock.h"

class CQorSenseData : public CQorFieldBlock {
public:
    static constexpr DWORD kLength = 14;
    enum Field {
        Valid = 0,
        ErrorCode,
        ucSegmentNumber,
        Filemark,
        EndOfMedium,
        ILI,
        SenseKey,
        dwInformationBytes,
        ucAdditionalSenseLength,
        dwCommandSpecificInformationBytes,
        ASC,
        ASCQ,
    };

    CQorSenseData();

    // ILI 0, the key, ASC = the code's high byte, ASCQ its low byte; true when all four hold.
    bool SetSenseKeyAndCode(DWORD senseKey, WORD code);
    bool GetSenseKeyAndCode(DWORD* senseKey, WORD* code);
    bool IsSenseCode(DWORD senseKey, WORD code);
    // Sense key 6 with 29/00.
    bool IsUnitAttentionReset();
    // Replaces the bytes with `count` bytes of `data`. Shorter data are followed by zeros up to
    // 14 bytes, so that every reader finds the whole record.
    bool AssignSense(const BYTE* data, DWORD count);

    int GetDiagnosticCode() const { return m_nDiagnosticCode; }
    void SetDiagnosticCode(int code) { m_nDiagnosticCode = code; }

private:
    int m_nDiagnosticCode = 0;
};
