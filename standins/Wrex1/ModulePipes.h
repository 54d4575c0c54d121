// ISIS pipes of the run-time module, kept small: a pipe is opened on a module text (for example
// "FROMPIXM") or on a message function, and is reached through a module link. Messages sent
// into the pipe (tags and data) are collected as a page; a page container can be connected as
// the pipe's source; a reader gives the page's data back; running a pipe whose last module is
// a message function delivers the source page's tags (PIX_TAG_SET_LONG) and data
// (PIX_DRV_DATA) to that function. The read-back module "FROMPIXM" sends its attached page
// container's page to the next module it was linked to. Handles are the module's own numbers,
// checked on every use.
#pragma once

#include "IsisHandleBlock.h"

namespace ModulePipes {

LONG Open(LONG_PTR moduleTextOrFunction, IsisModuleLink* link, bool isFunction);
LONG Connect(IsisModuleLink* link, LONG_PTR containerOrRecord);
LONG Run(LPVOID linkOrBlock, LPBYTE buffer, LONG size);
LONG Close(IsisModuleLink* link);
LONG ConnectDriverHandle(IsisHandleBlock* block, IsisModuleLink* link);
LONG DisconnectDriverHandle(IsisHandleBlock* block);
LONG OpenReader(IsisModuleLink* link, LONG_PTR* reader);
LONG Read(LONG_PTR reader, LPBYTE buffer, LONG size);
LONG CloseReader(LONG_PTR reader);

}  // namespace ModulePipes
