// The short soak: 30 duplex sheets at 100 dpi grey through the maker's driver in this process
// (the model's driver over the built virtual scanner, the low-level driver and the image
// library, the simulated scanner plugged into port 0, on the auto-advancing clock), with faults
// on chosen sheets. After each fault the harness clears it as a person does, puts the sheets it
// took back under those in the tray and starts the next batch, until the feeder is empty. Then
// the account holds (every sheet once as a front and once as a back, a faulted sheet only after
// its fault, every fault with its code and text), and the stand-in's open handles and named
// objects have not grown after the first batch and are back where they were once the driver is
// closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ControlLines.h"
#include "IsisDefinitions.h"
#include "IsisHandleBlock.h"
#include "SimulatedScanner.h"
#include "driver/model/ModelTestSupport.h"
#include "soak/SoakAccounting.h"
#include "soak/SoakPages.h"
#include "support/Installation.h"
#include "tovex/handles_testing.h"
#include "tovex/wait_testing.h"

namespace {

using tovex::test::ChartSheetPage;
using tovex::test::soak::SoakFault;
using tovex::test::soak::SoakPage;
using tovex::test::soak::SoakRecord;

constexpr WORD ScanTypeTag = 0x0514;
constexpr LONG ScanTypeDuplex = 4;
constexpr WORD DetectDoubleFeedLengthTag = 0x14C7;
constexpr LONG PageLoadedPage = 2;
constexpr unsigned kDpi = 100;
constexpr unsigned kSheets = 30;

// A fault of the soak: the line that schedules it on a sheet (%u: the sheet as the tray hands it
// out, counted from the scanner's start), the sheets it takes, the code and text that end its
// batch, and what a person does to clear it.
struct SoakFaultRow {
    std::string kind;
    std::string line;
    unsigned sheetsTaken;
    LONG code;
    std::string text;
    std::vector<std::string> clear;
};

const SoakFaultRow JamRow = {"jam",
                             "jam@",
                             1,
                             -4426,
                             "Paper jammed in scanner; clear paper and push STOP button.",
                             {"jam off", "hold stop"}};
const SoakFaultRow DoubleFeedRow = {
    "double feed",
    "double-feed@",
    2,
    -4619,
    "A double paper-feed has occured. Please check the document and the scanned image on the "
    "display and scan the document again.",
    {"hold stop"}};

// The cable pulled as sheet N is taken ends the batch with -4432, for which the driver has no
// text. After `plug` the next batch of this process gets no page: the driver starts its device
// anew only on the panel's device-change call-back, which nothing in this process delivers. The
// soak takes the row once that is mended (kUnplugInTheSoak).
const SoakFaultRow UnplugRow = {"unplug", "unplug@", 1, -4432, "", {"plug"}};
constexpr bool kUnplugInTheSoak = false;

// Each fault on the sheet the tray hands out as its `pick`th.
struct PlannedFault {
    const SoakFaultRow* row;
    unsigned pick;
};

// The image tags the application's module hears for the page in progress.
struct PageTags {
    LONG width = 0;
    LONG length = 0;
    LONG photometric = -1;
};

LONG ReceivePageTags(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    auto* tags = static_cast<PageTags*>(handle);
    if ((message & 0xFFFF) != PIX_TAG_SET_LONG)
        return 0;
    switch (IsisTagOf(parameter1)) {
        case 256:
            tags->width = static_cast<LONG>(parameter2);
            break;
        case 257:
            tags->length = static_cast<LONG>(parameter2);
            break;
        case 262:
            tags->photometric = static_cast<LONG>(parameter2);
            break;
        default:
            break;
    }
    return 0;
}

// The stand-in's counts at one moment.
struct Counts {
    std::size_t handles = 0;
    std::size_t namedObjects = 0;
    static Counts Now() {
        return {tovex::platform::OpenHandleCount(), tovex::platform::OpenNamedObjectCount()};
    }
};

class ShortSoak : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LayVirtualScanner("QorVSTarsin.dll");
        InstallShared("qorip.dll", "qorip.dll");
        std::string folder = SDK_VobC::VirtualScannerPath();
        folder.erase(folder.find_last_of('\\') + 1);
        for (const char* file : {"KLDV3150.dll", "KLDV3150.dll.org"})
            ASSERT_TRUE(tovex::test::InstallBuilt(file, folder + file));
        scanner = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner->PlugIn(0));
        desk = std::make_unique<tovex::sim::ControlDesk>(scanner->Controller());
    }
    void TearDown() override {
        ModelTest::TearDown();
        desk.reset();
        scanner.reset();
    }
    // A line of the control grammar; "hold stop" is a person holding the stop key for half a
    // second of the test's clock.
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
    LONG Send(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        return vob->HandleMessage(nullptr, message, parameter1, parameter2);
    }
    void StartDuplexGrey() {
        StartVob();
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanTypeTag, ScanTypeDuplex), 0);
        const LONG resolution[2] = {static_cast<LONG>(kDpi), 1};
        for (WORD tag : {WORD{282}, WORD{283}})
            ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(resolution)), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 277, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, 258, 8), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, DetectDoubleFeedLengthTag, 1), 0);
    }
    // One batch as an application scans it, each page into the record as its marks tell it;
    // the code that ended the batch (PIX_ERR_NOPAGE once the feeder is empty).
    LONG RunBatch(unsigned batch, SoakRecord& record) {
        PageTags tags;
        IsisModuleLink link = {&ReceivePageTags, 0, &tags, 0};
        EXPECT_EQ(Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0), 0);
        std::vector<BYTE> block(0xFFFF);
        LONG end = 0;
        // A bound against a driver that never ends the batch: twice the sheets' pages.
        for (unsigned page = 0; page < 4 * kSheets && end == 0; ++page) {
            tags = PageTags{};
            LONG result = Send(PIX_DRV_SPAGE, 0, 0);
            std::vector<BYTE> data;
            while (result >= 0 && (result = Send(PIX_DRV_DATA, 0xFFFF,
                                                 reinterpret_cast<LONG_PTR>(block.data()))) > 0)
                data.insert(data.end(), block.begin(), block.begin() + result);
            if (IsisCodeOf(result) != PIX_ERR_ENDZONE) {
                end = IsisCodeOf(result);
                break;
            }
            record.pages.push_back(Page(batch, page, tags, data));
            LONG answer = 0;
            EXPECT_EQ(Send(PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&answer)), 0);
            if (answer != PageLoadedPage)
                end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
        }
        Send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        Send(PIX_DRV_SETNEXT, 0, 0);
        return end;
    }
    std::string ErrorText(LONG code) {
        char text[512] = {};
        Send(PIX_DRV_GET_STRING, code, reinterpret_cast<LONG_PTR>(text));
        return text;
    }
    // A grey page as the soak's account takes it: whole when it holds whole lines of a chart
    // sheet's page.
    static SoakPage Page(unsigned batch, unsigned index, const PageTags& tags,
                         const std::vector<BYTE>& data) {
        SoakPage page;
        page.file = "batch " + std::to_string(batch) + " page " + std::to_string(index + 1);
        page.batch = batch;
        if (tags.width <= 0 || data.size() % static_cast<std::size_t>(tags.width) != 0) {
            page.told = "not whole lines";
            return page;
        }
        ChartSheetPage chart;
        chart.width = static_cast<std::uint32_t>(tags.width);
        chart.length = static_cast<std::uint32_t>(data.size() / chart.width);
        chart.pixels.assign(data.begin(), data.end());
        if (tags.photometric == 0)  // white is 0
            for (std::uint8_t& pixel : chart.pixels)
                pixel = static_cast<std::uint8_t>(255 - pixel);
        page.told = tovex::test::soak::TellChartPage(chart, kDpi);
        page.whole = chart.width == tovex::test::soak::ChartPageWidth(kDpi) &&
                     chart.length == tovex::test::soak::ChartPageLength(kDpi) &&
                     tags.length == static_cast<LONG>(chart.length);
        return page;
    }

    // The soak over `faults` (in the order of their picks): the record of what came, and the
    // stand-in's counts after each batch.
    void Soak(const std::vector<PlannedFault>& faults, SoakRecord& record,
              std::vector<Counts>& samples) {
        record.sheets = kSheets;
        Obey("sheets " + std::to_string(kSheets));
        for (const PlannedFault& fault : faults)
            Obey(fault.row->line + std::to_string(fault.pick));
        // The sheets in the order the tray hands them out.
        std::vector<unsigned> feedOrder;
        for (unsigned sheet = 1; sheet <= kSheets; ++sheet)
            feedOrder.push_back(sheet);
        StartDuplexGrey();
        std::size_t next = 0;
        for (unsigned batch = 1; batch <= faults.size() + 1; ++batch) {
            const LONG end = RunBatch(batch, record);
            samples.push_back(Counts::Now());
            if (end == PIX_ERR_NOPAGE && next == faults.size())
                return;
            ASSERT_LT(next, faults.size()) << "batch " << batch << " ended with " << end;
            const PlannedFault& fault = faults[next++];
            SoakFault faulted{fault.row->kind,
                              {},
                              batch,
                              fault.row->code,
                              fault.row->text,
                              end,
                              end == PIX_ERR_NOPAGE ? std::string() : ErrorText(end)};
            for (unsigned taken = 0; taken < fault.row->sheetsTaken; ++taken)
                if (fault.pick + taken <= feedOrder.size())
                    faulted.sheets.push_back(feedOrder[fault.pick + taken - 1]);
            record.faults.push_back(faulted);
            for (const std::string& line : fault.row->clear)
                Obey(line);
            for (unsigned sheet : faulted.sheets) {
                Obey("refeed " + std::to_string(sheet));
                feedOrder.push_back(sheet);
            }
        }
        ADD_FAILURE() << "the feeder was not empty after the last fault's next batch";
    }

    tovex::platform::AutoAdvancingClock clock;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
    std::unique_ptr<tovex::sim::ControlDesk> desk;
};

TEST_F(ShortSoak, ThirtySheetsWithAJamAndADoubleFeedAreAllAccountedForAndNothingGrows) {
    const Counts before = Counts::Now();
    SoakRecord record;
    std::vector<Counts> samples;
    std::vector<PlannedFault> faults = {{&JamRow, 8}, {&DoubleFeedRow, 17}};
    if (kUnplugInTheSoak)
        faults.push_back({&UnplugRow, 25});
    Soak(faults, record, samples);
    EXPECT_EQ(tovex::test::soak::Departures(record), std::vector<std::string>{});
    ASSERT_EQ(record.faults.size(), 2u);
    EXPECT_EQ(record.faults[0].sheets, std::vector<unsigned>{8});
    EXPECT_EQ(record.faults[1].sheets, (std::vector<unsigned>{17, 18}));
    // Nothing grows once the first batch and the first fault have been through: the virtual
    // scanner makes its shared solenoid state (a named file mapping, with its handle) at its
    // first recovery from an error, and keeps it.
    ASSERT_EQ(samples.size(), faults.size() + 1);
    for (std::size_t sample = 2; sample < samples.size(); ++sample) {
        EXPECT_LE(samples[sample].handles, samples[1].handles) << "after batch " << sample + 1;
        EXPECT_LE(samples[sample].namedObjects, samples[1].namedObjects)
            << "after batch " << sample + 1;
    }
    // The driver closed, nothing of it stays open.
    vob.reset();
    const Counts after = Counts::Now();
    EXPECT_EQ(after.handles, before.handles);
    EXPECT_EQ(after.namedObjects, before.namedObjects);
}

}  // namespace
