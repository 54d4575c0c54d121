// Counts the objects of one kind that are alive, so that a test sees each of them deleted
// exactly once: a class derives from LiveCount<itself>. Objects may die on any thread.
#pragma once

#include <atomic>

namespace tovex::test {

template <class Counted>
class LiveCount {
public:
    static int Live() { return live_.load(); }
    // Starts counting afresh, so that what one case leaked is not held against the next.
    static void ResetCount() { live_ = 0; }

protected:
    LiveCount() { ++live_; }
    LiveCount(const LiveCount&) { ++live_; }
    LiveCount& operator=(const LiveCount&) = default;
    ~LiveCount() { --live_; }

private:
    static inline std::atomic<int> live_{0};
};

}  // namespace tovex::test
