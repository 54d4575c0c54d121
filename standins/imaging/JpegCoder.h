// The JPEG coder behind QorJpgDC.dll: it takes a JPEG stream in pieces of any size and, each
// time a whole image (start-of-image to end-of-image) has arrived, decodes it with libjpeg-turbo
// and reports it to its owner: the image's description, each block of lines as it is decoded,
// the decoded image, and then the JPEG data of the image the owner's answer describes, encoded
// at the coder's quality. An owner that wants the decoded pixels copies them and empties the
// record; an owner that wants an image encoded puts that image's record in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/ImageInfoRecord.h"

namespace tovex::imaging {

// What a coder reports, in this order per image; all on the feeding thread, inside the feed.
class JpegCoderSink {
public:
    // The decoded image's description (no buffer yet).
    virtual void OnImageInfo(ImageInfoRecord& record) = 0;
    // `lines` more lines decoded, the first at `firstLine`.
    virtual void OnBlock(std::uint8_t* firstLine, std::int32_t lines) = 0;
    // The decoded image; the owner may change the record to name the image to encode.
    virtual void OnImage(ImageInfoRecord& record) = 0;
    // JPEG data of the encoded image, in pieces of at most 64 KiB.
    virtual void OnData(const std::uint8_t* data, std::size_t bytes) = 0;

protected:
    ~JpegCoderSink() = default;
};

// Results of the coder's operations (Windows error numbers).
enum JpegCoderResult : std::int32_t {
    kJpegCoderDone = 0,
    kJpegCoderNoMemory = 8,     // ERROR_NOT_ENOUGH_MEMORY
    kJpegCoderBadData = 13,     // ERROR_INVALID_DATA: not a JPEG stream, or one libjpeg refuses
    kJpegCoderBadArgument = 87  // ERROR_INVALID_PARAMETER
};

class JpegCoder {
public:
    // Largest stream one image may take before it is refused.
    static constexpr std::size_t kLargestStream = std::size_t{1} << 30;
    static constexpr std::int32_t kDefaultQuality = 75;

    void SetSink(JpegCoderSink* sink) { sink_ = sink; }
    // 1 … 100; anything else is refused.
    std::int32_t SetQuality(std::int32_t quality);
    // Takes the next piece of the stream; decodes and reports every image it completes. A
    // stream that cannot be a JPEG is dropped with kJpegCoderBadData; the next piece then
    // starts a new stream.
    std::int32_t Feed(const std::uint8_t* data, std::size_t bytes);
    // The stream ends: an image still incomplete (a truncated stream) is dropped and refused
    // with kJpegCoderBadData; with nothing pending kJpegCoderDone.
    std::int32_t EndOfStream();

private:
    enum class Walk { Start, Segments, Entropy };
    // Moves the walk of the marker segments on; true once the image is complete (end of image
    // at complete_), false when more data is needed; kJpegCoderBadData in *fault otherwise.
    bool WalkStream(std::int32_t* fault);
    std::int32_t DecodeAndReport(const std::uint8_t* data, std::size_t bytes);
    std::int32_t EncodeAndReport(const ImageInfoRecord& record);
    void DropStream();

    JpegCoderSink* sink_ = nullptr;
    std::int32_t quality_ = kDefaultQuality;
    std::vector<std::uint8_t> stream_;
    std::size_t position_ = 0;
    std::size_t complete_ = 0;
    Walk walk_ = Walk::Start;
};

}  // namespace tovex::imaging
