// The blank-page test of the blank-page skip: a page is blank when its dot count, divided by a
// divisor from its resolution and the resolution's correction, stays below the threshold.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <span>

class CImageInfo;

// The correction table: up to 80 pairs (dpi, plus value), used pairs first; a pair (0, 0) ends
// it.
inline constexpr std::size_t kBlankSkipCorrectionPairs = 80;

// The plus value of the first pair whose dpi equals `resolution`, looked for up to a pair (0, 0)
// or the table's end; 0 without one. `table` holds pairs one after the other.
double BlankSkipCorrection(std::span<const double> table, LONG resolution);

// True when `threshold` is above dots / (resolution / 100 + correction); a divisor of 0 or less
// never gives a blank page.
bool IsBlankByDots(DWORD dots, LONG resolution, std::span<const double> table, LONG threshold);

// 1 when the page is blank, 0 when not or for no page. The dot count is `measuredDots` when the
// blank-page skip has measured it already, else what the blank-page library counts on the page
// (the wrapper built with `first`, `second` and the page's negative flag, mode 0x101); the
// resolution is the page's X resolution. Throws what the library's wrapper throws.
LONG IsBlankPage(CImageInfo* image, LONG first, LONG second, LONG threshold,
                 std::optional<DWORD> measuredDots, std::span<const double> table);
