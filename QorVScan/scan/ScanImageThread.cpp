// The scan layer's two thread bodies, batch start, the page loop with its look-ahead semaphore,
// page framing with the raw dump, the generic reader and raster, the end of a batch, the page
// results and the three error reporters.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "base/CheckedArithmetic.h"
#include "processes/CQorEditProcesses.h"
#include "scan/CQorVSScan.h"
#include "settings/VSSettings.h"
#include "trace/CQorTrace.h"

using tovex::base::TryMultiply;

// Turns one scan batch into an ordered stream of messages on the scan-image queue, which the edit
// thread reads, filters and passes on to the edited-image queue. The stream opens with a batch
// start and a filter if there is one, carries framed pages made of raster bands and page results,
// and closes with a batch-done message. A semaphore limits how many pages the scan loop may start
// ahead, and the atomic end flag stops the loop after an error or a cancel. Push owns what it is
// given: it refuses null, so an unchecked nothrow new can be passed straight in, and frees a
// message that the queue refuses.
bool CQorVSScan::Push(CQorMsg* message) {
    if (message == nullptr)
        return false;
    if (ScanImageQueue().Push(message, INFINITE))
        return true;
    // The refused message is already gone when false is returned, so a caller must not touch or
    // delete it afterwards.
    delete message;
    return false;
}

// An exception must not leave a thread body, so whatever the page loop throws, including the
// bad_alloc of SendMemoryError, ends here as an error message with extra 0.
void CQorVSScan::ScanImageThread() {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("Rusko Trace :ScanImageThread(RUSKO) start");
    try {
        if (InitializeScanImageThread())
            ScanPage();
        // Runs even when the start failed or ScanPage returned false; only an exception skips it.
        FinishScanImageThread();
    } catch (...) {
        trace.WriteLine("ScanImagethread error : throw unknown error");
        auto* error = new (std::nothrow) CQorErrMsg;
        if (error != nullptr) {
            error->Sense().SetSenseKeyAndCode(7, 0x0100);
            error->SetExtra(0);
            Push(error);
        }
    }
    // Pushed on the normal path and after a caught exception alike, so the batch is closed behind
    // any error message already queued.
    if (Push(new (std::nothrow) CQorMsg(QOR_MSG_BATCH_DONE)))
        trace.WriteLine("Rusko Trace :ScanImageThread(RUSKO) end");
    else
        trace.WriteLine("error :m_qScanImage.Push(new CQorMsg(QOR_MSG_BATCH_DONE))");
}

void CQorVSScan::EditImageThread() {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("EditImageThread(MORAVIKE) start");
    // The choice is made once for the whole run, from the settings as they stand when this thread
    // starts. Both processes read the same input queue and write the same output queue.
    if (m_ScanSetting.IsDuplex() && m_ScanSetting.IsComplexed()) {
        trace.WriteLine("EditImageThread(MORAVIKE) complexed Image process");
        CQorEditComplexedImageProcess process(&ScanImageQueue(), &EditedImageQueue());
        process.Run();
    } else {
        CQorEditImageProcess process(&ScanImageQueue(), &EditedImageQueue());
        process.Run();
    }
    trace.WriteLine("EditImageThread(MORAVIKE) End");
}

bool CQorVSScan::InitializeScanImageThread() {
    CQorTrace& trace = CQorTrace::Get();
    // The end flag left by the previous batch must be cleared before ScanPage runs, or
    // ReadImageProcess would skip its sides and the loop would stop at once. The counter starts at
    // 1 because IsBatchEnd compares it with the limit after a page has been read.
    m_bEnd.store(0);
    m_dwPageCounter = 1;
    if (!Push(new (std::nothrow) CQorMsg(QOR_MSG_BATCH_START))) {
        trace.WriteLine("error :m_qScanImage.Push(new CQorMsg(QOR_MSG_BATCH_START))");
        return false;
    }
    // The filter follows the batch start and precedes the first page. Null from
    // CreateFilterObjectMsg is no failure here: no filter message is queued and the batch goes on.
    if (CQorMsg* filter = CreateFilterObjectMsg(); filter != nullptr && !Push(filter)) {
        trace.WriteLine("error :m_qScanImage.Push(CreateFilterObjectMsg())");
        return false;
    }
    return true;
}

CQorMsg* CQorVSScan::CreateFilterObjectMsg() {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("CreateFilterObjectMsg() start");
    CQorFilter* filter = CreateFilterObject();
    CQorMsg* message = nullptr;
    if (filter != nullptr) {
        message = new (std::nothrow) CQorTagPointerMsg(QOR_FILTER_OBJECT, filter);
        // The filter has no owner until a message carries it, so it is deleted when that message
        // could not be allocated.
        if (message == nullptr)
            delete filter;
    }
    trace.WriteLine("CreateFilterObjectMsg() end");
    return message;
}

// Reduces the received side setting to three kinds: 0 stays 0, 2 and 3 both become 2, and any
// other value becomes 1. ReadImageProcess reads side 0 for kind 0, side 1 for kind 1 and both
// sides for kind 2.
int CQorVSScan::ScanSideKind() {
    const DWORD side = m_ScanSetting.ScanSide(CQorScanSettings::PAGE_RECEIVED);
    if (side == 0)
        return 0;
    return side == 2 || side == 3 ? 2 : 1;
}

// Gives the semaphore's starting count, judged by the front window alone. Colour means three
// samples of at least 8 bits, and the larger of the two resolutions counts. Colour at 600 gives 1
// when the current side setting is 2 and 2 otherwise; colour at exactly 300 still gets 100,
// because the comparison is strict.
LONG CQorVSScan::PagesAhead() {
    const DWORD resolution = std::max(m_ScanSetting.XResolution(CQorScanSettings::ADJUSTED, 0),
                                      m_ScanSetting.YResolution(CQorScanSettings::ADJUSTED, 0));
    const bool colour = m_ScanSetting.BitsPerSample(CQorScanSettings::ADJUSTED, 0) >= 8 &&
                        m_ScanSetting.SamplesPerPixel(CQorScanSettings::ADJUSTED, 0) == 3;
    if (colour && resolution > 300)
        return m_ScanSetting.ScanSide(CQorScanSettings::PAGE_CURRENT) == 2 ? 1 : 2;
    return 100;
}

// Each page costs one count of the semaphore, taken before reading. With a look-ahead of 2, two
// pages start at once and the third waits until a count is released. A duplicate of the handle
// travels in the queue behind each page that has a successor. True means that the batch ended in
// order or that its end flag was set; false means that the loop itself could not go on.
bool CQorVSScan::ScanPage() {
    CQorTrace& trace = CQorTrace::Get();
    const LONG ahead = PagesAhead();
    // A look-ahead of 0 creates no semaphore, and the first pass then returns false just as it
    // does when creation fails.
    HANDLE semaphore = ahead != 0 ? CreateSemaphoreA(nullptr, ahead, ahead, nullptr) : nullptr;
    auto close = [&semaphore] {
        if (semaphore != nullptr)
            CloseHandle(semaphore);
        semaphore = nullptr;
    };
    for (;;) {
        trace.WriteLine("ScanPage pre WaitForSingleObject(semaphore)");
        if (semaphore == nullptr || WaitForSingleObject(semaphore, INFINITE) != WAIT_OBJECT_0) {
            close();
            return false;
        }
        trace.WriteLine("ScanPage start(semaphore)");
        ReadImageProcess();
        // Checked before the page results are sent: after a cancel or a read error the closing
        // message has been queued already, and the page has no results to follow.
        if (IsEnd()) {
            close();
            return true;
        }
        if (!SendPageResults()) {
            close();
            return false;
        }
        if (IsBatchEnd()) {
            close();
            return true;
        }
        HANDLE duplicate = nullptr;
        // The message gets a handle of its own, so closing the loop's handle at the end of the
        // batch leaves the semaphore alive for messages still in the queue. With
        // DUPLICATE_SAME_ACCESS the access argument is ignored.
        if (!DuplicateHandle(GetCurrentProcess(), semaphore, GetCurrentProcess(), &duplicate,
                             GENERIC_READ | GENERIC_WRITE, TRUE, DUPLICATE_SAME_ACCESS) ||
            duplicate == nullptr) {
            // The error code is read before close(), because CloseHandle may overwrite it.
            trace.Trace("error semaphoreMsg DuplicateHandle failed :GetLastError=%d",
                        static_cast<int>(GetLastError()));
            close();
            return false;
        }
        auto* message = new (std::nothrow) CQorSemaphoreMsg(duplicate);
        if (message == nullptr) {
            // No message took over the duplicate, so it is closed here besides the loop's own
            // handle.
            CloseHandle(duplicate);
            trace.WriteLine("semaphore DuplicateHandle failed");
            close();
            return false;
        }
        if (!Push(message)) {
            trace.WriteLine("error :m_qScanImage.Push(CreateFilterObjectMsg())");
            close();
            return false;
        }
    }
}

// Call this exactly once per page, since it also advances the counter. With a limit of 3 the
// counter goes 1, 2, 3 and the third call returns true. A limit of 0 means no limit and leaves the
// counter alone; such a batch ends through the end flag or a failure in the loop.
bool CQorVSScan::IsBatchEnd() {
    if (m_ScanSetting.IsPlaten() || m_ScanSetting.IsSingleFeed())
        return true;
    const DWORD limit = m_ScanSetting.BatchLimit();
    if (limit == 0)
        return false;
    if (m_dwPageCounter == limit)
        return true;
    ++m_dwPageCounter;
    return false;
}

bool CQorVSScan::ImageDataStart() {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("m_qScanImage.Push(new CQorImgMsg(QOR_MSG_IMAGE_START)");
    // The side tag goes ahead of the image start. The page counts as started only when both are
    // queued.
    if (!Push(new (std::nothrow) CQorTagLongMsg(QOR_TAG_SCAN_SIDE, ScanSideKind())) ||
        !Push(new (std::nothrow) CQorImgMsg(QOR_MSG_IMAGE_START))) {
        trace.WriteLine("m_qScanImage.Push(new CQorImgMsg(QOR_MSG_IMAGE_START) error");
        return false;
    }
    m_bImageStarted = true;
    // An empty name means no dump for this image. Otherwise the name is built from the start time,
    // so 09:05:07.042 gives RawScanImage09[h]05[m]07[s]0042[ms].dat, and all bands of the image
    // share it.
    m_RawDumpName[0] = '\0';
    if (qorvs::ReadSetting(qorvs::SettingsKey::General, "RawScanImage") != 0) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        std::snprintf(m_RawDumpName, sizeof m_RawDumpName,
                      "RawScanImage%02d[h]%02d[m]%02d[s]%04d[ms].dat", now.wHour, now.wMinute,
                      now.wSecond, now.wMilliseconds);
    }
    return true;
}

bool CQorVSScan::ImageData(CQorImageRaster* raster) {
    CQorTrace& trace = CQorTrace::Get();
    // Ownership passes in on entry, so the raster is freed on an early return as well. The first
    // band opens the image by itself; callers need no separate start.
    std::unique_ptr<CQorImageRaster> owned(raster);
    if (!m_bImageStarted && !ImageDataStart())
        return false;
    if (m_RawDumpName[0] != '\0')
        DumpRaster(m_RawDumpName, *owned);
    CQorAutoPtr<CQorImgMsg> message(new (std::nothrow) CQorImgMsg(QOR_MSG_IMAGE, owned.get()));
    if (message.Get() == nullptr) {
        trace.WriteLine("CQorAutoPtr<CQorImgMsg> ImgMsg(new CQorImgMsg(QOR_MSG_IMAGE)) error");
        return false;
    }
    // The raster is let go only once a message exists to carry it; had the allocation failed,
    // `owned` would still free it.
    owned.release();
    if (!ScanImageQueue().Push(message.Get(), INFINITE)) {
        trace.WriteLine("Rusko Trace :m_qScanImage.Push((CQorMsg *)ImgMsg.Detach()) error");
        return false;
    }
    message.Detach();
    return true;
}

bool CQorVSScan::ImageDataEnd(CQorImageRaster* raster) {
    CQorTrace& trace = CQorTrace::Get();
    std::unique_ptr<CQorImageRaster> owned(raster);
    // A side whose very first read already reports the page end still gets its start message, so
    // the done message below never stands alone.
    if (!m_bImageStarted && !ImageDataStart())
        return false;
    DWORD residue = 0;
    {
        auto lock = LockScannerSense();
        // The information bytes of the sense data say how much of the last request was not filled.
        // The scanner lock is held just for this read.
        residue = m_RequestSense[SCANNER].GetDataContent(CQorSenseData::dwInformationBytes);
    }
    // The last band is cut to what arrived, in whole lines. A band of 59520 bytes with a residue
    // of 22320 keeps 37200, which is 5 lines of 7440. If less than one line remains, or the
    // residue covers the whole band, no band is sent, but the image is still closed.
    if (owned && residue < owned->GetSize()) {
        DWORD kept = owned->GetSize() - residue;
        const DWORD lineBytes = owned->LineBytes();
        bool sent = true;
        if (lineBytes != 0) {
            const auto lines = static_cast<LONG>(kept / lineBytes);
            sent = lines > 0 && owned->CropLines(0, lines);
        } else {
            sent = owned->SetSize(kept);
        }
        if (sent && !ImageData(owned.release()))
            return false;
    }
    trace.WriteLine("m_qScanImage.Push(new CQorMsg(QOR_MSG_IMAGE_DONE))");
    if (!Push(new (std::nothrow) CQorMsg(QOR_MSG_IMAGE_DONE)))
        return false;
    m_bImageStarted = false;
    trace.WriteLine("ImageDataEnd() end");
    return true;
}

CQorImageRaster* CQorVSScan::CreateImageRasterObject() {
    const int side = m_nReadingSide;
    const DWORD width = m_ScanSetting.PixelWidth(CQorScanSettings::ADJUSTED, side);
    const DWORD bits = m_ScanSetting.BitsPerPixel(CQorScanSettings::ADJUSTED, side);
    const DWORD samples = m_ScanSetting.SamplesPerPixel(CQorScanSettings::ADJUSTED, side);
    const auto lineBits = TryMultiply<DWORD>(bits, width);
    // The ceiling leaves room for the 15 added below, which would otherwise wrap a DWORD.
    if (!lineBits || *lineBits > 0xFFFFFF00u)
        return nullptr;
    // Rounds a line up to an even number of bytes: 2481 bits give 2496 / 8 = 312, and 2479 bits
    // give 311, which the mask lowers to 310.
    const DWORD lineBytes = (*lineBits + 15) / 8 & ~1u;
    const DWORD maximum = Information().dwMaximumTransfer;
    if (lineBytes == 0 || lineBytes > maximum)
        return nullptr;
    const auto perRead = TryMultiply<DWORD>(lineBytes, samples);
    if (!perRead || *perRead == 0)
        return nullptr;
    // With a maximum transfer of 65536, lines of 7440 bytes and 3 samples, this gives 65536 /
    // 22320 = 2, times 10 = 20 lines. The transfer limit below allows only 8, so the band has 8
    // lines.
    const auto tenReads = TryMultiply<DWORD>(std::max<DWORD>(maximum / *perRead, 1), 10);
    if (!tenReads || *tenReads > 0x7FFFFFFF)
        return nullptr;
    // A band holds at most the whole lines of one maximum transfer, as the model's bands do:
    // ten reads' worth made a grey A4 page one band, so the scan thread, the filters and the
    // delivery took turns instead of working on neighbouring bands at once.
    const auto lines = std::min<DWORD>(*tenReads, std::max<DWORD>(maximum / lineBytes, 1));
    ImageInfoRecord record{};
    record.lSize = sizeof record;
    record.lWidth = static_cast<LONG>(width);
    record.lHeight = static_cast<LONG>(lines);
    record.lSync = static_cast<LONG>(lineBytes);
    record.lBps = static_cast<LONG>(m_ScanSetting.BitsPerSample(CQorScanSettings::ADJUSTED, side));
    record.lSpp = static_cast<LONG>(samples);
    record.lOrder = PIXEL_ORDER;
    record.lXResolution =
        static_cast<LONG>(m_ScanSetting.XResolution(CQorScanSettings::ADJUSTED, side));
    record.lYResolution =
        static_cast<LONG>(m_ScanSetting.YResolution(CQorScanSettings::ADJUSTED, side));
    auto raster = std::unique_ptr<CQorImageRaster>(new (std::nothrow) CQorImageRaster);
    if (!raster || !raster->SetType(1))
        return nullptr;
    // The host's reads write every byte of the band (what a short last read leaves is cut
    // off), so its buffer is not zero-filled first; the record then fits it without a new one.
    const auto bytes = TryMultiply<DWORD>(lineBytes, lines);
    // The store is detached to size it as a memory block and must be attached again before any
    // return, so that the raster owns it on the failure path too.
    CQorStore* store = raster->DetachStore();
    auto* block = dynamic_cast<CQorMemoryBlock*>(store);
    const bool sized = block != nullptr && bytes && block->SetSizeForOverwrite(*bytes);
    raster->AttachStore(store);
    if (!sized || !raster->SetImageInfo(record))
        return nullptr;
    return raster.release();
}

void CQorVSScan::ReadImageProcess() {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("Rusko Trace :ReadImageProcess start");
    // Both sides of a duplex sheet are read here, the front first.
    const int kind = ScanSideKind();
    const int firstSide = kind == 1 ? 1 : 0;
    const int lastSide = kind == 2 ? 1 : firstSide;
    // The end flag is tested before each side, so an error on the front keeps the back from being
    // read.
    for (int side = firstSide; side <= lastSide && !IsEnd(); ++side) {
        m_nReadingSide = side;
        m_bImageStarted = false;
        for (;;) {
            // A cancel is noticed between two bands, not during a host read. The throw leads to
            // the catch in ScanImageThread when even the abort message cannot be queued.
            if (IsCancelRequested()) {
                SetEnd();
                if (!Push(new (std::nothrow) CQorMsg(QOR_MSG_ABORT))) {
                    trace.WriteLine("m_qScanImage.Push(new CQorMsg(QOR_MSG_ABORT)) error");
                    throw std::bad_alloc();
                }
                trace.WriteLine("Rusko Trace :ReadImageProcess end");
                return;
            }
            std::unique_ptr<CQorImageRaster> raster(CreateImageRasterObject());
            if (!raster) {
                trace.WriteLine("CreateImageRasterObject()==NULL error");
                SendMemoryError();
                return;
            }
            // The host writes straight into the raster's own memory, without a copy. The store
            // goes back before the result is examined, because each path below uses or frees the
            // raster.
            CQorStore* store = raster->DetachStore();
            auto* block = dynamic_cast<CQorMemoryBlock*>(store);
            const int result =
                block != nullptr ? ReadImageFromHost(*block) : VS_RESULT_OUT_OF_MEMORY;
            raster->AttachStore(store);
            if (result == 0) {
                if (!ImageData(raster.release())) {
                    SendMemoryError();
                    return;
                }
                continue;
            }
            bool pageEnd = false;
            {
                auto lock = LockScannerSense();
                // A nonzero result is not yet an error: with ILI set it marks the end of this
                // side, and the raster holds its last, perhaps short, band.
                pageEnd = m_RequestSense[SCANNER].GetDataContent(CQorSenseData::ILI) != 0;
            }
            if (pageEnd) {
                if (!ImageDataEnd(raster.release()))
                    SendMemoryError();
                break;
            }
            ScannerError();
            trace.WriteLine("Rusko Trace :ReadImageProcess end");
            return;
        }
    }
    trace.WriteLine("Rusko Trace :ReadImageProcess end");
}

int CQorVSScan::PushResultCopy(CQorAreaData& kept, int tag) {
    auto* copy = new (std::nothrow) CQorAreaData;
    if (copy == nullptr || !copy->Assign(kept)) {
        delete copy;
        return VS_RESULT_OUT_OF_MEMORY;
    }
    // The message carries a copy, so `kept` stays with the scan layer and can be sent again for
    // the back.
    return Push(new (std::nothrow) CQorTagPointerMsg(tag, copy)) ? 0 : VS_RESULT_OUT_OF_MEMORY;
}

int CQorVSScan::SendFrontPageResults() {
    auto read = [this](WORD qualifier, CQorAreaData& kept, int tag) {
        CQorReadCDB command;
        if (!command.BuildReadCDB(0x80, qualifier))
            return VS_RESULT_NOT_SUPPORTED;
        const DWORD length = command.GetDataContent(CQorReadCDB::TransferLength);
        BYTE answer[16] = {};
        // The request is passed on as built, but at most 16 bytes are taken, the size of `answer`.
        // The same bound is used when the result is kept.
        const int result = ExecHostRead(command.GetBuffer(), answer, std::min<DWORD>(length, 16));
        if (result != 0)
            return result;
        if (!kept.Assign(answer, std::min<DWORD>(length, 16)))
            return VS_RESULT_OUT_OF_MEMORY;
        return PushResultCopy(kept, tag);
    };
    // The size result, when automatic size is on, goes ahead of the margin result. Both stay in
    // members for SendBackPageResults, which must therefore run after this.
    if (m_ScanSetting.IsAutoSize(CQorScanSettings::PAGE_CURRENT)) {
        if (const int result = read(0, m_SizeDetectResult, QOR_AUTO_SIZE_RESULT))
            return result;
    }
    return read(1, m_MarginResult, QOR_MARGIN_RESULT);
}

int CQorVSScan::SendBackPageResults() {
    // The front's results again; a result the front did not get is missing.
    auto resend = [this](CQorAreaData& kept, int tag) {
        return kept.GetSize() == 0 ? VS_RESULT_OUT_OF_MEMORY : PushResultCopy(kept, tag);
    };
    if (m_ScanSetting.IsAutoSize(CQorScanSettings::PAGE_CURRENT)) {
        if (const int result = resend(m_SizeDetectResult, QOR_AUTO_SIZE_RESULT))
            return result;
    }
    return resend(m_MarginResult, QOR_MARGIN_RESULT);
}

bool CQorVSScan::SendPageResults() {
    try {
        if (const int result = SendFrontPageResults())
            throw result;
        // In this mode one page carries results for two sides: the front's, a next-information
        // message, the same results again for the back, and a next-page message.
        if (m_ScanSetting.IsComplexedDuplexMode()) {
            if (!Push(new (std::nothrow) CQorMsg(QOR_MSG_NEXT_INFORMATION)))
                throw VS_RESULT_OUT_OF_MEMORY;
            if (const int result = SendBackPageResults())
                throw result;
            if (!Push(new (std::nothrow) CQorMsg(QOR_MSG_NEXT_PAGE)))
                throw VS_RESULT_OUT_OF_MEMORY;
        }
        return true;
    } catch (int) {
        // The thrown code only leads here and is dropped; the error message is built from the
        // scanner's sense data.
        return ScannerError();
    }
}

bool CQorVSScan::ScannerError() {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("ScannerError() start");
    // The flag is set before anything can fail, so reading stops even when the error message
    // cannot be allocated or queued.
    SetEnd();
    auto* error = new (std::nothrow) CQorErrMsg;
    if (error == nullptr)
        return false;
    trace.WriteLine("errMsg->SetSenseData(m_RequestSense[SCANNER])");
    {
        // The sense buffer and the diagnostic code are copied under one lock, so they belong to
        // the same error. The lock is released before the push, which may wait.
        auto lock = LockScannerSense();
        error->Sense().AssignSense(m_RequestSense[SCANNER].GetBuffer(),
                                   m_RequestSense[SCANNER].GetSize());
        error->SetExtra(m_RequestSense[SCANNER].GetDiagnosticCode());
    }
    trace.WriteLine("m_qScanImage.Push((CQorMsg *)errMsg.Detach())");
    if (!Push(error)) {
        trace.WriteLine("m_qScanImage.Push((CQorMsg *)errMsg.Detach()) in ScannerError() :error");
        return false;
    }
    trace.WriteLine("ScannerError() end");
    return true;
}

// Throws bad_alloc when the report itself cannot be delivered, unlike ScannerError, which returns
// false; a caller on the scan thread relies on the catch in ScanImageThread.
void CQorVSScan::SendMemoryError() {
    CQorTrace::Get().WriteLine("SendMemoryError start");
    SetEnd();
    auto* error = new (std::nothrow) CQorErrMsg;
    if (error == nullptr)
        throw std::bad_alloc();
    error->Sense().SetSenseKeyAndCode(5, 0x5500);
    error->SetExtra(0);
    if (!Push(error))
        throw std::bad_alloc();
}

// Reports the caller's sense data instead of the scanner's and takes no lock, so the caller must
// keep `sense` unchanged during the call.
void CQorVSScan::SendErrorMessage(CQorSenseData& sense) {
    CQorTrace::Get().WriteLine("SendErrorMessage start");
    SetEnd();
    auto* error = new (std::nothrow) CQorErrMsg;
    if (error == nullptr)
        throw std::bad_alloc();
    error->Sense().AssignSense(sense.GetBuffer(), sense.GetSize());
    error->SetExtra(sense.GetDiagnosticCode());
    if (!Push(error))
        throw std::bad_alloc();
}

void CQorVSScan::Abort() {
    SetEnd();
    Push(new (std::nothrow) CQorMsg(QOR_MSG_ABORT));
}
