// The maker's image libraries other than qorip, each through its exports on an A4 page at
// 300 dpi (2,480 × 3,508) in the depth it takes: JPEG decode and encode of a colour page (also
// against libjpeg-turbo alone, counter "ratio_to_libjpeg"), deskew of a grey page, free rotation,
// the two binarisations, punch-hole removal and text orientation; and qorip's 3 × 3 median of a
// grey page.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Lumalib32.h"
#include "Orvand.h"
#include "PageTiming.h"
#include "Pivolt.h"
#include "QorIpExports.h"
#include "QorJpgDC.h"
#include "Skevrin.h"
#include "TolmaricEx.h"
#include "Vantrel.h"
#include "windows.h"

namespace {

constexpr LONG kWidth = 2480;
constexpr LONG kHeight = 3508;
// Both page depths have rows with no padding: 2,480 and 7,440 bytes are already multiples of four.
// ColourPage relies on it when it takes a running sample index for a position in the row.
constexpr LONG kGreySync = kWidth;
constexpr LONG kColourSync = kWidth * 3;
// One-bit rows are rounded up to whole 32-bit words: (2480 + 31) / 32 = 78 words, 312 bytes, where
// the pixels alone need 310. The last two bytes of a row are padding.
constexpr LONG kBitSync = (kWidth + 31) / 32 * 4;

// The module is never freed, so the pointer stays good until the process ends, and binding a
// second function from the same library only adds a reference. The step through void (*)() avoids
// the compiler's warning about casting between unlike function types.
template <class Function>
Function Bind(const char* library, const char* name) {
    HMODULE module = LoadLibraryA(library);
    if (module == nullptr) {
        std::fprintf(stderr, "%s is missing\n", library);
        std::abort();
    }
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A grey A4 page: paper with lines of text-like bars, two punch holes, on a dark backing band.
const std::vector<BYTE>& GreyPage() {
    // Built on the first call and shared by every benchmark afterwards, so nothing may write to
    // it. Benchmarks whose library changes the page, or wants a writable pointer, mostly work on a
    // copy; the rotations cast the const away and rely on their source being read only.
    static const std::vector<BYTE> page = [] {
        std::vector<BYTE> grey(static_cast<std::size_t>(kGreySync) * kHeight, 228);
        for (LONG y = 0; y < kHeight; ++y) {
            for (LONG x = 0; x < kWidth; ++x) {
                BYTE& sample = grey[static_cast<std::size_t>(y) * kGreySync + x];
                const bool border = x < 40 || x >= kWidth - 40 || y < 40 || y >= kHeight - 40;
                // A bar covers 24 rows of every 50 and 22 columns of every 30. The last term
                // blanks blocks 200 pixels wide, like gaps between words: for x = 400 and y = 620
                // it is (2 + 12) % 7 = 0, so that block stays paper.
                const bool text = y > 300 && y < 3200 && (y % 50) >= 20 && (y % 50) < 44 &&
                                  x > 250 && x < 2250 && (x % 30) < 22 && ((x / 200 + y / 50) % 7);
                // A disc of radius 35, about 6 mm across at 300 dpi. Centred on x = 142 it spans
                // columns 107 to 177, clear of the band, which ends at 39, and of the text, which
                // starts at 251.
                const auto hole = [&](LONG cx, LONG cy) {
                    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 35 * 35;
                };
                if (border || hole(142, 1300) || hole(142, 2200))
                    sample = 20;
                else if (text)
                    sample = static_cast<BYTE>(30 + (x * 7 + y * 3) % 40);
            }
        }
        return grey;
    }();
    return page;
}

std::vector<BYTE> ColourPage() {
    const std::vector<BYTE>& grey = GreyPage();
    std::vector<BYTE> colour(static_cast<std::size_t>(kColourSync) * kHeight);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        colour[i * 3] = grey[i];
        // The ramp adds 0 to 30 from left to right, so that the channels are not plain multiples
        // of each other. Paper of 228 gives at most 199 + 30 = 229 here and 171 + 40 = 211 in the
        // third channel, so no sum overflows a byte.
        colour[i * 3 + 1] = static_cast<BYTE>(grey[i] * 7 / 8 + (i % kWidth) / 80);
        colour[i * 3 + 2] = static_cast<BYTE>(grey[i] * 3 / 4 + 40);
    }
    return colour;
}

// A set bit is a dark pixel and the leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
// Band and holes (20) and text (30 to 69) fall below the threshold of 128, paper (228) above it.
std::vector<BYTE> BitPage() {
    const std::vector<BYTE>& grey = GreyPage();
    std::vector<BYTE> bits(static_cast<std::size_t>(kBitSync) * kHeight, 0);
    for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x)
            if (grey[static_cast<std::size_t>(y) * kGreySync + x] < 128)
                bits[static_cast<std::size_t>(y) * kBitSync + x / 8] |=
                    static_cast<BYTE>(0x80 >> (x % 8));
    return bits;
}

// The coder's owner: empties the decoded image's record, or names the image to encode; keeps
// the encoded data.
struct Owner {
    // Null selects decoding. The record is not owned and must outlive the feeding of the coder.
    const ImageInfoRecord* toEncode = nullptr;
    std::vector<BYTE> data;
    // `object` is the Owner given in the callback record. Kinds other than 3 and 4 are ignored and
    // also answered with 0.
    static LONG WINAPI Callback(LPVOID object, LONG kind, LPVOID first, LONG_PTR second) {
        auto* owner = static_cast<Owner*>(object);
        if (kind == 3) {
            auto* record = static_cast<ImageInfoRecord*>(first);
            if (owner->toEncode != nullptr)
                *record = *owner->toEncode;
            else
                record->lWidth = record->lHeight = record->lSync = record->lBufferSize = 1;
        } else if (kind == 4) {
            // Kind 4 brings `second` bytes at `first`. They are added at the end, so an image may
            // come in several pieces, and the user must clear `data` between images.
            const auto* bytes = static_cast<const BYTE*>(first);
            owner->data.insert(owner->data.end(), bytes, bytes + second);
        }
        return 0;
    }
};

// A small baseline JPEG to start the encoder with, from libjpeg itself.
std::vector<BYTE> LibjpegEncode(const BYTE* pixels, LONG width, LONG height, LONG sync) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before the compressor is created, since creation can
    // already report an error. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer of size 0 makes jpeg_mem_dest allocate and grow its own. `out` and `size` are
    // final only after jpeg_finish_compress, and the buffer is the caller's to free; destroying
    // the compressor does not release it.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<BYTE*>(pixels) + static_cast<std::size_t>(sync) * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<BYTE> stream(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&info);
    return stream;
}

void LibjpegDecode(const std::vector<BYTE>& stream, std::vector<BYTE>* pixels) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is known only once decompression has started. On later rounds the vector
    // already has this size and the resize costs nothing.
    pixels->resize(static_cast<std::size_t>(info.output_width) * 3 * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            pixels->data() + static_cast<std::size_t>(info.output_width) * 3 * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

template <class Body>
double BestSeconds(Body body) {
    // The first round sets `best`, as the initial 0 would otherwise win every comparison. Rounds
    // of 52, 48 and 50 ms give 48 ms.
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = round == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// TimePages, and the time per page against `libjpegSeconds`.
template <class Body>
void TimeAgainstLibjpeg(benchmark::State& state, std::size_t bytes, double libjpegSeconds,
                        Body body) {
    const double copySeconds = MemcpySeconds(bytes);
    // One untimed run first, so that buffers have grown and first-use work is done before the
    // timing starts.
    body();
    TimePages(state, bytes, copySeconds, body);
    // The ratio to memcpy times the seconds of that memcpy gives back the seconds per page, so it
    // must be the same copySeconds that TimePages was given. With a copy of 2 ms, a ratio of 20
    // and libjpeg at 32 ms: 20 × 2 / 32 = 1.25.
    state.counters["ratio_to_libjpeg"] =
        state.counters["ratio_to_memcpy"] * copySeconds / libjpegSeconds;
}

void JpegDecodeColour(benchmark::State& state) {
    const auto create =
        Bind<CreateJpgDCClassObjectFunction>("QorJpgDC.dll", "CreateJpgDCClassObject");
    const std::vector<BYTE> colour = ColourPage();
    const std::vector<BYTE> stream = LibjpegEncode(colour.data(), kWidth, kHeight, kColourSync);
    std::vector<BYTE> pixels;
    const double libjpeg = BestSeconds([&] { LibjpegDecode(stream, &pixels); });
    // With toEncode left null the callback takes its decoding branch. The owner must live until
    // the coder is released, as the callback writes through its address.
    Owner owner;
    IJpgDCCoder* coder = create();
    const JpgDCCallbackRecord record{&Owner::Callback, &owner, 1};
    coder->RegisterCallback(&record);
    // The yardstick is the decoded page of 26,099,520 bytes, not the much shorter JPEG stream.
    TimeAgainstLibjpeg(state, colour.size(), libjpeg,
                       [&] { coder->Feed(stream.data(), static_cast<LONG>(stream.size())); });
    coder->Release();
}

void JpegEncodeColour(benchmark::State& state) {
    const auto create =
        Bind<CreateJpgDCClassObjectFunction>("QorJpgDC.dll", "CreateJpgDCClassObject");
    std::vector<BYTE> colour = ColourPage();
    const double libjpeg =
        BestSeconds([&] { LibjpegEncode(colour.data(), kWidth, kHeight, kColourSync); });
    // Feeding this 8 × 8 image only sets the coder going: the callback then puts the record of the
    // full page in place of the tiny image's.
    std::vector<BYTE> tiny(8 * 8 * 3, 128);
    const std::vector<BYTE> start = LibjpegEncode(tiny.data(), 8, 8, 24);
    const ImageInfoRecord page{sizeof(ImageInfoRecord),
                               colour.data(),
                               0,
                               0,
                               kWidth,
                               kHeight,
                               kColourSync,
                               kColourSync * kHeight,
                               8,
                               3,
                               PIXEL_ORDER,
                               300,
                               300};
    Owner owner;
    owner.toEncode = &page;
    IJpgDCCoder* coder = create();
    const JpgDCCallbackRecord record{&Owner::Callback, &owner, 1};
    coder->RegisterCallback(&record);
    TimeAgainstLibjpeg(state, colour.size(), libjpeg, [&] {
        // Clearing keeps the capacity, so after the untimed run the appended data should seldom
        // need new memory; without it the pages would pile up.
        owner.data.clear();
        coder->Feed(start.data(), static_cast<LONG>(start.size()));
    });
    coder->Release();
}

void DeskewGrey(benchmark::State& state) {
    const auto slant = Bind<RmSlantFunction>("Skevrin.dll", "rm_slant");
    const auto mode = Bind<RmsModeSetFunction>("Skevrin.dll", "rms_modeset");
    const auto rotate = Bind<FreeRotateFunction>("Pivolt.dll", "free_rotate8s");
    const std::vector<BYTE>& straight = GreyPage();
    std::vector<BYTE> turned(straight.size());
    const RotateImageDesc in{
        const_cast<BYTE*>(straight.data()), kGreySync, kWidth, 0, 0, kWidth, kHeight};
    const RotateImageDesc out{turned.data(), kGreySync, kWidth, 0, 0, kWidth, kHeight};
    // The skewed input is made here, outside the timing, by turning the straight page about its
    // centre. The slant call writes to a separate buffer, so every timed page starts from the same
    // skew.
    rotate(&in, &out, POINT{kWidth / 2, kHeight / 2}, POINT{kWidth / 2, kHeight / 2}, -2.0);
    std::vector<BYTE> result(turned.size());
    mode(5);
    TimePages(state, turned.size(),
              [&] { slant(turned.data(), result.data(), kGreySync, kWidth, kHeight, 8, 128); });
}

void RotateGrey(benchmark::State& state) {
    const auto rotate = Bind<FreeRotateFunction>("Pivolt.dll", "free_rotate8s");
    const std::vector<BYTE>& page = GreyPage();
    std::vector<BYTE> result(page.size());
    const RotateImageDesc in{
        const_cast<BYTE*>(page.data()), kGreySync, kWidth, 0, 0, kWidth, kHeight};
    const RotateImageDesc out{result.data(), kGreySync, kWidth, 0, 0, kWidth, kHeight};
    TimePages(state, page.size(), [&] {
        rotate(&in, &out, POINT{kWidth / 2, kHeight / 2}, POINT{kWidth / 2, kHeight / 2}, 2.0);
    });
}

void LumalibBinarise(benchmark::State& state) {
    const auto start = Bind<StartLMTRJOB32Function>("lumalib32.dll", "StartLMTRJOB32");
    const auto binarise = Bind<LMTRBinarize32Function>("lumalib32.dll", "LMTRBinarize32");
    const std::vector<BYTE>& page = GreyPage();
    std::vector<BYTE> bits(static_cast<std::size_t>(kBitSync) * kHeight);
    // The job is started once and reused, so its start is not in the time per page.
    const LONG job = start();
    const LMTRImage image{page.data(), bits.data(), kWidth, kHeight};
    TimePages(state, page.size(), [&] { binarise(job, &image); });
}

void TolmaricBinarise(benchmark::State& state) {
    const auto binarise = Bind<TableBinaExFunction>("Tolmaric_Ex.dll", "Table_Bina_Ex");
    std::vector<BYTE> page = GreyPage();
    std::vector<BYTE> bits(static_cast<std::size_t>(kBitSync) * kHeight);
    const TolmaricSource source{page.data(), kGreySync, kHeight, 0, 0, kWidth, kHeight};
    const TolmaricDestination destination{bits.data(), static_cast<LONG>(bits.size()), kBitSync};
    TimePages(state, page.size(), [&] { binarise(source, destination, 128); });
}

void HoleRemovalGrey(benchmark::State& state) {
    const auto remove = Bind<ImgDeleteHole1Function>("Vantrel.dll", "ImgDeleteHole1");
    const std::vector<BYTE>& original = GreyPage();
    std::vector<BYTE> page = original;
    DeleteHoleImageDesc desc{};
    desc.buffer = page.data();
    desc.width = kWidth;
    desc.height = kHeight;
    desc.lineSync = kGreySync;
    desc.bufferSize = kGreySync * kHeight;
    desc.resolution = 300;
    desc.bitsPerPixel = 8;
    const DeleteHoleOption1 option{sizeof(DeleteHoleOption1), 128, 0};
    // Each page is a fresh copy with its holes: the copy (one memcpy) is in the time.
    TimePages(state, page.size(), [&] {
        // Copying into the existing storage keeps the address held in desc.buffer valid. The
        // removal works in place, so without the copy later pages would have no holes left to
        // find.
        std::copy(original.begin(), original.end(), page.begin());
        remove(&desc, nullptr, &option);
    });
}

void OrientationOneBit(benchmark::State& state) {
    const auto recognise =
        Bind<OcrRecognizeDirectionFunction>("Orvand.dll", "OcrRecognizeDirection");
    std::vector<BYTE> bits = BitPage();
    const OcrDirectionImage image{bits.data(), kBitSync, kWidth, kHeight, 300};
    // Measured against a copy of the packed page, 1,094,496 bytes, about an eighth of a grey page,
    // so its ratio does not compare directly with those of the grey benchmarks.
    TimePages(state, bits.size(), [&] {
        LONG direction = 0;
        recognise(&image, &direction);
    });
}

void MedianGrey(benchmark::State& state) {
    const auto median = Bind<qorip::BlockProc>("qorip.dll", qorip::kMedianFunc);
    std::vector<BYTE> page = GreyPage();
    std::vector<BYTE> result(page.size());
    ImageInfoRecord in{
        sizeof(ImageInfoRecord), page.data(), 0, 0,           kWidth, kHeight, kGreySync,
        kGreySync * kHeight,     8,           1, PIXEL_ORDER, 300,    300};
    // The output record differs from the input only in its buffer, which keeps the source page
    // unchanged from one run to the next.
    ImageInfoRecord out = in;
    out.lpBuffer = result.data();
    QorIpMedianParams params{sizeof params, 0, 0, {}};
    TimePages(state, page.size(), [&] {
        // The height is set again before each call, so that every page asks for all its lines
        // whatever the previous call left in the record.
        out.lHeight = kHeight;
        median(&out, &in, &params);
    });
}

}  // namespace

// The benchmark library may call a function several times while it settles the number of
// iterations. Its set-up is then repeated outside the timing, except for GreyPage, which is kept.
BENCHMARK(JpegDecodeColour)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegEncodeColour)->Unit(benchmark::kMillisecond);
BENCHMARK(DeskewGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(RotateGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(LumalibBinarise)->Unit(benchmark::kMillisecond);
BENCHMARK(TolmaricBinarise)->Unit(benchmark::kMillisecond);
BENCHMARK(HoleRemovalGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(OrientationOneBit)->Unit(benchmark::kMillisecond);
BENCHMARK(MedianGrey)->Unit(benchmark::kMillisecond);
