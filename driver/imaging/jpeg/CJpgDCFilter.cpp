// The JPEG coder objects and their call-back.
#include "imaging/jpeg/CJpgDCFilter.h"

#include <cstring>
#include <new>

#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"

// Runs the JPEG coder from QorJpgDC.dll and collects what it produces. Data goes in through Feed
// and EndOfStream; the coder answers through the static Callback, which finds the object by the
// pointer given at registration and calls the method for that kind. Exceptions are kept from
// crossing the coder: Callback stores a code, and Checked throws it once the coder has returned.
// The encoder registers again with flag 1 and hands out its own image's description, while the
// decoder copies the page it is given.
CJpgDCFilter::CJpgDCFilter() : QorCFilter("QorJpgDC.dll") {
    m_Record.lSize = sizeof m_Record;
    m_Output.SetMemoryLimit(0x500000);
    const auto create = Bind<CreateJpgDCClassObjectFunction>("CreateJpgDCClassObject");
    m_pCoder = create();
    if (m_pCoder == nullptr) {
        DriverLogPrintf("FilterProcess\\CFilter(1413) : throw %d", static_cast<int>(PIX_ERR_NOMEM));
        throw PIX_ERR_NOMEM;
    }
    RegisterCallback(0);
}

CJpgDCFilter::~CJpgDCFilter() {
    if (m_pCoder != nullptr) {
        m_pCoder->Release();
    }
}

void CJpgDCFilter::RegisterCallback(LONG flag) {
    const JpgDCCallbackRecord record{&CJpgDCFilter::Callback, this, flag};
    m_pCoder->RegisterCallback(&record);
}

LONG CJpgDCFilter::Checked(LONG result) {
    // A failure stored by a call-back outranks the coder's own result. It is cleared before the
    // throw so that the next call does not report it again.
    if (const LONG failure = m_lCallbackFailure; failure != 0) {
        m_lCallbackFailure = 0;
        throw failure;
    }
    return result;
}

LONG CJpgDCFilter::Feed(const BYTE* data, LONG length) {
    return Checked(m_pCoder->Feed(data, length));
}

LONG CJpgDCFilter::EndOfStream() {
    return Checked(m_pCoder->EndOfStream());
}

LONG CJpgDCFilter::SetQuality(LONG quality) {
    return m_pCoder->SetQuality(quality);
}

void CJpgDCFilter::OnImageInfo(const ImageInfoRecord* record) {
    // A longer record is accepted and only the known part copied; a shorter one is skipped, as the
    // copy would read past its end. The block count restarts either way.
    if (record != nullptr && record->lSize >= static_cast<LONG>(sizeof m_Record)) {
        std::memcpy(&m_Record, record, sizeof m_Record);
    }
    m_lBlocks = 0;
}

void CJpgDCFilter::OnBlock(LPVOID /*first*/, LONG_PTR /*second*/) {
    ++m_lBlocks;
}

void CJpgDCFilter::OnData(LPCVOID data, LONG_PTR count) {
    if (m_lDiscard != 0 || data == nullptr || count <= 0) {
        return;
    }
    // Larger counts would be cut by the cast to DWORD or exceed a LONG. The code thrown here is
    // caught in Callback and reaches the caller through Checked.
    if (count > 0x7FFFFFFF) {
        throw PIX_ERR_PARAM;
    }
    m_Output.Write(data, static_cast<DWORD>(count), false);
}

LONG WINAPI CJpgDCFilter::Callback(LPVOID object, LONG kind, LPVOID first, LONG_PTR second) {
    auto* self = static_cast<CJpgDCFilter*>(object);
    if (self == nullptr) {
        return 0;
    }
    try {
        switch (kind) {
            case 1:
                self->OnImageInfo(static_cast<const ImageInfoRecord*>(first));
                break;
            case 2:
                self->OnBlock(first, second);
                break;
            case 3:
                self->OnImage(static_cast<ImageInfoRecord*>(first));
                break;
            case 4:
                self->OnData(first, second);
                break;
            default:
                break;
        }
    } catch (LONG code) {
        self->m_lCallbackFailure = code;
    } catch (const std::bad_alloc&) {
        self->m_lCallbackFailure = PIX_ERR_NOMEM;
    } catch (...) {
        self->m_lCallbackFailure = PIX_ERR_SOFTWARE;
    }
    // The coder gets 0 even after a failure, which shows only when Feed or EndOfStream returns.
    return 0;
}

CJpgDCEncoder::CJpgDCEncoder(LONG width, LONG height, LONG bitsPerSample, LONG samplesPerPixel)
    : m_Image(width, height, bitsPerSample, samplesPerPixel, PIXEL_ORDER) {
    RegisterCallback(1);
}

void CJpgDCEncoder::OnImage(ImageInfoRecord* record) {
    if (record != nullptr && m_Image.GetInfo() != nullptr) {
        std::memcpy(record, m_Image.GetInfo(), sizeof *record);
    }
}

void CJpgDCDecoder::OnImage(ImageInfoRecord* record) {
    if (record == nullptr || record->lSize != static_cast<LONG>(sizeof *record)) {
        return;
    }
    ImageInfoRecord described = *record;
    CImageInfo view(&described);
    // The geometry is tested through a view of a copied record, before any pixels are copied by
    // the CImageInfo built below.
    if (!IsImageSafeForLibrary(view)) {
        throw PIX_ERR_PARAM;
    }
    // The earlier page is freed first so that two pages need not be in memory together. If the
    // copy then fails, m_pImage stays empty.
    m_pImage.reset();
    m_pImage = std::make_unique<CImageInfo>(*record, true);
    // The copy takes the geometry and the pixels; the density goes with them, and the samples
    // are as the stream holds them.
    m_pImage->SetResolution(record->lXResolution, record->lYResolution);
    m_pImage->MarkNegative(false);
    // What the record describes now is one pixel: the coder does not code the page again.
    record->lWidth = 1;
    record->lHeight = 1;
    record->lSync = 1;
    record->lBufferSize = 1;
}
