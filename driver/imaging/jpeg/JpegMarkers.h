// Finding markers in a JPEG page from the scanner and writing the page's size into its frame
// header. The look walks the stream segment by segment (the shared bounded walk of
// base/JpegSegments.h), so that bytes inside a segment (a table, a thumbnail) are never taken for
// a marker; between segments, where the entropy-coded data lie, it looks byte by byte, stepping
// over stuffed zero bytes and fill bytes. Nothing is read outside the `length` bytes given, and a
// segment that runs past them ends the look.
#pragma once

#include <windows.h>

#include <optional>

// The 0xFF byte of the first 0xFF `marker` pair within `length` bytes; null when none comes
// before an end-of-image marker (unless that is the one sought) or the length is not positive.
const BYTE* FindJpegMarker(const BYTE* data, LONG length, BYTE marker);
BYTE* FindJpegMarker(BYTE* data, LONG length, BYTE marker);
// The start-of-image marker within `length` bytes, `length` then the bytes from there up to and
// including the end-of-image marker; null (length unchanged) when either is missing or nothing
// follows the start marker.
BYTE* FindJpegImage(BYTE* data, LONG& length);
// The baseline frame header (SOF0) of the image FindJpegImage finds, or null.
BYTE* FindJpegFrameHeader(BYTE* data, LONG length);
// Writes a positive `height` (lines) and a positive `width` (samples per line) into the frame
// header, found through FindJpegFrameHeader with `wholeStream`, else as the first SOF0 within
// `length`. Answers the width the header then holds; nothing when the length is not positive, no
// header with both fields is found, or a size is above 65,535 (nothing is written then).
std::optional<LONG> SetJpegFrameSize(BYTE* data, LONG length, LONG width, LONG height,
                                     bool wholeStream);
