// The Varkon Tovex's model class: its capability table (section 150: 143 pairs, the brightness
// keys, absent keys at their defaults, the INQUIRY data of key 12001), its strings, its
// still-image device list and the device walk's filter (a name of the list in any letter case
// selects section 150 while the settings allow USB devices), and the 278 tag members in their
// order. A failed construction lists nothing; a page whose forwarded-tags record finds no memory
// queues nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "DriverErrorTexts.h"
#include "FailingAllocation.h"
#include "MakerDriverTestSupport.h"
#include "capabilities/SDKPropertyTableC.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "model/TovexCapabilityTable.h"
#include "object/lifecycle/DriverList.h"
#include "protocol/StandardInquiry.h"
#include "support/ScriptedStillImageDevice.h"
#include "tovex/paths.h"

namespace {

// Builds the full path because the profile functions are given it as the file to write. The zeroed
// buffer means the string is terminated even if the directory call writes nothing.
std::string WindowsSettingsFile() {
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\setscan.ini";
}

// The record starts as all zeros and at most size - 1 characters are copied, so the name is
// terminated even when the given text is too long for the field.
StiDeviceRecord Record(const char* name) {
    StiDeviceRecord record{};
    std::strncpy(record.name, name, sizeof record.name - 1);
    return record;
}

class TovexModel : public MakerMachine {
protected:
    // The driver is built after the base class has set up its machine and is destroyed before that
    // machine is torn down, so the base class's set-up surrounds the driver's whole life.
    void SetUp() override {
        MakerMachine::SetUp();
        vob = std::make_unique<SDK_VobC>();
    }
    void TearDown() override {
        vob.reset();
        MakerMachine::TearDown();
    }
    // Writes one key under the driver's module base name, so it needs a live `vob`. The assertion
    // inside returns only from this helper: after a failed write the calling test is marked failed
    // but goes on.
    void Setting(const char* key, const char* value) {
        ASSERT_TRUE(WritePrivateProfileStringA(vob->GetModuleBaseNameText(), key, value,
                                               WindowsSettingsFile().c_str()));
    }

    std::unique_ptr<SDK_VobC> vob;
};

TEST(TovexCapabilityTable, SectionOneHundredFiftyHoldsItsPairsAndEnds) {
    // The table is a header, its pairs and an end mark: index 0 holds {-1, section}, the 143 pairs
    // stand at 1 to 143, and {0, 0} at 144 ends the section. Adding a pair moves the end mark and
    // the count together.
    const SDKCapabilityPair* table = TovexCapabilityTable();
    EXPECT_EQ(table[0].key, -1);
    EXPECT_EQ(table[0].value, 150);
    EXPECT_EQ(TovexCapabilityPairCount(), 143);
    EXPECT_EQ(table[144].key, 0);
    EXPECT_EQ(table[144].value, 0);
    EXPECT_EQ(table[1].key, 13200);
    EXPECT_EQ(table[143].key, 999);
    EXPECT_EQ(table[143].value, 32767);
}

struct LookUp {
    LONG key;
    LONG expected;
};

TEST(TovexCapabilityTable, LongKeysAnswerTheirValuesAndAbsentKeysTheDefault) {
    const SDKPropertyTableC table(TovexCapabilityTable(), 150);
    // The default of -77 is the expected answer of key 1005 alone, so that row proves an absent
    // key while the other rows prove a stored value.
    for (const LookUp& lookUp :
         {LookUp{4000, 255}, LookUp{4002, 128}, LookUp{1005, -77}, LookUp{11100, 56509},
          LookUp{5002, 1200}, LookUp{12000, 36}, LookUp{3107, 16800}, LookUp{999, 32767}}) {
        EXPECT_EQ(table.GetLong(lookUp.key, -77), lookUp.expected) << lookUp.key;
    }
    // The default here is the empty string, so a key missing from the table fails these
    // comparisons instead of passing unnoticed.
    EXPECT_STREQ(table.GetAscii(3000, ""), "Letter - 8.5 x 11 in,8.5in, 11in");
    EXPECT_STREQ(table.GetAscii(14001, ""), "Varkon Electronics Inc.");
    EXPECT_STREQ(table.GetAscii(12002, ""), "100000001111111111111111111111110000");
}

TEST(TovexCapabilityTable, TheInquiryKeyDecodesToTheScannersStandardInquiryData) {
    const SDKPropertyTableC table(TovexCapabilityTable(), 150);
    const std::string hex = table.GetAscii(12001, "");
    // Two hex digits for each of 36 bytes. This has to stop the test when it fails, because the
    // loop below cuts pairs from the text and std::stoul throws on an empty piece.
    ASSERT_EQ(hex.size(), 72u);
    // Byte n is read from the digits at 2n and 2n + 1, so byte 8, where the vendor text begins,
    // comes from digits 16 and 17.
    for (size_t index = 0; index < tovex::protocol::kStandardInquiryData.size(); ++index) {
        EXPECT_EQ(std::stoul(hex.substr(2 * index, 2), nullptr, 16),
                  tovex::protocol::kStandardInquiryData[index])
            << index;
    }
    // The vendor field is compared over its full 8 bytes: six letters and two zero bytes, so
    // padding with spaces would fail. The product comparison of 6 bytes likewise takes in the zero
    // after "Tovex", while the revision is compared over its four characters alone.
    EXPECT_EQ(std::memcmp(&tovex::protocol::kStandardInquiryData[8], "VARKON\0\0", 8), 0);
    EXPECT_EQ(std::memcmp(&tovex::protocol::kStandardInquiryData[16], "Tovex", 6), 0);
    EXPECT_EQ(std::memcmp(&tovex::protocol::kStandardInquiryData[32], "1.00", 4), 0);
}

TEST_F(TovexModel, RegistersItsStringsAndAnswersItsCapabilities) {
    char text[256] = {};
    ASSERT_GT(LoadDriverString(150, text, sizeof text), 0);
    EXPECT_STREQ(text, "Varkon Tovex");
    ASSERT_GT(LoadDriverString(129, text, sizeof text), 0);
    EXPECT_STREQ(text, "Varkon Tovex Driver");
    ASSERT_GT(LoadDriverString(128, text, sizeof text), 0);
    EXPECT_STREQ(text, "Varkon Tovex Driver Version 1.2.11202.16001");
    // The section is chosen before the look-ups. Key 4000 then answers from the table, and key
    // 1005, which the section lacks, hands back the caller's own default of 9.
    vob->SetCapabilitySection(150);
    EXPECT_EQ(vob->GetPropertyLong(4000, 0), 255);
    EXPECT_EQ(vob->GetPropertyLong(1005, 9), 9);
}

TEST_F(TovexModel, HoldsTheTagMembersInTheirOrder) {
    const auto& list = vob->TagList();
    // The count has to hold before front() and back() are used, since both are undefined on an
    // empty list.
    ASSERT_EQ(list.size(), 278u);
    EXPECT_STREQ(list.front().tag->GetName(), "Configurations");
    EXPECT_STREQ(list.back().tag->GetName(), "ScannerConnected");
    // The model enters itself in the global driver list, and the driver built last is the one this
    // call answers.
    EXPECT_EQ(g_DriverList.GetLastDriver(), vob.get());
}

TEST_F(TovexModel, ServesOneUsbStillImageDevice) {
    const StiDeviceEntry* list = vob->GetStiDeviceList();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[0].pszDeviceName, "VARKON Tovex USB");
    EXPECT_EQ(list[0].lCapabilitySection, 150);
    EXPECT_EQ(list[0].lBusKind, StiBusUsb);
    // The list has one entry and ends with a null device name, which is where a walk over it
    // stops.
    EXPECT_EQ(list[1].pszDeviceName, nullptr);
}

// The device part is the still-image passthrough: its walk offers the scanner's still-image
// device, which the model's filter accepts, and opens it.
TEST_F(TovexModel, ItsDevicePartListsAndOpensTheScannersStillImageDevice) {
    // The scripted device is a local of the test, so it is gone before TearDown destroys the
    // driver. That is why the test calls Uninitialize itself while the device still exists.
    tovex::test::ScriptedStillImageDevice device;
    vob->Initialize(0);
    char name[SDKDevC::IterateBufferSize] = {};
    char description[SDKDevC::IterateBufferSize] = {};
    vob->IterateBegin();
    ASSERT_TRUE(vob->IterateNext(name, description));
    EXPECT_STREQ(name, "STI - 0000");
    // Opens by the very name the walk handed out. The port name read afterwards shows that the
    // driver reached the scripted device and not a simulated one.
    vob->Open("STI - 0000");
    EXPECT_FALSE(vob->IsSimulated());
    char port[64] = {};
    EXPECT_EQ(vob->CustomEscape(nullptr, 0, 0x8003, port, sizeof port), S_OK);
    EXPECT_EQ(std::string(port), device.PortName());
    vob->Uninitialize();
}

TEST_F(TovexModel, ADeviceOfItsListInAnyLetterCaseSelectsItsSection) {
    // Section 7 is a marker different from 150, so the change made by the match can be seen.
    vob->SetCapabilitySection(7);
    const StiDeviceRecord record = Record("varkon tovex usb");
    EXPECT_TRUE(vob->MatchSTI(&record));
    EXPECT_EQ(vob->CapabilitySection(), 150);
}

TEST_F(TovexModel, UsbMatchingSwitchedOffLeavesTheSectionUnchanged) {
    Setting("StiUsb", "0");
    vob->SetCapabilitySection(7);
    const StiDeviceRecord record = Record("VARKON Tovex USB");
    // The name would match, so the refusal comes from the setting alone. The section must still be
    // 7, because a refused match may not select anything.
    EXPECT_FALSE(vob->MatchSTI(&record));
    EXPECT_EQ(vob->CapabilitySection(), 7);
}

TEST_F(TovexModel, StiSwitchesTheUsbDefault) {
    Setting("Sti", "0");
    const StiDeviceRecord record = Record("VARKON Tovex USB");
    EXPECT_FALSE(vob->MatchSTI(&record));
    // "StiUsb" given explicitly outranks "Sti", which only supplies its default. The answer
    // changes on the same driver object, so the settings are consulted at the match and not kept
    // from construction.
    Setting("StiUsb", "1");
    EXPECT_TRUE(vob->MatchSTI(&record));
}

TEST_F(TovexModel, OtherNamesAndMissingRecordsDoNotMatch) {
    vob->SetCapabilitySection(7);
    const StiDeviceRecord other = Record("VARKON Tovex SCSI");
    EXPECT_FALSE(vob->MatchSTI(&other));
    // A null record is answered with false and, like a foreign name, leaves the section as it was.
    EXPECT_FALSE(vob->MatchSTI(nullptr));
    EXPECT_EQ(vob->CapabilitySection(), 7);
}

TEST_F(TovexModel, ADriverWithoutADeviceListMatchesNothing) {
    TestMakerDriver common(TestModel());
    const StiDeviceRecord record = Record("VARKON Tovex USB");
    EXPECT_FALSE(common.MatchSTI(&record));
}

TEST_F(TovexModel, AFailedAllocationListsNothing) {
    // The fixture's own driver is already in the list, so the count is compared with its earlier
    // value and not with zero.
    const LONG before = g_DriverList.GetCount();
    FailNextAllocation();
    EXPECT_THROW(std::make_unique<SDK_VobC>(), std::bad_alloc);
    EXPECT_EQ(g_DriverList.GetCount(), before);
}

// A page's forwarded-tags record is made before anything of the page is queued: without memory
// for it the page fails with -4500 and the scan queue stays empty.
TEST_F(TovexModel, AForwardedTagsRecordWithoutMemoryQueuesNothing) {
    FailNextAllocation();
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { vob->_ScanForwardTags(0); });
    // The record's allocation is the one that failed.
    EXPECT_FALSE(DisarmAllocationFailure());
    EXPECT_TRUE(vob->ScanQueue().IsEmpty());
}

// With the driver log on, the name match logs its question and answer and the device's SCSI id.
TEST_F(TovexModel, TheNameMatchLogsItsAnswerAndTheScsiId) {
    SetDriverLogSwitches(1, 0, false);
    // The number in the opened name is the id expected in the log: "SCSI 3" leads to "VARKON ID =
    // 3".
    vob->Open("SCSI 3");
    EXPECT_FALSE(vob->Match("VARKON", "", 6));
    SetDriverLogSwitches(0, 0, false);
    // The log is closed before it is read, so that its lines are in the file by then.
    CloseDriverLog();
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    // The log path is a Windows path and has to be turned into one the host's file stream can
    // open. The result may be empty, hence the check before it is dereferenced.
    const auto path = tovex::platform::HostPath(std::string(folder) + kDriverLogBaseName + ".LOG");
    ASSERT_TRUE(path.has_value());
    std::ifstream file(*path);
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Match(\"VARKON\", \"\", 6) return 0"), std::string::npos) << log;
    EXPECT_NE(log.find("VARKON ID = 3"), std::string::npos) << log;
}

}  // namespace
