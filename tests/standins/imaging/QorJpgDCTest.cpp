// QorJpgDC.dll: the coder object decodes the driver's 285-byte template, encodes the image its
// owner names at kind 3 (quality 75, the record's density), decodes what it encoded again within
// 35 dB and with the density kept, whatever pieces the stream arrives in; it calls back only
// after a registration with a non-zero flag; and it refuses a truncated stream, one without
// start-of-image or frame header and one announcing more than 30,000 pixels a side, without a
// crash and without reporting an image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ImageLibraryFixtures.h"
#include "QorJpgDC.h"
#include "support/ParameterNames.h"

using namespace tovex::test;

namespace {

// The driver's simulated-page template: an 8 × 8 baseline JFIF image, density 200 × 200, the
// example tables at quality 75, component 1 sampled 2 × 2, one scan, 3 bytes of data.
std::vector<BYTE> TemplateImage() {
    // Both base tables are written in plain row order; the loop further down reorders and scales
    // them before they enter the stream.
    static const int kLuminance[64] = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int kChrominance[64] = {
        17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
        99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    // Entry k is the row-order index of the coefficient at zigzag position k: position 2 maps to
    // 8, the first coefficient of the second row.
    static const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Start-of-image, then a JFIF segment of length 16. The unit byte 1 means dots per inch and
    // 0x00C8 is 200, so both densities are 200. These two parts take 20 bytes.
    std::vector<BYTE> s = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                           0x00, 0x01, 0x01, 0x01, 0x00, 0xC8, 0x00, 0xC8, 0x00, 0x00};
    for (int table = 0; table < 2; ++table) {
        s.insert(s.end(), {0xFF, 0xDB, 0x00, 0x43, static_cast<BYTE>(table)});
        for (int k = 0; k < 64; ++k) {
            // A JPEG quantisation segment lists its divisors in zigzag order, so the row-order
            // table is read through kZigzag.
            const int base = (table == 0 ? kLuminance : kChrominance)[kZigzag[k]];
            // Quality 75 gives a scale of 200 - 2 * 75 = 50 percent, rounded by the added 50: 16
            // becomes 850 / 100 = 8 and 99 becomes 50. The lower bound keeps a divisor from being
            // 0.
            s.push_back(static_cast<BYTE>(std::max(1, (base * 50 + 50) / 100)));
        }
    }
    // The baseline frame header holds the height before the width, both 8 here. Component 1 has
    // sampling 0x22 and table 0, the other two 0x11 and table 1, so one coded unit covers 16 × 16
    // pixels with four luminance blocks and two chrominance blocks.
    s.insert(s.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03, 0x01, 0x22, 0x00,
                       0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
    // DC table 0: symbol 0 (code 0) and 8 (code 10); the others: the one symbol 0.
    s.insert(s.end(), {0xFF, 0xC4, 0x00, 0x15, 0x00, 1, 1, 0, 0, 0,    0,   0,
                       0,    0,    0,    0,    0,    0, 0, 0, 0, 0x00, 0x08});
    // The high half of the table byte is the class (0 for DC, 1 for AC) and the low half the table
    // number: AC 0, DC 1 and AC 1. With one code of one bit for symbol 0, a 0 bit means no DC
    // change or end of block.
    for (BYTE table : {0x10, 0x01, 0x11}) {
        s.insert(s.end(), {0xFF, 0xC4, 0x00, 0x14, table, 1, 0, 0, 0, 0, 0,
                           0,    0,    0,    0,    0,     0, 0, 0, 0, 0, 0x00});
    }
    // The scan names tables 0 for component 1 and tables 1 for the others, and covers coefficients
    // 0 to 63 in one pass, as baseline coding requires.
    s.insert(s.end(),
             {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
    // The bits are 10 (eight more bits follow), 10000000 (DC difference 128), 0 (end of block),
    // then 00 for each of the five other blocks, and three 1 bits to fill the byte. 128 times the
    // divisor 8, divided by 8 and shifted up by 128, gives 256, which clamps to 255.
    s.insert(s.end(), {0xA0, 0x00, 0x07, 0xFF, 0xD9});
    return s;
}

// An owner as the driver's coder objects are: it keeps the reports, and at kind 3 either takes
// the decoded pixels and empties the record (a decoder) or names its own image (an encoder).
struct Owner {
    std::vector<ImageInfoRecord> infos;
    std::int32_t blockLines = 0;
    std::int32_t images = 0;
    // This is a plain copy of the record at kind 3, taken before the callback changes it. Its
    // lpBuffer still points at the coder's memory, so tests compare `pixels` instead.
    ImageInfoRecord decoded{};
    std::vector<BYTE> pixels;
    std::vector<BYTE> data;
    // Null makes this owner a decoder. Otherwise it points at a record the owner doesn't hold,
    // which must stay alive, with its pixel buffer, until Feed returns.
    const ImageInfoRecord* toEncode = nullptr;

    // A static function has no `this`, so the owner comes back through the pointer given at
    // registration. The meaning of `first` and `second` depends on the kind: a record for 1 and 3,
    // a line count in `second` for 2, bytes and their number for 4.
    static LONG WINAPI Callback(LPVOID object, LONG kind, LPVOID first, LONG_PTR second) {
        auto* owner = static_cast<Owner*>(object);
        auto* record = static_cast<ImageInfoRecord*>(first);
        switch (kind) {
            case 1:
                owner->infos.push_back(*record);
                break;
            case 2:
                owner->blockLines += static_cast<std::int32_t>(second);
                break;
            case 3:
                ++owner->images;
                owner->decoded = *record;
                // The pixels have to be copied before the record is overwritten below, because the
                // pointer and size that describe them are in that record.
                owner->pixels.assign(record->lpBuffer, record->lpBuffer + record->lBufferSize);
                if (owner->toEncode != nullptr) {
                    *record = *owner->toEncode;
                } else {
                    record->lWidth = record->lHeight = record->lSync = record->lBufferSize = 1;
                }
                break;
            case 4: {
                const auto* bytes = static_cast<const BYTE*>(first);
                // Encoded bytes are appended, so a stream handed over in several calls ends up
                // whole and in order.
                owner->data.insert(owner->data.end(), bytes, bytes + second);
                break;
            }
            default:
                break;
        }
        return 0;
    }
};

// Loads the library anew for a test and keeps the coders the test makes. A failed load is a fatal
// failure in SetUp, so the test body doesn't run with a null create_.
class QorJpgDC : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Loaded());
        create_ = library_.Bind<CreateJpgDCClassObjectFunction>("CreateJpgDCClassObject");
    }

    // A coder reporting to `owner`, released with the test.
    IJpgDCCoder* Coder(Owner* owner, LONG flag = 1) {
        IJpgDCCoder* coder = create_();
        EXPECT_NE(coder, nullptr);
        // This record is gone when Coder returns, while the feeding comes later, so the tests rely
        // on the coder keeping its own copy. The owner is held by address and must outlive every
        // Feed on that coder.
        const JpgDCCallbackRecord record{&Owner::Callback, owner, flag};
        EXPECT_EQ(coder->RegisterCallback(&record), 0);
        coders_.push_back(coder);
        return coder;
    }

    void TearDown() override {
        // Release runs here, while library_ still exists. The owners were locals of the test body
        // or of Encode and are already gone, so a release must not call back.
        for (IJpgDCCoder* coder : coders_)
            coder->Release();
    }

    // The JPEG stream of `image` as the simulated page makes it: the template fed to a coder
    // whose owner names the image.
    std::vector<BYTE> Encode(const ImageInfoRecord& image) {
        Owner owner;
        owner.toEncode = &image;
        const std::vector<BYTE> stream = TemplateImage();
        // The template serves to bring about the kind 3 call. There the callback swaps in `image`,
        // and the encoded bytes arrive through kind 4 before Feed returns, so owner.data is
        // complete afterwards.
        EXPECT_EQ(Coder(&owner)->Feed(stream.data(), static_cast<LONG>(stream.size())), 0);
        return owner.data;
    }

    ImageLibrary library_{"QorJpgDC.dll"};
    CreateJpgDCClassObjectFunction create_ = nullptr;
    std::vector<IJpgDCCoder*> coders_;
};

// A smooth colour page at 300 dpi.
struct ColourPage {
    static constexpr LONG kWidth = 96;
    static constexpr LONG kHeight = 64;
    static constexpr LONG kSync = kWidth * 3;
    std::vector<BYTE> bytes = std::vector<BYTE>(kSync * kHeight);
    // The record points into `bytes` of this same object; a copied page would carry a record that
    // still refers to the first page's buffer.
    ImageInfoRecord record{};

    ColourPage() {
        // The ramps stay inside a byte, so no value wraps into a hard edge: the first sample runs
        // from 40 to 230, the second from 60 to 186 and the third from 200 down to 42.
        for (LONG y = 0; y < kHeight; ++y) {
            for (LONG x = 0; x < kWidth; ++x) {
                BYTE* pixel = &bytes[y * kSync + x * 3];
                pixel[0] = static_cast<BYTE>(40 + x * 2);
                pixel[1] = static_cast<BYTE>(60 + y * 2);
                pixel[2] = static_cast<BYTE>(200 - x - y);
            }
        }
        record = {sizeof(ImageInfoRecord),
                  bytes.data(),
                  0,
                  0,
                  kWidth,
                  kHeight,
                  kSync,
                  kSync * kHeight,
                  8,
                  3,
                  PIXEL_ORDER,
                  300,
                  300};
    }
};

double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        squares += (a[i] - b[i]) * (a[i] - b[i]);
    const double mean = squares / static_cast<double>(a.size());
    return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

TEST_F(QorJpgDC, TheTemplateDecodesAsTheEightByEightColourImageItDescribes) {
    Owner owner;
    const std::vector<BYTE> stream = TemplateImage();
    // The sum is 20 for the start and JFIF parts, 138 for quantisation, 19 for the frame, 23 + 66
    // for the Huffman tables, 14 for the scan header and 5 for data and end.
    ASSERT_EQ(stream.size(), 285u);
    EXPECT_EQ(Coder(&owner)->Feed(stream.data(), static_cast<LONG>(stream.size())), 0);
    ASSERT_EQ(owner.infos.size(), 1u);
    EXPECT_EQ(owner.infos[0].lSize, static_cast<LONG>(sizeof(ImageInfoRecord)));
    EXPECT_EQ(owner.images, 1);
    EXPECT_EQ(owner.decoded.lWidth, 8);
    EXPECT_EQ(owner.decoded.lHeight, 8);
    EXPECT_EQ(owner.decoded.lSpp, 3);
    EXPECT_EQ(owner.decoded.lBps, 8);
    EXPECT_EQ(owner.decoded.lXResolution, 200);
    EXPECT_EQ(owner.decoded.lYResolution, 200);
    // Kind 2 counts are added up, so this holds however the coder divides the 8 lines among its
    // calls.
    EXPECT_EQ(owner.blockLines, 8);
    // The owner emptied the record, so nothing was encoded.
    EXPECT_TRUE(owner.data.empty());
}

TEST_F(QorJpgDC, ARoundTripKeepsTheImageAboveThirtyFiveDecibelsAndItsDensity) {
    ColourPage page;
    const std::vector<BYTE> jpeg = Encode(page.record);
    // Stops here when the encoder gave nothing, so that a failed encode isn't mistaken for a
    // decoding fault.
    ASSERT_GT(jpeg.size(), 100u);
    Owner owner;
    EXPECT_EQ(Coder(&owner)->Feed(jpeg.data(), static_cast<LONG>(jpeg.size())), 0);
    ASSERT_EQ(owner.images, 1);
    EXPECT_EQ(owner.decoded.lWidth, ColourPage::kWidth);
    EXPECT_EQ(owner.decoded.lHeight, ColourPage::kHeight);
    // The template carries 200, so 300 shows that the encoder wrote the density of the record the
    // owner named.
    EXPECT_EQ(owner.decoded.lXResolution, 300);
    EXPECT_EQ(owner.decoded.lYResolution, 300);
    // A line of 96 * 3 = 288 bytes is already a multiple of four, so the decoded lines have no
    // padding and can be compared with the page byte for byte.
    ASSERT_EQ(owner.decoded.lSync, ColourPage::kSync);
    ASSERT_EQ(owner.pixels.size(), page.bytes.size());
    EXPECT_GT(Psnr(owner.pixels, page.bytes), 35.0);
}

TEST_F(QorJpgDC, GreyImagesDecodeToOneSampleWithLinesOnFourBytes) {
    std::vector<BYTE> grey(30 * 20);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<BYTE>(i % 30 * 8);
    // The lines are packed at 30 bytes, 600 in all, and the two densities differ so that swapping
    // them would show.
    const ImageInfoRecord record{
        sizeof(ImageInfoRecord), grey.data(), 0, 0, 30, 20, 30, 600, 8, 1, PIXEL_ORDER, 200, 100};
    const std::vector<BYTE> jpeg = Encode(record);
    Owner owner;
    EXPECT_EQ(Coder(&owner)->Feed(jpeg.data(), static_cast<LONG>(jpeg.size())), 0);
    ASSERT_EQ(owner.images, 1);
    EXPECT_EQ(owner.decoded.lSpp, 1);
    // 30 bytes are rounded up to the next multiple of four, 32, though the encoder was given
    // unpadded lines.
    EXPECT_EQ(owner.decoded.lSync, 32);
    EXPECT_EQ(owner.decoded.lBufferSize, 32 * 20);
    EXPECT_EQ(owner.decoded.lXResolution, 200);
    EXPECT_EQ(owner.decoded.lYResolution, 100);
}

// The same stream in pieces of every size from 1 to 7 bytes gives the same reports.
TEST_F(QorJpgDC, AStreamInPiecesGivesWhatItGivesWhole) {
    ColourPage page;
    const std::vector<BYTE> jpeg = Encode(page.record);
    Owner whole;
    ASSERT_EQ(Coder(&whole)->Feed(jpeg.data(), static_cast<LONG>(jpeg.size())), 0);
    // Short pieces split markers, segment lengths and coded data at many different places. A new
    // coder and owner for each size keep one round's state out of the next.
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        SCOPED_TRACE(piece);
        Owner pieces;
        IJpgDCCoder* coder = Coder(&pieces);
        for (std::size_t offset = 0; offset < jpeg.size(); offset += piece) {
            const std::size_t bytes = std::min(piece, jpeg.size() - offset);
            ASSERT_EQ(coder->Feed(jpeg.data() + offset, static_cast<LONG>(bytes)), 0);
            // The image must be reported during the call that brings the last byte, neither
            // earlier nor as late as EndOfStream.
            EXPECT_EQ(pieces.images, offset + bytes == jpeg.size() ? 1 : 0);
        }
        EXPECT_EQ(coder->EndOfStream(), 0);
        EXPECT_EQ(pieces.pixels, whole.pixels);
    }
}

TEST_F(QorJpgDC, TwoImagesInOneFeedAreBothReportedAndPaddingAfterThemIsNoFault) {
    ColourPage page;
    std::vector<BYTE> jpeg = Encode(page.record);
    std::vector<BYTE> twice = jpeg;
    twice.insert(twice.end(), jpeg.begin(), jpeg.end());
    // Zero bytes can't begin another image, so the coder has to skip them, and EndOfStream must
    // not take them for an unfinished stream.
    twice.insert(twice.end(), 64, 0x00);
    Owner owner;
    IJpgDCCoder* coder = Coder(&owner);
    EXPECT_EQ(coder->Feed(twice.data(), static_cast<LONG>(twice.size())), 0);
    EXPECT_EQ(owner.images, 2);
    EXPECT_EQ(coder->EndOfStream(), 0);
}

TEST_F(QorJpgDC, AnOwnerRegisteredWithFlagZeroHearsNothing) {
    Owner owner;
    IJpgDCCoder* coder = Coder(&owner, 0);
    const std::vector<BYTE> stream = TemplateImage();
    // The stream is still accepted with 0; the flag silences the reports, not the answer.
    EXPECT_EQ(coder->Feed(stream.data(), static_cast<LONG>(stream.size())), 0);
    EXPECT_TRUE(owner.infos.empty());
    EXPECT_EQ(owner.images, 0);
    const JpgDCCallbackRecord ready{&Owner::Callback, &owner, 1};
    ASSERT_EQ(coder->RegisterCallback(&ready), 0);
    EXPECT_EQ(coder->Feed(stream.data(), static_cast<LONG>(stream.size())), 0);
    // One image, not two: the new registration takes effect for the next stream and the one fed
    // before it isn't reported afterwards.
    EXPECT_EQ(owner.images, 1);
}

// One way to damage the template, with the answers expected from the Feed that carries it and from
// the EndOfStream that follows.
struct BadStream {
    const char* title;
    std::function<std::vector<BYTE>(std::vector<BYTE>)> spoil;
    LONG feedAnswer;
    LONG endAnswer;
};

std::vector<BYTE> WithoutSegment(std::vector<BYTE> stream, BYTE marker) {
    // The search starts behind start-of-image and compares bytes without walking the segments.
    // That works on the template because none of its tables contains 0xFF.
    for (std::size_t i = 2; i + 3 < stream.size(); ++i) {
        if (stream[i] == 0xFF && stream[i + 1] == marker) {
            // The length is big-endian and counts its own two bytes but not the marker, hence the
            // 2 added below: the frame header has length 17 and 19 bytes are erased.
            const std::size_t length = (stream[i + 2] << 8) | stream[i + 3];
            stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(i),
                         stream.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
            break;
        }
    }
    return stream;
}

std::vector<BYTE> WithSize(std::vector<BYTE> stream, int width, int height) {
    for (std::size_t i = 2; i + 8 < stream.size(); ++i) {
        if (stream[i] == 0xFF && stream[i + 1] == 0xC0) {
            // After the marker, the length and the precision byte come the height and then the
            // width, high byte first: 30001 is stored as 0x75, 0x31.
            stream[i + 5] = static_cast<BYTE>(height >> 8);
            stream[i + 6] = static_cast<BYTE>(height);
            stream[i + 7] = static_cast<BYTE>(width >> 8);
            stream[i + 8] = static_cast<BYTE>(width);
            break;
        }
    }
    return stream;
}

// The first 200 bytes end exactly after the first Huffman table, so nothing is wrong until the
// stream ends: Feed answers 0 and EndOfStream 13. The other entries are refused during Feed, after
// which EndOfStream has nothing unfinished to report.
const BadStream kBadStreams[] = {
    {"truncated", [](std::vector<BYTE> s) { return std::vector<BYTE>(s.begin(), s.begin() + 200); },
     0, 13},
    {"no start of image",
     [](std::vector<BYTE> s) { return std::vector<BYTE>(s.begin() + 2, s.end()); }, 13, 0},
    {"no frame header", [](std::vector<BYTE> s) { return WithoutSegment(s, 0xC0); }, 13, 0},
    {"more than 30000 wide", [](std::vector<BYTE> s) { return WithSize(s, 30001, 8); }, 13, 0},
    {"more than 30000 high", [](std::vector<BYTE> s) { return WithSize(s, 8, 40000); }, 13, 0},
    {"end before any scan",
     [](std::vector<BYTE>) {
         return std::vector<BYTE>{0xFF, 0xD8, 0xFF, 0xD9};
     },
     13, 0},
    {"a segment length below two",
     [](std::vector<BYTE> s) {
         // Bytes 4 and 5 are the length of the JFIF segment, which can't be less than 2 because it
         // counts itself.
         s[4] = 0;
         s[5] = 1;
         return s;
     },
     13, 0},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside BadStream.
void PrintTo(const BadStream& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class QorJpgDCBadStream : public QorJpgDC, public testing::WithParamInterface<BadStream> {};

TEST_P(QorJpgDCBadStream, IsRefusedWithoutAnImage) {
    const std::vector<BYTE> stream = GetParam().spoil(TemplateImage());
    Owner owner;
    IJpgDCCoder* coder = Coder(&owner);
    EXPECT_EQ(coder->Feed(stream.data(), static_cast<LONG>(stream.size())), GetParam().feedAnswer);
    EXPECT_EQ(coder->EndOfStream(), GetParam().endAnswer);
    EXPECT_EQ(owner.images, 0);
    EXPECT_TRUE(owner.data.empty());
    // The coder goes on with the next stream.
    const std::vector<BYTE> good = TemplateImage();
    // The same coder is used on purpose: leftovers of the refused stream would spoil this one.
    EXPECT_EQ(coder->Feed(good.data(), static_cast<LONG>(good.size())), 0);
    EXPECT_EQ(owner.images, 1);
}

INSTANTIATE_TEST_SUITE_P(Streams, QorJpgDCBadStream, testing::ValuesIn(kBadStreams), TitleName());

TEST_F(QorJpgDC, BadArgumentsAreRefusedWithEightySeven) {
    Owner owner;
    IJpgDCCoder* coder = Coder(&owner);
    EXPECT_EQ(coder->Feed(nullptr, 10), 87);
    EXPECT_EQ(GetLastError(), 87u);
    const BYTE byte = 0xFF;
    EXPECT_EQ(coder->Feed(&byte, -1), 87);
    // A null pointer is accepted when the length is 0, unlike the null with length 10 above.
    EXPECT_EQ(coder->Feed(nullptr, 0), 0);
    EXPECT_EQ(coder->SetQuality(0), 87);
    EXPECT_EQ(coder->SetQuality(101), 87);
    EXPECT_EQ(coder->SetQuality(90), 0);
    // A record that names an image the coder cannot encode (one bit) gives no data.
    std::vector<BYTE> bits(8 * 8);
    const ImageInfoRecord oneBit{
        sizeof(ImageInfoRecord), bits.data(), 0, 0, 64, 8, 8, 64, 1, 1, PIXEL_ORDER, 300, 300};
    // Encode itself expects Feed to answer 0, so an image that can't be encoded shows up as
    // missing data and not as an error code.
    EXPECT_TRUE(Encode(oneBit).empty());
    // A record whose buffer is shorter than its lines gives none either.
    ColourPage page;
    // 288 * 63 = 18144 bytes are announced where 64 lines need 18432.
    page.record.lBufferSize = ColourPage::kSync * (ColourPage::kHeight - 1);
    EXPECT_TRUE(Encode(page.record).empty());
}

}  // namespace
