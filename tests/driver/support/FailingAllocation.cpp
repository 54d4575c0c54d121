// The test program's operator new and delete: malloc and free, with a failure a test can arm.
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool failNext = false;

void* Allocate(std::size_t size) {
    if (failNext) {
        failNext = false;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

void FailNextAllocation() {
    failNext = true;
}

bool DisarmAllocationFailure() {
    const bool armed = failNext;
    failNext = false;
    return armed;
}

void* operator new(std::size_t size) {
    return Allocate(size);
}

void* operator new[](std::size_t size) {
    return Allocate(size);
}

// The no-throw forms allocate from the same heap, so that what they give is freed by the
// replaced delete; a failure armed for the next allocation gives null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
