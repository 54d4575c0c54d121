// The JPEG coder objects over "QorJpgDC.dll": the base keeps the image record the coder reports
// (kind 1), counts decoded blocks (kind 2) and collects the coded data (kind 4) in a large
// buffer kept in memory up to 0x500000 bytes; kind 3 is each subclass's own: the page filter's
// decompressor (CFltJpegPage), the encoder (CJpgDCEncoder, which hands the coder its image) and
// the decoder (CJpgDCDecoder, which keeps the decoded image). No exception crosses the call-back:
// a failure inside it is kept and thrown when the feeding call returns.
#pragma once

#include <windows.h>

#include <memory>

#include "buffers/CLargeBuffer.h"
#include "image/CImageInfo.h"
#include "QorJpgDC.h"
#include "imaging/wrappers/QorCFilter.h"

class CFilterParams;
class ForwardTagsC;
class SDK_DRIVERC;

class CJpgDCFilter : public QorCFilter {
public:
    // Throws -4500 when the library makes no coder object.
    CJpgDCFilter();
    ~CJpgDCFilter() override;

    LPCSTR GetLibraryName() const override { return "QorJpgDC.dll"; }
    void RegisterCallback(LONG flag);
    // The coder's fifth operation; what it answers. Throws what a call-back failed with.
    LONG Feed(const BYTE* data, LONG length);
    LONG EndOfStream();
    LONG SetQuality(LONG quality);

    virtual void OnImageInfo(const ImageInfoRecord* record);
    virtual void OnBlock(LPVOID first, LONG_PTR second);
    virtual void OnImage(ImageInfoRecord* /*record*/) {}
    virtual void OnData(LPCVOID data, LONG_PTR count);

    static LONG WINAPI Callback(LPVOID object, LONG kind, LPVOID first, LONG_PTR second);

    ImageInfoRecord m_Record{};
    CLargeBuffer m_Output;
    LONG m_lDiscard = 0;
    LPVOID m_pSubclass = nullptr;
    LONG m_lBlocks = 0;
    LONG m_lWord = 0;

private:
    LONG Checked(LONG result);

    IJpgDCCoder* m_pCoder = nullptr;
    LONG m_lCallbackFailure = 0;
};

// The JPEG page path's coder object: each decoded page goes through the whole-page steps that a
// JPEG page takes (punch holes, add-on, skew correction, mask, quarter turn, blank check) of its
// driver, and the coder then codes what they answer (imaging/jpeg/JpegPageInput.cpp). Without a
// driver the decoded page is coded again as it is.
class CFltJpegPage : public CJpgDCFilter {
public:
    CFltJpegPage() { RegisterCallback(1); }
    CFltJpegPage(SDK_DRIVERC* driver, ForwardTagsC* block, CFilterParams* list)
        : m_pDriver(driver), m_pBlock(block), m_pList(list) {
        RegisterCallback(1);
    }
    void OnImage(ImageInfoRecord* record) override { DecompPage(record); }
    // Filters the decoded page `record` describes and writes the result's record back into it.
    // 0 after a failure, whose code is kept in m_lError; 1 otherwise.
    virtual LONG DecompPage(ImageInfoRecord* record);

    SDK_DRIVERC* m_pDriver = nullptr;
    ForwardTagsC* m_pBlock = nullptr;
    CFilterParams* m_pList = nullptr;
    LONG m_lError = 0;
    // A result in a buffer of its own (not the decoded one), kept until the coder has coded it.
    std::unique_ptr<CImageInfo> m_pResult;
};

// Encodes the image it holds (width, height, bits per sample, samples per pixel, pixel order).
class CJpgDCEncoder : public CJpgDCFilter {
public:
    CJpgDCEncoder(LONG width, LONG height, LONG bitsPerSample, LONG samplesPerPixel);
    void OnImage(ImageInfoRecord* record) override;

    CImageInfo m_Image;
};

// Keeps the image the coder decodes until the caller takes it.
class CJpgDCDecoder : public CJpgDCFilter {
public:
    CJpgDCDecoder() { RegisterCallback(1); }
    void OnImage(ImageInfoRecord* record) override;
    // The decoded image (the caller owns it), or null.
    CImageInfo* TakeImage() { return m_pImage.release(); }

private:
    std::unique_ptr<CImageInfo> m_pImage;
};
