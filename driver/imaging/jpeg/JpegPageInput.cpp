// The JPEG page road of the driver: a page the scanner delivers as a JPEG stream gets a JFIF
// segment with the page's resolution when it has none and is cut or ended where its frame ends;
// when the page asks for pixel work, the stream is decoded, each page goes through the JPEG
// page's steps (CFltJpegPage::DecompPage) and is coded again. Beside it: the thawing of a JPEG
// page into pixels and the simulated JPEG page.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "files/CRegistryKey.h"
#include "helpers/CCriticalSection.h"
#include "image/CImageInfo.h"
#include "imaging/jpeg/CJpgDCFilter.h"
#include "imaging/jpeg/JpegMarkerScanner.h"
#include "imaging/jpeg/JpegSegmentBlocks.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/StepLog.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgDataC.h"
#include "queues/SDKMsgDataListC.h"
#include "queues/SDKMsgDataListCollect.h"
#include "object/SDK_DRIVERC.h"
#include "object/pageprocessing/FilterDumpFiles.h"

using tovex::imaging::ThrowStepError;

namespace {

constexpr const char* kJpegPageSource = "JpegPageInput";
// The room the joined page keeps behind its data, for the JFIF segment and the end marker.
constexpr DWORD kJoinedPageRoom = 1024;
constexpr BYTE kStartOfImageCode = 0xD8;
constexpr BYTE kJfifSegmentCode = 0xE0;
constexpr DWORD kJfifSegmentBytes = 18;
constexpr LONG kLargestSimulatedSide = 0xFFFF;

// The built-in page of the simulated JPEG: a baseline JFIF image of 8 x 8 pixels, 200 dpi, three
// components (4:2:0), the example quantisation tables at quality 75, one-code Huffman tables
// (the luminance DC table with the categories 0 and 8), and one white block row.
constexpr BYTE kSimulationTemplate[285] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x01, 0x00, 0xC8,
    0x00, 0xC8, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08,
    0x07, 0x07, 0x07, 0x09, 0x09, 0x08, 0x0A, 0x0C, 0x14, 0x0D, 0x0C, 0x0B, 0x0B, 0x0C, 0x19, 0x12,
    0x13, 0x0F, 0x14, 0x1D, 0x1A, 0x1F, 0x1E, 0x1D, 0x1A, 0x1C, 0x1C, 0x20, 0x24, 0x2E, 0x27, 0x20,
    0x22, 0x2C, 0x23, 0x1C, 0x1C, 0x28, 0x37, 0x29, 0x2C, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1F, 0x27,
    0x39, 0x3D, 0x38, 0x32, 0x3C, 0x2E, 0x33, 0x34, 0x32, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x09, 0x09,
    0x09, 0x0C, 0x0B, 0x0C, 0x18, 0x0D, 0x0D, 0x18, 0x32, 0x21, 0x1C, 0x21, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0xFF, 0xC0,
    0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xFF, 0xC4, 0x00, 0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4,
    0x00, 0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01,
    0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0xBF, 0xC0, 0x07, 0xFF, 0xD9,
};

LONG JpegIntegerPart(const FltRational& value) {
    return value.lDenominator != 0 ? value.lNumerator / value.lDenominator : 0;
}

// While the General key's DWORD `counterName` is N, not 0: the stream goes to the user's
// temporary folder as "<counterName>NNN.jpg" and the counter becomes N + 1. A dump that cannot
// be written does not stop the page.
void DumpJpegStream(CRegistryKey* key, LPCSTR counterName, const BYTE* data, DWORD size) {
    if (key == nullptr || data == nullptr) {
        return;
    }
    const std::optional<FilterDumpFile> file = NextFilterDumpFile(*key, counterName, "jpg");
    if (!file) {
        return;
    }
    HANDLE handle = CreateFileA(file->path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DriverLogPrintf("%s : %s cannot be written", counterName, file->path.c_str());
        return;
    }
    DWORD done = 0;
    const BOOL saved = WriteFile(handle, data, size, &done, nullptr);
    CloseHandle(handle);
    DriverLogPrintf("%s : %s (%d)", counterName, file->path.c_str(), saved && done == size ? 1 : 0);
    CountFilterDump(*key, counterName, *file);
}

// A JFIF segment with the page's resolutions right after the start-of-image marker, the rest of
// the stream moved up by the segment's 18 bytes inside the message's room.
void InsertJfifSegment(SDKMsgDataVarC& message, const FltParam& param) {
    BYTE* data = message.GetPtr();
    const DWORD size = message.GetSize();
    JpegMarkerScanner span(data, size, message.GetCapacity());
    const auto afterStart = span.FindSegmentEnd(kStartOfImageCode);
    if (!afterStart || *afterStart > size) {
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    if (message.GetCapacity() - size < kJfifSegmentBytes) {
        // The message has no room for the segment: nothing is moved past its end.
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
    }
    APP0 segment;
    std::memcpy(segment.JFIF(), "JFIF", 5);
    segment.XDensity().SetWord(static_cast<DWORD>(JpegIntegerPart(param.XRes)) & 0xFFFF);
    segment.YDensity().SetWord(static_cast<DWORD>(JpegIntegerPart(param.YRes)) & 0xFFFF);
    std::memmove(data + *afterStart + kJfifSegmentBytes, data + *afterStart, size - *afterStart);
    std::memcpy(data + *afterStart, segment.GetBuffer(), kJfifSegmentBytes);
    message.SetSize(size + kJfifSegmentBytes);
}

// The data list's pieces with a data message's operations, for the join: a piece that is no
// data message is deleted and passed by.
struct JpegDataPieces {
    SDKMsgDataListC& list;
    DWORD GetTotal() const { return static_cast<DWORD>(list.GetTotal()); }
    bool IsEmpty() { return list.IsEmpty(); }
    SDKMsgDataBaseC* GetBufferData() {
        SDKMsgC* piece = list.GetBufferData(0, nullptr, 0);
        if (piece != nullptr && piece->GetType() != SDK_MSG_DATA) {
            delete piece;
            return nullptr;
        }
        return static_cast<SDKMsgDataBaseC*>(piece);
    }
};

}  // namespace

LONG CFltJpegPage::DecompPage(ImageInfoRecord* record) {
    if (m_pDriver == nullptr || m_pBlock == nullptr) {
        return 1;  // coded again as it is
    }
    CImageInfo* page = nullptr;
    const LPBYTE decoded = record != nullptr ? record->lpBuffer : nullptr;
    try {
        if (record == nullptr || record->lSize != static_cast<LONG>(sizeof *record)) {
            ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
        }
        page = new (std::nothrow)
            CImageInfo(record->lWidth, record->lSync, record->lHeight, record->lBps, record->lSpp,
                       record->lOrder, record->lpBuffer, record->lBufferSize);
        if (page == nullptr) {
            ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
        }
        const FltParam& param = m_pBlock->m_Param;
        if (record->lXResolution != 0) {
            page->SetResolution(record->lXResolution, record->lYResolution);
        } else {
            page->SetResolution(JpegIntegerPart(param.XRes), JpegIntegerPart(param.YRes));
        }
        SDK_DRIVERC& driver = *m_pDriver;
        ForwardTagsC& block = *m_pBlock;
        constexpr DWORD kFlags = 0x3;
        // Each step consumes its page: while it runs the page is its own.
        auto step = [&](auto&& run, LPCSTR dump, LPCSTR jpegDump) {
            CImageInfo* input = page;
            page = nullptr;
            page = run(input);
            if (page == nullptr) {
                ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
            }
            if (dump != nullptr) {
                driver.DumpFilterImage(dump, page);
            }
            if (jpegDump != nullptr) {
                driver.DumpFilterImage(jpegDump, page);
            }
        };
        driver.DumpFilterImage("RowDebug", page);
        driver.DumpFilterImage("RowDebugJpeg", page);
        step(
            [&](CImageInfo* image) {
                // The punch-hole step leaves its page with the caller when it fails.
                try {
                    return driver.FLTDeleteHole(image, block, m_pList);
                } catch (...) {
                    delete image;
                    throw;
                }
            },
            "FLT_DELETE_HOLE", nullptr);
        step([&](CImageInfo* image) { return driver.FLTAddon(image, block); }, "AddonDebug",
             "AddonDebugJpeg");
        step([&](CImageInfo* image) { return driver.FLTSkewCorrection(image, block, kFlags); },
             "SizeDebug", "SizeDebugJpeg");
        step([&](CImageInfo* image) { return driver.FLTMask(image, block, kFlags); }, "MaskDebug",
             "MaskDebugJpeg");
        driver.FLTPassThrough2(page, block, m_pList);
        driver.FLTPassThrough1(page, block, m_pList);
        step(
            [&](CImageInfo* image) {
                // The quarter turn leaves a colour page with the caller when it refuses it.
                try {
                    return driver.FLTRotate90(image, block);
                } catch (...) {
                    delete image;
                    throw;
                }
            },
            "Rotate90", "Rotate90Jpeg");
        step([&](CImageInfo* image) { return driver.FLTBlankCheck(image, block); }, nullptr,
             nullptr);
        const bool decodedPixels = page->GetPtr() == decoded && !page->OwnsBuffer();
        std::memcpy(record, page->GetInfo(), sizeof *record);
        if (decodedPixels) {
            delete page;  // the wrapper only: the pixels are the coder's
        } else {
            m_pResult.reset(page);  // the coder codes from its buffer
        }
        DriverLogPrintf("CFltJpegPage::DecompPage end");
        return 1;
    } catch (LONG code) {
        m_lError = code;
    } catch (const std::bad_alloc&) {
        m_lError = PIX_ERR_NOMEM;
    }
    // A step that failed deleted what it held; what is left (a wrapper that got no step yet) is
    // deleted here. The coder is given nothing to code.
    delete page;
    if (record != nullptr) {
        record->lBps = 0;
    }
    return 0;
}

SDKMsgDataVarC* SDK_DRIVERC::JpegInputFromCollector(SDKMsgDataListC& collector, ForwardTagsC& block,
                                                    CFilterParams* list) {
    JpegDataPieces pieces{collector};
    if (static_cast<DWORD>(collector.GetTotal()) > 0x7FFFFFFFu - kJoinedPageRoom) {
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
    }
    const DWORD total = static_cast<DWORD>(collector.GetTotal());
    // The join's own section: the list's operations keep their own locks.
    CCriticalSection section;
    SDKMsgDataVarC* joined =
        CollectDataPieces(pieces, &section, kJoinedPageRoom, true,
                          [this](DWORD size) { return CreateSDKMsgDataC(size); });
    // The size is what the pieces held; the zero room stays behind it.
    joined->SetSize(total <= joined->GetCapacity() - kJoinedPageRoom
                        ? total
                        : joined->GetCapacity() - kJoinedPageRoom);
    try {
        return JpegInputPage(joined, block, list);
    } catch (...) {
        delete joined;
        throw;
    }
}

SDKMsgDataVarC* SDK_DRIVERC::JpegInputPage(SDKMsgDataVarC* message, ForwardTagsC& block,
                                           CFilterParams* list) {
    if (message == nullptr) {
        return nullptr;
    }
    CRegistryKey* key = m_Lifecycle.m_lpregGeneral.get();
    DumpJpegStream(key, "JpegInDebug", message->GetPtr(), message->GetSize());
    {
        JpegMarkerScanner span(message->GetPtr(), message->GetSize(), message->GetCapacity());
        if (!span.FindMarker(kJfifSegmentCode)) {
            InsertJfifSegment(*message, block.m_Param);
        }
    }
    JpegMarkerScanner span(message->GetPtr(), message->GetSize(), message->GetCapacity());
    if (!span.ParseHeaders()) {
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    if (!span.TerminateStream()) {
        // The end marker would go past the message's room.
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
    }
    message->SetSize(span.GetLength());
    if (block.NeedsJpegPageProcessing()) {
        CFltJpegPage page(this, &block, list);
        DriverLogPrintf("RunRotaryJpeg start");
        page.Feed(message->GetPtr(), static_cast<LONG>(message->GetSize()));
        DriverLogPrintf("RunRotaryJpeg end");
        if (page.m_lError != 0) {
            ThrowStepError(kJpegPageSource, __LINE__, page.m_lError);
        }
        const DWORD coded = page.m_Output.GetSize();
        if (coded == 0) {
            ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
        }
        SDKMsgDataVarC* recoded = CreateSDKMsgDataC(coded);
        try {
            page.m_Output.SetPointer(0, nullptr, FILE_BEGIN);
            page.m_Output.Read(recoded->GetPtr(), coded);
        } catch (...) {
            delete recoded;
            throw;
        }
        delete message;
        message = recoded;
    }
    DumpJpegStream(key, "JpegOutDebug", message->GetPtr(), message->GetSize());
    return message;
}

CImageInfo* SDK_DRIVERC::JpegPageThawing(CImageInfo* page, ForwardTagsC& block,
                                         CFilterParams* /*list*/) {
    if (page == nullptr || !block.IsJpegThawing()) {
        return page;
    }
    if (page->GetPtr() == nullptr || page->GetSize() <= 0) {
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_PARAM);
    }
    CJpgDCDecoder decoder;
    decoder.m_lDiscard = 1;
    decoder.Feed(page->GetPtr(), page->GetSize());
    std::unique_ptr<CImageInfo> thawed(decoder.TakeImage());
    if (thawed == nullptr) {
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
    }
    DumpFilterImage("JpegPageThawing", thawed.get());
    delete page;
    return thawed.release();
}

SDKMsgDataVarC* SDK_DRIVERC::CreateSimulationJpeg(LONG width, LONG height, LONG bitsPerSample,
                                                  LONG samplesPerPixel) {
    if (width <= 0 || width > kLargestSimulatedSide || height <= 0 ||
        height > kLargestSimulatedSide || bitsPerSample != 8 ||
        (samplesPerPixel != 1 && samplesPerPixel != 3)) {
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_PARAM);
    }
    CJpgDCEncoder encoder(width, height, bitsPerSample, samplesPerPixel);
    BYTE* pixels = encoder.m_Image.GetPtr();
    if (pixels == nullptr) {
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
    }
    const auto bytes = static_cast<std::size_t>(encoder.m_Image.GetSize());
    for (std::size_t at = 0; at + 2 < bytes; at += 2) {
        pixels[at] = 0xFF;
        pixels[at + 1] = 0x00;
    }
    encoder.Feed(kSimulationTemplate, static_cast<LONG>(sizeof kSimulationTemplate));
    const DWORD coded = encoder.m_Output.GetSize();
    if (coded == 0) {
        ThrowStepError(kJpegPageSource, __LINE__, PIX_ERR_NOMEM);
    }
    SDKMsgDataVarC* message = CreateSDKMsgDataC(coded);
    try {
        encoder.m_Output.SetPointer(0, nullptr, FILE_BEGIN);
        encoder.m_Output.Read(message->GetPtr(), coded);
    } catch (...) {
        delete message;
        throw;
    }
    return message;
}
