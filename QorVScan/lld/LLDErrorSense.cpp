// The 53 rows of LLDErrorSenseTable and its lookup.
#include "lld/LLDErrorSense.h"

// Turns a low-level status byte into a SCSI sense key, an ASC/ASCQ word and a diagnostic code.
// BuildLLDErrorSense starts from fallback values, lets LookUpLLDError overwrite them from the
// matching row, and stores the outcome in the caller's sense object. Rows are found by their
// status value, not by index, because the numbers have gaps (11 is followed by 101).
const std::array<LLDErrorSenseRow, 53> LLDErrorSenseTable = {{
    {0, 0, 0x0000, 0},   {1, 0, 0x0000, 0},      {2, 0, 0x0000, 0},      {3, 0, 0x0000, 0},
    {4, 0, 0x0000, 0},   {5, 0, 0x0000, 0},      {6, 0, 0x0000, 0},      {7, 4, 0x8004, 3635},
    {8, 0, 0x0000, 0},   {9, 3, 0x8000, 0},      {10, 0, 0x0000, 0},     {11, 0, 0x0000, 0},
    {101, 2, 0x0000, 0}, {103, 3, 0x8000, 0},    {104, 3, 0x8001, 0},    {105, 3, 0x3A00, 0},
    {107, 0, 0x0000, 0}, {108, 0, 0x0000, 0},    {109, 0, 0x0000, 0},    {110, 3, 0x3A00, 0},
    {111, 3, 0x3A00, 0}, {112, 0, 0x0000, 0},    {150, 2, 0x0401, 0},    {151, 5, 0x2600, 0},
    {152, 5, 0x5500, 0}, {153, 0, 0x0000, 0},    {155, 7, 0x0103, 0},    {156, 0, 0x0000, 0},
    {157, 0, 0x0000, 0}, {158, 0, 0x0000, 0},    {159, 0, 0x0000, 0},    {161, 0, 0x0000, 0},
    {162, 0, 0x0000, 0}, {163, 0, 0x0000, 0},    {164, 0, 0x0000, 0},    {165, 0, 0x0000, 0},
    {166, 0, 0x0000, 0}, {167, 0, 0x0000, 0},    {172, 0x0B, 0x8000, 0}, {173, 0x0B, 0x8000, 0},
    {174, 0, 0x0000, 0}, {175, 0, 0x0000, 0},    {176, 0, 0x0000, 0},    {177, 0, 0x0000, 0},
    {178, 3, 0x6000, 0}, {179, 4, 0x8004, 3638}, {180, 0, 0x0000, 0},    {181, 0, 0x0000, 0},
    {182, 0, 0x0000, 0}, {250, 0, 0x0000, 0},    {251, 0, 0x0000, 0},    {252, 0, 0x0000, 0},
    {253, 0, 0x0000, 0},
}};

bool LookUpLLDError(BYTE status, BYTE* senseKey, WORD* senseCodeQualifier, int* diagnosticCode) {
    for (const LLDErrorSenseRow& row : LLDErrorSenseTable) {
        if (row.status != status)
            continue;
        // Status 0 is let through with its zeros, so it yields 0/00/00 and true. Status 1 has a
        // zero row too, but returns false, and BuildLLDErrorSense then reports 7/01/02.
        if (status != 0 && row.senseKey == 0 && row.senseCodeQualifier == 0)
            return false;
        *senseKey = row.senseKey;
        *senseCodeQualifier = row.senseCodeQualifier;
        *diagnosticCode = row.diagnosticCode;
        return true;
    }
    return false;
}

void BuildLLDErrorSense(BYTE status, CQorSenseData& sense) {
    // The lookup writes nothing when it fails: the fallback stays.
    BYTE senseKey = kLLDFallbackSenseKey;
    WORD code = kLLDFallbackSenseCode;
    int diagnostic = 0;
    LookUpLLDError(status, &senseKey, &code, &diagnostic);
    if (diagnostic != 0) {
        senseKey = kLLDDiagnosticSenseKey;
        code = kLLDDiagnosticSenseCode;
    }
    sense.SetSenseKeyAndCode(senseKey, code);
    // Written even when 0, so that a code from an earlier failure does not stay in a reused sense
    // object.
    sense.SetDiagnosticCode(diagnostic);
}
