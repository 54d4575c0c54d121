// The wrappers over the other libraries and the punch-hole step, against the scripted library:
// CTolmaricEx inverting its destination once for a result of 1 (its buffers described in the
// log, never probed), CLumatrace's job per page, CPivolt and CRemSlant, COcrDirection, CDeleteHole
// refusing an 8-bit reference without calling the library, the punch-hole step's polarity guard and
// its choice of reference page by side, the driver object's steps that run it, and the request
// the page scan files for it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DriverLogCapture.h"
#include "ImagingFixtureSupport.h"
#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/DeleteHoleStep.h"
#include "imaging/wrappers/others/CDeleteHole.h"
#include "imaging/wrappers/others/CLumatrace.h"
#include "imaging/wrappers/others/COcrDirection.h"
#include "imaging/wrappers/others/CPivolt.h"
#include "imaging/wrappers/others/CRemSlant.h"
#include "imaging/wrappers/others/CTolmaricEx.h"

namespace {

// Install names the library a wrapper will load, SetResult scripts the answer of its exports, and
// TakeCalls hands back the recorded calls and empties the record, so a comparison covers just the
// calls made since the one before it. An empty record therefore proves that a wrapper decided on
// its own.
class OtherWrappers : public ImagingFixtureTest {};

TEST_F(OtherWrappers, TableBinarisationInvertsItsDestinationOnceForResultOne) {
    Install("Tolmaric_Ex.dll");
    DriverLogCapture log;
    CTolmaricEx wrapper;
    wrapper.SetBrightness(12);
    CImageInfo source(32, 4, 8, 1, 0);
    CImageInfo destination(32, 4, 1, 1, 0);
    // Results 1 and 2 run on the same destination. The first leaves 0x0F complemented to 0xF0, the
    // second writes 0x0F again and must leave it so; inverting for any non-zero result would fail
    // there.
    SetResult(1);
    EXPECT_EQ(wrapper.IpCont(destination, source), 1);
    EXPECT_TRUE(destination.IsNegative());
    EXPECT_EQ(destination.GetPtr()[0], 0xF0);  // 0x0F written, complemented once
    SetResult(2);
    EXPECT_EQ(wrapper.IpFunc(destination, source), 2);
    EXPECT_EQ(destination.GetPtr()[0], 0x0F);
    EXPECT_TRUE(log.HasLine("CTolmaricEx Reverse() complete."));
    EXPECT_EQ(log.CountLinesWith("CTolmaricEx Reverse() complete."), 1);
    EXPECT_TRUE(log.HasLine("Brightness=12"));
    // This line can only describe the 8-bit source: 32 pixels take 32 bytes there, but 4 bytes in
    // the one-bit destination.
    EXPECT_TRUE(log.HasLine("  width=32  sync=32  length=4"));
    EXPECT_EQ(log.CountLinesWith("IsBad"), 0);
    EXPECT_TRUE(log.HasLine("CTolmaricEx::constructor"));
}

TEST_F(OtherWrappers, AHoleRemovalWithAnEightBitReferenceFailsWithoutACall) {
    Install("Vantrel.dll");
    CDeleteHole wrapper;
    CImageInfo page(32, 4, 1, 1, 0);
    CImageInfo grey(32, 4, 8, 1, 0);
    EXPECT_EQ(wrapper.IpFunc(page, grey), -1);
    EXPECT_EQ(wrapper.IpFunc(page, page, grey), -1);
    // The empty record tells the wrapper's own -1 from a failure of the library. The next call
    // answers -1 too, but after the library was reached and gave -3.
    EXPECT_EQ(TakeCalls(), "");
    SetResult(-3);
    EXPECT_EQ(wrapper.IpFunc(page, 1), -1);
    EXPECT_EQ(TakeCalls(), "ImgDeleteHole1 1 1 first=0;");
    const FilterPageRequest request = wrapper.IpDefaultParam();
    // The last test in this file expects the same -1 and 100 in the request that the page scan
    // files, so the wrapper's defaults and that request have to change together.
    EXPECT_EQ(request.Word(18), -1);
    EXPECT_EQ(request.Word(5), 100);
}

TEST_F(OtherWrappers, RotationPicksItsExportByDepthAndKeepsAnAngleOfZero) {
    Install("Pivolt.dll");
    CPivolt rotate;
    EXPECT_EQ(rotate.SetAngle(2.5), 2.5);
    // SetAngle answers the angle in force. A zero does not replace the 2.5 set before, and the
    // recorded call confirms that 2.5 is what reaches the library.
    EXPECT_EQ(rotate.SetAngle(0.0), 2.5);
    CImageInfo colour(20, 10, 8, 3, 0);
    CImageInfo colourOut(20, 10, 8, 3, 0);
    rotate.IpFunc(colourOut, colour);
    CImageInfo deep(20, 10, 16, 1, 0);
    CImageInfo deepOut(20, 10, 16, 1, 0);
    // The pattern would show any write to the output. With 7 scripted, an answer of 0, an
    // untouched 0x5A and no second call in the record show that a 16-bit page reaches no export.
    std::memset(deepOut.GetPtr(), 0x5A, static_cast<size_t>(deepOut.GetSize()));
    SetResult(7);
    EXPECT_EQ(rotate.IpFunc(deepOut, deep), 0);
    EXPECT_EQ(deepOut.GetPtr()[0], 0x5A);
    EXPECT_EQ(TakeCalls(), "free_rotate24s 20x10 centre 10,5 angle 2.5;");
}

TEST_F(OtherWrappers, DeskewPasses124ForLinePlanarColour) {
    Install("Skevrin.dll");
    CRemSlant deskew;
    CImageInfo planar(16, 4, 8, 3, LINE_ORDER);
    CImageInfo pixels(16, 4, 8, 3, 0);
    CImageInfo oneBit(32, 4, 1, 1, 0);
    // A mode change takes two library calls, -1 first and then the new mode, and the new mode is
    // also the answer.
    EXPECT_EQ(deskew.SetSlantMode(oneBit, true), 4);
    EXPECT_EQ(deskew.SetSlantMode(pixels, false), 1);
    // Both pages are 16 pixels wide with three samples of 8 bits. The line-planar one is passed
    // with the 16 bytes of a single plane's line and 124, the pixel-ordered one with 16 * 3 = 48
    // bytes and 24.
    deskew.IpFunc(planar, planar);
    deskew.IpFunc(pixels, pixels);
    EXPECT_EQ(deskew.m_Information[0], 77);
    EXPECT_EQ(deskew.GetSlant(), 1.5);
    EXPECT_EQ(TakeCalls(),
              "rms_modeset -1;rms_modeset 4;rms_modeset -1;rms_modeset 1;"
              "rm_slant 16 16 4 124 128;rm_slant 48 16 4 24 128;");
}

TEST_F(OtherWrappers, DirectionRecognitionStartsFromZeroAndTakesOneBitPagesOnly) {
    Install("Orvand.dll");
    COcrDirection direction;
    EXPECT_EQ(direction.GetFilterTag(), 0x0730);
    EXPECT_EQ(direction.IpDefaultParam().Word(5), 300);
    CImageInfo page(32, 8, 1, 1, 0);
    page.SetResolution(300, 300);
    // Starting from 99 shows that the zero comes from Recognize; the scripted 3 is the return
    // value and is not stored here.
    LONG result = 99;
    SetResult(3);
    EXPECT_EQ(direction.Recognize(page.GetInfo(), &result), 3);
    EXPECT_EQ(result, 0);
    CImageInfo grey(32, 8, 8, 1, 0);
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { direction.Recognize(grey.GetInfo(), &result); });
    EXPECT_EQ(TakeCalls(), "OcrRecognizeDirection 32x8 300;");
}

TEST_F(OtherWrappers, AdaptiveBinarisationSpansAPageWithOneJobAndInvertsEveryBlock) {
    Install("lumalib32.dll");
    CImageInfo source(32, 4, 8, 1, 0);
    CImageInfo destination(32, 4, 1, 1, 0);
    {
        // The inner scope ends the wrapper's life before the record is taken, so the job closed by
        // its destructor is part of the comparison.
        CLumatrace lumatrace;
        lumatrace.IpFinish(destination, source);  // no job open: none ended
        lumatrace.IpStart(destination, source);
        EXPECT_EQ(destination.GetPtr()[0], 0xF0);
        lumatrace.IpCont(destination, source);
        lumatrace.IpFinish(destination, source);
        lumatrace.IpFunc(destination, source);
        lumatrace.IpStart(destination, source);  // left open: the destructor ends it
    }
    // In order: the lone IpFinish binarises with handle 0; IpStart, IpCont and IpFinish share one
    // job with three Binarize 7 calls and a single End; IpFunc opens and ends a job by itself; the
    // last IpStart gets its End 7 from the destructor.
    EXPECT_EQ(TakeCalls(),
              "Binarize 0;Start;Set 7 245 21.0;Binarize 7;Binarize 7;Binarize 7;End 7;"
              "Start;Set 7 245 21.0;Binarize 7;End 7;Start;Set 7 245 21.0;Binarize 7;"
              "End 7;");
}

// The page is filled with zeros, so the first byte in the record reads 255 when the step showed
// the library a complemented page and 0 when it did not.
class DeleteHoleStepTest : public ImagingFixtureTest {
protected:
    void SetUp() override {
        ImagingFixtureTest::SetUp();
        Install("Vantrel.dll");
        block.m_Param.ScannerState2 = 1u << 4;  // removal requested
        std::memset(page.GetPtr(), 0x00, static_cast<size_t>(page.GetSize()));
    }
    // The resolution is what tells two reference pages apart in the record, as the ref= and added=
    // values. The tests hand the page straight to the list and keep no pointer to it.
    CImageInfo* Page(LONG resolution) {
        auto* made = new CImageInfo(32, 4, 1, 1, 0);
        made->SetResolution(resolution, resolution);
        return made;
    }
    ForwardTagsC block;
    CImageInfo page{32, 4, 1, 1, 0};
    CFilterParams list;
};

TEST_F(DeleteHoleStepTest, APositiveOneBitPageIsShownNegativeAndRestored) {
    page.SetResolution(300, 300);
    list.AddRequest(OneBitPageRequest(100), 0x0763);
    // The second argument is the front slot, the third the back slot. With the front side bit set,
    // the 100 page becomes the reference and the 300 page the added one.
    list.SetPages(0, Page(100), Page(300));
    block.m_Param.ScannerState |= 1u << 11;  // front side
    EXPECT_EQ(DeleteHoleStep(&page, block, &list), &page);
    // The library saw the negative page; the page is positive again.
    EXPECT_EQ(TakeCalls(), "ImgDeleteHole2 ref=100 added=300 size=32x4 first=255;");
    // Flag and data are checked together, because restoring one without the other would leave a
    // page whose polarity contradicts its bytes.
    EXPECT_FALSE(page.IsNegative());
    EXPECT_EQ(page.GetPtr()[0], 0);
    // A page already marked negative is not switched.
    page.MarkNegative(true);
    DeleteHoleStep(&page, block, &list);
    EXPECT_EQ(TakeCalls(), "ImgDeleteHole2 ref=100 added=300 size=32x4 first=0;");
    EXPECT_TRUE(page.IsNegative());
}

TEST_F(DeleteHoleStepTest, TheBackSideTakesTheBackSlotAsReference) {
    page.SetResolution(100, 100);
    list.AddRequest(OneBitPageRequest(100), 0x0763);
    // The resolutions are swapped against the front side test and bit 11 stays clear, so the same
    // ref=100 now has to come from the back slot.
    list.SetPages(0, Page(300), Page(100));
    DeleteHoleStep(&page, block, &list);
    EXPECT_EQ(TakeCalls(), "ImgDeleteHole2 ref=100 added=300 size=32x4 first=255;");
}

TEST_F(DeleteHoleStepTest, ALoneBackSlotRunsTheTwoImageFormOnBothSides) {
    list.AddRequest(OneBitPageRequest(100), 0x0763);
    list.SetPages(0, nullptr, Page(100));
    DeleteHoleStep(&page, block, &list);
    // Even on the front side the back page serves as reference when the front slot is empty;
    // added=0 stands for the absent second page.
    block.m_Param.ScannerState |= 1u << 11;
    DeleteHoleStep(&page, block, &list);
    EXPECT_EQ(TakeCalls(),
              "ImgDeleteHole2 ref=100 added=0 size=32x4 first=255;"
              "ImgDeleteHole2 ref=100 added=0 size=32x4 first=255;");
}

TEST_F(DeleteHoleStepTest, ThePageAloneOrNoRequestOrNoPages) {
    DeleteHoleStep(&page, block, nullptr);  // no list: no reference pages
    block.m_Param.ScannerState2 |= 1u << 5;
    block.m_Param.ScannerState |= 1u << 12;
    DeleteHoleStep(&page, block, nullptr);
    block.m_Param.ScannerState2 = 0;
    DeleteHoleStep(&page, block, nullptr);
    EXPECT_EQ(DeleteHoleStep(nullptr, block, nullptr), nullptr);
    // Four runs leave a single call, in the form that takes no reference page; the run with the
    // request bits cleared and the one without a page must not add another.
    EXPECT_EQ(TakeCalls(), "ImgDeleteHole1 1 1 first=255;");
}

// The driver object's operations: the punch-hole step through FLTDeleteHole, the two
// pass-through steps and the deskew option mode; a model class may replace each of them.
TEST_F(DeleteHoleStepTest, TheDriverObjectsStepsRunThePunchHoleStepAndPassThePageOn) {
    TestMakerDriver driver(TestModel());
    // The calls go through a reference to the base type, so they also prove that the steps are
    // virtual and that a model's override is the one reached.
    SDK_DRIVERC& common = driver;
    list.AddRequest(OneBitPageRequest(100), 0x0763);
    list.SetPages(0, nullptr, Page(100));
    EXPECT_EQ(common.FLTDeleteHole(&page, block, &list), &page);
    EXPECT_EQ(TakeCalls(), "ImgDeleteHole2 ref=100 added=0 size=32x4 first=255;");
    EXPECT_FALSE(page.IsNegative());
    EXPECT_EQ(common.FLTDeleteHole(nullptr, block, &list), nullptr);
    EXPECT_EQ(common.FLTPassThrough1(&page, block, &list), &page);
    EXPECT_EQ(common.FLTPassThrough2(&page, block, nullptr), &page);
    EXPECT_EQ(common.FLTPassThrough2(nullptr, block, &list), nullptr);
    // One check covers the four calls above: neither the null page nor the two pass-through steps
    // may touch the library.
    EXPECT_EQ(TakeCalls(), "");
    EXPECT_TRUE(common.IsDeskewOptionMode());

    struct NoHoleModel : TestMakerDriver {
        NoHoleModel() : TestMakerDriver(TestModel()) {}
        CImageInfo* FLTDeleteHole(CImageInfo* page, const ForwardTagsC&, CFilterParams*) override {
            return page;
        }
        bool IsDeskewOptionMode() override { return false; }
    } model;
    SDK_DRIVERC& replaced = model;
    EXPECT_EQ(replaced.FLTDeleteHole(&page, block, &list), &page);
    // Removal is still requested in the block and the list still holds its page, so the empty
    // record shows that the override ran in place of the punch-hole step.
    EXPECT_EQ(TakeCalls(), "");
    EXPECT_FALSE(replaced.IsDeskewOptionMode());
}

TEST_F(DeleteHoleStepTest, ThePageScanFilesTheHoleRequestOnlyWhenAsked) {
    CFilterParams requests;
    ForwardTagsC plain;
    // True means that nothing went wrong, not that a request was filed: a block that asks for no
    // removal answers true and leaves the list empty.
    EXPECT_TRUE(plain.AddDeleteHoleFilterParams(&requests, nullptr));
    EXPECT_EQ(requests.GetCount(), 0);
    block.m_Param.XRes = {600, 2};
    EXPECT_TRUE(block.AddDeleteHoleFilterParams(&requests, nullptr));
    ASSERT_EQ(requests.GetCount(), 1);
    EXPECT_TRUE(requests.EntryServes(0, 0x0763));
    EXPECT_EQ(requests.GetAt(0)->GetKey().Word(18), -1);
    EXPECT_EQ(requests.GetAt(0)->GetKey().Word(5), 100);
}

}  // namespace
