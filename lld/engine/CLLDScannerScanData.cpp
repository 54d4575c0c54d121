// The engine's watch on the image data of a running scan: waiting for the controller to
// have data ready, and the feeder watchdog that stops the feed when data stops coming.
#include "engine/CLLDScanner.h"

#include "LLDRegisters.h"
#include "engine/LLDScanComputations.h"

namespace tovex::lld {

// The limit applies to each of the two waits separately, so with expectDataCount set a call can
// last about twice the given milliseconds. A failed register read ends the wait at once as
// ReadFailed, not as a timeout.
CLLDScanner::DataWait CLLDScanner::WaitForImageData(DWORD milliseconds, bool expectDataCount) {
    std::uint8_t status = 0;
    if (!registers_->Read(protocol::kRegisterStatus, &status))
        return DataWait::ReadFailed;
    // Data already flagged at entry skips both waits, including the count check that
    // expectDataCount asks for.
    if (status & protocol::kStatusDataReadyBit)
        return DataWait::Ready;
    DWORD start = GetTickCount();
    while (status & protocol::kStatusBusyBeforeDataBit) {
        const auto closed = CoverClosed();
        if (!closed)
            return DataWait::ReadFailed;
        if (!*closed)
            return DataWait::CoverOpen;
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
        // 0xFFFFFFF0 to 0x10 gives 32 ms.
        if (GetTickCount() - start >= milliseconds)
            return DataWait::TimedOut;
        Pause(kStatusPollInterval);
        if (!registers_->Read(protocol::kRegisterStatus, &status))
            return DataWait::ReadFailed;
    }
    if (!expectDataCount)
        return DataWait::Ready;
    // The clock restarts here, so time spent on the busy bit does not shorten the wait for a
    // nonzero count.
    start = GetTickCount();
    for (;;) {
        std::uint32_t count = 0;
        if (!registers_->ReadValue(protocol::kRegisterDataCount, 4, count))
            return DataWait::ReadFailed;
        if (count != 0)
            return DataWait::Ready;
        if (GetTickCount() - start >= milliseconds)
            return DataWait::TimedOut;
        Pause(kStatusPollInterval);
    }
}

namespace {
constexpr DWORD kWatchdogArmSettle = 50;
}  // namespace

std::optional<LLDSheetLength> CLLDScanner::ReadSheetLength(LLDSheetLengthRequest request) {
    if (!registers_->Read(protocol::kRegisterTrailingEdge, &request.trailingEdge))
        return std::nullopt;
    // Only the low six bits decide: 0x40 leaves the caller's lineCount and postFeed in place,
    // while 0x41 replaces both from the device.
    if ((request.trailingEdge & 0x3F) != 0) {
        std::uint32_t postFeed = 0;
        if (!registers_->ReadMemoryWord(protocol::kSheetLineCount, request.lineCount) ||
            !registers_->ReadValue(protocol::kRegisterPostFeed, 2, postFeed))
            return std::nullopt;
        request.postFeed = static_cast<std::uint16_t>(postFeed);
    }
    return ComputeSheetLength(request);
}

bool CLLDScanner::SwitchFeederWatchdog(bool on) {
    SetFeederWatchdog(*registers_, on, profile_.Value("WatchDogTime", 0));
    // Dummy lines and step divider are written only when switching on, and a failure there returns
    // before the control register is written.
    if (on && !(registers_->Write(protocol::kRegisterDummyLines) &&
                registers_->Write(protocol::kRegisterStepDivider)))
        return false;
    return registers_->Write(protocol::kRegisterControl);
}

bool CLLDScanner::ArmFeederWatchdog() {
    {
        // The transfers before the settling pause take one turn; the pause holds nothing.
        const UsbScanPort::Turn turn(port_);
        // The word itself is discarded; only a failed read matters, and it stops the arming.
        std::uint32_t word = 0;
        if (!SwitchFeederWatchdog(true) || !registers_->ReadMemoryWord(protocol::kPhaseTable, word))
            return false;
        // Setting bit 7 on the shadow value keeps the other bits: 0x03 becomes 0x83.
        if (!registers_->SetAndWrite(protocol::kRegisterWatchdogArm,
                                     registers_->Shadow(protocol::kRegisterWatchdogArm) | 0x80))
            return false;
    }
    // The turn ended with the block above, so other users of the port are not held up for these 50
    // ms.
    Pause(kWatchdogArmSettle);
    return registers_->SetAndWrite(protocol::kRegisterEngineMode,
                                   registers_->Shadow(protocol::kRegisterEngineMode) | 0x10);
}

bool CLLDScanner::ReleaseFeederWatchdog() {
    // Undoes the arm bit alone, 0x83 back to 0x03, and leaves the engine mode register as it is.
    return registers_->SetAndWrite(protocol::kRegisterWatchdogArm,
                                   registers_->Shadow(protocol::kRegisterWatchdogArm) & 0x7F);
}

}  // namespace tovex::lld
