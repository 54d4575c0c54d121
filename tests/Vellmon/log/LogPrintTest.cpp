// The monitor's log: the writelog switch (only a non-zero REG_DWORD switches it on, read once per
// process), the exact prefix of each entry, entries longer than the first buffer, and the
// caller's last error kept.
#include <regex>

#include "MonitorMachine.h"
#include "support/ParameterNames.h"

namespace {

using monitortest::MonitorMachine;

// The kind decides which field counts: dword is written only for Dword and text only for Text, so
// the other one is a filler.
struct SwitchCase {
    const char* title;
    enum class Kind { Missing, Dword, Text } kind;
    DWORD dword;
    const char* text;
    bool logs;
};
void PrintTo(const SwitchCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class LogSwitch : public MonitorMachine, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(LogSwitch, OnlyANonZeroDwordSwitchesTheLogOn) {
    const SwitchCase& entry = GetParam();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, vellmon::kLogKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // SetUp has already written the value as 1. It is removed so that the Missing case really has
    // none and the others start clean.
    RegDeleteValueA(key, vellmon::kLogSwitchValue);
    RegCloseKey(key);
    if (entry.kind == SwitchCase::Kind::Dword)
        SetDword(HKEY_CURRENT_USER, vellmon::kLogKey, vellmon::kLogSwitchValue, entry.dword);
    if (entry.kind == SwitchCase::Kind::Text)
        SetText(HKEY_CURRENT_USER, vellmon::kLogKey, vellmon::kLogSwitchValue, entry.text);
    // Must follow the registry changes, so that the next LogPrint reads this case's value and not
    // settings kept from before.
    vellmon::ForgetLogSettingsForTesting();
    vellmon::LogPrint("entry %d", 1);
    // With the switch off, the log file must not even be created.
    EXPECT_EQ(LogText().has_value(), entry.logs);
}

// The text "1" shows that the value's type matters and not just its content; the 7 shows that any
// non-zero number will do, not only 1.
INSTANTIATE_TEST_SUITE_P(
    Values, LogSwitch,
    ::testing::Values(SwitchCase{"missing", SwitchCase::Kind::Missing, 0, "", false},
                      SwitchCase{"dword 0", SwitchCase::Kind::Dword, 0, "", false},
                      SwitchCase{"text 1", SwitchCase::Kind::Text, 0, "1", false},
                      SwitchCase{"empty text", SwitchCase::Kind::Text, 0, "", false},
                      SwitchCase{"dword 1", SwitchCase::Kind::Dword, 1, "", true},
                      SwitchCase{"dword 7", SwitchCase::Kind::Dword, 7, "", true}),
    tovex::test::TitleName());

TEST_F(MonitorMachine, LogEntriesCarryTheirPrefixAndStartEachOnANewLine) {
    vellmon::LogPrint("first %s", "entry");
    vellmon::LogPrint("second %d", 2);
    const std::string text = LogText().value_or("");
    // regex_match must cover the whole text, so nothing may precede the first line break or follow
    // the last entry. Date fields and the hour may be padded with blanks, while minutes, seconds
    // and milliseconds must be digits.
    const std::regex pattern(
        "\r\n[ 0-9]{4}/[ 0-9]{2}/[ 0-9]{2} [ 0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}   "
        "Thread ID\\([ 0-9A-F]{8}\\) : first entry"
        "\r\n[ 0-9]{4}/[ 0-9]{2}/[ 0-9]{2} [ 0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}   "
        "Thread ID\\([ 0-9A-F]{8}\\) : second 2");
    EXPECT_TRUE(std::regex_match(text, pattern)) << text;
    char thread[16] = {};
    // The width of 8 pads with blanks on the left: thread 0x1A2C is expected as "(    1A2C)".
    std::snprintf(thread, sizeof thread, "(%8X)", static_cast<unsigned>(GetCurrentThreadId()));
    EXPECT_NE(text.find(thread), std::string::npos) << text;
}

TEST_F(MonitorMachine, AnEntryLongerThanTheFirstBufferIsWrittenWhole) {
    // With its two brackets the entry is 1502 characters long, and it must come back as one entry
    // without a cut.
    const std::string longText(1500, 'x');
    vellmon::LogPrint("<%s>", longText.c_str());
    const std::vector<std::string> entries = LogEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], "<" + longText + ">");
}

TEST_F(MonitorMachine, TheCallersLastErrorIsKept) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    // This is the first entry since SetUp forgot the settings, so the error must survive the
    // reading of the switch as well as the writing of the file.
    vellmon::LogPrint("entry");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(MonitorMachine, TheSwitchIsReadOncePerProcess) {
    vellmon::LogPrint("on");
    SetDword(HKEY_CURRENT_USER, vellmon::kLogKey, vellmon::kLogSwitchValue, 0);
    // No ForgetLogSettingsForTesting comes between, so the 0 just written goes unnoticed and the
    // entry is still logged.
    vellmon::LogPrint("still on");
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"on", "still on"}));
}

}  // namespace
