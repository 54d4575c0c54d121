// The held pages: a page read from the scanner into the page buffers before it goes on (the
// blank skip and the jam-less re-arm need it whole), and the replay of a held page as data
// messages on the scan queue, the end of the page being PIX_ERR_ENDZONE.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "commands/CommandTrace.h"
#include "commands/SenseAnalysis.h"
#include "image/CImageInfo.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* BufferedPageSource = "PreScanAndBlankSkip";
constexpr const char* ReplaySource = "ScanReadData";
constexpr DWORD BufferedBlockBytes = 1048576;
constexpr LONG BufferedUncompressed = 0;
constexpr LONG BufferedCompressed = 128;
constexpr LONG ScannerPageBuffers = 5;
// The model reads each side on its own (no interleave, one stream a side).
constexpr LONG SidesReadApart = 4;

[[noreturn]] void ThrowFromBuffers(const char* source, int line, LONG code) {
    tovex::commands::LogThrowLine(source, line, code);
    throw code;
}

// The large buffer throws its codes as int, the scan flow passes them as LONG (on Windows a
// type of its own).
template <class Operation>
void WithBufferCodes(Operation operation) {
    try {
        operation();
    } catch (int code) {
        throw static_cast<LONG>(code);
    }
}

// Appends `count` bytes to a page buffer; a failing write is logged with the buffer's name and
// the system's last error and passes on.
void AppendToBuffer(PageImageBuffer& buffer, const char* name, const BYTE* data, DWORD count,
                    int line) {
    try {
        buffer.Buffer().Write(data, count, false);
    } catch (int code) {
        DriverLogPrintf("%s(%d) : %s.Write throw %d (LastError = %d)", BufferedPageSource, line,
                        name, code, static_cast<int>(GetLastError()));
        ThrowFromBuffers(BufferedPageSource, line + 1, static_cast<LONG>(code));
    }
}

}  // namespace

LONG SDK_DRIVERC::GetTransferLineAlignment() {
    return GetAlignment();
}

DWORD SDK_DRIVERC::TakeBufferedBlock(PageImageBuffer* buffer, SDKMsgDataBaseC** message) {
    if (buffer == nullptr || message == nullptr)
        ThrowFromBuffers(ReplaySource, __LINE__, PIX_ERR_UNKNOWN);
    const LONG compression = m_Commands.m_lLastWindowCompressionType;
    if (compression != BufferedUncompressed && compression != BufferedCompressed)
        ThrowFromBuffers(ReplaySource, __LINE__, PIX_ERR_SOFTWARE);
    std::unique_ptr<SDKMsgDataBaseC> block(SDKMsgDataVarC::Create(BufferedBlockBytes));
    if (block == nullptr)
        ThrowFromBuffers(ReplaySource, __LINE__, PIX_ERR_NOMEM);
    CLargeBuffer& bytes = buffer->Buffer();
    const DWORD rest = bytes.GetSize() - std::min(bytes.GetPointer(), bytes.GetSize());
    const DWORD capacity = block->GetCapacity();
    if (compression == BufferedCompressed) {
        const DWORD taken = std::min(rest, capacity);
        if (taken > 0)
            WithBufferCodes([&] { bytes.Read(block->GetPtr(), taken); });
        block->SetSize(taken);
        if (taken == rest)
            buffer->SetEndOfPage(true);
        *message = block.release();
        return taken;
    }
    // Uncompressed: whole lines, each in a slot of the transfer's line pitch.
    const LONG lineBytes = buffer->GetLineBytes();
    const LONG alignment = std::max<LONG>(GetTransferLineAlignment(), 1);
    const LONG samples = std::max<LONG>(SamplesPerPixel.GetLong(0), 1);
    const std::optional<LONG> padded = tovex::base::TryAdd<LONG>(lineBytes, alignment - 1);
    const std::optional<DWORD> group =
        padded ? tovex::base::TryMultiply<DWORD>(*padded / alignment * alignment, samples)
               : std::nullopt;
    // A line of no byte, or a group of lines larger than a message, cannot be replayed.
    if (lineBytes <= 0 || !group || *group == 0 || *group > capacity)
        ThrowFromBuffers(ReplaySource, __LINE__, PIX_ERR_SOFTWARE);
    const DWORD pitch = *group / static_cast<DWORD>(samples);
    const DWORD line = static_cast<DWORD>(lineBytes);
    DWORD lines = capacity / *group * static_cast<DWORD>(samples);
    const DWORD linesLeft = rest / line;
    if (lines >= linesLeft) {
        lines = linesLeft;
        buffer->SetEndOfPage(true);
    }
    BYTE* target = block->GetPtr();
    WithBufferCodes([&] {
        if (pitch == line) {
            if (lines > 0)
                bytes.Read(target, lines * line);
            return;
        }
        for (DWORD index = 0; index < lines; ++index) {
            bytes.Read(target + index * pitch, line);
            std::memset(target + index * pitch + line, 0, pitch - line);
        }
    });
    block->SetSize(lines * pitch);
    *message = block.release();
    return lines * pitch;
}

void SDK_DRIVERC::EndBufferedPage(bool front, bool back, PageImageBuffer* buffer) {
    if (buffer != nullptr) {
        buffer->Buffer().Free();
        buffer->DeleteImage("ScanReadData(100)", "lpImageBuffer->pPage");
    }
    ClearPageImageBuffers(front, back);
    WriteDriverLog("ScanReadData PIX_ERR_ENDZONE");
    if (TagSpreadSize.GetLong(0) != 0 && front)
        m_ScanSupport.m_pPageBackImageBuffer.Clear();
    m_ScanSupport.m_FirstCheck.lPageCount.fetch_add(1);
    PageProcessingDone(0);
    WriteDriverLog("ScanReadData PIX_ERR_ENDZONE");
    throw static_cast<LONG>(PIX_ERR_ENDZONE);
}

void SDK_DRIVERC::ReplayBufferedPage() {
    const bool front = m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent();
    PageImageBuffer& buffer =
        front ? m_ScanSupport.m_pPageFrontImageBuffer : m_ScanSupport.m_pPageBackImageBuffer;
    // A filtered image replaces the raw page: its bytes are what the application gets.
    if (buffer.IsImageFiltered() && buffer.GetImage() != nullptr) {
        const CImageInfo& image = *buffer.GetImage();
        CLargeBuffer& bytes = buffer.Buffer();
        WithBufferCodes([&] {
            bytes.Clear();
            if (image.GetSize() > 0)
                bytes.Write(image.GetPtr(), static_cast<DWORD>(image.GetSize()), true);
        });
        buffer.SetLineBytes(image.Sync());
        buffer.SetImageFiltered(false);
    }
    SDKMsgDataBaseC* taken = nullptr;
    TakeBufferedBlock(&buffer, &taken);
    std::unique_ptr<SDKMsgDataBaseC> block(taken);
    if (block->GetSize() > 0)
        QueuePutBuffer(&ScanQueue(), block.release());
    if (buffer.IsEndOfPage())
        EndBufferedPage(front, !front, &buffer);
    WriteDriverLog("ScanReadData END");
}

void SDK_DRIVERC::PrescanBlankSkipPage(LONG kind, LONG, LONG, LONG) {
    // A caller's page buffer is read by ReceivePageIntoBuffer, which is given the buffer.
    if (kind != ScannerPageBuffers)
        ThrowFromBuffers(BufferedPageSource, __LINE__, PIX_ERR_SOFTWARE);
    PageImageBuffer& frontBuffer = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& backBuffer = m_ScanSupport.m_pPageBackImageBuffer;
    if (frontBuffer.IsPagePresent() || backBuffer.IsPagePresent())
        return;
    m_ScanFlow.m_bTransferSetupValid = false;
    LONG result = 0;
    try {
        while (result == 0) {
            std::unique_ptr<SDKMsgDataBaseC> block;
            result = ReadPageData(block);
            DriverLogPrintf("%s(791) : delete pTemp 0x%08x", BufferedPageSource,
                            static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(block.get())));
        }
    } catch (...) {
        // A page cut short is no page: what the buffers took of it goes, so that the next read
        // does not append to it.
        frontBuffer.Clear();
        backBuffer.Clear();
        throw;
    }
    if (!frontBuffer.IsPagePresent() && !backBuffer.IsPagePresent())
        ThrowFromBuffers(BufferedPageSource, 803, PIX_ERR_SOFTWARE);
    m_ScanFlow.m_SideTransfer[m_ScanSupport.m_bQor_Front ? 0 : 1].Reset();
    throw static_cast<LONG>(PIX_ERR_ENDZONE);
}

LONG SDK_DRIVERC::ReadPageData(std::unique_ptr<SDKMsgDataBaseC>& block) {
    PageImageBuffer& frontBuffer = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& backBuffer = m_ScanSupport.m_pPageBackImageBuffer;
    // A held page (the front's first) is handed out again, block by block, instead of read.
    if (frontBuffer.IsPagePresent() || backBuffer.IsPagePresent()) {
        const bool heldFront = frontBuffer.IsPagePresent();
        PageImageBuffer& held = heldFront ? frontBuffer : backBuffer;
        held.SetLineBytes(GetByteSyncDefault(XResolution.GetLong(0), heldFront ? 1 : 0, 0, 0));
        SDKMsgDataBaseC* taken = nullptr;
        TakeBufferedBlock(&held, &taken);
        block.reset(taken);
        if (!held.IsEndOfPage())
            return 0;
        held.SetEndOfPage(false);
        return PIX_ERR_ENDZONE;
    }
    const bool front = m_ScanSupport.m_bQor_Front;
    SideTransferRecord& side = m_ScanFlow.m_SideTransfer[front ? 0 : 1];
    if (!m_ScanFlow.m_bTransferSetupValid)
        PlanTransfer(m_Commands.m_TransferPlan[front ? 0 : 1]);
    LONG error = 0;
    block.reset(AllocateReadBlock(&error));
    if (block == nullptr)
        ThrowFromBuffers(BufferedPageSource, 582, PIX_ERR_NOMEM);
    const TranStatus status = ReadTransferByteCalc(block->GetCapacity(), 0, 0, 1, 0, 0);
    const DWORD bytes = std::min(status.dwTranByteCount, block->GetCapacity());
    const DWORD unit = status.lLineBytes > 0 ? static_cast<DWORD>(status.lLineBytes) : 1;
    if (bytes == 0)
        ThrowFromBuffers(BufferedPageSource, __LINE__, PIX_ERR_SOFTWARE);
    block->SetSize(bytes);
    const bool failed = ReadRound(block.get(), bytes, &error, static_cast<LONG>(unit));
    ++side.lReads;
    if (failed && error != PIX_ERR_SHORT_TRANSFER) {
        DriverLogPrintf("%s(609) : delete pTemp 0x%08x", BufferedPageSource,
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(block.get())));
        throw error;
    }
    const bool end = failed;
    if (end && m_Commands.m_lLastWindowCompressionType == BufferedUncompressed)
        block->SetSize(block->GetSize() / unit * unit);
    const LONG readPage = TagReadPage.GetLong(0);
    const bool oneStream = m_ScanSupport.m_bBackSide && GetPageHandlingKind() != SidesReadApart;
    if (oneStream) {
        SDKMsgDataBaseC* data = block.release();
        try {
            SplitSides(&data, end, true, true, 0);
        } catch (...) {
            block.reset(data);
            throw;
        }
        block.reset(data);
        const bool frontKeeps = end ? readPage == 1 : (readPage == 1 || readPage == 5);
        if (frontKeeps && block != nullptr)
            AppendToBuffer(frontBuffer, "m_pPageFrontImageBuffer", block->GetPtr(),
                           block->GetSize(), end ? 632 : 720);
    } else {
        AppendToBuffer(frontBuffer, "m_pPageFrontImageBuffer", block->GetPtr(), block->GetSize(),
                       end ? 643 : 732);
    }
    if (!end)
        return 0;
    side.bPageEnd = true;
    WithBufferCodes([&] {
        frontBuffer.Buffer().SetPointer(0, nullptr, FILE_BEGIN);
        backBuffer.Buffer().SetPointer(0, nullptr, FILE_BEGIN);
    });
    // Split sides have their line bytes from the split; a side read alone has the READ's.
    frontBuffer.SetPagePresent(true);
    if (!oneStream || frontBuffer.GetLineBytes() <= 0)
        frontBuffer.SetLineBytes(static_cast<LONG>(unit));
    if (oneStream && readPage != 1 && readPage != 5 && GetPageHandlingKind() != 0)
        backBuffer.SetPagePresent(true);
    return PIX_ERR_ENDZONE;
}
