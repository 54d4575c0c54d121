// The driver object's parts: the tag list look-ups, the counted device lock, the bounded text
// copy and the module base name.
#include <string>

#include "FrameworkTestSupport.h"
#include "runtime/ModuleBaseName.h"
#include "runtime/KitText.h"

namespace {

class CountingDevice : public SDKDevC {
public:
    void DoLockDevice() override { ++locks; }
    void DoUnlockDevice() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
};

using DriverParts = FreshRoot;

TEST_F(DriverParts, TagLookUpsByIdAndName) {
    FixtureDriver driver;
    FixtureTag window(1690, "Window");
    FixtureTag twin(1690, "WindowTwin");
    FixtureTag named(0, "Config_1");
    for (FixtureTag* tag : {&window, &twin, &named}) {
        driver.Register(tag);
    }
    driver.RefreshTagIds();
    EXPECT_EQ(driver.GetTag(1690), &window);            // the first of two with one id
    EXPECT_EQ(driver.GetTag(0x10000 | 1690), &window);  // only the low half counts
    EXPECT_EQ(driver.FindTag(1690), &window);
    EXPECT_EQ(driver.FindTagByName("window"), &window);
    EXPECT_EQ(driver.GetTagByName("CONFIG_1"), &named);
    EXPECT_EQ(driver.FindTag(4711), nullptr);
    EXPECT_EQ(driver.FindTagByName("missing"), nullptr);
    for (auto lookUp : {+[](FixtureDriver& d) { d.GetTag(4711); },
                        +[](FixtureDriver& d) { d.GetTagByName("missing"); }}) {
        try {
            lookUp(driver);
            ADD_FAILURE() << "a missing tag must throw";
        } catch (LONG code) {
            EXPECT_EQ(code, PIX_ERR_NOTAG);
        }
    }
    // After a failed look-up the remembered index still finds the right tag.
    EXPECT_EQ(driver.GetTag(1690), &window);
}

TEST_F(DriverParts, DeviceLockCountsHoldersAndRefusesAnUnheldUnlock) {
    CountingDevice device;
    device.LockDevice();
    device.LockDevice();
    EXPECT_EQ(device.LockCount(), 2);
    EXPECT_EQ(device.locks, 2);
    device.UnlockDevice();
    EXPECT_EQ(device.unlocks, 0);  // one holder is left
    device.UnlockDevice();
    EXPECT_EQ(device.unlocks, 1);
    try {
        device.UnlockDevice();
        ADD_FAILURE() << "unlocking a free device must throw";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_UNLOCK);
    }
    // The refused unlock leaves the count at 0, so the next lock is counted right.
    EXPECT_EQ(device.LockCount(), 0);
    device.LockDevice();
    EXPECT_EQ(device.LockCount(), 1);
    device.UnlockDevice();
}

TEST(TextCopy, CopiesWholeOrCutsToTheSize) {
    const struct {
        const char* text;
        DWORD size;
        const char* expected;
    } cases[] = {
        {"1234567", 8, "1234567"},
        {"1234567", 5, "1234"},
        {"1234567", 1, ""},
        {"1234567", 2, "1"},
        {"", 4, ""},
    };
    for (const auto& c : cases) {
        char buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        SDKStrCopyN(buffer, c.text, c.size);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the size";
    }
}

TEST(ModuleBaseName, IsTheFileNameCutAtTheFirstDot) {
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"C:\\x\\Tovex.pxn", "Tovex"}, {"a.b.c", "a"},     {"D:Tovex.pxn", "Tovex"},
        {"C:\\dir.d\\File", "File"},   {"plain", "plain"},
    };
    for (const auto& c : cases) {
        char base[MAX_PATH] = {};
        SDKBaseNameOfPath(c.path, base, sizeof base);
        EXPECT_STREQ(base, c.base);
    }
}

}  // namespace
