// The page record's side of the additional filter thread: the tag values of a page go into its
// parameter block, field by field. A value the block keeps is consumed (the message is not passed
// on); compression, fill order and the resolutions are stored and still go on to the application.
#include <windows.h>

#include "IsisTagNumbers.h"
#include "imaging/filterthread/PointerRecords.h"
#include "imaging/records/AddonParamC.h"
#include "imaging/records/ForwardTagsBlock.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"
#include "object/pageprocessing/CorrectionRecords.h"

namespace {

// Sorts one message at a time into a page's parameter block and tells the caller whether it is
// used up. StorePageTag picks a handler by message type; the handler returns null for a message it
// consumed, or the message itself if it should go on. Long tags end in one tag-to-field switch,
// apart from compression, fill order and the record pointer, which are dealt with before it. No
// handler deletes the message, so that stays with the caller even when it was consumed. Pointers
// taken from messages are stored without copying what they point to, and ReleaseFltParam later
// frees several of them.
constexpr LONG TagStoreForwardTagsType = 1;
constexpr LONG TagStoreAddonType = 2;
constexpr LONG TagStoreAutomaticNegaPosi = 2;
constexpr DWORD TagStorePageProcessBit = 1u << 1;

LONG TagValueAsLong(LONG_PTR value) {
    // In a 64-bit build this drops the upper half of the value, so it suits numbers only; pointers
    // go through TagValueAsPointer, which keeps every bit.
    return static_cast<LONG>(value);
}

template <class Pointer>
Pointer TagValueAsPointer(LONG_PTR value) {
    return reinterpret_cast<Pointer>(value);
}

unsigned TagStoreAddress(const void* address) {
    // Keeps the low 32 bits, which is what the 0x%08x in the log line prints.
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(address));
}

// The record a 2169 message points to: a forwarded-tags record is copied and released, an add-on
// record is kept by the block; any other type is left alone.
void StorePointerRecord(SDKMsgTagLongC& message, FltParam& block) {
    void* record = TagValueAsPointer<void*>(message.GetValue());
    if (record == nullptr) {
        return;
    }
    // The type is read while the message still holds the record, so a record of another type is
    // never taken out and stays where it was.
    switch (PointerRecordType(record)) {
        case TagStoreForwardTagsType: {
            // The record has to leave a message that owns it before the delete below; otherwise
            // the message would free it a second time when it is deleted itself.
            auto* forwarded = static_cast<ForwardTagsBlock*>(TakePointerRecord(message));
            // The values are copied across before the record is deleted, since the block does not
            // keep the record itself.
            CopyForwardTagsBlock(*forwarded, block);
            DriverLogPrintf("Thread(1374) : delete lpForwardTags 0x%08x",
                            TagStoreAddress(forwarded));
            delete forwarded;
            break;
        }
        case TagStoreAddonType:
            // Nothing is copied here: the block owns the record from now on and ReleaseFltParam
            // deletes it.
            block.lpAddonInfo = static_cast<AddonParamC*>(TakePointerRecord(message));
            break;
        default:
            break;
    }
}

// Stores a long value the block keeps; false for a tag the block has no field for.
bool StorePageLongValue(WORD tag, LONG_PTR value, ForwardTagsC& record) {
    FltParam& block = record.m_Param;
    // The pointer tags below read the full value instead of this shortened number.
    const LONG number = TagValueAsLong(value);
    switch (tag) {
        case IsisTag::ImageWidth:
            block.Width = number;
            return true;
        case IsisTag::ImageLength:
            block.Length = number;
            return true;
        case IsisTag::BitsPerSample:
            block.BitsPerSample = number;
            return true;
        case IsisTag::PhotoMetric:
            block.Photo = number;
            return true;
        case IsisTag::SamplesPerPixel:
            block.SamplesPerPixel = number;
            return true;
        case IsisTag::PlanarConfiguration:
            block.Planar = number;
            return true;
        case IsisTag::CropDetect:
            block.CropDetect = number;
            return true;
        case IsisTag::ColorEmphasis:
            block.ColorEmphasis = number;
            return true;
        case IsisTag::ProcessThisPage:
            // Kept as it came, zero included. IsProcessThisPageTag tests the same tag on the
            // message itself.
            block.bProcess = number;
            return true;
        case IsisTag::DriverTrueImageWidth:
            block.TrueWidth = number;
            return true;
        case IsisTag::DriverImageNegaPosiPolarity:
            block.NegaPosi = number;
            // Polarity 2, the automatic setting, stays in NegaPosi while NegaPosiJudge starts at
            // 0. Any other value, such as 1, goes into both fields.
            block.NegaPosiJudge = number == TagStoreAutomaticNegaPosi ? 0 : number;
            return true;
        case IsisTag::DriverTrueBitsPerSample:
            // This field and TrueSamplesPerPixel are the ones SendImageParameters announces; the
            // ordinary BitsPerSample and SamplesPerPixel are kept apart from them.
            block.TrueBitsPerSample = number;
            return true;
        case IsisTag::DriverTrueSamplesPerPixel:
            block.TrueSamplesPerPixel = number;
            return true;
        case IsisTag::DriverBrightness:
            block.Brightness = number;
            return true;
        case IsisTag::DriverContrast:
            block.Contrast = number;
            return true;
        case IsisTag::DriverScannerState:
            block.ScannerState = static_cast<DWORD>(number);
            // A state of 6 (binary 110) has the bit and raises the flag, while 5 (101) does not. A
            // later state without the bit leaves a raised flag as it is.
            if ((block.ScannerState & TagStorePageProcessBit) != 0) {
                record.m_bPageProcess = true;
            }
            return true;
        case IsisTag::DriverMargin:
            block.Margin = number;
            return true;
        case IsisTag::DriverScanPageWidth:
            block.ScanPageWidth = number;
            return true;
        case IsisTag::DriverScanPageLength:
            block.ScanPageLength = number;
            return true;
        case IsisTag::DriverXPosition:
            block.XPosition = number;
            return true;
        case IsisTag::DriverYPosition:
            block.YPosition = number;
            return true;
        case IsisTag::DriverTransferWidthSync:
            block.TransferWidthSync = number;
            return true;
        case IsisTag::DriverUpperOffset:
            block.UpperOffsetLine = number;
            return true;
        case IsisTag::DriverLowerOffset:
            block.LowerOffsetLine = number;
            return true;
        case IsisTag::DriverFrontDropOut:
            block.FrontDropOut = number;
            return true;
        case IsisTag::DriverBackDropOut:
            block.BackDropOut = number;
            return true;
        case IsisTag::DriverGammaDataPointer:
            // The block takes over the data itself. ReleaseFltParam passes it to
            // FreeGammaColorData and then to delete, so it must have come from new and must not be
            // freed by the sender.
            block.pbGammaData = TagValueAsPointer<GammaColorData*>(value);
            return true;
        case IsisTag::DriverAEFaintAdjustment:
            block.AEFaintAdjustment = number;
            return true;
        case IsisTag::DriverFrontBackShadingPointer:
            // Ownership passes to the block as with the gamma data, with FreeShadingData as the
            // matching release.
            block.pFrontBackShadingData = TagValueAsPointer<ShadingData*>(value);
            return true;
        case IsisTag::DriverUsedBitsPerSample:
            block.UsedBitsPerSample = number;
            return true;
        case IsisTag::DriverCondenserLensPosition:
            block.CondenserLensPosition = number;
            return true;
        case IsisTag::DriverBorderMode:
            block.BorderMode = number;
            return true;
        case IsisTag::DriverDpiImageSensorValidWidth:
            block.ImageSensorValidWidth = number;
            return true;
        case IsisTag::DriverAbsoluteXPosition:
            block.AbsoluteXPosition = number;
            return true;
        case IsisTag::DriverAbsoluteYPosition:
            block.AbsoluteYPosition = number;
            return true;
        case IsisTag::DriverAddScaleWidth:
            // This width and the length below become the announced image size, swapped when the
            // record says its size is exchanged.
            block.AddScaleWidth = number;
            return true;
        case IsisTag::DriverAddScaleLength:
            block.AddScaleLength = number;
            return true;
        case IsisTag::DriverBorderMarginMm:
            block.BoderMaginMM = number;
            return true;
        case IsisTag::DriverDetectBarcodeInfo:
            // Only the pointer is kept; unlike the gamma, shading and OCR pointers, it is not
            // freed by ReleaseFltParam.
            block.lpDetectBarcodeInfo = TagValueAsPointer<LPVOID>(value);
            return true;
        case IsisTag::DriverOcrStrPointer:
            // Released with std::free, not delete, when the record is let go.
            block.lpOcrArea = TagValueAsPointer<LPVOID>(value);
            return true;
        case IsisTag::DriverTrueImageLength:
            block.TrueLength = number;
            return true;
        case IsisTag::DriverScannerState2:
            block.ScannerState2 = static_cast<DWORD>(number);
            return true;
        case IsisTag::DriverTextEnhancedMode:
            block.TextEnhancedMode = number;
            return true;
        case IsisTag::DriverPagePackingMode:
            block.Page_Packing_Mode = number;
            return true;
        case IsisTag::DriverPointerTag:
            // Handled in StoreLongPageTag, which takes the record out of its message.
            return false;
        case IsisTag::CropMethod:
            block.CropMethod = number;
            return true;
        case IsisTag::TransparencyType:
            block.TransparencyType = number;
            return true;
        case IsisTag::EdgeEmphasisIntensity:
            block.EdgeEmphasis = number;
            return true;
        default:
            // A false answer makes StoreLongPageTag hand the message back, so tags without a field
            // here travel on unchanged.
            return false;
    }
}

}  // namespace

// Returns 1 when there is nothing left to pass on, which includes a null message, and 0 when the
// message should still go on.
LONG SDK_DRIVERC::StorePageTag(SDKMsgC* message, ForwardTagsC& block) {
    if (message == nullptr) {
        return 1;
    }
    SDKMsgC* left = message;
    // Each cast relies on the type value matching the message's real class, so a new case must
    // pair the two correctly.
    switch (message->GetType()) {
        case SDK_MSG_TAG_LONG:
            left = StoreLongPageTag(static_cast<SDKMsgTagLongC*>(message), block);
            break;
        case SDK_MSG_ERROR:
            left = StoreErrorPageTag(static_cast<SDKMsgErrorC*>(message), block);
            break;
        case SDK_MSG_TAG_ASCII:
            left = StoreAsciiPageTag(static_cast<SDKMsgTagAsciiC*>(message), block);
            break;
        case SDK_MSG_TAG_RAT:
            left = StoreRationalPageTag(static_cast<SDKMsgTagRatC*>(message), block);
            break;
        default:
            // Data, page and window messages carry no page tag and are left for the caller to pass
            // on.
            return 0;
    }
    return left == nullptr ? 1 : 0;
}

SDKMsgC* SDK_DRIVERC::StoreLongPageTag(SDKMsgTagLongC* message, ForwardTagsC& block) {
    if (message == nullptr) {
        return nullptr;
    }
    const WORD tag = message->GetTag();
    FltParam& values = block.m_Param;
    // Stored, and still the application's to see.
    if (tag == IsisTag::Compression) {
        values.Comp = TagValueAsLong(message->GetValue());
        return message;
    }
    if (tag == IsisTag::FillOrder) {
        values.Fillorder = TagValueAsLong(message->GetValue());
        return message;
    }
    // Consumed even when the pointer is null or the record is of another type, so this tag never
    // goes on to the application with a raw address in it.
    if (tag == IsisTag::DriverPointerTag) {
        // The record is the block's now, or freed: the message no longer holds it.
        StorePointerRecord(*message, values);
        return nullptr;
    }
    return StorePageLongValue(tag, message->GetValue(), block) ? nullptr : message;
}

SDKMsgC* SDK_DRIVERC::StoreRationalPageTag(SDKMsgTagRatC* message, ForwardTagsC& block) {
    if (message == nullptr) {
        return nullptr;
    }
    // Numerator and denominator are kept as a pair, 300/1 for example. Nothing is divided here, so
    // a zero denominator is stored like any other and matters only to whoever divides later.
    const FltRational value{message->GetNumerator(), message->GetDenominator()};
    FltParam& values = block.m_Param;
    switch (message->GetTag()) {
        case IsisTag::XResolution:
            values.XRes = value;
            return message;
        case IsisTag::YResolution:
            values.YRes = value;
            return message;
        case IsisTag::DriverImageWidthPercentage:
            // The two percentages are for the block alone and are consumed, whereas the
            // resolutions above are stored and handed back.
            values.ImageWidthRatio = value;
            return nullptr;
        case IsisTag::DriverImageLengthPercentage:
            values.ImageLengthRatio = value;
            return nullptr;
        default:
            return message;
    }
}

// The block has no field for text, so the message always comes back and StorePageTag answers 0.
SDKMsgC* SDK_DRIVERC::StoreAsciiPageTag(SDKMsgTagAsciiC* message, ForwardTagsC&) {
    return message;
}

// Errors pass through untouched, which leaves it to the caller to act on them.
SDKMsgC* SDK_DRIVERC::StoreErrorPageTag(SDKMsgErrorC* message, ForwardTagsC&) {
    return message;
}
