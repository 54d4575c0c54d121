// The combined scan mode ModeEx on the maker's driver: the list and its texts for this model's
// capabilities, what a value sets and how the settings read back, the image types ModeLimit and
// a bitonal-only dialog keep out, a table with fifty halftones, and a set inside a set.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"

namespace {

using PanelNotice = std::pair<LONG, LONG>;

LONG_PTR NameValue(const char* text) {
    return reinterpret_cast<LONG_PTR>(text);
}

// This model's scan modes: bitonal with "None" and "Error Diffusion", text enhancement listed
// (1001, 4005), grey and colour; `halftones` further names replace the two when given.
std::vector<SDKCapabilityPair> ModeModel(const std::vector<std::string>* halftones = nullptr) {
    static const char* const none = "None";
    static const char* const diffusion = "Error Diffusion";
    std::vector<SDKCapabilityPair> pairs = {{1001, 1}, {4005, 1}};
    if (halftones == nullptr) {
        pairs.push_back({1050 | CapabilityText, NameValue(none)});
        pairs.push_back({1051 | CapabilityText, NameValue(diffusion)});
    } else {
        for (size_t index = 0; index < halftones->size(); ++index) {
            pairs.push_back({static_cast<LONG>(1050 + index) | CapabilityText,
                             NameValue((*halftones)[index].c_str())});
        }
    }
    return TestModel(std::move(pairs));
}

// The maker's driver with this model's text-enhancement and colour features, recording the
// scan panel's notices; `onNotice` runs inside each notice.
class ModeDriver : public TestMakerDriver {
public:
    explicit ModeDriver(std::vector<SDKCapabilityPair> pairs) : TestMakerDriver(std::move(pairs)) {}
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bTextEnhancedModeOffered = true;
        m_Caps.m_ExtendedMode.bOffered = false;
        m_Caps.m_EnhancedColor[1].bOffered = true;
    }
    void SendSettingsToPanel(LONG tag, LONG code) override {
        notices.emplace_back(tag, code);
        if (onNotice) {
            onNotice();
        }
    }
    std::vector<PanelNotice> notices;
    std::function<void()> onNotice;
};

class ModeExTest : public MakerDriverTest {
protected:
    void TearDown() override {
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
        MakerDriverTest::TearDown();
    }
    ModeDriver& StartMode(std::vector<SDKCapabilityPair> pairs = ModeModel()) {
        auto owned = std::make_unique<ModeDriver>(std::move(pairs));
        ModeDriver& made = *owned;
        driver = std::move(owned);
        driver->ApplicationOpen();
        driver->ApplicationStart();
        return made;
    }
    HWND DialogWindow() {
        window_ = CreateWindowExA(0, "Static", "settings", WS_POPUP, 0, 0, 100, 50, nullptr,
                                  nullptr, nullptr, nullptr);
        return window_;
    }
    static std::vector<std::string> Texts(SDKTagBaseC& tag) {
        std::vector<std::string> texts;
        const LONG count = tag.GetChoice()->GetCount();
        for (LONG entry = 0; entry < count; ++entry) {
            texts.emplace_back(tag.GetChoiceText(entry, 0));
        }
        return texts;
    }

private:
    HWND window_ = nullptr;
};

TEST_F(ModeExTest, ThisModelOffersSixValuesWithTheirTexts) {
    ModeDriver& d = StartMode();
    EXPECT_EQ(ChoiceValues(d.ModeEx),
              (std::vector<LONG>{0x110000, 0x110010, 0x111000, 0x112000, 0x180000, 0x380000}));
    EXPECT_EQ(Texts(d.ModeEx),
              (std::vector<std::string>{"Black and White", "Error Diffusion",
                                        "Advanced Text Enhancement", "Advanced Text Enhancement II",
                                        "256-level Gray", "24-bit Color"}));
    EXPECT_EQ(d.ModeEx.GetTagID(), 0x0758);
    EXPECT_FALSE(d.ModeEx.IsSaveable());
    // The start's defaults leave the plain bitonal mode.
    EXPECT_EQ(d.ModeEx.GetLong(0), 0x110000);
}

struct ModeExCase {
    const char* title;
    LONG set;
    LONG samples;
    LONG bits;
    const char* dither;  // for a bitonal value
    LONG textEnhanced;
    LONG textMode;  // while text enhancement is on
    LONG reads;
};

class ModeExValues : public ModeExTest, public ::testing::WithParamInterface<ModeExCase> {};

// A value sets the settings it stands for, the panel hears of brightness and contrast once
// each, and the value reads back from those settings.
TEST_P(ModeExValues, AValueSetsItsSettingsAndReadsBack) {
    const ModeExCase& entry = GetParam();
    ModeDriver& d = StartMode();
    d.ModeEx.SetLong(0, 0x110010);
    d.notices.clear();
    d.ModeEx.SetLong(0, entry.set);
    EXPECT_EQ(d.notices, (std::vector<PanelNotice>{{0x0502, 0x17}, {0x0501, 0x17}}));
    EXPECT_EQ(d.SamplesPerPixel.GetLong(0), entry.samples);
    EXPECT_EQ(d.BitsPerSample.GetLong(0), entry.bits);
    if (entry.dither != nullptr) {
        EXPECT_STREQ(d.Dither.GetAscii(), entry.dither);
        EXPECT_EQ(d.FilterTextEnhancedEx.GetLong(0), entry.textEnhanced);
        if (entry.textEnhanced != 0) {
            EXPECT_EQ(d.FilterTextEnhancedMode.GetLong(0), entry.textMode);
        }
    }
    EXPECT_EQ(d.ModeEx.GetLong(0), entry.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ModeExValues,
    ::testing::Values(
        ModeExCase{"text enhancement in the standard mode", 0x111000, 1, 1, "None", 1, 1, 0x111000},
        ModeExCase{"advanced text enhancement II", 0x112000, 1, 1, "None", 1, 3, 0x112000},
        ModeExCase{"error diffusion without text enhancement", 0x110010, 1, 1, "Error Diffusion", 0,
                   0, 0x110010},
        ModeExCase{"grey", 0x180000, 1, 8, nullptr, 0, 0, 0x180000},
        ModeExCase{"colour", 0x380000, 3, 8, nullptr, 0, 0, 0x380000},
        // Flags of functions the model does not offer are left out.
        ModeExCase{"hi-speed not offered", 0x114000, 1, 1, "None", 0, 0, 0x110000},
        ModeExCase{"smoothing not offered", 0x380002, 3, 8, nullptr, 0, 0, 0x380000},
        // A halftone beyond the Dither list sets no dither and never indexes it.
        ModeExCase{"halftone beyond the list", 0x1100F0, 1, 1, "Error Diffusion", 0, 0, 0x110010},
        // An image type that is neither bitonal, grey nor colour changes nothing.
        ModeExCase{"unknown image type", 0x550000, 1, 1, "Error Diffusion", 0, 0, 0x110010}),
    tovex::test::TitleName());

TEST_F(ModeExTest, ModeLimitAndABitonalDialogKeepImageTypesOut) {
    ModeDriver& d = StartMode();
    d.ModeLimit.SetLong(0, 0x80);
    EXPECT_EQ(ChoiceValues(d.ModeEx),
              (std::vector<LONG>{0x110000, 0x110010, 0x111000, 0x112000, 0x380000}));
    // With every type removed bitonal stays.
    d.ModeLimit.SetLong(0, 0x800081);
    EXPECT_EQ(ChoiceValues(d.ModeEx), (std::vector<LONG>{0x110000, 0x110010, 0x111000, 0x112000}));
    d.ModeLimit.SetLong(0, 0);
    // A driver dialog run with flag 0x1 offers bitonal only; without the flag, every type.
    d.m_Dialog.m_hDialogWindow = DialogWindow();
    d.m_Dialog.m_dwDialogFlags = 0x1;
    EXPECT_EQ(ChoiceValues(d.ModeEx), (std::vector<LONG>{0x110000, 0x110010, 0x111000, 0x112000}));
    d.m_Dialog.m_dwDialogFlags = 0;
    EXPECT_EQ(ChoiceValues(d.ModeEx).size(), 6u);
    d.m_Dialog.m_hDialogWindow = nullptr;
}

// Fifty halftones (keys 1050 to 1099) give a list of fifty-four values, each named.
TEST_F(ModeExTest, FiftyHalftonesGiveTheWholeList) {
    std::vector<std::string> names{"None"};
    for (int pattern = 1; pattern < 50; ++pattern) {
        names.push_back("Pattern " + std::to_string(pattern));
    }
    ModeDriver& d = StartMode(ModeModel(&names));
    std::vector<LONG> expected;
    for (LONG halftone = 0; halftone < 50; ++halftone) {
        expected.push_back(0x110000 | halftone << 4);
    }
    expected.insert(expected.end(), {0x111000, 0x112000, 0x180000, 0x380000});
    EXPECT_EQ(ChoiceValues(d.ModeEx), expected);
    const std::vector<std::string> texts = Texts(d.ModeEx);
    ASSERT_EQ(texts.size(), 54u);
    EXPECT_EQ(texts[49], "Pattern 49");
    EXPECT_EQ(texts[53], "24-bit Color");
    d.ModeEx.SetLong(0, 0x110310);
    EXPECT_STREQ(d.Dither.GetAscii(), "Pattern 49");
    EXPECT_EQ(d.ModeEx.GetLong(0), 0x110310);
}

// A set reached from inside a set (here from the panel's notice) does nothing.
TEST_F(ModeExTest, ASetInsideASetDoesNothing) {
    ModeDriver& d = StartMode();
    d.onNotice = [&d] { d.ModeEx.SetLong(0, 0x380000); };
    d.ModeEx.SetLong(0, 0x180000);
    d.onNotice = nullptr;
    EXPECT_EQ(d.SamplesPerPixel.GetLong(0), 1);
    EXPECT_EQ(d.ModeEx.GetLong(0), 0x180000);
    // Afterwards sets are taken again.
    d.ModeEx.SetLong(0, 0x380000);
    EXPECT_EQ(d.ModeEx.GetLong(0), 0x380000);
}

}  // namespace
