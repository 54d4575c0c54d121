// ASPI, the SCSI pass-through interface of wnaspi32.dll, as the SCSI transport uses it: the
// request blocks it hands to SendASPI32Command, their codes and status values, and the entry
// points it looks up. The library is outside the driver set: production installs none, so the
// transport normally stays idle; the tests bring a library of their own with these entries.
#pragma once

#include <windows.h>

// Request codes.
constexpr BYTE SC_HA_INQUIRY = 0x00;
constexpr BYTE SC_EXEC_SCSI_CMD = 0x02;
constexpr BYTE SC_ABORT_SRB = 0x03;
constexpr BYTE SC_RESCAN_SCSI_BUS = 0x07;
constexpr BYTE SC_GETSET_TIMEOUTS = 0x08;

// Request status values; the still-image passthrough reports in the same values.
constexpr BYTE SS_PENDING = 0x00;
constexpr BYTE SS_COMP = 0x01;
constexpr BYTE SS_ABORTED = 0x02;
constexpr BYTE SS_ABORT_FAIL = 0x03;
constexpr BYTE SS_ERR = 0x04;
constexpr BYTE SS_INVALID_CMD = 0x80;
constexpr BYTE SS_INVALID_HA = 0x81;
constexpr BYTE SS_NO_DEVICE = 0x82;
constexpr BYTE SS_INVALID_SRB = 0xE0;
constexpr BYTE SS_FAILED_INIT = 0xE4;
constexpr BYTE SS_BUFFER_TO_BIG = 0xE6;

// Request flags.
constexpr BYTE SRB_DIR_IN = 0x08;
constexpr BYTE SRB_DIR_OUT = 0x10;
constexpr BYTE SRB_EVENT_NOTIFY = 0x40;
constexpr BYTE SRB_ENABLE_RESIDUAL_COUNT = 0x04;

// Target status values.
constexpr BYTE STATUS_GOOD = 0x00;
constexpr BYTE STATUS_CHKCOND = 0x02;
constexpr BYTE STATUS_BUSY = 0x08;
constexpr BYTE STATUS_RESCONF = 0x18;

// The request blocks, in memory with pointer-sized pointers: they cross no file or wire, only
// the call into the library.
struct SRB_Header {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
};

struct SRB_HAInquiry {
    SRB_Header header;
    BYTE HA_Count;
    BYTE HA_SCSI_ID;
    BYTE HA_ManagerId[16];
    BYTE HA_Identifier[16];
    BYTE HA_Unique[16];  // 0-1 alignment mask, 8-11 largest transfer in pages plus one
    WORD HA_Rsvd1;
};

struct SRB_ExecSCSICmd {
    SRB_Header header;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_BufLen;
    BYTE* SRB_BufPointer;
    BYTE SRB_SenseLen;
    BYTE SRB_CDBLen;
    BYTE SRB_HaStat;
    BYTE SRB_TargStat;
    HANDLE SRB_PostProc;  // the event ASPI signals when the request ends
    BYTE CDBByte[16];
    BYTE SenseArea[32];
};

struct SRB_Abort {
    SRB_Header header;
    void* SRB_ToAbort;
};

struct SRB_GetSetTimeouts {
    SRB_Header header;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    DWORD SRB_Timeout;  // seconds
};

// The block the transport keeps for its requests: any of the above.
union AspiRequestBlock {
    SRB_Header header;
    SRB_HAInquiry inquiry;
    SRB_ExecSCSICmd exec;
    SRB_Abort abort;
    SRB_GetSetTimeouts timeouts;
};

struct ASPI32BUFF {
    BYTE* AB_BufPointer;
    DWORD AB_BufLen;
    DWORD AB_ZeroFill;
    DWORD AB_Reserved;
};

using SendASPI32CommandFunction = DWORD (*)(void* request);
using GetASPI32SupportInfoFunction = DWORD (*)();
using GetASPI32BufferFunction = BOOL (*)(ASPI32BUFF* buffer);
using FreeASPI32BufferFunction = BOOL (*)(ASPI32BUFF* buffer);
