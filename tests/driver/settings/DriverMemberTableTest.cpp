// The member table against what the maker's driver class is known to hold: 278 members in a
// fixed order, their kinds, window forwarding, numbers, standard classes and panel tests by
// their counts, a sample of rows, and no name or number twice.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "settings/members/DriverMemberTable.h"

namespace {

// Each call walks the whole member table and tallies the rows its test accepts, so a count depends
// on what the rows hold and not on their order. The test is a plain function pointer: a lambda
// converts to it only while it captures nothing, so a condition that needs a local value has to be
// counted in a loop of its own, as the per-window kinds are below.
size_t CountRows(bool (*matches)(const DriverMemberRow&)) {
    size_t count = 0;
    for (const DriverMemberRow& row : DriverMembers) {
        count += matches(row) ? 1 : 0;
    }
    return count;
}

// The counts cross-check each other, so a new member changes several at once: a per-window LONG
// with a number raises the total, the LONG count, the per-window count and its LONG share. The
// checks are EXPECT, not ASSERT, so one run reports every count that moved.
TEST(DriverMemberTable, CountsOfTheMembers) {
    EXPECT_EQ(DriverMemberCount, 278u);
    // The three kind counts add up to the whole table, 243 + 22 + 13 = 278, which leaves no row
    // with another kind.
    EXPECT_EQ(CountRows([](const DriverMemberRow& r) { return r.kind == MemberKind::Long; }), 243u);
    EXPECT_EQ(CountRows([](const DriverMemberRow& r) { return r.kind == MemberKind::Rational; }),
              22u);
    EXPECT_EQ(CountRows([](const DriverMemberRow& r) { return r.kind == MemberKind::Ascii; }), 13u);
    // 69 per-window members: 57 LONG, 10 RATIONAL, 2 ASCII.
    const auto perWindow = [](const DriverMemberRow& r, MemberKind kind) {
        return r.setter == MemberSetter::PerWindow && r.kind == kind;
    };
    EXPECT_EQ(
        CountRows([](const DriverMemberRow& r) { return r.setter == MemberSetter::PerWindow; }),
        69u);
    // The slots are in this test's own order, LONG, RATIONAL, ASCII, and do not rely on the values
    // of MemberKind.
    size_t perWindowByKind[3] = {};
    for (const DriverMemberRow& row : DriverMembers) {
        perWindowByKind[0] += perWindow(row, MemberKind::Long) ? 1 : 0;
        perWindowByKind[1] += perWindow(row, MemberKind::Rational) ? 1 : 0;
        perWindowByKind[2] += perWindow(row, MemberKind::Ascii) ? 1 : 0;
    }
    EXPECT_EQ(perWindowByKind[0], 57u);
    EXPECT_EQ(perWindowByKind[1], 10u);
    EXPECT_EQ(perWindowByKind[2], 2u);
    // 109 by name only (25 of them per window); 72 over a standard class (TwainYieldProc's
    // pointer-sized call-back class among them).
    EXPECT_EQ(CountRows([](const DriverMemberRow& r) { return r.number == 0; }), 109u);
    // With 25 of the 69 per-window members known by name only, the other 44 have a number.
    EXPECT_EQ(CountRows([](const DriverMemberRow& r) {
                  return r.number == 0 && r.setter == MemberSetter::PerWindow;
              }),
              25u);
    EXPECT_EQ(CountRows([](const DriverMemberRow& r) { return r.HasStandardClass(); }), 72u);
    EXPECT_EQ(
        CountRows([](const DriverMemberRow& r) { return r.numberRule == NumberRule::Conditional; }),
        2u);
    // 93 members have the panel-aware test: the 89 of the table's lists, moved between the two
    // kinds where the behaviour's own description says so, Brightness and Contrast, and the
    // page sizes (PageSize, PageSizeEx: kind A).
    EXPECT_EQ(CountRows([](const DriverMemberRow& r) { return r.panelTest == PanelTest::A; }), 47u);
    // Kinds A and B together make 47 + 46 = 93, so 185 of the 278 rows have neither. A member
    // moved from one kind to the other changes both counts but not their sum.
    EXPECT_EQ(CountRows([](const DriverMemberRow& r) { return r.panelTest == PanelTest::B; }), 46u);
}

struct RowCase {
    // Index into DriverMembers, counted from 0. It is used without a range check, so it must stay
    // below DriverMemberCount.
    size_t position;
    const char* name;
    const char* base;
    MemberKind kind;
    // 0 for a member known by name only.
    WORD number;
    MemberSetter setter;
    PanelTest panelTest;
    MemberSaving saving;
};

// The positions pin the table's order, from the first row (0) to the last (277). A row inserted
// after position 103 and before 116, for instance, leaves the samples up to 103 matching and
// shifts every later one.
const RowCase kRows[] = {
    {0, "Configurations", "SDKTagConfigurationsC", MemberKind::Ascii, 0x0600, MemberSetter::Plain,
     PanelTest::None, MemberSaving::No},
    {3, "Rescan", "SDKTagRescanC", MemberKind::Long, 0, MemberSetter::Plain, PanelTest::None,
     MemberSaving::No},
    {8, "ManualTimeout", "SDKTagManualTimeoutC", MemberKind::Long, 0x06A6, MemberSetter::Plain,
     PanelTest::None, MemberSaving::Yes},
    {11, "ScanAhead", "SDKTagScanAheadC", MemberKind::Long, 0x050D, MemberSetter::Plain,
     PanelTest::B, MemberSaving::Yes},
    {19, "PageSize", "SDKTagPageSizeC", MemberKind::Ascii, 0x050E, MemberSetter::PerWindow,
     PanelTest::A, MemberSaving::Yes},
    {20, "XResolution", "SDKTagXResolutionC", MemberKind::Rational, 0x011A, MemberSetter::PerWindow,
     PanelTest::A, MemberSaving::Yes},
    {52, "Brightness", "SDKTagBrightnessC", MemberKind::Long, 0x0502, MemberSetter::PerWindow,
     PanelTest::B, MemberSaving::No},
    {58, "PreviewSpeed", "SDKTagPreviewSpeedC", MemberKind::Long, 0, MemberSetter::Plain,
     PanelTest::None, MemberSaving::Yes},
    {68, "JobSepDetected", "SDKTagJobSepDetectedC", MemberKind::Long, 0x05A8, MemberSetter::Plain,
     PanelTest::None, MemberSaving::No},
    {70, "DocumentPlace", "SDKTagLongC", MemberKind::Long, 0, MemberSetter::Plain, PanelTest::B,
     MemberSaving::Yes},
    {103, "QorScanOrientation", "SDKTagLongC", MemberKind::Long, 0, MemberSetter::Plain,
     PanelTest::None, MemberSaving::Yes},
    {116, "FeederJamless", "SDKTagLongC", MemberKind::Long, 0x0759, MemberSetter::Plain,
     PanelTest::A, MemberSaving::WhenOffered},
    {119, "GammaColor", "SDKTagLongC", MemberKind::Long, 0, MemberSetter::Plain, PanelTest::None,
     MemberSaving::No},
    {150, "GammaFactorBlueBack", "SDKTagRatC", MemberKind::Rational, 0, MemberSetter::PerWindow,
     PanelTest::None, MemberSaving::Yes},
    {184, "QorDeskew", "SDKTagLongC", MemberKind::Long, 0x1050, MemberSetter::PerWindow,
     PanelTest::A, MemberSaving::Yes},
    {224, "Units", "SDKTagUnitsC", MemberKind::Long, 0x0128, MemberSetter::Plain, PanelTest::A,
     MemberSaving::Yes},
    {235, "TagPreScan", "SDKTagLongC", MemberKind::Long, 0x070F, MemberSetter::Plain, PanelTest::A,
     MemberSaving::Yes},
    {241, "JobTitle", "SDKTagAsciiC", MemberKind::Ascii, 0x0866, MemberSetter::Plain,
     PanelTest::None, MemberSaving::No},
    {265, "TwainBrightness", "SDKTagRatC", MemberKind::Rational, 0x087D, MemberSetter::Plain,
     PanelTest::None, MemberSaving::No},
    {276, "BizChuteStatus", "SDKTagLongC", MemberKind::Long, 0, MemberSetter::Plain,
     PanelTest::None, MemberSaving::Yes},
    {277, "ScannerConnected", "SDKTagLongC", MemberKind::Long, 0x1728, MemberSetter::Plain,
     PanelTest::None, MemberSaving::No},
};

TEST(DriverMemberTable, SampleRows) {
    for (const RowCase& expected : kRows) {
        // All samples run through the same checks, so the name is what tells which of them failed.
        SCOPED_TRACE(expected.name);
        const DriverMemberRow& row = DriverMembers[expected.position];
        // Compares the text; EXPECT_EQ on two char pointers would compare their addresses.
        EXPECT_STREQ(row.name, expected.name);
        EXPECT_STREQ(row.baseClass, expected.base);
        EXPECT_EQ(row.kind, expected.kind);
        EXPECT_EQ(row.number, expected.number);
        EXPECT_EQ(row.setter, expected.setter);
        EXPECT_EQ(row.panelTest, expected.panelTest);
        EXPECT_EQ(row.saving, expected.saving);
    }
}

// Names are compared without regard to case: "ScanAhead" and "scanahead" would count as the same
// name.
TEST(DriverMemberTable, NoNameOrNumberTwice) {
    std::set<std::string> names;
    std::set<WORD> numbers;
    for (const DriverMemberRow& row : DriverMembers) {
        std::string lowered = row.name;
        for (char& letter : lowered) {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values other than EOF, which a plain char can hold.
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        }
        // insert reports false when the name is already in the set, so the failure shows the later
        // of the two rows, in its own spelling.
        EXPECT_TRUE(names.insert(lowered).second) << row.name;
        // 0 means no number and is shared by 109 rows, so it is left out; the remaining 169
        // numbers must all differ.
        if (row.number != 0) {
            EXPECT_TRUE(numbers.insert(row.number).second) << row.name;
        }
    }
}

}  // namespace
