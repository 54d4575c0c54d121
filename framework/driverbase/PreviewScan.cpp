// The kit's preview scan: every scan window of the current settings scanned once, at the first
// offered resolution over the largest area, into a run-time page container per window, and the
// container of the window the user looks at handed to the preview window through the paint
// call-back message. The messages go to the head of the driver's ISIS chain, so every module of
// the chain sees the preview settings; the tags are saved before and restored after, whatever
// the scan's result.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "IsisDefinitions.h"
#include "debuglog/SDKDebugLogC.h"
#include "driverbase/PreviewPages.h"
#include "driverbase/SDKDriverBaseC.h"
#include "driverbase/ErrorReporting.h"
#include "runtime/IsisRuntime.h"
#include "IsisTagNumbers.h"

namespace {

// Bytes in the working buffer that RunPreviewScan and RunPreviewPipe each allocate for one run of
// the pipe.
constexpr LONG PreviewBufferSize = 8192;
constexpr std::int64_t LargestWindowCount = 64;
// A choice query carries one of these in its high word to ask for the first or the last offered
// value instead of a numbered one. The resolution is taken from the first choice, the width and
// length from the last.
constexpr WORD FirstChoice = 0xFFFF;
constexpr WORD LastChoice = 0xFFFE;

// Puts the tag in the low word and the choice in the high word: tag 0x0123 with FirstChoice gives
// 0xFFFF0123. The shift is done on a DWORD, so a high word of 0xFFFF never passes through a signed
// type, and a 64-bit LONG_PTR gets zeros in its upper half.
LONG_PTR Packed(WORD tag, WORD high) {
    return static_cast<LONG_PTR>((static_cast<DWORD>(high) << 16) | tag);
}

// The chain entry of a driver that heads its own chain: its dispatcher, as SendToChainHead
// reaches it without a chain.
LONG OwnDriverEntry(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    auto* block = static_cast<IsisHandleBlock*>(handle);
    if (block == nullptr || block->driver == nullptr) {
        return PIX_ERR_PARAM;
    }
    return block->driver->HandleMessage(block, message, parameter1, parameter2);
}

// A driver opened without a chain (its opener named no message function) heads its own chain.
// For the preview's runs through the run-time module its handle block names the driver's
// dispatcher, so that the run-time module reaches it as an application's messages do;
// afterwards the block is as it was.
class OwnChainHead {
public:
    // Only an empty chain entry is filled, and set_ remembers that. A block that already has a
    // chain, or that an outer guard has prepared, is therefore left alone by the constructor and
    // the destructor alike.
    explicit OwnChainHead(IsisHandleBlock* block) : block_(block) {
        if (block_ != nullptr && block_->chainEntry == nullptr) {
            block_->chainEntry = &OwnDriverEntry;
            set_ = true;
        }
    }
    ~OwnChainHead() {
        if (set_) {
            block_->chainEntry = nullptr;
        }
    }
    OwnChainHead(const OwnChainHead&) = delete;
    OwnChainHead& operator=(const OwnChainHead&) = delete;

private:
    IsisHandleBlock* block_;
    bool set_ = false;
};

// Shows the wait cursor for the time of a scan and puts the previous one back.
class WaitCursor {
public:
    // SetCursor returns the cursor it replaces, which the destructor puts back, also when the scan
    // leaves by an exception.
    WaitCursor() : m_hPrevious(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { SetCursor(m_hPrevious); }

private:
    HCURSOR m_hPrevious;
};

}  // namespace

void SDKPreviewPageListC::Release(SDKPreviewEntry& entry) {
    entry.m_lReserved = 0;
    entry.m_lWindow = 0;
    if (entry.m_hContainer != 0) {
        const auto free = IsisRuntime::Entry<LONG (*)(LONG_PTR)>(IsisRuntimeOrdinal::FreeContainer);
        if (free != nullptr) {
            free(entry.m_hContainer);
        }
        // Zeroed so that a second release of the same entry does not free the container twice.
        entry.m_hContainer = 0;
    }
}

// SDKPreviewEntry has no destructor, so emptying the vector alone would lose the container
// handles. Each entry must go through Release first.
void SDKPreviewPageListC::Clear() {
    for (SDKPreviewEntry& entry : m_Entries) {
        Release(entry);
    }
    m_Entries.clear();
}

void SDKPreviewPageListC::Reset(std::size_t count) {
    // Resizing alone would keep the old entries with their containers, so the list is emptied
    // first and every entry starts at zero.
    Clear();
    m_Entries.resize(count);
}

LONG SDKPreviewImageCallback(LONG, LONG, LONG_PTR) {
    return 0;
}

DWORD SDKRatToPacked16(LONG numerator, LONG denominator) {
    constexpr std::int64_t Largest = 0x7FFF;
    std::int64_t top = numerator;
    std::int64_t bottom = denominator;
    // Both halves must already lie between 0 and 0x7FFF, otherwise the low one would spill into
    // the high word.
    const auto pack = [](std::int64_t low, std::int64_t high) {
        return static_cast<DWORD>((static_cast<DWORD>(high) << 16) | static_cast<DWORD>(low));
    };
    if (top == 0 || bottom == 0) {
        // A negative partner of a zero becomes 0 here, as the magnitudes are taken only further
        // down. For example 0/70000 packs as 0x7FFF0000.
        return pack(std::clamp<std::int64_t>(top, 0, Largest),
                    std::clamp<std::int64_t>(bottom, 0, Largest));
    }
    // Signs have no place in 15-bit halves: the magnitudes are packed.
    top = top < 0 ? -top : top;
    // In 64 bits even the most negative LONG has a magnitude, and the products in the scaling
    // below cannot overflow.
    bottom = bottom < 0 ? -bottom : bottom;
    if (top <= Largest && bottom <= Largest) {
        return pack(top, bottom);
    }
    // Reducing comes before scaling because it loses nothing: 40000/200 becomes 200/1 and is
    // packed exactly.
    const std::int64_t divisor = std::gcd(top, bottom);
    top /= divisor;
    bottom /= divisor;
    if (top > Largest || bottom > Largest) {
        // Adding half the divisor rounds to nearest. With 100001/50000, which has no common
        // divisor, the denominator becomes (50000 * 32767 + 50000) / 100001 = 16383 and the
        // numerator 32767.
        if (top >= bottom) {
            bottom = (bottom * Largest + top / 2) / top;
            top = Largest;
        } else {
            top = (top * Largest + bottom / 2) / bottom;
            bottom = Largest;
        }
    }
    return pack(top, bottom);
}

// Without a chain entry the message goes straight to this driver's own dispatcher. While an
// OwnChainHead is in force it arrives there too, by way of OwnDriverEntry.
LONG SDKDriverBaseC::SendToChainHead(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    IsisHandleBlock* block = HandleBlock();
    if (block != nullptr && block->chainEntry != nullptr) {
        return block->chainEntry(block, message, parameter1, parameter2);
    }
    return HandleMessage(block, message, parameter1, parameter2);
}

LONG SDKDriverBaseC::QueryChainLong(WORD tagId) {
    // An unanswered query counts as 0; a pointer-sized answer leaves its low word.
    LONG_PTR value = 0;
    // The local is pointer-sized so that an answer written at that width stays inside it. The
    // status is not looked at, which is why the value starts at 0.
    SendToChainHead(PIX_TAG_GET_LONG, tagId, reinterpret_cast<LONG_PTR>(&value));
    return static_cast<LONG>(value);
}

// Order matters: the width and length choices are asked for only after the resolution and the
// origin are set, so a module whose offered sizes depend on them answers for the preview. A query
// that writes nothing leaves the starting values, 0/1 or 0, to be set. The settings are
// overwritten in place, so the caller must have saved the tags.
LONG SDKDriverBaseC::SetupPreviewScan() {
    SendToChainHead(PIX_TAG_SET_LONG, IsisTag::ScanAhead, 0);
    SendToChainHead(PIX_TAG_SET_LONG, IsisTag::Compression, 1);
    LONG resolution[2] = {0, 1};
    SendToChainHead(PIX_CHOICE_GET_RATIONAL, Packed(IsisTag::XResolution, FirstChoice),
                    reinterpret_cast<LONG_PTR>(resolution));
    SendToChainHead(PIX_TAG_SET_RATIONAL, IsisTag::XResolution,
                    reinterpret_cast<LONG_PTR>(resolution));
    SendToChainHead(PIX_TAG_SET_LONG, IsisTag::XPosition, 0);
    SendToChainHead(PIX_TAG_SET_LONG, IsisTag::YPosition, 0);
    LONG_PTR width = 0;
    SendToChainHead(PIX_CHOICE_GET_LONG, Packed(IsisTag::ImageWidth, LastChoice),
                    reinterpret_cast<LONG_PTR>(&width));
    SendToChainHead(PIX_TAG_SET_LONG, IsisTag::ImageWidth, static_cast<LONG>(width));
    LONG_PTR length = 0;
    SendToChainHead(PIX_CHOICE_GET_LONG, Packed(IsisTag::ImageLength, LastChoice),
                    reinterpret_cast<LONG_PTR>(&length));
    return SendToChainHead(PIX_TAG_SET_LONG, IsisTag::ImageLength, static_cast<LONG>(length));
}

LONG SDKDriverBaseC::RunPreviewChain(LPBYTE buffer, LONG size) {
    const auto run =
        IsisRuntime::Entry<LONG (*)(LPVOID, LPBYTE, LONG)>(IsisRuntimeOrdinal::RunPipe);
    return run != nullptr ? run(HandleBlock(), buffer, size) : PIX_ERR_SOFTWARE;
}

// Fills the list with one container per scan window, running the chain once for each. Expects the
// tags to be set up by SetupPreviewScan. On an early return the entries made so far stay in the
// list, and OpenPreview clears them.
LONG SDKDriverBaseC::RunPreviewScan(SDKPreviewPageListC& list) {
    const OwnChainHead head(HandleBlock());
    list.Clear();
    const LONG front = QueryChainLong(IsisTag::WindowCountFront);
    const LONG back = QueryChainLong(IsisTag::WindowCountBack);
    const LONG scanType = QueryChainLong(IsisTag::ScanType);
    // Scan types 4 and 5 count both sides, 6 the back only, any other the front only. With front 2
    // and back 1 that gives 3, 1 and 2 entries. The sum is formed in 64 bits so that two large
    // answers cannot overflow before the bound is applied.
    const std::int64_t windows = scanType == 4 || scanType == 5 ? std::int64_t{front} + back
                                 : scanType == 6                ? back
                                                                : front;
    // Counts from the chain are bounded: no more entries than scan windows a page can have.
    list.Reset(static_cast<std::size_t>(std::clamp<std::int64_t>(windows, 0, LargestWindowCount)));
    for (std::size_t index = 0; index < list.Count(); ++index) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "RunPreviewScan: entry %u window %d container %p",
                      static_cast<unsigned>(index), static_cast<int>(list.At(index).m_lWindow),
                      reinterpret_cast<void*>(list.At(index).m_hContainer));
    }
    const auto newContainer =
        IsisRuntime::Entry<LONG (*)(LONG_PTR*)>(IsisRuntimeOrdinal::NewContainer);
    const auto openPipe = IsisRuntime::Entry<LONG (*)(LONG, LONG_PTR, IsisModuleLink*, LONG)>(
        IsisRuntimeOrdinal::OpenPipe);
    const auto connect = IsisRuntime::Entry<LONG (*)(IsisModuleLink*, LONG, LONG_PTR)>(
        IsisRuntimeOrdinal::ConnectPipe);
    const auto closePipe =
        IsisRuntime::Entry<LONG (*)(IsisModuleLink*)>(IsisRuntimeOrdinal::ClosePipe);
    // Checked before the first container is made, so a missing run-time entry leaves nothing half
    // built.
    if (newContainer == nullptr || openPipe == nullptr || connect == nullptr ||
        closePipe == nullptr) {
        return PIX_ERR_SOFTWARE;
    }
    LONG result = 0;
    for (std::size_t index = 0; index < list.Count(); ++index) {
        SDKPreviewEntry& entry = list.At(index);
        // The handle is written straight into the entry, so the list owns the container from the
        // start and frees it even if a later step fails.
        LONG status = newContainer(&entry.m_hContainer);
        if (status != 0) {
            return status;
        }
        IsisModuleLink pipe{};
        static const char ChainModule[] = "ZIDUZARI";
        status = openPipe(0, reinterpret_cast<LONG_PTR>(ChainModule), &pipe, 0);
        if (status != 0) {
            return status;
        }
        status = connect(&pipe, 0, entry.m_hContainer);
        if (status != 0) {
            // The pipe is open by now and has to be closed here; the container stays with its
            // entry.
            closePipe(&pipe);
            return status;
        }
        // Hooks the opened pipe behind the driver, so that the coming run delivers into this
        // window's container.
        SendToChainHead(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&pipe), 0);
        {
            WaitCursor cursor;
            const LONG window = QueryChainLong(IsisTag::Window);
            // An unset Window tag is stored as window 1, the same substitution OpenPreview makes
            // when it looks the page up.
            entry.m_lWindow = window == 0 ? 1 : window;
            std::vector<BYTE> buffer;
            try {
                buffer.assign(PreviewBufferSize, 0);
                result = RunPreviewChain(buffer.data(), PreviewBufferSize);
            } catch (const std::bad_alloc&) {
                result = PIX_ERR_NOMEM;
            }
        }
        IsisHandleBlock* block = HandleBlock();
        if (block != nullptr && block->chainEntry != nullptr) {
            // Unhooked before the pipe is closed, because the link is a local of this pass and the
            // driver must not keep pointing to it.
            SendToChainHead(PIX_DRV_SETNEXT, 0, 0);
        }
        if (pipe.messageFunction != nullptr) {
            closePipe(&pipe);
        }
        pipe.messageFunction = nullptr;
    }
    return result;
}

// Runs a single preview pass outside the page list, joining driver and pipe through the run-time
// module's connect call instead of PIX_DRV_SETNEXT. A non-zero result from NoPageHook or
// ReadPageThroughPipe ends it before a pipe is opened.
LONG SDKDriverBaseC::RunPreviewPipe() {
    const OwnChainHead head(HandleBlock());
    LONG_PTR kept = 0;
    LONG result = NoPageHook(&kept);
    if (result != 0) {
        return result;
    }
    result = ReadPageThroughPipe(kept, &m_Batch.m_qPreview);
    if (result != 0) {
        return result;
    }
    const auto newContainer =
        IsisRuntime::Entry<IsisNewContainerFunction>(IsisRuntimeOrdinal::NewContainer);
    const auto openPipe = IsisRuntime::Entry<IsisOpenPipeFunction>(IsisRuntimeOrdinal::OpenPipe);
    const auto connect =
        IsisRuntime::Entry<IsisConnectPipeFunction>(IsisRuntimeOrdinal::ConnectPipe);
    const auto connectDriver = IsisRuntime::Entry<IsisConnectDriverHandleFunction>(
        IsisRuntimeOrdinal::ConnectDriverHandle);
    const auto disconnectDriver = IsisRuntime::Entry<IsisDisconnectDriverHandleFunction>(
        IsisRuntimeOrdinal::DisconnectDriverHandle);
    const auto run = IsisRuntime::Entry<IsisRunPipeFunction>(IsisRuntimeOrdinal::RunPipe);
    const auto closePipe = IsisRuntime::Entry<IsisClosePipeFunction>(IsisRuntimeOrdinal::ClosePipe);
    if (newContainer == nullptr || openPipe == nullptr || connect == nullptr ||
        connectDriver == nullptr || disconnectDriver == nullptr || run == nullptr ||
        closePipe == nullptr) {
        return PIX_ERR_SOFTWARE;
    }
    LONG_PTR container = 0;
    newContainer(&container);
    IsisModuleLink pipe{};
    static const char ChainModule[] = "ZIDUZARI";
    result = openPipe(0, reinterpret_cast<LONG_PTR>(ChainModule), &pipe, 0);
    // Only negative results count as failure here, whereas RunPreviewScan stops at any non-zero
    // status.
    if (result < 0) {
        SDKShowError(this, result);
        return result;
    }
    connect(&pipe, 0, container);
    IsisHandleBlock* block = HandleBlock();
    connectDriver(block, &pipe);
    // Set only around the run. The bad_alloc handler below lets control reach the line that resets
    // it.
    m_Batch.m_bPreviewScan = true;
    std::vector<BYTE> buffer;
    try {
        buffer.assign(PreviewBufferSize, 0);
        result = run(block, buffer.data(), PreviewBufferSize);
    } catch (const std::bad_alloc&) {
        result = PIX_ERR_NOMEM;
    }
    m_Batch.m_bPreviewScan = false;
    // Taken down in reverse order: driver off the pipe, pipe closed, and only then is the
    // container passed on.
    disconnectDriver(block);
    closePipe(&pipe);
    SpareHookA(container);
    return result;
}

// The search does not stop at the first match, so if two entries carry the same window the later
// one wins. Returns 0 when no entry matches.
LONG_PTR SDKDriverBaseC::FindPreviewPage(LONG window) {
    LONG_PTR found = 0;
    for (const SDKPreviewEntry& entry : m_Dialog.m_PreviewPages.Entries()) {
        if (entry.m_lWindow == window) {
            found = entry.m_hContainer;
        }
    }
    return found;
}

LONG_PTR SDKDriverBaseC::GetFirstPreviewPage() {
    const auto& entries = m_Dialog.m_PreviewPages.Entries();
    // Calling front() on an empty vector is undefined, hence the test.
    return entries.empty() ? 0 : entries.front().m_hContainer;
}

void SDKDriverBaseC::SetGrayHaze(bool outsideOn, bool insideOn, LONG outsideBlend, LONG insideBlend,
                                 LONG insideStep) {
    const GrayHazeSettings defaults;
    // Each value is judged on its own and falls back to its default from GrayHazeSettings when
    // outside 0 to 255: an outside blend of 300 becomes 128, a step of -1 becomes 16, while 255 is
    // kept.
    const auto inRange = [](LONG value, LONG fallback) {
        return value >= 0 && value <= 255 ? value : fallback;
    };
    GrayHazeSettings& haze = m_Dialog.m_GrayHaze;
    haze.outsideHazeOn = outsideOn ? 1 : 0;
    haze.insideHazeOn = insideOn ? 1 : 0;
    haze.outsideBlend = inRange(outsideBlend, defaults.outsideBlend);
    haze.insideBlend = inRange(insideBlend, defaults.insideBlend);
    haze.insideStep = inRange(insideStep, defaults.insideStep);
}

// Saves the tags, scans every window, restores the tags and then installs the paint call-back with
// the page to show. A scan that yields no entries returns 0 without installing it.
LONG SDKDriverBaseC::OpenPreview() {
    TagSaveValue(0);
    LONG result = 0;
    try {
        SetupPreviewScan();
        result = RunPreviewScan(m_Dialog.m_PreviewPages);
    } catch (...) {
        // The preview settings must not outlive a scan that throws, so tags and pages are put
        // right before the exception goes on to the caller.
        TagRestoreValue(0);
        m_Dialog.m_PreviewPages.Clear();
        throw;
    }
    // Restored before the result is examined, so success and failure both leave the user's
    // settings in place. UIPreviewWindow is therefore read from the restored tags.
    TagRestoreValue(0);
    const auto callback = reinterpret_cast<LONG_PTR>(&SDKPreviewImageCallback);
    if (result != 0) {
        m_Dialog.m_PreviewPages.Clear();
        // After a failed scan the call-back is installed with container 0, as the pages have just
        // been freed.
        SendToChainHead(PIX_DRV_SET_PAINT_CALLBACK, callback, 0);
        return result;
    }
    if (m_Dialog.m_PreviewPages.IsEmpty()) {
        return 0;
    }
    // A driver without a UIPreviewWindow tag shows window 1.
    SDKTagBaseC* shown = FindTagByName("UIPreviewWindow");
    const LONG window = shown != nullptr ? shown->GetLong(0) : 0;
    // Passes only the handle; the page list still owns the container and frees it on the next
    // Clear or Reset. If the chosen window was not scanned, the handle is 0.
    SendToChainHead(PIX_DRV_SET_PAINT_CALLBACK, callback,
                    FindPreviewPage(window == 0 ? 1 : window));
    return 0;
}
