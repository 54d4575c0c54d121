// The page readers of the low-level layer: a batch on the control thread, per page the scanner
// started, the lines read one call each into rasters that go straight into the scan-image queue,
// the page cut or filled to its window, the double-feed length test, the per-page results and
// the test whether the batch goes on.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "LLDStatus.h"
#include "base/CheckedArithmetic.h"
#include "blocks/CQorMemoryBlock.h"
#include "lld/CQorVSLLD.h"
#include "lld/LLDErrorSense.h"
#include "trace/CQorTrace.h"

using tovex::base::TryMultiply;

namespace {

constexpr int kReaderRefused = -4996;
// DuplexReadScan: the front line, or the back line, was held back.
constexpr int kNoFrontLine = 2;
constexpr int kNoBackLine = 3;
// Size detection reads rasters of at least an inch: Y resolution × 100 / 254 lines.
constexpr DWORD kInchHundredths = 100;
constexpr DWORD kInchTenthsOfMm = 254;

CQorTrace& ReaderTrace() {
    return CQorTrace::Get();
}

DWORD LinesOf(const CQorImageRaster& raster) {
    return raster.IsEmpty() ? 0 : static_cast<DWORD>(std::max<LONG>(raster.Info().lHeight, 0));
}

// Keeps the first `lines` lines of the raster; none releases its storage.
bool KeepLines(CQorImageRaster& raster, DWORD lines) {
    if (lines == 0)
        return raster.SetSize(0);
    if (lines >= LinesOf(raster))
        return true;
    return raster.CropLines(0, static_cast<LONG>(lines));
}

// The sense of an error the layer keeps: a low-level status, or one of the layer's own.
void SenseOfPendingError(int error, CQorSenseData& sense) {
    constexpr int kNotConnectedDiagnostic = 3637;
    constexpr BYTE kDoubleFeedKey = 3;
    constexpr WORD kDoubleFeedSense = 0x8101;
    if (error == CQorVSLLD::kDoubleFeed) {
        sense.SetSenseKeyAndCode(kDoubleFeedKey, kDoubleFeedSense);
    } else if (error == CQorVSLLD::kFeederNotConnected) {
        sense.SetSenseKeyAndCode(kLLDDiagnosticSenseKey, kLLDDiagnosticSenseCode);
        sense.SetDiagnosticCode(kNotConnectedDiagnostic);
    } else if (error > 0 && error <= 0xFF) {
        BuildLLDErrorSense(static_cast<BYTE>(error), sense);
    } else {
        sense.SetSenseKeyAndCode(kLLDFallbackSenseKey, kLLDFallbackSenseCode);
    }
}

// A line of the adjusted front window: its pixels, samples and bits, and its packed bytes (0
// when the line is empty or too large).
struct LineShape {
    DWORD width = 0;
    DWORD samples = 0;
    DWORD bits = 0;
    DWORD bytes = 0;
};

LineShape LineShapeOf(CQorScanSettings& settings) {
    LineShape line;
    line.width = settings.PixelWidth(CQorScanSettings::ADJUSTED, 0);
    line.samples = settings.SamplesPerPixel(CQorScanSettings::ADJUSTED, 0);
    line.bits = settings.BitsPerSample(CQorScanSettings::ADJUSTED, 0);
    const auto lineBits = TryMultiply<DWORD>(line.width, line.samples, line.bits);
    if (lineBits && *lineBits != 0 && *lineBits <= 0xFFFFFFF0u)
        line.bytes = (*lineBits + 7) / 8;
    return line;
}

}  // namespace

// --- rasters ---

CQorImageRaster* CQorVSLLD::CreateImageRasterObject() {
    CQorScanSettings& settings = ScanSetting();
    const LineShape line = LineShapeOf(settings);
    if (line.bytes == 0)
        return nullptr;
    // A line larger than the transfer is still read, one a raster.
    DWORD lines = std::max<DWORD>(Information().dwMaximumTransfer / line.bytes, 1);
    if (settings.IsAutoSize(CQorScanSettings::PAGE_CURRENT)) {
        const DWORD inch = QorScale(settings.YResolution(CQorScanSettings::ADJUSTED, 0),
                                    kInchHundredths, kInchTenthsOfMm);
        lines = std::max(lines, inch);
    }
    return CreateImageRasterObject(lines, true);
}

CQorImageRaster* CQorVSLLD::CreateImageRasterObject(DWORD lines, bool forLineReads) {
    CQorScanSettings& settings = ScanSetting();
    const auto [width, samples, bits, lineBytes] = LineShapeOf(settings);
    if (lineBytes == 0 || lines == 0 ||
        lines > static_cast<DWORD>(CQorImageRaster::kMaximumImageSize)) {
        ReaderTrace().WriteLine("CreateImageEx failed");
        return nullptr;
    }
    const auto bytes = TryMultiply<DWORD>(lineBytes, lines);
    if (!bytes || *bytes > CQorImageRaster::kMaximumImageSize) {
        ReaderTrace().WriteLine("CreateImageEx failed");
        return nullptr;
    }
    ImageInfoRecord record{};
    record.lSize = sizeof record;
    record.lWidth = static_cast<LONG>(width);
    record.lHeight = static_cast<LONG>(lines);
    record.lSync = static_cast<LONG>(lineBytes);
    record.lBps = static_cast<LONG>(bits);
    record.lSpp = static_cast<LONG>(samples);
    record.lOrder = PIXEL_ORDER;
    record.lXResolution = static_cast<LONG>(settings.XResolution(CQorScanSettings::ADJUSTED, 0));
    record.lYResolution = static_cast<LONG>(settings.YResolution(CQorScanSettings::ADJUSTED, 0));
    auto raster = std::unique_ptr<CQorImageRaster>(new (std::nothrow) CQorImageRaster);
    bool sized = raster && raster->SetType(1);
    if (sized && forLineReads) {
        // Sized first without the zero fill, the record then fits the buffer as it is.
        CQorStore* store = raster->DetachStore();
        auto* block = dynamic_cast<CQorMemoryBlock*>(store);
        sized = block != nullptr && block->SetSizeForOverwrite(*bytes);
        raster->AttachStore(store);
    }
    if (!sized || !raster->SetImageInfo(record)) {
        ReaderTrace().WriteLine("CreateImageEx failed");
        return nullptr;
    }
    ReaderTrace().Trace(
        "%s : Width=%d, Height=%d, Sync=%d, Bps=%d, Spp=%d, XRes=%d, YRes=%d, Order=%d, "
        "Size=%d",
        "CreateImageRasterObject", static_cast<int>(record.lWidth),
        static_cast<int>(record.lHeight), static_cast<int>(record.lSync),
        static_cast<int>(record.lBps), static_cast<int>(record.lSpp),
        static_cast<int>(record.lXResolution), static_cast<int>(record.lYResolution),
        static_cast<int>(record.lOrder), static_cast<int>(*bytes));
    ReaderTrace().Trace("CreateImageSize = %d", static_cast<int>(*bytes));
    return raster.release();
}

// --- line reads ---

bool CQorVSLLD::LLDReadImage(CQorImageRaster& raster, bool& last) {
    last = false;
    BYTE* buffer = raster.IsEmpty() ? nullptr : raster.GetBuffer();
    const DWORD lineBytes = raster.LineBytes();
    if (buffer == nullptr || lineBytes == 0 || !m_LLD)
        return false;
    ReaderTrace().WriteLine("LLDReadImage start");
    const DWORD lines = LinesOf(raster);
    // The low-level driver hands out a flatbed page's last line with the end of the page; on
    // the feeder the read that tells the end may have written nothing.
    const bool endCarriesLine = ScanSetting().IsPlaten();
    for (DWORD line = 0; line < lines; ++line) {
        if (m_LLD->ReadScan(0, buffer + static_cast<std::size_t>(line) * lineBytes,
                            static_cast<int>(lineBytes)) == 0)
            return false;
        BYTE status = 0;
        if (m_LLD->GetScannerStatus(&status) == 0)
            return false;
        if (status == tovex::lld::LLD_END_OF_SHEET) {
            ReaderTrace().WriteLine("LLDReadImage last block");
            if (!KeepLines(raster, endCarriesLine ? line + 1 : line))
                return false;
            last = true;
            break;
        }
    }
    ReaderTrace().WriteLine("LLDReadImage end");
    return true;
}

bool CQorVSLLD::LLDDuplexReadImage(CQorImageRaster& front, CQorImageRaster& back, bool& last) {
    last = false;
    if (ScanSetting().IsPlaten() || front.IsEmpty() || back.IsEmpty() || !m_LLD)
        return false;
    ReaderTrace().WriteLine("LLDDuplexReadImage start");
    // The card path delivers the sides the other way round.
    const bool card = ScanSetting().IsBusinessCardChute();
    CQorImageRaster& first = card ? back : front;
    CQorImageRaster& second = card ? front : back;
    const DWORD lineBytes = first.LineBytes();
    BYTE* firstBuffer = first.GetBuffer();
    BYTE* secondBuffer = second.GetBuffer();
    if (lineBytes == 0 || lineBytes != second.LineBytes() || firstBuffer == nullptr ||
        secondBuffer == nullptr)
        return false;
    const DWORD lines = std::min(LinesOf(first), LinesOf(second));
    DWORD firstLines = 0;
    DWORD secondLines = 0;
    for (DWORD line = 0; line < lines; ++line) {
        const int result =
            m_LLD->DuplexReadScan(0, firstBuffer + static_cast<std::size_t>(firstLines) * lineBytes,
                                  static_cast<int>(lineBytes),
                                  secondBuffer + static_cast<std::size_t>(secondLines) * lineBytes);
        if (result == 0)
            return false;
        BYTE status = 0;
        if (m_LLD->GetScannerStatus(&status) == 0)
            return false;
        if (status == tovex::lld::LLD_END_OF_SHEET) {
            ReaderTrace().WriteLine("LLDDuplexReadImage last block");
            last = true;
            break;
        }
        if (result != kNoFrontLine)
            ++firstLines;
        if (result != kNoBackLine)
            ++secondLines;
    }
    if (!KeepLines(first, firstLines) || !KeepLines(second, secondLines))
        return false;
    ReaderTrace().WriteLine("LLDDuplexReadImage end");
    return true;
}

void CQorVSLLD::ReportFailedCall() {
    if (GetLLDErrorAndSendMessage() != 0)
        return;
    // A failure the driver gives no status for still ends the page, as an unknown error.
    CQorSenseData sense;
    sense.SetSenseKeyAndCode(kLLDFallbackSenseKey, kLLDFallbackSenseCode);
    SendErrorMessage(sense);
}

// --- page readers ---

bool CQorVSLLD::ReadPlatenPage() {
    DWORD rest = ScanSetting().PixelLength(CQorScanSettings::ADJUSTED, 0);
    while (rest != 0) {
        if (IsCancelRequested()) {
            Abort();
            return false;
        }
        std::unique_ptr<CQorImageRaster> raster(CreateImageRasterObject());
        if (!raster) {
            ReaderTrace().WriteLine("CreateImageRasterObject()==NULL error");
            SendMemoryError();
            return false;
        }
        if (rest < LinesOf(*raster) && !KeepLines(*raster, rest)) {
            SendMemoryError();
            return false;
        }
        bool last = false;
        if (!LLDReadImage(*raster, last)) {
            ReportFailedCall();
            return false;
        }
        const DWORD lines = LinesOf(*raster);
        if (lines != 0 && !ImageData(raster.release())) {
            ReaderTrace().WriteLine("Rusko Trace :ImageData(ImageRaster, isImageStart) error");
            SendMemoryError();
            return false;
        }
        if (last)
            break;
        rest -= std::min(rest, lines);
    }
    return true;
}

bool CQorVSLLD::CheckTooLong(DWORD lines, DWORD unit, DWORD resolution) {
    if (lines == 0)
        return false;
    m_pageLength.fetch_add(QorScale(lines, unit, resolution));
    const DWORD maximum = m_maxPageLength.load();
    if (maximum == 0 || m_pageLength.load() <= maximum)
        return false;
    ReportDoubleFeed();
    return true;
}

bool CQorVSLLD::CheckTooShort() {
    const DWORD minimum = m_minPageLength.load();
    if (minimum == 0 || m_pageLength.load() >= minimum)
        return false;
    ReportDoubleFeed();
    return true;
}

bool CQorVSLLD::QueueFiller(DWORD lines, bool back) {
    std::unique_ptr<CQorImageRaster> filler(CreateImageRasterObject(lines, false));
    if (!filler) {
        SendMemoryError();
        return false;
    }
    if (back) {
        m_backRasters.push_back(std::move(filler));
        return true;
    }
    if (!ImageData(filler.release())) {
        SendMemoryError();
        return false;
    }
    return true;
}

namespace {

// What one side of a feeder page has read: its skip lines left, the lines it delivered.
struct SideCount {
    DWORD skip = 0;
    DWORD delivered = 0;
};

// Drops skip lines, or cuts the raster so that the side does not pass `total` lines: the lines
// the raster still holds to deliver.
bool TakeSideLines(CQorImageRaster& raster, SideCount& side, DWORD total, bool autoSize,
                   DWORD& keep) {
    const DWORD lines = LinesOf(raster);
    keep = 0;
    if (side.skip != 0) {
        side.skip -= std::min(side.skip, lines);
        return true;
    }
    keep = autoSize ? lines : std::min(lines, total - std::min(total, side.delivered));
    side.delivered += keep;
    return keep == lines || KeepLines(raster, keep);
}

// What a feeder page takes from the settings for one side: the unit and resolution its lengths
// scale between, the window's length in lines, automatic size, and the lines it skips to the
// window's top.
struct PageSide {
    DWORD unit = 0;
    DWORD resolution = 0;
    DWORD total = 0;
    bool autoSize = false;
    DWORD skip = 0;
};

PageSide PageSideOf(CQorScanSettings& settings, int side) {
    PageSide page;
    page.unit = settings.UnitDivisor();
    page.resolution = settings.YResolution(CQorScanSettings::ADJUSTED, side);
    page.total = settings.PixelLength(CQorScanSettings::ADJUSTED, side);
    page.autoSize = settings.IsAutoSize(CQorScanSettings::PAGE_CURRENT);
    page.skip = QorScale(settings.Window(CQorScanSettings::ADJUSTED, side)
                             .GetDataContent(CQorWindowData::YAxisUpperLeft),
                         page.resolution, page.unit);
    return page;
}

}  // namespace

bool CQorVSLLD::ReadSimplexPage() {
    const auto [unit, resolution, total, autoSize, skip] = PageSideOf(ScanSetting(), 0);
    SideCount side;
    side.skip = skip;
    m_pageLength.store(0);
    for (;;) {
        if (IsCancelRequested()) {
            Abort();
            return false;
        }
        std::unique_ptr<CQorImageRaster> raster(CreateImageRasterObject());
        if (!raster) {
            ReaderTrace().WriteLine("CreateImageRasterObject()==NULL error");
            SendMemoryError();
            return false;
        }
        if (side.skip != 0 && side.skip < LinesOf(*raster) && !KeepLines(*raster, side.skip)) {
            SendMemoryError();
            return false;
        }
        bool last = false;
        if (!LLDReadImage(*raster, last)) {
            ReportFailedCall();
            return false;
        }
        if (CheckTooLong(LinesOf(*raster), unit, resolution))
            return false;
        DWORD keep = 0;
        if (!TakeSideLines(*raster, side, total, autoSize, keep)) {
            SendMemoryError();
            return false;
        }
        if (keep != 0 && !ImageData(raster.release())) {
            ReaderTrace().WriteLine("Rusko Trace :ImageData(ImageRaster, isImageStart) error");
            SendMemoryError();
            return false;
        }
        if (!last)
            continue;
        if (CheckTooShort())
            return false;
        if (autoSize || side.delivered >= total)
            return true;
        return QueueFiller(total - side.delivered, false);
    }
}

bool CQorVSLLD::ReadDuplexPage() {
    // Both sides take the front window's values.
    const auto [unit, resolution, total, autoSize, skip] = PageSideOf(ScanSetting(), 0);
    SideCount front;
    front.skip = skip;
    SideCount back = front;
    m_pageLength.store(0);
    m_backRasters.clear();
    for (;;) {
        if (IsCancelRequested()) {
            Abort();
            return false;
        }
        std::unique_ptr<CQorImageRaster> frontRaster(CreateImageRasterObject());
        std::unique_ptr<CQorImageRaster> backRaster(CreateImageRasterObject());
        if (!frontRaster || !backRaster) {
            ReaderTrace().WriteLine("CreateImageRasterObject()==NULL error");
            SendMemoryError();
            return false;
        }
        // While a side skips, both read no further than its end of the skip.
        DWORD step = LinesOf(*frontRaster);
        for (const DWORD left : {front.skip, back.skip})
            if (left != 0)
                step = std::min(step, left);
        if (!KeepLines(*frontRaster, step) || !KeepLines(*backRaster, step)) {
            SendMemoryError();
            return false;
        }
        bool last = false;
        if (!LLDDuplexReadImage(*frontRaster, *backRaster, last)) {
            ReportFailedCall();
            return false;
        }
        if (CheckTooLong(LinesOf(*frontRaster), unit, resolution))
            return false;
        DWORD keepFront = 0;
        DWORD keepBack = 0;
        if (!TakeSideLines(*frontRaster, front, total, autoSize, keepFront) ||
            !TakeSideLines(*backRaster, back, total, autoSize, keepBack)) {
            SendMemoryError();
            return false;
        }
        if (keepFront != 0 && !ImageData(frontRaster.release())) {
            ReaderTrace().WriteLine(
                "Rusko Trace :ImageData(ImageRaster_front, isImageStart) error");
            SendMemoryError();
            return false;
        }
        if (keepBack != 0)
            m_backRasters.push_back(std::move(backRaster));
        if (!last)
            continue;
        if (CheckTooShort())
            return false;
        // Each side is completed to the window on its own.
        if (!autoSize && front.delivered < total && !QueueFiller(total - front.delivered, false))
            return false;
        if (!autoSize && back.delivered < total && !QueueFiller(total - back.delivered, true))
            return false;
        if (!ImageDataEnd()) {
            ReaderTrace().WriteLine("Rusko Trace :ImageDataEnd(ImageRaster) error");
            SendMemoryError();
            return false;
        }
        if (!DuplexImageData()) {
            ReaderTrace().WriteLine("Rusko Trace :DuplexImageData error");
            SendMemoryError();
            return false;
        }
        return true;
    }
}

bool CQorVSLLD::ImageDataEnd() {
    if (!m_bImageStarted && !ImageDataStart())
        return false;
    ReaderTrace().WriteLine("m_qScanImage.Push(new CQorMsg(QOR_MSG_IMAGE_DONE))");
    if (!Push(new (std::nothrow) CQorMsg(QOR_MSG_IMAGE_DONE)))
        return false;
    m_bImageStarted = false;
    ReaderTrace().WriteLine("ImageDataEnd() end");
    return true;
}

bool CQorVSLLD::DuplexImageData() {
    if (m_backRasters.empty() || !ImageDataStart())
        return false;
    std::vector<std::unique_ptr<CQorImageRaster>> rasters;
    rasters.swap(m_backRasters);
    for (auto& raster : rasters) {
        if (!ImageData(raster.release()))
            return false;
    }
    return ImageDataEnd();
}

// --- the page and the batch ---

bool CQorVSLLD::InitializeScanImageThread() {
    ReaderTrace().WriteLine("CQorVSLLD::InitializeScanImageThread() start");
    if (!CQorVSScan::InitializeScanImageThread())
        return false;
    m_stopBatch.store(false);
    m_stopBizScan.store(false);
    // A key pressed before the batch is not the batch's.
    ClearPendingKeys();
    m_errorDisplay.reset();
    m_backRasters.clear();
    ReaderTrace().WriteLine("CQorVSLLD::InitializeScanImageThread() end");
    return true;
}

void CQorVSLLD::ReadImageProcess() {
    ReaderTrace().WriteLine("Rusko Trace :ReadImageProcess start");
    if (!BeforeReadPage())
        return;
    m_bImageStarted = false;
    BYTE direction[8] = {};
    if (!m_LLD || m_LLD->StartScanEx(direction) == 0)
        ReportFailedCall();
    const int pending = m_LLDScanningError.load();
    if (pending == 0 && !IsEnd()) {
        CQorScanSettings& settings = ScanSetting();
        const bool duplex = !settings.IsPlaten() && settings.IsDuplex();
        if (!settings.IsPlaten() && (m_stopBatch.exchange(false) || IsCancelRequested())) {
            // As the stop key: the low-level driver ends the batch at the next sheet.
            m_LLD->SetSwStopButton();
            m_stopBizScan.store(true);
        }
        bool read = false;
        if (settings.IsPlaten())
            read = ReadPlatenPage();
        else
            read = duplex ? ReadDuplexPage() : ReadSimplexPage();
        // The duplex reader ends both sides itself.
        if (read && !duplex && !ImageDataEnd()) {
            ReaderTrace().WriteLine("Rusko Trace :ImageDataEnd(ImageRaster) error");
            SendMemoryError();
        }
    } else if (pending != 0 && pending != tovex::lld::FB_STOP_BUTTON_PRESSED && !IsEnd()) {
        // An error already in force when the page began: the batch ends with it rather than
        // going on with pages that never come.
        CQorSenseData sense;
        SenseOfPendingError(pending, sense);
        SendErrorMessage(sense);
    }
    if (m_LLD && m_LLD->StopScanEx(direction) == 0 && !IsEnd())
        ReportFailedCall();
    PostReadImageProcess();
    ReaderTrace().WriteLine("Rusko Trace :ReadImageProcess end");
}

int CQorVSLLD::SendFrontPageResults() {
    return SendPageResult(CQorScanSettings::ADJUSTED, 0);
}

int CQorVSLLD::SendBackPageResults() {
    return SendPageResult(CQorScanSettings::ADJUSTED, 1);
}

int CQorVSLLD::SendPageResult(int set, int side) {
    auto queue = [this](WORD qualifier, int tag, CQorWindowData* window) {
        CQorReadCDB command;
        if (!command.BuildReadCDB(0x80, qualifier))
            return kReaderRefused;
        auto block = std::unique_ptr<CQorAreaData>(new (std::nothrow) CQorAreaData);
        if (!block || !block->SetSize(command.GetDataContent(CQorReadCDB::TransferLength)))
            return kReaderRefused;
        if (window != nullptr) {
            const int fields[][2] = {
                {CQorAreaData::UpperLeftX, CQorWindowData::XAxisUpperLeft},
                {CQorAreaData::UpperLeftY, CQorWindowData::YAxisUpperLeft},
                {CQorAreaData::Width, CQorWindowData::WindowWidth},
                {CQorAreaData::Length, CQorWindowData::WindowLength},
            };
            for (const auto& field : fields)
                if (!block->SetDataContent(field[0], window->GetDataContent(field[1])))
                    return kReaderRefused;
        }
        auto* message = new (std::nothrow) CQorTagPointerMsg(tag, block.get());
        if (message == nullptr)
            return kReaderRefused;
        block.release();
        return Push(message) ? 0 : kReaderRefused;
    };
    CQorScanSettings& settings = ScanSetting();
    if (settings.IsAutoSize(CQorScanSettings::PAGE_CURRENT)) {
        if (const int result = queue(0, QOR_AUTO_SIZE_RESULT, &settings.Window(set, side)))
            return result;
    }
    return queue(1, QOR_MARGIN_RESULT, nullptr);
}

bool CQorVSLLD::IsBatchEnd() {
    // A batch being torn down (an unload, Terminate) starts no further page: the next start
    // would pick a fresh sheet from the tray.
    return IsCancelRequested() || CheckFeederForNextPage() || CQorVSScan::IsBatchEnd();
}

// --- the batch on the control thread ---

void CQorVSLLD::DrainWhileBatchRuns() {
    for (;;) {
        const bool batch = m_batchRunning.load();
        const bool edit = IsEditThreadAlive();
        CQorMsg* message = nullptr;
        // The edit image thread takes the scan-image queue up to its batch end; what it passes
        // on is deleted here. Without it the scan-image queue itself is emptied.
        CQorMsgQueue& queue = edit ? EditedImageQueue() : ScanImageQueue();
        const bool took = queue.Pop(&message, batch || edit ? kDrainPollMs : 0);
        delete message;
        if (!batch && !edit && !took)
            break;
    }
    JoinScanThreads(INFINITE);
}

int CQorVSLLD::OnObjectPositionUnload(BYTE* block, DWORD commandLength) {
    // The batch is torn down at once: the reader stops at its next raster, and what the
    // pipeline holds goes, so that nothing stays blocked without a driver process.
    m_bCancel.store(1);
    if (m_batchRunning.load() && m_LLD)
        m_LLD->SetSwStopButton();
    DeleteDriverProcess();
    DrainWhileBatchRuns();
    const int result = ResetPageCounter(block, commandLength);
    m_bCancel.store(0);
    return result;
}

void CQorVSLLD::EndScanThread() {
    m_bCancel.store(1);
    DrainWhileBatchRuns();
}
