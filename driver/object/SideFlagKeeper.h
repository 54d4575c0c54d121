// The driver's side flag (m_bQor_Front: the front side is in work) as it was, back on every way
// out of a step that turns it to the other side for a while.
#pragma once

#include <atomic>

class SideFlagKeeper {
public:
    explicit SideFlagKeeper(std::atomic<bool>& flag) : m_Flag(flag), m_bSaved(flag.load()) {}
    ~SideFlagKeeper() { m_Flag = m_bSaved; }
    SideFlagKeeper(const SideFlagKeeper&) = delete;
    SideFlagKeeper& operator=(const SideFlagKeeper&) = delete;

private:
    std::atomic<bool>& m_Flag;
    const bool m_bSaved;
};
