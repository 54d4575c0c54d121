// The heap blocks behind GlobalAlloc and LocalAlloc. A fixed block is known by its address;
// a moveable one by a handle that is locked to reach its bytes. Every live block is in one
// table, so that a wrong handle or pointer is refused instead of followed.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "windef.h"

namespace tovex::platform {

// What GMEM_* and LMEM_* flags ask for, with the family's own values taken out.
struct BlockOptions {
    bool moveable = false;
    bool zeroFill = false;
    bool discardable = false;
    bool modifyOnly = false;  // GMEM_MODIFY: change the options, not the size
};

// The state GlobalFlags reports.
struct BlockState {
    UINT lockCount = 0;
    bool discardable = false;
    bool discarded = false;
};

class HeapBlocks {
public:
    static HeapBlocks& Instance();

    // Each call returns the block's handle (moveable) or address (fixed), or null with the
    // Windows error in `error`.
    HANDLE Allocate(const BlockOptions& options, SIZE_T size, DWORD& error);
    HANDLE Reallocate(HANDLE handle, SIZE_T size, const BlockOptions& options, DWORD& error);
    bool Free(HANDLE handle);
    // The block's bytes; a moveable block's lock count goes up.
    LPVOID Lock(HANDLE handle, DWORD& error);
    // The lock count after the call, or nullopt with `error` set.
    std::optional<UINT> Unlock(HANDLE handle, DWORD& error);
    std::optional<SIZE_T> Size(HANDLE handle);
    std::optional<BlockState> State(HANDLE handle);
    // The handle of the block whose bytes start at `address`.
    HANDLE HandleOf(LPCVOID address);

private:
    struct Block {
        void* data = nullptr;  // null when a moveable block is discarded
        SIZE_T size = 0;
        SIZE_T capacity = 0;
        bool moveable = false;
        bool discardable = false;
        UINT lockCount = 0;
    };

    Block* Find(HANDLE handle);
    HANDLE NewMoveableHandle();
    bool Resize(Block& block, SIZE_T size, bool mayMove, bool zeroFill);
    HANDLE MakeMoveable(HANDLE fixed);

    std::mutex lock_;
    std::unordered_map<UINT_PTR, Block> blocks_;           // by handle or fixed address
    std::unordered_map<UINT_PTR, UINT_PTR> moveableData_;  // bytes of a moveable block -> handle
    UINT_PTR nextHandle_ = 0;
};

}  // namespace tovex::platform
