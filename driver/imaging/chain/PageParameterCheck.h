// The look at a page's parameters before its data is made into an image: parameters that
// contradict themselves or the data the page brought end the page with PIX_ERR_PARAM before
// anything is allocated or written.
#pragma once

#include <windows.h>

class ForwardTagsC;

namespace tovex::imaging {

// Throws PIX_ERR_PARAM (with a driver-log line naming the field) when the page's transfer line
// or samples per pixel are not positive, its width, length or added scale size is negative or
// above 65,535 (or the width 0 for data of a page), its line of all samples cannot be counted,
// `dataBytes` (when not 0) do not fill one such line, the added scale width times the lines the
// data fill cannot be counted, or the X position lies outside the width.
void CheckPageParameters(const ForwardTagsC& block, DWORD dataBytes);

}  // namespace tovex::imaging
