// The command handlers of the low-level layer, through the command exports' members: the answers
// without a binding or a scanner, the table of answers, the stored windows and scan-mode pages,
// and copies that never pass the caller's data length.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "lld/LayerFixture.h"
#include "lld/TestLLDLayer.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

using qorvs_test::LayerFixture;
using qorvs_test::RecordingLLD;
using qorvs_test::TestLLDLayer;

namespace {

struct Sense {
    BYTE key;
    BYTE asc;
    BYTE ascq;
    bool operator==(const Sense&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sense& sense) {
    return out << int{sense.key} << "/" << std::hex << int{sense.asc} << "/" << int{sense.ascq};
}

class LLDHandlersTest : public LayerFixture<TestLLDLayer> {
protected:
    Sense DriverSense() {
        BYTE sense[14] = {};
        layer_->GetSenseData(sense, sizeof sense);
        return {static_cast<BYTE>(sense[2] & 0x0F), sense[12], sense[13]};
    }
    int None(std::vector<BYTE> block) {
        block.resize(10);
        return layer_->ExecNone(block.data(), 6);
    }
    int Read(std::vector<BYTE> block, BYTE* data, DWORD length) {
        block.resize(10);
        return layer_->ExecRead(block.data(), data, length);
    }
    int Write(std::vector<BYTE> block, std::vector<BYTE> data) {
        block.resize(10);
        return layer_->ExecWrite(block.data(), data.data(), static_cast<DWORD>(data.size()));
    }
    static std::vector<BYTE> Page(BYTE code, BYTE marker) {
        std::vector<BYTE> page(24, 0);
        page[4] = code;
        page[6] = marker;
        return page;
    }
    std::vector<BYTE> GetPage(BYTE code) {
        std::vector<BYTE> page(24, 0);
        page[4] = code;
        EXPECT_EQ(Read({0xD5, 0, 0, 0, 0, 0, 0, 0, 24}, page.data(), 24), 0);
        return page;
    }
};

TEST_F(LLDHandlersTest, WithoutABindingOrAScannerEveryCommandReportsTheScannerAbsent) {
    // No binding: a READ must not "succeed" without data.
    BYTE data[16] = {};
    EXPECT_EQ(Read({0x28, 0, 0, 0, 0, 0, 0, 0, 16}, data, sizeof data), -4999);
    EXPECT_EQ(DriverSense(), (Sense{7, 0x01, 0x03}));
    EXPECT_EQ(None({0x00}), -4999);

    ASSERT_TRUE(layer_->Init());
    recorder_->AcceptDevice("none of them");
    EXPECT_EQ(None({0x00}), -4999);
    EXPECT_EQ(DriverSense(), (Sense{7, 0x01, 0x03}));
    // Each command tries again; once the scanner is there, it is answered.
    recorder_->AcceptDevice("");
    EXPECT_EQ(None({0x00}), 0);
    EXPECT_TRUE(layer_->IsScannerReady());
}

TEST_F(LLDHandlersTest, AnswersTheCommandsItOwns) {
    ASSERT_TRUE(layer_->Init());
    ASSERT_EQ(None({0x00}), 0);
    BYTE data[16] = {};
    struct Case {
        const char* name;
        std::vector<BYTE> block;
        int direction;  // 0 none, 1 read, 2 write
        int result;
    };
    const Case cases[] = {
        {"reserve unit", {0x16}, 0, -4996},
        {"release unit", {0x17}, 0, -4996},
        {"send diagnostic", {0x1D}, 0, -4996},
        {"mode sense", {0x1A, 0, 0, 0, 16}, 1, -4996},
        {"read type 0x86", {0x28, 0, 0x86, 0, 0, 0, 0, 0, 16}, 1, -4996},
        {"read service 0x8C", {0x28, 0, 0x8C, 0, 0, 0, 0, 0, 16}, 1, 0},
        {"send type 0x87", {0x2A, 0, 0x87, 0, 0, 0, 0, 0, 16}, 2, 0},
        {"object position 2", {0x31, 2}, 0, -4996},
        {"sleep control", {0xD9}, 0, -4996},
        {"get adjust data", {0xE0, 0, 0, 0, 0, 0, 0, 0, 16}, 1, -4996},
        {"unknown command", {0x99}, 0, -4996},
        {"stop batch", {0xD8}, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const int result = test.direction == 0   ? None(test.block)
                           : test.direction == 1 ? Read(test.block, data, sizeof data)
                                                 : Write(test.block, std::vector<BYTE>(16, 0));
        EXPECT_EQ(result, test.result);
    }
    EXPECT_TRUE(layer_->IsBatchStopRequested());
    EXPECT_EQ(Write({0xE1, 0, 0, 0, 0, 0, 0, 0, 16}, std::vector<BYTE>(16, 0)), -4999);
    EXPECT_EQ(DriverSense(), (Sense{5, 0x2C, 0}));
    layer_->SetScanningError(155);
    EXPECT_EQ(None({0x00}), -4996);
}

TEST_F(LLDHandlersTest, CopiesNeverPassTheCallersDataLength) {
    ASSERT_TRUE(layer_->Init());
    ASSERT_EQ(None({0x00}), 0);
    layer_->Sense(CQorVirtualScan::DRIVER).SetSenseKeyAndCode(3, 0x8000);
    layer_->Sense(CQorVirtualScan::DRIVER).SetDiagnosticCode(3638);

    std::array<BYTE, 32> buffer{};
    buffer.fill(0xAA);
    // REQUEST SENSE asks for 18 bytes; the call gives 10, which take what fits.
    EXPECT_EQ(Read({0x03, 0, 0, 0, 18}, buffer.data(), 10), 0);
    EXPECT_EQ(buffer[0], 0xF0);
    EXPECT_EQ(buffer[10], 0xAA);
    buffer.fill(0xAA);
    EXPECT_EQ(Read({0x03, 0, 0, 0, 14}, buffer.data(), 14), 0);
    EXPECT_EQ(buffer[12], 0x80);
    EXPECT_EQ(buffer[14], 0xAA);

    // RECEIVE DIAGNOSTIC: 4 bytes asked, 4 given; then 8 asked, 6 given.
    buffer.fill(0xAA);
    EXPECT_EQ(Read({0x1C, 0, 0, 0, 4}, buffer.data(), 16), 0);
    EXPECT_EQ((std::vector<BYTE>(buffer.begin(), buffer.begin() + 5)),
              (std::vector<BYTE>{0x80, 0x00, 0x00, 0x04, 0xAA}));
    buffer.fill(0xAA);
    EXPECT_EQ(Read({0x1C, 0, 0, 0, 8}, buffer.data(), 6), 0);
    EXPECT_EQ((std::vector<BYTE>(buffer.begin(), buffer.begin() + 7)),
              (std::vector<BYTE>{0x80, 0x00, 0x00, 0x04, 0x00, 0x00, 0xAA}));
    EXPECT_EQ(Read({0x1C, 0, 0, 0, 8}, buffer.data(), 8), 0);
    EXPECT_EQ(buffer[6] << 8 | buffer[7], 3638);

    // An answer shorter than asked: REQUEST SENSE of 20 bytes has 14 (or 18).
    buffer.fill(0xAA);
    EXPECT_EQ(Read({0x03, 0, 0, 0, 20}, buffer.data(), 20), -4996);
    EXPECT_EQ(buffer[19], 0xAA);

    // GET WINDOW asks for 52 bytes; the call gives 20.
    std::vector<BYTE> window(52, 0);
    window[8] = 1;
    window[10] = 0x77;
    ASSERT_EQ(Write({0x24, 0, 0, 0, 0, 0, 0, 0, 52}, window), 0);
    buffer.fill(0xAA);
    buffer[8] = 1;
    EXPECT_EQ(Read({0x25, 0, 0, 0, 0, 0, 0, 0, 52}, buffer.data(), 20), 0);
    EXPECT_EQ(buffer[10], 0x77);
    EXPECT_EQ(buffer[20], 0xAA);
}

TEST_F(LLDHandlersTest, KeepsWindowsAndScanModePagesAsTheDriverSentThem) {
    ASSERT_TRUE(layer_->Init());
    ASSERT_EQ(None({0x00}), 0);
    // MODE SELECT keeps the units page (nothing goes to a host); a zero divisor is refused.
    const std::vector<BYTE> modeSelect = {0x15, 0x10, 0, 0, 12, 0};
    ASSERT_EQ(Write(modeSelect, {0, 0, 0, 0, 3, 6, 0, 0, 0x02, 0x58, 0, 0}), 0);
    EXPECT_EQ(layer_->ScanSetting().UnitDivisor(), 600u);
    EXPECT_EQ(Write(modeSelect, {0, 0, 0, 0, 3, 6, 0, 0, 0, 0, 0, 0}), -4996);
    EXPECT_EQ(layer_->ScanSetting().UnitDivisor(), 600u);
    // SET WINDOW with identifier 5 is the back window; GET WINDOW 5 answers it.
    std::vector<BYTE> window(52, 0);
    window[8] = 5;
    window[10] = 0x55;
    ASSERT_EQ(Write({0x24, 0, 0, 0, 0, 0, 0, 0, 52}, window), 0);
    std::vector<BYTE> back(52, 0);
    back[8] = 1;
    ASSERT_EQ(Read({0x25, 0, 0, 0, 0, 0, 0, 0, 52}, back.data(), 52), 0);
    EXPECT_EQ(back[10], 0x55);

    const std::vector<BYTE> header = {0xD6, 0, 0, 0, 0, 0, 0, 0, 24};
    ASSERT_EQ(Write(header, Page(0x32, 1)), 0);
    // A renewal changes neither the received nor the current page.
    ASSERT_EQ(Write(header, Page(0x32 | 0x80, 2)), 0);
    EXPECT_EQ(GetPage(0x32)[6], 1);
    // Refused by the model: page 0x36 still reads back as received, page 0x32 does not change.
    layer_->refusePages = true;
    EXPECT_EQ(Write(header, Page(0x36, 3)), -4996);
    EXPECT_EQ(GetPage(0x36)[6], 3);
    EXPECT_EQ(Write(header, Page(0x32, 4)), -4996);
    EXPECT_EQ(GetPage(0x32)[6], 1);
    // Page 0x3A is refused both ways.
    EXPECT_EQ(Write(header, Page(0x3A, 5)), -4999);
    EXPECT_EQ(DriverSense(), (Sense{5, 0x2C, 0}));
    std::vector<BYTE> page = Page(0x3A, 0);
    EXPECT_EQ(Read({0xD5, 0, 0, 0, 0, 0, 0, 0, 24}, page.data(), 24), -4999);
}

}  // namespace
