// The microcontroller beside the scanner's controller. It watches the 20-byte mailbox at
// 0x10014000: on the host's strobe it takes every two-byte slot whose request flag is set,
// acts on the command, clears the flag and leaves its answer in the second byte. It keeps the
// power settings, the display back light and the picture the display shows.
#pragma once

#include <cstdint>

#include "ControllerMemory.h"
#include "DisplayPicture.h"

namespace tovex::sim {

class Microcontroller {
public:
    struct Settings {
        bool powerOnWithPc = false;
        bool autoPowerOffSupported = true;
        bool autoPowerOff = false;
        bool backLight = false;
    };

    explicit Microcontroller(const Settings& settings) : settings_(settings) {}

    // The host strobed the mailbox: serve every slot that holds a request.
    void ServeMailbox(ControllerMemory& memory);

    const Settings& State() const { return settings_; }
    void SetAutoPowerOffSupported(bool supported) { settings_.autoPowerOffSupported = supported; }
    const DisplayPicture& Display() const { return display_; }
    // How many pictures the host has shown since power-up.
    unsigned PicturesShown() const { return picturesShown_; }
    // Requests served since power-up.
    unsigned RequestsServed() const { return requestsServed_; }

private:
    // Acts on one slot's command; false leaves the slot untouched (not understood).
    bool Serve(std::uint32_t slot, std::uint8_t command, std::uint8_t& answer,
               ControllerMemory& memory);

    Settings settings_;
    DisplayPicture display_;
    unsigned picturesShown_ = 0;
    unsigned requestsServed_ = 0;
};

}  // namespace tovex::sim
