// Finding and applying profile sections: [Init], source sections, Include chains, mode-section
// names, the register lists, the built-in profile and the file that replaces it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "protocol/ControllerProtocol.h"
#include "LLDProfile.h"
#include "ProfileSource.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"

using tovex::lld::LLDProfile;
using tovex::lld::ProfileKey;

namespace {

// Every mode section of the built-in profile's layout names itself in a Reg list, so that a
// test sees which one was applied.
constexpr char kModeProfile[] =
    "[Init]\n"
    "UnitDpi=1200\n"
    "FBMotor4=200,200,3500,3500\n"
    "ADFMotor4=100,100,2000,2000\n"
    "[Reflection]\nColorDpi=1200,600\nGrayDpi=1200,600,300\nBwDpi=1200,600,300\n"
    "[ADF]\nColorDpi=1200,600,150\nGrayDpi=1200,600,300\nBwDpi=1200,600,300\n"
    "[DADF]\nColorDpi=1200,600\nGrayDpi=1200,600,300\nBwDpi=1200,600,300\n"
    "[RC-1200]\nRegx=01,01\n[RC-600]\nRegx=01,02\n"
    "[RG-1200]\nRegx=01,03\n[RG-600]\nRegx=01,04\n[RG-300]\nRegx=01,05\n"
    "[RB-1200]\nRegx=01,06\n[RB-600]\nRegx=01,07\n[RB-300]\nRegx=01,08\n"
    "[AC-150]\nRegx=01,09\n"
    "[DG-600]\nRegx=01,0a\n[DG-300]\nRegx=01,0b\n"
    "[RG-600-16]\nRegx=02,10\n";

// The value of register 1 in the Reg lists collected last, or -1.
int AppliedMarker(const LLDProfile& profile) {
    int marker = -1;
    for (const ProfileKey* key : profile.RegList()) {
        if (key->Number(0) == 1)
            marker = key->Number(1);
    }
    return marker;
}

}  // namespace

TEST(Profile, ModeSectionFollowsSourceBitsAndResolution) {
    struct Case {
        int source;
        int bits;
        int resolution;
        const char* section;
        int optical;
        int marker;
    };
    const Case cases[] = {
        {1, 8, 600, "RG-600", 600, 4},
        {1, 8, 500, "RG-600", 600, 4},     // the lowest entry not below the request
        {1, 8, 2000, "RG-1200", 1200, 3},  // above every entry: the first
        {1, 8, 100, "RG-300", 300, 5},
        {1, 24, 1200, "RC-1200", 1200, 1},
        {1, 48, 601, "RC-1200", 1200, 1},
        {1, 16, 300, "RG-300", 300, 5},
        {1, 1, 600, "RB-600", 600, 7},
        {2, 24, 100, "AC-150", 150, 9},
        {64, 8, 200, "DG-600", 600, 10},   // grey from the duplex feeder at 200 dpi: second entry
        {64, 16, 200, "DG-300", 300, 11},  // only 8-bit grey takes that exception
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        LLDProfile profile;
        profile.LoadText(kModeProfile);
        EXPECT_EQ(profile.ModeSectionName(c.source, c.bits, c.resolution), c.section);
        profile.ClearRegisterLists();
        EXPECT_TRUE(profile.ApplyScanMode(c.source, c.bits, c.resolution));
        EXPECT_EQ(profile.OpticalResolution(), c.optical);
        EXPECT_EQ(AppliedMarker(profile), c.marker);
    }
}

TEST(Profile, BitsSectionFollowsTheModeSection) {
    LLDProfile profile;
    profile.LoadText(kModeProfile);
    ASSERT_TRUE(profile.ApplyScanMode(1, 16, 600));
    ASSERT_EQ(profile.RegList().size(), 2u);  // RG-600, then RG-600-16
    EXPECT_EQ(profile.RegList()[0]->Number(1), 4);
    EXPECT_EQ(profile.RegList()[1]->Number(0), 2);
}

TEST(Profile, ScanModesThatCannotApply) {
    LLDProfile profile;
    profile.LoadText(kModeProfile);
    EXPECT_FALSE(profile.ApplyScanMode(12, 24, 600));  // no TMA section, no mode letter
    EXPECT_FALSE(profile.ApplyScanMode(3, 24, 600));   // no such source
    EXPECT_FALSE(profile.ApplyScanMode(1, 4, 600));    // no kind for 4 bits
    EXPECT_FALSE(profile.ApplyScanMode(2, 8, 600));    // AG-600 does not exist here
    EXPECT_TRUE(profile.RegList().empty());
}

TEST(Profile, IncludeChainsCollectListsAndOverrideKeys) {
    LLDProfile profile;
    profile.LoadText(
        "[Mode]\nInclude= Common , ,Speed2G\nRegx=03,33\n"
        "[Common]\nSensorDpi=1200\nStaggered=0,24,48\nRegx=01,11\nAfex=00,1234\n"
        "[Speed2]\nStaggered=0,12,24\nFBMotor4=1,2,3,4\nRegx=02,22\nUsbx=0f,11\n"
        "[Speed2G]\nInclude=Speed2\nStaggered=0\n");
    ASSERT_TRUE(profile.ApplySection("mode"));
    // Later sections replace the sensor and motor keys of earlier ones.
    ASSERT_NE(profile.Key("Staggered"), nullptr);
    EXPECT_EQ(profile.Key("Staggered")->numbers, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(profile.Value("SensorDpi", 0), 1200);
    ASSERT_NE(profile.MotorTable(4), nullptr);
    EXPECT_EQ(profile.MotorTable(4)->Number(3), 4);
    // Register lists in application order: included sections first.
    ASSERT_EQ(profile.RegList().size(), 3u);
    EXPECT_EQ(profile.RegList()[0]->Number(1), 0x11);
    EXPECT_EQ(profile.RegList()[1]->Number(1), 0x22);
    EXPECT_EQ(profile.RegList()[2]->Number(1), 0x33);
    EXPECT_EQ(profile.UsbList().size(), 1u);
    EXPECT_EQ(profile.AfeList().size(), 1u);
}

TEST(Profile, IncludeLoopEnds) {
    LLDProfile profile;
    profile.LoadText("[A]\nInclude=B\nRegx=01,01\n[B]\nInclude=A\nRegx=02,02\n");
    EXPECT_TRUE(profile.ApplySection("A"));
    EXPECT_FALSE(profile.RegList().empty());
}

TEST(Profile, SectionIncludingItselfIsAppliedOnce) {
    LLDProfile profile;
    profile.LoadText("[A]\nInclude=A,B,A\nRegx=01,01\n[B]\nInclude=A\nRegx=02,02\n");
    EXPECT_TRUE(profile.ApplySection("A"));
    ASSERT_EQ(profile.RegList().size(), 2u);
    EXPECT_EQ(profile.RegList()[0]->Number(1), 2);
    EXPECT_EQ(profile.RegList()[1]->Number(1), 1);
}

// Every section includes the next one four times: without a bound, applying the first would
// apply the last 4^15 times (tests/fuzz/corpus/lld_profile/include_fan_out.ini).
TEST(Profile, IncludeFanOutIsBounded) {
    std::string text;
    for (int level = 0; level < 16; ++level) {
        const std::string next = "S" + std::to_string(level + 1);
        text += "[S" + std::to_string(level) + "]\nInclude=" + next + "," + next + "," + next +
                "," + next + "\nRegx=01,01\n";
    }
    text += "[S16]\nRegx=02,02\n";
    LLDProfile profile;
    profile.LoadText(text);
    EXPECT_TRUE(profile.ApplySection("S0"));
    EXPECT_LE(profile.RegList().size(), 1024u);
    EXPECT_FALSE(profile.RegList().empty());
}

TEST(Profile, InitTakesItsKeysAndTheChosenMotorTables) {
    LLDProfile profile;
    profile.LoadText(kModeProfile);
    EXPECT_EQ(profile.Key("UnitDpi"), nullptr);
    ASSERT_TRUE(profile.ApplyInit());
    EXPECT_EQ(profile.Value("UnitDpi", 0), 1200);
    EXPECT_EQ(profile.MotorTable(4)->Number(2), 3500);
    ASSERT_TRUE(profile.ApplyInit(LLDProfile::MotorKeys::Feeder));
    EXPECT_EQ(profile.MotorTable(4)->Number(2), 2000);

    LLDProfile empty;
    empty.LoadText("[Other]\nA=1\n");
    EXPECT_FALSE(empty.ApplyInit());
}

// Init applied again gives back every key a mode or the other motor took meanwhile, also when
// it was applied just before with the same motor; a new profile's Init is its own.
TEST(Profile, InitAppliedAgainTakesItsKeysBack) {
    LLDProfile profile;
    profile.LoadText(std::string(kModeProfile) + "[Fast]\nFBMotor4=1,1,99,99\n");
    ASSERT_TRUE(profile.ApplyInit());
    ASSERT_TRUE(profile.ApplyInit());
    EXPECT_EQ(profile.MotorTable(4)->Number(2), 3500);
    ASSERT_TRUE(profile.ApplySection("Fast"));
    EXPECT_EQ(profile.MotorTable(4)->Number(2), 99);
    ASSERT_TRUE(profile.ApplyInit());
    EXPECT_EQ(profile.MotorTable(4)->Number(2), 3500);
    ASSERT_TRUE(profile.ApplyInit(LLDProfile::MotorKeys::Feeder));
    EXPECT_EQ(profile.MotorTable(4)->Number(2), 2000);
    ASSERT_TRUE(profile.ApplyInit());
    EXPECT_EQ(profile.MotorTable(4)->Number(2), 3500);

    profile.LoadText("[Init]\nUnitDpi=300\n");
    ASSERT_TRUE(profile.ApplyInit());
    EXPECT_EQ(profile.Value("UnitDpi", 0), 300);
    EXPECT_EQ(profile.MotorTable(4), nullptr);
}

TEST(Profile, MissingSourceKeepsTheCurrentKeys) {
    LLDProfile profile;
    profile.LoadText(kModeProfile);
    ASSERT_TRUE(profile.SelectSource(2));
    EXPECT_EQ(profile.Value("ColorDpi", 2), 150);
    EXPECT_FALSE(profile.SelectSource(4));  // no Positive section
    EXPECT_EQ(profile.Value("ColorDpi", 2), 150);
}

TEST(Profile, PathBesideTheLibrary) {
    struct Case {
        const char* library;
        const char* profile;
    };
    const Case cases[] = {
        {"C:\\Drivers\\KLDV3150.dll.org", "C:\\Drivers\\KLDV3150.dll.ini"},
        {"C:\\Drivers\\KLDV3150.dll", "C:\\Drivers\\KLDV3150.ini"},
        {"C:\\Old.Folder\\KLDV3150", "C:\\Old.Folder\\KLDV3150.ini"},
        {"KLDV3150", "KLDV3150.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tovex::lld::ProfilePathForLibrary(c.library), c.profile);
}

TEST(Profile, BuiltInProfileHoldsTheSectionsTheDriverNeeds) {
    LLDProfile profile;
    profile.LoadText(tovex::lld::BuiltInProfileText());
    ASSERT_TRUE(profile.ApplyInit());
    EXPECT_EQ(profile.Value("UnitDpi", 0), 1200);
    EXPECT_EQ(profile.Value("Version", 0), 80);
    EXPECT_EQ(profile.Value("LockPos", 0), 1280);
    EXPECT_EQ(profile.Value("ADFDimension", 3), 19200);
    EXPECT_EQ(profile.Value("ADFFeedOut", 7), 12000);
    EXPECT_EQ(profile.Value("ADFFeedOut", 8), 22000);
    EXPECT_EQ(profile.Value("ADFPickupRollerUp", 4), -1000);
    EXPECT_EQ(profile.Key("StartEdge")->Count(), 22u);
    EXPECT_EQ(profile.FindKey("Common", "Reg")->Count(), 2u * 91);
    EXPECT_EQ(profile.FindKey("Common", "Afe")->Count(), 2u * 8);
    EXPECT_EQ(profile.FindKey("PowerOn", "Reg")->Count(), 2u * 12);

    const char* modes[] = {"RC-1200", "RC-600",  "RG-1200", "RG-600", "RG-300", "AC-1200",
                           "AC-600",  "AC-150",  "AG-1200", "AG-600", "AG-300", "DC-1200",
                           "DC-600",  "DG-1200", "DG-600",  "DG-300"};
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        profile.ClearRegisterLists();
        ASSERT_TRUE(profile.ApplySection(mode));
        EXPECT_GE(profile.RegList().size(), 2u);
        EXPECT_LE(profile.RegList().size(), 8u);
        EXPECT_GE(profile.AfeList().size(), 2u);
        EXPECT_LE(profile.AfeList().size(), 8u);
        ASSERT_NE(profile.Key("Staggered"), nullptr);
        EXPECT_EQ(profile.Value("SystemClock", 0), 60);
    }
}

// Each mode's line period (0x38-0x39, in pixel clocks) holds a whole sensor line: MaxPixel
// sensor dots at the mode's SensorSpeed dots per clock. A shorter one (a speed section that
// set only the period's high byte left 224 clocks for 10800 dots) asks the sensor for lines
// it cannot read and runs the carriage many times too fast.
TEST(Profile, BuiltInLinePeriodsHoldTheSensorsLine) {
    LLDProfile profile;
    profile.LoadText(tovex::lld::BuiltInProfileText());
    ASSERT_TRUE(profile.ApplyInit());
    const int sensorDots = profile.Value("MaxPixel", 0);
    ASSERT_GT(sensorDots, 0);
    for (const char* mode :
         {"RC-1200", "RC-600",  "RG-1200", "RG-600",  "RG-300",  "RB-1200", "RB-600",
          "RB-300",  "AC-1200", "AC-600",  "AC-150",  "AG-1200", "AG-600",  "AG-300",
          "AB-1200", "DC-1200", "DC-600",  "DG-1200", "DG-600",  "DG-300",  "DB-1200"}) {
        SCOPED_TRACE(mode);
        profile.ClearRegisterLists();
        ASSERT_TRUE(profile.ApplySection(mode));
        int high = -1;
        int low = -1;
        for (const ProfileKey* key : profile.RegList()) {
            for (std::size_t i = 0; i + 1 < key->Count(); i += 2) {
                if (key->Number(i) == 0x38)
                    high = key->Number(i + 1);
                if (key->Number(i) == 0x39)
                    low = key->Number(i + 1);
            }
        }
        ASSERT_GE(high, 0);
        ASSERT_GE(low, 0);
        const int speed = profile.Value("SensorSpeed", 0);
        ASSERT_GT(speed, 0);
        EXPECT_GE(high * 256 + low, sensorDots / speed);
    }
}

TEST(Profile, BuiltInHardwareIdAcceptsTheSimulatedScanner) {
    namespace protocol = tovex::protocol;
    LLDProfile profile;
    profile.LoadText(tovex::lld::BuiltInProfileText());
    const ProfileKey* ids = profile.FindKey("Init", "HardwareID");
    ASSERT_NE(ids, nullptr);
    bool found = false;
    for (std::size_t i = 0; i + 1 < ids->Count(); i += 2) {
        // Pairs are written product first, then vendor.
        found = found || (ids->Number(i) == protocol::kProductId &&
                          ids->Number(i + 1) == protocol::kVendorId);
    }
    EXPECT_TRUE(found);
}

TEST(Profile, BuiltInRegisterListsLeaveTheControllerTriggersAlone) {
    // The profile's lists are batch-written at every mode change; registers whose writes make
    // the controller act (reset, start, the mailbox strobe, the key acknowledgement, the
    // front-end access triple) must not be among them.
    LLDProfile profile;
    profile.LoadText(tovex::lld::BuiltInProfileText());
    const int triggers[] = {0x0E, 0x0F, 0x3A, 0x3B, 0x51, 0xA8, 0xCB};
    for (const char* section : {"Common", "Speed1", "Speed2", "Speed1G", "Speed2G", "Speed4G",
                                "Speed2DADF", "Speed8ADF", "PowerOn"}) {
        const ProfileKey* reg = profile.FindKey(section, "Reg");
        ASSERT_NE(reg, nullptr) << section;
        for (std::size_t i = 0; i < reg->Count(); i += 2) {
            for (int trigger : triggers)
                EXPECT_NE(reg->Number(i), trigger) << section;
        }
    }
}

TEST(Profile, FileReplacesTheWholeText) {
    tovex::test::TemporaryMachine machine;
    const auto host = tovex::platform::HostPath("C:\\KLDV3150.dll.ini");
    ASSERT_TRUE(host);
    std::ofstream(*host) << "[Init]\nVersion=79\n";
    LLDProfile profile;
    ASSERT_TRUE(profile.LoadFile("C:\\KLDV3150.dll.ini"));
    ASSERT_TRUE(profile.ApplyInit());
    EXPECT_EQ(profile.Value("Version", 0), 79);
    EXPECT_EQ(profile.FindSection("Common"), nullptr);  // nothing of the built-in text
    EXPECT_FALSE(profile.LoadFile("C:\\missing.ini"));
}

TEST(Profile, WithoutAFileTheBuiltInTextIsUsed) {
    tovex::test::TemporaryMachine machine;
    const std::optional<std::string> path = tovex::lld::ProfilePathBesideLibrary();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->ends_with(".ini")) << *path;
    LLDProfile profile;
    ASSERT_TRUE(profile.Load());
    EXPECT_NE(profile.FindSection("Common"), nullptr);
    EXPECT_EQ(profile.FindKey("Init", "Version")->Number(0), 80);
}
