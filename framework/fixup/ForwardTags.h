// The image tags the scan thread forwards with every page, ahead of its data: they describe the
// page to the fix-up layers of the scan queue and to the application, and carry the private
// control tags of those layers. The values come from the driver's tags (their scan-thread
// copies) and capability values; this file only decides which messages go, with what values
// and in which order, so that the order can be checked without a driver.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

struct ForwardTagsRational {
    LONG numerator = 0;
    LONG denominator = 1;
};

// What ScanForwardTags reads for one page.
struct ForwardTagsPage {
    LONG samplesPerPixel = 1;
    LONG bitsPerSample = 1;
    LONG photometric = 0;
    LONG compression = 1;      // the value in force
    LONG userCompression = 1;  // what the user set
    std::optional<LONG> tag292;
    std::optional<LONG> planarConfiguration;  // when the driver has the tag
    std::optional<LONG> fillOrder;            // a driver without FillOrder cannot forward
    std::optional<LONG> colorReductMethod;
    LONG width = 0;
    LONG length = 0;
    ForwardTagsRational xResolution;
    ForwardTagsRational yResolution;
    LONG totalOrientation = 1;  // 1 to 4
    // Capability values.
    LONG lineAlignment = 1;  // key 3300
    bool orientationSupported = false;
    LONG rotationMode = 0;
    LONG deviceWindowMode = 0;
    bool grey4Forced = false;
    bool forwardJpegFix = false;  // key 15001
    // The side of the sheet.
    bool duplex = false;
    bool front = true;
};

struct ForwardTagsMessage {
    WORD tag;
    bool rational;
    LONG value;  // the numerator of a rational
    LONG denominator;

    bool operator==(const ForwardTagsMessage&) const = default;
};

// Appends the messages for one page to `messages`, in the order they are queued. A driver
// without a FillOrder tag gets PIX_ERR_NOTAG (thrown) at that point, with the messages before
// it already appended, as they would already be on the queue.
void ForwardTagsFor(const ForwardTagsPage& page, std::vector<ForwardTagsMessage>& messages);
