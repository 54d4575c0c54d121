// The stretch step: an 8-bit grey page scaled by the two ratios of its page parameters, so that
// a page scanned at one resolution is delivered at another. Reduction averages boxes of source
// pixels with two roundings, enlargement repeats pixels and lines; how many source pixels fall
// into each box (or how often each is repeated) follows one exact integer distribution.
#pragma once

#include <windows.h>

#include <vector>

class CImageInfo;
class ForwardTagsC;

// How many of `items` consecutive elements fall into each of `buckets` buckets (items at least
// buckets): every count is at least 1 and they add up to items. 10 over 4 gives 2, 3, 3, 2.
// Fewer items than buckets leave some counts at 0; no bucket gives an empty list.
std::vector<LONG> DistributeCounts(LONG items, LONG buckets);

// Fills `destination` (8-bit grey, not larger than `source` in either direction) with box
// averages of `source`; a destination at least as large in both directions is enlarged instead.
// 1, or 0 when the count arrays cannot be allocated. Pages of another format, a destination that
// grows in one direction and shrinks in the other, or buffers that do not hold their lines throw
// PIX_ERR_SOFTWARE; an accumulator that cannot be allocated throws PIX_ERR_NOMEM.
LONG ReduceImage(CImageInfo& destination, const CImageInfo& source);
// Fills `destination` (at least as large as `source` in both directions) by repeating source
// pixels and lines. 1, or 0 when the count arrays cannot be allocated; throws as ReduceImage.
LONG EnlargeImage(CImageInfo& destination, const CImageInfo& source);

// The page filter's stretch step: the page itself when there is none, when `flags` is not a
// whole-page call (bits 0 and 1), when both ratios are 1/1 or when the target size is the page's;
// otherwise a new page of the target size (the input is deleted), with the resolutions scaled and,
// while automatic size is on (state bit 3), the page position and added scale sizes moved to the
// new geometry in `block`. Throws PIX_ERR_SOFTWARE for a page that is not 8-bit grey or ratios
// that shrink one direction and grow the other or give no pixel, PIX_ERR_NOMEM when memory runs
// out; after the ratio test the input is deleted on every failure.
CImageInfo* StretchPage(CImageInfo* page, ForwardTagsC& block, DWORD flags);
