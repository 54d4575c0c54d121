// The Tovex's job titles: the READ(10) and SEND(10) of data type 0x84 whose transfer
// identification is the job number (1 to 99), with their 32-byte job record.
#pragma once

#include "devicecommands/SDKCmdC.h"

namespace VobJobs {

inline constexpr LONG FirstJob = 1;
inline constexpr LONG LastJob = 99;
// The title field of the job record; a title of this length or longer fills it without a
// terminating zero.
inline constexpr size_t TitleBytes = 29;

// READ(10) of a job record: type 0x84, identification the job, 32 bytes.
class ReadCDB : public SDKCmdC {
public:
    ReadCDB()
        : SDKCmdC("ReadCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x84),
                   SDKCmdFieldC::Raw("reserved_3", 1), SDKCmdFieldC::Word("TransferIdentification"),
                   SDKCmdFieldC::Triple("TransferLength", 32), SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& TransferIdentification() { return Field(5); }
};

// SEND(10) of a job record: type 0x84, identification the job, 32 bytes.
class SendCDB : public SDKCmdC {
public:
    SendCDB()
        : SDKCmdC("SendCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x2A), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x84),
                   SDKCmdFieldC::Raw("reserved_3", 1), SDKCmdFieldC::Word("TransferIdentification"),
                   SDKCmdFieldC::Triple("TransferLength", 32), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("VenderUnique", 0xC0), SDKCmdFieldC::Bits("Flag", 0x02),
                   SDKCmdFieldC::Bits("Link", 0x01)}) {}
    SDKCmdFieldC& TransferIdentification() { return Field(5); }
};

// The job record: 3 reserved bytes, then the title, zero padded.
class JobData : public SDKCmdC {
public:
    explicit JobData(const char* name)
        : SDKCmdC(name, {SDKCmdFieldC::Raw("reserved_0", 3),
                         SDKCmdFieldC::Raw("String", static_cast<LONG>(TitleBytes))}) {}
    SDKCmdFieldC& String() { return Field(1); }
};

}  // namespace VobJobs
