// The page's re-scan at its heaviest image (the blank skip asks for it once a blank page is
// dropped and the next page is re-sampled), the re-scan of a prescanned page at the window's own
// settings, and the read of a re-scanned page into a caller's page buffer.
#include <windows.h>

#include <algorithm>
#include <memory>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "commands/SenseAnalysis.h"
#include "imaging/params/CFilterParams.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"
#include "scanflow/TransferPlan.h"

namespace {

constexpr const char* HeaviestSource = "ReScanHeaviestImage";
constexpr const char* ReceiveSource = "PreScanAndBlankSkip";
constexpr LONG ReceivedUncompressed = 0;

unsigned ReScanLogAddress(const void* pointer) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pointer));
}

[[noreturn]] void ThrowFromReScan(const char* source, int line, LONG code) {
    tovex::commands::LogThrowLine(source, line, code);
    throw code;
}

}  // namespace

void SDK_DRIVERC::ReScanHeaviestImage() {
    // Reading FrontBack sets the side flags of the page in work.
    FrontBack.GetLong(0);
    HEAVYIMAGEINFO source{};
    GetHeavistImageMulti(&source);
    // The page's filter list, made as the page set-up makes it; it goes on every way out.
    const std::unique_ptr<CFilterParams> list(new CFilterParams());
    DriverLogPrintf("new CFilterParams is 0x%08x", ReScanLogAddress(list.get()));
    const auto logDelete = [&list] {
        DriverLogPrintf("%s : delete pFilterParams 0x%08x", HeaviestSource,
                        ReScanLogAddress(list.get()));
    };
    try {
        if (DecideReSampling(list.get()) && !m_Commands.m_ScannerState.bScan) {
            FilterPageRequest condition{};
            GetHeavistImageScan(&source, list.get(), &condition);
            ReScanExecute(&condition, 0, nullptr, -1);
        }
    } catch (...) {
        logDelete();
        throw;
    }
    logDelete();
}

void SDK_DRIVERC::ReScanForPrescan(PageImageBuffer* pageBuffer) {
    if (TagPreScan.GetLong(0) == 0)
        return;
    if (pageBuffer == nullptr)
        ThrowFromReScan(ReceiveSource, __LINE__, PIX_ERR_UNKNOWN);
    ReScanSetWindow(XResolution.GetRational(0).ToLong(), SamplesPerPixel.GetLong(0),
                    BitsPerSample.GetLong(0));
    pageBuffer->SetMemoryLimit(
        PageBufferMemoryLimit(static_cast<LONG>(SetupProfile().GetSetupProfileInt(
            GetModuleBaseNameText(), "BufferSize", PageBufferDefaultMegabytes))));
    try {
        ReceivePageIntoBuffer(*pageBuffer, false);
    } catch (LONG code) {
        if (code != PIX_ERR_ENDZONE)
            throw;
    }
    // With automatic size the page's own image gives its size, as on every received re-scan.
    NoticeReceivedPageSize(nullptr, nullptr, pageBuffer);
}

void SDK_DRIVERC::ReceivePageIntoBuffer(PageImageBuffer& target, bool keepSize) {
    m_ScanFlow.m_bTransferSetupValid = false;
    const bool front = m_ScanSupport.m_bQor_Front;
    SideTransferRecord& side = m_ScanFlow.m_SideTransfer[front ? 0 : 1];
    try {
        for (;;) {
            if (!m_ScanFlow.m_bTransferSetupValid)
                PlanTransfer(m_Commands.m_TransferPlan[front ? 0 : 1]);
            LONG error = 0;
            std::unique_ptr<SDKMsgDataBaseC> block(AllocateReadBlock(&error));
            if (block == nullptr)
                ThrowFromReScan(ReceiveSource, 582, PIX_ERR_NOMEM);
            const TranStatus status = ReadTransferByteCalc(block->GetCapacity(), 0, 0, 1, 0, 0);
            const DWORD bytes = std::min(status.dwTranByteCount, block->GetCapacity());
            const DWORD unit = status.lLineBytes > 0 ? static_cast<DWORD>(status.lLineBytes) : 1;
            if (bytes == 0)
                ThrowFromReScan(ReceiveSource, __LINE__, PIX_ERR_SOFTWARE);
            block->SetSize(bytes);
            const bool end = ReadRound(block.get(), bytes, &error, static_cast<LONG>(unit));
            ++side.lReads;
            if (end && error != PIX_ERR_SHORT_TRANSFER) {
                DriverLogPrintf("%s(609) : delete pTemp 0x%08x", ReceiveSource,
                                ReScanLogAddress(block.get()));
                throw error;
            }
            // The page's last block holds whole lines only, unless its size is kept.
            if (end && !keepSize && m_Commands.m_lLastWindowCompressionType == ReceivedUncompressed)
                block->SetSize(block->GetSize() / unit * unit);
            try {
                target.Buffer().Write(block->GetPtr(), block->GetSize(), end);
            } catch (int code) {
                DriverLogPrintf("pTemp->GetPtr()=0x%08x, pTemp->GetSize()=%d",
                                ReScanLogAddress(block->GetPtr()),
                                static_cast<int>(block->GetSize()));
                DriverLogPrintf("%s(%d) : lpMultiScanImageData->Write throw %d (LastError = %d)",
                                ReceiveSource, end ? 679 : 745, code,
                                static_cast<int>(GetLastError()));
                ThrowFromReScan(ReceiveSource, end ? 684 : 746, static_cast<LONG>(code));
            }
            DriverLogPrintf("%s(791) : delete pTemp 0x%08x", ReceiveSource,
                            ReScanLogAddress(block.get()));
            if (!end)
                continue;
            side.bPageEnd = true;
            try {
                target.Buffer().SetPointer(0, nullptr, FILE_BEGIN);
            } catch (int code) {
                throw static_cast<LONG>(code);
            }
            target.SetPagePresent(true);
            target.SetLineBytes(static_cast<LONG>(unit));
            break;
        }
    } catch (...) {
        // A page cut short is no page: the target keeps nothing of it.
        target.Clear();
        throw;
    }
    side.Reset();
    throw static_cast<LONG>(PIX_ERR_ENDZONE);
}
