// The operations of the additional filter thread: a page's image parameters and image data into
// the extra queue (data in messages of at most 0x100000 bytes, one-sample data inverted where the
// page's polarity asks for it, line-ordered colour turned into pixel triplets line by line
// straight into each message), the message tests, the page record's start and release, and the
// information queue that holds a page's notices back until its image has gone out.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "base/CheckedArithmetic.h"
#include "debuglog/SDKDebugLogC.h"
#include "image/CImageInfo.h"
#include "imaging/filterthread/FilterThreadLog.h"
#include "imaging/filterthread/PlanarLines.h"
#include "imaging/records/AddonParamC.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"
#include "object/pageprocessing/CorrectionRecords.h"
#include "scanflow/QorMsgPointerC.h"

using tovex::filterthread::LogThreadDelete;
using tovex::filterthread::ThrowThreadError;

namespace {

// Cuts a page into messages for the extra queue and tends the record and the held notices around
// it. SendImageParameters describes the page, and SendImageData picks by sample count and
// photometric value whether bytes go out unchanged, inverted or interleaved. The send loops ask
// IsTerminating before each message and throw a LONG code on shutdown or lack of memory, so part
// of a page may already be queued when a caller catches one. ThreadProcessInitialize and
// ReleaseFltParam open and close a page record, while the information queue is filled, emptied
// into the extra queue, or flushed.
constexpr DWORD ImageDataChunkBytes = 0x100000;
constexpr DWORD SmallChunkBytes = 8192;
constexpr DWORD MediumChunkBytes = 0x10000;
constexpr LONG ColourPhotometric = 2;
constexpr LONG ChunkyPlanar = 1;
constexpr LONG ExtInfoCategory = 64;
// The information queue is taken from only while it holds a message.
constexpr LONG ExtInfoTakeMilliseconds = 1;

// Bytes copied with every bit inverted, eight at a time where they can be.
void CopyInverted(BYTE* destination, const BYTE* source, size_t count) {
    // For 13 bytes, the word loop covers bytes 0 to 7 and the loop after it the last five.
    size_t done = 0;
    for (; done + sizeof(std::uint64_t) <= count; done += sizeof(std::uint64_t)) {
        std::uint64_t word;
        // Copied through memcpy because neither buffer is known to be aligned for an eight-byte
        // access.
        std::memcpy(&word, source + done, sizeof word);
        word = ~word;
        std::memcpy(destination + done, &word, sizeof word);
    }
    for (; done < count; ++done) {
        destination[done] = static_cast<BYTE>(~source[done]);
    }
}

// Line-ordered colour as pixel triplets, whole lines to a message of at most 0x100000 bytes.
void SendPlanarLines(SDK_DRIVERC& driver, const CImageInfo& image) {
    const LONG width = image.Width();
    const LONG planeStride = image.Sync();
    // Both products are checked, so a width or stride too large for its type leaves an empty
    // result and the test below stops the send.
    const auto outputLine = tovex::base::TryMultiply<DWORD>(width, 3);
    const auto lineBytes = tovex::base::TryMultiply<LONGLONG>(planeStride, 3);
    // With such a geometry nothing is queued and nothing is thrown. A stride below the width would
    // make the planes overlap, and the positive stride also keeps the division below away from
    // zero.
    if (width <= 0 || planeStride < width || !outputLine || !lineBytes || image.Height() <= 0 ||
        image.GetPtr() == nullptr) {
        return;
    }
    // Only the lines the buffer holds whole.
    const LONGLONG held = image.GetSize() / *lineBytes;
    // With a stride of 1000 a line takes 3000 bytes, so a buffer of 10000 bytes holds 3 lines and
    // an image of height 5 sends only those 3.
    const LONG lines = static_cast<LONG>(std::min<LONGLONG>(image.Height(), held));
    // A line wider than a message still goes out, one line to a message.
    const LONG perMessage = std::max<LONG>(1, static_cast<LONG>(ImageDataChunkBytes / *outputLine));
    // At a width of 2480 a line becomes 7440 bytes and 140 lines fit a message, so 300 lines go
    // out as 140, 140 and 20.
    for (LONG first = 0; first < lines; first += perMessage) {
        if (driver.IsTerminating()) {
            ThrowThreadError(811, PIX_ERR_SOFTWARE);
        }
        const LONG count = std::min(perMessage, lines - first);
        // The size cannot overflow: it is either one line, already known to fit a DWORD, or enough
        // lines to stay within 0x100000 bytes.
        SDKMsgDataBaseC* message =
            driver.CreateSDKMsgDataC(*outputLine * static_cast<DWORD>(count));
        if (message == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        // The message is filled before it is queued and not touched afterwards, because the queue
        // has it from then on.
        InterleavePlanarLines(image, first, count, message->GetPtr());
        driver.QueuePutBuffer(driver.ExtraQueue(), message);
    }
}

}  // namespace

// Announces the True and AddScale values, not the Width, Length, BitsPerSample and SamplesPerPixel
// that StorePageTag keeps from the ordinary tags.
void SDK_DRIVERC::SendImageParameters(ForwardTagsC& block) {
    WriteDriverLog("CustomFilterPages Image Parameter Send");
    if (IsTerminating()) {
        ThrowThreadError(669, PIX_ERR_SOFTWARE);
    }
    const FltParam& values = block.m_Param;
    // Each call queues one new message. If memory runs out halfway, the tags put before it are
    // already in the queue.
    auto put = [this](WORD tag, LONG value) {
        SDKMsgC* message = new (std::nothrow) SDKMsgTagLongC(tag, value);
        if (message == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        QueuePutBuffer(ExtraQueue(), message);
    };
    put(IsisTag::BitsPerSample, values.TrueBitsPerSample);
    put(IsisTag::SamplesPerPixel, values.TrueSamplesPerPixel);
    // Only three-sample pages get a planar configuration, and it is chunky because SendImageData
    // turns planes into triplets. Other pages are announced with photometric 0, whatever their own
    // Photo value.
    if (values.TrueSamplesPerPixel == 3) {
        put(IsisTag::PhotoMetric, ColourPhotometric);
        put(IsisTag::PlanarConfiguration, ChunkyPlanar);
    } else {
        put(IsisTag::PhotoMetric, 0);
    }
    const bool exchanged = block.IsSizeExchanged();
    // A page of 2480 by 3508 whose size is exchanged is announced as 3508 wide and 2480 long.
    put(IsisTag::ImageWidth, exchanged ? values.AddScaleLength : values.AddScaleWidth);
    put(IsisTag::ImageLength, exchanged ? values.AddScaleWidth : values.AddScaleLength);
}

// Returns the image while the caller still owns it and null once it is deleted, so the result can
// be assigned back to the caller's pointer. When a send throws, the delete is not reached and the
// image remains the caller's.
CImageInfo* SDK_DRIVERC::SendImageData(CImageInfo* image, ForwardTagsC* block, bool deleteImage) {
    if (image == nullptr || block == nullptr) {
        return image;
    }
    const BYTE* bytes = image->GetPtr();
    // An image without pixels or with no positive size counts as zero bytes: the chunk loop sends
    // nothing, yet the delete below still applies.
    const DWORD size =
        image->GetSize() > 0 && bytes != nullptr ? static_cast<DWORD>(image->GetSize()) : 0;
    const LONG photo = block->m_Param.Photo;
    // Each chunk of the buffer as it is, or inverted.
    auto sendChunks = [&](bool inverted, int throwLine) {
        // A buffer of 0x280000 bytes goes out as two messages of 0x100000 and one of 0x80000.
        for (DWORD offset = 0; offset < size;) {
            if (IsTerminating()) {
                // The line number passed in tells the one-sample and the colour path apart in the
                // log.
                ThrowThreadError(throwLine, PIX_ERR_SOFTWARE);
            }
            const DWORD chunk = std::min(size - offset, ImageDataChunkBytes);
            SDKMsgDataVarC* message = SDKMsgDataVarC::Create(chunk);
            if (message == nullptr) {
                throw PIX_ERR_NOMEM;
            }
            if (inverted) {
                CopyInverted(message->GetPtr(), bytes + offset, chunk);
            } else {
                std::memcpy(message->GetPtr(), bytes + offset, chunk);
            }
            QueuePutBuffer(ExtraQueue(), message);
            offset += chunk;
        }
    };
    switch (image->Spp()) {
        case 1: {
            // Photo 1 with an ordinary image and photo 0 with a negative one go out unchanged. Any
            // other pairing is inverted, so with photo 0 and an ordinary image the byte 0x0F is
            // sent as 0xF0.
            const bool asTheyAre =
                (photo == 1 && !image->IsNegative()) || (photo == 0 && image->IsNegative());
            sendChunks(!asTheyAre, 765);
            break;
        }
        case 3:
            // Photo 2 marks samples that can go out byte for byte. Three samples with any other
            // value are read as line-ordered planes.
            if (photo == ColourPhotometric) {
                sendChunks(false, 784);
            } else {
                SendPlanarLines(*this, *image);
            }
            break;
        default:
            // Thrown before the delete, so an image with another sample count stays with the
            // caller.
            throw PIX_ERR_UNKNOWN;
    }
    if (!deleteImage) {
        return image;
    }
    LogThreadDelete(819, "pImage", image);
    delete image;
    return nullptr;
}

// Follows the ownership rule of SendImageData but sends the bytes unchanged, whatever the sample
// count. A buffer of 20000 bytes becomes messages of 8192, 8192 and 3616.
CImageInfo* SDK_DRIVERC::SendImageData8K(CImageInfo* image, bool deleteImage) {
    if (image == nullptr) {
        return nullptr;
    }
    const DWORD size = image->GetSize() > 0 && image->GetPtr() != nullptr
                           ? static_cast<DWORD>(image->GetSize())
                           : 0;
    for (DWORD offset = 0; offset < size;) {
        if (IsTerminating()) {
            ThrowThreadError(841, PIX_ERR_SOFTWARE);
        }
        const DWORD chunk = std::min(size - offset, SmallChunkBytes);
        auto* message = new (std::nothrow) SDKMsgDataC<SmallChunkBytes>(0);
        if (message == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        std::memcpy(message->GetPtr(), image->GetPtr() + offset, chunk);
        // The last chunk can be shorter than the message's fixed buffer, so the length in use is
        // set before queueing.
        message->SetSize(chunk);
        QueuePutBuffer(ExtraQueue(), message);
        offset += chunk;
    }
    if (!deleteImage) {
        return image;
    }
    LogThreadDelete(846, "pImage", image);
    delete image;
    return nullptr;
}

// Copies the bytes into new messages and neither queues nor deletes the one passed in, which stays
// the caller's. 150000 bytes become pieces of 65536, 65536 and 18928.
void SDK_DRIVERC::SendDataMessage64K(SDKMsgDataBaseC* message) {
    if (message == nullptr) {
        return;
    }
    const DWORD size = message->GetSize();
    for (DWORD offset = 0; offset < size;) {
        if (IsTerminating()) {
            ThrowThreadError(872, PIX_ERR_SOFTWARE);
        }
        const DWORD chunk = std::min(size - offset, MediumChunkBytes);
        auto* piece = new (std::nothrow) SDKMsgDataC<MediumChunkBytes>(0);
        if (piece == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        std::memcpy(piece->GetPtr(), message->GetPtr() + offset, chunk);
        piece->SetSize(chunk);
        QueuePutBuffer(ExtraQueue(), piece);
        offset += chunk;
    }
}

// A message of another type, another tag or a zero value all answer false. The type is tested
// first because the cast below is valid only for a long tag.
bool SDK_DRIVERC::IsProcessThisPageTag(const SDKMsgC* message) {
    if (message == nullptr || message->GetType() != SDK_MSG_TAG_LONG) {
        return false;
    }
    const auto* tag = static_cast<const SDKMsgTagLongC*>(message);
    return tag->GetTag() == IsisTag::ProcessThisPage && tag->GetValue() != 0;
}

bool SDK_DRIVERC::IsNextPageMessage(const SDKMsgC* message) {
    return message != nullptr && message->GetType() == SDK_MSG_NEXTPAGE;
}

bool SDK_DRIVERC::IsWindowDoneMessage(const SDKMsgC* message) {
    return message != nullptr && message->GetType() == SDK_MSG_WINDOW_DONE;
}

bool SDK_DRIVERC::IsWindowStartMessage(const SDKMsgC* message) {
    return message != nullptr && message->GetType() == SDK_MSG_WINDOW_START;
}

bool SDK_DRIVERC::IsDataMessage(const SDKMsgC* message) {
    return message != nullptr && message->GetType() == SDK_MSG_DATA;
}

bool SDK_DRIVERC::IsJobSepDetectedTag(const SDKMsgC* message) {
    if (message == nullptr || message->GetType() != SDK_MSG_TAG_LONG) {
        return false;
    }
    const auto* tag = static_cast<const SDKMsgTagLongC*>(message);
    return tag->GetTag() == IsisTag::JobSepDetected && tag->GetValue() != 0;
}

// An error ends the work except PIX_ERR_BATCHSEP, for which the answer is false. The code is read
// only after the type has shown the message to be an error.
bool SDK_DRIVERC::IsExitMessage(const SDKMsgC* message) {
    if (message == nullptr) {
        return false;
    }
    if (message->GetType() == SDK_MSG_SCAN_DONE) {
        return true;
    }
    return message->GetType() == SDK_MSG_ERROR &&
           static_cast<const SDKMsgErrorC*>(message)->GetCode() != PIX_ERR_BATCHSEP;
}

// Zeroing the parameters frees nothing, so data the record still owns must have gone through
// ReleaseFltParam first. m_bPageProcess lies outside m_Param and keeps its value.
void SDK_DRIVERC::ThreadProcessInitialize(ForwardTagsC& block) {
    WriteDriverLog("ThreadProcessInitialize");
    std::memset(static_cast<void*>(&block.m_Param), 0, sizeof block.m_Param);
    FlushExtInfoQueue();
}

// Each pointer is set to null after its data is freed, so a second call on the same record finds
// nothing to do.
void SDK_DRIVERC::ReleaseFltParam(ForwardTagsC* block) {
    if (block == nullptr) {
        return;
    }
    FltParam& values = block->m_Param;
    if (values.pFrontBackShadingData != nullptr) {
        // Runs before the delete because it still needs the record that holds the shading data.
        FreeShadingData(values.pFrontBackShadingData);
        LogThreadDelete(640, "pFltParam->pFrontBackShadingData", values.pFrontBackShadingData);
        delete values.pFrontBackShadingData;
        values.pFrontBackShadingData = nullptr;
    }
    if (values.pbGammaData != nullptr) {
        FreeGammaColorData(values.pbGammaData);
        LogThreadDelete(644, "pFltParam->pbGammaData", values.pbGammaData);
        delete values.pbGammaData;
        values.pbGammaData = nullptr;
    }
    if (values.lpOcrArea != nullptr) {
        LogThreadDelete(647, "pFltParam->lpOcrArea", values.lpOcrArea);
        // This area goes back to the C heap, so whoever supplies the pointer must have allocated
        // it with malloc or a relative, not with new.
        std::free(values.lpOcrArea);
        values.lpOcrArea = nullptr;
    }
    if (values.lpAddonInfo != nullptr) {
        LogThreadDelete(651, "pFltParam->lpAddonInfo", values.lpAddonInfo);
        delete values.lpAddonInfo;
        values.lpAddonInfo = nullptr;
    }
}

// Returns 1 when the message was a carrier, which is then deleted and must not be used again, and
// 0 when it still belongs to the caller.
LONG SDK_DRIVERC::PutPointerMessageToExtInfoQueue(SDKMsgC* message) {
    if (message == nullptr || !QorMsgPointerC::IsCarrier(*message)) {
        return 0;
    }
    auto* carrier = static_cast<QorMsgPointerC*>(message);
    // The carried message is taken out before the carrier is deleted so that it outlives it. An
    // empty carrier still answers 1, as it is gone too.
    SDKMsgC* carried = carrier->TakeMessage();
    LogThreadDelete(1445, "pMsgPtr", carrier);
    delete carrier;
    if (carried != nullptr) {
        QueuePutBuffer(&m_Messages.m_qExtInfo, carried);
    }
    return 1;
}

void SDK_DRIVERC::PutExtraQueueFromExtInfoQueue() {
    WriteDriverLog("PutExtraQueueFromExtInfoQueue");
    SDKQueueC& held = m_Messages.m_qExtInfo;
    while (!held.IsEmpty()) {
        SDKMsgC* message = QueueGetBuffer(&held, ExtInfoTakeMilliseconds, nullptr, ExtInfoCategory);
        // A take can come back without a message, and a null must not be passed on to the extra
        // queue.
        if (message == nullptr) {
            break;
        }
        QueuePutBuffer(ExtraQueue(), message);
    }
}

// Drops the held notices instead of sending them. ThreadProcessInitialize relies on this so that
// notices of an earlier page do not go out with the next one.
void SDK_DRIVERC::FlushExtInfoQueue() {
    WriteDriverLog("FlushExtInfoQueue");
    SDKQueueC& held = m_Messages.m_qExtInfo;
    while (!held.IsEmpty()) {
        // Deleting null does nothing, so a take that brings no message needs no test.
        delete QueueGetBuffer(&held, ExtInfoTakeMilliseconds, nullptr, ExtInfoCategory);
    }
}
