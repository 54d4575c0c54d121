// The JPEG coder: the walk that finds where an image of a stream ends, and the decoding and
// encoding through libjpeg-turbo. libjpeg reports errors by a long jump back into the function
// that called it; those functions create every object with a destructor before they set the
// jump point, and call the owner only while no libjpeg call is on the stack.
#include "JpegCoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include <jpeglib.h>
#include <jerror.h>

#include "RasterPix.h"
#include "base/CheckedArithmetic.h"

namespace tovex::imaging {

using tovex::base::TryConvert;
using tovex::base::TryMultiply;

namespace {

constexpr std::size_t kDataPiece = 64 * 1024;
// Memory libjpeg may take for one image beyond the pixels (a progressive image's coefficients).
constexpr long kLibjpegMemory = 256L * 1024 * 1024;
// Pixel memory taken at once before the data has shown that the image holds more lines.
constexpr std::size_t kFirstPixelMemory = std::size_t{64} * 1024 * 1024;
// Scans one image may have before it is refused (a progressive stream can have many).
constexpr int kMostScans = 500;
// Most lines decoded and handed to OnBlock at a time; it also sizes the array of row pointers.
constexpr std::int32_t kBlockLines = 16;

// `base` must stay the first member: libjpeg only knows a pointer to it, and the handlers cast
// that pointer back to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool dataEnded;
};

// libjpeg requires that error_exit does not return; the jump lands at the setjmp of
// DecodeAndReport or EncodeAndReport, which then return and so run their guards.
[[noreturn]] void JumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings do not stop a decode, except that the data ended before the image did: the lines
// after that point would be made up, so the image ends there.
void NoteWarning(j_common_ptr info, int level) {
    // libjpeg passes −1 for a warning about damaged data and 0 or more for trace messages, which
    // are dropped here.
    if (level >= 0)
        return;
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)
        errors->dataEnded = true;
    info->err->num_warnings++;
}

// Replaces the standard handler, which would print to stderr.
void Silent(j_common_ptr) {}

void LimitScans(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostScans) {
        // The code only has to be a valid one, since JumpOnError never reads it; the caller sees
        // kJpegCoderBadData.
        info->err->msg_code = JERR_NOT_COMPILED;
        info->err->error_exit(info);
    }
}

void PrepareErrors(ErrorManager& errors) {
    // Fills in every handler, so the three replacements have to come after it.
    jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    errors.base.emit_message = NoteWarning;
    errors.base.output_message = Silent;
    errors.dataEnded = false;
}

std::int32_t DensityOf(const jpeg_decompress_struct& info, UINT16 density) {
    if (!info.saw_JFIF_marker)
        return 0;
    // Unit 1 is dots per inch and unit 2 dots per centimetre, converted with rounding: 118 gives
    // (29972 + 50) ÷ 100 = 300. Any other unit states only a pixel shape, hence 0.
    if (info.density_unit == 1)
        return density;
    if (info.density_unit == 2)
        return static_cast<std::int32_t>((density * 254 + 50) / 100);
    return 0;
}

}  // namespace

std::int32_t JpegCoder::SetQuality(std::int32_t quality) {
    if (quality < 1 || quality > 100)
        return kJpegCoderBadArgument;
    quality_ = quality;
    return kJpegCoderDone;
}

void JpegCoder::DropStream() {
    stream_.clear();
    stream_.shrink_to_fit();
    position_ = 0;
    complete_ = 0;
    walk_ = Walk::Start;
}

// Resumes where the last call stopped, from walk_ and position_, so no finished segment is walked
// twice. True means that an image ends at complete_. False with the fault untouched means that
// more bytes are needed; false with a fault set means that the stream is no JPEG. Positions are
// offsets, as the vector may move its bytes between calls.
bool JpegCoder::WalkStream(std::int32_t* fault) {
    const std::uint8_t* s = stream_.data();
    const std::size_t n = stream_.size();
    for (;;) {
        if (walk_ == Walk::Start) {
            if (n < 2)
                return false;
            if (s[0] != 0xFF || s[1] != 0xD8) {
                *fault = kJpegCoderBadData;
                return false;
            }
            position_ = 2;
            walk_ = Walk::Segments;
        } else if (walk_ == Walk::Segments) {
            // Works on a copy: position_ moves only once the whole segment is present, so one
            // split over two feeds is read again from its 0xFF.
            std::size_t q = position_;
            if (q >= n)
                return false;
            if (s[q] != 0xFF) {
                *fault = kJpegCoderBadData;
                return false;
            }
            while (q < n && s[q] == 0xFF)
                ++q;  // fill bytes before a marker
            if (q >= n)
                return false;
            const std::uint8_t marker = s[q];
            if (marker == 0x00 || marker == 0xD8 || marker == 0xD9) {
                // Not a marker, a second start, or an end before any scan: no image here.
                *fault = kJpegCoderBadData;
                return false;
            }
            // Restart markers and TEM carry no length, so only the marker itself is skipped.
            if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                position_ = q + 1;
                continue;
            }
            if (n - q < 3)
                return false;
            // The length is big-endian and counts its own two bytes: 00 10 means 16, of which 14
            // are content. Less than 2 is therefore impossible.
            const std::size_t length = (std::size_t{s[q + 1]} << 8) | s[q + 2];
            if (length < 2) {
                *fault = kJpegCoderBadData;
                return false;
            }
            if (n - (q + 1) < length)
                return false;
            position_ = q + 1 + length;
            // After a start-of-scan header comes coded data without a length, whose end can only
            // be found by searching for a marker.
            if (marker == 0xDA)
                walk_ = Walk::Entropy;
        } else {
            std::size_t q = position_;
            for (;;) {
                const void* found = q < n ? std::memchr(s + q, 0xFF, n - q) : nullptr;
                if (found == nullptr) {
                    position_ = n;
                    return false;
                }
                q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - s);
                if (q + 1 >= n) {
                    // The 0xFF is the last byte so far; stopping on it lets the next feed's first
                    // byte decide what it means.
                    position_ = q;
                    return false;
                }
                const std::uint8_t next = s[q + 1];
                // FF 00 is a data byte of 0xFF and D0 to D7 are restart markers; both belong to
                // the scan.
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                    q += 2;
                } else if (next == 0xFF) {
                    // Advances by one only, because the second 0xFF may itself begin the marker.
                    ++q;
                } else if (next == 0xD9) {
                    complete_ = q + 2;
                    return true;
                } else {
                    position_ = q;  // a further segment (tables or a scan of a progressive image)
                    walk_ = Walk::Segments;
                    break;
                }
            }
        }
    }
}

std::int32_t JpegCoder::Feed(const std::uint8_t* data, std::size_t bytes) {
    if (data == nullptr && bytes != 0)
        return kJpegCoderBadArgument;
    // Written as a subtraction so that the sum cannot overflow; the stored size never exceeds the
    // limit, because this test comes before every insert.
    if (bytes > kLargestStream - stream_.size()) {
        DropStream();
        return kJpegCoderBadData;
    }
    try {
        stream_.insert(stream_.end(), data, data + bytes);
    } catch (const std::bad_alloc&) {
        DropStream();
        return kJpegCoderNoMemory;
    }
    std::int32_t result = kJpegCoderDone;
    bool afterImage = false;
    // One feed may complete several images, so the walk repeats until the bytes run out or an
    // image is incomplete.
    for (;;) {
        std::int32_t fault = kJpegCoderDone;
        if (!WalkStream(&fault)) {
            if (fault != kJpegCoderDone) {
                DropStream();
                // Bytes after a whole image that start no new one (padding) are no fault.
                return afterImage ? result : fault;
            }
            return result;
        }
        const std::size_t imageBytes = complete_;
        const std::int32_t decoded =
            sink_ != nullptr ? DecodeAndReport(stream_.data(), imageBytes) : kJpegCoderDone;
        // A failed image does not stop the ones after it, and a later success does not hide the
        // failure: the last fault is what the caller gets.
        if (decoded != kJpegCoderDone)
            result = decoded;
        // Moves the bytes after the image to the front, which is why the walk can start again at
        // offset 0.
        stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(imageBytes));
        position_ = 0;
        complete_ = 0;
        walk_ = Walk::Start;
        afterImage = true;
        if (stream_.empty())
            return result;
    }
}

std::int32_t JpegCoder::EndOfStream() {
    // Feed erases each image once it is whole, so any bytes still held belong to an unfinished
    // one. This must be read before DropStream empties the buffer.
    const bool pending = !stream_.empty();
    DropStream();
    return pending ? kJpegCoderBadData : kJpegCoderDone;
}

std::int32_t JpegCoder::DecodeAndReport(const std::uint8_t* data, std::size_t bytes) {
    // Everything with a destructor, and everything changed after the jump point, comes first.
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    std::unique_ptr<std::uint8_t[]> pixels;
    std::size_t capacity = 0;
    struct Guard {
        jpeg_decompress_struct* info;
        ~Guard() { jpeg_destroy_decompress(info); }
    };
    PrepareErrors(errors);
    info.err = &errors.base;
    progress.progress_monitor = LimitScans;
    jpeg_create_decompress(&info);
    // Declared last so that it is destroyed first, while the error manager and the pixels still
    // exist.
    Guard guard{&info};
    if (setjmp(errors.jump) != 0)
        return kJpegCoderBadData;
    info.progress = &progress;
    info.mem->max_memory_to_use = kLibjpegMemory;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
    jpeg_read_header(&info, TRUE);
    if (info.image_width < 1 || info.image_height < 1 ||
        info.image_width > static_cast<JDIMENSION>(kLargestSide) ||
        info.image_height > static_cast<JDIMENSION>(kLargestSide))
        return kJpegCoderBadData;
    std::int32_t samples;
    if (info.num_components == 1) {
        // The output colour space must be chosen between reading the header and starting the
        // decompression. Images with other component counts, such as four-component CMYK, are
        // refused.
        info.out_color_space = JCS_GRAYSCALE;
        samples = 1;
    } else if (info.num_components == 3) {
        info.out_color_space = JCS_RGB;
        samples = 3;
    } else {
        return kJpegCoderBadData;
    }
    const auto width = static_cast<std::int32_t>(info.image_width);
    const auto height = static_cast<std::int32_t>(info.image_height);
    // Lines are padded to a multiple of 4 bytes: 5 colour pixels take 15 bytes and give 16.
    const std::int32_t sync = (width * samples + 3) / 4 * 4;
    const std::optional<std::int32_t> wholeSize = TryMultiply<std::int32_t>(sync, height);
    if (!wholeSize)
        return kJpegCoderBadArgument;  // not describable by an image record

    ImageInfoRecord record{};
    record.lSize = sizeof(ImageInfoRecord);
    record.lWidth = width;
    record.lHeight = height;
    record.lSync = sync;
    record.lBufferSize = *wholeSize;
    record.lBps = 8;
    record.lSpp = samples;
    record.lOrder = PIXEL_ORDER;
    record.lXResolution = DensityOf(info, info.X_density);
    record.lYResolution = DensityOf(info, info.Y_density);
    // Announces the image before any pixel exists: lpBuffer is still null, and the height is the
    // header's, which OnImage may later report smaller.
    sink_->OnImageInfo(record);

    jpeg_start_decompress(&info);
    const std::size_t lineBytes = static_cast<std::size_t>(sync);
    // Takes the whole image if it fits in the first portion, else as many whole lines as do, but
    // at least 64, so the first block always fits. A line of 30000 bytes gives 2236 lines. A
    // header claiming a huge size thus costs little until data backs it.
    capacity =
        std::min<std::size_t>(static_cast<std::size_t>(*wholeSize),
                              std::max(kFirstPixelMemory / lineBytes, std::size_t{64}) * lineBytes);
    pixels.reset(new (std::nothrow) std::uint8_t[capacity]);
    if (!pixels)
        return kJpegCoderNoMemory;
    while (info.output_scanline < info.output_height && !errors.dataEnded) {
        const std::int32_t first = static_cast<std::int32_t>(info.output_scanline);
        const std::int32_t lines = std::min(kBlockLines, height - first);
        const std::size_t needed = (static_cast<std::size_t>(first) + lines) * lineBytes;
        if (needed > capacity) {
            // Doubling keeps the number of copies small, and the cap stops it at the full image.
            // Only the lines already decoded are copied. The old buffer is freed, so row pointers
            // given to an earlier OnBlock no longer hold.
            const std::size_t grown = std::min<std::size_t>(static_cast<std::size_t>(*wholeSize),
                                                            std::max(needed, capacity * 2));
            std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[grown]);
            if (!larger)
                return kJpegCoderNoMemory;
            std::memcpy(larger.get(), pixels.get(), static_cast<std::size_t>(first) * lineBytes);
            pixels = std::move(larger);
            capacity = grown;
        }
        JSAMPROW rows[kBlockLines];
        for (std::int32_t i = 0; i < lines; ++i)
            rows[i] = pixels.get() + (static_cast<std::size_t>(first) + i) * lineBytes;
        std::int32_t done = 0;
        // libjpeg may deliver fewer lines than asked for, so the rest of the block is requested
        // again.
        while (done < lines && !errors.dataEnded)
            done += static_cast<std::int32_t>(
                jpeg_read_scanlines(&info, rows + done, static_cast<JDIMENSION>(lines - done)));
        for (std::int32_t i = 0; i < done; ++i)  // the padding of each line
            std::memset(rows[i] + width * samples, 0, lineBytes - width * samples);
        if (done > 0)
            sink_->OnBlock(rows[0], done);
    }
    const auto decodedLines = static_cast<std::int32_t>(info.output_scanline);
    // Aborted rather than finished, because jpeg_finish_decompress raises an error when lines are
    // left unread, as after data that ended early.
    jpeg_abort_decompress(&info);
    if (decodedLines < 1)
        return kJpegCoderBadData;
    record.lpBuffer = pixels.get();
    // The final record covers only the lines really decoded, so a truncated image is delivered
    // shorter. Its buffer belongs to `pixels` and is freed when this method returns.
    record.lHeight = decodedLines;
    record.lBufferSize = sync * decodedLines;
    sink_->OnImage(record);
    return EncodeAndReport(record);
}

std::int32_t JpegCoder::EncodeAndReport(const ImageInfoRecord& record) {
    // Only an image the coder can encode: 8-bit grey or colour that the record describes in
    // full. An owner that took the decoded image leaves a record that describes none.
    if (record.lSize != static_cast<LONG>(sizeof(ImageInfoRecord)) || record.lBps != 8 ||
        (record.lSpp != 1 && record.lSpp != 3))
        return kJpegCoderDone;
    Raster raster;
    raster.buffer = record.lpBuffer;
    raster.sync = record.lSync;
    raster.width = record.lWidth;
    raster.height = record.lHeight;
    raster.bitsPerPixel = 8 * record.lSpp;
    raster.linePlanar = record.lSpp == 3 && record.lOrder == LINE_ORDER;
    const std::optional<std::size_t> bytes = RasterBytes(raster);
    // A buffer too small for the stated geometry would be read past its end, so such a record is
    // passed over without an error.
    if (!bytes || record.lBufferSize < 0 || static_cast<std::size_t>(record.lBufferSize) < *bytes)
        return kJpegCoderDone;

    jpeg_compress_struct info{};
    ErrorManager errors{};
    std::unique_ptr<std::uint8_t[]> line;
    unsigned char* output = nullptr;
    unsigned long outputBytes = 0;
    // Holds the address of the output pointer, since libjpeg sets it later. That memory comes from
    // malloc and needs free, which accepts null if nothing was allocated.
    struct Guard {
        jpeg_compress_struct* info;
        unsigned char** output;
        ~Guard() {
            jpeg_destroy_compress(info);
            std::free(*output);
        }
    };
    PrepareErrors(errors);
    info.err = &errors.base;
    jpeg_create_compress(&info);
    Guard guard{&info, &output};
    if (raster.linePlanar) {
        line.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(raster.width) * 3]);
        if (!line)
            return kJpegCoderNoMemory;
    }
    if (setjmp(errors.jump) != 0)
        return kJpegCoderBadData;
    jpeg_mem_dest(&info, &output, &outputBytes);
    info.image_width = static_cast<JDIMENSION>(raster.width);
    info.image_height = static_cast<JDIMENSION>(raster.height);
    info.input_components = record.lSpp;
    info.in_color_space = record.lSpp == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    // Must follow jpeg_set_defaults, which sets a quality of its own. TRUE keeps the table entries
    // within 8 bits, as baseline JPEG needs.
    jpeg_set_quality(&info, quality_, TRUE);
    info.write_JFIF_header = TRUE;
    // JFIF stores each density in 16 bits. Unless both fit and are positive, the defaults stay,
    // which state no resolution.
    if (record.lXResolution > 0 && record.lXResolution <= 0xFFFF && record.lYResolution > 0 &&
        record.lYResolution <= 0xFFFF) {
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(record.lXResolution);
        info.Y_density = static_cast<UINT16>(record.lYResolution);
    }
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = LineStride(raster);
    while (info.next_scanline < info.image_height) {
        std::uint8_t* source = raster.buffer + stride * info.next_scanline;
        JSAMPROW row = source;
        if (raster.linePlanar) {
            // Weaves the three colour runs, each sync bytes after the last, into RGB triples:
            // pixel 2 fills bytes 6 to 8.
            for (std::int32_t x = 0; x < raster.width; ++x) {
                line[3 * x] = source[x];
                line[3 * x + 1] = source[raster.sync + x];
                line[3 * x + 2] = source[2 * static_cast<std::size_t>(raster.sync) + x];
            }
            row = line.get();
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The output is complete only after jpeg_finish_compress. 150000 bytes go out as 65536, 65536
    // and 18928.
    for (std::size_t offset = 0; offset < outputBytes; offset += kDataPiece)
        sink_->OnData(output + offset, std::min<std::size_t>(kDataPiece, outputBytes - offset));
    return kJpegCoderDone;
}

}  // namespace tovex::imaging
