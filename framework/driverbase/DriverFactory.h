// The driver factory: builds the maker's most-derived driver class with its device part and
// all its tags registered. The driver library supplies it; ZirAdar calls it once per open.
// Throws PIX_ERR_NOMEM (-4500) when the memory cannot be had.
#pragma once

class SDKDriverBaseC;

SDKDriverBaseC* CreateDriverObject();
