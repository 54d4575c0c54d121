// The image read (markers, the simulated device's page, one-bit inversion), its form for a data
// message, the shading reads and the base line length.
#include "commands/ImageShadingReads.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <new>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "commands/SenseAnalysis.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr BYTE SimulatedFill = 0x80;
constexpr LONG JpegCompression = 0x80;
constexpr LONG JpegPage = 6;

void LogReadTime(const char* when) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    DriverLogPrintf("SCSI Command Read %s Time = %d (minute) %d (sec) %d (Milliseconds)", when,
                    now.wMinute, now.wSecond, now.wMilliseconds);
}

// 0x6A at both ends and, above 256 bytes, at every 512th byte from 256 while below n - 256.
void SetMarkers(BYTE* buffer, LONG length) {
    buffer[0] = ImageRead::Marker;
    buffer[length - 1] = ImageRead::Marker;
    if (length > 256) {
        for (LONG offset = 256; offset < length - 256; offset += 512)
            buffer[offset] = ImageRead::Marker;
    }
}

}  // namespace

LONG SDK_DRIVERC::ReadImage(BYTE* buffer, LONG length, LONG* error) {
    LONG ignored = 0;
    if (error == nullptr)
        error = &ignored;
    *error = 0;
    // Nothing can be read into no bytes: no marker is written before the buffer.
    if (buffer == nullptr || length <= 0) {
        *error = buffer == nullptr ? PIX_ERR_NOMEM : PIX_ERR_PARAM;
        return 1;
    }
    LONG result = 0;
    try {
        ImageRead::ReadCDB cdb;
        cdb.TransferLength().SetTriple(static_cast<DWORD>(length));
        SetMarkers(buffer, length);
        LogReadTime("Start");
        try {
            ExecuteRead(&cdb, buffer, length);
        } catch (LONG code) {
            // The simulated device's page is the read's data: the end of the virtual scanner's
            // own simulated page (it knows nothing of the driver's window) does not cut it.
            if (!IsSimulated())
                throw;
            DriverLogPrintf("ReadImage : simulated page read on after %d", static_cast<int>(code));
        }
        LogReadTime("End");
        if (IsSimulated()) {
            SimulatedPageImage& page = m_Commands.m_SimulatedPage;
            const DWORD left = page.dwTotalBytes > page.dwDeliveredBytes
                                   ? page.dwTotalBytes - page.dwDeliveredBytes
                                   : 0;
            const DWORD count = std::min(static_cast<DWORD>(length), left);
            if (m_Commands.m_lLastWindowCompressionType == JpegCompression &&
                page.lImageKind == JpegPage) {
                // Only the JPEG data there is: past its end the bytes are the fill.
                const size_t available = page.JpegData.size() > page.dwDeliveredBytes
                                             ? page.JpegData.size() - page.dwDeliveredBytes
                                             : 0;
                const size_t copied = std::min<size_t>(count, available);
                if (copied > 0)
                    std::memcpy(buffer, page.JpegData.data() + page.dwDeliveredBytes, copied);
                std::memset(buffer + copied, SimulatedFill, count - copied);
            } else {
                std::memset(buffer, SimulatedFill, count);
            }
            page.dwDeliveredBytes += count;
            if (count < static_cast<DWORD>(length)) {
                m_Commands.m_lResidualByteCount = length - static_cast<LONG>(count);
                throw PIX_ERR_SHORT_TRANSFER;
            }
        }
    } catch (LONG code) {
        result = 1;
        *error = code;
    }
    if (m_Commands.m_lLastWindowBitsPerPixel == 1) {
        for (LONG index = 0; index < length; ++index)
            buffer[index] = static_cast<BYTE>(~buffer[index]);
    }
    return result;
}

LONG SDK_DRIVERC::ReadImageToMessage(SDKMsgDataBaseC* message, LONG length, LONG* error) {
    LONG ignored = 0;
    if (error == nullptr)
        error = &ignored;
    if (message == nullptr) {
        *error = PIX_ERR_NOMEM;
        return 1;
    }
    // A length beyond the message's room is refused before anything is written.
    if (length <= 0 || static_cast<DWORD>(length) > message->GetCapacity()) {
        *error = PIX_ERR_PARAM;
        return 1;
    }
    message->SetSize(static_cast<DWORD>(length));
    return ReadImage(message->GetPtr(), length, error);
}

LONG SDK_DRIVERC::GetLineByteCount(LONG, LONG, LONG, LONG) {
    ScannerInquiryInfo info{};
    Inquiry(&info, false);
    const std::int64_t bytes = (static_cast<std::int64_t>(info.WindowWidth) + 3) / 4 * 4;
    if (bytes <= 0 || bytes > 0x7FFFFFFF) {
        tovex::commands::LogThrowLine("ScanFlow", 188, PIX_ERR_SOFTWARE);
        throw static_cast<LONG>(PIX_ERR_SOFTWARE);
    }
    return static_cast<LONG>(bytes);
}

BYTE* SDK_DRIVERC::ShadingRead(ShadingRequest request) {
    const LONG dpi = request.resolution.ToLong();
    const LONG length = GetLineByteCount(dpi, 0, 0, 0);
    // The answer becomes a shading array of `length` 16-bit entries (what the driver's shading
    // record counts and copies): twice the bytes read, the rest zero.
    const std::optional<size_t> arrayBytes = tovex::base::TryMultiply<size_t>(length, 2);
    std::unique_ptr<BYTE[]> data(arrayBytes ? new (std::nothrow) BYTE[*arrayBytes]() : nullptr);
    if (!data) {
        tovex::commands::LogThrowLine("SCSICmd", 1080, PIX_ERR_NOMEM);
        throw static_cast<LONG>(PIX_ERR_NOMEM);
    }
    try {
        ShadingRead::ReadCDB cdb;
        BYTE code = 0x90;
        BYTE type = 0;
        for (const ShadingRead::ShadingKind& kind : ShadingRead::ShadingKinds) {
            if (kind.kind == request.kind) {
                code = kind.dataTypeCode;
                type = kind.dataType;
                break;
            }
        }
        cdb.DataTypeCode().SetByte(code);
        cdb.DataType().SetBits(type);
        cdb.TransferLength().SetTriple(static_cast<DWORD>(length));
        cdb.Resolution().SetByte(static_cast<DWORD>(dpi / 10) & 0xFF);
        ExecuteRead(&cdb, data.get(), length);
        WriteDriverLog("Read");
        return data.release();
    } catch (LONG) {
        DriverLogPrintf("SCSICmd(1103) : delete pbShadingDataTempAddress 0x%08x",
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(data.get())));
        return nullptr;
    }
}

BYTE* SDK_DRIVERC::ShadingReadKind(BYTE kind, LONG numerator, LONG denominator) {
    return ShadingRead(ShadingRequest{kind, SDKRatC(numerator, denominator)});
}
