// The direction notice on the driver class, over a recogniser scripted side by side and a
// re-scan answered in the test: one re-scan of a side at the recogniser's 300 dpi one-bit
// condition, filtered and recognised; a side that gave a direction leaves the other alone, one
// that gave none lets the other try, and with none found RecognizedAngle is TotalOrientation. A
// page that comes back in 8 bits is never handed to the recogniser, an angle that is not a
// quarter turn stands for upright, PIX_ERR_ENDZONE ends the step quietly, any other code passes
// out, and the re-scanned page image is freed on every way out. Once the recogniser's re-scan
// was read, the page is asked for again at the window's settings for the page's own read.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "PlainPageBlock.h"
#include "image/CImageInfo.h"
#include "image/ImageInfoRecord.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/wrappers/others/COcrDirection.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "support/ParameterNames.h"

namespace direction_notice_test {

// What a side's re-scan and recognition give: the recogniser's code and angle, the bits the
// scanner answered in, a code thrown by the recogniser (0: none).
struct SideAnswer {
    LONG code = 0;
    LONG angle = 0;
    LONG answeredBits = 1;
    LONG thrown = 0;
};

// The page of a re-scan: 64 pixels by 16 lines, of one byte a pixel when answered in 8 bits.
constexpr LONG ReScanWidth = 64;
constexpr LONG ReScanLines = 16;

class DirectionDriver;

// The recogniser, its answers scripted per call; each call records the page it was given.
class ScriptedRecogniser : public COcrDirection {
public:
    explicit ScriptedRecogniser(DirectionDriver& driver) : m_Driver(driver) {}
    LONG Recognize(ImageInfoRecord* image, LONG* result) override;

private:
    DirectionDriver& m_Driver;
};

class DirectionDriver : public TestMakerDriver {
public:
    DirectionDriver() : TestMakerDriver(TestModel()) {}

    std::unique_ptr<COcrDirection> CreateDirectionRecogniser() override {
        return std::make_unique<ScriptedRecogniser>(*this);
    }
    // The recogniser's re-scans, and those at the window's own settings (no condition).
    void ReScanExecute(const FilterPageRequest* condition, LONG, PageImageBuffer*, LONG) override {
        if (condition == nullptr) {
            ++ownReScans;
            return;
        }
        reScans.push_back(*condition);
        if (reScanThrown != 0)
            throw reScanThrown;
    }
    // The re-scanned page, in the bits the side's answer gives.
    void ImageDataReceive(const FilterPageRequest*, CFilterParams*, PageImageBuffer* buffer, LONG,
                          BYTE, BYTE, LONG, LONG, LONG) override {
        const LONG lineBytes = LineBytes();
        std::vector<BYTE> bytes(static_cast<size_t>(lineBytes * ReScanLines), 0x0F);
        buffer->Clear();
        buffer->Buffer().Write(bytes.data(), static_cast<DWORD>(bytes.size()), true);
        buffer->SetLineBytes(lineBytes);
        buffer->SetPagePresent(true);
    }
    // The page parameters of a re-scanned page of its own in the bits it came back in.
    void FillImageTerritory(FltParam& block, BYTE, LONG, BYTE, LONG samples, LONG) override {
        tovex::test::FillPlainPage(block, ReScanWidth, ReScanLines, Answer().answeredBits, 300);
        block.SamplesPerPixel = samples;
        block.ScannerState |= 0x8;  // automatic size
        block.TransparencyType = 2;
        block.ImageSensorValidWidth = ReScanWidth;
    }

    const SideAnswer& Answer() const { return m_ScanSupport.m_bQor_Front ? front : back; }
    LONG LineBytes() const { return (ReScanWidth * Answer().answeredBits + 7) / 8; }

    SideAnswer front;
    SideAnswer back;
    LONG reScanThrown = 0;
    std::vector<FilterPageRequest> reScans;
    size_t ownReScans = 0;
    // What the recogniser was given: width, height and resolution of each page.
    std::vector<std::vector<LONG>> recognised;
};

LONG ScriptedRecogniser::Recognize(ImageInfoRecord* image, LONG* result) {
    m_Driver.recognised.push_back({image->lWidth, image->lHeight, image->lXResolution});
    const SideAnswer& answer = m_Driver.Answer();
    if (answer.thrown != 0)
        throw answer.thrown;
    *result = answer.angle;
    return answer.code;
}

struct DirectionCase {
    const char* title;
    SideAnswer front;
    std::optional<SideAnswer> back;  // none: a one-sided page
    size_t reScans = 1;
    size_t ownReScans = 1;  // the page asked for again at the window's settings
    size_t recognitions = 1;
    LONG recognizedAngle = 0;  // 0: TotalOrientation's value
    DirectionResult result{true, true, 0};
    int freedAtEnd = 1;       // "ReSampling(516)" lines: the page image freed after the step
    int freedAfterThrow = 0;  // "ReSampling(520)" lines: the page image freed on a throw
    LONG thrown = 0;          // what passes out of the step
    LONG reScanThrown = 0;
    bool recognizeDirection = true;
    int greyPages = 0;  // pages filtered to 8 bits, not handed to the recogniser
};

void PrintTo(const DirectionCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// TotalOrientation for the case (an upright page fed turned half round: ScanOrientation 3),
// unlike the code 1 the driver starts a page with.
constexpr LONG UserOrientation = 3;
constexpr SideAnswer NotFound{1, 0};
constexpr SideAnswer Grey{0, 90, 8};

class DirectionNotice : public MakerDriverTest,
                        public ::testing::WithParamInterface<DirectionCase> {
protected:
    void TearDown() override {
        if (started != nullptr)
            started->ApplicationClose();
        started.reset();
        MakerDriverTest::TearDown();
    }
    std::unique_ptr<DirectionDriver> started;
};

TEST_P(DirectionNotice, RecognisesOnceAPage) {
    const DirectionCase& c = GetParam();
    for (const char* library : {"qorip.dll", "Vantrel.dll", "Orvand.dll"})
        InstallShared(library, library);
    started = std::make_unique<DirectionDriver>();
    DirectionDriver& d = *started;
    d.ApplicationOpen();
    d.ApplicationStart();
    const LONG recognition = c.recognizeDirection ? 1 : 0;
    d.RecognizeDirection.SetLong(0, recognition);
    ASSERT_EQ(d.RecognizeDirection.GetLong(0), recognition);
    d.ScanOrientation.SetLong(0, 3);
    ASSERT_EQ(d.TotalOrientation.GetLong(0), UserOrientation);
    d.RecognizedAngle.SetLong(0, 1);
    d.front = c.front;
    d.reScanThrown = c.reScanThrown;
    DriverLogCapture log;

    LONG thrown = 0;
    const auto notice = [&](bool front) {
        d.m_ScanSupport.m_bQor_Front = front;
        try {
            d.ReScanDirectionNotice(nullptr);
        } catch (LONG code) {
            thrown = code;
        }
    };
    notice(true);
    if (c.back) {
        d.back = *c.back;
        notice(false);
    }

    EXPECT_EQ(thrown, c.thrown);
    ASSERT_EQ(d.reScans.size(), c.reScans);
    for (const FilterPageRequest& condition : d.reScans) {
        EXPECT_EQ(condition.Word(FilterPageRequest::XResolutionWord), 300);
        EXPECT_EQ(condition.Word(FilterPageRequest::BitsWord), 1);
        EXPECT_EQ(condition.Word(FilterPageRequest::SamplesWord), 1);
    }
    EXPECT_EQ(d.ownReScans, c.ownReScans);
    ASSERT_EQ(d.recognised.size(), c.recognitions);
    // The recogniser reads the one-bit page whole at the condition's resolution.
    for (const std::vector<LONG>& page : d.recognised)
        EXPECT_EQ(page, (std::vector<LONG>{ReScanWidth, ReScanLines, 300}));
    EXPECT_EQ(d.RecognizedAngle.GetLong(0),
              c.recognizedAngle != 0 ? c.recognizedAngle : UserOrientation);
    const DirectionResult& result = d.m_ScanSupport.m_DirectionResult;
    EXPECT_EQ(result.bPresent, c.result.bPresent);
    EXPECT_EQ(result.bAngleValid, c.result.bAngleValid);
    EXPECT_EQ(result.lAngle, c.result.lAngle);
    EXPECT_EQ(log.CountLinesWith("the page is not one bit of one sample (8, 1)"), c.greyPages);
    // Every re-scanned page's image is freed: after the recognition, or on the throw.
    EXPECT_EQ(log.CountLinesWith("ReSampling(516) : delete MultiScanImageData.pPage"),
              c.freedAtEnd);
    EXPECT_EQ(log.CountLinesWith("ReSampling(520) : delete MultiScanImageData.pPage"),
              c.freedAfterThrow);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DirectionNotice,
    ::testing::Values(
        DirectionCase{.title = "a recognised front leaves the back alone",
                      .front = {0, 180},
                      .back = SideAnswer{0, 90},
                      .recognizedAngle = 3,
                      .result = {true, true, 180}},
        DirectionCase{.title = "an unrecognisable front lets the back be recognised",
                      .front = NotFound,
                      .back = SideAnswer{0, 270},
                      .reScans = 2,
                      .ownReScans = 2,
                      .recognitions = 2,
                      .recognizedAngle = 4,
                      .result = {true, true, 270},
                      .freedAtEnd = 2},
        DirectionCase{.title = "both sides failing leave the user's orientation",
                      .front = NotFound,
                      .back = NotFound,
                      .reScans = 2,
                      .ownReScans = 2,
                      .recognitions = 2,
                      .result = {true, false, 0},
                      .freedAtEnd = 2},
        DirectionCase{.title = "a quarter turn on a one-sided page",
                      .front = {0, 90},
                      .recognizedAngle = 2,
                      .result = {true, true, 90}},
        DirectionCase{.title = "an angle of 45 degrees is upright",
                      .front = {0, 45},
                      .recognizedAngle = 1,
                      .result = {true, true, 0}},
        DirectionCase{.title = "a page answered in 8 bits is not recognised",
                      .front = Grey,
                      .back = Grey,
                      .reScans = 2,
                      .ownReScans = 2,
                      .recognitions = 0,
                      .result = {true, false, 0},
                      .freedAtEnd = 2,
                      .greyPages = 2},
        DirectionCase{.title = "the end of the zone at the re-scan ends the step quietly",
                      .front = {0, 180},
                      .ownReScans = 0,
                      .recognitions = 0,
                      .recognizedAngle = 1,
                      .result = {false, false, 0},
                      .freedAtEnd = 0,
                      .reScanThrown = PIX_ERR_ENDZONE},
        DirectionCase{.title = "the end of the zone in the recogniser frees the page quietly",
                      .front = {0, 180, 1, PIX_ERR_ENDZONE},
                      .recognizedAngle = 1,
                      .result = {false, false, 0},
                      .freedAtEnd = 0,
                      .freedAfterThrow = 1},
        DirectionCase{.title = "another code passes out with the page freed",
                      .front = {0, 180, 1, PIX_ERR_NOMEM},
                      .ownReScans = 0,
                      .recognizedAngle = 1,
                      .result = {false, false, 0},
                      .freedAtEnd = 0,
                      .freedAfterThrow = 1,
                      .thrown = PIX_ERR_NOMEM},
        DirectionCase{.title = "recognition off does nothing",
                      .front = {0, 180},
                      .back = SideAnswer{0, 180},
                      .reScans = 0,
                      .ownReScans = 0,
                      .recognitions = 0,
                      .recognizedAngle = 1,
                      .result = {false, false, 0},
                      .freedAtEnd = 0,
                      .recognizeDirection = false}),
    tovex::test::TitleName());

}  // namespace direction_notice_test
