// The steps every transport takes around its own Execute for a command with a data block: the
// debug print of the block and the data, the length rule (0 means the whole block; more than
// the block is a parameter error) and the direction. The SCSI transport and the still-image
// passthrough both follow them.
#pragma once

#include <windows.h>

#include "IsisErrorCodes.h"
#include "devicecommands/AspiInterface.h"
#include "devicecommands/SDKCmdC.h"
#include "debuglog/SDKDebugLogC.h"

namespace tovex::devicecommands {

// `refuse(code)` reports an error (it throws); `execute(cdb, cdbLength, buffer, length, flags)`
// runs the command on the transport.
template <class Refuse, class Execute>
void ReadCommandThrough(SDKCmdC& cdb, SDKCmdC& data, LONG length, Refuse refuse, Execute execute) {
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Read Data Command:\n");
    cdb.Dump(SDK_DEBUG_SCSI_CMD);
    if (length != 0)
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "** Attempting to read %u bytes\n",
                      static_cast<unsigned>(length));
    else
        length = data.GetSize();
    if (length > data.GetSize())
        refuse(PIX_ERR_PARAM);
    execute(cdb.GetBuffer(), cdb.GetSize(), data.GetBuffer(), length, SRB_DIR_IN);
    SDKDebugPrint(SDK_DEBUG_SCSI_DATA, "Returned Data:\n");
    data.Dump(SDK_DEBUG_SCSI_DATA);
}

template <class Refuse, class Execute>
void WriteCommandThrough(SDKCmdC& cdb, SDKCmdC& data, LONG length, Refuse refuse, Execute execute) {
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Write Command:\n");
    cdb.Dump(SDK_DEBUG_SCSI_CMD);
    SDKDebugPrint(SDK_DEBUG_SCSI_DATA, "Write Data:\n");
    data.Dump(SDK_DEBUG_SCSI_DATA);
    if (length == 0)
        length = data.GetSize();
    if (length > data.GetSize())
        refuse(PIX_ERR_PARAM);
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "** Attempting to write %u bytes\n",
                  static_cast<unsigned>(length));
    execute(cdb.GetBuffer(), cdb.GetSize(), data.GetBuffer(), length, SRB_DIR_OUT);
}

template <class Execute>
void WriteDataThrough(SDKCmdC& cdb, const void* buffer, LONG length, Execute execute) {
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Write Command:\n");
    cdb.Dump(SDK_DEBUG_SCSI_CMD);
    SDKDebugHexDump(SDK_DEBUG_SCSI_DATA, "Write Data", buffer, length);
    execute(cdb.GetBuffer(), cdb.GetSize(), const_cast<void*>(buffer), length, SRB_DIR_OUT);
}

}  // namespace tovex::devicecommands
