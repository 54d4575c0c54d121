// The microcontroller mailbox: two-byte request slots in the controller's memory that the
// microcontroller serves when the host strobes register 0xA8. Behind it: the display picture,
// the back light, power-on with the PC and the automatic power-off function.
#include <cstdio>

#include "engine/CLLDScanner.h"
#include "protocol/ControllerProtocol.h"

namespace tovex::lld {
namespace {

constexpr DWORD kSettleTime = 150;
// The picture request waits three times as long as the other requests before its answer is read
// back: 450 against 150.
constexpr DWORD kPictureSettleTime = 450;
constexpr DWORD kQueryPause = 10;
constexpr DWORD kStrobePause = 1;
// The picture request's clear stops before the picture, which starts inside the block.
constexpr std::uint32_t kBytesBeforePicture = protocol::kDisplayPicture - protocol::kMailbox;

// What the power requests print when they fail (null: nothing).
struct FailureLines {
    const char* writeFailed;
    const char* readFailed;
    const char* requestFailed;
};

// Flushes after each line so that a message appears at once even when stdout is buffered, and not
// after the pauses of a later request.
void Print(const char* line) {
    if (line != nullptr) {
        std::fputs(line, stdout);
        std::fflush(stdout);
    }
}

}  // namespace

// Zeros the whole block, and the display picture lies inside it. A caller that has already written
// a picture must therefore not call this again before its request; MailboxRequest has a shorter
// clear for that case.
bool CLLDScanner::ClearMailbox() {
    const std::uint8_t zeros[protocol::kMailboxBytes] = {};
    return registers_->MemoryWrite(protocol::kMailbox, zeros, protocol::kMailboxBytes);
}

// Three read-modify-write steps on one register: enable on, strobe on, strobe off. The enable bit
// stays set afterwards. Each step builds on the shadow taken after a fresh read, so the register's
// other bits keep their values.
bool CLLDScanner::StrobeMailbox() {
    constexpr std::uint8_t reg = protocol::kRegisterDocumentSet;
    bool done = registers_->Read(reg);
    for (auto [set, bit] : {std::pair{true, protocol::kMailboxEnableBit},
                            std::pair{true, protocol::kMailboxStrobeBit},
                            std::pair{false, protocol::kMailboxStrobeBit}}) {
        const std::uint8_t value = registers_->Shadow(reg);
        // The call stands before `&& done`, so a failed step does not skip the later ones and the
        // strobe bit is still lowered. One failure anywhere makes the result false.
        done = registers_->SetAndWrite(reg, set ? value | bit : value & ~bit) && done;
        done = registers_->Read(reg) && done;
        // Only the raised bits are followed by a pause, which gives the strobe its width; after
        // lowering it, the caller's settle time takes over.
        if (set)
            Pause(kStrobePause);
    }
    return done;
}

// Clears the block, writes flag and command into the slot, strobes, waits and reads the same slot
// back. True means only that the slot could be read: the caller must still look at answer[0],
// which held the request flag and is 0 once the request has been accepted.
bool CLLDScanner::MailboxRequest(std::uint32_t slot, std::uint8_t command, DWORD settleMs,
                                 MailboxRequestKind kind, std::uint8_t answer[2]) {
    if (kind == MailboxRequestKind::Picture) {
        // ShowPicture has already put its picture into the block, and a full clear here would wipe
        // it before the microcontroller reads it.
        const std::uint8_t zeros[kBytesBeforePicture] = {};
        registers_->MemoryWrite(protocol::kMailbox, zeros, kBytesBeforePicture);
    } else {
        ClearMailbox();
    }
    if (kind == MailboxRequestKind::Query)
        Pause(kQueryPause);
    const std::uint8_t request[2] = {protocol::kMailboxRequestFlag, command};
    // A command or query that could not be written ends here, before the strobe, so the
    // microcontroller is not told to serve a cleared slot. A picture request goes on and lets the
    // answer decide.
    if (!registers_->MemoryWrite(slot, request, 2) && kind != MailboxRequestKind::Picture)
        return false;
    StrobeMailbox();
    Pause(settleMs);
    return registers_->MemoryRead(slot, answer, 2);
}

// The order matters: full clear, then the picture, then the request, whose own clear stops short
// of the picture. The result rests on the request's answer alone.
bool CLLDScanner::ShowPicture(std::span<const std::uint8_t, LLDBitmapData::kSize> record) {
    ClearMailbox();
    const LLDBitmapData::DisplayPicture picture = LLDBitmapData::VisiblePart(record);
    registers_->MemoryWrite(protocol::kDisplayPicture, picture.data(), picture.size());
    std::uint8_t answer[2] = {};
    return MailboxRequest(protocol::kSlotShowPicture, protocol::kCommandShowPicture,
                          kPictureSettleTime, MailboxRequestKind::Picture, answer) &&
           answer[0] == 0;
}

bool CLLDScanner::SetBackLight(bool on) {
    std::uint8_t answer[2] = {};
    // Off is command 0, the same value as a cleared byte; the request flag in front of it is what
    // marks the slot as a request.
    return MailboxRequest(protocol::kSlotBackLight, on ? protocol::kCommandSwitchOn : 0,
                          kSettleTime, MailboxRequestKind::Command, answer) &&
           answer[0] == 0;
}

// Runs the steps of MailboxRequest by itself so that each failing step can print its own line.
// `on` is written only on success: an answer of {0, 1} sets it true, {0, 0} sets it false, and a
// nonzero first byte leaves it alone and returns false.
bool CLLDScanner::QueryPowerOnWithPc(bool& on) {
    static constexpr FailureLines kLines = {"... Can NOT write data into SDRAM 0x1001 4000 !\n",
                                            "... Can NOT Read data From SDRAM 0x1001 4000 !\n",
                                            "... Reading PowerSetting from MCU failed !\n"};
    std::uint8_t answer[2] = {};
    const std::uint8_t request[2] = {protocol::kMailboxRequestFlag, protocol::kCommandPowerOnQuery};
    ClearMailbox();
    Pause(kQueryPause);
    if (!registers_->MemoryWrite(protocol::kSlotPowerOnQuery, request, 2)) {
        Print(kLines.writeFailed);
        Print(kLines.requestFailed);
        return false;
    }
    StrobeMailbox();
    Pause(kSettleTime);
    if (!registers_->MemoryRead(protocol::kSlotPowerOnQuery, answer, 2)) {
        Print(kLines.readFailed);
        Print(kLines.requestFailed);
        return false;
    }
    if (answer[0] != 0) {
        Print(kLines.requestFailed);
        return false;
    }
    on = answer[1] != 0;
    return true;
}

// Switching off sends the flag with command 0. Unlike the query there is no pause after the clear,
// and only the first answer byte is judged; the second is not looked at.
bool CLLDScanner::SetPowerOnWithPc(bool on) {
    std::uint8_t answer[2] = {};
    const std::uint8_t request[2] = {protocol::kMailboxRequestFlag,
                                     on ? protocol::kCommandPowerOnEnable : std::uint8_t{0}};
    ClearMailbox();
    // A failed write of a set request prints nothing.
    if (!registers_->MemoryWrite(protocol::kSlotPowerOnSet, request, 2))
        return false;
    StrobeMailbox();
    Pause(kSettleTime);
    if (!registers_->MemoryRead(protocol::kSlotPowerOnSet, answer, 2)) {
        Print("... Can NOT Read data From SDRAM 0x1001 4002 !\n");
        Print("... Reading PowerSetting from MCU failed !\n");
        return false;
    }
    if (answer[0] != 0) {
        Print("... Reading PowerSetting from MCU failed !\n");
        return false;
    }
    return true;
}

// The return value says whether the answer was understood, and `supported` holds the finding. Any
// pair other than the two known ones, {0, 1} for instance, prints the failure line, returns false
// and leaves `supported` as it was.
bool CLLDScanner::QueryAutoPowerOff(bool& supported) {
    std::uint8_t answer[2] = {};
    const std::uint8_t request[2] = {protocol::kMailboxRequestFlag,
                                     protocol::kCommandAutoPowerOffQuery};
    ClearMailbox();
    Pause(kQueryPause);
    if (!registers_->MemoryWrite(protocol::kSlotAutoPowerOffQuery, request, 2)) {
        Print("... Can NOT write data into SDRAM 0x1001 4004 !\n");
        Print("... Reading TARSIN Lot6 function from MCU failed !\n");
        return false;
    }
    StrobeMailbox();
    Pause(kSettleTime);
    if (!registers_->MemoryRead(protocol::kSlotAutoPowerOffQuery, answer, 2)) {
        Print("... Can NOT Read data From SDRAM 0x1001 4004 !\n");
        Print("... Reading TARSIN Lot6 function from MCU failed !\n");
        return false;
    }
    // Taken and answered 0 means supported; left untouched means not supported.
    if (answer[0] == 0 && answer[1] == 0) {
        supported = true;
        return true;
    }
    if (answer[0] == protocol::kMailboxRequestFlag &&
        answer[1] == protocol::kCommandAutoPowerOffQuery) {
        supported = false;
        return true;
    }
    Print("... Reading TARSIN Lot6 function from MCU failed !\n");
    return false;
}

// Works like SetPowerOnWithPc on its own slot: a failed write returns silently, while a failed
// read or a nonzero first byte prints. An untouched slot has no meaning of its own here, so
// support has to be asked for with QueryAutoPowerOff.
bool CLLDScanner::SetAutoPowerOff(bool on) {
    std::uint8_t answer[2] = {};
    const std::uint8_t request[2] = {protocol::kMailboxRequestFlag,
                                     on ? protocol::kCommandSwitchOn : std::uint8_t{0}};
    ClearMailbox();
    if (!registers_->MemoryWrite(protocol::kSlotAutoPowerOffSwitch, request, 2))
        return false;
    StrobeMailbox();
    Pause(kSettleTime);
    if (!registers_->MemoryRead(protocol::kSlotAutoPowerOffSwitch, answer, 2)) {
        Print("... Can NOT Read data From SDRAM 0x1001 4006 !\n");
        Print("... Set TARSIN Lot6 function Failed !\n");
        return false;
    }
    if (answer[0] != 0) {
        Print("... Set TARSIN Lot6 function Failed !\n");
        return false;
    }
    return true;
}

}  // namespace tovex::lld
