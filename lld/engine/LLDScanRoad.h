// The scan road's state on the engine: the block SetScanParameter derived and the one the
// running scan reads (with its stagger, device line and page counters), and the buffers the
// readers fill: the two halves the bulk reads land in and the line buffer that aligns
// staggered colour rows. It holds data only; CLLDScanner's scan functions work on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "LLDLineBuffer.h"
#include "engine/LLDScanBlock.h"

namespace tovex::lld {

struct LLDScanRoad {
    // --- From SetScanParameter ---
    std::optional<LLDScanBlock> block;
    int sourceKind = 1;  // 1 Reflection, 2 ADF, 64 DADF
    std::vector<std::int32_t> staggerOffsets;
    std::int32_t sectionDpi = 0;
    bool useStoredShading = false;
    bool scaleStoredGains = false;  // stored gains scaled by the AG record when loaded
    std::uint16_t top = 0;          // the area's top, units

    // --- The running scan ---
    LLDScanBlock current;
    bool running = false;
    bool startedByStartScan = false;
    bool fullStart = false;  // the data count is waited for on the first read
    bool lampCheck = false;
    std::vector<unsigned> staggerLines;  // per channel, after the smallest is taken off
    unsigned span = 0;
    std::uint32_t devicePixels = 0;     // per side, after alignment (and the duplex trim)
    std::uint32_t deviceLineBytes = 0;  // both sides
    std::uint32_t trimPixels = 0;       // duplex: the back sensor's shift
    std::uint32_t frontLeadLines = 0;   // duplex
    std::uint64_t bytesLeft = 0;        // bytes still to deliver
    // Page counters.
    std::uint32_t linesHanded = 0;
    std::uint32_t deviceLinesRead = 0;  // lines whose reads were started
    std::uint32_t pageLines = 0;        // lines to deliver, once the page end is known
    // The sheet's device lines (before the stagger span) once the page end is known: the page
    // lines, and under continuous feeding the tail read past them so that the next sheet's
    // stream starts where the next page begins.
    std::uint32_t sheetLines = 0;
    bool pageEndKnown = false;
    bool pageEnd = false;
    bool jamMark = false;

    // --- Buffers (made on the first read of a page) ---
    bool firstRead = true;
    std::uint32_t halfLines = 0;
    std::vector<std::uint8_t> halves;  // two halves of halfLines device lines, plus a packet
    std::uint32_t halfBytes = 0;       // bytes of one half with its slack
    int pendingHalf = -1;              // the half a bulk read is filling
    std::uint32_t pendingLines = 0;
    int readyHalf = -1;  // the half lines are handed out from
    std::uint32_t readyLine = 0;
    std::uint32_t readyLines = 0;
    std::uint64_t deviceLinesHandedOut = 0;  // 75-dpi line skipping keeps every second one
    std::unique_ptr<LLDLineBuffer> lineBuffer;
    std::vector<std::uint8_t> duplexLines;  // DuplexReadScan's device lines
    std::vector<std::uint8_t> sheetTail;    // continuous feeding: the lines past the page
    std::vector<std::uint8_t> bitLine;      // a 1-bit device line taken from the line buffer

    void FreeBuffers() {
        halves = {};
        halfLines = 0;
        halfBytes = 0;
        pendingHalf = -1;
        pendingLines = 0;
        readyHalf = -1;
        readyLine = 0;
        readyLines = 0;
        deviceLinesHandedOut = 0;
        lineBuffer.reset();
        duplexLines = {};
        sheetTail = {};
        bitLine = {};
    }
};

// The caller's part of the scan road, kept while measurements (calibration, the lamp) use it.
struct LLDSavedScanRoad {
    std::optional<LLDScanBlock> block;
    int sourceKind = 1;
    std::vector<std::int32_t> staggerOffsets;
    std::int32_t sectionDpi = 0;
    std::uint16_t top = 0;

    explicit LLDSavedScanRoad(const LLDScanRoad& road)
        : block(road.block),
          sourceKind(road.sourceKind),
          staggerOffsets(road.staggerOffsets),
          sectionDpi(road.sectionDpi),
          top(road.top) {}
    void Restore(LLDScanRoad& road) const {
        road.block = block;
        road.sourceKind = sourceKind;
        road.staggerOffsets = staggerOffsets;
        road.sectionDpi = sectionDpi;
        road.top = top;
    }
};

}  // namespace tovex::lld
