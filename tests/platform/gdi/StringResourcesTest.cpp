// Strings from a module's string table: LoadStringA finds an id in its block of 16, copies it
// in the ANSI code page, cuts it to the buffer and ends it with a zero; an id without a string,
// a block that is not there and a block cut short answer 0 with an empty buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TemporaryMachine.h"
#include "windows.h"

namespace {

class StringResources : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        SetEnvironment("TOVEX_LIBRARY_PATH",
                       std::filesystem::path(TOVEX_PLATFORM_FIXTURES).string());
        library_ = LoadLibraryA("Fixture.dll");
        ASSERT_NE(library_, nullptr);
    }

    void TearDown() override {
        if (library_ != nullptr)
            FreeLibrary(library_);
        MachineTest::TearDown();
    }

    HMODULE library_ = nullptr;
};

TEST_F(StringResources, AStringIsCopiedInTheAnsiCodePage) {
    struct Row {
        UINT id;
        int size;
        int length;
        std::string text;
    };
    const Row rows[] = {
        {1, 16, 4, "Scan"}, {2, 16, 4, "Caf\xE9"},    {3, 16, 1, "?"},  // not in the code page
        {1, 3, 2, "Sc"},  // cut to the buffer, ended with a zero
        {1, 1, 0, ""},    // room for the zero only
        {0, 16, 0, ""},   // an id without a string
        {4, 16, 0, ""},   // likewise, after the last string of its block
        {17, 16, 0, ""},  // a block that is not there
        {32, 16, 0, ""},  // a block cut short: not read beyond its end
        {33, 16, 0, ""},    {0x10001, 16, 4, "Scan"},  // only the low 16 bits name the string
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        SCOPED_TRACE(row.size);
        char buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(LoadStringA(library_, row.id, buffer, row.size), row.length);
        EXPECT_EQ(std::string(buffer), row.text);
    }
}

TEST_F(StringResources, AMissingBlockSaysSoAndABufferIsNeeded) {
    char buffer[8] = "x";
    SetLastError(0);
    EXPECT_EQ(LoadStringA(library_, 17, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadStringA(library_, 1, nullptr, 8), 0);
    EXPECT_EQ(LoadStringA(library_, 1, buffer, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
