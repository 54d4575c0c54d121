// The short soak: 30 duplex sheets at 100 dpi grey through the maker's driver in this process
// (the model's driver over the built virtual scanner, the low-level driver and the image
// library, the scan panel's library, the simulated scanner on the still-image device's own port,
// on the auto-advancing clock), with faults on chosen sheets, fed continuously (scan-ahead).
// After each fault the harness clears it as a person does, puts every sheet the scanner took
// from the tray without both its pages in the batch back under those there, in the order taken,
// and starts the next batch, until the feeder is empty. Then the account holds (every sheet once as
// a front and once as a back, a faulted sheet only after its fault, every fault with its code and
// text), and the stand-in's open handles and named objects have not grown after the first batch and
// are back where they were once the driver is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "driver/scanflow/SimulatedRoad.h"
#include "soak/SoakAccounting.h"
#include "soak/SoakPages.h"
#include "tovex/handles_testing.h"

namespace {

using tovex::test::ChartSheetPage;
using tovex::test::RoadPage;
using tovex::test::soak::SoakFault;
using tovex::test::soak::SoakPage;
using tovex::test::soak::SoakRecord;

constexpr WORD DetectDoubleFeedLengthTag = 0x14C7;
constexpr WORD ScanAheadTag = 0x050D;
constexpr unsigned kDpi = 100;
constexpr unsigned kSheets = 30;

// A fault of the soak: the line that schedules it on a sheet (%u: the sheet as the tray hands it
// out, counted from the scanner's start), the code and text that end its batch, and what a
// person does to clear it.
struct SoakFaultRow {
    std::string kind;
    std::string line;
    LONG code;
    std::string text;
    std::vector<std::string> clear;
    // The cable: the scan panel answers the pull's notice before the clearing and the plug's
    // notice before the line after `plug`.
    bool replug = false;
};

const SoakFaultRow JamRow = {"jam",
                             "jam@",
                             -4426,
                             "Paper jammed in scanner; clear paper and push STOP button.",
                             {"jam off", "hold stop"}};
const SoakFaultRow DoubleFeedRow = {
    "double feed",
    "double-feed@",
    -4619,
    "A double paper-feed has occured. Please check the document and the scanned image on the "
    "display and scan the document again.",
    {"hold stop"}};

// The cable pulled as sheet N is taken ends the batch with -4432, for which the driver has no
// text. The scan panel's window hears the pull's notice and, once the cable is plugged in again,
// the plug's, and re-opens the driver's device (UnplugRoadTest.cpp); the harness waits for each
// answer, then takes the sheet the pull caught out of the feeder (`jam off`), and the next batch
// goes on after it.
const SoakFaultRow UnplugRow = {"unplug", "unplug@", -4432, "", {"plug", "jam off"}, true};

// Each fault on the sheet the tray hands out as its `pick`th.
struct PlannedFault {
    const SoakFaultRow* row;
    unsigned pick;
};

// The stand-in's counts at one moment.
struct Counts {
    std::size_t handles = 0;
    std::size_t namedObjects = 0;
    static Counts Now() {
        return {tovex::platform::OpenHandleCount(), tovex::platform::OpenNamedObjectCount()};
    }
};

class ShortSoak : public tovex::test::SimulatedRoadTest {
protected:
    void SetUp() override {
        SimulatedRoadTest::SetUp();
        // Its window hears the cable's notices and calls the driver back.
        InstallScanPanel();
    }
    void StartDuplexGrey() {
        StartGrey(ScanTypeDuplex, static_cast<LONG>(kDpi));
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, DetectDoubleFeedLengthTag, 1), 0);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanAheadTag, 1), 0);
    }
    // One batch as an application scans it, each page into the record as its marks tell it;
    // the code that ended the batch (PIX_ERR_NOPAGE once the feeder is empty).
    LONG RunBatch(unsigned batch, SoakRecord& record) {
        RoadPage page;
        BeginBatch(page);
        LONG end = 0;
        // A bound against a driver that never ends the batch: twice the sheets' pages.
        for (unsigned index = 0; index < 4 * kSheets && end == 0; ++index) {
            ReadPage(page);
            if (!page.IsWhole()) {
                end = page.end;
                break;
            }
            record.pages.push_back(Page(batch, index, page));
            // Fed continuously, a fault on a sheet behind this page answers the page-loaded
            // question itself.
            LONG loaded = 0;
            if (const LONG asked = Send(PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&loaded));
                asked != 0)
                end = IsisCodeOf(asked);
            else if (loaded != PageLoadedPage)
                end = IsisCodeOf(Send(PIX_DRV_SPAGE, 0, 0));
        }
        EndBatch();
        return end;
    }
    std::string ErrorText(LONG code) {
        char text[512] = {};
        Send(PIX_DRV_GET_STRING, code, reinterpret_cast<LONG_PTR>(text));
        return text;
    }
    // A grey page as the soak's account takes it: whole when it holds whole lines of a chart
    // sheet's page.
    static SoakPage Page(unsigned batch, unsigned index, const RoadPage& road) {
        SoakPage page;
        page.file = "batch " + std::to_string(batch) + " page " + std::to_string(index + 1);
        page.batch = batch;
        if (road.width <= 0 || road.pixels.size() % static_cast<std::size_t>(road.width) != 0) {
            page.told = "not whole lines";
            return page;
        }
        ChartSheetPage chart;
        chart.width = static_cast<std::uint32_t>(road.width);
        chart.length = static_cast<std::uint32_t>(road.Lines());
        chart.pixels = road.Brightness();
        page.told = tovex::test::soak::TellChartPage(chart, kDpi);
        page.whole = chart.width == tovex::test::soak::ChartPageWidth(kDpi) &&
                     chart.length == tovex::test::soak::ChartPageLength(kDpi) &&
                     road.length == static_cast<LONG>(chart.length);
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
        // The sheets the tray handed out before this batch.
        std::size_t picked = 0;
        // The device-change notices the scan panel answered before this batch.
        std::size_t answered = 0;
        for (unsigned batch = 1; batch <= faults.size() + 1; ++batch) {
            const std::size_t firstPage = record.pages.size();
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
            const std::vector<unsigned> whole = tovex::test::soak::SheetsWithBothSides(
                {record.pages.begin() + static_cast<std::ptrdiff_t>(firstPage),
                 record.pages.end()});
            const std::size_t taken = feedOrder.size() - scanner->Controller().SheetsInTray();
            for (; picked < taken; ++picked)
                if (std::find(whole.begin(), whole.end(), feedOrder[picked]) == whole.end())
                    faulted.sheets.push_back(feedOrder[picked]);
            record.faults.push_back(faulted);
            if (fault.row->replug)
                WaitForDeviceChangeAnswers(answered + 1);
            for (const std::string& line : fault.row->clear) {
                Obey(line);
                if (fault.row->replug && line == "plug")
                    WaitForDeviceChangeAnswers(answered + 2);
            }
            if (fault.row->replug)
                answered += 2;
            for (unsigned sheet : faulted.sheets) {
                Obey("refeed " + std::to_string(sheet));
                feedOrder.push_back(sheet);
            }
        }
        ADD_FAILURE() << "the feeder was not empty after the last fault's next batch";
    }
};

TEST_F(ShortSoak, ThirtySheetsWithAJamADoubleFeedAndAPulledCableAreAllAccountedForAndNothingGrows) {
    const Counts before = Counts::Now();
    SoakRecord record;
    std::vector<Counts> samples;
    const std::vector<PlannedFault> faults = {{&JamRow, 8}, {&DoubleFeedRow, 17}, {&UnplugRow, 25}};
    Soak(faults, record, samples);
    EXPECT_EQ(tovex::test::soak::Departures(record), std::vector<std::string>{});
    ASSERT_EQ(record.faults.size(), 3u);
    EXPECT_EQ(record.faults[0].sheets, std::vector<unsigned>{8});
    // Fed continuously, the tray has handed out the sheet behind the double feed's two when the
    // double feed is found: it comes out without its pages and goes back with them.
    EXPECT_EQ(record.faults[1].sheets, (std::vector<unsigned>{17, 18, 19}));
    // Fed continuously, sheet 25 is taken as sheet 24's trailing edge passes: the pull cuts
    // sheet 24's pages short too, and both go back.
    EXPECT_EQ(record.faults[2].sheets, (std::vector<unsigned>{24, 25}));
    // The panel answered the pull and the plug, and only those.
    EXPECT_EQ(DeviceChangeAnswers().size(), 2u);
    // Nothing grows once the first batch and the first fault have been through: the virtual
    // scanner makes its shared solenoid state (a named file mapping, with its handle) at its
    // first recovery from an error, and keeps it. After the batch the pull ended, the handle
    // of one of its threads stays open until the next batch starts the virtual scanner's scan
    // threads anew (which closes the handles of the last ones): one more then, and the sample
    // after the next batch is back.
    ASSERT_EQ(samples.size(), faults.size() + 1);
    for (std::size_t sample = 2; sample < samples.size(); ++sample) {
        const bool pulled = sample < faults.size() && faults[sample].row == &UnplugRow;
        EXPECT_LE(samples[sample].handles, samples[1].handles + (pulled ? 1 : 0))
            << "after batch " << sample + 1;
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
