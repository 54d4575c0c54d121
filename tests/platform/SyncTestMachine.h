// A fresh machine for each test of the synchronisation services: its own root and runtime
// folders (so named objects of one test never meet another's), and the clock back at real
// speed afterwards.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/TemporaryMachine.h"
#include "tovex/clock.h"

class SyncTestMachine : public tovex::test::MachineTest {
protected:
    // Waits (in real time, at most a few seconds) until `condition` holds; false if it never
    // does. For looking at what other threads do, never for passing time-outs.
    static bool Eventually(const std::function<bool()>& condition) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};
