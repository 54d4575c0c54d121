// The edit processes: filtering of bands, flushes, the duplex hold-back of the back side, the
// auto-size result, the DebugImage dumps and the inner error.
#include "processes/CQorEditProcesses.h"

#include <cstdio>
#include <memory>
#include <new>

#include "blocks/CQorBlocks.h"
#include "settings/VSSettings.h"
#include "trace/CQorTrace.h"

// Runs image bands through a filter that arrives by message and sends the results downstream.
// OnPointer installs the filter, and without one bands pass unchanged. OnImageStart resets it,
// OnImageData filters band by band through HandleBand, and OnImageDone flushes what it still holds
// before the end of the page goes on. The complexed variant sends front bands at once but gathers
// back bands in m_BackImage until OnNextInformation sends them as an image of their own. Both
// share FilterBand and FlushFilter, whose ownership rules their callers must follow.
CQorEditImageProcess::CQorEditImageProcess(CQorMsgQueue* input, CQorMsgQueue* output)
    : CQorProcess(input, output) {}

DWORD CQorEditImageProcess::DebugImageCounter() {
    return qorvs::ReadSetting(qorvs::SettingsKey::General, "DebugImage");
}

// Writes one more than the value the caller read, so the next dump gets a new number.
void CQorEditImageProcess::AdvanceDebugImageCounter(DWORD n) {
    qorvs::WriteSetting(qorvs::SettingsKey::General, "DebugImage", n + 1);
}

// Reports a failure of this stage downstream as an error message. If it cannot be built or pushed,
// only a trace line remains.
void CQorEditImageProcess::SendInnerError() {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("Inner error");
    auto* error = new (std::nothrow) CQorErrMsg;
    if (error == nullptr) {
        trace.WriteLine("memory error (SendInnerError)");
        return;
    }
    if (!error->Sense().SetSenseKeyAndCode(7, 0x0100)) {
        trace.WriteLine("SetUnKnownError error (SendInnerError)");
        delete error;
        return;
    }
    if (m_PushQueue == nullptr || !m_PushQueue->Push(error, INFINITE)) {
        trace.WriteLine("m_PushQueue.Push error (SendInnerError)");
        // A failed push leaves the message with this method, so it is deleted here.
        delete error;
    }
}

void CQorEditImageProcess::OnImageStart(CQorMsg* message) {
    // Makes the first band of the image read the DebugImage setting afresh.
    m_bDumpCounterRead = false;
    if (m_Filter.Get() != nullptr) {
        m_Filter->Reset();
        // The filter is handed this value with each band: 0 for the first one, 1 once FilterBand
        // has run.
        m_nImageStarted = 0;
    }
    CQorProcess::OnImageStart(message);
}

// Needs an installed filter; OnImageData tests for that before any band gets here.
bool CQorEditImageProcess::EditImage(CQorImageRaster& raster) {
    return m_Filter->Filter(raster, m_nImageStarted, m_nScanSide);
}

void CQorEditImageProcess::AppendToDump(CQorImageRaster& dump, CQorImageRaster& lines) {
    // The setting is read once per image rather than for each band, so a dump is not switched on
    // or off halfway.
    if (!m_bDumpCounterRead) {
        m_dwDumpCounter = DebugImageCounter();
        m_bDumpCounterRead = true;
    }
    if (m_dwDumpCounter == 0)
        return;
    // The lines still have to go downstream, so the dump gets a copy. A failed copy only leaves
    // these lines out of the dump.
    CQorImageRaster copy;
    if (copy.Copy(lines))
        dump.Append(copy);
}

// When a raster is returned, the message still exists and the caller must pass it on or delete it.
// When null is returned, the message is already gone, and `failed` tells a filter error from a
// band without output.
std::unique_ptr<CQorImageRaster> CQorEditImageProcess::FilterBand(CQorImgMsg* message,
                                                                  CQorImageRaster& dump,
                                                                  bool* failed) {
    *failed = false;
    std::unique_ptr<CQorImageRaster> raster(message->Raster().Detach());
    message->Raster().Assign(nullptr);
    if (!raster) {
        delete message;
        return nullptr;
    }
    if (!EditImage(*raster)) {
        raster.reset();
        delete message;
        SendInnerError();
        *failed = true;
        return nullptr;
    }
    // Set before the test for output: the filter has seen the first band even if it returned no
    // lines for it.
    m_nImageStarted = 1;
    if (raster->IsEmpty()) {
        delete message;
        return nullptr;
    }
    AppendToDump(dump, *raster);
    return raster;
}

bool CQorEditImageProcess::HandleBand(CQorImgMsg* message) {
    bool failed = false;
    std::unique_ptr<CQorImageRaster> raster = FilterBand(message, m_Dump, &failed);
    if (raster) {
        // The filtered raster goes back into the same message, which is then sent on.
        message->Raster().Assign(raster.release());
        PassOn(message);
    }
    // A band that yields no lines counts as success.
    return !failed;
}

void CQorEditImageProcess::OnImageData(CQorMsg* message) {
    if (m_Filter.Get() == nullptr) {
        PassOn(message);
        return;
    }
    HandleBand(static_cast<CQorImgMsg*>(message));
}

// On success the caller owns `*flushed`, or finds null there when the filter had nothing left.
// False means the filter failed.
bool CQorEditImageProcess::FlushFilter(CQorImageRaster** flushed) {
    *flushed = nullptr;
    auto raster = std::make_unique<CQorImageRaster>();
    if (!m_Filter->Filter(*raster, CQorFilter::END, m_nScanSide))
        return false;
    if (!raster->IsEmpty())
        *flushed = raster.release();
    return true;
}

void CQorEditImageProcess::OnImageDone(CQorMsg* message) {
    if (m_Filter.Get() == nullptr) {
        PassOn(message);
        return;
    }
    bool failed = false;
    CQorImageRaster* flushed = nullptr;
    if (!FlushFilter(&flushed)) {
        failed = true;
        SendInnerError();
    } else if (flushed != nullptr) {
        AppendToDump(m_Dump, *flushed);
        // The remaining lines travel as one more band, pushed before the image-done message so
        // that they still belong to this page.
        auto* band = new (std::nothrow) CQorImgMsg(QOR_MSG_IMAGE, flushed);
        if (band == nullptr) {
            delete flushed;
            failed = true;
        } else if (m_PushQueue == nullptr || !m_PushQueue->Push(band, INFINITE)) {
            delete band;
            failed = true;
        }
    }
    m_bDumpCounterRead = false;
    // Read anew instead of using the cached value. If the setting was turned on during the image,
    // the dump can be empty: no file is written, but the number still advances.
    const DWORD n = DebugImageCounter();
    if (n > 0) {
        AdvanceDebugImageCounter(n);
        if (!m_Dump.IsEmpty()) {
            if (m_Dump.Info().lBps == 1)
                m_Dump.Invert();
            char name[32];
            // The remainder keeps the number at three digits: 7 gives DebugImage007.bmp and 1000
            // gives DebugImage000.bmp.
            std::snprintf(name, sizeof name, "DebugImage%03d.bmp", static_cast<int>(n % 1000));
            m_Dump.SaveBitmap(name);
        }
        m_Dump.SetSize(0);
    }
    // After a failure the image-done message is not sent on.
    if (failed)
        delete message;
    else
        PassOn(message);
}

void CQorEditImageProcess::OnPointer(CQorMsg* message) {
    auto* pointer = static_cast<CQorTagPointerMsg*>(message);
    switch (pointer->GetTagId()) {
        case QOR_FILTER_OBJECT: {
            CQorTagObject* object = pointer->Object().Detach();
            m_Filter.Assign(dynamic_cast<CQorFilter*>(object));
            // An object of another type is not held by m_Filter, so it is deleted here. The stage
            // is then without a filter and lets bands pass.
            if (m_Filter.Get() == nullptr)
                delete object;
            // The filter is meant for this stage, so its message ends here.
            delete message;
            return;
        }
        case QOR_AUTO_SIZE_RESULT:
            OnAutoSizeResult(pointer);
            return;
        default:
            PassOn(message);
            return;
    }
}

// Fills the area block in the message with the size the filter found. The message goes on in every
// case, because a reader downstream waits for it.
void CQorEditImageProcess::OnAutoSizeResult(CQorTagPointerMsg* message) {
    CQorTrace& trace = CQorTrace::Get();
    if (m_Filter.Get() != nullptr) {
        DWORD ulx = 0;
        DWORD uly = 0;
        DWORD width = 0;
        DWORD length = 0;
        const bool found = m_Filter->GetAutoSizeResult(&ulx, &uly, &width, &length, m_nScanSide);
        auto* area = dynamic_cast<CQorAreaData*>(message->Object().Get());
        // A width or length of 0 counts as a failed detection and leaves the block as it came.
        if (found && (width == 0 || length == 0)) {
            trace.WriteLine(
                "CQorEditImageProcess::OnAutoSizeResult invalid result.Size detect failed.(ulx, "
                "uly)=(0,0), (w, h)=(0,0)");
        } else if (!found || area == nullptr) {
            if (!found)
                trace.WriteLine(
                    "CQorEditImageProcess::OnAutoSizeResult invalid result.Size detect "
                    "failed.(ulx, uly)=(0,0), (w, h)=(0,0)");
            else
                SendInnerError();
        } else {
            trace.Trace("Auto Size[%s]ulx=%d,uly=%d,width=%d,length=%d",
                        m_nScanSide == 0 ? "front" : "back", static_cast<int>(ulx),
                        static_cast<int>(uly), static_cast<int>(width), static_cast<int>(length));
            // A block under 20 bytes is enlarged before the four fields are written; a larger one
            // keeps its size.
            if (area->GetSize() < 20 && !area->SetSize(20))
                SendInnerError();
            else if (!area->SetDataContent(CQorAreaData::UpperLeftX, ulx) ||
                     !area->SetDataContent(CQorAreaData::UpperLeftY, uly) ||
                     !area->SetDataContent(CQorAreaData::Width, width) ||
                     !area->SetDataContent(CQorAreaData::Length, length))
                SendInnerError();
        }
    }
    PassOn(message);
}

void CQorEditImageProcess::OnTagLong(CQorMsg* message) {
    if (static_cast<CQorTagLongMsg*>(message)->GetTagId() == QOR_TAG_SCAN_SIDE)
        OnScanSide(message);
    else
        PassOn(message);
}

void CQorEditImageProcess::OnScanSide(CQorMsg* message) {
    const long value = static_cast<CQorTagLongMsg*>(message)->GetValue();
    // Other values do not change the side here, yet the message is still passed on.
    if (value == 0 || value == 1)
        m_nScanSide = static_cast<int>(value);
    PassOn(message);
}

// --- CQorEditComplexedImageProcess ---

void CQorEditComplexedImageProcess::OnScanSide(CQorMsg* message) {
    if (message == nullptr) {
        SendInnerError();
        return;
    }
    delete message;
    // The tag's value is not used: the first tag keeps the current side and each later one
    // switches it.
    if (m_bFirstSide != 0)
        m_bFirstSide = 0;
    else
        m_nScanSide = m_nScanSide == 0 ? 1 : 0;
    // Only the front is announced here. The tag for the back is sent by OnNextInformation, right
    // before the held image.
    if (m_nScanSide == 0) {
        auto* tag = new (std::nothrow) CQorTagLongMsg(QOR_TAG_SCAN_SIDE, 0);
        if (tag == nullptr || m_PushQueue == nullptr || !m_PushQueue->Push(tag, INFINITE)) {
            delete tag;
            CQorTrace::Get().WriteLine(
                "m_PushQueue.Push error (in CQorEditComplexedImageProcess::OnScanSide)");
        }
    }
}

void CQorEditComplexedImageProcess::OnImageStart(CQorMsg* message) {
    m_bDumpCounterRead = false;
    // Reset for both sides, so the first band of the back also reaches the filter with 0.
    m_nImageStarted = 0;
    m_bErrorReceived = 0;
    if (m_nScanSide == 0) {
        if (m_Filter.Get() != nullptr)
            m_Filter->Reset();
        PassOn(message);
    } else {
        // The back gets its own image-start message later from OnNextInformation, so this one is
        // dropped.
        delete message;
    }
}

bool CQorEditComplexedImageProcess::HandleBand(CQorImgMsg* message) {
    CQorTrace& trace = CQorTrace::Get();
    bool failed = false;
    std::unique_ptr<CQorImageRaster> raster =
        FilterBand(message, m_SideDump[m_nScanSide != 0 ? 1 : 0], &failed);
    if (!raster)
        return !failed;
    if (m_nScanSide != 0) {
        // Only the lines are held back; the message that carried them is no longer needed.
        delete message;
        if (!m_BackImage.SetType(2) || !m_BackImage.Append(*raster)) {
            SendInnerError();
            return false;
        }
        trace.WriteLine("BackImage pushed m_BackImage");
        return true;
    }
    message->Raster().Assign(raster.release());
    trace.WriteLine("FrontImage pushed NextQueue");
    PassOn(message);
    return true;
}

void CQorEditComplexedImageProcess::OnImageDone(CQorMsg* message) {
    if (m_Filter.Get() == nullptr) {
        if (m_nScanSide != 0) {
            delete message;
            m_nScanSide = 0;
        } else {
            PassOn(message);
        }
        return;
    }
    const int side = m_nScanSide != 0 ? 1 : 0;
    bool failed = false;
    CQorImageRaster* flushed = nullptr;
    if (!FlushFilter(&flushed)) {
        failed = true;
    } else if (flushed != nullptr) {
        std::unique_ptr<CQorImageRaster> owned(flushed);
        AppendToDump(m_SideDump[side], *owned);
        if (side != 0) {
            // Remaining back lines join the held image, while those of the front go out as a band.
            if (!m_BackImage.SetType(2) || !m_BackImage.Append(*owned))
                failed = true;
        } else {
            auto* band = new (std::nothrow) CQorImgMsg(QOR_MSG_IMAGE, owned.release());
            if (band == nullptr || m_PushQueue == nullptr || !m_PushQueue->Push(band, INFINITE)) {
                delete band;
                failed = true;
            }
        }
    }
    m_bDumpCounterRead = false;
    const DWORD n = DebugImageCounter();
    if (n > 0) {
        if (!m_SideDump[side].IsEmpty()) {
            char name[48];
            // Each side has its own file and uses up a number: a front saved as
            // DebugImage_Front_007.bmp is followed by DebugImage_Back_008.bmp.
            std::snprintf(name, sizeof name, "DebugImage_%s_%03d.bmp", side == 0 ? "Front" : "Back",
                          static_cast<int>(n % 1000));
            m_SideDump[side].SaveBitmap(name);
        }
        m_SideDump[side].SetSize(0);
        AdvanceDebugImageCounter(n);
    }
    // Filter, memory and push failures above all lead to this single error message.
    if (failed)
        SendInnerError();
    if (side != 0) {
        // The end of the back is not passed on, as OnNextInformation sends one after the held
        // lines.
        delete message;
        m_nScanSide = 0;
    } else if (failed) {
        delete message;
    } else {
        PassOn(message);
    }
}

void CQorEditComplexedImageProcess::OnNextInformation(CQorMsg* message) {
    delete message;
    // The next scan-side tag switches the side, so leaving it at 1 makes that tag select the front
    // of the following sheet.
    m_nScanSide = 1;
    // Takes over the message it is given: it is either queued or deleted. A failed allocation
    // arrives as null and counts as a failed push.
    auto push = [this](CQorMsg* next) {
        if (next != nullptr && m_PushQueue != nullptr && m_PushQueue->Push(next, INFINITE))
            return true;
        delete next;
        return false;
    };
    // The order matters to the receiver: side, image start, lines, image done. The first failure
    // ends the sequence with an error message.
    if (!push(new (std::nothrow) CQorTagLongMsg(QOR_TAG_SCAN_SIDE, 1))) {
        CQorTrace::Get().WriteLine(
            "m_PushQueue.Push error (in CQorEditComplexedImageProcess::OnNextInformation)");
        SendInnerError();
        return;
    }
    if (!push(new (std::nothrow) CQorImgMsg(QOR_MSG_IMAGE_START))) {
        SendInnerError();
        return;
    }
    auto back = std::unique_ptr<CQorImageRaster>(new (std::nothrow) CQorImageRaster);
    if (!back) {
        SendInnerError();
        return;
    }
    // The position is set back to the start before the held lines change owner.
    m_BackImage.Seek(0, 0);
    back->Move(m_BackImage);
    if (!push(new (std::nothrow) CQorImgMsg(QOR_MSG_IMAGE, back.release())) ||
        !push(new (std::nothrow) CQorMsg(QOR_MSG_IMAGE_DONE)))
        SendInnerError();
}
