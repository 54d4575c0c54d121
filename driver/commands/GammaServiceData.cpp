// The gamma operations (read into a gamma tag, send from a gamma tag or a raw table) and the
// service data READ, whose vendor values are those of the read before.
#include "commands/GammaServiceData.h"

#include <array>
#include <cstring>

#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "tags/SDKTagBaseC.h"

namespace {

// Returns 0 for a tag outside the map. No row uses 0 as its identification, so the callers can
// take it as "unknown" and refuse with PIX_ERR_PARAM before a command is sent.
WORD TransferIdOf(WORD tagNumber) {
    for (const GammaTableMapRow& row : GammaTableMap) {
        if (row.tagNumber == tagNumber)
            return row.transferId;
    }
    return 0;
}

// Puts the big-endian bytes together; the casts to DWORD keep the shift by 24 out of a signed
// int's sign bit. FF FF FF F6 gives -10, 00 00 07 D0 gives 2000, and 00 00 07 D1 (2001) is over
// the limit and gives 0.
std::int32_t VendorValue(const std::array<BYTE, 128>& data, size_t offset) {
    const auto value = static_cast<std::int32_t>(
        (static_cast<DWORD>(data[offset]) << 24) | (static_cast<DWORD>(data[offset + 1]) << 16) |
        (static_cast<DWORD>(data[offset + 2]) << 8) | data[offset + 3]);
    return value > VendorValueLimit || value < -VendorValueLimit ? 0 : value;
}

}  // namespace

// Returns 1 for success and 0 for failure, the reverse of the gamma methods below. A null record
// only refreshes the stored copy, as WriteServiceData needs. If the read throws, record and copy
// keep their old contents.
LONG SDK_DRIVERC::GetServiceData(ServiceDataRecord* record) {
    try {
        ServiceData::ReadCDB cdb;
        ReadServiceData data;
        // This command block has no preset length, unlike the gamma ones, so it must be set before
        // the read.
        cdb.TransferLength().SetTriple(ServiceDataSize);
        WriteDriverLog("Read Service Data");
        ExecuteReadData(&cdb, &data, 0);
        if (record != nullptr) {
            record->FrontBackOffset = static_cast<std::int32_t>(data.FrontBackOffset().GetDword());
            record->PaperSupply = static_cast<std::int32_t>(data.PaperSupply().GetDword());
            record->FrontLightOnTime =
                static_cast<std::int32_t>(data.FrontLightOnTime().GetDword());
            record->BackLightOnTime = static_cast<std::int32_t>(data.BackLightOnTime().GetDword());
            // The copy still holds the read before this one.
            record->VendorValue1 = VendorValue(m_Commands.m_ServiceData, FirstVendorValueOffset);
            record->VendorValue2 = VendorValue(m_Commands.m_ServiceData, SecondVendorValueOffset);
        }
        // Has to come after the vendor values are taken, or they would be those of the current
        // read. It also runs for a null record, so such a call decides which vendor values the
        // next call with a record reports.
        std::memcpy(m_Commands.m_ServiceData.data(), data.GetBuffer(),
                    m_Commands.m_ServiceData.size());
        return 1;
    } catch (LONG) {
        return 0;
    }
}

// Returns 0 for success and 1 for failure. `*error` is written only on failure, so a caller cannot
// rely on it being cleared.
LONG SDK_DRIVERC::ReadGamma(WORD tagNumber, LONG* error) {
    LONG ignored = 0;
    if (error == nullptr)
        error = &ignored;
    const WORD transferId = TransferIdOf(tagNumber);
    SDKTagBaseC* tag = FindTag(tagNumber);
    if (transferId == 0 || tag == nullptr) {
        *error = PIX_ERR_PARAM;
        return 1;
    }
    std::array<BYTE, GammaTableSize> table{};
    LONG result = 0;
    try {
        ReadGammaCDB cdb;
        cdb.TransferIdentification().SetWord(transferId);
        cdb.TransferLength().SetTriple(GammaTableSize);
        ExecuteRead(&cdb, table.data(), GammaTableSize);
        // Reached only when the read did not throw, so a failed transfer leaves the tag's elements
        // as they were.
        for (LONG element = 0; element < GammaTableSize; ++element)
            tag->SetLong(element, table[static_cast<size_t>(element)]);
    } catch (LONG code) {
        *error = code;
        result = 1;
    }
    // Logged after success and failure alike. The table is a local array, so nothing is deleted
    // here, and the cast cuts the address to the 32 bits that the format prints.
    DriverLogPrintf("SCSICmd(1190) : delete [] lpGammaTable 0x%08x",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(table.data())));
    return result;
}

LONG SDK_DRIVERC::SendGamma(WORD tagNumber, LONG* error) {
    LONG ignored = 0;
    if (error == nullptr)
        error = &ignored;
    const WORD transferId = TransferIdOf(tagNumber);
    SDKTagBaseC* tag = FindTag(tagNumber);
    if (transferId == 0 || tag == nullptr) {
        *error = PIX_ERR_PARAM;
        return 1;
    }
    std::array<BYTE, GammaTableSize> table{};
    LONG result = 0;
    // The tag is read inside the try as well, so a LONG thrown there also ends up in `*error`
    // instead of leaving the method.
    try {
        // An element above 0xFF goes as its low byte.
        for (LONG element = 0; element < GammaTableSize; ++element)
            table[static_cast<size_t>(element)] = static_cast<BYTE>(tag->GetLong(element) & 0xFF);
        SendGammaCDB cdb("reserved_1245", "reserved_1247", "reserved_1250");
        cdb.TransferIdentification().SetWord(transferId);
        cdb.TransferLength().SetTriple(GammaTableSize);
        ExecuteWrite(&cdb, table.data(), GammaTableSize);
    } catch (LONG code) {
        *error = code;
        result = 1;
    }
    DriverLogPrintf("SCSICmd(1263) : delete [] lpGammaTable 0x%08x",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(table.data())));
    return result;
}

// Takes the transfer identification as given, without the tag map or a tag. `table` must hold at
// least 256 bytes, because the length is fixed and not checked against the caller's buffer.
LONG SDK_DRIVERC::SendGammaRaw(WORD transferId, const BYTE* table, LONG* error) {
    LONG ignored = 0;
    if (error == nullptr)
        error = &ignored;
    try {
        SendGammaCDB cdb("reserved_1276", "reserved_1278", "reserved_1281");
        cdb.TransferIdentification().SetWord(transferId);
        cdb.TransferLength().SetTriple(GammaTableSize);
        ExecuteWrite(&cdb, table, GammaTableSize);
        return 0;
    } catch (LONG code) {
        *error = code;
        return 1;
    }
}
