// The model class on the recording low-level library: the scanner's information (INQUIRY with
// the low-level driver's revision, page 0xF0), the scanner-side window (resolution steps, the
// flatbed's length, the chute's X origins), the scan parameter's bytes and its refusals, the
// gamma curve, the look-ahead of pages, the display pictures, the batch start (calibration with
// its sources, the skip of a second continuous batch, the lamp warm-up and its bound, STOP BATCH
// during it) and the stop key's last sheet, fetched only while one is at sensor B.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScannerHost.h"
#include "lld/LayerFixture.h"
#include "model/CQorVSTarsin.h"
#include "protocol/StandardInquiry.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

using qorvs_test::LayerFixture;
using qorvs_test::RecordingLLD;

namespace {

// Statuses of the low-level driver.
constexpr BYTE kStopKey = 113;
// Status 164 makes the batch start try SetTPUMode again until it passes, the time limit is reached
// or a stop comes; status 178 ends the batch without a second try.
constexpr BYTE kLampWarmingUp = 164;
constexpr BYTE kLampDark = 178;

// Page 0x32 byte 10.
constexpr BYTE kModelBatch = 0x40;
// The calibration source follows these bits: with 0x10 DoCalibration gets source 0 (flatbed), with
// 0x40 source 4 (feeder).
constexpr BYTE kModelPlaten = 0x10;

// Opens the protected steps of the model to the tests and lets them set state that a running batch
// would set. The tests drive each step directly, on their own thread, and read the result from the
// recording library, the message queue or the settings.
class TestTarsin : public CQorVSTarsin {
public:
    using CQorVSTarsin::BeforeReadPage;
    using CQorVSTarsin::PostReadImageProcess;
    using CQorVSTarsin::SetDefaultBitmap;

    // No monitor program is started by the tests.
    TestTarsin() { m_monitorPath.clear(); }
    // Terminate has to run here: once this destructor is done, virtual calls reach the base class,
    // and the overrides of GetLLDPath and RunScanBody no longer apply.
    ~TestTarsin() override { Terminate(); }
    // The context pointer is handed back unchanged to the callback, so its target must live as
    // long as a warm-up can report.
    void SetWarmUpCallback(VSWarmUpCallback callback, void* context) {
        m_vsInfo.WarmUpCallback = callback;
        m_vsInfo.pWarmUpContext = context;
    }
    // Needed where a test calls PostReadImageProcess without a batch start before it to put the
    // end flag into a known state.
    void ClearEnd() { m_bEnd.store(0); }
    // Raises the stop flag directly; the warm-up test does so from a second thread while the batch
    // start is waiting.
    void RequestStop() { m_stopBatch.store(true); }
    void SetMaximumTransferForTest(DWORD bytes) { m_vsInfo.dwMaximumTransfer = bytes; }

protected:
    std::string GetLLDPath() override { return RecordingLLD::kPath; }
    // Empty, so a scan start fetches no pages by itself and the calls a test reads come from the
    // steps it made.
    void RunScanBody() override {}
};

// Each test starts with a ready scanner whose information has been read. The usual course is
// Settings for the windows and page 0x32, scripted answers on recorder_, one step of the model,
// then Calls and Errors to see what it did.
class TarsinModelTest : public LayerFixture<TestTarsin> {
protected:
    // The three records have to be in place before Init, SetScannerReady and
    // GetScannerInformation, which run against them. A test that needs other answers records them
    // again afterwards.
    void SetUp() override {
        LayerFixture::SetUp();
        std::vector<BYTE> ability(148, 0);
        const char version[] = "0.0.8.0";
        // The version starts at byte 32 of the ability block. Seven characters are copied without
        // their terminator; byte 39 is still 0 from the vector's fill and ends the text.
        std::copy(version, version + 7, ability.begin() + 32);
        recorder_->Record("GetScannerAbilityEx", ability);
        // Feeder connected (first byte 1) with paper in it (second byte 2). A first byte of 0
        // reads as not connected, a second byte of 1 as no paper.
        recorder_->Record("GetADFMode", {1, 2, 0, 0});
        // 0x02 is a clear paper path with the chute closed. Without that bit a sheet is at sensor
        // B, and 0x0A adds the open chute.
        recorder_->Record("GetSensorStatus", {0x02});
        ASSERT_TRUE(layer_->Init());
        ASSERT_TRUE(layer_->SetScannerReady());
        ASSERT_TRUE(layer_->GetScannerInformation());
        // Drops the calls made by the set-up, so that the exact comparisons in the tests see only
        // their own.
        recorder_->TakeCalls();
    }
    // The received and adjusted windows of both sides and page 0x32.
    void Settings(const qorvs_test::Window& front, BYTE modeBits, BYTE scanSide = 0,
                  WORD limit = 0) {
        // Fills both copies of everything, because tests that go straight to BuildScanParam or the
        // batch start skip PrepareScanSettings and would otherwise work on adjusted settings
        // nobody wrote.
        CQorScanSettings& settings = layer_->ScanSetting();
        std::vector<BYTE> page32 = qorvs_test::Page32(scanSide, false, limit);
        page32[10] = modeBits;
        for (int copy : {CQorScanSettings::PAGE_RECEIVED, CQorScanSettings::PAGE_CURRENT})
            ASSERT_TRUE(settings.Page32(copy).Assign(page32.data(), 24));
        qorvs_test::Window window = front;
        // Both sides get the same window, apart from the identifier that tells front (0) from back
        // (1).
        for (int side : {0, 1}) {
            window.identifier = static_cast<BYTE>(side);
            const std::vector<BYTE> bytes = window.Bytes();
            for (int set : {CQorScanSettings::RECEIVED, CQorScanSettings::ADJUSTED})
                ASSERT_TRUE(settings.Window(set, side).Assign(bytes.data(), 52));
        }
    }
    // The calls of the named entries since the last look, one a line.
    std::string Calls(std::initializer_list<const char*> names) {
        // TakeCalls empties the recorder, so calls not named here are lost. Entries whose order
        // matters, or that are checked together, must be asked for in one call.
        std::istringstream all(recorder_->TakeCalls());
        std::string line;
        std::string kept;
        while (std::getline(all, line)) {
            for (const char* name : names) {
                // A starts-with test. The added parenthesis makes the whole name count: "ReadScan"
                // matches "ReadScan(" but would not match a longer entry that merely begins with
                // it.
                if (line.rfind(std::string(name) + "(", 0) == 0) {
                    kept += line + "\n";
                    break;
                }
            }
        }
        return kept;
    }
    // The error messages queued so far ("3/3a00"), one a line; other messages are dropped.
    std::string Errors() {
        // Reading drains the queue, so some tests call this only to keep one batch's messages out
        // of the next check.
        std::string errors;
        CQorMsg* message = nullptr;
        while (layer_->ScanImageQueue().Pop(&message, 0)) {
            // A popped message belongs to the caller; the owner frees it on the early continue as
            // well.
            std::unique_ptr<CQorMsg> owned(message);
            // The code must be checked before the static_cast below, which does no check of its
            // own.
            if (message->GetCode() != QOR_MSG_ERROR)
                continue;
            DWORD key = 0;
            WORD code = 0;
            static_cast<CQorErrMsg&>(*message).Sense().GetSenseKeyAndCode(&key, &code);
            std::ostringstream out;
            // The key is written before the switch to hex and so stays decimal. The code is not
            // padded: 0x3A00 gives "3a00", but 0x0102 gives "102".
            out << key << "/" << std::hex << code << "\n";
            errors += out.str();
        }
        return errors;
    }
    // Composition and bits keep the defaults of Window; colour cases set them afterwards. The
    // origin is unsigned, so a negative one arrives wrapped.
    static qorvs_test::Window GreyWindow(DWORD x, DWORD width, WORD resolution = 300) {
        qorvs_test::Window window;
        window.xResolution = resolution;
        window.yResolution = resolution;
        window.x = x;
        window.width = width;
        window.length = 1200;
        return window;
    }
};

// --- information ---

TEST_F(TarsinModelTest, InquiryIsTheStandardAnswerWithTheLowLevelDriversRevision) {
    // A SCSI INQUIRY: byte 4 is the allocation length, here the 36 bytes of the answer. Below, bit
    // 0 of byte 1 asks for the vital product data page named in byte 2.
    BYTE block[6] = {0x12, 0, 0, 0, 36, 0};
    BYTE answer[36] = {};
    ASSERT_EQ(layer_->ExecRead(block, answer, sizeof answer), 0);
    EXPECT_EQ(std::memcmp(answer, tovex::protocol::kStandardInquiryData.data(), 32), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer + 32), 4), "0080");
    // Page 0xF0 tells the driver 10205 units; the maximum window keeps 10224.
    BYTE vital[6] = {0x12, 0x01, 0xF0, 0, 48, 0};
    BYTE page[48] = {};
    ASSERT_EQ(layer_->ExecRead(vital, page, sizeof page), 0);
    // The width is a big-endian 32-bit number: 00 00 27 DD is 10205.
    EXPECT_EQ((page[20] << 24) | (page[21] << 16) | (page[22] << 8) | page[23], 10205);
    EXPECT_EQ(page[0], 0x06);
    EXPECT_EQ(page[1], 0xF0);
    EXPECT_EQ(layer_->ScanSetting().MaximumWidthUnits(1), 10224U);
    // As the driver reads it: 40 bytes asked into its 39-byte block, which takes what fits.
    BYTE driverVital[6] = {0x12, 0x01, 0xF0, 0, 40, 0};
    // The fill value shows an overrun: with a 39-byte buffer the last byte written may be index
    // 38, so index 39 must still hold 0xAA.
    std::memset(page, 0xAA, sizeof page);
    ASSERT_EQ(layer_->ExecRead(driverVital, page, 39), 0);
    EXPECT_EQ(page[1], 0xF0);
    EXPECT_EQ(page[39], 0xAA);
}

TEST_F(TarsinModelTest, AnUnterminatedVersionGivesTheRevisionFromItsEightBytesOnly) {
    std::vector<BYTE> ability(148, 0);
    // Bytes 32 to 39 are the version field, here without a terminator; the nines from byte 40 lie
    // outside it. A reader that ran past the field would collect them and give "1299" instead of
    // "1200".
    for (int index = 32; index < 60; ++index)
        ability[static_cast<std::size_t>(index)] = index < 40 ? '.' : '9';
    ability[36] = '1';
    ability[37] = '2';
    recorder_->Record("GetScannerAbilityEx", ability);
    ASSERT_TRUE(layer_->GetScannerInformation());
    // Two characters within the eight bytes; the template's own revision keeps the rest.
    const BYTE* inquiry = layer_->ScanSetting().InquiryData(0).GetBuffer();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inquiry + 32), 4), "1200");
}

// --- windows ---

TEST(TarsinResolution, StepsFollowTheSourceAndColourEnhancement) {
    struct Case {
        DWORD requested;
        bool flatbed;
        bool enhanced;
        bool chute;
        DWORD stepped;
    };
    // A request goes up to the next step: 250 becomes 300 and 450 becomes 600. The feeder ends at
    // 600, so 1200 comes down to it, while the enhanced flatbed takes 700 up to 1200. With the
    // chute or with enhancement the low requests, 200 and 100, are raised to 300.
    const Case cases[] = {
        {250, false, false, false, 300}, {250, true, false, false, 300},
        {450, false, false, false, 600}, {75, true, false, false, 75},
        {200, false, false, false, 200}, {200, false, false, true, 300},
        {100, false, true, false, 300},  {700, true, true, false, 1200},
        {400, false, false, false, 400}, {1200, false, false, false, 600},
    };
    for (const Case& test : cases)
        EXPECT_EQ(
            CQorVSTarsin::StepResolution(test.requested, test.flatbed, test.enhanced, test.chute),
            test.stepped)
            << test.requested << (test.flatbed ? " flatbed" : " feeder");
}

TEST_F(TarsinModelTest, TheScannerWindowIsFullWidthAndAFlatbedWindowEndsAtTheFlatbedsLength) {
    Settings(GreyWindow(100, 2000, 250), kModelPlaten);
    qorvs_test::Window requested = GreyWindow(100, 2000, 250);
    // The window would end at 13000 + 2000 = 15000, which is 968 past the flatbed's 14032, so only
    // 1032 of its length remains.
    requested.y = 13000;
    requested.length = 2000;
    CQorWindowData window;
    const std::vector<BYTE> bytes = requested.Bytes();
    ASSERT_TRUE(window.Assign(bytes.data(), 52));
    ASSERT_TRUE(layer_->ChangeSetWindow(window));
    EXPECT_EQ(window.GetDataContent(CQorWindowData::XAxisResolution), 300U);
    EXPECT_EQ(window.GetDataContent(CQorWindowData::WindowWidth), 10224U);
    EXPECT_EQ(window.GetDataContent(CQorWindowData::XAxisUpperLeft), 0U);
    EXPECT_EQ(window.GetDataContent(CQorWindowData::WindowLength), 14032U - 13000U);
}

TEST_F(TarsinModelTest, ChuteWindowsTakeTheChutesXOrigins) {
    recorder_->Record("GetSensorStatus", {0x0A});
    // The set-up read a closed chute; the new record counts only once the sensor status is read
    // again.
    layer_->OnGetBizSensorStatus();
    ASSERT_TRUE(layer_->IsChuteOpen());
    struct Case {
        DWORD width;
        int side;
        DWORD x;
    };
    // A front window starts at 3800 if it fits. With a width of 7000 it would end at 10800, beyond
    // the scanner's 10224, so it moves left to 10224 - 7000 = 3224. The back side has an origin of
    // its own.
    for (const Case& test : {Case{2000, 0, 3800}, Case{7000, 0, 3224}, Case{2000, 1, 4344}}) {
        CQorWindowData window;
        const std::vector<BYTE> bytes = GreyWindow(0, test.width).Bytes();
        ASSERT_TRUE(window.Assign(bytes.data(), 52));
        ASSERT_TRUE(layer_->WindowXOrigin(window, test.side));
        EXPECT_EQ(window.GetDataContent(CQorWindowData::XAxisUpperLeft), test.x) << test.width;
    }
}

// --- the scan parameter ---

TEST_F(TarsinModelTest, TheScanParameterBytesOfADuplexColourFeederPageAndAFlatbedGreyPage) {
    struct Case {
        const char* name;
        BYTE composition;
        BYTE bits;
        BYTE modeBits;
        BYTE scanSide;
        DWORD y;
        const char* hex;
    };
    // Words are stored low byte first, so 2C 01 is 300. Bytes 0 to 11 hold the two resolutions,
    // left, top, width and length; byte 16 is the colour mode, byte 17 the source and byte 18 the
    // bits per pixel. Of these two cases only the continuous one sets byte 33.
    const Case cases[] = {
        // Feeder: the X origin is on the other side (10224 - 1000 - 2000 = 7224 = 0x1C38),
        // length 14032 (0x36D0), top 0; colour mode 4 at 24 bits, source 3; continuous.
        {"duplex colour feeder", 5, 24, kModelBatch, 2, 600,
         "2C012C01381C0000D007D036000000000403"
         "1801000001FF000200000000000000010000"},
        // Flatbed: left and top as given (1000, 600), length 1200 (0x04B0), grey, source 0.
        {"flatbed grey", 2, 8, kModelPlaten, 0, 600,
         "2C012C01E8035802D007B004000000000200"
         "0801000001FF000200000000000000000000"},
    };
    for (const Case& test : cases) {
        qorvs_test::Window window = GreyWindow(1000, 2000);
        window.composition = test.composition;
        window.bits = test.bits;
        window.y = test.y;
        Settings(window, test.modeBits, test.scanSide);
        CQorVSTarsin::ScanParamBytes param{};
        ASSERT_TRUE(layer_->BuildScanParam(param)) << test.name;
        std::string hex;
        char pair[3];
        for (BYTE byte : param) {
            // Two digits for each byte, zeros included, keep the positions in the text equal to
            // twice the byte index.
            std::snprintf(pair, sizeof pair, "%02X", byte);
            hex += pair;
        }
        EXPECT_EQ(hex, test.hex) << test.name;
    }
}

TEST_F(TarsinModelTest, AFeederWindowBeyondTheScannerFailsTheParameterBuild) {
    // One origin beyond each edge. Turned to the other side, -16 gives 10224 + 16 - 2000 = 8240,
    // whose window ends at 10240, past 10224; 9000 gives 10224 - 9000 - 2000 = -776, before the
    // start.
    for (const LONG x : {-16L, 9000L}) {
        Settings(GreyWindow(static_cast<DWORD>(x), 2000), kModelBatch);
        CQorVSTarsin::ScanParamBytes param{};
        EXPECT_FALSE(layer_->BuildScanParam(param)) << x;
    }
}

TEST(TarsinGamma, TheCurveIsTheLowLevelDriversPowerOf1Point1) {
    const std::vector<WORD>& table = CQorVSTarsin::GammaTable();
    ASSERT_EQ(table.size(), 65536U);
    EXPECT_EQ(table[0], 0);
    // 65535 * (32768 / 65535)^1.1 is about 30573.67, so the table cuts the fraction off; rounding
    // would give 30574.
    EXPECT_EQ(table[32768], 30573);
    EXPECT_EQ(table[65535], 65535);
}

TEST_F(TarsinModelTest, PagesAheadFollowColourResolutionAndSize) {
    struct Case {
        BYTE composition;
        BYTE bits;
        WORD resolution;
        LONG ahead;
    };
    // Width and length are the same in all four cases, so the limit here comes from colour and
    // resolution: colour at 600 allows one page ahead, at 400 two, while colour at 300 and grey at
    // 600 get 100.
    for (const Case& test :
         {Case{5, 24, 600, 1}, Case{5, 24, 400, 2}, Case{5, 24, 300, 100}, Case{2, 8, 600, 100}}) {
        qorvs_test::Window window = GreyWindow(0, 2400, test.resolution);
        window.composition = test.composition;
        window.bits = test.bits;
        Settings(window, kModelBatch);
        EXPECT_EQ(layer_->PagesAhead(), test.ahead) << test.resolution;
    }
}

// Bitmap resources 101-103, read back as device bits, are the art file's rows: a 1 bit where a
// row has '.', the columns beyond the rows' 160 clear.
TEST_F(TarsinModelTest, EachDisplayPictureRecordHoldsItsArtRows) {
    // The art file is included with its picture macro empty and its row macro giving a string and
    // a comma, which joins the rows of all pictures into one array. The pictures must stand in the
    // order of their resource numbers, with 32 rows each, for the index below to hold.
    constexpr const char* kArtRows[] = {
#define DISPLAY_PICTURE(number, name)
#define DISPLAY_PICTURE_ROW(row) row,
#include "model/DisplayPictures.inc"
#undef DISPLAY_PICTURE_ROW
#undef DISPLAY_PICTURE
    };
    for (const WORD picture : {CQorVSTarsin::kStandardPicture, CQorVSTarsin::kSparePicture,
                               CQorVSTarsin::kChutePicture}) {
        SCOPED_TRACE(picture);
        std::vector<BYTE> record;
        ASSERT_TRUE(CQorVSTarsin::DisplayPictureRecord(picture, record));
        // 5 header bytes and 32 rows of 320 / 8 = 40 bytes.
        ASSERT_EQ(record.size(), 1285U);
        const char* const* rows = kArtRows + (picture - CQorVSTarsin::kStandardPicture) * 32;
        std::size_t ink = 0;
        for (std::size_t row = 0; row < 32; ++row)
            for (std::size_t column = 0; column < 320; ++column) {
                // The leftmost column is the highest bit of its byte: row 1, column 9 is bit 6 of
                // byte 5 + 40 + 1 = 46.
                const bool set = (record[5 + row * 40 + column / 8] >> (7 - column % 8) & 1) != 0;
                // The column test comes first because an art row has only 160 characters; it keeps
                // the index inside the string.
                const bool want = column < 160 && rows[row][column] == '.';
                ink += set ? 1 : 0;
                ASSERT_EQ(set, want) << "row " << row << " column " << column;
            }
        // Without this, a blank record would pass against blank art.
        EXPECT_GT(ink, 0U);
    }
}

TEST_F(TarsinModelTest, TheDisplayPicturesAreWholeRecordsAndTheChuteHasItsOwn) {
    std::vector<BYTE> standard;
    std::vector<BYTE> chute;
    ASSERT_TRUE(CQorVSTarsin::DisplayPictureRecord(CQorVSTarsin::kStandardPicture, standard));
    ASSERT_TRUE(CQorVSTarsin::DisplayPictureRecord(CQorVSTarsin::kChutePicture, chute));
    ASSERT_EQ(standard.size(), 1285U);
    EXPECT_EQ(std::vector<BYTE>(standard.begin(), standard.begin() + 5),
              (std::vector<BYTE>{1, 1, 0, 0, 160}));
    EXPECT_NE(standard, chute);
    // There is no picture 104. The refused call must also leave the caller's record as it was,
    // since chute is compared with the sent bitmap next.
    EXPECT_FALSE(CQorVSTarsin::DisplayPictureRecord(104, chute));
    layer_->SetDefaultBitmap(1);
    EXPECT_EQ(recorder_->Bitmap(), chute);
    EXPECT_NE(Calls({"SetLCDBackLight"}).find("SetLCDBackLight(1)"), std::string::npos);
}

// --- SCAN ---

TEST_F(TarsinModelTest, ScanPreparesTheWindowsAndAsksTheFeederFirst) {
    struct Case {
        const char* name;
        std::vector<BYTE> feeder;
        int result;
        DWORD key;
        WORD code;
        int diagnostic;
    };
    const Case cases[] = {
        {"document present", {1, 2, 0, 0}, 0, 0, 0, 0},
        {"feeder not connected", {0, 2, 0, 0}, -4999, 4, 0x8004, 3637},
        {"no paper", {1, 1, 0, 0}, -4999, 3, 0x3A00, 0},
    };
    for (const Case& test : cases) {
        // Written anew for each case, because PrepareScanSettings changes the adjusted windows.
        Settings(GreyWindow(500, 2000, 250), kModelBatch);
        recorder_->Record("GetADFMode", test.feeder);
        // Clears what the case before left: the "no paper" case expects diagnostic code 0, and the
        // 3637 of the unconnected feeder could otherwise still stand there.
        layer_->Sense(CQorVirtualScan::DRIVER).SetSenseKeyAndCode(0, 0);
        layer_->Sense(CQorVirtualScan::DRIVER).SetDiagnosticCode(0);
        EXPECT_EQ(layer_->PrepareScanSettings(), test.result) << test.name;
        if (test.result == 0) {
            CQorWindowData& adjusted = layer_->ScanSetting().Window(CQorScanSettings::ADJUSTED, 0);
            EXPECT_EQ(adjusted.GetDataContent(CQorWindowData::XAxisResolution), 300U);
            EXPECT_EQ(adjusted.GetDataContent(CQorWindowData::WindowWidth), 10224U);
            EXPECT_EQ(adjusted.GetDataContent(CQorWindowData::RGBFormat), 1U);
            continue;
        }
        DWORD key = 0;
        WORD code = 0;
        layer_->Sense(CQorVirtualScan::DRIVER).GetSenseKeyAndCode(&key, &code);
        EXPECT_EQ(key, test.key) << test.name;
        EXPECT_EQ(code, test.code) << test.name;
        EXPECT_EQ(layer_->Sense(CQorVirtualScan::DRIVER).GetDiagnosticCode(), test.diagnostic)
            << test.name;
    }
}

TEST_F(TarsinModelTest, ScanMarksAnOpenChuteInTheCurrentPage32) {
    // Only the record changes here; the test does not call OnGetBizSensorStatus, so the open chute
    // has to be noticed without its help.
    recorder_->Record("GetSensorStatus", {0x0A});
    Settings(GreyWindow(0, 2000), kModelBatch);
    ASSERT_EQ(layer_->PrepareScanSettings(), 0);
    EXPECT_TRUE(layer_->ScanSetting().IsBusinessCardChute());
    // The card path's source for one side.
    CQorVSTarsin::ScanParamBytes param{};
    ASSERT_TRUE(layer_->BuildScanParam(param));
    // Byte 17 is the source, which was 3 for the duplex feeder page and 0 for the flatbed.
    EXPECT_EQ(param[17], 7);
}

// --- the batch start ---

TEST_F(TarsinModelTest, ABatchStartCalibratesWithTheFlatbedOrTheFeederSourceOnly) {
    // Comparing the complete text also proves that the other source is not calibrated and that the
    // gamma table, with its 65536 entries, is sent before the calibration.
    for (const BYTE mode : {kModelPlaten, kModelBatch}) {
        Settings(GreyWindow(0, 2000), mode);
        ASSERT_TRUE(layer_->InitializeScanImageThread());
        const std::string calls = Calls({"DoCalibration", "SetSecondGamma"});
        EXPECT_EQ(calls, mode == kModelPlaten
                             ? "SetSecondGamma(0,0,65536)\nDoCalibration(0,3,75)\n"
                             : "SetSecondGamma(0,0,65536)\nDoCalibration(4,3,75)\n");
        // Ends this batch before the one with the other source starts; the queue is then emptied
        // for it.
        layer_->FinishScanImageThread();
        Errors();
    }
}

TEST_F(TarsinModelTest, ASecondContinuousBatchOfTheSameModeSkipsCalibrationWhenItsStatusIs0) {
    Settings(GreyWindow(0, 2000), kModelBatch);
    recorder_->Record("GetCalibrationStatus", {0});
    // The first batch calibrates although the status is already 0: the skip also needs an earlier
    // batch of the same mode.
    ASSERT_TRUE(layer_->InitializeScanImageThread());
    EXPECT_EQ(Calls({"DoCalibration"}), "DoCalibration(4,3,75)\n");
    ASSERT_TRUE(layer_->InitializeScanImageThread());
    EXPECT_EQ(Calls({"DoCalibration"}), "");
    // Byte 31 of the scan parameter is set when calibration is skipped.
    EXPECT_EQ(layer_->ScanParam()[31], 1);
    // The stored shading is gone: the status answers 1 and the batch calibrates.
    recorder_->Record("GetCalibrationStatus", {1});
    ASSERT_TRUE(layer_->InitializeScanImageThread());
    EXPECT_EQ(Calls({"DoCalibration"}), "DoCalibration(4,3,75)\n");
    Errors();
}

TEST_F(TarsinModelTest, AFailedCalibrationIsRetriedOnceAndASecondFailureClearsTheParameter) {
    Settings(GreyWindow(0, 2000), kModelBatch);
    // One failure is used up by the first try, so the retry passes and no error is queued.
    recorder_->Fail("DoCalibration", 1, 7);
    ASSERT_TRUE(layer_->InitializeScanImageThread());
    EXPECT_EQ(Calls({"DoCalibration"}), "DoCalibration(4,3,75)\nDoCalibration(4,3,75)\n");
    EXPECT_EQ(Errors(), "");
    recorder_->Fail("DoCalibration", 2, 7);
    // A batch of this mode has already run, so status 1 is needed to keep calibration from being
    // skipped, which would leave the two scripted failures unused.
    recorder_->Record("GetCalibrationStatus", {1});
    EXPECT_FALSE(layer_->InitializeScanImageThread());
    // No part of the parameter of the failed batch may remain for a later one.
    EXPECT_EQ(layer_->ScanParam(), CQorVSTarsin::ScanParamBytes{});
    // Status 7 has a diagnostic code of its own: 4/80/04.
    EXPECT_EQ(Errors(), "4/8004\n");
}

namespace {

void WINAPI RecordWarmUp(int type, void* context) {
    static_cast<std::vector<int>*>(context)->push_back(type);
}

}  // namespace

TEST_F(TarsinModelTest, TheBatchWaitsForTheLampAndShowsTheWarmUpWindowMeanwhile) {
    Settings(GreyWindow(0, 2000), kModelBatch);
    std::vector<int> shown;
    layer_->SetWarmUpCallback(&RecordWarmUp, &shown);
    // 8 s of warming up at 300 ms a try.
    recorder_->Fail("SetTPUMode", 27, kLampWarmingUp);
    const DWORD start = GetTickCount();
    ASSERT_TRUE(layer_->InitializeScanImageThread());
    // 27 failed tries with a pause of 300 ms each make 8100 ms.
    EXPECT_GE(GetTickCount() - start, 27U * 300U);
    // One call of type 1 and then one of type 2, however many tries lie between them.
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
    EXPECT_EQ(Errors(), "");
}

TEST_F(TarsinModelTest, ALampFaultEndsTheBatchWithItsOwnSenseOrTheUnknownErrorAtTheBound) {
    struct Case {
        const char* name;
        BYTE status;
        int failures;  // the failing SetTPUMode calls (-1: all)
        const char* errors;
        bool atBound;
    };
    const Case cases[] = {
        {"lamp on but dark", kLampDark, -1, "3/6000\n", false},
        // The low-level driver takes a lamp that the initialisation found lit as warm: a second
        // try would pass, and the dark lamp end the batch at calibration instead.
        {"lamp on but dark, not tried again", kLampDark, 1, "3/6000\n", false},
        {"lamp without current", kLampWarmingUp, -1, "7/102\n", true},
    };
    for (const Case& test : cases) {
        Settings(GreyWindow(0, 2000), kModelBatch);
        recorder_->Fail("SetTPUMode", test.failures, test.status);
        const DWORD start = GetTickCount();
        EXPECT_FALSE(layer_->InitializeScanImageThread()) << test.name;
        const DWORD waited = GetTickCount() - start;
        EXPECT_EQ(Errors(), test.errors) << test.name;
        if (test.atBound) {
            // The lower bound shows that the whole limit was used, the upper one that at most
            // about two more pauses were added to it.
            EXPECT_GE(waited, CQorVSTarsin::kWarmUpLimitMs) << test.name;
            EXPECT_LT(waited, CQorVSTarsin::kWarmUpLimitMs + 2 * CQorVSTarsin::kRetryPauseMs)
                << test.name;
        }
        // A count of -1 would go on failing in the next case, so the script is taken back, and the
        // scanning error with it.
        recorder_->Fail("SetTPUMode", 0, 0);
        layer_->SetScanningError(0);
    }
}

TEST_F(TarsinModelTest, StopBatchDuringTheWarmUpEndsItAtOnce) {
    Settings(GreyWindow(0, 2000), kModelBatch);
    // The lamp never gets warm here, so only the stop can end the wait before the time limit.
    recorder_->Fail("SetTPUMode", -1, kLampWarmingUp);
    layer_->RequestStop();
    const DWORD start = GetTickCount();
    // The batch start clears an earlier request: this one comes during the wait.
    tovex::platform::TestThread stopper([&] {
        Sleep(1000);
        layer_->RequestStop();
    });
    EXPECT_FALSE(layer_->InitializeScanImageThread());
    // The thread uses the fixture through its captures and must have ended before the test
    // returns.
    stopper.join();
    EXPECT_LT(GetTickCount() - start, 2000U);
    // A stop is reported with the same sense as an empty feeder, not as a lamp fault.
    EXPECT_EQ(Errors(), "3/3a00\n");
}

// --- the stop key ---

TEST_F(TarsinModelTest, TheStopKeyFetchesALastSheetOnlyWhileOneIsAtSensorB) {
    struct Case {
        const char* name;
        BYTE sensors;
        bool fetched;
    };
    for (const Case& test : {Case{"path clear", 0x02, false}, Case{"sheet at B", 0x00, true}}) {
        Settings(GreyWindow(0, 16, 300), kModelBatch);
        layer_->SetMaximumTransferForTest(64);
        recorder_->Record("GetSensorStatus", {test.sensors});
        // The page is offered in both cases, so a sheet left unfetched is due to the sensor and
        // not to a lack of data.
        recorder_->Page(3);
        layer_->ClearEnd();
        // Puts the layer where the stop key would leave a running batch, so that
        // PostReadImageProcess can be called alone.
        layer_->SetScanningError(kStopKey);
        layer_->PostReadImageProcess();
        const std::string calls = Calls({"StartScanEx", "ReadScan"});
        EXPECT_EQ(calls.find("StartScanEx") != std::string::npos, test.fetched) << test.name;
        const std::string errors = Errors();
        EXPECT_EQ(errors, test.fetched ? "" : "3/3a00\n") << test.name;
        // Fetching the last sheet must not overwrite the reason for the stop.
        if (test.fetched)
            EXPECT_EQ(layer_->ScanningError(), kStopKey);
        // The case with the clear path leaves its page unread; this takes it away again.
        recorder_->Page(-1);
    }
}

}  // namespace
