// The Tovex's shading data over the recording virtual scanner, on a scanner whose window is 40
// units of 1/1200 inch wide (10 pixels at 300 dpi, 20 at 600): the READ of each index, the block
// split, padded and kept in the stamped shading file; indexes above 7; the stored copy taken by
// the next driver without a command, and the scanner read instead for every record the file
// cannot give (one table, bad files among them); the stamp check; the simulated device's blocks
// through the driver's shading load; the file's records edited (one table); the calibration
// program's command line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"
#include "files/CQorFile.h"
#include "model/ShadingEntries.h"
#include "runtime/IsisRuntime.h"
#include "support/ParameterNames.h"

namespace {

// Replaces the scanner's answer with a window of 40 units at 1200 dpi, so the shading lines stay
// short enough to write out and no inquiry command gets among the counted calls. A null pointer is
// accepted and returned as it is.
class ShadingVob : public TestVob {
public:
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
        ScannerInquiryInfo narrow{};
        narrow.Basic_X_Resolution = 1200;
        narrow.Basic_Y_Resolution = 1200;
        narrow.WindowWidth = 40;
        narrow.WindowLength = 40;
        if (info != nullptr)
            *info = narrow;
        return info;
    }
};

// Gives the file's whole contents. A missing file and an empty one both come back as an empty
// vector, so tests that care about the difference ask ShadingFileExists.
std::vector<BYTE> ShadingFileBytes(const std::string& path) {
    CQorFile file;
    file.SetReadAccess().SetOpenExisting();
    if (file.Open(path.c_str()) == nullptr)
        return {};
    std::vector<BYTE> bytes(file.GetSize());
    if (!bytes.empty())
        EXPECT_EQ(file.Read(bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
    return bytes;
}

bool ShadingFileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Replaces a file of that name. The ASSERT macros need a function returning void, and a failure
// here leaves only this helper: the calling test runs on.
void LayShadingFile(const std::string& path, const std::vector<BYTE>& bytes) {
    CQorFile file;
    file.SetCreateAlways();
    ASSERT_NE(file.Open(path.c_str()), nullptr);
    if (!bytes.empty())
        ASSERT_EQ(file.Write(bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
}

void AppendShadingBytes(std::vector<BYTE>& to, const std::vector<BYTE>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Lowest byte first, as the shading file stores its numbers: 0x12345678 becomes 78 56 34 12. The
// record headers use it for their three numbers too.
std::vector<BYTE> StampBytes(DWORD value) {
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// A record: its 13-byte header (with `length`, which may differ from the data's) and the data.
std::vector<BYTE> ShadingRecord(BYTE qualifier, LONG numerator, LONG denominator,
                                const std::vector<BYTE>& data, DWORD length) {
    // One byte of qualifier and three four-byte numbers make the 13-byte header. Qualifier and
    // resolution together are the record's key.
    std::vector<BYTE> bytes{qualifier};
    AppendShadingBytes(bytes, StampBytes(static_cast<DWORD>(numerator)));
    AppendShadingBytes(bytes, StampBytes(static_cast<DWORD>(denominator)));
    AppendShadingBytes(bytes, StampBytes(length));
    AppendShadingBytes(bytes, data);
    return bytes;
}

std::vector<BYTE> ShadingRecord(BYTE qualifier, LONG numerator, LONG denominator,
                                const std::vector<BYTE>& data) {
    return ShadingRecord(qualifier, numerator, denominator, data, static_cast<DWORD>(data.size()));
}

// `count` bytes from `first` up.
std::vector<BYTE> Ramp(size_t count, BYTE first) {
    std::vector<BYTE> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<BYTE>(first + i);
    return bytes;
}

// The even-indexed bytes, then the odd ones.
std::vector<BYTE> SplitShading(const std::vector<BYTE>& line) {
    // The bytes 40 41 42 43 become 40 42 41 43. A 20-byte line thus turns into ten first bytes of
    // its 16-bit pixels followed by the ten second ones; this is the form in which blocks are
    // returned and stored.
    std::vector<BYTE> split;
    for (size_t i = 0; i < line.size(); i += 2)
        split.push_back(line[i]);
    for (size_t i = 1; i < line.size(); i += 2)
        split.push_back(line[i]);
    return split;
}

// The driver's shading array at any resolution: WindowWidth 16-bit entries.
constexpr size_t kShadingArrayBytes = 80;
// 40 units * 300 / 1200 = 10 pixels of two bytes each.
constexpr size_t kLineAt300 = 20;  // 10 pixels
// 40 units * 600 / 1200 = 20 pixels, so 40 bytes, half of the driver's array.
constexpr size_t kLineAt600 = 40;  // 20 pixels

// Holds one driver at a time and gives the tests the two states that matter, opened and started,
// with helpers that compare whole 80-byte blocks. The shading file stays in place when a driver is
// replaced, so a second driver can find what the first one stored.
class ShadingBlocks : public ModelTest {
protected:
    void TearDown() override {
        // The driver goes first, while the fixture's environment is still there. The load state
        // reset after it belongs to the class and would otherwise carry over into the next test.
        shading.reset();
        SDK_VobC::ResetShadingLoad();
        ModelTest::TearDown();
    }
    ShadingVob& Open() {
        // Destroys the old driver before the new one is built; make_unique alone would build the
        // second while the first still lived. References from an earlier Open or Started are dead
        // after this.
        shading.reset();
        shading = std::make_unique<ShadingVob>();
        shading->ApplicationOpen();
        return *shading;
    }
    ShadingVob& Started() {
        Open().ApplicationStart();
        // Drops the calls made by opening and starting, so that Calls() counts just those of the
        // test.
        ForgetCalls();
        return *shading;
    }
    std::string FileName() {
        char name[MAX_PATH] = {};
        // Asks the current driver for the name, so Open or Started must have run first.
        EXPECT_NE(shading->GetShadingFileName(name), nullptr);
        return name;
    }
    // The block's bytes (the whole allocation), freed.
    static std::vector<BYTE> Take(BYTE* block) {
        // Takes ownership of the block. It copies the full 80 bytes whatever the length of the
        // line that was read, which lets the tests check the padding; a null block gives an empty
        // vector, and deleting null does nothing.
        std::vector<BYTE> bytes;
        if (block != nullptr)
            bytes.assign(block, block + kShadingArrayBytes);
        delete[] block;
        return bytes;
    }
    static std::vector<BYTE> Padded(std::vector<BYTE> bytes) {
        bytes.resize(kShadingArrayBytes, 0);
        return bytes;
    }

    std::unique_ptr<ShadingVob> shading;
};

// Index 0 is read as data type 90 and the others as 91 with a qualifier in the byte at offset 4.
// The length field 00 00 14 asks for 20 bytes, the line at 300 dpi. ShadingRead goes to the
// scanner each time, even for a key that is already in the file.
TEST_F(ShadingBlocks, EachIndexReadsItsDataTypeAndTheBlockIsSplitPaddedAndKept) {
    struct Case {
        BYTE index;
        const char* cdb;
    };
    const Case cases[] = {
        {0, "28 00 90 00 00 1E 00 00 14 00"}, {1, "28 00 91 00 07 1E 00 00 14 00"},
        {2, "28 00 91 00 0C 1E 00 00 14 00"}, {3, "28 00 91 00 0A 1E 00 00 14 00"},
        {4, "28 00 91 00 09 1E 00 00 14 00"}, {5, "28 00 91 00 0C 1E 00 00 14 00"},
        {6, "28 00 91 00 0A 1E 00 00 14 00"}, {7, "28 00 91 00 09 1E 00 00 14 00"},
    };
    ShadingVob& driver = Started();
    const std::vector<BYTE> line = Ramp(kLineAt300, 0x40);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.index));
        // Without this the count of one call per row would fail from the second row on.
        ForgetCalls();
        Script({0, {}, line});
        EXPECT_EQ(Take(driver.ShadingRead({c.index, SDKRatC(300, 1)})), Padded(SplitShading(line)));
        const std::vector<FakeVSCall> calls = Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].cdb, Bytes(c.cdb));
        EXPECT_EQ(calls[0].length, kLineAt300);
    }
    // One record per key: indexes 2-4 and 5-7 share theirs, the later read replacing it.
    std::vector<BYTE> expected = StampBytes(0);
    // A replaced record moves to the end. After indexes 0 to 4 the qualifiers stand as 0, 7, 12,
    // 10, 9; index 5 makes it 0, 7, 10, 9, 12, index 6 gives 0, 7, 9, 12, 10, and index 7 brings
    // back 0, 7, 12, 10, 9.
    for (const BYTE qualifier : {0, 7, 12, 10, 9})
        AppendShadingBytes(expected, ShadingRecord(qualifier, 300, 1, SplitShading(line)));
    EXPECT_EQ(ShadingFileBytes(FileName()), expected);
}

TEST_F(ShadingBlocks, IndexesAboveSevenAndAFailedReadAreNullWithTheFileUntouched) {
    ShadingVob& driver = Started();
    // Both ways in are tried, the direct read and the one that looks in the file first. Neither
    // may send a command for an index without a data type.
    for (const BYTE index : {8, 18, 100}) {
        SCOPED_TRACE(static_cast<int>(index));
        EXPECT_EQ(driver.ShadingRead({index, SDKRatC(300, 1)}), nullptr);
        EXPECT_EQ(driver.ShadingReadKind(index, 300, 1), nullptr);
    }
    EXPECT_TRUE(Calls().empty());
    // The virtual scanner does not serve the shading READ.
    Script({-1, {}, {}});
    EXPECT_EQ(driver.ShadingRead({1, SDKRatC(600, 1)}), nullptr);
    EXPECT_EQ(Calls().size(), 1u);
    // Asks for the file itself, since reading its bytes would give the same empty result for a
    // file created with nothing in it.
    EXPECT_FALSE(ShadingFileExists(FileName()));
}

TEST_F(ShadingBlocks, BeforeTheStartNothingIsSentAndNothingWritten) {
    ShadingVob& driver = Open();
    EXPECT_EQ(driver.ShadingRead({1, SDKRatC(300, 1)}), nullptr);
    EXPECT_FALSE(ShadingFileExists(FileName()));
    // Open does not forget its calls as Started does, so the zero covers the opening as well as
    // the refused read.
    EXPECT_EQ(FakeVS().calls.size(), 0u);
}

TEST_F(ShadingBlocks, TheNextDriverTakesTheStoredBlocksWithoutACommand) {
    ShadingVob& first = Started();
    const std::vector<BYTE> line = Ramp(kLineAt600, 0x10);
    Script({0, {}, line});
    // The block belongs to the caller. Only its side effect, the record in the file, is wanted
    // here.
    delete[] first.ShadingRead({2, SDKRatC(600, 1)});
    ASSERT_EQ(Calls().size(), 1u);

    // The first driver is destroyed by this call, so its reference must not be used any more. What
    // the new driver knows of the block can only come from the file.
    ShadingVob& next = Started();
    // Index 5 shares the record of index 2; 1200/2 is 600 dpi.
    EXPECT_EQ(Take(next.ShadingReadKind(5, 1200, 2)), Padded(SplitShading(line)));
    EXPECT_TRUE(Calls().empty());
    // The first driver wrote the file with stamp 0, and the stored read took that over.
    EXPECT_EQ(next.ShadingStamp(), 0u);
}

// What the stored read finds in a shading file holding {stamp 5, ...} when it asks for index 1
// (qualifier 7) at 300 dpi, the scanner answering `scanned` when it is asked.
struct StoredShadingCase {
    const char* title;
    std::vector<BYTE> records;  // behind the stamp
    bool missing;
    bool fromFile;
    std::vector<BYTE> block;      // the block's first bytes (the rest zero)
    std::vector<BYTE> rewritten;  // the file afterwards, behind its stamp
};

// The three lines start at A0, 20 and 60 and do not overlap, so each byte of a block or file shows
// which source it came from.
const std::vector<BYTE> kStoredLine = Ramp(kLineAt300, 0xA0);
const std::vector<BYTE> kScannedLine = Ramp(kLineAt300, 0x20);
const std::vector<BYTE> kOtherLine = Ramp(kLineAt300, 0x60);

std::vector<BYTE> JoinShading(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> all;
    for (const std::vector<BYTE>& part : parts)
        AppendShadingBytes(all, part);
    return all;
}

// Shortens a record as a broken-off write would. The cut must not exceed the size, because the
// unsigned subtraction would wrap to a huge length.
std::vector<BYTE> CutShading(std::vector<BYTE> bytes, size_t off) {
    bytes.resize(bytes.size() - off);
    return bytes;
}

// Adds the table's row to the fixture, so that each row runs as a test of its own with a fresh
// environment.
class StoredReads : public ShadingBlocks,
                    public ::testing::WithParamInterface<StoredShadingCase> {};

TEST_P(StoredReads, TheFileGivesWhatFitsAndTheScannerTheRest) {
    const StoredShadingCase& entry = GetParam();
    ShadingVob& driver = Started();
    const std::string name = FileName();
    if (!entry.missing)
        LayShadingFile(name, JoinShading({StampBytes(5), entry.records}));
    // The scanner's answer is queued even where the file should do, so a needless command would
    // succeed and be noticed by the count of calls, not by an accidental failure.
    Script({0, {}, kScannedLine});
    std::vector<BYTE> expected = entry.block;
    expected.resize(kShadingArrayBytes, 0);
    EXPECT_EQ(Take(driver.ShadingReadKind(1, 300, 1)), expected);
    EXPECT_EQ(Calls().size(), entry.fromFile ? 0u : 1u);
    // The stored read takes the file's stamp, and a scanner read writes it back.
    const DWORD stamp = entry.missing ? 0 : 5;
    EXPECT_EQ(driver.ShadingStamp(), stamp);
    EXPECT_EQ(ShadingFileBytes(name), JoinShading({StampBytes(stamp), entry.rewritten}));
    // What was written reads back as written.
    if (!entry.fromFile) {
        // No further answer is queued, so this second read has to be served by the record just
        // written.
        ForgetCalls();
        EXPECT_EQ(Take(driver.ShadingReadKind(1, 300, 1)), Padded(SplitShading(kScannedLine)));
        EXPECT_TRUE(Calls().empty());
    }
}

// The limit for a stored record is the line's 20 bytes, not the 80-byte array: 22 bytes are
// refused, while 6 are taken and followed by 74 zeros. A record that is not whole, such as one
// claiming 1000 bytes with 20 behind it, ends the usable part of the file; the good records before
// it are kept and the new one is put after them. Repeats of the wanted key all go, so one record
// per key remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredReads,
    ::testing::Values(
        StoredShadingCase{"a record of the block's length", ShadingRecord(7, 300, 1, kStoredLine),
                          false, true, kStoredLine, ShadingRecord(7, 300, 1, kStoredLine)},
        StoredShadingCase{"a shorter record leaves the rest zero",
                          ShadingRecord(7, 300, 1, Ramp(6, 0xA0)), false, true, Ramp(6, 0xA0),
                          ShadingRecord(7, 300, 1, Ramp(6, 0xA0))},
        StoredShadingCase{"a longer record is read from the scanner",
                          ShadingRecord(7, 300, 1, Ramp(kLineAt300 + 2, 0xA0)), false, false,
                          SplitShading(kScannedLine),
                          ShadingRecord(7, 300, 1, SplitShading(kScannedLine))},
        StoredShadingCase{"another key only", ShadingRecord(0, 300, 1, kOtherLine), false, false,
                          SplitShading(kScannedLine),
                          JoinShading({ShadingRecord(0, 300, 1, kOtherLine),
                                       ShadingRecord(7, 300, 1, SplitShading(kScannedLine))})},
        StoredShadingCase{"a truncated record",
                          CutShading(ShadingRecord(7, 300, 1, kStoredLine), 5), false, false,
                          SplitShading(kScannedLine),
                          ShadingRecord(7, 300, 1, SplitShading(kScannedLine))},
        StoredShadingCase{"a truncated header", CutShading(ShadingRecord(7, 300, 1, {}), 4), false,
                          false, SplitShading(kScannedLine),
                          ShadingRecord(7, 300, 1, SplitShading(kScannedLine))},
        StoredShadingCase{"a length beyond the file", ShadingRecord(7, 300, 1, kStoredLine, 1000),
                          false, false, SplitShading(kScannedLine),
                          ShadingRecord(7, 300, 1, SplitShading(kScannedLine))},
        StoredShadingCase{"a good record before a broken one",
                          JoinShading({ShadingRecord(0, 300, 1, kOtherLine),
                                       ShadingRecord(7, 300, 1, kStoredLine, 1000)}),
                          false, false, SplitShading(kScannedLine),
                          JoinShading({ShadingRecord(0, 300, 1, kOtherLine),
                                       ShadingRecord(7, 300, 1, SplitShading(kScannedLine))})},
        StoredShadingCase{"a key that repeats, too long",
                          JoinShading({ShadingRecord(7, 300, 1, Ramp(kLineAt300 + 2, 0xA0)),
                                       ShadingRecord(0, 300, 1, kOtherLine),
                                       ShadingRecord(7, 300, 1, Ramp(kLineAt300 + 4, 0xA0))}),
                          false, false, SplitShading(kScannedLine),
                          JoinShading({ShadingRecord(0, 300, 1, kOtherLine),
                                       ShadingRecord(7, 300, 1, SplitShading(kScannedLine))})},
        StoredShadingCase{"no file",
                          {},
                          true,
                          false,
                          SplitShading(kScannedLine),
                          ShadingRecord(7, 300, 1, SplitShading(kScannedLine))}),
    tovex::test::TitleName());

// GoogleTest finds this overload through the namespace of the type and prints the title for a row,
// where it would otherwise dump the bytes of the structure.
void PrintTo(const StoredShadingCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// Two bytes cannot hold the four-byte stamp, so the stamp counts as 0 and the leftover 05 00 must
// not end up in the new file.
TEST_F(ShadingBlocks, AFileShorterThanItsStampIsWrittenAnew) {
    ShadingVob& driver = Started();
    const std::string name = FileName();
    LayShadingFile(name, Bytes("05 00"));
    Script({0, {}, kScannedLine});
    EXPECT_EQ(Take(driver.ShadingReadKind(1, 300, 1)), Padded(SplitShading(kScannedLine)));
    EXPECT_EQ(ShadingFileBytes(name),
              JoinShading({StampBytes(0), ShadingRecord(7, 300, 1, SplitShading(kScannedLine))}));
}

TEST_F(ShadingBlocks, AStampDifferentFromTheScannersReadsTheBlockAgainUnderTheScannersStamp) {
    ShadingVob& driver = Started();
    const std::string name = FileName();
    LayShadingFile(name,
                   JoinShading({StampBytes(0x11111111), ShadingRecord(7, 300, 1, kStoredLine)}));
    // The stored read does not compare stamps: it returns the block and merely remembers the
    // file's stamp. HasShadingChanged is what later sets that one against the scanner's.
    EXPECT_EQ(Take(driver.ShadingReadKind(1, 300, 1)), Padded(kStoredLine));
    EXPECT_EQ(driver.ShadingStamp(), 0x11111111u);
    // Service data with 12 34 56 78 in bytes 64-67.
    std::vector<BYTE> service(128, 0);
    // The scanner sends its stamp highest byte first, so these bytes are read as 0x12345678,
    // whereas the file keeps the same value lowest byte first.
    service[64] = 0x12;
    service[65] = 0x34;
    service[66] = 0x56;
    service[67] = 0x78;
    Script({0, {}, service});
    // The first check finds a difference, reports 1 and takes over the scanner's stamp. The same
    // answer again therefore reports 0.
    EXPECT_EQ(driver.HasShadingChanged(), 1);
    EXPECT_EQ(driver.ShadingStamp(), 0x12345678u);
    Script({0, {}, service});
    EXPECT_EQ(driver.HasShadingChanged(), 0);
    // A failed service read keeps the copy: the stamp stands.
    Script({-4408, {}, {}});
    EXPECT_EQ(driver.HasShadingChanged(), 0);
    {
        const std::vector<FakeVSCall> calls = Calls();
        // Three service reads and nothing else: the stored block taken before them cost no
        // command. The 80 in the command's length field asks for the 128 bytes of service data.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].cdb, Bytes("28 00 8C 00 00 00 00 00 80 00"));
    }
    Script({0, {}, kScannedLine});
    // The direct read replaces the outdated record with the same key, and the file is written with
    // the stamp taken over from the service data.
    EXPECT_EQ(Take(driver.ShadingRead({1, SDKRatC(300, 1)})), Padded(SplitShading(kScannedLine)));
    EXPECT_EQ(ShadingFileBytes(name),
              JoinShading(
                  {StampBytes(0x12345678), ShadingRecord(7, 300, 1, SplitShading(kScannedLine))}));
}

// The load goes through the same reading and storing code as with a real scanner, but on made-up
// blocks: black is all zero and grey all FF for as many bytes as the line has.
TEST_F(ShadingBlocks, TheSimulatedDevicesBlocksAreWrittenOnceByTheFirstLoad) {
    UseConnection("None");
    ShadingVob& driver = Started();
    ASSERT_TRUE(driver.IsSimulated());
    EXPECT_EQ(driver.RefreshShadingData(), 1);
    const ShadingData& record = driver.m_ScanSupport.m_ShadingData;
    // The entry count is the window's width in units, 40, and does not depend on the resolution;
    // at two bytes an entry this gives the 80-byte array.
    ASSERT_EQ(record.lEntryCount, 40);
    ASSERT_NE(record.pbShadingDataBlack, nullptr);
    ASSERT_NE(record.pbShadingDataGray, nullptr);
    // The last resolution of the list is 100 dpi: 3 pixels, 6 bytes read.
    const BYTE* black = reinterpret_cast<const BYTE*>(record.pbShadingDataBlack);
    const BYTE* grey = reinterpret_cast<const BYTE*>(record.pbShadingDataGray);
    EXPECT_EQ(std::vector<BYTE>(black, black + kShadingArrayBytes),
              std::vector<BYTE>(kShadingArrayBytes, 0));
    // 40 units * 100 / 1200 is 3.33, cut to 3 pixels, so six bytes are FF and the other 74 stay
    // zero.
    std::vector<BYTE> greyBytes(6, 0xFF);
    greyBytes.resize(kShadingArrayBytes, 0);
    EXPECT_EQ(std::vector<BYTE>(grey, grey + kShadingArrayBytes), greyBytes);
    EXPECT_EQ(record.pbShadingDataEmphasisR, nullptr);  // code 8: no such index
    // Seven resolutions, five keys each.
    const std::string name = FileName();
    const std::vector<BYTE> written = ShadingFileBytes(name);
    VobShadingFile file;
    file.OpenForReading(name.c_str());
    // The end of the last whole record is the end of the file, so no partial record or stray byte
    // was left by the repeated writing.
    EXPECT_EQ(file.WholeRecordsEnd(), written.size());
    size_t records = 0;
    for (bool more = file.ReadFirst(); more; more = file.Next())
        ++records;
    EXPECT_EQ(records, 35u);
    file.Close();
    // The next load of the process reads nothing while the stamp stands.
    EXPECT_EQ(driver.RefreshShadingData(), 1);
    EXPECT_EQ(ShadingFileBytes(name), written);
}

// The shading file's records edited directly.
TEST_F(ShadingBlocks, ReplacingAKeyThatRepeatsLeavesOneRecordAtTheEnd) {
    const std::string name = "C:\\shading-entries.dat";
    // The third record has the key of the first in other terms, since 600/2 is 300/1. Keys are
    // compared by value, so replacing 7 at 300/1 must remove both and leave the record of
    // qualifier 0 between them in place.
    LayShadingFile(name, JoinShading({StampBytes(9), ShadingRecord(7, 300, 1, kStoredLine),
                                      ShadingRecord(0, 300, 1, kOtherLine),
                                      ShadingRecord(7, 600, 2, kStoredLine)}));
    VobShadingFile file;
    ASSERT_NE(file.Open(name.c_str()), nullptr);
    EXPECT_EQ(file.GetStamp(), 9u);
    EXPECT_TRUE(file.ReplaceEntry(kScannedLine.data(), 7, 300, 1, kLineAt300));
    // A buffer one byte short reads nothing.
    std::vector<BYTE> buffer(kLineAt300, 0xEE);
    // The record is refused as a whole when the buffer is too small. Null comes back and the
    // filler EE stays, so a caller never gets part of a line.
    EXPECT_EQ(file.ReadEntryIfFits(buffer.data(), 7, 300, 1, kLineAt300 - 1), nullptr);
    EXPECT_EQ(buffer, std::vector<BYTE>(kLineAt300, 0xEE));
    EXPECT_EQ(file.ReadEntryIfFits(buffer.data(), 7, 300, 1, kLineAt300), buffer.data());
    EXPECT_EQ(buffer, kScannedLine);
    // Removing a key the file does not hold reports false and changes nothing, as the comparison
    // of the whole file below confirms.
    EXPECT_FALSE(file.RemoveEntry(12, 300, 1));
    file.Close();
    EXPECT_EQ(ShadingFileBytes(name),
              JoinShading({StampBytes(9), ShadingRecord(0, 300, 1, kOtherLine),
                           ShadingRecord(7, 300, 1, kScannedLine)}));
}

TEST_F(ShadingBlocks, TheCalibrationProgramIsTheMakersShadingProgramWithTheDevicesNumbers) {
    ShadingVob& driver = Started();
    const std::string path = SDK_VobC::VirtualScannerPath();
    // The calibration program is expected in the folder of the virtual scanner's library: the
    // library's file name is cut off the end of its path and the program's name put there.
    const std::string program =
        path.substr(0, path.size() - std::string("QorVSTarsin.dll").size()) + "shading.exe";
    // Adapter and target number tell the program which device to use, and both come from the
    // driver, as the language comes from the runtime.
    const std::string arguments = "-card " + std::to_string(driver.GetHostAdapter()) + " -target " +
                                  std::to_string(driver.GetID()) + " -lang " +
                                  std::to_string(IsisRuntime::CurrentLanguage()) +
                                  " -ignore_multiple";
    char programBuffer[MAX_PATH] = {};
    char argumentBuffer[64] = {};
    EXPECT_EQ(driver.GetShadingProgram(programBuffer, sizeof programBuffer, argumentBuffer,
                                       sizeof argumentBuffer),
              programBuffer);
    EXPECT_EQ(std::string(programBuffer), program);
    EXPECT_EQ(std::string(argumentBuffer), arguments);
    // CutShading to the buffers' sizes, and nothing written past them.
    char shortProgram[9];
    char shortArguments[7];
    // Each array is one byte longer than the size passed below, and the 'x' in that last byte
    // shows a write past the end.
    std::fill(std::begin(shortProgram), std::end(shortProgram), 'x');
    std::fill(std::begin(shortArguments), std::end(shortArguments), 'x');
    // The sizes include the terminator: 8 leaves seven characters of the path, and 6 leaves
    // exactly the five of "-card".
    driver.GetShadingProgram(shortProgram, 8, shortArguments, 6);
    EXPECT_EQ(std::string(shortProgram), program.substr(0, 7));
    EXPECT_EQ(std::string(shortArguments), "-card");
    EXPECT_EQ(shortProgram[8], 'x');
    EXPECT_EQ(shortArguments[6], 'x');
}

}  // namespace
