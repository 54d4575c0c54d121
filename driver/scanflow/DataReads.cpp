// The data reads of a page: a held page replayed from its page buffer, or one read round
// against the scanner put onto the scan queue as a data message; the end of the page is
// PIX_ERR_ENDZONE. Also the scanner-state flags' reset by masks, the sides' split of a sheet's
// data and the page end's bookkeeping.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "commands/CommandTrace.h"
#include "commands/SenseAnalysis.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"

namespace {

// One call of the read step delivers one block: it comes from a single read round, is split when
// the stream carries both sides, and goes onto the scan queue while the back's bytes gather in the
// back's page buffer. A short transfer marks the last block, after which the gathered back side is
// marked as held and the page is closed before the end is thrown. A later call that finds a held
// page replays it and does not read the scanner. The transfer setup is worked out once and shared
// by the following rounds for as long as its flag stays set.
constexpr const char* ReadDataSource = "ScanReadData";
constexpr DWORD ReadBlockBytes = 1048576;
constexpr LONG UncompressedReadTransfer = 0;
// The model's interleave of the two sides in one READ stream: whole lines one after the other,
// bytes alternating, or each side read on its own.
constexpr LONG WholeLinesInterleave = 1;
constexpr LONG BytesInterleave = 2;
constexpr LONG SideBySideReads = 4;

}  // namespace

void SDK_DRIVERC::AllReset(WORD setMask, WORD clearMask) {
    if (clearMask == ScannerStateMask::All)
        WriteDriverLog("****AllReset State****");
    ScannerStateFlags& state = m_Commands.m_ScannerState;
    // The scan bit lives in its own member and is kept out of the flag word. Setting comes before
    // clearing, so a bit given in both masks ends up cleared.
    if ((setMask & ScannerStateMask::Scan) != 0)
        state.bScan = true;
    state.wFlags.fetch_or(static_cast<WORD>(setMask & ~ScannerStateMask::Scan));
    // Leaving the scan state also forgets which sides are still pending and that a page was fed,
    // so the next scan does not start from the old page's records.
    if ((clearMask & ScannerStateMask::Scan) != 0) {
        state.bScan = false;
        m_ScanSupport.m_PageProcessRecord = {};
        m_ScanFlow.m_bPageFed = false;
    }
    state.wFlags.fetch_and(static_cast<WORD>(~clearMask));
}

// The caller owns the block. With an error pointer a lack of memory comes back as null and a code,
// without one it is thrown; on success the pointer's target is left untouched.
SDKMsgDataBaseC* SDK_DRIVERC::AllocateReadBlock(LONG* error) {
    SDKMsgDataVarC* block = SDKMsgDataVarC::Create(ReadBlockBytes);
    if (block == nullptr) {
        if (error == nullptr) {
            tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_NOMEM);
            throw static_cast<LONG>(PIX_ERR_NOMEM);
        }
        *error = PIX_ERR_NOMEM;
    }
    return block;
}

void SDK_DRIVERC::ComputeTransferSetup(DWORD capacity) {
    const TranStatus status = ReadTransferByteCalc(capacity, 0, 0, 1, 0, 0);
    m_ScanFlow.m_TransferSetup.dwTransferBytes = status.dwTranByteCount;
    // The read step divides by this unit when it trims the last block, so a line size of zero or
    // less becomes 1.
    m_ScanFlow.m_TransferSetup.dwUnit =
        status.lLineBytes > 0 ? static_cast<DWORD>(status.lLineBytes) : 1;
    m_ScanFlow.m_bTransferSetupValid = true;
}

void SDK_DRIVERC::_ScanReadData(SDKMsgC** message, DWORD scanFlags) {
    WriteDriverLog("ScanReadData START");
    LogImageArea("ScanReadData START");
    m_ScanFlow.m_dwScanFlags = scanFlags;
    if (IsScanDialogMode() && !m_ScanFlow.m_bTwainBatchSepSaved &&
        m_ScanFlow.m_bTwainExecBatchSep) {
        try {
            TwainExecBatchSep(1);
        } catch (LONG) {
            // The two flags are switched before the exception passes on, so the condition above is
            // false at the next call and the separation is not run again by it.
            m_ScanFlow.m_bTwainBatchSepSaved = true;
            m_ScanFlow.m_bTwainExecBatchSep = false;
            throw;
        }
    }
    MeasureAheadonpagescanByScanReadData();
    // The data travel by the queue, so the caller's pointer is null after a normal return too.
    if (message != nullptr)
        *message = nullptr;
    // Either side's held page is enough to take this way, and no block is allocated for it.
    if (m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() ||
        m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent()) {
        ReplayBufferedPage();
        return;
    }
    const bool front = m_ScanSupport.m_bQor_Front;
    SideTransferRecord& side = m_ScanFlow.m_SideTransfer[front ? 0 : 1];
    TransferPlan& plan = m_Commands.m_TransferPlan[front ? 0 : 1];
    // The transfer is planned first and its byte count computed only after the block exists,
    // because the block's capacity goes into that computation.
    if (!m_ScanFlow.m_bTransferSetupValid)
        PlanTransfer(plan);
    std::unique_ptr<SDKMsgDataBaseC> block(AllocateReadBlock(nullptr));
    if (!m_ScanFlow.m_bTransferSetupValid)
        ComputeTransferSetup(block->GetCapacity());
    // The setup may stem from an earlier round, so it is held against this block's capacity again;
    // a count of zero is refused.
    const DWORD bytes = std::min(m_ScanFlow.m_TransferSetup.dwTransferBytes, block->GetCapacity());
    if (bytes == 0) {
        tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_SOFTWARE);
        throw static_cast<LONG>(PIX_ERR_SOFTWARE);
    }
    block->SetSize(bytes);
    LONG error = 0;
    const bool failed =
        ReadRound(block.get(), bytes, &error, static_cast<LONG>(m_ScanFlow.m_TransferSetup.dwUnit));
    ++side.lReads;
    if (failed && error == PIX_ERR_SHORT_TRANSFER) {
        side.bPageEnd = true;
        if (m_Commands.m_lLastWindowCompressionType == UncompressedReadTransfer) {
            const DWORD unit = m_ScanFlow.m_TransferSetup.dwUnit;
            // Uncompressed data are cut down to whole units: with a unit of 100, a last block of
            // 1050 bytes keeps 1000. Compressed data have no fixed line length and stay as they
            // are.
            block->SetSize(block->GetSize() / unit * unit);
        }
        SDKMsgDataBaseC* data = block.release();
        // Only the back is appended to its buffer here; the block that comes back in the pointer
        // is the one to be queued.
        if (m_ScanSupport.m_bBackSide)
            SplitSides(&data, true, false, true, 0);
        // The last round may bring no data at all; such a block is freed and not queued.
        if (data != nullptr && data->GetSize() > 0)
            QueuePutBuffer(&ScanQueue(), data);
        else
            delete data;
        // The back side that came with the front's stream is held for the back's page.
        if (m_ScanSupport.m_bBackSide)
            HoldStreamedBackSide();
        // The count, the side's record and the page's bookkeeping have to be settled before the
        // throw, since nothing after it runs.
        m_ScanSupport.m_FirstCheck.lPageCount.fetch_add(1);
        side.Reset();
        PageProcessingDone(0);
        WriteDriverLog("ScanReadData PIX_ERR_ENDZONE");
        throw static_cast<LONG>(PIX_ERR_ENDZONE);
    }
    if (failed) {
        DriverLogPrintf("ScanReadData(%d) : delete pTemp 0x%08x", __LINE__,
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(block.get())));
        // The block is still owned by its smart pointer here, so the throw frees it.
        throw error;
    }
    SDKMsgDataBaseC* data = block.release();
    if (m_ScanSupport.m_bBackSide)
        SplitSides(&data, false, false, true, 0);
    if (data != nullptr)
        QueuePutBuffer(&ScanQueue(), data);
    if (message != nullptr)
        *message = nullptr;
    WriteDriverLog("ScanReadData END");
}

void SDK_DRIVERC::HoldStreamedBackSide() {
    PageImageBuffer& frontBuffer = m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& backBuffer = m_ScanSupport.m_pPageBackImageBuffer;
    frontBuffer.Buffer().Free();
    // The large buffer throws int codes; they pass on as the scan flow's LONG codes.
    try {
        // The back's buffer was filled block by block during the split, so it is set back to its
        // start to be read from the first byte.
        frontBuffer.Buffer().SetPointer(0, nullptr, FILE_BEGIN);
        backBuffer.Buffer().SetPointer(0, nullptr, FILE_BEGIN);
    } catch (int code) {
        throw static_cast<LONG>(code);
    }
    // With a read page value of 1 the gathered back is dropped. Otherwise marking it present is
    // what sends the next read step into the replay; a model that reads each side on its own gets
    // no such mark.
    if (TagReadPage.GetLong(0) == 1)
        backBuffer.Clear();
    else if (GetPageHandlingKind() != SideBySideReads)
        backBuffer.SetPagePresent(true);
    frontBuffer.Clear();
}

// The pointer is both input and output: the block handed in is consumed and the part to go on with
// takes its place. If the split fails the pointer stays null, so the caller must not use or free
// the old block.
void SDK_DRIVERC::SplitSides(SDKMsgDataBaseC** message, bool, bool toFront, bool toBack,
                             LONG kind) {
    if (message == nullptr) {
        tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_UNKNOWN);
        throw static_cast<LONG>(PIX_ERR_UNKNOWN);
    }
    // The block is the split's until it answers: whatever fails on the way frees it.
    std::unique_ptr<SDKMsgDataBaseC> source(*message);
    *message = nullptr;
    const LONG interleave = GetPageHandlingKind();
    if (kind == 0) {
        const LONG readPage = TagReadPage.GetLong(0);
        if (readPage < 0 || readPage > 7) {
            tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_UNKNOWN);
            throw static_cast<LONG>(PIX_ERR_UNKNOWN);
        }
        // A read page value of 2 gives kind 3, and 4 to 7 repeat 0 to 3. With sides read on their
        // own, kinds 3 and 4 fall to 1 and 2, so a block whose kind is chosen here is then passed
        // on whole.
        static constexpr LONG Kinds[8] = {1, 2, 3, 4, 1, 2, 3, 4};
        kind = Kinds[readPage];
        if (kind >= 3 && interleave == SideBySideReads)
            kind -= 2;
    } else if (kind > 4) {
        kind = 3;
    }
    // A model that reads each side on its own delivers the side's data as they are, and the
    // first kind keeps the block whole.
    if (kind == 1 || (kind == 2 && interleave == SideBySideReads)) {
        *message = source.release();
        return;
    }
    const LONG resolution = XResolution.GetLong(0);
    const LONG frontLineBytes = GetByteSyncDefault(resolution, 1, 0, 0);
    const LONG backLineBytes = GetByteSyncDefault(resolution, 0, 0, 0);
    SDKMsgDataBaseC* first = nullptr;
    SDKMsgDataBaseC* second = nullptr;
    SplitDuplexData(source.release(), &first, &second, frontLineBytes, backLineBytes, kind);
    // The first part goes on to the caller; the second is freed at the end, after its bytes have
    // been copied into a buffer where that was asked for.
    std::unique_ptr<SDKMsgDataBaseC> kept(first != nullptr ? first : second);
    std::unique_ptr<SDKMsgDataBaseC> other(first != nullptr ? second : nullptr);
    if (kind >= 3) {
        const auto append = [&](PageImageBuffer& buffer, const char* name, SDKMsgDataBaseC* data,
                                LONG lineBytes) {
            if (data == nullptr)
                return;
            // The large buffer throws int codes; they pass on as the scan flow's LONG codes.
            try {
                buffer.Buffer().Write(data->GetPtr(), data->GetSize(), false);
            } catch (int code) {
                DriverLogPrintf("%s.Write throw %d (LastError = %d)", name, code,
                                static_cast<int>(GetLastError()));
                throw static_cast<LONG>(code);
            }
            // The line length is stored beside the bytes because the buffer's size alone does not
            // tell how many lines it holds.
            buffer.SetLineBytes(lineBytes);
        };
        // Kind 3 puts the front first and kind 4 the back, so the parts are matched to their
        // buffers by the kind and not by their position.
        const bool frontFirst = kind == 3;
        if (toFront)
            append(m_ScanSupport.m_pPageFrontImageBuffer, "m_pPageFrontImageBuffer",
                   frontFirst ? kept.get() : other.get(), frontLineBytes);
        if (toBack)
            append(m_ScanSupport.m_pPageBackImageBuffer, "m_pPageBackImageBuffer",
                   frontFirst ? other.get() : kept.get(), backLineBytes);
        if (other != nullptr)
            DriverLogPrintf("delete p2ndImageData 0x%08x",
                            static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(other.get())));
    }
    *message = kept.release();
}

// Kind 1 hands the block over unsplit, 2 gives the back alone, 3 the front and then the back, 4
// the back and then the front. The caller owns what it receives, and the second pointer is null
// for kinds 1 and 2.
void SDK_DRIVERC::SplitDuplexData(SDKMsgDataBaseC* source, SDKMsgDataBaseC** first,
                                  SDKMsgDataBaseC** second, LONG frontLineBytes, LONG backLineBytes,
                                  LONG kind) {
    const LONG interleave = GetPageHandlingKind();
    // The source is the split's from here on, also when it is refused.
    std::unique_ptr<SDKMsgDataBaseC> whole(source);
    if (source == nullptr || first == nullptr || second == nullptr || kind < 1 || kind > 4) {
        tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_SOFTWARE);
        throw static_cast<LONG>(PIX_ERR_SOFTWARE);
    }
    *first = nullptr;
    *second = nullptr;
    if (kind == 1) {
        *first = whole.release();
        return;
    }
    // The step is one front line plus one back line. TryAdd gives no value when the sum overflows,
    // and the check below refuses that like a step of zero.
    const std::optional<LONG> step = interleave == SideBySideReads
                                         ? std::optional<LONG>(frontLineBytes)
                                         : tovex::base::TryAdd<LONG>(frontLineBytes, backLineBytes);
    const bool known = interleave == WholeLinesInterleave || interleave == BytesInterleave ||
                       (kind == 2 && interleave == SideBySideReads);
    // A line of no byte (or of a negative count) cannot be split: the device's sizes are wrong.
    if (!known || frontLineBytes < 0 || backLineBytes < 0 || !step || *step <= 0) {
        tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_SOFTWARE);
        throw static_cast<LONG>(PIX_ERR_SOFTWARE);
    }
    const DWORD size = whole->GetSize();
    // The block is taken to begin with a front line. With 100 bytes a side, 1050 bytes make 5
    // pairs, and the whole-lines copy leaves out the 50 bytes over.
    const DWORD lines = size / static_cast<DWORD>(*step);
    const BYTE* from = whole->GetPtr();
    const DWORD front = static_cast<DWORD>(frontLineBytes);
    const DWORD back = static_cast<DWORD>(backLineBytes);
    // The front's and the back's bytes: whole lines one after the other, or bytes alternating.
    DWORD frontSize = 0;
    DWORD backSize = 0;
    if (interleave == WholeLinesInterleave) {
        // Neither product can overflow, since both together are at most the block's size.
        frontSize = lines * front;
        backSize = lines * back;
    } else if (interleave == BytesInterleave) {
        // The front has the even positions, so it gets the extra byte of an odd size: 5 bytes
        // split into 3 and 2.
        frontSize = size - size / 2;
        backSize = size / 2;
    } else {
        backSize = size;
    }
    const auto make = [&](DWORD bytes) {
        // A part without bytes still gets a block of one byte's capacity, with its size then set
        // to 0, so callers receive a real block.
        SDKMsgDataVarC* made = SDKMsgDataVarC::Create(std::max<DWORD>(bytes, 1));
        if (made == nullptr) {
            tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_NOMEM);
            throw static_cast<LONG>(PIX_ERR_NOMEM);
        }
        made->SetSize(bytes);
        return std::unique_ptr<SDKMsgDataBaseC>(made);
    };
    std::unique_ptr<SDKMsgDataBaseC> backPart = make(backSize);
    // For the back alone no front block is made; the copy loops test the null pointer and skip the
    // front's bytes.
    std::unique_ptr<SDKMsgDataBaseC> frontPart = kind == 2 ? nullptr : make(frontSize);
    BYTE* backTo = backPart->GetPtr();
    BYTE* frontTo = frontPart != nullptr ? frontPart->GetPtr() : nullptr;
    if (interleave == WholeLinesInterleave) {
        for (DWORD line = 0; line < lines; ++line) {
            const BYTE* row = from + static_cast<std::size_t>(line) * (front + back);
            if (frontTo != nullptr)
                std::memcpy(frontTo + static_cast<std::size_t>(line) * front, row, front);
            std::memcpy(backTo + static_cast<std::size_t>(line) * back, row + front, back);
        }
    } else if (interleave == BytesInterleave) {
        for (DWORD index = 0; index < size; ++index) {
            // Byte 3 goes to place 1 of the back and byte 4 to place 2 of the front.
            if (index % 2 == 1)
                backTo[index / 2] = from[index];
            else if (frontTo != nullptr)
                frontTo[index / 2] = from[index];
        }
    } else if (size > 0) {
        std::memcpy(backTo, from, size);
    }
    DriverLogPrintf("delete pSourceImageData 0x%08x",
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(whole.get())));
    whole.reset();
    if (kind == 2) {
        *first = backPart.release();
    } else if (kind == 3) {
        *first = frontPart.release();
        *second = backPart.release();
    } else {
        *first = backPart.release();
        *second = frontPart.release();
    }
}

void SDK_DRIVERC::PageProcessingDone(LONG code) {
    const bool front = m_ScanSupport.m_bQor_Front;
    // The sign of the window number plays no part: -2 counts as window 2.
    const LONG window = std::abs(Window.GetLong(0));
    // The last window is the front's count for either side. The back may also end at its own
    // count, but only in a two-sided scan without a reverse mismatch.
    const bool lastWindow = window == 0 || window == WindowCountFront.GetLong(0) ||
                            (!front && m_ScanSupport.m_bBackSide && !IsReverseScanMismatch() &&
                             window == WindowCountBack.GetLong(0));
    // For this code the side is only taken off the pending record, and the blank-test flag stays
    // as it is. The side-done flag becomes true after the back and false after the front.
    if (code == 600) {
        m_ScanSupport.m_PageProcessRecord[front ? 0 : 1].bPending = false;
        m_ScanFlow.m_bSideDone = !front;
        return;
    }
    // The side's next page is judged by the blank skip afresh.
    if (lastWindow)
        m_ScanFlow.m_bBlankTestDone[front ? 0 : 1] = false;
    // While the not-erase flag is set the side stays pending, so its record survives the end of
    // the page.
    if (!m_ScanFlow.m_bReSamplingNotErase && lastWindow) {
        // A reverse scan type swaps only the name in the log; the record cleared below still goes
        // by the scanned side.
        const bool frontPage = front != (ReverseScanType.GetLong(0) != 0);
        WriteDriverLog(frontPage ? "Front Page Processing Done" : "Back Page Processing Done");
        m_ScanSupport.m_PageProcessRecord[front ? 0 : 1].bPending = false;
    }
    // The index is the other side's: after the front the flag is true if the back is still
    // pending, and after the back if the front is.
    if (lastWindow)
        m_ScanFlow.m_bSideDone = m_ScanSupport.m_PageProcessRecord[front ? 1 : 0].bPending;
}
