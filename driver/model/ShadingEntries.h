// The Tovex's shading data file: the record layout of CShadingDataFile (13-byte headers keyed by
// a qualifier byte and a resolution, then the data), but its 4-byte header word is the stamp
// the scanner reported when the blocks were read, not a record count. The page filter's reader
// walks the records without the header word, so it reads these files as they are.
//
// Edits keep the file readable: a record that runs past the end of the file (a truncated file)
// and everything behind it is cut off before a record is appended, so that the appended record
// is found again; a key that repeats is left once. Nothing here throws: failures are the
// results.
#pragma once

#include <windows.h>

#include "imaging/shading/CShadingDataFile.h"

class VobShadingFile : public CShadingDataFile {
public:
    // Opens for reading and writing, made when missing (the file class's defaults), or for
    // reading only (a missing file stays missing); the stamp is read with the open (0 when the
    // file is missing or shorter than the stamp).
    HANDLE Open(LPCSTR fileName) override;
    HANDLE OpenForReading(LPCSTR fileName);

    DWORD GetStamp() const { return m_dwStamp; }
    // Keeps the stamp and writes it as the header word.
    bool WriteStamp(DWORD stamp);
    // Removes every record with the key, then appends one (a new or shortened file gets the
    // stamp first). True when the header and the data were written.
    bool ReplaceEntry(const BYTE* data, BYTE qualifier, LONG numerator, LONG denominator,
                      DWORD length);
    // Removes the first record with the key; false when there is none or it could not be cut.
    bool RemoveEntry(BYTE qualifier, LONG numerator, LONG denominator);
    // The record's data into `buffer` when there is one that holds at most `size` bytes; the
    // buffer (its bytes beyond the record untouched), else null with nothing read.
    BYTE* ReadEntryIfFits(BYTE* buffer, BYTE qualifier, LONG numerator, LONG denominator,
                          DWORD size);

    // The end of the last record that lies wholly inside the file (the stamp's end for a file
    // without one; 0 for a file shorter than the stamp).
    DWORD WholeRecordsEnd();

private:
    void ReadStamp();

    DWORD m_dwStamp = 0;
};
