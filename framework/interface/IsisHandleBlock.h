// The ISIS handle block and the module link: the records that the driver, the application and
// the ISIS run-time module share for the life of a driver instance.
//
// Both keep their fields and order; pointer fields are pointer-sized, so the block is larger
// than its 32-bit ancestor (540 bytes) and its size field states the 64-bit size. The bytes
// between the driver's fields belong to the run-time module and stay zero here.
#pragma once

#include <cstddef>

#include "IsisDefinitions.h"

class SDKDriverBaseC;

// A link to a module of the ISIS chain: calling the message function with the module handle
// delivers a message to that module. A null handle means there is no module.
struct IsisModuleLink {
    PIXMSGFUNC messageFunction;
    ULONG_PTR reserved1;
    PIXHANDLE moduleHandle;
    ULONG_PTR reserved3;
};

struct IsisHandleBlock {
    PIXMSGFUNC chainEntry;  // message function of the head of the chain (opener's word 0)
    ULONG_PTR openerWord1;  // copied from the opener's link, not interpreted
    IsisHandleBlock* self;  // the block's own address: the handle
    ULONG_PTR openerWord3;  // copied from the opener's link, not interpreted
    WORD size;              // sizeof(IsisHandleBlock)
    BYTE runtimeArea1[26];
    WORD extendedError;  // filled outside the driver; packed into page-stack errors
    BYTE runtimeArea2[66];
    DWORD handleState;  // PIX_HANDLE_STATE_RESTRICTED lets only a few messages through
    BYTE runtimeArea3[416];
    SDKDriverBaseC* driver;
    HGLOBAL memory;  // the global memory handle of the block
};

static_assert(offsetof(IsisHandleBlock, size) == 4 * sizeof(void*));
static_assert(offsetof(IsisHandleBlock, extendedError) == offsetof(IsisHandleBlock, size) + 28);
static_assert(offsetof(IsisHandleBlock, handleState) ==
              offsetof(IsisHandleBlock, extendedError) + 68);
static_assert(sizeof(IsisHandleBlock) <= 0xFFFF);
