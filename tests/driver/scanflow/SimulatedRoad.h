// What the tests share that scan through the maker's driver in this process, as an application
// scans: the model's driver over the built virtual scanner, the low-level driver's wrapper and
// library and the image library, the simulated scanner plugged into the still-image device's
// port of the test process with its control desk and its cable, on the auto-advancing clock; and
// the application's side of a page, its image tags and its bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ControlLines.h"
#include "IsisDefinitions.h"
#include "IsisHandleBlock.h"
#include "IsisTagNumbers.h"
#include "NamedSheets.h"
#include "QorPanelTesting.h"
#include "SimulatedScanner.h"
#include "apps/ChartPages.h"
#include "driver/model/ModelTestSupport.h"
#include "support/Installation.h"
#include "tovex/wait_testing.h"

namespace tovex::test {

// A page as the application's module hears it: its image tags, then its bytes, and the code
// that ended its data (PIX_ERR_ENDZONE for a whole page); and the tags of the page's end (the
// side, LastPageSide, and the recognised direction, RecognizedAngle) in the order they came.
struct RoadPage {
    LONG width = 0;
    LONG length = 0;
    LONG bits = 0;
    LONG photometric = -1;
    std::vector<BYTE> pixels;
    LONG end = 0;
    std::vector<std::pair<WORD, LONG>> endTags;

    bool IsWhole() const { return end == PIX_ERR_ENDZONE; }
    // The bytes are whole lines of an 8-bit page `width` wide.
    bool HasWholeGreyLines() const {
        return bits == 8 && width > 0 && pixels.size() % static_cast<std::size_t>(width) == 0;
    }
    LONG Lines() const {
        return width > 0 ? static_cast<LONG>(pixels.size() / static_cast<std::size_t>(width)) : 0;
    }
    // An 8-bit page's brightness at (x, y), 0 black, whatever its photometric interpretation.
    int At(LONG x, LONG y) const {
        const int value = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)];
        return photometric == 0 ? 255 - value : value;
    }
    // An 8-bit page's brightness, 0 black, line after line.
    std::vector<std::uint8_t> Brightness() const {
        std::vector<std::uint8_t> grey(pixels.begin(), pixels.end());
        if (photometric == 0)
            for (std::uint8_t& pixel : grey)
                pixel = static_cast<std::uint8_t>(255 - pixel);
        return grey;
    }
};

// The sheet and side of a grey chart page by its marks ("F1", "B1", ...; "no side mark" for a
// page without them, "not whole lines" for bytes that are not whole 8-bit lines).
inline std::string RoadSheetAndSide(const RoadPage& road) {
    if (!road.HasWholeGreyLines())
        return "not whole lines";
    ChartSheetPage page;
    page.width = static_cast<std::uint32_t>(road.width);
    page.length = static_cast<std::uint32_t>(road.Lines());
    page.pixels = road.Brightness();
    return SheetAndSide(page);
}

// The module's call-back: the image tags of the page in progress into the page its handle is.
inline LONG ReceiveRoadPageTags(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                                LONG_PTR parameter2) {
    auto* page = static_cast<RoadPage*>(handle);
    if ((message & 0xFFFF) != PIX_TAG_SET_LONG)
        return 0;
    switch (IsisTagOf(parameter1)) {
        case 256:
            page->width = static_cast<LONG>(parameter2);
            break;
        case 257:
            page->length = static_cast<LONG>(parameter2);
            break;
        case 258:
            page->bits = static_cast<LONG>(parameter2);
            break;
        case 262:
            page->photometric = static_cast<LONG>(parameter2);
            break;
        case IsisTag::LastPageSide:
        case IsisTag::RecognizedAngle:
            page->endTags.emplace_back(IsisTagOf(parameter1), static_cast<LONG>(parameter2));
            break;
        default:
            break;
    }
    return 0;
}

// The scanner's cable in the test process: pulled, the port goes (open handles fail and the
// system's device-change notice goes out); plugged in, the scanner is back on its port.
class RoadCable final : public tovex::sim::ControlDesk::Cable {
public:
    explicit RoadCable(tovex::sim::SimulatedScanner& scanner) : scanner_(scanner) {}
    void Unplug() override { scanner_.Unplug(); }
    bool Plug(std::string& error) override {
        if (scanner_.Replug())
            return true;
        error = "the port refused the scanner";
        return false;
    }

private:
    tovex::sim::SimulatedScanner& scanner_;
};

class SimulatedRoadTest : public ModelTest {
protected:
    static constexpr WORD ScanTypeTag = 0x0514;
    static constexpr LONG ScanTypeFeeder = 3;
    static constexpr LONG ScanTypeDuplex = 4;
    // The page-loaded answer that a page waits.
    static constexpr LONG PageLoadedPage = 2;

    void SetUp() override {
        ModelTest::SetUp();
        LayVirtualScanner("QorVSTarsin.dll");
        // The image library the virtual scanner's edge emphasis works through.
        InstallShared("qorip.dll", "qorip.dll");
        std::string folder = SDK_VobC::VirtualScannerPath();
        folder.erase(folder.find_last_of('\\') + 1);
        for (const char* file : {"KLDV3150.dll", "KLDV3150.dll.org"})
            ASSERT_TRUE(InstallBuilt(file, folder + file));
        // On the still-image device's own port, as on a machine, in place of the fixture's
        // device there, which answers its identity and no register: the virtual scanner's
        // control thread finds the scanner it is given as it starts (on another port it would
        // take the scanner as lost, and keep a stop press for the driver, until its probe found
        // one), and the path the still-image service gives after a plug is the scanner's.
        scanner = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner->PlugIn(device->Port()));
        cable = std::make_unique<RoadCable>(*scanner);
        desk = std::make_unique<tovex::sim::ControlDesk>(scanner->Controller(), cable.get());
        // A pull scheduled on a sheet (`unplug@N`) pulls the cable as the sheet is taken.
        scanner->Controller().OnUnplugDue([this] { desk->FinishScheduledUnplug(); });
    }
    void TearDown() override {
        ModelTest::TearDown();
        scanner->Controller().OnUnplugDue(nullptr);
        desk.reset();
        cable.reset();
        scanner.reset();
    }
    // Image libraries besides qorip.dll, in the shared folder.
    void InstallLibraries(std::initializer_list<const char*> libraries) {
        for (const char* library : libraries)
            InstallShared(library, library);
    }
    // A line of the control grammar; "hold stop" is a person holding the stop key for half a
    // second of the test's clock (a press lasts one key poll, which the idle virtual scanner
    // may not make).
    void Obey(const std::string& line) {
        if (line == "hold stop") {
            Obey("stop on");
            Sleep(500);
            Obey("stop off");
            return;
        }
        const tovex::sim::ControlAnswer answer = desk->Obey(line);
        ASSERT_TRUE(answer.accepted) << line << ": " << answer.text;
    }
    // `count` of the simulator's named sheet `name` into the feeder, each taking the next chart
    // number.
    void LoadNamedSheets(const std::string& name, unsigned count = 1) {
        std::string error;
        ASSERT_TRUE(tovex::sim::MakeNamedSheet(name, 1, error)) << error;
        for (unsigned sheet = 0; sheet < count; ++sheet)
            scanner->Controller().LoadNumberedSheet([name](unsigned number) {
                std::string unused;
                return *tovex::sim::MakeNamedSheet(name, number, unused);
            });
    }
    LONG Send(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        return vob->HandleMessage(nullptr, message, parameter1, parameter2);
    }
    // The driver started for 8-bit grey pages of `scanType` (ScanTypeFeeder: the feeder's
    // front; ScanTypeDuplex: both sides) at `resolution` dpi; the test's own driver when given.
    void StartGrey(LONG scanType, LONG resolution, std::unique_ptr<TestVob> own = nullptr) {
        if (own) {
            vob = std::move(own);
            vob->ApplicationOpen();
            vob->ApplicationStart();
        } else {
            StartVob();
        }
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanTypeTag, scanType), 0);
        const LONG dpi[2] = {resolution, 1};
        for (WORD tag : {WORD{282}, WORD{283}})
            ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(dpi)), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 277, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 8), 0);
    }
    // A batch's start: the module link that hears each page's image tags into `page`.
    void BeginBatch(RoadPage& page) {
        link = {&ReceiveRoadPageTags, 0, &page, 0};
        EXPECT_EQ(Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0), 0);
    }
    // One page as the application reads it into `page` (the batch's): the page start, then its
    // data until the page ends or, with `mostBlocks`, after that many blocks.
    void ReadPage(RoadPage& page, int mostBlocks = -1) {
        page = RoadPage{};
        std::vector<BYTE> block(0xFFFF);
        LONG result = Send(PIX_DRV_SPAGE, 0, 0);
        for (int blocks = 0; result >= 0 && blocks != mostBlocks; ++blocks) {
            result = Send(PIX_DRV_DATA, 0xFFFF, reinterpret_cast<LONG_PTR>(block.data()));
            if (result <= 0)
                break;
            page.pixels.insert(page.pixels.end(), block.begin(), block.begin() + result);
        }
        page.end = result > 0 ? 0 : IsisCodeOf(result);
    }
    // The page-loaded question after a page: PageLoadedPage when a page waits.
    LONG PageLoaded() {
        LONG answer = 0;
        EXPECT_EQ(Send(PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&answer)), 0);
        return answer;
    }
    // The scan panel's library, as the installation lays it: its window hears the system's
    // device-change notices (the cable pulled, plugged in again) and calls the driver back.
    void InstallScanPanel() { InstallShared("qorpanel.dll", "qorpanel.dll"); }
    // The device-change notices the scan panel has answered since the driver started (each
    // call-back of the driver returned), in order.
    std::vector<RecordedDeviceChange> DeviceChangeAnswers() {
        QorPanelTesting* panel = QorPanelTesting::Of(GetModuleHandleA("qorpanel.dll"));
        EXPECT_NE(panel, nullptr);
        return panel != nullptr ? panel->Record().deviceChanges
                                : std::vector<RecordedDeviceChange>{};
    }
    // Once the scan panel has answered `count` device-change notices, looked for every 100 ms of
    // the test's clock, at most a minute.
    void WaitForDeviceChangeAnswers(std::size_t count) {
        for (int look = 0; look < 600 && DeviceChangeAnswers().size() < count; ++look)
            Sleep(100);
        ASSERT_GE(DeviceChangeAnswers().size(), count);
    }
    // The batch's end as the application ends it: what is scanned ahead cleared, the link gone.
    void EndBatch() {
        Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        Send(PIX_DRV_SETNEXT, 0, 0);
    }
    // Nothing of an ended batch stays with the driver: no page held in either page buffer (bytes
    // or image), no prescan page, no batch size table, no message in a queue of the batch.
    void ExpectNothingLeft() {
        DriverScanSupport& support = vob->m_ScanSupport;
        for (PageImageBuffer* buffer :
             {&support.m_pPageFrontImageBuffer, &support.m_pPageBackImageBuffer}) {
            EXPECT_FALSE(buffer->IsPagePresent());
            EXPECT_EQ(buffer->Buffer().GetSize(), 0u);
            EXPECT_EQ(buffer->GetImage(), nullptr);
        }
        EXPECT_EQ(support.m_pPreScanImageData, nullptr);
        EXPECT_EQ(vob->m_ScanFlow.m_lpBatchScanSize, nullptr);
        ScanBatch& queues = vob->m_Batch;
        const std::pair<const char*, SDKQueueC*> named[] = {{"scan", &queues.m_qScan},
                                                            {"driver", &queues.m_qDriver},
                                                            {"extra", &queues.m_qExtra},
                                                            {"post filter", &queues.m_qPostFilter},
                                                            {"next page", &queues.m_qNextPage}};
        for (const auto& [name, queue] : named)
            EXPECT_TRUE(queue->IsEmpty()) << "the " << name << " queue";
    }

    tovex::platform::AutoAdvancingClock clock;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
    std::unique_ptr<RoadCable> cable;
    std::unique_ptr<tovex::sim::ControlDesk> desk;
    IsisModuleLink link{};
};

}  // namespace tovex::test
