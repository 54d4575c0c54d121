// The page filter's sample steps that need no image library: 12-bit scanner samples unpacked to
// 16 bits, the page cut to its window, and colour turned to grey.
#pragma once

#include <windows.h>

class CImageInfo;
class ForwardTagsC;

// A page of 12-bit samples (two in three bytes) as a new page of 16-bit samples, the input
// deleted; any other page comes back unchanged, and null when the new page cannot be made (the
// input then stays the caller's). With `split` the 1st, 3rd, 5th ... pixels of each line fill
// its first half and the 2nd, 4th ... its second half, from width / 2 on (rounded up for an
// odd width, where width / 2 would write the last odd pixel over the first even one). A page whose
// lines cannot hold their 12-bit samples throws PIX_ERR_PARAM.
CImageInfo* UnpackTwelveBits(CImageInfo* page, bool split);

// Cuts the page to its window, in place: with deskew or size detection asked for (state bits 0
// and 3) only to the sensor's valid width; otherwise the upper offset lines on a whole-page call
// (flags bit 2), the X position, the width and centring, the Y position, and the length (written
// back to the block's Length). A null page is null. An X position outside the page or an added
// scale width that is not positive throws PIX_ERR_PARAM.
CImageInfo* ClipPage(CImageInfo* page, ForwardTagsC& block, DWORD flags);

// A colour page whose output is to be grey (three samples, the block's true samples 1) as a new
// 8-bit grey page, the colour page deleted: (19661 R + 38666 G + 7209 B) / 65536. Other pages
// come back unchanged. A colour page of other than 8-bit samples, or a grey page that cannot be
// made, deletes the colour page and answers no page, which the filter turns into the page's
// error, as for its other steps.
CImageInfo* ColourToGrey(CImageInfo* page, const ForwardTagsC& block);
