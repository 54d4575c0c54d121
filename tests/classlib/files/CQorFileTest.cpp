// The file class: folder part of names, cutting ranges out of files, queries on closed files,
// reopening by the kept name, the last folder level made for writing, and locked ranges.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "files/CQorFile.h"
#include "TestMachine.h"

namespace {

using QorFileTest = TestMachine;

// The folder is worked out from the name alone, so none of these files has to exist. A name with
// no backslash, or with its only one in front, has an empty folder.
TEST_F(QorFileTest, GetDirectoryGivesTheNameUpToItsLastBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\b.txt", "C:\\a"}, {"b.txt", ""}, {"\\b.txt", ""}, {"C:\\a\\b\\", "C:\\a\\b"}};
    for (const auto& [name, folder] : cases) {
        CQorFile file(name);
        char directory[MAX_PATH];
        EXPECT_STREQ(file.GetDirectory(directory), folder) << name;
    }
    CQorFile file("C:\\a\\b.txt");
    char tiny[3];
    // The folder "C:\a" needs five bytes with its zero. It does not fit into three, and the result
    // is an empty text instead of a shortened path.
    EXPECT_STREQ(file.GetDirectory(tiny, sizeof(tiny)), "");
}

TEST_F(QorFileTest, RemoveRangeCutsBytesOutOfTheFile) {
    CQorFile file;
    file.SetCreateAlways();
    ASSERT_NE(file.Open("C:\\range.bin"), nullptr);
    ASSERT_EQ(file.Write("0123456789", 10), 10u);
    // Takes out "234", moves the rest forward and gives back the new size, 10 - 3 = 7.
    EXPECT_EQ(file.RemoveRange(2, 3, FILE_BEGIN), 7u);
    EXPECT_EQ(file.GetSize(), 7u);
    file.Close();
    EXPECT_EQ(ReadHostFile(Host("C:\\range.bin")), "0156789");
}

TEST_F(QorFileTest, ClosedQueriesOpenTheNamedFileForTheCall) {
    CQorFile missing("C:\\missing.bin");
    char buffer[8] = {};
    // A file that cannot be opened gives 0 or null here, so a size of 0 alone does not tell a
    // missing file from an empty one.
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(missing.Read(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(missing.GetTime(), nullptr);
    CQorFile unnamed;
    EXPECT_EQ(unnamed.GetTime(), nullptr);

    // The temporary stream closes at the end of this statement, so the six bytes are in the file
    // before the queries open it.
    std::ofstream(Host("C:\\") / "present.bin", std::ios::binary) << "abcdef";
    CQorFile present("C:\\present.bin");
    EXPECT_EQ(present.GetSize(), 6u);
    EXPECT_EQ(present.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    const SYSTEMTIME* time = present.GetTime();
    ASSERT_NE(time, nullptr);
    EXPECT_GE(time->wYear, 2000);
    // The queries closed the file again behind themselves.
    EXPECT_FALSE(present.IsOpen());
}

TEST_F(QorFileTest, CloseKeepsTheNameForTheNextOpen) {
    CQorFile file;
    file.SetCreateAlways();
    ASSERT_NE(file.Open("C:\\kept.txt"), nullptr);
    file.Write("first", 5);
    file.Close();
    EXPECT_STREQ(file.GetFileName(), "C:\\kept.txt");
    // The access has to change before the file is opened again: with create-always still set, the
    // open would empty it.
    file.SetReadAccess().SetOpenExisting();
    // A null name stands for the name kept from the first open.
    ASSERT_NE(file.Open(nullptr), nullptr);
    char text[8] = {};
    EXPECT_EQ(file.Read(text, sizeof(text)), 5u);
    EXPECT_EQ(file.Seek(1, FILE_BEGIN), 1u);
    EXPECT_EQ(file.GetPosition(), 1u);
}

TEST_F(QorFileTest, OpeningForWritingMakesTheLastFolderLevel) {
    // The folder behind drive D: must exist first, since opening a file makes no more than one
    // missing level.
    std::filesystem::create_directories(RootFolder() / "drive_d");
    CQorFile file;
    ASSERT_NE(file.Open("D:\\new\\x.dat"), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(Host("D:\\new")));
    file.Close();

    CQorFile deeper;
    // Both "one" and "two" are missing, so the open fails.
    EXPECT_EQ(deeper.Open("D:\\one\\two\\x.dat"), nullptr);
    CQorFile reader;
    reader.SetReadAccess().SetOpenExisting();
    // Opening for reading must not leave a new folder behind.
    EXPECT_EQ(reader.Open("D:\\other\\x.dat"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Host("D:\\other")));
}

TEST_F(QorFileTest, LockKeepsARangeFromOtherOpenersUntilUnlocked) {
    std::ofstream(Host("C:\\") / "shared.bin", std::ios::binary) << "0123456789";
    CQorFile first;
    CQorFile second;
    // Locks belong to the open handle, so two separate opens of one file are needed to see a
    // conflict.
    for (CQorFile* file : {&first, &second}) {
        file->SetReadAccess().SetOpenExisting();
        ASSERT_NE(file->Open("C:\\shared.bin"), nullptr);
    }
    CQorFile closed("C:\\shared.bin");
    struct Step {
        CQorFile* file;
        bool lock;
        DWORD offset;
        DWORD count;
        DWORD error;  // 0: the call succeeds
    };
    // The steps build on each other and must run in this order. The first lock covers bytes 2 to
    // 5, so byte 5 is refused to the second opener while 6 to 9 are free. An unlock must name
    // exactly the range locked, through the same handle: 2+3 fails and 2+4 succeeds, after which
    // byte 5 can be locked.
    const Step steps[] = {
        {&first, true, 2, 4, 0},
        {&second, true, 5, 1, ERROR_LOCK_VIOLATION},
        {&second, true, 6, 4, 0},
        {&first, false, 2, 3, ERROR_NOT_LOCKED},
        {&second, false, 2, 4, ERROR_NOT_LOCKED},
        {&first, false, 2, 4, 0},
        {&second, true, 5, 1, 0},
        {&closed, true, 0, 1, ERROR_INVALID_HANDLE},
        {&closed, false, 0, 1, ERROR_INVALID_HANDLE},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.lock ? "lock " : "unlock ") + std::to_string(step.offset) +
                     "+" + std::to_string(step.count));
        // Cleared so that an error left by the step before is not taken for this one's.
        SetLastError(0);
        const BOOL done = step.lock ? step.file->Lock(step.offset, step.count)
                                    : step.file->Unlock(step.offset, step.count);
        EXPECT_EQ(done != FALSE, step.error == 0);
        EXPECT_EQ(GetLastError(), step.error);
    }
    // Closing gives the locks up.
    EXPECT_FALSE(first.Lock(0, 10));
    // The second opener still holds byte 5 and bytes 6 to 9, which is why the whole range was
    // refused just before.
    second.Close();
    EXPECT_TRUE(first.Lock(0, 10));
}

}  // namespace
