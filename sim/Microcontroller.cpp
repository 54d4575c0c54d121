// Mailbox commands.
#include "Microcontroller.h"

#include "protocol/ControllerProtocol.h"

namespace tovex::sim {

// Answers requests that the host leaves in a mailbox of two-byte slots, a flag byte and then a
// command byte. The scan hands each flagged slot to Serve, which matches the slot's address,
// checks the command and changes the settings or the picture. The slot is written back and counted
// after Serve accepts it.
void Microcontroller::ServeMailbox(ControllerMemory& memory) {
    for (std::uint32_t slot = protocol::kMailbox;
         slot < protocol::kMailbox + protocol::kMailboxBytes; slot += 2) {
        if (memory.Byte(slot) != protocol::kMailboxRequestFlag)
            continue;
        std::uint8_t answer = memory.Byte(slot + 1);
        // The command goes in by value and also as the first answer, so a command that sets no
        // answer of its own is echoed in the second byte.
        if (!Serve(slot, answer, answer, memory))
            continue;
        // A refused request skips this, keeps its flag and is tried again at the next call.
        memory.SetByte(slot, 0);
        memory.SetByte(slot + 1, answer);
        ++requestsServed_;
    }
}

bool Microcontroller::Serve(std::uint32_t slot, std::uint8_t command, std::uint8_t& answer,
                            ControllerMemory& memory) {
    const bool on = command == protocol::kCommandSwitchOn;
    const bool off = command == 0;
    switch (slot) {
        case protocol::kSlotPowerOnQuery:
            if (command != protocol::kCommandPowerOnQuery)
                return false;
            answer = settings_.powerOnWithPc ? 1 : 0;
            return true;
        case protocol::kSlotPowerOnSet:
            if (command != protocol::kCommandPowerOnEnable && !off)
                return false;
            settings_.powerOnWithPc = command == protocol::kCommandPowerOnEnable;
            return true;
        case protocol::kSlotAutoPowerOffQuery:
            // A controller without the function leaves the request as it found it.
            if (command != protocol::kCommandAutoPowerOffQuery || !settings_.autoPowerOffSupported)
                return false;
            answer = 0;
            return true;
        case protocol::kSlotAutoPowerOffSwitch:
            if ((!on && !off) || !settings_.autoPowerOffSupported)
                return false;
            settings_.autoPowerOff = on;
            return true;
        case protocol::kSlotBackLight:
            if (!on && !off)
                return false;
            settings_.backLight = on;
            return true;
        case protocol::kSlotShowPicture: {
            if (command != protocol::kCommandShowPicture)
                return false;
            DisplayPicture::Bytes bytes;
            // The picture is copied out of memory, so it is the one present when the request is
            // served.
            memory.Read(protocol::kDisplayPicture, bytes);
            display_ = DisplayPicture(bytes);
            ++picturesShown_;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace tovex::sim
