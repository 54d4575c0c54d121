// The last steps of the page filter, packing and the blank check, and the page images the
// driver makes from received page data: from a raw buffer of known geometry, from a data
// message with the page's parameters, and from a whole page held in a large buffer.
#pragma once

#include <windows.h>

class CImageInfo;
class CLargeBuffer;
class ForwardTagsC;
class SDKMsgDataBaseC;

// Sets the page's width to its output width (the added scale length when the page is turned by
// a quarter, else the added scale width) and packs its lines to the fewest bytes. The page
// itself, null for none. An output width that is not positive or wider than the page's lines
// hold throws PIX_ERR_PARAM and leaves the page as it was.
CImageInfo* PackPage(CImageInfo* page, const ForwardTagsC& block);

// A new image holding a copy of `buffer`. A height or sync of 0 is derived from the buffer's
// size for line-ordered images (for other orders a "No Code Here" box and PIX_ERR_SOFTWARE); a
// buffer line longer or shorter than the sync is copied line by line, as much as both hold.
// Both 0, or a buffer size of 0 with one of them 0: PIX_ERR_SOFTWARE. A geometry that is
// negative, above 65,535 pixels or lines, or whose sync cannot hold its width: PIX_ERR_PARAM.
// Out of memory: PIX_ERR_NOMEM.
CImageInfo* CreateImageInfo(const BYTE* buffer, DWORD bufferSize, LONG width, LONG sync,
                            LONG height, LONG bitsPerSample, LONG samplesPerPixel, LONG order);
// CreateImageInfo over the message's data (none for no message).
CImageInfo* CreateImageInfoFromData(SDKMsgDataBaseC* message, LONG width, LONG sync, LONG height,
                                    LONG bitsPerSample, LONG samplesPerPixel, LONG order);
// The page image of the message's data with the page's geometry, resolution (the transfer
// resolution over the scale ratio) and negative flag (white is zero); null for a message of no
// byte. A page whose transfer line or samples are not positive throws PIX_ERR_PARAM.
CImageInfo* CreateImageInfoFromMessage(SDKMsgDataBaseC* message, const ForwardTagsC& block);

// A new image of the given geometry with the buffer's bytes from its start (the image's spare
// line takes the remainder of a last, partial line); a one-bit one-sample image is marked
// negative. Null when the image cannot be allocated; a buffer larger than the image holds throws
// PIX_ERR_PARAM; read failures throw the buffer's codes.
CImageInfo* RawBufferToImage(CLargeBuffer& buffer, LONG width, LONG sync, LONG height,
                             LONG bitsPerSample, LONG samplesPerPixel, LONG order);
// The page image of a whole page held in `buffer` with the page's geometry, resolution (the
// transfer resolution over the scale ratio) and negative flag (white is zero). A JPEG page
// (compression 6) is decoded first, the page's width and length written into its frame header;
// null when the stream holds no image. Page parameters that contradict the buffer (no line, no
// sample, a width or length negative or above 65,535) throw PIX_ERR_PARAM before anything is
// allocated; a block that cannot be allocated is PIX_ERR_NOMEM, a failed read the buffer's code.
CImageInfo* PageBufferToImage(CLargeBuffer& buffer, const ForwardTagsC& block);
