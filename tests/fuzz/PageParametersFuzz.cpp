// Fuzz target: a marked page whose parameters and data lengths come from the input, through the
// maker's additional filter thread (started once on the target's machine, model "Test Scanner"
// without a scanner). The input gives the forwarded-tags record's geometry (each value small, or
// one of the extremes a broken scan side could send: negative, 0, above 65,535) and the sizes
// of up to four data messages. Every answer must be the page (its window start, parameters,
// data, window done and the batch's scan done, no error) or PIX_ERR_PARAM followed by a scan
// done; AddressSanitizer checks that nothing is written past a buffer, and every message the
// target made is gone by the end.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DriverErrorTexts.h"
#include "FuzzMachine.h"
#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "SettingsFile.h"
#include "StartedMakerDriver.h"
#include "imaging/records/ForwardTagsBlock.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/MaxCountSemaphore.h"
#include "runtime/ModuleBaseName.h"
#include "scanflow/ForwardTagsMessage.h"

namespace {

// The driver with its additional filter thread's queues wired to the target's input. The filter
// job's frame binds the image libraries, which the target's machine does not have: the frame and
// the chain's steps are the chain's targets' (fuzz_page_setup, fuzz_jpeg_page), not the page
// set-up's, and are left out; a block or a page only passes the delivery step, which packs its
// lines to the page's output width.
class PageParametersDriver : public tovex::fuzz::FuzzMakerDriver {
public:
    using FuzzMakerDriver::FuzzMakerDriver;
    LONG BeginFilterProcess(ForwardTagsC&) override { return 0; }
    void EndFilterProcess() override {}
    CImageInfo* BlockFilterProcess(CImageInfo* image, ForwardTagsC& block, ShadingData*,
                                   LONG_PTR) override {
        return PackConsumed(image, block);
    }
    CImageInfo* PageFilterProcess(CImageInfo* image, ForwardTagsC& block, ShadingData*,
                                  CFilterParams*) override {
        return PackConsumed(image, block);
    }
    // A chain consumes its page: one the packing refuses is deleted before the code goes on.
    CImageInfo* PackConsumed(CImageInfo* image, const ForwardTagsC& block) {
        if (image == nullptr) {
            return nullptr;
        }
        try {
            return FLTPacking(image, block);
        } catch (...) {
            delete image;
            throw;
        }
    }
    void Wire(SDKQueueC* input) {
        m_Batch.m_pqExtraGet = input;
        m_Batch.m_pqExtraPut = &m_Batch.m_qExtra;
        m_Batch.m_qExtra.SetMaxBytes(MaxCountSemaphore::NoLimit);
    }
};

PageParametersDriver& Driver() {
    static const SDKCapabilityPair table[] = {{-1, 150}, {11100, 0xDCBD}, {1000, 1},
                                              {1100, 1}, {1105, 0x80},    {0, 0}};
    return tovex::fuzz::StartedMakerDriver<PageParametersDriver>(table);
}

// Reads the input two bytes a value; past its end, 0.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint16_t Next() {
        uint16_t value = 0;
        for (int byte = 0; byte < 2; ++byte) {
            value = static_cast<uint16_t>(value << 8 | (at_ < size_ ? data_[at_++] : 0));
        }
        return value;
    }
    // A small value (-8 .. 299), or an extreme one when the value's top bits say so.
    LONG Geometry() {
        const uint16_t value = Next();
        switch (value >> 13) {
            case 0:
                return -1;
            case 1:
                return 65536;
            case 2:
                return 0;
            default:
                return static_cast<LONG>(value % 308) - 8;
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_page_parameters: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PageParametersDriver& driver = Driver();
    Reader input(data, size);
    auto record = std::make_unique<ForwardTagsBlock>();
    record->lImageWidth = input.Geometry();
    record->lImageLength = input.Geometry();
    record->lTrueImageWidth = input.Geometry();
    record->lTrueImageLength = input.Geometry();
    record->lTransferWidthSync = input.Geometry();
    record->lAddScaleWidth = input.Geometry();
    record->lAddScaleLength = input.Geometry();
    record->lXPosition = input.Geometry();
    record->lUpperOffset = input.Geometry();
    const uint16_t format = input.Next();
    static constexpr LONG Bits[] = {1, 8, 16, 0};
    static constexpr LONG Samples[] = {1, 3, 0, 2};
    record->lBitsPerSample = Bits[format & 3];
    record->lTrueBitsPerSample = Bits[format & 3];
    record->lSamplesPerPixel = Samples[format >> 2 & 3];
    record->lTrueSamplesPerPixel = Samples[format >> 2 & 3];
    record->lPhotometricInterpretation = format >> 4 & 3;
    record->lPlanarConfiguration = format >> 6 & 1;
    // The packing flag and the page pass (deskew asked for) on or off.
    record->lScannerState = (format >> 7 & 1) << 16 | (format >> 8 & 1);
    record->lCompression = 1;

    SDKQueueC queue;
    queue.PutBuffer(new SDKMsgTagLongC(IsisTag::ProcessThisPage, 1));
    queue.PutBuffer(new SDKMsgWindowStartC(1));
    queue.PutBuffer(new ForwardTagsMessageC(std::move(record)));
    for (int piece = 0; piece < 4; ++piece) {
        const DWORD bytes = input.Next() % 0x4000;
        SDKMsgDataVarC* message = SDKMsgDataVarC::Create(bytes);
        Check(message != nullptr, "a data message of the input");
        for (DWORD n = 0; n < bytes; ++n) {
            message->GetPtr()[n] = static_cast<BYTE>(n);
        }
        queue.PutBuffer(message);
    }
    queue.PutBuffer(new SDKMsgWindowDoneC());
    queue.PutBuffer(new SDKMsgScanDoneC());
    driver.Wire(&queue);
    driver.CustomFilterPages();

    std::vector<LONG> types;
    std::vector<LONG> errors;
    SDKQueueC& extra = *driver.ExtraQueue();
    while (!extra.IsEmpty()) {
        std::unique_ptr<SDKMsgC> message(extra.GetBuffer(1, nullptr, 0));
        Check(message != nullptr, "a message the output holds");
        types.push_back(message->GetType());
        if (message->GetType() == SDK_MSG_ERROR) {
            errors.push_back(static_cast<SDKMsgErrorC&>(*message).GetCode());
        }
    }
    for (LONG code : errors) {
        if (code != PIX_ERR_PARAM) {
            std::fprintf(stderr, "fuzz_page_parameters: error %d\n", static_cast<int>(code));
        }
    }
    // The batch always ends in one scan done; the only error is a refused page, just before it.
    Check(!types.empty() && types.back() == SDK_MSG_SCAN_DONE, "the batch ends in a scan done");
    Check(errors.empty() || (errors == std::vector<LONG>{PIX_ERR_PARAM} &&
                             types[types.size() - 2] == SDK_MSG_ERROR),
          "the only error is PIX_ERR_PARAM, just before the scan done");
    Check(queue.IsEmpty(), "the input is taken whole");
    return 0;
}
