// A JPEG stream of a given geometry for pages the driver makes itself (the separator line of a
// JPEG batch): the coder library encodes an image of the byte pairs 0xFF, 0x00 once it has
// decoded a built-in starter, an 8 x 8 colour JFIF image (quality 75, 4:2:0, 200 dpi).
#pragma once

#include <windows.h>

class SDKMsgDataVarC;

namespace tovex::scanflow {

// A new data message holding the stream; throws PIX_ERR_NOMEM without memory or coder, the
// coder's failure as PIX_ERR_SOFTWARE, and what its call-back failed with.
SDKMsgDataVarC* CreateSimulationJpeg(LONG width, LONG height, LONG bitsPerSample,
                                     LONG samplesPerPixel);

}  // namespace tovex::scanflow
