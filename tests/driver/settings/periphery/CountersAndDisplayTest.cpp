// The scanner's counters (read from the scanner, written when an application sets them, with
// the scanner's failures logged and answered as success), the display's size and images (read
// from an application's one-bit bitmaps), the custom-dialog request over a copied record, the
// chute and the connection flag.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisDefinitions.h"
#include "MakerDriverTestSupport.h"
#include "commands/GammaServiceData.h"
#include "commands/PanelCommands.h"
#include "support/ParameterNames.h"

namespace {

constexpr LONG IllegalRequest = -4408;

// The maker's driver with the scanner's counters, chute, display and colour dialog scripted.
class DevicesDriver : public TestMakerDriver {
public:
    DevicesDriver() : TestMakerDriver(TestModel()) {}
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_lLcdWidth = 160;
        m_Caps.m_lLcdHeight = 32;
        if (features) {
            features(*this);
        }
    }
    PanelReadRecord* GetReadPanel(PanelReadRecord* record) override {
        if (failure != 0) {
            throw failure;
        }
        PanelReadRecord read{};
        read.PanelCounter = panelCounter;
        *record = read;
        return record;
    }
    void Send(DWORD selector, BYTE value, LONG counter) override {
        if (failure != 0) {
            throw failure;
        }
        sends.push_back({selector, value, counter});
    }
    LONG GetServiceData(ServiceDataRecord* record) override {
        if (failure != 0) {
            return 0;
        }
        *record = serviceData;
        return 1;
    }
    LONG WriteServiceData(const ServiceDataRecord* record) override {
        if (writeFailure != 0) {
            throw writeFailure;
        }
        written.push_back(*record);
        return 1;
    }
    bool CheckBizChuteOpened() override { return chuteOpen; }
    void SendPanelBitmap(LONG_PTR first, LONG_PTR second) override {
        const std::span<const BYTE> image = LcdBitmapHandle.GetCurrentBitmap();
        displayed.push_back({first, second, std::vector<BYTE>(image.begin(), image.end())});
    }
    LONG ShowColorDialog(HWND parent, const char* caption, LONG* colour, LONG* range) override {
        colourDialogs.push_back({parent, caption != nullptr ? caption : "(none)", *colour, *range});
        if (colourResult == 0) {
            *colour = chosenColour;
            *range = chosenRange;
        }
        return colourResult;
    }
    LONG Message(WORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        return HandleMessage(nullptr, message, parameter1, parameter2);
    }

    struct SentSetting {
        DWORD selector;
        BYTE value;
        LONG counter;
    };
    struct Display {
        LONG_PTR first;
        LONG_PTR second;
        std::vector<BYTE> image;
    };
    struct ColourDialog {
        HWND parent;
        std::string caption;
        LONG colour;
        LONG range;
    };
    std::function<void(DevicesDriver&)> features;
    LONG failure = 0;
    LONG writeFailure = 0;
    DWORD panelCounter = 0;
    ServiceDataRecord serviceData{11, 1234, 22, 33, 44, 55};
    bool chuteOpen = false;
    LONG colourResult = 0;
    LONG chosenColour = 0;
    LONG chosenRange = 0;
    std::vector<SentSetting> sends;
    std::vector<ServiceDataRecord> written;
    std::vector<Display> displayed;
    std::vector<ColourDialog> colourDialogs;
};

class CountersAndDisplayTest : public MakerDriverTest {
protected:
    void TearDown() override {
        driver.reset();
        for (HGDIOBJ object : objects_) {
            DeleteObject(object);
        }
        MakerDriverTest::TearDown();
    }
    DevicesDriver& Open(std::function<void(DevicesDriver&)> features = {}) {
        auto owned = std::make_unique<DevicesDriver>();
        DevicesDriver& made = *owned;
        made.features = std::move(features);
        driver = std::move(owned);
        made.ApplicationOpen();
        made.ApplicationStart();
        return made;
    }
    // A monochrome bitmap whose rows (whole 16-bit words, as the system takes them) hold
    // `rows`, top row first.
    HBITMAP Monochrome(LONG width, LONG height, const std::vector<BYTE>& rows) {
        HBITMAP bitmap = CreateBitmap(width, height, 1, 1, rows.data());
        EXPECT_NE(bitmap, nullptr);
        objects_.push_back(bitmap);
        return bitmap;
    }
    // A one-bit section whose colour table is white, then black, with `bottomUpRows` as its
    // bits (rows padded to 4 bytes, bottom row first).
    HBITMAP WhiteFirstSection(LONG width, LONG height, const std::vector<BYTE>& bottomUpRows) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = height;
        info.header.biPlanes = 1;
        info.header.biBitCount = 1;
        info.header.biCompression = BI_RGB;
        info.colours[0] = {255, 255, 255, 0};
        info.colours[1] = {0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(section, nullptr);
        if (section != nullptr) {
            std::memcpy(bits, bottomUpRows.data(), bottomUpRows.size());
            objects_.push_back(section);
        }
        return section;
    }
    static LONG Handle(HBITMAP bitmap) {
        return static_cast<LONG>(reinterpret_cast<LONG_PTR>(bitmap));
    }

private:
    std::vector<HGDIOBJ> objects_;
};

// Rows of `bytes` bytes each, every byte telling its row and column apart.
std::vector<BYTE> Pattern(size_t rows, size_t bytes) {
    std::vector<BYTE> pattern(rows * bytes);
    for (size_t row = 0; row < rows; ++row) {
        for (size_t column = 0; column < bytes; ++column) {
            pattern[row * bytes + column] = static_cast<BYTE>(row * 7 + column * 13 + 1);
        }
    }
    return pattern;
}

// ---- The counters ----

TEST_F(CountersAndDisplayTest, ThePanelCounterCountsOnlyWhereTheModelOffersIt) {
    // The common driver and this scanner: disabled, read 0, an application's set not sent.
    DevicesDriver& without = Open();
    without.panelCounter = 7;
    EXPECT_FALSE(without.ScannerPanelCounter.IsEnabled());
    EXPECT_EQ(without.ScannerPanelCounter.GetLong(0), 0);
    EXPECT_EQ(without.Message(PIX_TAG_SET_LONG, 0x0736, 42), 0);
    EXPECT_TRUE(without.sends.empty());
    // Offered: the panel's count, over the model's range; a set goes to the scanner first.
    DevicesDriver& with =
        Open([](DevicesDriver& made) { made.m_Caps.m_PanelCounter.bOffered = true; });
    with.panelCounter = 7;
    EXPECT_EQ(with.ScannerPanelCounter.GetLong(0), 7);
    SDKChoicePtrC choice = with.ScannerPanelCounter.GetChoice();
    EXPECT_EQ(choice->GetLong(0xFFFE), 99999);
    EXPECT_EQ(with.Message(PIX_TAG_SET_LONG, 0x0736, 42), 0);
    ASSERT_EQ(with.sends.size(), 1u);
    EXPECT_EQ(with.sends[0].selector, 0x01000000u);
    EXPECT_EQ(with.sends[0].counter, 42);
    // The value stored by the set is not what a read answers: the scanner's count is.
    EXPECT_EQ(with.ScannerPanelCounter.GetLong(0), 7);
}

TEST_F(CountersAndDisplayTest, TheTotalCounterIsTheServiceDatasPaperSupply) {
    DevicesDriver& d = Open();
    EXPECT_TRUE(d.ScannerTotalCounter.IsEnabled());
    EXPECT_EQ(d.ScannerTotalCounter.GetLong(0), 1234);
    EXPECT_EQ(d.Message(PIX_TAG_SET_LONG, 0x0737, 99), 0);
    ASSERT_EQ(d.written.size(), 1u);
    const ServiceDataRecord& sent = d.written[0];
    EXPECT_EQ(sent.PaperSupply, 99);
    // The other fields go back as they were read.
    EXPECT_EQ(sent.FrontBackOffset, 11);
    EXPECT_EQ(sent.FrontLightOnTime, 22);
    EXPECT_EQ(sent.BackLightOnTime, 33);
    // A set through the driver's own member reaches the scanner only through the message.
    d.ScannerTotalCounter.SetLong(0, 5);
    EXPECT_EQ(d.written.size(), 1u);
}

// The scanner's failures: reads answer 0, sets answer success, and the code is in the log.
TEST_F(CountersAndDisplayTest, ScannerFailuresReadZeroAndSetsSucceedWithTheCodeLogged) {
    DriverLogCapture log;
    DevicesDriver& d =
        Open([](DevicesDriver& made) { made.m_Caps.m_PanelCounter.bOffered = true; });
    d.panelCounter = 7;
    d.failure = IllegalRequest;
    EXPECT_EQ(d.ScannerPanelCounter.GetLong(0), 0);
    EXPECT_EQ(d.ScannerTotalCounter.GetLong(0), 0);
    EXPECT_EQ(d.Message(PIX_TAG_SET_LONG, 0x0736, 42), 0);
    EXPECT_TRUE(log.HasLine("ScannerPanelCounter: the counter was not written (-4408)"))
        << log.Text();
    EXPECT_TRUE(log.HasLine("ScannerPanelCounter: the panel was not read (-4408)"));
    d.failure = 0;
    d.writeFailure = IllegalRequest;
    EXPECT_EQ(d.Message(PIX_TAG_SET_LONG, 0x0737, 99), 0);
    EXPECT_TRUE(log.HasLine("ScannerTotalCounter: the counter was not written (-4408)"));
    EXPECT_TRUE(d.written.empty());
}

// ---- The display ----

TEST_F(CountersAndDisplayTest, TheDisplayOffersItsSizeAndFourImageSlots) {
    DevicesDriver& d = Open();
    EXPECT_EQ(ChoiceValues(d.LcdWidth), std::vector<LONG>{160});
    EXPECT_EQ(ChoiceValues(d.LcdHeight), std::vector<LONG>{32});
    EXPECT_EQ(d.LcdWidth.GetLong(0), 160);
    EXPECT_EQ(ChoiceValues(d.LcdBitmapId), (std::vector<LONG>{0, 1, 2, 3}));
    EXPECT_EQ(d.LcdBitmapId.GetChoice()->GetLongDefault(0), 0);
    EXPECT_EQ(ChoiceValues(d.ScannerConnected), (std::vector<LONG>{0, 1}));
    EXPECT_EQ(d.ScannerConnected.GetChoice()->GetLongDefault(0), 0);
}

struct DisplayCase {
    const char* title;
    LONG width;
    bool whiteFirst;  // the bitmap's colour table starts with white
};

void PrintTo(const DisplayCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const DisplayCase kDisplayCases[] = {
    {"160 pixels black first inverted", 160, false},
    {"160 pixels white first as it is", 160, true},
    {"150 pixels rows padded to 20 bytes", 150, false},
};

class DisplayImages : public CountersAndDisplayTest,
                      public ::testing::WithParamInterface<DisplayCase> {};

// Image 0 of a one-bit bitmap: its lines bottom first without the rows' padding, inverted while
// the first colour is black, sent to the display at once.
TEST_P(DisplayImages, AreTheBitmapsLinesBottomFirst) {
    const DisplayCase& test = GetParam();
    DevicesDriver& d = Open([&](DevicesDriver& made) { made.m_Caps.m_lLcdWidth = test.width; });
    constexpr size_t Height = 32;
    const size_t line = (static_cast<size_t>(test.width) + 7) / 8;
    const size_t stride = (line + 3) / 4 * 4;
    // The picture by rows from the bottom, each padded to the stride.
    const std::vector<BYTE> bottomUp = Pattern(Height, stride);
    HBITMAP bitmap = nullptr;
    if (test.whiteFirst) {
        bitmap = WhiteFirstSection(test.width, Height, bottomUp);
    } else {
        // The bitmap takes rows top first in whole 16-bit words.
        const size_t words = (static_cast<size_t>(test.width) + 15) / 16 * 2;
        std::vector<BYTE> topDown(Height * words);
        for (size_t row = 0; row < Height; ++row) {
            std::memcpy(&topDown[row * words], &bottomUp[(Height - 1 - row) * stride], words);
        }
        bitmap = Monochrome(test.width, Height, topDown);
    }
    d.LcdBitmapHandle.SetLong(0, Handle(bitmap));
    EXPECT_EQ(d.LcdBitmapHandle.GetLong(0), Handle(bitmap));
    ASSERT_EQ(d.displayed.size(), 1u);
    EXPECT_EQ(d.displayed[0].first, -1);
    const std::vector<BYTE>& image = d.displayed[0].image;
    ASSERT_EQ(image.size(), line * Height);
    // The pixels beyond the width are not the picture's.
    const BYTE lastMask = static_cast<BYTE>(0xFF << ((8 - test.width % 8) % 8));
    for (size_t row = 0; row < Height; ++row) {
        for (size_t column = 0; column < line; ++column) {
            BYTE expected = bottomUp[row * stride + column];
            if (!test.whiteFirst) {
                expected = static_cast<BYTE>(~expected);
            }
            const BYTE mask = column + 1 == line ? lastMask : 0xFF;
            ASSERT_EQ(image[row * line + column] & mask, expected & mask)
                << "line " << row << ", byte " << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, DisplayImages, ::testing::ValuesIn(kDisplayCases),
                         tovex::test::TitleName());

TEST_F(CountersAndDisplayTest, OtherBitmapsAreIgnoredAndSlotsAfterTheFirstOnlyKept) {
    DevicesDriver& d = Open();
    const std::vector<BYTE> rows = Pattern(32, 20);
    HBITMAP first = Monochrome(160, 32, rows);
    d.LcdBitmapHandle.SetLong(0, Handle(first));
    ASSERT_EQ(d.displayed.size(), 1u);
    const std::vector<BYTE> shown = d.displayed[0].image;
    // A colour bitmap, a one-bit bitmap of another size and a made-up handle change nothing.
    std::vector<BYTE> colourRows(160 * 32 * 4, 0x80);
    HBITMAP colour = CreateBitmap(160, 32, 1, 24, colourRows.data());
    ASSERT_NE(colour, nullptr);
    const LONG ignored[] = {Handle(colour), Handle(Monochrome(160, 16, Pattern(16, 20))),
                            0x7FFFFFF0};
    for (const LONG handle : ignored) {
        d.LcdBitmapHandle.SetLong(0, handle);
        EXPECT_EQ(d.LcdBitmapHandle.GetLong(0), Handle(first)) << handle;
        EXPECT_EQ(std::vector<BYTE>(d.LcdBitmapHandle.GetCurrentBitmap().begin(),
                                    d.LcdBitmapHandle.GetCurrentBitmap().end()),
                  shown);
    }
    DeleteObject(colour);
    EXPECT_EQ(d.displayed.size(), 1u);
    // Slot 2 is kept without a display update; slot 0 keeps its image.
    d.LcdBitmapId.SetLong(0, 2);
    HBITMAP second = Monochrome(160, 32, Pattern(32, 20));
    d.LcdBitmapHandle.SetLong(0, Handle(second));
    EXPECT_EQ(d.displayed.size(), 1u);
    EXPECT_EQ(d.LcdBitmapHandle.GetCurrentBitmap().size(), 640u);
    // 0 empties the current slot only.
    d.LcdBitmapHandle.SetLong(0, 0);
    EXPECT_TRUE(d.LcdBitmapHandle.GetCurrentBitmap().empty());
    EXPECT_EQ(d.LcdBitmapHandle.GetLong(0), 0);
    d.LcdBitmapId.SetLong(0, 0);
    EXPECT_EQ(d.LcdBitmapHandle.GetCurrentBitmap().size(), 640u);
}

// ---- The custom dialog ----

TEST_F(CountersAndDisplayTest, TheColourDialogRunsOverACopyAndItsChoiceGoesToEveryWindow) {
    // The model offers a drop-out colour of the user's choosing.
    DevicesDriver& d = Open([](DevicesDriver& made) { made.m_Caps.m_bDropOutRGB = true; });
    d.DropOutRGB.SetLong(0, 0x0A0B0C);
    d.DropOutRange.SetLong(0, 8);
    HWND parent = CreateWindowExA(0, "Static", "application", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    char caption[] = "Pick a colour";
    CustomDialogInfo record{CustomDialogInfoSize, parent, caption, CustomDialogDropOutColor, 0};
    d.chosenColour = 0x112233;
    d.chosenRange = 12;
    EXPECT_EQ(d.Message(PIX_TAG_SET_LONG, 0x075B, reinterpret_cast<LONG_PTR>(&record)), 0);
    ASSERT_EQ(d.colourDialogs.size(), 1u);
    EXPECT_EQ(d.colourDialogs[0].parent, parent);
    EXPECT_EQ(d.colourDialogs[0].caption, "Pick a colour");
    EXPECT_EQ(d.colourDialogs[0].colour, 0x0A0B0C);
    EXPECT_EQ(d.colourDialogs[0].range, 8);
    EXPECT_EQ(d.CustomDialog.GetLong(0), 0);
    for (const LONG window : {-1, 1}) {
        d.Window.SetLong(0, window);
        EXPECT_EQ(d.DropOutRGB.GetLong(0), 0x112233) << window;
        EXPECT_EQ(d.DropOutRange.GetLong(0), 12) << window;
    }
    d.Window.SetLong(0, 0);
    // A dialog that fails: its code is the result and the values stay.
    d.colourResult = PIX_ERR_CANCEL;
    d.chosenColour = 0x445566;
    EXPECT_EQ(d.Message(PIX_TAG_SET_LONG, 0x075B, reinterpret_cast<LONG_PTR>(&record)), 0);
    EXPECT_EQ(d.CustomDialog.GetLong(0), PIX_ERR_CANCEL);
    EXPECT_EQ(d.DropOutRGB.GetLong(0), 0x112233);
    DestroyWindow(parent);
}

TEST_F(CountersAndDisplayTest, BadRequestsGiveTheIllegalRequestAndNullGivesZero) {
    DevicesDriver& d = Open();
    const struct {
        const char* title;
        DWORD size;
        DWORD type;
    } rows[] = {{"size 16", 16, CustomDialogDropOutColor}, {"kind 2", CustomDialogInfoSize, 2}};
    for (const auto& row : rows) {
        CustomDialogInfo record{row.size, nullptr, nullptr, row.type, 0};
        EXPECT_EQ(d.Message(PIX_TAG_SET_LONG, 0x075B, reinterpret_cast<LONG_PTR>(&record)), 0);
        LONG result = 0;
        EXPECT_EQ(d.Message(PIX_TAG_GET_LONG, 0x075B, reinterpret_cast<LONG_PTR>(&result)), 0);
        EXPECT_EQ(result, IllegalRequest) << row.title;
        d.Message(PIX_TAG_SET_LONG, 0x075B, 0);
        EXPECT_EQ(d.CustomDialog.GetLong(0), 0) << row.title;
    }
    // A 32-bit value names no record.
    d.CustomDialog.SetLong(0, 0x1234);
    EXPECT_EQ(d.CustomDialog.GetLong(0), IllegalRequest);
    d.CustomDialog.SetLong(0, 0);
    EXPECT_EQ(d.CustomDialog.GetLong(0), 0);
    EXPECT_TRUE(d.colourDialogs.empty());
}

// The common driver has no colour dialog yet: the request's result says so.
TEST_F(CountersAndDisplayTest, WithoutTheColourDialogTheResultIsTheSoftwareError) {
    TestMakerDriver& d = Start();
    d.m_Caps.m_bDropOutRGB = true;
    CustomDialogInfo record{CustomDialogInfoSize, nullptr, nullptr, CustomDialogDropOutColor, 0};
    d.CustomDialog.SetRecord(reinterpret_cast<LONG_PTR>(&record));
    EXPECT_EQ(d.CustomDialog.GetLong(0), PIX_ERR_SOFTWARE);
}

// ---- The chute ----

TEST_F(CountersAndDisplayTest, TheChuteIsTheScannersAndASetIsNotReadBack) {
    DevicesDriver& d = Open();
    d.chuteOpen = true;
    EXPECT_EQ(d.BizChute.GetLong(0), 1);
    d.BizChute.SetLong(0, 0);
    EXPECT_EQ(d.BizChute.GetLong(0), 1);
    d.chuteOpen = false;
    EXPECT_EQ(d.BizChute.GetLong(0), 0);
    EXPECT_EQ(d.BizChute.GetTwainInfo(), 0x18083);
}

}  // namespace
