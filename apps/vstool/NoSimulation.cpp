// vstool without a simulated scanner (Windows): --simulate and host-scan are refused.
#include "Simulation.h"

namespace vstool {

std::unique_ptr<Simulation> StartSimulation(unsigned /*port*/, std::string& error) {
    error = "the simulated scanner is Linux-only";
    return nullptr;
}

}  // namespace vstool
