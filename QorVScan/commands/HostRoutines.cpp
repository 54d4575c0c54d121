// The host routines: commands passed back to the driver through its call-backs, with the
// marker bytes of forwarded reads, and the piecewise image read with its residue fix-up.
#include <algorithm>

#include "base/CheckedArithmetic.h"
#include "commands/CQorVirtualScan.h"
#include "trace/CQorTrace.h"

namespace {

// Passes scanner commands to the call-backs the driver registered and hands their result back
// unchanged. The pointer forms share one path: HostCallRefusal decides whether the call may go
// out, the call-back runs with the driver's context, and TraceHostResult records a failure.
// ReadImageFromHost builds on the read path, fetching a large block in pieces and restating the
// residue of a short piece for the whole image.
constexpr BYTE kReadMarker = 0x6A;

// Marks the buffer before a forwarded read, so that a trace shows what the host left
// unwritten: offsets 0 and length - 1, and every 512 bytes from 256 while at least 256 bytes
// remain. Only offsets inside [0, length) are written.
void MarkReadBuffer(BYTE* data, DWORD length) {
    if (length == 0)
        return;
    data[0] = kReadMarker;
    data[length - 1] = kReadMarker;
    // Keeps length - 256 below from wrapping around as an unsigned value. With length 1000 the
    // loop bound is 744, so offset 256 is the one extra mark.
    if (length <= 256)
        return;
    for (DWORD offset = 256; offset < length - 256; offset += 512)
        data[offset] = kReadMarker;
}

}  // namespace

// The order of the tests matters: having no host is refused without a notice, while a missing
// call-back or argument is also notified. Callers test the result as a condition, so success must
// stay zero.
int CQorVirtualScan::HostCallRefusal(bool hasCallback, bool argumentsPresent) {
    if (IsNoHost())
        return VS_RESULT_NOT_FORWARDED;
    if (!hasCallback) {
        NotifyError(VS_RESULT_NOT_FORWARDED);
        return VS_RESULT_NOT_FORWARDED;
    }
    if (!argumentsPresent) {
        NotifyError(VS_RESULT_NULL_ARGUMENT);
        return VS_RESULT_NULL_ARGUMENT;
    }
    return VS_RESULT_SUCCESS;
}

void CQorVirtualScan::TraceHostResult(int result) {
    if (result == VS_RESULT_SUCCESS)
        return;
    CQorTrace& trace = CQorTrace::Get();
    trace.Trace("Exec: return value = %d", result);
    // Held while the sense bytes are dumped, and taken after the call-back has returned.
    auto lock = LockScannerSense();
    trace.TraceHex("Exec: SenseData", m_RequestSense[SCANNER].GetBuffer(),
                   m_RequestSense[SCANNER].GetSize());
}

int CQorVirtualScan::ExecHostWrite(BYTE* block, BYTE* data, DWORD length) {
    const VSExecDataCallback callback = m_vsInfo.ExecWriteCallback;
    if (const int refusal =
            HostCallRefusal(callback != nullptr, block != nullptr && data != nullptr))
        return refusal;
    // Traced before the call, so the trace shows the bytes as they are sent.
    CQorTrace::Get().TraceCommand("Exec", block, data, length);
    const int result = callback(block, data, length, m_vsInfo.pContext);
    TraceHostResult(result);
    return result;
}

int CQorVirtualScan::ExecHostRead(BYTE* block, BYTE* data, DWORD length) {
    const VSExecDataCallback callback = m_vsInfo.ExecReadCallback;
    if (const int refusal =
            HostCallRefusal(callback != nullptr, block != nullptr && data != nullptr))
        return refusal;
    MarkReadBuffer(data, length);
    const int result = callback(block, data, length, m_vsInfo.pContext);
    // Traced after the call, on failure too, so the dump shows what the host wrote and which marks
    // it left.
    CQorTrace::Get().TraceCommand("Exec", block, data, length);
    TraceHostResult(result);
    return result;
}

int CQorVirtualScan::ExecHostNone(BYTE* block, DWORD commandLength) {
    const VSExecNoneCallback callback = m_vsInfo.ExecNoneCallback;
    if (const int refusal = HostCallRefusal(callback != nullptr, block != nullptr))
        return refusal;
    CQorTrace::Get().TraceCommand("Exec", block, nullptr, 0);
    const int result = callback(block, commandLength, m_vsInfo.pContext);
    TraceHostResult(result);
    return result;
}

int CQorVirtualScan::ExecHostWrite(BYTE* block, CQorMemoryBlock& data) {
    // Tested before the block is touched; the pointer form repeats the test.
    if (IsNoHost())
        return VS_RESULT_NOT_FORWARDED;
    return ExecHostWrite(block, data.GetBuffer(), data.GetSize());
}

int CQorVirtualScan::ExecHostRead(BYTE* block, CQorMemoryBlock& data) {
    if (IsNoHost())
        return VS_RESULT_NOT_FORWARDED;
    return ExecHostRead(block, data.GetBuffer(), data.GetSize());
}

int CQorVirtualScan::ReadImageFromHost(CQorMemoryBlock& destination) {
    const DWORD total = destination.GetSize();
    if (total == 0)
        return VS_RESULT_NOT_SUPPORTED;
    CQorReadCDB read;
    if (!read.BuildReadCDB(0x00, 0))
        return VS_RESULT_OUT_OF_MEMORY;
    // A piece's length must fit the 24-bit transfer length as well as the driver's limit.
    const DWORD pieceLimit = std::min<DWORD>(m_vsInfo.dwMaximumTransfer, 0xFFFFFF);
    // A zero limit would make zero-length pieces and the loop would never advance.
    if (pieceLimit == 0)
        return IsNoHost() ? VS_RESULT_NOT_FORWARDED : VS_RESULT_NOT_SUPPORTED;
    DWORD position = 0;
    while (position < total) {
        const DWORD piece = std::min(total - position, pieceLimit);
        read.SetDataContent(CQorReadCDB::TransferLength, piece);
        // Without a host the first piece counts as refused, so sense data already present still
        // gets the residue fix-up below.
        const int result =
            IsNoHost() ? VS_RESULT_NOT_FORWARDED
                       : ExecHostRead(read.GetBuffer(), destination.GetBuffer() + position, piece);
        if (result != 0) {
            auto lock = LockScannerSense();
            CQorSenseData& sense = m_RequestSense[SCANNER];
            if (sense.GetDataContent(CQorSenseData::ILI) != 0) {
                const DWORD residue = sense.GetDataContent(CQorSenseData::dwInformationBytes);
                // The residue counts from the end of this piece, so the bytes not yet asked for
                // are added. With 250 bytes in pieces of 100 and a residue of 30 in the second, 50
                // follow and 80 is reported: 170 bytes arrived. A sum too large for a DWORD
                // becomes 0xFFFFFFFF.
                const DWORD following = total - position - piece;
                const auto information = tovex::base::TryAdd<DWORD>(residue, following);
                sense.SetSenseKeyAndCode(0, 0);
                sense.SetDataContent(CQorSenseData::ILI, 1);
                sense.SetDataContent(CQorSenseData::dwInformationBytes,
                                     information.value_or(0xFFFFFFFF));
            }
            return result;
        }
        position += piece;
    }
    return 0;
}
