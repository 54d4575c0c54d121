// The scan road's readers: ReadScan hands out lines of the running scan, DuplexReadScan splits
// them into the front and back sides. Bulk reads of the image stream land in one half of a
// double buffer while the caller works on the other; staggered colour rows are aligned through
// the line buffer; each line goes once into the caller's buffer and flatbed lines are turned
// round there. Feeder pages end at the sheet length the controller reports (status 112). A read
// on a feeder that brings nothing is laid to the open cover when the cover is open (104), as
// the paper waits do, to a scanner that does not answer when the cover cannot be read (155), and
// is no image data (173) otherwise.
#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/CLLDScanner.h"
#include "engine/LLDLineMirror.h"

namespace tovex::lld {

namespace {

constexpr DWORD kImageDataWait = 20000;
// Under continuous feeding the device may still be feeding: longer waits for the reads.
constexpr DWORD kContinuousAlignedWait = 40000;
constexpr DWORD kContinuousPlainWait = 30000;
constexpr DWORD kTailSettle = 50;
constexpr std::uint32_t kPrefetchLines = 100;
constexpr std::uint32_t kFirstArmLines = 7500;
constexpr std::uint64_t kLargestSingleImage = 255999999;

}  // namespace

std::uint32_t CLLDScanner::DeviceLinesLeft() const {
    const std::uint64_t total =
        road_.pageEndKnown || road_.current.flatbed
            ? std::uint64_t{road_.current.flatbed ? road_.current.lines : road_.sheetLines} +
                  road_.span
            : UINT32_MAX;
    return static_cast<std::uint32_t>(total > road_.deviceLinesRead ? total - road_.deviceLinesRead
                                                                    : 0);
}

bool CLLDScanner::EnsureStream(std::uint32_t bytes) {
    const std::uint32_t expected = registers_->StreamBytesExpected();
    if (expected >= bytes)
        return true;
    const std::uint64_t lineBytes = road_.deviceLineBytes;
    std::uint64_t more;
    if (road_.current.flatbed) {
        const std::uint64_t lines = DeviceLinesLeft();
        const std::uint64_t whole = lines * lineBytes;
        more = whole > kLargestSingleImage
                   ? std::min<std::uint64_t>(lines, kFirstArmLines) * lineBytes
                   : whole;
    } else if (continuousFeed_ && road_.pageEndKnown) {
        // The rest of the sheet in one set-up.
        more = std::uint64_t{DeviceLinesLeft()} * lineBytes;
    } else {
        more = std::max<std::uint64_t>(kPrefetchLines * lineBytes, bytes);
    }
    more = std::max<std::uint64_t>(more, bytes);
    // The set-up names whole lines; the device ends the last read of it short.
    const std::uint64_t total = expected + more;
    if (total > UINT32_MAX)
        return false;
    return registers_->StartImageStream(static_cast<std::uint32_t>(total));
}

bool CLLDScanner::StartFill(int half) {
    const std::uint32_t lines = std::min(road_.halfLines, DeviceLinesLeft());
    if (lines == 0)
        return true;
    const std::uint32_t bytes = lines * road_.deviceLineBytes;
    if (!EnsureStream(bytes))
        return false;
    // A read that ends the set-up asks for whole packets; the device ends it short.
    const unsigned packet = registers_->PacketSize();
    const std::uint32_t size =
        registers_->StreamBytesExpected() == bytes ? (bytes + packet - 1) / packet * packet : bytes;
    std::uint8_t* target = road_.halves.data() + std::size_t(half) * road_.halfBytes;
    if (!registers_->ReadImageBlock(target, size))
        return false;
    road_.pendingHalf = half;
    road_.pendingLines = lines;
    road_.deviceLinesRead += lines;
    return true;
}

DWORD CLLDScanner::ImageReadWait() const {
    if (!continuousFeed_ || road_.current.flatbed)
        return kImageDataWait;
    return road_.lineBuffer ? kContinuousAlignedWait : kContinuousPlainWait;
}

void CLLDScanner::AwaitImageRead() {
    const KeyPollingWait polling(*this);
    const DWORD timeout = ImageReadWait();
    for (;;) {
        PollKeysIfDueDuringCall();
        if (port_.AwaitAsyncRead(timeout, KeyPollSlice()))
            return;
    }
}

bool CLLDScanner::FinishFill(std::uint32_t lines) {
    for (;;) {
        AwaitImageRead();
        const std::int32_t moved = port_.WaitAsyncRead(ImageReadWait());
        if (moved < 0)
            return false;
        if (moved > 0)
            return static_cast<std::uint64_t>(moved) >=
                   std::uint64_t{lines} * road_.deviceLineBytes;
        if (!port_.AsyncReadPending())
            return false;
    }
}

int CLLDScanner::PrepareFirstRead(std::uint32_t lines) {
    road_.firstRead = false;
    if (!road_.current.flatbed || profile_.Value("EnableAutoGoHome_FB", 0) == 0)
        registers_->SetAndWrite(
            protocol::kRegisterEngineMode,
            registers_->Shadow(protocol::kRegisterEngineMode) | protocol::kAutoGoHomeBit);
    road_.halfLines = std::max<std::uint32_t>(lines, 1);
    // Under continuous feeding no fill reaches past the sheet before its end is looked at, so
    // that no line of the next sheet is taken for this page.
    if (continuousFeed_ && !road_.current.flatbed)
        road_.halfLines = std::min(road_.halfLines, kPrefetchLines);
    const unsigned packet = registers_->PacketSize();
    road_.halfBytes = road_.halfLines * road_.deviceLineBytes + packet;
    road_.halves.assign(2 * std::size_t{road_.halfBytes}, 0);
    if (road_.span > 0) {
        LLDLineBuffer::Layout layout;
        layout.bitsPerPixel = road_.current.bitsPerPixel;
        layout.parts = 1;
        layout.delays = road_.staggerLines;
        layout.samplesPerLine = road_.devicePixels * (road_.current.duplex ? 2 : 1);
        layout.bytesPerRingLine = road_.deviceLineBytes;
        layout.ringLines = road_.span + 2 * road_.halfLines;
        road_.lineBuffer = LLDLineBuffer::Create(layout);
        if (!road_.lineBuffer)
            return FailScan(LLD_INVALID_PARAMETER);
    }
    switch (WaitForImageData(kImageDataWait, road_.fullStart)) {
        case DataWait::Ready:
            break;
        case DataWait::CoverOpen:
            return FailScan(road_.current.flatbed ? LLD_PAPER_JAM : FB_ADF_COVER_OPEN);
        case DataWait::ReadFailed:
            return FailScan(LLD_REGISTER_READ_FAILED);
        case DataWait::TimedOut:
            return FailScan(LLD_PAPER_JAM);
    }
    // The rows of the first span lines are not all there yet: they go through the ring and
    // are passed over.
    std::uint32_t primed = 0;
    while (primed < road_.span) {
        const std::uint32_t piece = std::min(road_.span - primed, road_.halfLines);
        const std::uint32_t saved = road_.halfLines;
        road_.halfLines = piece;
        const bool started = StartFill(0);
        road_.halfLines = saved;
        if (!started || !FinishFill(piece))
            return FailImageRead();
        road_.lineBuffer->Write(
            std::span(road_.halves.data(), std::size_t{piece} * road_.deviceLineBytes));
        road_.pendingHalf = -1;
        primed += piece;
    }
    if (road_.span > 0)
        road_.lineBuffer->Read({}, std::size_t{road_.span} * road_.deviceLineBytes);
    if (!StartFill(0))
        return FailImageRead();
    road_.readyHalf = -1;
    return 1;
}

int CLLDScanner::FailImageRead() {
    // The cover's sensor is read only to name the cause; when that read fails too, the scanner
    // does not answer (a pulled cable), which is no missing data.
    if (!road_.current.flatbed) {
        const std::optional<bool> closed = CoverClosed();
        if (!closed)
            return FailScan(LLD_REGISTER_READ_FAILED);
        if (!*closed)
            return FailScan(FB_ADF_COVER_OPEN);
    }
    return FailScan(LLD_NO_IMAGE_DATA);
}

// The next half with lines: the one being filled, once it is; the other one starts filling.
// Once the fill has ended (waited for holding nothing), a feeder half's answer, the sheet-length
// check and the next fill's stream set-up pass the semaphore in one turn: nothing in them
// waits. A flatbed half has only its answer and the next read's start, which pass it one by
// one as before (a turn gained nothing measurable there). The ready half goes into the line
// buffer after that, while the other one fills.
int CLLDScanner::TakeNextHalf() {
    if (road_.pendingHalf < 0)
        return FailImageRead();
    AwaitImageRead();
    int ready = -1;
    std::uint32_t lines = 0;
    {
        std::optional<UsbScanPort::Turn> turn;
        if (!road_.current.flatbed)
            turn.emplace(port_);
        if (!FinishFill(road_.pendingLines))
            return FailImageRead();
        ready = road_.pendingHalf;
        lines = road_.pendingLines;
        road_.pendingHalf = -1;
        road_.readyHalf = ready;
        road_.readyLine = 0;
        road_.readyLines = lines;
        // The sheet length is looked at with the page's first lines and each time the
        // read-ahead is used up (the next half needs a new set-up).
        // Under continuous feeding it is looked at before every fill until the end is known.
        const bool firstHalf = road_.linesHanded == 0 && road_.readyLine == 0;
        if (!road_.current.flatbed &&
            (firstHalf || (continuousFeed_ && !road_.pageEndKnown) ||
             registers_->StreamBytesExpected() <
                 std::uint64_t{road_.halfLines} * road_.deviceLineBytes)) {
            if (const int checked = CheckSheet(); checked != 1)
                return checked;
        }
        if (!StartFill(1 - ready))
            return FailImageRead();
    }
    const std::uint8_t* data = road_.halves.data() + std::size_t(ready) * road_.halfBytes;
    if (road_.lineBuffer)
        road_.lineBuffer->Write(std::span(data, std::size_t{lines} * road_.deviceLineBytes));
    return 1;
}

int CLLDScanner::CheckSheet() {
    const std::int32_t unit = profile_.Value("UnitDpi", 0, 1200);
    const std::uint64_t jamLines = std::uint64_t(std::max(profile_.Value("ADFDimension", 3), 0)) *
                                   road_.current.yResolution / std::max(unit, 1);
    if (road_.deviceLinesRead > jamLines + road_.span) {
        road_.jamMark = true;
        return FailScan(LLD_PAPER_JAM);
    }
    if (road_.pageEndKnown)
        return 1;
    LLDSheetLengthRequest request;
    request.twoSided = road_.current.duplex;
    request.continuousFeeding = continuousFeed_;
    request.businessCard = road_.current.businessCard;
    request.xResolution = road_.current.xResolution;
    request.cardLengthInches = profile_.Value("MinADFScannedLengthmm", 1);
    const std::optional<LLDSheetLength> length = ReadSheetLength(request);
    if (!length)
        return FailScan(LLD_REGISTER_READ_FAILED);
    if (length->result == 2 && !continuousFeed_) {
        road_.jamMark = true;
        return FailScan(LLD_PAPER_JAM);
    }
    if (length->result != 0) {
        road_.pageEndKnown = true;
        road_.sheetLines = length->lines;
        road_.pageLines = length->lines;
        // Under continuous feeding the page is 5 mm shorter than the lines read for it.
        if (continuousFeed_) {
            const std::uint32_t tail = road_.current.xResolution * 50 / 254;
            road_.pageLines -= std::min(road_.pageLines, tail);
        }
    }
    return 1;
}

bool CLLDScanner::ReadSheetTail() {
    if (road_.pendingHalf >= 0) {
        if (!FinishFill(road_.pendingLines))
            return false;
        road_.pendingHalf = -1;
    }
    const std::uint32_t lines = DeviceLinesLeft();
    if (lines == 0)
        return true;
    const std::uint64_t bytes = std::uint64_t{lines} * road_.deviceLineBytes;
    const unsigned packet = registers_->PacketSize();
    const std::uint64_t size = (bytes + packet - 1) / packet * packet;
    if (size > kLargestSingleImage)
        return false;
    Pause(kTailSettle);
    if (!EnsureStream(static_cast<std::uint32_t>(bytes)))
        return false;
    road_.sheetTail.assign(static_cast<std::size_t>(size), 0);
    const std::uint32_t asked = registers_->StreamBytesExpected() == bytes
                                    ? static_cast<std::uint32_t>(size)
                                    : static_cast<std::uint32_t>(bytes);
    if (!registers_->ReadImageBlock(road_.sheetTail.data(), asked))
        return false;
    road_.deviceLinesRead += lines;
    return FinishFill(lines);
}

// One device line for the caller, in the caller's order: from the ring with staggering, else
// from the half. A flatbed line (`mirror`) arrives right to left and is turned round, each side
// in its own half for two sides, so that the front stays first.
void CLLDScanner::HandOutLine(std::uint8_t* out, std::uint32_t outBytes, bool mirror) {
    const LLDScanBlock& block = road_.current;
    const std::uint32_t pixels = block.pixels;
    const bool oneSide = !block.duplex;
    const bool partialBits =
        block.bitsPerPixel == 1 && oneSide && (pixels % 8 != 0 || road_.devicePixels % 8 != 0);
    if (mirror && partialBits) {
        HandOutTurnedBitLine(out, outBytes);
        return;
    }
    const std::uint32_t lineBytes = road_.deviceLineBytes;
    // The device line may hold more pixels than the caller's (its count rounded up); they
    // lie past the area's right edge, which a flatbed line, read right to left, starts with.
    const std::uint32_t lead = mirror && oneSide && lineBytes > outBytes ? lineBytes - outBytes : 0;
    if (mirror && !partialBits) {
        // Turned round as it is copied: one pass from the half or the ring.
        const std::uint8_t* line =
            road_.lineBuffer ? road_.lineBuffer->Contiguous(lineBytes) : CurrentHalfLine();
        if (line != nullptr) {
            const std::uint32_t sides = oneSide ? 1 : 2;
            const std::uint32_t side = outBytes / sides;
            bool turned = true;
            for (std::uint32_t k = 0; k < sides; ++k)
                turned =
                    MirrorCopyLine(std::span(out + k * side, side),
                                   std::span(line + lead + k * side, side), block.bitsPerPixel) &&
                    turned;
            if (turned) {
                if (road_.lineBuffer)
                    road_.lineBuffer->Read({}, lineBytes);
                ++road_.readyLine;
                return;
            }
        }
    }
    if (road_.lineBuffer) {
        if (lead != 0)
            road_.lineBuffer->Read({}, lead);
        road_.lineBuffer->Read(std::span(out, outBytes), lineBytes - lead - outBytes);
    } else {
        std::memcpy(out, CurrentHalfLine() + lead, outBytes);
    }
    ++road_.readyLine;
    // The caller's last byte keeps only the area's pixels.
    if (partialBits)
        ClearBitsPastPixels(std::span(out, outBytes), pixels);
    if (!mirror)
        return;
    if (oneSide) {
        MirrorLine(std::span(out, outBytes), block.bitsPerPixel);
    } else {
        MirrorLine(std::span(out, outBytes / 2), block.bitsPerPixel);
        MirrorLine(std::span(out + outBytes / 2, outBytes / 2), block.bitsPerPixel);
    }
}

// A flatbed 1-bit line whose pixels end inside a byte: the device line starts with its pixels
// past the area's right edge and ends with its padding bits; the caller's line is the area's
// pixels from its left, the bits past them zero.
void CLLDScanner::HandOutTurnedBitLine(std::uint8_t* out, std::uint32_t outBytes) {
    const std::uint32_t lineBytes = road_.deviceLineBytes;
    const std::uint8_t* line = nullptr;
    if (road_.lineBuffer) {
        road_.bitLine.resize(lineBytes);
        road_.lineBuffer->Read(road_.bitLine, 0);
        line = road_.bitLine.data();
    } else {
        line = CurrentHalfLine();
    }
    ++road_.readyLine;
    const std::uint32_t pixels = road_.current.pixels;
    const std::uint32_t extra = road_.devicePixels > pixels ? road_.devicePixels - pixels : 0;
    MirrorBitLine(std::span(out, outBytes), std::span(line, lineBytes), extra, pixels);
}

// One side of a two-sided device line from its pixel `skip` on (the back sensor's shift): whole
// bytes, or at 1 bit the area's pixels bit by bit with the bits past them zero.
void CLLDScanner::HandOutSide(std::uint8_t* out, std::uint32_t outBytes,
                              std::span<const std::uint8_t> half, std::uint32_t skip) const {
    const unsigned bits = road_.current.bitsPerPixel;
    if (bits == 1) {
        CopyBitPixels(std::span(out, outBytes), half, skip, road_.current.pixels);
        return;
    }
    const std::size_t offset = std::size_t{skip} * bits / 8;
    std::memcpy(out, half.data() + offset, std::min<std::size_t>(outBytes, half.size() - offset));
}

const std::uint8_t* CLLDScanner::CurrentHalfLine() const {
    return road_.halves.data() + std::size_t(road_.readyHalf) * road_.halfBytes +
           std::size_t(road_.readyLine) * road_.deviceLineBytes;
}

void CLLDScanner::PassOverLine() {
    if (road_.lineBuffer)
        road_.lineBuffer->Read({}, road_.deviceLineBytes);
    ++road_.readyLine;
}

int CLLDScanner::ReadLines(std::uint8_t* out, std::uint32_t lines, std::uint32_t outLineBytes,
                           std::uint32_t& handed) {
    handed = 0;
    if (!road_.running)
        return Fail(LLD_INVALID_PARAMETER);
    if (road_.startedByStartScan && TakeStopKeyDuringScan())
        return Fail(road_.current.flatbed ? LLD_STOP_SWITCH_FLATBED : LLD_STOP_SWITCH_FEEDER);
    if (road_.pageEnd) {
        status_ = LLD_END_OF_SHEET;
        return 1;
    }
    if (road_.firstRead) {
        if (const int prepared = PrepareFirstRead(lines); prepared != 1)
            return prepared;
    }
    const bool mirror = road_.current.flatbed && !calibrating_;
    const std::uint32_t deliverable =
        road_.current.flatbed
            ? (road_.current.skip75Lines ? road_.current.lines / 2 : road_.current.lines)
            : 0;
    while (handed < lines) {
        if (road_.pageEndKnown && road_.linesHanded >= road_.pageLines)
            break;
        if (road_.current.flatbed && road_.linesHanded >= deliverable)
            break;
        if (road_.readyHalf < 0 || road_.readyLine >= road_.readyLines) {
            if (const int taken = TakeNextHalf(); taken != 1)
                return taken;
            continue;
        }
        if (road_.current.skip75Lines && (road_.deviceLinesHandedOut++ & 1) == 0) {
            PassOverLine();
            continue;
        }
        std::uint8_t* line = out + std::size_t{handed} * outLineBytes;
        HandOutLine(line, outLineBytes, mirror);
        ++handed;
        ++road_.linesHanded;
    }
    const std::uint64_t given = std::uint64_t{handed} * road_.current.bytesPerLine;
    road_.bytesLeft -= std::min(road_.bytesLeft, given);
    const bool ended = (road_.pageEndKnown && road_.linesHanded >= road_.pageLines) ||
                       (road_.current.flatbed && road_.linesHanded >= deliverable);
    if (ended) {
        road_.pageEnd = true;
        status_ = LLD_END_OF_SHEET;
        if (continuousFeed_ && !road_.current.flatbed && !calibrating_ && !ReadSheetTail())
            return FailImageRead();
    } else {
        status_ = FB_NO_ERROR;
    }
    return 1;
}

int CLLDScanner::ReadScan(std::uint8_t* buffer, std::uint32_t length) {
    const std::uint32_t lineBytes = road_.running ? road_.current.bytesPerLine : 0;
    if (buffer == nullptr || lineBytes == 0 || length == 0 || length % lineBytes != 0)
        return Fail(LLD_INVALID_PARAMETER);
    // Each line is the first bytes of a device line (device lines can be longer).
    if (road_.deviceLineBytes < lineBytes && !road_.current.duplex)
        return Fail(LLD_INVALID_PARAMETER);
    std::uint32_t handed = 0;
    return ReadLines(buffer, length / lineBytes, std::min(lineBytes, road_.deviceLineBytes),
                     handed);
}

int CLLDScanner::DuplexReadScan(std::uint8_t* front, std::uint32_t length, std::uint8_t* back) {
    const std::uint32_t sideBytes = road_.running ? road_.current.bytesPerLine / 2 : 0;
    if (front == nullptr || back == nullptr || !road_.current.duplex || sideBytes == 0 ||
        length == 0 || length % sideBytes != 0)
        return Fail(LLD_INVALID_PARAMETER);
    const std::uint32_t lines = length / sideBytes;
    const std::uint32_t lineBytes = road_.deviceLineBytes;
    const std::size_t needed = std::size_t{lines} * lineBytes;
    if (road_.duplexLines.size() < needed)
        road_.duplexLines.resize(needed);
    const std::uint32_t first = road_.linesHanded;
    std::uint32_t handed = 0;
    const int read = ReadLines(road_.duplexLines.data(), lines, lineBytes, handed);
    if (read != 1)
        return read;
    const std::uint32_t halfLine = lineBytes / 2;
    int result = 1;
    for (std::uint32_t j = 0; j < handed; ++j) {
        const std::uint32_t index = first + j;
        const std::uint8_t* line = road_.duplexLines.data() + std::size_t{j} * lineBytes;
        if (index < road_.frontLeadLines)
            result = 2;
        else
            HandOutSide(front + std::size_t{j} * sideBytes, sideBytes, std::span(line, halfLine),
                        0);
        if (road_.pageEndKnown &&
            road_.pageLines - std::min(road_.pageLines, index) <= road_.frontLeadLines)
            result = 3;
        else
            HandOutSide(back + std::size_t{j} * sideBytes, sideBytes,
                        std::span(line + halfLine, halfLine), road_.trimPixels);
    }
    return result;
}

}  // namespace tovex::lld
