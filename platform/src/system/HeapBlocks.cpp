// Heap blocks: allocation, resizing, locking and the table of live blocks.
#include "system/HeapBlocks.h"

#include <cstdlib>
#include <cstring>

#include "memoryapi.h"
#include "winerror.h"

namespace tovex::platform {
namespace {

// No block may be larger; a bigger request fails before it reaches the allocator, as one
// that cannot be met on Windows fails.
constexpr SIZE_T kLargestBlock = SIZE_T{1} << 40;
// Moveable handles are 4 more than a multiple of 8: never the address of a heap block,
// which is at least 8-aligned. They are never handed out twice.
constexpr UINT_PTR kFirstMoveableHandle = 0x10004;
constexpr UINT_PTR kMoveableHandleStep = 8;

UINT_PTR Key(LPCVOID pointer) {
    return reinterpret_cast<UINT_PTR>(pointer);
}

// Zero-byte blocks still get an address of their own.
void* AllocateBytes(SIZE_T size, bool zeroFill) {
    const SIZE_T bytes = size == 0 ? 1 : size;
    return zeroFill ? std::calloc(bytes, 1) : std::malloc(bytes);
}

}  // namespace

HeapBlocks& HeapBlocks::Instance() {
    static HeapBlocks* blocks = new HeapBlocks;  // outlives every static destructor
    return *blocks;
}

HeapBlocks::Block* HeapBlocks::Find(HANDLE handle) {
    auto it = blocks_.find(Key(handle));
    return it == blocks_.end() ? nullptr : &it->second;
}

HANDLE HeapBlocks::NewMoveableHandle() {
    if (nextHandle_ == 0)
        nextHandle_ = kFirstMoveableHandle;
    const UINT_PTR handle = nextHandle_;
    nextHandle_ += kMoveableHandleStep;
    return reinterpret_cast<HANDLE>(handle);
}

HANDLE HeapBlocks::Allocate(const BlockOptions& options, SIZE_T size, DWORD& error) {
    if (size > kLargestBlock) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    Block block;
    block.moveable = options.moveable;
    block.discardable = options.discardable;
    // A moveable block of no bytes starts out discarded, as on Windows.
    if (!(options.moveable && size == 0)) {
        block.data = AllocateBytes(size, options.zeroFill);
        if (block.data == nullptr) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        block.size = block.capacity = size;
    }
    std::lock_guard lock(lock_);
    const HANDLE handle = options.moveable ? NewMoveableHandle() : block.data;
    if (options.moveable && block.data != nullptr)
        moveableData_[Key(block.data)] = Key(handle);
    blocks_.emplace(Key(handle), block);
    return handle;
}

bool HeapBlocks::Resize(Block& block, SIZE_T size, bool mayMove, bool zeroFill) {
    if (size > kLargestBlock)
        return false;
    const SIZE_T oldSize = block.size;
    if (block.data != nullptr && size <= block.capacity) {
        block.size = size;
    } else {
        if (!mayMove && block.data != nullptr)
            return false;
        void* data = std::realloc(block.data, size == 0 ? 1 : size);
        if (data == nullptr)
            return false;
        if (block.moveable) {
            moveableData_.erase(Key(block.data));
        }
        block.data = data;
        block.size = block.capacity = size;
    }
    if (zeroFill && size > oldSize)
        std::memset(static_cast<char*>(block.data) + oldSize, 0, size - oldSize);
    return true;
}

HANDLE HeapBlocks::MakeMoveable(HANDLE fixed) {
    Block block = blocks_.at(Key(fixed));
    blocks_.erase(Key(fixed));
    block.moveable = true;
    const HANDLE handle = NewMoveableHandle();
    moveableData_[Key(block.data)] = Key(handle);
    blocks_.emplace(Key(handle), block);
    return handle;
}

HANDLE HeapBlocks::Reallocate(HANDLE handle, SIZE_T size, const BlockOptions& options,
                              DWORD& error) {
    std::lock_guard lock(lock_);
    Block* block = Find(handle);
    if (block == nullptr) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (options.modifyOnly) {
        block->discardable = options.discardable;
        return options.moveable && !block->moveable ? MakeMoveable(handle) : handle;
    }
    if (block->moveable && size == 0 && block->lockCount == 0) {
        // Reallocating an unlocked moveable block to no bytes discards it.
        moveableData_.erase(Key(block->data));
        std::free(block->data);
        block->data = nullptr;
        block->size = block->capacity = 0;
        return handle;
    }
    // A fixed block, or a locked moveable one, moves only when the caller allows it.
    const bool mayMove = options.moveable || (block->moveable && block->lockCount == 0);
    const void* before = block->data;
    if (!Resize(*block, size, mayMove, options.zeroFill)) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    if (block->moveable) {
        moveableData_[Key(block->data)] = Key(handle);
        return handle;
    }
    if (block->data == before)
        return handle;
    Block moved = *block;
    blocks_.erase(Key(handle));
    blocks_.emplace(Key(moved.data), moved);
    return moved.data;
}

bool HeapBlocks::Free(HANDLE handle) {
    std::lock_guard lock(lock_);
    Block* block = Find(handle);
    if (block == nullptr)
        return false;
    if (block->moveable && block->data != nullptr)
        moveableData_.erase(Key(block->data));
    std::free(block->data);
    blocks_.erase(Key(handle));
    return true;
}

LPVOID HeapBlocks::Lock(HANDLE handle, DWORD& error) {
    std::lock_guard lock(lock_);
    Block* block = Find(handle);
    if (block == nullptr) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (!block->moveable)
        return block->data;
    if (block->data == nullptr) {
        error = ERROR_DISCARDED;
        return nullptr;
    }
    // The count saturates where GlobalFlags can no longer show it.
    if (block->lockCount < GMEM_LOCKCOUNT)
        ++block->lockCount;
    return block->data;
}

std::optional<UINT> HeapBlocks::Unlock(HANDLE handle, DWORD& error) {
    std::lock_guard lock(lock_);
    Block* block = Find(handle);
    if (block == nullptr) {
        error = ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    if (!block->moveable)
        return 0u;  // a fixed block is never locked
    if (block->lockCount == 0) {
        error = ERROR_NOT_LOCKED;
        return std::nullopt;
    }
    return --block->lockCount;
}

std::optional<SIZE_T> HeapBlocks::Size(HANDLE handle) {
    std::lock_guard lock(lock_);
    const Block* block = Find(handle);
    if (block == nullptr)
        return std::nullopt;
    return block->size;
}

std::optional<BlockState> HeapBlocks::State(HANDLE handle) {
    std::lock_guard lock(lock_);
    const Block* block = Find(handle);
    if (block == nullptr)
        return std::nullopt;
    return BlockState{block->lockCount, block->discardable,
                      block->moveable && block->data == nullptr};
}

HANDLE HeapBlocks::HandleOf(LPCVOID address) {
    std::lock_guard lock(lock_);
    if (auto it = moveableData_.find(Key(address)); it != moveableData_.end())
        return reinterpret_cast<HANDLE>(it->second);
    auto it = blocks_.find(Key(address));
    if (it != blocks_.end() && !it->second.moveable)
        return const_cast<LPVOID>(address);
    return nullptr;  // not the address of a block (a moveable block's handle is none either)
}

}  // namespace tovex::platform
