// The trace log: the line prefix of an unnamed thread, rotation through ten generations, hex
// and command dumps with their cuts, the refusal of a path that does not fit, and the settings
// key's name with the defaults of its values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TraceFiles.h"
#include "blocks/CQorBlocks.h"
#include "pipeline/CQorMsg.h"
#include "settings/VSSettings.h"
#include "support/TemporaryMachine.h"
#include "trace/CQorTrace.h"

using qorvs_test::LineText;
using qorvs_test::MachineFileExists;
using qorvs_test::MachineFileLines;
using qorvs_test::TempFolder;
using tovex::test::MachineTest;

namespace {

// The trace is one object for the whole process, so its log file and the thread's name would carry
// over from test to test. SetUp and TearDown therefore both clear the name, and TearDown switches
// the log off.
class Trace : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        CQorTrace::ClearThreadName();
        // Only a file name is passed; the log is expected in the temporary folder, where path_
        // points.
        ASSERT_TRUE(trace_.SetLogFile("QorVSTarsin.log"));
        path_ = TempFolder() + "QorVSTarsin.log";
    }
    void TearDown() override {
        trace_.Disable();
        CQorTrace::ClearThreadName();
    }
    LONGLONG ReadMachineFileSize() {
        HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A file that is not there counts as empty, so the filling loop of the rotation test
        // simply goes on writing.
        if (file == INVALID_HANDLE_VALUE)
            return 0;
        LARGE_INTEGER size{};
        GetFileSizeEx(file, &size);
        CloseHandle(file);
        return size.QuadPart;
    }
    // The lines without their prefix, since time and thread differ from run to run.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& line : MachineFileLines(path_))
            texts.push_back(LineText(line));
        return texts;
    }

    CQorTrace& trace_ = CQorTrace::Get();
    std::string path_;
};

}  // namespace

TEST_F(Trace, AnUnnamedThreadWritesKobaAndItsIdentifier) {
    ASSERT_TRUE(trace_.Trace("value %d", 42));
    const auto lines = MachineFileLines(path_);
    ASSERT_EQ(lines.size(), 1u);
    // The name is padded to 8 characters and the thread identifier is written as 8 hex digits. The
    // 23 characters before this are the date and time, with a slash at 4 and the point before the
    // milliseconds at 19.
    char bracket[64];
    std::snprintf(bracket, sizeof bracket, "  [KOBA    :%08x]  value 42",
                  static_cast<unsigned>(GetCurrentThreadId()));
    EXPECT_EQ(lines[0].substr(23), bracket);
    EXPECT_EQ(lines[0][4], '/');
    EXPECT_EQ(lines[0][19], '.');

    CQorTrace::SetThreadName("APPLI");
    trace_.WriteLine("named");
    EXPECT_NE(MachineFileLines(path_).back().find("[APPLI   :"), std::string::npos);
    // An empty name is not the same as none: it prints eight blanks, while a cleared name prints
    // KOBA.
    CQorTrace::SetThreadName("");
    trace_.WriteLine("empty");
    EXPECT_NE(MachineFileLines(path_).back().find("[        :"), std::string::npos);
}

TEST_F(Trace, RotatesAtTheLimitAndKeepsTenGenerations) {
    const std::string filler(16000, 'x');
    // Each round fills the file past the limit and writes the line that rotates it.
    for (int round = 0; round < 11; ++round) {
        trace_.Trace("round %d", round);
        // The size is checked before a line is written, so the loop stops just over the limit
        // without rotating. The next line, "round 1" for example, does that and becomes the first
        // line of the new file.
        while (ReadMachineFileSize() <= CQorTrace::kRotationSize)
            trace_.WriteLine(filler.c_str());
    }
    // The rotation of round 10 was the tenth; this line causes the eleventh, which pushes round 0
    // out and leaves rounds 10 to 1 in generations 0 to 9.
    trace_.WriteLine("last");
    for (int generation = 0; generation < 10; ++generation)
        EXPECT_TRUE(MachineFileExists(CQorTrace::GenerationPath(path_, generation)));
    EXPECT_FALSE(MachineFileExists(CQorTrace::GenerationPath(path_, 10)));
    EXPECT_EQ(CQorTrace::GenerationPath(path_, 3), TempFolder() + "QorVSTarsin3.log");
    // The dot belongs to a folder, not to an extension, so the number goes to the very end.
    EXPECT_EQ(CQorTrace::GenerationPath("C:\\logs.d\\trace", 0), "C:\\logs.d\\trace0");
    // Generation 9 holds round 1 (round 0's text went with the eleventh rotation).
    const auto oldest = MachineFileLines(CQorTrace::GenerationPath(path_, 9));
    ASSERT_FALSE(oldest.empty());
    EXPECT_EQ(LineText(oldest.front()), "round 1");
    EXPECT_EQ(Texts().back(), "last");
}

TEST_F(Trace, HexDumpsCutLongDataAndCommandsShowTheirLength) {
    // 65 bytes is one more than a dump shows in full, so the 64 and 65 byte calls test both sides
    // of the limit.
    std::vector<BYTE> data(65);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i);
    trace_.TraceHex("label", data.data(), 64);
    trace_.TraceHex("label", data.data(), 65);
    // Without a label the separating blanks are left out too.
    trace_.TraceHex("", data.data(), 2);
    const BYTE send[10] = {0x2A, 0, 3, 0, 0, 0, 0, 1, 0, 0};
    const BYTE vendor[10] = {0xE2, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const BYTE unknown[10] = {0x35, 1};
    trace_.TraceCommand("In", send, data.data(), 3);
    trace_.TraceCommand("In", vendor, nullptr, 0);
    trace_.TraceCommand(nullptr, unknown, nullptr, 0);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 7u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].size(), std::string("label   ").size() + 64 * 3);
    EXPECT_EQ(texts[1].substr(0, 14), "label   00 01 ");
    // The cut keeps the first 32 bytes, up to 1F, and the last 32, from 21 on. Only the byte 20 is
    // dropped, and the dots take its place.
    EXPECT_NE(texts[1].find("1F ... 21 22 "), std::string::npos);
    EXPECT_EQ(texts[1].size(), std::string("label   ... ").size() + 64 * 3);
    EXPECT_EQ(texts[2], "00 01 ");
    EXPECT_EQ(texts[3], "In: Send   2A 00 03 00 00 00 00 01 00 00 ");
    EXPECT_EQ(texts[4], "In: Data   00 01 02 ");
    EXPECT_EQ(texts[5], "In: UnknownCommand   E2 01 02 03 04 05 06 07 08 09 ");
    // For this command no bytes are dumped after the name, and without a direction there is no
    // "In: " in front.
    EXPECT_EQ(texts[6], "UnknownCommand   ");
}

TEST_F(Trace, ALongPathOrADisabledTraceWritesNothing) {
    EXPECT_FALSE(trace_.SetLogFile(std::string(300, 'n').c_str()));
    // A refused path must not replace the one in use.
    EXPECT_EQ(trace_.Path(), path_);  // the earlier file stays
    trace_.Disable();
    EXPECT_FALSE(trace_.Trace("dropped"));
    EXPECT_FALSE(trace_.TraceHex("dropped", "ab", 2));
    // SetUp has already chosen the file, so this also shows that choosing it creates nothing; the
    // first line written would.
    EXPECT_FALSE(MachineFileExists(path_)) << qorvs_test::ReadMachineFile(path_);
}

TEST_F(Trace, TheSettingsKeyIsNamedAfterTheModuleTitle) {
    qorvs::SetKeyNameFormat(qorvs::kKeyNameFormat);
    const std::string title = qorvs::GetModuleTitle();
    EXPECT_EQ(title, "qorvscan_tests");
    EXPECT_EQ(qorvs::GetKeyPath(), "Software\\Varkon Electronics Inc.\\QorVScan\\qorvscan_tests");
    // Twelve bytes hold 11 characters and the closing null, so the path is cut to fit and still
    // ends properly.
    char small[12];
    EXPECT_STREQ(qorvs::GetKeyPath(small, sizeof small), "Software\\Va");
    // Nothing is stored yet, so these are the defaults, which depend on the name: 0x400 for the
    // entries 00 and 22, 0 for 01.
    EXPECT_EQ(qorvs::ReadSetting(qorvs::SettingsKey::Filter, "FeederSRGB00"), 0x400u);
    EXPECT_EQ(qorvs::ReadSetting(qorvs::SettingsKey::Filter, "FeederSRGB01"), 0u);
    EXPECT_EQ(qorvs::ReadSetting(qorvs::SettingsKey::Filter, "FlatbedSRGB22"), 0x400u);
    EXPECT_EQ(qorvs::ReadSetting(qorvs::SettingsKey::Main, "WriteLog"), 0u);
    HKEY key = nullptr;
    // Written through the registry itself and not through the settings functions, so the name of
    // the key is tested as well. The stored 0x333 must then win over the default.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (qorvs::GetKeyPath() + "\\Filter").c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD value = 0x333;
    RegSetValueExA(key, "FeederSRGB00", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(key);
    EXPECT_EQ(qorvs::ReadSetting(qorvs::SettingsKey::Filter, "FeederSRGB00"), 0x333u);
    qorvs::SetKeyNameFormat("");
    EXPECT_EQ(qorvs::GetKeyPath(), "");
}

TEST_F(Trace, MessagesAreDescribedByNameWithTheirImageAndSense) {
    // The raster, like the area data further down, is handed to its message and not deleted here.
    auto* raster = new CQorImageRaster;
    ImageInfoRecord record{};
    record.lSize = sizeof record;
    record.lWidth = 100;
    record.lHeight = 20;
    record.lBps = 8;
    record.lSpp = 1;
    record.lXResolution = 300;
    ASSERT_TRUE(raster->SetImageInfo(record));
    CQorImgMsg image(QOR_MSG_IMAGE, raster);
    CQorErrMsg error;
    error.Sense().SetSenseKeyAndCode(7, 0x0100);
    // A tag message may carry no object; the line then names only the tag.
    CQorTagPointerMsg filter(QOR_FILTER_OBJECT, nullptr);
    CQorMsg odd(99);
    auto* area = new CQorAreaData;
    // Four words of 4 bytes, high byte first: 1, 2, 0x1000 and 0x2000, printed as position, width
    // and length.
    const BYTE sizes[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0x10, 0, 0, 0, 0x20, 0};
    ASSERT_TRUE(area->Assign(sizes, sizeof sizes));
    CQorTagPointerMsg autoSize(QOR_AUTO_SIZE_RESULT, area);
    TraceMessage("Push", &image);
    TraceMessage("Pop", &error);
    TraceMessage("Pop", &filter);
    TraceMessage("Pop", &odd);
    TraceMessage("Pop", &autoSize);
    const auto texts = Texts();
    // Five messages give six lines, because the error adds its sense data on a line of its own.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].substr(0, 12), "Push,(pMsg=0");
    EXPECT_NE(texts[0].find(")QOR_MSG_IMAGE w=100,h=20,dpi=300"), std::string::npos);
    EXPECT_NE(texts[1].find(")QOR_MSG_ERROR"), std::string::npos);
    EXPECT_EQ(texts[2], "Error Sense Data   F0 00 07 00 00 00 00 00 00 00 00 00 01 00 ");
    EXPECT_NE(texts[3].find("QOR_MSG_TAG_POINTER tagID :QOR_FILTER_OBJECT"), std::string::npos);
    EXPECT_NE(texts[4].find(")UnKnownMessage"), std::string::npos);
    EXPECT_NE(texts[5].find("tagID :QOR_AUTO_SIZE_RESULT ulx=0x1, uly=0x2, w=0x1000, len=0x2000"),
              std::string::npos)
        << texts[5];
}
