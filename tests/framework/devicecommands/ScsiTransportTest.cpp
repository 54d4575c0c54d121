// The SCSI transport without an ASPI library (as installed in production): it stays idle (no
// adapters, a walk with nothing after the optional simulated entry, no match), opens address
// names of the exact form only, refuses commands it cannot carry, and maps request and target
// status values to ISIS codes.
#include <cstring>
#include <string>

#include "FrameworkTestSupport.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "devicecommands/SDKScsiC.h"
#include "tovex/ui_testing.h"

namespace {

// These tests run SDKScsiC in a root into which no ASPI library is copied, so commands have no
// adapter to go to. What remains testable is the transport's own logic: its walk, the parsing of
// address names, the simulated device and the mapping of status values. The mapping is reached by
// handing hand-filled request blocks straight to CheckError. Thrown turns a thrown LONG into a
// value, with 0 for no exception, and TearDown resets the interface state so that keys pressed in
// one test don't reach the next.
class ScsiTransport : public FreshRoot {
protected:
    void TearDown() override { tovex::platform::ResetUserInterface(); }

    static LONG Thrown(const std::function<void()>& action) {
        try {
            action();
        } catch (LONG code) {
            return code;
        }
        return 0;
    }
};

TEST_F(ScsiTransport, WithoutTheLibraryItStaysIdle) {
    SDKScsiC transport;
    transport.Initialize(0);
    EXPECT_FALSE(transport.IsAspiAvailable());
    EXPECT_EQ(transport.GetAdapterCount(), 0);
    // Without a library no alignment is needed; with one whose adapters report zero masks the
    // answer is 16.
    EXPECT_EQ(transport.GetAlignment(), 1);
    EXPECT_EQ(transport.GetSenseLength(), 14);
    EXPECT_EQ(transport.GetAspiVersion(), 0);
    transport.IterateBegin();
    // IterateBegin selects the simulated device, and the walk that finds nothing clears it again.
    EXPECT_TRUE(transport.IsSimulated());
    char name[SDKDevC::IterateBufferSize] = {};
    char description[SDKDevC::IterateBufferSize] = {};
    EXPECT_FALSE(transport.IterateNext(name, description));
    EXPECT_FALSE(transport.IsSimulated());
    EXPECT_FALSE(transport.Match("12", "1", 1));
    EXPECT_FALSE(transport.SetTransferBufferSize(0));

    // Opening a well-formed name succeeds even without a library; the refusal comes with the first
    // command.
    transport.Open("SCSI 3");
    BYTE cdb[6] = {0x00};
    EXPECT_EQ(Thrown([&] { transport.ExecuteRaw(cdb, 6); }), PIX_ERR_DEVICE_OPEN);
}

TEST_F(ScsiTransport, ShiftAndControlOfferTheSimulatedDeviceFirst) {
    SDKScsiC transport;
    transport.Initialize(0);
    // Both keys are down before the walk begins, and nothing but the simulated entry follows.
    tovex::platform::SetKeyPressed(VK_SHIFT, true);
    tovex::platform::SetKeyPressed(VK_CONTROL, true);
    transport.IterateBegin();
    char name[SDKDevC::IterateBufferSize] = {};
    char description[SDKDevC::IterateBufferSize] = {};
    ASSERT_TRUE(transport.IterateNext(name, description));
    EXPECT_STREQ(name, "None");
    EXPECT_STREQ(description, "Simulated Connection");
    EXPECT_FALSE(transport.IterateNext(name, description));
}

// The form is "SCSI ", an optional adapter with a dash, the target, and an optional colon with the
// unit. "SCSI 1-3:2" is adapter 1, target 3, unit 2, and left-out parts are 0. Lower case, a
// missing or doubled blank, trailing characters, a dash or colon without its number and a number
// out of range are refused.
TEST_F(ScsiTransport, OpensAddressNamesOfTheExactForm) {
    const struct {
        const char* name;
        LONG thrown;
        int adapter = 0, target = 0, lun = 0;
    } cases[] = {
        {"SCSI 3", 0, 0, 3, 0},       {"SCSI 1-3:2", 0, 1, 3, 2},  {"SCSI 1-4", 0, 1, 4, 0},
        {"SCSI 5:7", 0, 0, 5, 7},     {"scsi 3", PIX_ERR_PARAM},   {"SCSI3", PIX_ERR_PARAM},
        {"SCSI  3", PIX_ERR_PARAM},   {"SCSI 3x", PIX_ERR_PARAM},  {"SCSI 1-", PIX_ERR_PARAM},
        {"SCSI 1-3:", PIX_ERR_PARAM}, {"SCSI 999", PIX_ERR_PARAM}, {"", PIX_ERR_PARAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDKScsiC transport;
        transport.Initialize(0);
        EXPECT_EQ(Thrown([&] { transport.Open(c.name); }), c.thrown);
        // A refused name leaves no address worth checking.
        if (c.thrown != 0)
            continue;
        EXPECT_FALSE(transport.IsSimulated());
        EXPECT_EQ(transport.GetHostAdapter(), c.adapter);
        EXPECT_EQ(transport.GetTarget(), c.target);
        EXPECT_EQ(transport.GetLun(), c.lun);
    }
    SDKScsiC transport;
    // Unlike the address names, the simulated device's name is accepted in lower case, and here
    // without Initialize.
    transport.Open("none");
    EXPECT_TRUE(transport.IsSimulated());
    BYTE cdb[6] = {0x12};
    BYTE data[8];
    // The fill value makes sure that the zeros checked below were written by the read.
    std::memset(data, 0xAB, sizeof data);
    transport.ReadRaw(cdb, data, sizeof data);
    for (BYTE byte : data)
        EXPECT_EQ(byte, 0);
}

// The request status is judged first; a completed request can still fail through the adapter or
// target status. Adapter status 0x11 gives the check-sense code although the target reports good,
// and a target status without a code of its own, such as 0x28, ends there too.
TEST_F(ScsiTransport, StatusValuesMapToCodes) {
    const struct {
        BYTE status, adapterStatus, targetStatus;
        LONG thrown;
    } cases[] = {
        {SS_COMP, 0, STATUS_GOOD, 0},
        {SS_PENDING, 0, 0, PIX_ERR_COMMAND_PENDING},
        {SS_ABORTED, 0, 0, PIX_ERR_COMMAND_ABORTED},
        {SS_INVALID_CMD, 0, 0, PIX_ERR_INVALID_COMMAND},
        {SS_INVALID_HA, 0, 0, PIX_ERR_INVALID_HOST_ADAPTER},
        {SS_NO_DEVICE, 0, 0, PIX_ERR_NO_DEVICE},
        {SS_ERR, 0, 0, PIX_ERR_CHECK_SENSE},
        {SS_ABORT_FAIL, 0, 0, PIX_ERR_CHECK_SENSE},
        {SS_COMP, 0x11, STATUS_GOOD, PIX_ERR_CHECK_SENSE},
        {SS_COMP, 0, STATUS_CHKCOND, PIX_ERR_CHECK_SENSE},
        {SS_COMP, 0, STATUS_BUSY, PIX_ERR_DEVICE_OPEN},
        {SS_COMP, 0, STATUS_RESCONF, PIX_ERR_RESERVATION_CONFLICT},
        {SS_COMP, 0, 0x28, PIX_ERR_CHECK_SENSE},
    };
    SDKScsiC transport;
    for (const auto& c : cases) {
        // A new zeroed block for each case keeps values from the previous one out of the result.
        AspiRequestBlock block{};
        block.exec.header.SRB_Status = c.status;
        block.exec.SRB_HaStat = c.adapterStatus;
        block.exec.SRB_TargStat = c.targetStatus;
        EXPECT_EQ(Thrown([&] { transport.CheckError(0, &block); }), c.thrown)
            << static_cast<int>(c.status) << "/" << static_cast<int>(c.targetStatus);
    }
    // Without a block only the passed code counts: a negative one is thrown and 0 is returned.
    EXPECT_EQ(Thrown([&] { transport.CheckError(PIX_ERR_PARAM, nullptr); }), PIX_ERR_PARAM);
    EXPECT_EQ(transport.CheckError(0, nullptr), 0);
}

// Each call returns the value it replaces, so a caller can put the earlier time-out back.
TEST_F(ScsiTransport, TimeOutIsReturnedWhenReplaced) {
    SDKScsiC transport;
    transport.Initialize(0);
    EXPECT_EQ(transport.SetTimeout(2500), SDKScsiC::DefaultTimeout);
    EXPECT_EQ(transport.SetTimeout(1000), 2500);
}

}  // namespace
