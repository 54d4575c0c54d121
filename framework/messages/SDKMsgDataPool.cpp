// The recycled blocks of data messages.
#include "messages/SDKMsgDataPool.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace SDKMsgDataPool {
namespace {

// Each block starts with a header that remembers its capacity; the caller's bytes follow it, at
// the alignment the heap gives.
struct alignas(std::max_align_t) Header {
    std::size_t capacity;
};

// Blocks are sized in steps of this, so that messages of nearly the same size share blocks.
constexpr std::size_t SizeStep = 4096;
// The limit until a page set-up gives one: a scan queue's default budget.
constexpr std::size_t DefaultLimit = 2u << 20;

// Set once the pool is gone (the library unloads or the process ends): a message deleted later
// gives its block straight back to the heap.
constinit std::atomic<bool> poolGone{false};

struct Pool {
    std::mutex lock;
    std::vector<Header*> idle;
    std::size_t idleBytes = 0;
    std::size_t limit = DefaultLimit;

    ~Pool() {
        poolGone = true;
        for (Header* header : idle) {
            std::free(header);
        }
    }
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

std::size_t CapacityFor(std::size_t bytes) {
    const std::size_t whole = bytes + sizeof(Header);
    return (whole + SizeStep - 1) / SizeStep * SizeStep;
}

}  // namespace

void* Take(std::size_t bytes) {
    const std::size_t capacity = CapacityFor(bytes);
    if (!poolGone) {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> guard(pool.lock);
        // Most recently given first: its memory is the most likely to be in the cache.
        for (auto block = pool.idle.rbegin(); block != pool.idle.rend(); ++block) {
            if ((*block)->capacity == capacity) {
                Header* header = *block;
                pool.idle.erase(std::next(block).base());
                pool.idleBytes -= capacity;
                return header + 1;
            }
        }
    }
    auto* header = static_cast<Header*>(std::malloc(capacity));
    if (header == nullptr) {
        return nullptr;
    }
    header->capacity = capacity;
    return header + 1;
}

void Give(void* block) {
    if (block == nullptr) {
        return;
    }
    Header* header = static_cast<Header*>(block) - 1;
    if (!poolGone) {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> guard(pool.lock);
        if (pool.idleBytes + header->capacity <= pool.limit) {
            pool.idle.push_back(header);
            pool.idleBytes += header->capacity;
            return;
        }
    }
    std::free(header);
}

void SetLimit(std::size_t bytes) {
    std::vector<Header*> freed;
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        pool.limit = bytes;
        while (pool.idleBytes > pool.limit && !pool.idle.empty()) {
            freed.push_back(pool.idle.front());
            pool.idleBytes -= pool.idle.front()->capacity;
            pool.idle.erase(pool.idle.begin());
        }
    }
    for (Header* header : freed) {
        std::free(header);
    }
}

std::size_t IdleBytes() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.idleBytes;
}

}  // namespace SDKMsgDataPool
