// Batches through the library's exports as the driver runs them, against the simulated scanner
// on a port of the test's process through the wrapper and KLDV3150.dll.org, on the test clock
// from before the driver's record is handed over: SET WINDOW, DEFINE SCAN MODE 0x32 and 0x30,
// SCAN, READ(10) until each page's short read or the sense that ends the batch, and OBJECT
// POSITION unload. The page table and the fault table share it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ChartPages.h"
#include "QorVSTarsin.h"
#include "RecordingHost.h"
#include "SimulatedScanner.h"
#include "base/ByteFields.h"
#include "support/BuildFolder.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "tovex/wait_testing.h"
#include "windows.h"

namespace qorvs_test {

enum class Source { Flatbed, Feeder, Duplex };

// A batch's window (1/1200 inch) and what it asks for.
struct BatchWindow {
    Source source = Source::Feeder;
    bool colour = false;
    // A bi-level window (1 bit a pixel), and the window's brightness (0: the middle).
    bool oneBit = false;
    BYTE brightness = 0;
    unsigned dpi = 300;
    DWORD x = 0, y = 0, width = 1200, length = 1200;
    // Pages the batch asks for (page 0x32's count); 0: no limit, which lets the low-level
    // driver feed continuously.
    unsigned pageLimit = 1;
    // Page 0x30's double-feed check (DFDlength).
    bool doubleFeedCheck = false;

    unsigned Bits() const { return colour ? 24 : (oneBit ? 1 : 8); }
    std::uint32_t Pixels() const { return width * dpi / 1200; }
    std::uint32_t Lines() const { return length * dpi / 1200; }
    std::uint32_t LineBytes() const { return (Pixels() * Bits() + 7) / 8; }
    unsigned Sides() const { return source == Source::Duplex ? 2 : 1; }
};

// What one batch gave: the whole pages read in order (front, then back), the bytes of a page
// the batch ended in, and the result and sense of the READ (or SCAN) that ended the batch (0
// when it ended on a page's end).
struct Batch {
    std::vector<tovex::test::Bytes> pages;
    tovex::test::Bytes partial;
    int scanResult = 0;
    int endResult = 0;
    BYTE senseKey = 0;
    BYTE asc = 0;
    BYTE ascq = 0;
    DWORD diagnostic = 0;  // the RECEIVE DIAGNOSTIC code after the batch's end (4/80/04)
    DWORD unloadMs = 0;    // how long the closing OBJECT POSITION unload took (test clock)

    std::string Sense() const {
        char text[32];
        std::snprintf(text, sizeof text, "%X/%02X/%02X", senseKey, asc, ascq);
        return text;
    }
};

class ExportsBatch : public tovex::test::MachineTest {
protected:
    static constexpr DWORD kTransfer = 1 << 18;

    void SetUp() override {
        MachineTest::SetUp();
        SetFilter("CancelGamma", 1);
        SetFilter("CancelSRGB", 1);
        scanner_ = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner_->PlugIn(0));
        BeforeTheDriverStarts();
        library_ = LoadLibraryA(
            tovex::platform::WindowsPath(tovex::test::BuildFolder() / "QorVSTarsin.dll").c_str());
        ASSERT_NE(library_, nullptr) << GetLastError();
        VSInformation record = host_.Record(kTransfer);
        ASSERT_EQ(Bind<VSInformationProc>("SetDriverInformationEx")(&record), 1);
    }
    void TearDown() override {
        if (library_ != nullptr) {
            Bind<VSNoArgumentProc>("DestroyVirtualScan")();
            FreeLibrary(library_);
        }
        scanner_.reset();
        MachineTest::TearDown();
    }
    tovex::sim::ScannerController& Device() { return scanner_->Controller(); }
    // The scanner is plugged in; the library is not loaded yet.
    virtual void BeforeTheDriverStarts() {}

    static void SetFilter(const char* name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER,
                            "Software\\Varkon Electronics Inc.\\QorVScan\\QorVSTarsin\\Filter", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }
    template <class Proc>
    Proc Bind(const char* name) {
        const FARPROC address = GetProcAddress(library_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(address));
    }
    int Write(std::vector<BYTE> block, std::vector<BYTE> data) {
        block.resize(16, 0);
        return Bind<VSExecDataProc>("ExecWrite")(block.data(), data.data(),
                                                 static_cast<DWORD>(data.size()));
    }
    static std::vector<BYTE> Window(BYTE identifier, const BatchWindow& w) {
        std::vector<BYTE> data(52, 0);
        data[7] = 44;
        data[8] = identifier;
        tovex::base::WriteBig16(data, 10, static_cast<std::uint16_t>(w.dpi));
        tovex::base::WriteBig16(data, 12, static_cast<std::uint16_t>(w.dpi));
        tovex::base::WriteBig32(data, 14, w.x);
        tovex::base::WriteBig32(data, 18, w.y);
        tovex::base::WriteBig32(data, 22, w.width);
        tovex::base::WriteBig32(data, 26, w.length);
        data[30] = w.brightness;
        data[33] = w.colour ? 5 : (w.oneBit ? 0 : 2);
        data[34] = static_cast<BYTE>(w.Bits());
        return data;
    }
    void ReadSense(Batch& batch) {
        BYTE sense[VS_SENSE_DATA_LENGTH] = {};
        Bind<VSGetSenseDataProc>("GetSenseData")(sense, sizeof sense);
        batch.senseKey = sense[2] & 0x0F;
        batch.asc = sense[12];
        batch.ascq = sense[13];
    }
    // RECEIVE DIAGNOSTIC: 80 00 00 04 and the diagnostic code, big-endian.
    DWORD Diagnostic() {
        BYTE block[16] = {0x1C, 0, 0, 0, 8};
        BYTE answer[8] = {};
        if (Bind<VSExecDataProc>("ExecRead")(block, answer, sizeof answer) != 0)
            return 0;
        return tovex::base::ReadBig32(answer, 4);
    }
    // SET WINDOW, DEFINE SCAN MODE 0x32 and 0x30, SCAN, READ(10) until the batch ends (at most
    // `sides` sides), then OBJECT POSITION unload, as the driver ends a batch. With `leaveInSide`
    // (counted from 1) the driver leaves the batch after that side's first READ, as a driver
    // unloaded mid-page does: what it read is the batch's partial page.
    Batch Scan(const BatchWindow& w, unsigned sides, unsigned leaveInSide = 0) {
        Batch batch = ReadBatch(w, sides, leaveInSide);
        BYTE unload[10] = {0x31};
        const DWORD start = GetTickCount();
        EXPECT_EQ(Bind<VSExecNoneProc>("ExecNone")(unload, sizeof unload), 0);
        batch.unloadMs = GetTickCount() - start;
        return batch;
    }
    // A READ's transfer length when the batch is left mid-page: a page takes several.
    static constexpr DWORD kShortTransfer = 4096;
    Batch ReadBatch(const BatchWindow& w, unsigned sides, unsigned leaveInSide = 0) {
        Batch batch;
        const bool duplex = w.source == Source::Duplex;
        const std::vector<BYTE> setWindow = {0x24, 0, 0, 0, 0, 0, 0, 0, 52};
        EXPECT_EQ(Write(setWindow, Window(0, w)), 0);
        if (duplex)
            EXPECT_EQ(Write(setWindow, Window(1, w)), 0);
        const std::vector<BYTE> defineScanMode = {0xD6, 0x10, 0, 0, 24};
        std::vector<BYTE> page32(24, 0);
        page32[4] = 0x32;
        page32[6] = duplex ? 2 : 0;
        page32[10] = w.source == Source::Flatbed ? 0x10 : 0x40;  // platen, or BATCH
        page32[13] = static_cast<BYTE>(w.pageLimit);
        EXPECT_EQ(Write(defineScanMode, page32), 0);
        std::vector<BYTE> page30(24, 0);
        page30[4] = 0x30;
        page30[7] = w.doubleFeedCheck ? 0x01 : 0;
        EXPECT_EQ(Write(defineScanMode, page30), 0);
        batch.scanResult = Write({0x1B, 0, 0, 0, static_cast<BYTE>(duplex ? 2 : 1)},
                                 duplex ? std::vector<BYTE>{0, 1} : std::vector<BYTE>{0});
        if (batch.scanResult != 0) {
            batch.endResult = batch.scanResult;
            ReadSense(batch);
            batch.diagnostic = Diagnostic();
            return batch;
        }
        auto read = Bind<VSExecDataProc>("ExecRead");
        const DWORD transfer = leaveInSide != 0 ? kShortTransfer : kTransfer;
        std::vector<BYTE> buffer(transfer);
        BYTE block[16] = {0x28, 0, 0, 0, 0, 0};
        block[6] = static_cast<BYTE>(transfer >> 16);
        block[7] = static_cast<BYTE>(transfer >> 8);
        block[8] = static_cast<BYTE>(transfer);
        for (unsigned side = 0; side < sides; ++side) {
            tovex::test::Bytes page;
            for (;;) {
                const int result = read(block, buffer.data(), transfer);
                if (result == 0) {
                    page.insert(page.end(), buffer.begin(), buffer.end());
                    if (side + 1 == leaveInSide) {
                        batch.partial = std::move(page);
                        return batch;
                    }
                    continue;
                }
                BYTE sense[VS_SENSE_DATA_LENGTH] = {};
                Bind<VSGetSenseDataProc>("GetSenseData")(sense, sizeof sense);
                const DWORD missing = tovex::base::ReadBig32(sense, 3);
                if (result == VS_RESULT_CHECK_CONDITION && (sense[2] & 0x20) != 0 &&
                    (sense[2] & 0x0F) == 0 && missing <= transfer) {
                    page.insert(page.end(), buffer.begin(), buffer.end() - missing);
                    break;
                }
                batch.endResult = result;
                batch.senseKey = sense[2] & 0x0F;
                batch.asc = sense[12];
                batch.ascq = sense[13];
                batch.partial = std::move(page);
                batch.diagnostic = Diagnostic();
                return batch;
            }
            batch.pages.push_back(std::move(page));
        }
        return batch;
    }

    // The test clock from before the set-up (the scanner's start runs on it) to the end.
    tovex::platform::AutoAdvancingClock clock_;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner_;
    HMODULE library_ = nullptr;
    RecordingHost host_;
};

// The chart's page for a window: chart `number`'s `side` at the window's place.
inline tovex::test::Bytes ExpectedPage(unsigned number, tovex::sim::TestChart::Side side,
                                       const BatchWindow& w) {
    const tovex::sim::TestChart chart(number, side);
    return tovex::test::RenderExpected(chart, w.Bits(), w.dpi, w.dpi, w.x * w.dpi / 1200,
                                       w.y * w.dpi / 1200, w.Pixels(), w.Lines());
}

}  // namespace qorvs_test
