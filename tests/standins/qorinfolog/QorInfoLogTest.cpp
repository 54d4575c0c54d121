// qorinfolog.dll: information handles per module, thread names, the level query with bit 30
// (every level enabled until switched off), lines kept for tests and appended to the library's
// own log file, the headless dialog, and handles it never made refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "QorInfoLog.h"
#include "QorInfoLogTesting.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "windows.h"

using namespace tovex::test;

namespace {

// Each test loads the library in SetUp and frees it in TearDown. Entries are looked up by name
// through Bind, while testing_, obtained from the same module, gives the live handle count, the
// kept lines, the level switches and the dialog count.
class QorInfoLog : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryA(qorinfolog::kLibraryName);
        ASSERT_NE(module_, nullptr);
        testing_ = QorInfoLogTesting::Of(module_);
        ASSERT_NE(testing_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }

    // A missing entry is recorded as a failure, yet null is still returned and the test goes on to
    // call it. The cast passes through void (*)() because compilers that warn about casts between
    // unlike function types accept that one as neutral.
    template <class Proc>
    Proc Bind(const char* name) {
        const FARPROC address = GetProcAddress(module_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(address));
    }

    HMODULE module_ = nullptr;
    QorInfoLogTesting* testing_ = nullptr;
};

TEST_F(QorInfoLog, WritesNamedLinesAtEnabledLevelsToItsFileAndKeepsThem) {
    const auto create = Bind<qorinfolog::CreateInfoHandleProc>("QorInfoCreateInfoHandle");
    const auto write = Bind<qorinfolog::WriteLogProc>("QorInfoWriteLogA");
    const auto setName = Bind<qorinfolog::SetThreadNameProc>("QorInfoSetThreadNameA");
    const auto getName = Bind<qorinfolog::GetThreadNameProc>("QorInfoGetThreadNameA");
    const auto removeName = Bind<qorinfolog::RemoveThreadNameProc>("QorInfoRemoveThreadName");
    const auto registerModule = Bind<qorinfolog::RegisterModuleProc>("QorInfoRegisterModuleA");
    const auto release = Bind<qorinfolog::ReleaseInfoHandleProc>("QorInfoReleaseInfoHandle");

    HQORINFO info = create(module_);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(testing_->LiveHandles(), 1);
    // Thread 0 means the calling thread: the name set here is read back under
    // GetCurrentThreadId(), with a length of 4 that leaves the terminator out.
    ASSERT_TRUE(setName(info, "MAIN", 0));
    char name[16] = {};
    EXPECT_EQ(getName(info, GetCurrentThreadId(), name, sizeof name), 4u);
    EXPECT_STREQ(name, "MAIN");

    // The level query: every level enabled until one is switched off; a query writes nothing.
    for (DWORD level = 1; level <= 5; ++level)
        EXPECT_TRUE(write(info, nullptr, level | kQorInfoLevelQuery)) << level;
    testing_->SetLevelEnabled(4, false);
    EXPECT_FALSE(write(info, nullptr, 4 | kQorInfoLevelQuery));
    EXPECT_FALSE(write(info, nullptr, 1));  // no text and no query bit: nothing to do
    // The refused text must not be kept either, or the count of two lines further down would be
    // three.
    EXPECT_FALSE(write(info, "quiet", 4));

    EXPECT_TRUE(write(info, "first line", 1));
    // The module is renamed and the thread name dropped between two writes on one handle, so the
    // second line shows both changes while the first keeps what held when it was written.
    ASSERT_TRUE(registerModule(info, "Scanner"));
    ASSERT_TRUE(removeName(info, 0));
    EXPECT_TRUE(write(info, "second line", 3));
    const auto lines = testing_->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].module, "qorinfolog.dll");
    EXPECT_EQ(lines[0].thread, "MAIN");
    EXPECT_EQ(lines[0].level, 1u);
    EXPECT_EQ(lines[0].text, "first line");
    EXPECT_EQ(lines[1].module, "Scanner");
    // Without a name the thread appears as its decimal id.
    EXPECT_EQ(lines[1].thread, std::to_string(GetCurrentThreadId()));
    EXPECT_EQ(lines[1].level, 3u);

    char path[MAX_PATH] = {};
    const DWORD length =
        Bind<qorinfolog::GetLogPathProc>("QorInfoGetLogPathA")(info, path, sizeof path);
    ASSERT_GT(length, 0u);
    const auto file = tovex::platform::HostPath(path);
    ASSERT_TRUE(file);
    std::stringstream text;
    text << std::ifstream(*file).rdbuf();
    EXPECT_NE(text.str().find("[qorinfolog.dll] [MAIN] L1 first line\r\n"), std::string::npos)
        << text.str();
    // The thread id differs from run to run, so the search stops at its opening bracket.
    EXPECT_NE(text.str().find("[Scanner] ["), std::string::npos) << text.str();

    EXPECT_TRUE(release(info));
    EXPECT_EQ(testing_->LiveHandles(), 0);
}

TEST_F(QorInfoLog, HandlesItDidNotMakeAreRefusedAndTheDialogIsHeadless) {
    // The address of a local variable is not null and can be read, so refusing it takes more than
    // a null test.
    int notAHandle = 0;
    const auto write = Bind<qorinfolog::WriteLogProc>("QorInfoWriteLogA");
    EXPECT_FALSE(write(&notAHandle, "text", 1));
    EXPECT_FALSE(write(nullptr, nullptr, 1 | kQorInfoLevelQuery));
    EXPECT_FALSE(Bind<qorinfolog::SetThreadNameProc>("QorInfoSetThreadNameA")(&notAHandle, "X", 0));
    EXPECT_FALSE(Bind<qorinfolog::ReleaseInfoHandleProc>("QorInfoReleaseInfoHandle")(&notAHandle));
    EXPECT_TRUE(testing_->Lines().empty());

    EXPECT_EQ(Bind<qorinfolog::ShowDialogProc>("QorInfoShowDialog")(nullptr, nullptr), IDOK);
    EXPECT_EQ(testing_->DialogsShown(), 1);
}

}  // namespace
