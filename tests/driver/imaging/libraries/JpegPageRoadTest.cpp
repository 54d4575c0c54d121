// The JPEG page road over the real JPEG coder library: the simulated page (the built-in image
// coded again at the page's size), a page that asks for a quarter turn decoded, turned and coded
// again, a failing step's code with the message left to the caller, the page-buffer image of a
// JPEG page whose header gets the page's length, the thawing of a JPEG page, and what the page's
// decompressor writes back into the coder's record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "MakerInstallation.h"
#include "buffers/CLargeBuffer.h"
#include "image/CImageInfo.h"
#include "imaging/jpeg/CJpgDCFilter.h"
#include "imaging/jpeg/JpegMarkers.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/PageImages.h"
#include "messages/SDKMsgDataC.h"
#include "support/ParameterNames.h"

namespace {

class JpegPageRoad : public MakerMachine {
protected:
    void SetUp() override {
        MakerMachine::SetUp();
        InstallShared("QorJpgDC.dll", "QorJpgDC.dll");
        FltParam& param = block.m_Param;
        param.Comp = 6;
        param.XRes = {200, 1};
        param.YRes = {200, 1};
    }
    // The image the coder decodes from the message's stream.
    static std::unique_ptr<CImageInfo> Decode(SDKMsgDataBaseC& message) {
        CJpgDCDecoder decoder;
        decoder.m_lDiscard = 1;
        decoder.Feed(message.GetPtr(), static_cast<LONG>(message.GetSize()));
        return std::unique_ptr<CImageInfo>(decoder.TakeImage());
    }
    static double Mean(const CImageInfo& image) {
        double sum = 0;
        for (LONG y = 0; y < image.Height(); ++y) {
            for (LONG x = 0; x < image.Width() * image.Spp(); ++x) {
                sum += image.GetPtr()[static_cast<std::size_t>(y) * image.Sync() + x];
            }
        }
        return sum / (static_cast<double>(image.Width()) * image.Spp() * image.Height());
    }

    TestMakerDriver driver{TestModel()};
    ForwardTagsC block;
};

struct JpegSimulationCase {
    const char* title;
    LONG width;
    LONG height;
    LONG samples;
    double mean;
};
void PrintTo(const JpegSimulationCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SimulatedJpeg : public JpegPageRoad,
                      public ::testing::WithParamInterface<JpegSimulationCase> {};

// The page is the stripes of 0xFF and 0x00 bytes at the page's size (half white on average; the
// last two bytes of the buffer are not striped, so one pixel is white).
TEST_P(SimulatedJpeg, IsAJpegPageOfThatSize) {
    const JpegSimulationCase& page = GetParam();
    std::unique_ptr<SDKMsgDataVarC> message(
        driver.CreateSimulationJpeg(page.width, page.height, 8, page.samples));
    ASSERT_NE(message, nullptr);
    const BYTE* data = message->GetPtr();
    const DWORD size = message->GetSize();
    ASSERT_GT(size, 4u);
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xD8);
    EXPECT_EQ(data[size - 2], 0xFF);
    EXPECT_EQ(data[size - 1], 0xD9);
    std::unique_ptr<CImageInfo> image = Decode(*message);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), page.width);
    EXPECT_EQ(image->Height(), page.height);
    EXPECT_EQ(image->Spp(), page.samples);
    EXPECT_NEAR(Mean(*image), page.mean, 16.0);
}

INSTANTIATE_TEST_SUITE_P(Pages, SimulatedJpeg,
                         ::testing::Values(JpegSimulationCase{"grey", 64, 32, 1, 127.5},
                                           JpegSimulationCase{"colour", 40, 24, 3, 127.5},
                                           JpegSimulationCase{"one pixel", 1, 1, 1, 255.0}),
                         tovex::test::TitleName{});

TEST_F(JpegPageRoad, ASimulatedPageTheCoderCannotCodeIsRefused) {
    for (const auto& size : {std::vector<LONG>{0, 8, 8, 1}, std::vector<LONG>{8, 70000, 8, 1},
                             std::vector<LONG>{8, 8, 1, 1}, std::vector<LONG>{8, 8, 8, 2}}) {
        ExpectIsisFailure(PIX_ERR_PARAM,
                          [&] { driver.CreateSimulationJpeg(size[0], size[1], size[2], size[3]); });
    }
}

// A page that asks for a quarter turn is decoded, turned by the skew correction's rotation and
// coded again into a new message; the input message is deleted.
TEST_F(JpegPageRoad, APageToTurnIsDecodedTurnedAndCodedAgain) {
    SDKMsgDataVarC* input = driver.CreateSimulationJpeg(16, 8, 8, 1);
    block.m_Param.ImageRotate = 90;
    block.m_Param.Length = 8;
    SDKMsgDataVarC* output = driver.JpegInputPage(input, block, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_NE(output, input);
    std::unique_ptr<SDKMsgDataVarC> owned(output);
    std::unique_ptr<CImageInfo> image = Decode(*output);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 8);
    EXPECT_EQ(image->Height(), 16);
}

// The deskew library is not installed: the skew correction answers no page, and the road throws
// the page's error with the message left to the caller as it came.
TEST_F(JpegPageRoad, AFailedStepLeavesTheMessageWithTheCaller) {
    std::unique_ptr<SDKMsgDataVarC> input(driver.CreateSimulationJpeg(16, 8, 8, 1));
    const std::vector<BYTE> before(input->GetPtr(), input->GetPtr() + input->GetSize());
    block.m_Param.ScannerState = 0x1;  // deskew
    block.m_Param.Length = 8;
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { driver.JpegInputPage(input.get(), block, nullptr); });
    EXPECT_EQ(std::vector<BYTE>(input->GetPtr(), input->GetPtr() + input->GetSize()), before);
}

TEST_F(JpegPageRoad, APageBufferOfAJpegPageIsDecodedAtThePagesLength) {
    std::unique_ptr<SDKMsgDataVarC> stream(driver.CreateSimulationJpeg(32, 16, 8, 1));
    CLargeBuffer buffer;
    buffer.Write(stream->GetPtr(), stream->GetSize(), false);
    FltParam& param = block.m_Param;
    param.Width = 32;
    param.Length = 8;
    param.TransferWidthSync = 32;
    param.TrueSamplesPerPixel = 1;
    param.BitsPerSample = 8;
    param.Photo = 1;
    std::unique_ptr<CImageInfo> image(PageBufferToImage(buffer, block));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 32);
    EXPECT_EQ(image->Height(), 8);
    EXPECT_EQ(image->XResolution(), 200);
    EXPECT_FALSE(image->IsNegative());
}

TEST_F(JpegPageRoad, AJpegPageIsThawedOnlyWhenItsBlockAsks) {
    std::unique_ptr<SDKMsgDataVarC> stream(driver.CreateSimulationJpeg(24, 16, 8, 1));
    auto* page = new CImageInfo(static_cast<LONG>(stream->GetSize()), 1, 8, 1, LINE_ORDER);
    std::memcpy(page->GetPtr(), stream->GetPtr(), stream->GetSize());
    EXPECT_EQ(driver.JpegPageThawing(page, block), page) << "the application takes JPEG";
    block.m_Param.TrueComp = 1;
    std::unique_ptr<CImageInfo> thawed(driver.JpegPageThawing(page, block));
    ASSERT_NE(thawed, nullptr);
    EXPECT_EQ(thawed->Width(), 24);
    EXPECT_EQ(thawed->Height(), 16);
}

// The decoder keeps a copy of the decoded page and leaves the coder a record of one pixel, so
// that what the coder codes after the call-back is that pixel, not the page again.
TEST_F(JpegPageRoad, TheDecoderTakesThePageAndTheCoderCodesOnePixel) {
    std::unique_ptr<SDKMsgDataVarC> stream(driver.CreateSimulationJpeg(64, 32, 8, 1));
    CJpgDCDecoder decoder;
    decoder.Feed(stream->GetPtr(), static_cast<LONG>(stream->GetSize()));
    std::unique_ptr<CImageInfo> page(decoder.TakeImage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Width(), 64);
    EXPECT_EQ(page->Height(), 32);
    EXPECT_FALSE(page->IsNegative());
    std::unique_ptr<SDKMsgDataVarC> coded(driver.CreateSDKMsgDataC(decoder.m_Output.GetSize()));
    decoder.m_Output.SetPointer(0, nullptr, FILE_BEGIN);
    decoder.m_Output.Read(coded->GetPtr(), coded->GetSize());
    std::unique_ptr<CImageInfo> pixel = Decode(*coded);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->Width(), 1);
    EXPECT_EQ(pixel->Height(), 1);
}

// The decompressor's answer: a page the steps left in the coder's buffer keeps the record's
// buffer and no image of its own; a turned page is kept by the object and the record describes
// it; no record is out of memory.
TEST_F(JpegPageRoad, TheDecompressorWritesTheResultsRecordBack) {
    std::vector<BYTE> pixels(16 * 8);
    std::iota(pixels.begin(), pixels.end(), BYTE{0});
    ImageInfoRecord record{};
    record.lSize = sizeof record;
    record.lpBuffer = pixels.data();
    record.lWidth = 16;
    record.lHeight = 8;
    record.lSync = 16;
    record.lBufferSize = 16 * 8;
    record.lBps = 8;
    record.lSpp = 1;
    record.lOrder = PIXEL_ORDER;
    block.m_Param.Length = 8;
    {
        CFltJpegPage page(&driver, &block, nullptr);
        ImageInfoRecord written = record;
        EXPECT_EQ(page.DecompPage(&written), 1);
        EXPECT_EQ(written.lpBuffer, pixels.data());
        EXPECT_EQ(written.lWidth, 16);
        EXPECT_EQ(written.lHeight, 8);
        EXPECT_EQ(page.m_pResult, nullptr);
    }
    {
        block.m_Param.ImageRotate = 90;
        CFltJpegPage page(&driver, &block, nullptr);
        ImageInfoRecord written = record;
        EXPECT_EQ(page.DecompPage(&written), 1);
        ASSERT_NE(page.m_pResult, nullptr);
        EXPECT_EQ(written.lpBuffer, page.m_pResult->GetPtr());
        EXPECT_EQ(written.lWidth, 8);
        EXPECT_EQ(written.lHeight, 16);
        EXPECT_EQ(page.m_pResult->GetByte(0, 0), pixels[7 * 16]) << "clockwise";
    }
    {
        CFltJpegPage page(&driver, &block, nullptr);
        EXPECT_EQ(page.DecompPage(nullptr), 0);
        EXPECT_EQ(page.m_lError, PIX_ERR_NOMEM);
    }
}

}  // namespace
