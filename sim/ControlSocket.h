// The control socket: `usbscan<port>.control` beside the device's socket in the runtime folder,
// through which other programs of the same user (scannerctl) send the device one line of the
// control grammar (ControlLines.h) and read its answer. One connection carries one line: the
// line and a newline go in, one line comes back ("A " and the answer, or "R " and the
// refusal) and the connection closes. A peer of another user is refused.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ControlLines.h"

namespace tovex::sim {

std::filesystem::path ControlSocketPath(unsigned port);

class ControlSocket {
public:
    using Handler = std::function<ControlAnswer(std::string_view line)>;

    // Serves `port`'s control socket on a thread of its own until destroyed; nothing, with
    // `error` set, when the socket cannot be made.
    static std::unique_ptr<ControlSocket> Start(unsigned port, Handler handler, std::string& error);
    virtual ~ControlSocket();

protected:
    ControlSocket() = default;
};

// What the device answered to one line sent to `port`'s control socket; nothing, with `error`
// set, when no device serves it or it did not answer within `patienceMs` of real time.
std::optional<ControlAnswer> SendControlLine(unsigned port, std::string_view line,
                                             std::string& error, int patienceMs = 10000);

}  // namespace tovex::sim
