// vstool's own simulated scanner (--simulate, and the sheets of host-scan): the simulated
// scanner plugged into a port of this process, where the library's low-level driver finds it.
// Linux-only, as the simulated scanner is; elsewhere StartSimulation says so.
#pragma once

#include <memory>
#include <string>

namespace vstool {

class Simulation {
public:
    virtual ~Simulation() = default;
    // One sheet into the feeder with the pictures (PNG files, taken as 300 dpi) at the top left
    // corner of its sides, the sheet at least letter-wide and 1/10 inch longer than the front
    // picture; an empty `back` is a blank back. False with `error` set when a picture cannot be
    // read.
    virtual bool FeedPictures(const std::string& front, const std::string& back,
                              std::string& error) = 0;
    // `count` more chart sheets into the feeder (the chart on the glass is always there).
    virtual void LoadCharts(unsigned count) = 0;
};

// The scanner plugged into \\.\usbscan<port> for this process; nothing, with `error` set, when
// it cannot be plugged in or there is no simulated scanner on this system.
std::unique_ptr<Simulation> StartSimulation(unsigned port, std::string& error);

}  // namespace vstool
