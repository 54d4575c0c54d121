// Line-ordered colour (each line three planes of samples, red, green, blue) as the pixel
// triplets the application receives, line by line straight into a data message.
#pragma once

#include <windows.h>

class CImageInfo;

// Lines `first` to `first` + `count` - 1 of a three-plane image (planes `Sync` bytes apart) as
// `Width` x 3 bytes each into `destination`. The caller keeps the lines inside the image.
void InterleavePlanarLines(const CImageInfo& image, LONG first, LONG count, BYTE* destination);
