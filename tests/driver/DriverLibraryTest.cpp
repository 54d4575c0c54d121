// The driver library as an application uses it: Tovex.pxn is loaded by name, ZirAdar is found
// by name, driver objects are opened and closed, messages are exchanged with the dispatcher,
// failures come back as packed ISIS codes, and texts pass the run-time module's translation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "IsisHandleBlock.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"

namespace {

class DriverLibrary : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        HMODULE library = LoadLibraryA("Tovex.pxn");
        ASSERT_NE(library, nullptr) << "error " << GetLastError();
        zirAdar_ = reinterpret_cast<PIXMSGFUNC>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "ZirAdar")));
        ASSERT_NE(zirAdar_, nullptr);
    }
    PIXHANDLE Open() {
        IsisModuleLink opener = {};
        EXPECT_EQ(zirAdar_(nullptr, 0x510, 0, reinterpret_cast<LONG_PTR>(&opener)), 0);
        return opener.moduleHandle;
    }

    PIXMSGFUNC zirAdar_ = nullptr;
};

TEST_F(DriverLibrary, OpensAndClosesIndependentInstances) {
    PIXHANDLE first = Open();
    PIXHANDLE second = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(zirAdar_(second, 0x530, 0, 0), 0);
    EXPECT_EQ(zirAdar_(second, 0x200, 7, 0), PIX_ERR_PARAM);  // closed: refused
    EXPECT_EQ(zirAdar_(first, 0x200, 7, 0), 0);
    EXPECT_EQ(zirAdar_(first, 0x530, 0, 0), 0);
}

// The library's driver is the maker's model class: its strings name the Varkon Tovex.
TEST_F(DriverLibrary, OpensTheMakersModelClass) {
    PIXHANDLE handle = Open();
    char text[256] = {};
    ASSERT_EQ(zirAdar_(handle, 0x220, 150, reinterpret_cast<LONG_PTR>(text)), 0);
    EXPECT_STREQ(text, "Varkon Tovex");
    ASSERT_EQ(zirAdar_(handle, 0x220, 129, reinterpret_cast<LONG_PTR>(text)), 0);
    EXPECT_STREQ(text, "Varkon Tovex Driver");
    EXPECT_EQ(zirAdar_(handle, 0x530, 0, 0), 0);
}

TEST_F(DriverLibrary, NullHandleIsIgnored) {
    EXPECT_EQ(zirAdar_(nullptr, 0x200, 7, 0), 0);
    EXPECT_EQ(zirAdar_(nullptr, 0x310, 0x0100, 0), 0);
}

TEST_F(DriverLibrary, FailuresComeBackPackedWithTheSetErrorCode) {
    PIXHANDLE handle = Open();
    LONG value = 0;
    ASSERT_EQ(zirAdar_(handle, 0x200, 7, 0), 0);
    // The test driver has no tag 0x0100: -4502 (0xEE6A) packed with set-error 7.
    EXPECT_EQ(
        static_cast<DWORD>(zirAdar_(handle, 0x310, 0x0100, reinterpret_cast<LONG_PTR>(&value))),
        0xEE6A0007u);
    EXPECT_EQ(zirAdar_(handle, 0x530, 0, 0), 0);
}

TEST_F(DriverLibrary, TextsPassTheLocalisationFile) {
    const auto file = tovex::platform::HostPath("C:\\Windows\\Tovex.loc");
    ASSERT_TRUE(file.has_value());
    std::filesystem::create_directories(file->parent_path());
    std::ofstream(*file) << "; test translations\r\n"
                         << "No page was found in the feeder.\tKeine Seite im Einzug.\r\n";
    PIXHANDLE handle = Open();
    char text[256] = {};
    ASSERT_EQ(zirAdar_(handle, 0x220, -4401, reinterpret_cast<LONG_PTR>(text)), 0);
    EXPECT_STREQ(text, "Keine Seite im Einzug.");
    // A text the file does not list stays English.
    ASSERT_EQ(zirAdar_(handle, 0x220, -4500, reinterpret_cast<LONG_PTR>(text)), 0);
    EXPECT_STREQ(text, "Not enough memory.");
    EXPECT_EQ(zirAdar_(handle, 0x530, 0, 0), 0);
}

}  // namespace
