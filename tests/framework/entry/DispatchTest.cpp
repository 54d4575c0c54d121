// The entry point and the dispatcher, driven through ZirAdar as an application drives them:
// instances and their handles, refused handles, the pass-on rule to the next module, packed
// error results, the restricted handle state, tag enumeration and bounded text answers.
#include <cstring>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "runtime/IsisRuntime.h"
#include "tags/SDKTagLongC.h"
#include "ZirAdar.h"

namespace {

// A next module that records what reaches it and answers with a chosen value.
struct NextModule {
    // Holds the message number as it arrives, after the dispatcher has worked on it, so a test can
    // compare it with the number it sent.
    struct Call {
        DWORD message;
        LONG_PTR parameter1;
        LONG_PTR parameter2;
    };
    // The log and the answer are static because Receive is a plain function called through the
    // link record and has no object of its own. They outlive a test, so SetUp empties them.
    static std::vector<Call> calls;
    static LONG answer;
    // Its address goes into the link record given to PIX_DRV_SETNEXT. It ignores the handle it is
    // called with and returns the chosen answer, so a nonzero answer coming out of ZirAdar shows
    // that the next module's result was handed back.
    static LONG Receive(PIXHANDLE, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        calls.push_back({message, parameter1, parameter2});
        return answer;
    }
};
std::vector<NextModule::Call> NextModule::calls;
LONG NextModule::answer = 0;

// Only its address matters: it stands in as the next module's handle, and as a recognisable
// non-null value in a record that a failed open must leave alone.
int moduleHandleMarker = 0;

class Dispatch : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        // These switches are static members of the driver class, so a failure arranged by one test
        // would carry over into the next without this reset.
        FixtureDriver::aboutDialogThrows = 0;
        FixtureDriver::pageLoadedThrows = 0;
        FixtureDriver::factoryFails = false;
        NextModule::calls.clear();
        NextModule::answer = 0;
    }
    // Opens an instance through the null handle and takes the new handle from the record that
    // parameter 2 points to. The record starts zeroed, so an open that fills in nothing gives
    // null. Each test closes its handles itself with PIX_DRV_EDRIVER.
    PIXHANDLE Open() {
        IsisModuleLink opener = {};
        EXPECT_EQ(ZirAdar(nullptr, PIX_DRV_NDRIVER, 0, reinterpret_cast<LONG_PTR>(&opener)), 0);
        return opener.moduleHandle;
    }
    // Reads the handle block directly, past the checks ZirAdar makes, so the handle must still be
    // open. The downcast is unchecked and holds because the instances opened here are made as
    // FixtureDriver.
    static FixtureDriver* DriverOf(PIXHANDLE handle) {
        return static_cast<FixtureDriver*>(static_cast<IsisHandleBlock*>(handle)->driver);
    }
    // A failed ASSERT here leaves only this helper, not the calling test. The macro needs a void
    // function, which is why Open, which returns a handle, uses EXPECT.
    static void LinkNextModule(PIXHANDLE handle) {
        IsisModuleLink next = {&NextModule::Receive, 0, &moduleHandleMarker, 0};
        ASSERT_EQ(ZirAdar(handle, PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&next), 0), 0);
    }
    // Asks the run-time module itself, by exported name, how often it is open. A missing export
    // gives -1, which no real count can be.
    static LONG RuntimeOpenCount() {
        auto count = reinterpret_cast<LONG (*)()>(reinterpret_cast<void (*)()>(
            GetProcAddress(LoadLibraryA(IsisRuntime::ModuleName), "WrexOpenCount")));
        return count != nullptr ? count() : -1;
    }
};

TEST_F(Dispatch, TwoOpensGiveTwoInstancesAndEachCloseFreesItsOwn) {
    PIXHANDLE first = Open();
    PIXHANDLE second = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // A handle is the address of its own block: a live block carries that address in self and its
    // own size in size.
    const auto* block = static_cast<const IsisHandleBlock*>(first);
    EXPECT_EQ(block->self, block);
    EXPECT_EQ(block->size, sizeof(IsisHandleBlock));
    EXPECT_EQ(ZirAdar(first, PIX_DRV_EDRIVER, 0, 0), 0);
    // The closed handle is refused; the other instance still answers.
    EXPECT_EQ(ZirAdar(first, PIX_DRV_SET_ERROR, 1, 0), PIX_ERR_PARAM);
    // Same message and parameters as the refused call on the closed handle, so the handle alone
    // accounts for the different result.
    EXPECT_EQ(ZirAdar(second, PIX_DRV_SET_ERROR, 1, 0), 0);
    EXPECT_EQ(ZirAdar(second, PIX_DRV_EDRIVER, 0, 0), 0);
}

TEST_F(Dispatch, NullAndForeignHandles) {
    // Large enough for the dispatcher to look at as if it were a block, yet its zeroes match
    // neither the self address nor the size of a live one.
    int notABlock[200] = {};
    EXPECT_EQ(ZirAdar(nullptr, PIX_DRV_SET_ERROR, 7, 0), 0);
    EXPECT_EQ(ZirAdar(nullptr, PIX_DRV_EDRIVER, 0, 0), 0);
    EXPECT_EQ(ZirAdar(notABlock, PIX_DRV_SET_ERROR, 7, 0), PIX_ERR_PARAM);
    EXPECT_EQ(ZirAdar(notABlock, PIX_DRV_EDRIVER, 0, 0), PIX_ERR_PARAM);
    // A refused close must not write into memory that is not a handle block.
    EXPECT_EQ(notABlock[0], 0);
}

TEST_F(Dispatch, FactoryFailureFreesEverythingAndReportsNoMemory) {
    // Compared with the count after the failed open rather than with a fixed number, so the test
    // does not depend on what is already open.
    const LONG before = RuntimeOpenCount();
    FixtureDriver::factoryFails = true;
    IsisModuleLink opener = {nullptr, 0, &moduleHandleMarker, 0};
    EXPECT_EQ(ZirAdar(nullptr, PIX_DRV_NDRIVER, 0, reinterpret_cast<LONG_PTR>(&opener)),
              PIX_ERR_NOMEM);
    // Starting from the marker instead of null shows that the failed open left the field
    // untouched, not merely cleared it.
    EXPECT_EQ(opener.moduleHandle, &moduleHandleMarker);
    EXPECT_EQ(RuntimeOpenCount(), before);
}

TEST_F(Dispatch, ThrownErrorComesBackPackedWithTheSetErrorCode) {
    PIXHANDLE handle = Open();
    struct Case {
        LONG thrown;
        LONG_PTR setError;
        DWORD expected;
    };
    // Packing moves the low word of the error up and puts the low word of the set-error code
    // beneath it. PIX_ERR_NOMEM is -4500, or 0xFFFFEE6C, so with 7 it gives 0xEE6C0007; of 0x12345
    // only 0x2345 fits. In the last row a second packing would show as a changed low word, 7 in
    // place of 5.
    const Case cases[] = {
        {PIX_ERR_NOMEM, 7, 0xEE6C0007u},
        {PIX_ERR_NOMEM, 0, 0xEE6C0000u},
        {PIX_ERR_CANCEL, 0x12345, 0xEE522345u},
        {static_cast<LONG>(0xEE6C0005u), 7, 0xEE6C0005u},  // already packed: unchanged
    };
    for (const Case& c : cases) {
        // The set-error code stays with the instance between messages, so each case sets its own
        // before the dialog throws.
        ZirAdar(handle, PIX_DRV_SET_ERROR, c.setError, 0);
        FixtureDriver::aboutDialogThrows = c.thrown;
        EXPECT_EQ(static_cast<DWORD>(ZirAdar(handle, PIX_DRV_ABOUT_DIALOG, 0, 0)), c.expected);
    }
    ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0);
}

TEST_F(Dispatch, UnservedMessagesPassToTheNextModule) {
    PIXHANDLE handle = Open();
    EXPECT_EQ(ZirAdar(handle, 0x1345, 11, 22), 0);  // no next module yet
    LinkNextModule(handle);
    NextModule::answer = 99;
    // The high bits are dropped on the way: 0xABCD1345 arrives as 0x345, while both parameters
    // arrive whole.
    EXPECT_EQ(ZirAdar(handle, 0xABCD1345, 11, 22), 99);
    ASSERT_EQ(NextModule::calls.size(), 1u);
    EXPECT_EQ(NextModule::calls[0].message, 0x345u);
    EXPECT_EQ(NextModule::calls[0].parameter1, 11);
    EXPECT_EQ(NextModule::calls[0].parameter2, 22);
    ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0);
}

TEST_F(Dispatch, SetMessagesOfDriverOnlyTagsAreNotPassedOn) {
    PIXHANDLE handle = Open();
    LinkNextModule(handle);
    NextModule::answer = 5;
    struct Case {
        WORD message;
        WORD tag;
        LONG result;
        size_t calls;
    };
    // The rows sit on both sides of the range's edges: 0x0700 and 0x076A stop at the driver with
    // result 0, while 0x06FF and 0x076B go on and bring back the next module's 5.
    const Case cases[] = {
        {PIX_TAG_SET_LONG, 0x0700, 0, 0},     {PIX_TAG_SET_LONG, 0x076A, 0, 0},
        {PIX_TAG_SET_ASCII, 0x0701, 0, 0},    {PIX_TAG_SET_LONG, 0x0500, 5, 1},
        {PIX_TAG_SET_RATIONAL, 0x076B, 5, 1}, {PIX_TAG_SET_LENGTH, 0x06FF, 5, 1},
    };
    for (const Case& c : cases) {
        NextModule::calls.clear();
        // The tag is in the low word and an index, here 3, in the high word. For tag 0x0500 the
        // next module must see 0x30500, index included.
        const LONG_PTR parameter1 = (3 << 16) | c.tag;
        EXPECT_EQ(ZirAdar(handle, c.message, parameter1, 77), c.result) << std::hex << c.tag;
        ASSERT_EQ(NextModule::calls.size(), c.calls);
        if (c.calls == 1) {
            EXPECT_EQ(NextModule::calls[0].message, c.message);
            EXPECT_EQ(NextModule::calls[0].parameter1, parameter1);
        }
    }
    ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0);
}

TEST_F(Dispatch, RestrictedHandleLetsOnlyTheListedMessagesThrough) {
    PIXHANDLE handle = Open();
    // Has to come before the restriction, because PIX_DRV_SET_ERROR is itself refused afterwards.
    // The 3 then forms the low word of the refusal.
    ZirAdar(handle, PIX_DRV_SET_ERROR, 3, 0);
    static_cast<IsisHandleBlock*>(handle)->handleState = PIX_HANDLE_STATE_RESTRICTED;
    const DWORD refused = static_cast<DWORD>(PackIsisCode(PIX_ERR_RESTRICTED, 3));
    char text[256] = {};
    const struct {
        WORD message;
        LONG_PTR parameter2;
        bool allowed;
    } cases[] = {
        {PIX_DRV_GET_STRING, reinterpret_cast<LONG_PTR>(text), true},
        {PIX_DRV_EXTRADRIVER, 0, true},
        {PIX_DRV_EXTRASTACK, 0, true},
        {PIX_DRV_EXTRAPAGE, 0, true},
        {PIX_DRV_EXTRAZONE, 0, true},
        {PIX_DRV_SET_ERROR, 0, false},
        {PIX_DRV_ABOUT_DIALOG, 0, false},
        {PIX_TAG_SET_LONG, 0, false},
        {0x1345, 0, false},
    };
    for (const auto& c : cases) {
        const LONG result = ZirAdar(handle, c.message, 0, c.parameter2);
        // Only the refusal code is looked for; an allowed message may return any other result, an
        // error of its own included.
        EXPECT_EQ(static_cast<DWORD>(result) == refused, !c.allowed) << std::hex << c.message;
    }
    // Closing must still work in the restricted state, or the instance could not be freed.
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0), 0);
}

TEST_F(Dispatch, TagIdsAreEnumeratedByIndex) {
    PIXHANDLE handle = Open();
    // A tag with ID 0 has only a name. It is registered between the other two to show that it
    // takes up no index in the enumeration.
    FixtureTag named(0, "NameOnly");
    FixtureTag first(0x0100, "ImageWidth");
    FixtureTag second(0x011A, "XResolution");
    for (FixtureTag* tag : {&first, &named, &second}) {
        DriverOf(handle)->Register(tag);
    }
    // The ID list is rebuilt after registering, before the enumeration is queried.
    DriverOf(handle)->RefreshTagIds();
    LONG value = 0;
    ASSERT_EQ(ZirAdar(handle, PIX_TAG_GET_LENGTH, 0, reinterpret_cast<LONG_PTR>(&value)), 0);
    EXPECT_EQ(value, 2);
    const struct {
        LONG_PTR index;
        LONG id;
    } cases[] = {{0, 0x0100}, {1, 0x011A}};
    for (const auto& c : cases) {
        // Tag 0 in the low word asks for the ID list and the high word is the index, so 1 << 16
        // gives 0x011A. Index 2 equals the count and is already past the end.
        ASSERT_EQ(
            ZirAdar(handle, PIX_TAG_GET_LONG, c.index << 16, reinterpret_cast<LONG_PTR>(&value)),
            0);
        EXPECT_EQ(value, c.id);
    }
    EXPECT_EQ(static_cast<DWORD>(
                  ZirAdar(handle, PIX_TAG_GET_LONG, 2 << 16, reinterpret_cast<LONG_PTR>(&value))),
              0xEE6B0000u);
    // A tag the driver does not have: -4502, packed.
    EXPECT_EQ(static_cast<DWORD>(ZirAdar(handle, PIX_TAG_GET_RATIONAL, 0x0999,
                                         reinterpret_cast<LONG_PTR>(&value))),
              0xEE6A0000u);
    // Tag 0 here means every registered tag: the three counters add up to 3, so the tag without an
    // ID is reset too.
    ZirAdar(handle, PIX_TAG_SET_DEFAULT, 0, 0);
    EXPECT_EQ(first.defaults + named.defaults + second.defaults, 3);
    ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0);
}

TEST_F(Dispatch, GetStringGivesTheDriversTextWithinTheBuffer) {
    PIXHANDLE handle = Open();
    const struct {
        LONG id;
        const char* text;
    } cases[] = {
        {PIX_ERR_NOPAGE, "No page was found in the feeder."},
        {static_cast<LONG>(0xEE6C0000u), "Not enough memory."},
        {PIX_ERR_PARAM, "Invalid parameter."},  // no driver text: the run-time's
    };
    for (const auto& c : cases) {
        char text[SDKDriverBaseC::StringBufferSize] = "unchanged";
        ASSERT_EQ(ZirAdar(handle, PIX_DRV_GET_STRING, c.id, reinterpret_cast<LONG_PTR>(text)), 0);
        EXPECT_STREQ(text, c.text);
    }
    // A code with no text anywhere leaves the caller's text as it was.
    char text[SDKDriverBaseC::StringBufferSize] = "unchanged";
    // The result is not checked, only that the buffer keeps its text.
    ZirAdar(handle, PIX_DRV_GET_STRING, -4999, reinterpret_cast<LONG_PTR>(text));
    EXPECT_STREQ(text, "unchanged");
    ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0);
}

TEST_F(Dispatch, ExtendedErrorFallsBackToTheErrorText) {
    PIXHANDLE handle = Open();
    char text[SDKDriverBaseC::StringBufferSize] = "old";
    ASSERT_EQ(ZirAdar(handle, PIX_DRV_GET_EXTENDED_ERROR, PIX_ERR_CANCEL,
                      reinterpret_cast<LONG_PTR>(text)),
              0);
    EXPECT_STREQ(text, "User cancelled operation.");
    // The length is the return value itself, not written through parameter 2.
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_GET_EXTENDED_ERROR_LENGTH, 0, 0), 8192);
    ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0);
}

// A failed page-loaded check comes back packed with the handle block's extended error code,
// whatever the set-error code, and leaves the caller's answer word as it was.
TEST_F(Dispatch, PageLoadedFailureIsPackedWithTheExtendedError) {
    PIXHANDLE handle = Open();
    struct FeederTag : SDKTagLongC {
        using SDKTagLongC::SDKTagLongC;
        WORD GetTagID() override { return 0x0503; }
        const char* GetName() override { return "Feeder"; }
    } feederTag(DriverOf(handle));
    DriverOf(handle)->Register(&feederTag);
    DriverOf(handle)->RefreshTagIds();
    feederTag.Initialize();
    feederTag.SetLong(0, 1);
    struct Case {
        LONG thrown;
        LONG_PTR setError;
        WORD extendedError;
        DWORD expected;
    };
    // The low word comes from the block's extended error: with set-error 7 and extended error 0x55
    // the result ends in 0055, and with extended error 0 it ends in 0000 although set-error is
    // still 7.
    const Case cases[] = {
        {PIX_ERR_NOTREADY, 0, 0, 0xEED00000u},
        {PIX_ERR_NOTREADY, 7, 0x55, 0xEED00055u},
        {PIX_ERR_CANCEL, 7, 0, 0xEE520000u},
        {static_cast<LONG>(0xEE6C0005u), 7, 0x55, 0xEE6C0005u},  // already packed: unchanged
    };
    auto* block = static_cast<IsisHandleBlock*>(handle);
    for (const Case& c : cases) {
        ZirAdar(handle, PIX_DRV_SET_ERROR, c.setError, 0);
        block->extendedError = c.extendedError;
        FixtureDriver::pageLoadedThrows = c.thrown;
        // A value the check would not leave by chance, so any write on the failing path shows.
        LONG answer = 0x1234;
        EXPECT_EQ(static_cast<DWORD>(
                      ZirAdar(handle, PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&answer))),
                  c.expected)
            << std::hex << c.thrown;
        EXPECT_EQ(answer, 0x1234);
    }
    // A check that succeeds answers through the caller's word.
    FixtureDriver::pageLoadedThrows = 0;
    LONG answer = 0;
    // The block still holds 0x55 and set-error 7 from the last row, yet a success returns plain 0.
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_STACK, 1, reinterpret_cast<LONG_PTR>(&answer)), 0);
    EXPECT_EQ(answer, 2);
    ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0);
}

// The dialog messages run with UseOldAffects at 0 and give it back its value afterwards, also
// when the dialog is not offered yet.
TEST_F(Dispatch, DialogsKeepUseOldAffects) {
    PIXHANDLE handle = Open();
    FixtureDriver* driver = DriverOf(handle);
    struct UseOldAffectsTag : SDKTagLongC {
        using SDKTagLongC::SDKTagLongC;
        WORD GetTagID() override { return 5374; }
        const char* GetName() override { return "UseOldAffects"; }
    } useOldAffects(driver);
    driver->Register(&useOldAffects);
    driver->RefreshTagIds();
    useOldAffects.Initialize();
    // Set to 1 so that a dialog message that lowers it to 0 and does not restore it is caught
    // after that very message.
    useOldAffects.SetLong(0, 1);
    driver->watchedTag = &useOldAffects;

    const DWORD notOffered = 0xEEAF0000u;
    const struct {
        DWORD message;
        DWORD expected;
    } cases[] = {
        {PIX_DRV_SET_MORE, 0},
        {PIX_DRV_SET_DIALOG, notOffered},
        {PIX_DRV_EXTENDED_DIALOG, notOffered},
        {PIX_DRV_WIA_DIALOG, notOffered},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<DWORD>(ZirAdar(handle, c.message, 0, 0)), c.expected)
            << std::hex << c.message;
        // Checked after refused dialogs as well, so the value must be restored on the error path
        // too.
        EXPECT_EQ(useOldAffects.GetLong(0), 1) << std::hex << c.message;
    }
    EXPECT_EQ(driver->seenInDialog, 0);
    ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0);
}

}  // namespace
