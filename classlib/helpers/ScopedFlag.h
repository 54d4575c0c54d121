// ScopedFlag: sets a flag for the life of a scope and clears it however the scope is left, so
// that an error thrown on the way never leaves a "running" flag set.
#pragma once

#include <atomic>

template <typename Value>
class ScopedFlag {
public:
    explicit ScopedFlag(std::atomic<Value>* flag) : m_flag(flag) {
        m_flag->store(static_cast<Value>(1));
    }
    ~ScopedFlag() { m_flag->store(Value{}); }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    std::atomic<Value>* m_flag;
};
