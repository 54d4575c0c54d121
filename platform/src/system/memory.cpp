// Global and local memory: the heap blocks of the two families, which are one heap as on
// Windows. Functions that take a handle refuse one that is not a live block with
// ERROR_INVALID_HANDLE.
#include "system/HeapBlocks.h"
#include "errhandlingapi.h"
#include "memoryapi.h"
#include "winerror.h"

using namespace tovex::platform;

namespace {

// The four values are positional: moveable, zeroed, discardable, modify. LocalOptions fills the
// same order from the LMEM_ bits, so that the heap sees one form for both families.
BlockOptions GlobalOptions(UINT flags) {
    return {(flags & GMEM_MOVEABLE) != 0, (flags & GMEM_ZEROINIT) != 0,
            (flags & GMEM_DISCARDABLE) != 0, (flags & GMEM_MODIFY) != 0};
}

BlockOptions LocalOptions(UINT flags) {
    return {(flags & LMEM_MOVEABLE) != 0, (flags & LMEM_ZEROINIT) != 0,
            (flags & LMEM_DISCARDABLE) != 0, (flags & LMEM_MODIFY) != 0};
}

HANDLE AllocateBlock(const BlockOptions& options, SIZE_T size) {
    DWORD error = ERROR_SUCCESS;
    const HANDLE handle = HeapBlocks::Instance().Allocate(options, size, error);
    // The last error is written only on failure; a successful allocation leaves the thread's
    // earlier value as it was.
    if (handle == nullptr)
        SetLastError(error);
    return handle;
}

// Returns null when freed, else the handle, as GlobalFree and LocalFree do.
HANDLE FreeBlock(HANDLE handle) {
    // A null handle counts as freed and never reaches the heap, so it sets no error.
    if (handle == nullptr || HeapBlocks::Instance().Free(handle))
        return nullptr;
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
}

LPVOID LockBlock(HANDLE handle) {
    DWORD error = ERROR_SUCCESS;
    LPVOID data = HeapBlocks::Instance().Lock(handle, error);
    if (data == nullptr)
        SetLastError(error);
    return data;
}

// Nonzero while the block stays locked; zero with NO_ERROR once it is unlocked.
BOOL UnlockBlock(HANDLE handle) {
    // Three outcomes share a BOOL. No count means the heap refused, and its error is passed on.
    // After two locks, the first unlock leaves 1 and answers TRUE, the second leaves 0 and answers
    // FALSE with NO_ERROR. A caller that gets FALSE must read the last error to tell release from
    // failure.
    DWORD error = ERROR_SUCCESS;
    const auto remaining = HeapBlocks::Instance().Unlock(handle, error);
    if (!remaining) {
        SetLastError(error);
        return FALSE;
    }
    if (*remaining > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

SIZE_T BlockSize(HANDLE handle) {
    const auto size = HeapBlocks::Instance().Size(handle);
    // Zero is also what a block of no bytes would give, so only the last error marks a refused
    // handle.
    if (!size) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return *size;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    // One unknown bit refuses the whole request before the heap is touched.
    if (uFlags & ~GMEM_VALID_FLAGS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AllocateBlock(GlobalOptions(uFlags), dwBytes);
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    // GMEM_MODIFY is let through here on top of the allocation flags; it reaches the heap as the
    // fourth option.
    if (uFlags & ~(GMEM_VALID_FLAGS | GMEM_MODIFY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    const HANDLE handle =
        HeapBlocks::Instance().Reallocate(hMem, dwBytes, GlobalOptions(uFlags), error);
    if (handle == nullptr)
        SetLastError(error);
    return handle;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    return FreeBlock(hMem);
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    return LockBlock(hMem);
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    return UnlockBlock(hMem);
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    return BlockSize(hMem);
}

UINT WINAPI GlobalFlags(HGLOBAL hMem) {
    const auto state = HeapBlocks::Instance().State(hMem);
    if (!state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    // The mask keeps the lock count within its own bits, clear of the flags. A discardable block
    // locked twice gives 2 | GMEM_DISCARDABLE.
    return (state->lockCount & GMEM_LOCKCOUNT) | (state->discardable ? GMEM_DISCARDABLE : 0u) |
           (state->discarded ? GMEM_DISCARDED : 0u);
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
    // The reverse of locking: it goes from a data address back to the handle, and an address that
    // the heap cannot match is reported as a bad handle.
    const HANDLE handle = HeapBlocks::Instance().HandleOf(pMem);
    if (handle == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return handle;
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    if (uFlags & ~LMEM_VALID_FLAGS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AllocateBlock(LocalOptions(uFlags), uBytes);
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    // Goes through the same helper and heap instance as GlobalFree, so a change to FreeBlock
    // alters both families.
    return FreeBlock(hMem);
}

LPVOID WINAPI LocalLock(HLOCAL hMem) {
    return LockBlock(hMem);
}

BOOL WINAPI LocalUnlock(HLOCAL hMem) {
    return UnlockBlock(hMem);
}

SIZE_T WINAPI LocalSize(HLOCAL hMem) {
    return BlockSize(hMem);
}
