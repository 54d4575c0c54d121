// The JPEG coder objects against a scripted coder: registration (flag 0, then 1 once the
// subclass is built), the image record of kind 1, blocks counted, the decoded image taken by the
// caller, coded data collected unless discarded, the release at destruction, and no coder
// object: -4500.
#include <gtest/gtest.h>

#include <string>

#include "ImagingFixtureSupport.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "imaging/jpeg/CJpgDCFilter.h"

namespace {

class JpegCoderObjects : public ImagingFixtureTest {
protected:
    void SetUp() override {
        ImagingFixtureTest::SetUp();
        Install("QorJpgDC.dll");
    }
};

TEST_F(JpegCoderObjects, TheDecoderKeepsTheImageAndTheCodedData) {
    const BYTE stream[] = {0xFF, 0xD8, 0xFF, 0xD9};
    {
        CJpgDCDecoder decoder;
        EXPECT_EQ(decoder.Feed(stream, sizeof stream), 0);
        EXPECT_EQ(decoder.m_Record.lWidth, 4);
        EXPECT_EQ(decoder.m_lBlocks, 1);
        EXPECT_EQ(decoder.m_Output.GetSize(), sizeof stream);
        std::unique_ptr<CImageInfo> image(decoder.TakeImage());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Height(), 2);
        EXPECT_EQ(image->GetByte(3, 1), 8);
        EXPECT_EQ(decoder.TakeImage(), nullptr);
    }
    EXPECT_EQ(TakeCalls(), "Register 0;Register 1;Release;");
}

TEST_F(JpegCoderObjects, DiscardedDataIsCountedButNotKept) {
    const BYTE stream[] = {1, 2, 3};
    CFltJpegPage page;
    page.m_lDiscard = 1;
    page.Feed(stream, sizeof stream);
    EXPECT_EQ(page.m_lBlocks, 1);
    EXPECT_EQ(page.m_Output.GetSize(), 0u);
    CJpgDCEncoder encoder(8, 8, 8, 1);
    encoder.Feed(stream, sizeof stream);
    EXPECT_EQ(encoder.m_Output.GetSize(), 3u);
}

TEST_F(JpegCoderObjects, NoCoderObjectIsOutOfMemory) {
    SetResult(99);
    ExpectIsisFailure(PIX_ERR_NOMEM, [] { CJpgDCDecoder decoder; });
}

}  // namespace
