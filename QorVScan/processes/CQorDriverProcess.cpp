// The driver process: storing bands, the page and kept images, READ of image data and of the
// size results, waiting for an image, RESCAN, DISCARD and the abort.
#include "processes/CQorDriverProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "QorVSTarsin.h"
#include "commands/CQorVirtualScan.h"
#include "settings/VSSettings.h"
#include "trace/CQorTrace.h"

// Collects the messages of the stage before it into rasters and serves its callers' reads from
// them. The read and wait methods run ProcessMessage in a loop on the calling thread, and the
// handlers it reaches fill the rasters and set the flags that end the loop. Without re-sampling,
// bands go straight to m_PageRaster and OnImageDone marks the page complete. With it, bands gather
// per side in m_LineStore and m_KeptImage, and Rescan puts the re-sampled lines into m_PageRaster,
// so Rescan has to come before ReadImage.
CQorDriverProcess::CQorDriverProcess(CQorMsgQueue* input, CQorScanSettings* settings,
                                     CQorSenseData* sense, CQorFilter* resamplingFilter,
                                     CQorVirtualScan* scan)
    : CQorProcess(input, nullptr),
      m_ScanSetting(settings),
      m_pSense(sense),
      m_ResamplingFilter(resamplingFilter),
      m_pScan(scan) {
    // The base is constructed before m_Discard exists, so it is given null and the pointer is set
    // here. Messages handed to PassOn then end in the discard queue, as no stage follows.
    m_PushQueue = &m_Discard;
    m_PageRaster.SetType(2);
    m_PageRaster.SetTypeLocked(true);
    for (int side = 0; side < 2; ++side) {
        m_KeptImage[side].SetType(2);
        m_LineStore[side].SetType(2);
    }
}

CQorDriverProcess::~CQorDriverProcess() = default;

// Hands the code back unchanged, so a caller can notify the scan object and return in one
// statement.
int CQorDriverProcess::Reported(int code) {
    if (m_pScan != nullptr)
        m_pScan->NotifyError(code);
    return code;
}

void CQorDriverProcess::SetSense(DWORD ili, DWORD key, WORD code) {
    m_pSense->SetSenseKeyAndCode(key, code);
    m_pSense->SetDataContent(CQorSenseData::ILI, ili);
}

void CQorDriverProcess::OnImageStart(CQorMsg* message) {
    for (int side = 0; side < 2; ++side) {
        if (m_LineStore[side].GetType() == 0)
            m_LineStore[side].SetType(2);
        if (m_KeptImage[side].GetType() == 0)
            m_KeptImage[side].SetType(2);
    }
    CQorProcess::OnImageStart(message);
}

void CQorDriverProcess::OnImageData(CQorMsg* message) {
    auto* image = static_cast<CQorImgMsg*>(message);
    // The band is taken out of the message and owned here from now on; it is deleted below whether
    // or not it could be stored.
    CQorImageRaster* band = image->Raster().Detach();
    image->Raster().Assign(nullptr);
    CQorTrace& trace = CQorTrace::Get();
    bool stored = true;
    if (band != nullptr) {
        if (IsResampling()) {
            if (m_ScanSetting->IsComplexedDuplexImageScanner() && m_ScanSetting->IsDuplex() &&
                !m_ScanSetting->IsComplexedDuplexMode()) {
                // `stored` stays true on this path: the band is dropped with a trace line and no
                // error is raised.
                trace.WriteLine(
                    "CQorDriverProcess::OnImageData m_ScanSetting.IsComplexedDuplexImageScanner() "
                    "Failed");
            } else {
                const int side = m_nScanSide != 0 ? 1 : 0;
                if (side == 1)
                    band->Seek(0, 0);
                const LONG lines = band->Info().lHeight;
                stored = m_LineStore[side].Append(*band);
                trace.Trace("resampling trace : side = %s, length = %d",
                            side == 0 ? "Front" : "Back", static_cast<int>(lines));
            }
        } else {
            stored = m_PageRaster.Append(*band);
        }
        delete band;
    }
    if (!stored) {
        trace.WriteLine("CQorDriverProcess::OnImageData memory error");
        // The flag ends the waiting loops of the read methods, which then answer check condition
        // with the sense set here.
        m_bErrorReceived = 1;
        SetSense(0, 5, 0x5500);
    }
    delete message;
}

void CQorDriverProcess::OnImageDone(CQorMsg* message) {
    if (IsResampling()) {
        const int side = m_nScanSide != 0 ? 1 : 0;
        // The line store can be empty at this point, because ReceiveResamplingImage moves front
        // lines to the kept image band by band.
        if (!m_LineStore[side].IsEmpty()) {
            m_KeptImage[side].Move(m_LineStore[side]);
            m_LineStore[side].SetType(2);
        }
        // Lines a re-sampling read already moved over belong to the image as well.
        if (!m_KeptImage[side].IsEmpty())
            m_bKeptComplete[side] = 1;
    } else {
        // Set only without re-sampling. With it, the page becomes complete when re-sampled lines
        // have been put into m_PageRaster.
        m_bPageComplete = 1;
    }
    // Both results belong to the page that just ended. Dropping them makes the next ReadResult
    // wait for those of the following page.
    m_AutoSizeResult.Assign(nullptr);
    m_MarginResult.Assign(nullptr);
    delete message;
}

// Unread page bytes and both kept images end with the batch, so a later Rescan finds no complete
// side.
void CQorDriverProcess::OnBatchDone(CQorMsg* message) {
    if (!m_PageRaster.SetSize(0))
        CQorTrace::Get().WriteLine("error : CQorDriverProcess::OnBatchDone(CQorMsg *pMsg)");
    for (int side = 0; side < 2; ++side) {
        m_KeptImage[side].SetSize(0);
        m_bKeptComplete[side] = 0;
    }
    CQorProcess::OnBatchDone(message);
}

void CQorDriverProcess::OnError(CQorMsg* message) {
    auto* error = static_cast<CQorErrMsg*>(message);
    // The sense bytes and the diagnostic code are copied out first, since PassOn gives the message
    // away.
    m_pSense->AssignSense(error->Sense().GetBuffer(), error->Sense().GetSize());
    m_pSense->SetDiagnosticCode(error->GetExtra());
    PassOn(message);
}

// The base would pass this message on; here nothing needs it, so it ends.
void CQorDriverProcess::OnNextInformation(CQorMsg* message) {
    delete message;
}

void CQorDriverProcess::OnPointer(CQorMsg* message) {
    auto* pointer = static_cast<CQorTagPointerMsg*>(message);
    const int tag = pointer->GetTagId();
    if (tag == QOR_AUTO_SIZE_RESULT || tag == QOR_MARGIN_RESULT) {
        // The object is detached before the message goes to PassOn, so it stays alive in the
        // member until the page ends or the batch is aborted.
        CQorTagObject* object = pointer->Object().Detach();
        pointer->Object().Assign(nullptr);
        (tag == QOR_AUTO_SIZE_RESULT ? m_AutoSizeResult : m_MarginResult).Assign(object);
    }
    PassOn(message);
}

void CQorDriverProcess::OnTagLong(CQorMsg* message) {
    auto* tag = static_cast<CQorTagLongMsg*>(message);
    if (tag->GetTagId() != QOR_TAG_SCAN_SIDE) {
        PassOn(message);
        return;
    }
    // Other values leave the side as it was; the message is consumed either way.
    if (tag->GetValue() == 0 || tag->GetValue() == 1)
        m_nScanSide = static_cast<int>(tag->GetValue());
    delete message;
}

int CQorDriverProcess::ReadImage(BYTE* buffer, DWORD length) {
    const int side = m_nScanSide != 0 ? 1 : 0;
    // With re-sampling both flags are needed: the side's kept image is whole and its re-sampled
    // form is in the page raster. After OnImageDone alone only the first holds, so a read before
    // Rescan is refused.
    if (!IsResampling() || (m_bKeptComplete[side] != 0 && m_bPageComplete != 0))
        return RawReadImage(buffer, length);
    SetSense(0, 5, 0x2C00);
    return VS_RESULT_CHECK_CONDITION;
}

DWORD CQorDriverProcess::PageBytes() const {
    // A consuming read frees the blocks it has passed; the position marks what is taken.
    return m_PageRaster.GetSize() - std::min(m_PageRaster.Tell(), m_PageRaster.GetSize());
}

// Pulls messages until enough bytes are there, the page or batch ends, or an error comes in. For a
// page of 8192 bytes read in steps of 4096, two reads return 0; the third finds nothing, reports
// 4096 missing bytes and clears the page-complete flag.
int CQorDriverProcess::RawReadImage(BYTE* buffer, DWORD length) {
    while (PageBytes() < length) {
        if (m_bErrorReceived != 0)
            return VS_RESULT_CHECK_CONDITION;
        if (m_bBatchDone != 0 || m_bPageComplete != 0)
            break;
        ProcessMessage();
    }
    // Checked again after the loop, so an error wins even when enough bytes are already stored.
    if (m_bErrorReceived != 0)
        return VS_RESULT_CHECK_CONDITION;
    // An ended batch is an error only when no bytes are left; remaining bytes are still delivered
    // first.
    if (m_bBatchDone != 0 && PageBytes() == 0) {
        CQorTrace::Get().WriteLine("CQorDriverProcess::raw_ReadImage ---> IsEnd() error");
        SetSense(0, 5, 0x2C00);
        return VS_RESULT_CHECK_CONDITION;
    }
    // Never more than the caller's buffer: the smaller of what was asked and what is there.
    const DWORD served = std::min(length, PageBytes());
    DWORD delivered = 0;
    if (served > 0 && buffer != nullptr)
        delivered = m_PageRaster.ConsumingRead(buffer, served);
    const bool drained = PageBytes() == 0;
    if (drained)
        m_PageRaster.SetSize(0);
    // Only a short read closes the page. When the last bytes fill the request exactly, the flag
    // stays set, so that the next read reports the end instead of waiting for messages of the next
    // page.
    if (drained && delivered != length)
        m_bPageComplete = 0;
    if (delivered == length)
        return 0;
    // A request for 4096 bytes that finds 1000 delivers those, sets ILI and reports 3096 as the
    // missing count.
    if (!m_pSense->SetSenseKeyAndCode(0, 0) || !m_pSense->SetDataContent(CQorSenseData::ILI, 1) ||
        !m_pSense->SetDataContent(CQorSenseData::dwInformationBytes, length - delivered))
        return VS_RESULT_NOT_SUPPORTED;
    return Reported(VS_RESULT_CHECK_CONDITION);
}

// `result` refers to the member itself, so objects stored by OnPointer during the loop become
// visible here. The margin result is required in both modes, because the auto-size position is
// corrected by it.
int CQorDriverProcess::ReadResult(CQorAutoPtr<CQorTagObject>& result, bool needAutoSize,
                                  BYTE* buffer, DWORD length) {
    while (m_MarginResult.Get() == nullptr || (needAutoSize && m_AutoSizeResult.Get() == nullptr)) {
        if (m_bErrorReceived != 0)
            return Reported(VS_RESULT_CHECK_CONDITION);
        if (m_bBatchDone != 0) {
            // The batch ended without delivering the result, so waiting longer would not help.
            SetSense(0, 3, 0x3A00);
            return Reported(VS_RESULT_CHECK_CONDITION);
        }
        ProcessMessage();
    }
    auto* margin = dynamic_cast<CQorAreaData*>(m_MarginResult.Get());
    auto* block = dynamic_cast<CQorAreaData*>(result.Get());
    if (margin == nullptr || block == nullptr)
        return VS_RESULT_NOT_SUPPORTED;
    if (needAutoSize) {
        const auto marginY = static_cast<LONG>(margin->GetDataContent(CQorAreaData::UpperLeftY));
        // The origin takes the distance without its sign: margins of -120 and 120 both give 120.
        m_ScanSetting->SetYOrigin(std::abs(marginY));
        const DWORD y = block->GetDataContent(CQorAreaData::UpperLeftY);
        block->SetDataContent(CQorAreaData::UpperLeftY, y - static_cast<DWORD>(marginY));
    }
    // The smaller of the request and the block limits the copy, so neither buffer is overrun.
    const DWORD copied = std::min(length, block->GetSize());
    if (copied > 0 && buffer != nullptr)
        std::memcpy(buffer, block->GetBuffer(), copied);
    return 0;
}

int CQorDriverProcess::ReadAutoSizeResult(BYTE* buffer, DWORD length) {
    // With automatic size off there is no result to wait for; the caller gets zeros and success at
    // once.
    if (!m_ScanSetting->IsAutoSize(CQorScanSettings::PAGE_RECEIVED)) {
        if (buffer != nullptr && length > 0)
            std::memset(buffer, 0, length);
        return 0;
    }
    return ReadResult(m_AutoSizeResult, true, buffer, length);
}

int CQorDriverProcess::ReadMarginResult(BYTE* buffer, DWORD length) {
    return ReadResult(m_MarginResult, false, buffer, length);
}

// Returns 0 as soon as an image has begun or some of it is stored, not when it is complete.
int CQorDriverProcess::WaitForImage() {
    if (m_bPageComplete != 0)
        return 0;
    for (;;) {
        // Tested before the error and batch flags, so an image already held is still announced
        // after either is set.
        if (PageBytes() != 0 || !m_KeptImage[0].IsEmpty() || !m_KeptImage[1].IsEmpty())
            return 0;
        if (m_bErrorReceived != 0)
            return Reported(VS_RESULT_CHECK_CONDITION);
        if (m_bBatchDone != 0)
            return Reported(-5000);
        if (ProcessMessage() == QOR_MSG_IMAGE_START)
            return 0;
    }
}

bool CQorDriverProcess::IsKeptImageComplete() {
    return m_bKeptComplete[m_nScanSide != 0 ? 1 : 0] != 0;
}

int CQorDriverProcess::Rescan() {
    // Without re-sampling no image is kept: there is nothing to deliver again.
    if (!IsResampling())
        return VS_RESULT_OUT_OF_MEMORY;
    // Emptied first, since the re-sampled lines are appended and would otherwise follow leftovers
    // of an earlier read.
    if (!m_PageRaster.SetSize(0))
        return VS_RESULT_NOT_SUPPORTED;
    const int side = m_ScanSetting->RescanSide() != 0 ? 1 : 0;
    // ReceiveResamplingImage and ReadImage take the side from this member.
    m_nScanSide = side;
    CQorTrace& trace = CQorTrace::Get();
    // The side is still arriving, so it is re-sampled while it is received. Otherwise the kept
    // image is re-sampled in one go below.
    if (m_bKeptComplete[side] == 0) {
        const int result = ReceiveResamplingImage();
        if (result != 0)
            trace.WriteLine("error :ReceiveResamplingImage Failed");
        return result;
    }
    if (m_ResamplingFilter.Get() == nullptr)
        return VS_RESULT_OUT_OF_MEMORY;
    // A setting above 0 turns on the dumps and numbers them. With 105 both names carry [05], and
    // the setting becomes 106 only after the second one, so the pair shares its number.
    const DWORD n = qorvs::ReadSetting(qorvs::SettingsKey::Filter, "Resampling");
    const char* sideName = side == 0 ? "Front" : "Back";
    char name[64];
    if (n > 0) {
        std::snprintf(name, sizeof name, "beforeResampling%s[%02d].bmp", sideName,
                      static_cast<int>(n % 100));
        m_KeptImage[side].SaveBitmap(name);
    }
    CQorImageRaster result;
    result.SetType(2);
    const int code = m_ResamplingFilter->Resample(result, m_KeptImage[side], side);
    if (code != 0) {
        trace.WriteLine("error :m_ResamplingFilter->Resample Failed");
        return Reported(code);
    }
    if (n > 0) {
        std::snprintf(name, sizeof name, "afterResampling%s[%02d].bmp", sideName,
                      static_cast<int>(n % 100));
        result.SaveBitmap(name);
        qorvs::WriteSetting(qorvs::SettingsKey::Filter, "Resampling", n + 1);
    }
    if (!m_PageRaster.Append(result))
        return VS_RESULT_OUT_OF_MEMORY;
    // Lets ReadImage through and keeps RawReadImage from pulling messages for a page that is
    // already whole.
    m_bPageComplete = 1;
    return 0;
}

// The front is re-sampled piece by piece, the back again as a whole with every band. The side is
// fixed on entry, and completion is tested before the error flags, so a finished image is
// delivered even if an error came with it.
int CQorDriverProcess::ReceiveResamplingImage() {
    const int side = m_nScanSide != 0 ? 1 : 0;
    m_nResampledPieces = 0;
    for (;;) {
        if (m_bKeptComplete[side] != 0) {
            // The front filter works across pieces, so END asks it for any lines it still holds
            // before the page is closed.
            if (side == 0 && m_ResamplingFilter.Get() != nullptr) {
                CQorImageRaster flush;
                if (m_ResamplingFilter->Resample(flush, CQorFilter::END, 0) == 0 &&
                    !flush.IsEmpty())
                    m_PageRaster.Append(flush);
            }
            m_bPageComplete = 1;
            return 0;
        }
        if (m_bErrorReceived != 0) {
            // When the batch has ended too, this sense replaces the one stored by OnError.
            if (m_bBatchDone != 0)
                SetSense(0, 5, 0x2C00);
            return Reported(VS_RESULT_CHECK_CONDITION);
        }
        if (m_bBatchDone != 0) {
            SetSense(0, 5, 0x2C00);
            return Reported(VS_RESULT_CHECK_CONDITION);
        }
        if (ProcessMessage() != QOR_MSG_IMAGE || m_ResamplingFilter.Get() == nullptr)
            continue;
        if (side == 0) {
            CQorImageRaster piece;
            // Resample changes the piece in place, while the kept image needs the lines as they
            // came; hence the copy.
            if (!piece.Copy(m_LineStore[0])) {
                CQorTrace::Get().WriteLine("error :CQorImageRaster::Copy Failed");
                return Reported(VS_RESULT_OUT_OF_MEMORY);
            }
            // The counter was reset on entry, so three pieces run as FIRST, NEXT, NEXT.
            const int mode = m_nResampledPieces++ == 0 ? CQorFilter::FIRST : CQorFilter::NEXT;
            if (m_ResamplingFilter->Resample(piece, mode, 0) == 0)
                m_PageRaster.Append(piece);
            m_KeptImage[0].Append(m_LineStore[0]);
            m_LineStore[0].SetType(2);
        } else {
            CQorImageRaster whole;
            whole.SetType(2);
            CQorImageRaster copy;
            // The back lines stay in the store, so after the third band `whole` covers all three.
            // The page raster is therefore emptied before each append, or earlier lines would
            // appear twice.
            if (copy.Copy(m_LineStore[1]) && m_ResamplingFilter->Resample(whole, copy, 1) == 0) {
                m_PageRaster.SetSize(0);
                m_PageRaster.Append(whole);
            }
        }
    }
}

int CQorDriverProcess::DiscardImage(BYTE* parameters, DWORD length) {
    // A missing or empty parameter block selects the front.
    const int side = parameters != nullptr && length > 0 && parameters[0] != 0 ? 1 : 0;
    if (m_KeptImage[side].IsEmpty())
        return VS_RESULT_NOT_SUPPORTED;
    m_bKeptComplete[side] = 0;
    m_KeptImage[side].SetSize(0);
    m_bPageComplete = 0;
    // The page raster is emptied as well, whichever side its lines came from.
    m_PageRaster.SetSize(0);
    return 0;
}

void CQorDriverProcess::Abort() {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("--abort start--");
    // Waiting for a batch end makes sense only while a batch is open. The drain deletes that
    // message without calling OnBatchDone, so the state is cleared by hand below.
    if (m_bBatchDone == 0)
        DrainInput(false);
    m_AutoSizeResult.Assign(nullptr);
    m_MarginResult.Assign(nullptr);
    m_nScanSide = 0;
    for (int side = 0; side < 2; ++side) {
        m_KeptImage[side].SetSize(0);
        m_bKeptComplete[side] = 0;
        m_LineStore[side].SetSize(0);
    }
    m_PageRaster.SetSize(0);
    m_bPageComplete = 0;
    trace.WriteLine("--abort end--");
}
