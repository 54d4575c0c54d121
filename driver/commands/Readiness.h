// TEST UNIT READY and the standard INQUIRY, the first commands the driver sends to a scanner,
// and the version texts of files (the SCSI transport library's among them).
#pragma once

#include <windows.h>

#include "devicecommands/SDKCmdC.h"

class TestUnitReadyCDB : public SDKCmdC {
public:
    TestUnitReadyCDB()
        : SDKCmdC("TestUnitReadyCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x00), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Raw("reserved_292", 3),
                   SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("VendorUnique", 0xC0),
                   SDKCmdFieldC::Bits("Flag", 0x02), SDKCmdFieldC::Bits("Link", 0x01)}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& LUN() { return Field(2); }
    SDKCmdFieldC& VendorUnique() { return Field(5); }
    SDKCmdFieldC& Flag() { return Field(6); }
    SDKCmdFieldC& Link() { return Field(7); }
};

namespace Readiness {

// The standard INQUIRY (36 bytes).
class InquiryCDB : public SDKCmdC {
public:
    InquiryCDB()
        : SDKCmdC(
              "InquiryCDB",
              {SDKCmdFieldC::Byte("OperationCode", 0x12), SDKCmdFieldC::BitField(),
               SDKCmdFieldC::Bits("EVPD", 0x01), SDKCmdFieldC::Bits("LUN", 0xE0),
               SDKCmdFieldC::Byte("PageCode"), SDKCmdFieldC::Raw("reserved_348", 1),
               SDKCmdFieldC::Byte("AllocationLength", 36), SDKCmdFieldC::Raw("reserved_350", 1)}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& EVPD() { return Field(2); }
    SDKCmdFieldC& LUN() { return Field(3); }
    SDKCmdFieldC& PageCode() { return Field(4); }
    SDKCmdFieldC& AllocationLength() { return Field(6); }
};

// The process's INQUIRY buffer.
inline constexpr size_t InquiryBufferSize = 400;

// Forgets the process's INQUIRY data, as unloading the library does (tests).
void ForgetInquiryCache();

}  // namespace Readiness

// Removes the blanks at the end of `text` in place; the text.
char* StripTrailingBlanks(char* text);
// The version value `name` of a file's version resource (first language and code page) into
// `output` (at most size - 1 characters and a terminator); false when there is none.
bool GetFileVersionText(LPCSTR path, LPCSTR name, char* output, DWORD size);
// The SCSI transport library's "FileVersion" text; false without the library or the text.
bool GetAspiFileVersion(char* output, DWORD size);
