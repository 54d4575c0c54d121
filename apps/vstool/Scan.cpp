// vstool scan: the driver's batch through the library against the scanner its low-level driver
// finds (or vstool's simulated one): INQUIRY, MODE SELECT with the units page, SET WINDOW front
// and back, DEFINE SCAN MODE 0x30, 0x32 and 0x36, OBJECT POSITION load (not on the flatbed), SCAN,
// READ(10) until each page's short read, OBJECT POSITION unload. Each page is written through a
// temporary name and a rename; a batch that ends with sense data prints it in words.
#include "Scan.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ByteFields.h"
#include "windows.h"

namespace vstool {
namespace {

// Runs one batch from set-up to paper unload. Scan registers a low-level record, sends the set-up
// commands through Batch::Write and Batch::None, then calls ReadPage until the expected number of
// sides is in or a read ends otherwise. Set-up failures leave as exceptions built by Check, while
// ReadPage reports an ended batch by its return value, since running out of paper can be a normal
// end. kBatchTransfer sizes both the record's maximum transfer and each READ, and kUnits serves
// both MODE SELECT and the pixel width, so neither may change in one place alone.
constexpr DWORD kBatchTransfer = 1 << 20;
constexpr DWORD kUnits = 1200;

struct SenseWords {
    BYTE key;
    BYTE asc;
    BYTE ascq;
    const char* words;
};

constexpr SenseWords kSenseWords[] = {
    {3, 0x3A, 0x00, "no paper"},          {3, 0x80, 0x00, "paper jam"},
    {3, 0x80, 0x01, "cover open"},        {3, 0x81, 0x01, "double feed"},
    {3, 0x60, 0x00, "lamp error"},        {4, 0x80, 0x04, "hardware error"},
    {7, 0x01, 0x03, "scanner not found"}, {7, 0x01, 0x02, "scanner error"},
    {5, 0x2C, 0x00, "illegal request"},
};

// "paper jam 3/80/00"
std::string InWords(const BYTE* sense) {
    // The upper bits of byte 2 are flags, such as 0x20 for incorrect length, and would spoil the
    // comparison with the table's keys.
    const BYTE key = sense[2] & 0x0F;
    // Stays in place when no entry matches, so an unknown condition still shows its numbers, for
    // example "error 2/04/00".
    const char* words = "error";
    for (const SenseWords& entry : kSenseWords)
        if (entry.key == key && entry.asc == sense[12] && entry.ascq == sense[13])
            words = entry.words;
    char text[64];
    std::snprintf(text, sizeof text, "%s %X/%02X/%02X", words, key, sense[12], sense[13]);
    return text;
}

class Batch {
public:
    Batch(const Exports& exports, const ScanOptions& options)
        : exports_(exports), options_(options) {}

    // The vectors are taken by value, so padding the block to 16 bytes does not touch the caller's
    // copy; defineScanMode is passed three times and stays five bytes long.
    void Write(std::vector<BYTE> block, std::vector<BYTE> data, const char* what) {
        block.resize(16, 0);
        Check(exports_.execWrite(block.data(), data.data(), static_cast<DWORD>(data.size())), what);
    }
    void None(std::vector<BYTE> block, const char* what) {
        // Taken before the padding, because ExecNone is told the command's real length: 10 for
        // OBJECT POSITION, not 16.
        const auto length = static_cast<DWORD>(block.size());
        block.resize(16, 0);
        Check(exports_.execNone(block.data(), length), what);
    }
    void Check(int result, const char* what) {
        if (result == 0)
            return;
        // Sense data is asked for only after a check condition; other failures are reported by
        // their number.
        if (result == VS_RESULT_CHECK_CONDITION)
            throw std::runtime_error(std::string(what) + ": " + Sense());
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(result));
    }
    std::string Sense() {
        BYTE sense[VS_SENSE_DATA_LENGTH] = {};
        exports_.getSense(sense, sizeof sense);
        return InWords(sense);
    }
    // One side's page: true when read, false when the batch ended with `end` set to its sense.
    bool ReadPage(std::vector<BYTE>& page, std::string& end) {
        std::vector<BYTE> buffer(kBatchTransfer);
        BYTE block[16] = {0x28};
        // READ(10) carries its length as 24 bits, high byte first: 1 << 20 gives 10 00 00.
        block[6] = static_cast<BYTE>(kBatchTransfer >> 16);
        block[7] = static_cast<BYTE>(kBatchTransfer >> 8);
        block[8] = static_cast<BYTE>(kBatchTransfer);
        page.clear();
        for (;;) {
            const int result = exports_.execRead(block, buffer.data(), kBatchTransfer);
            // A zero result means the whole buffer was filled and the page goes on. Its end shows
            // only in a later short read, even when its size is an exact multiple of the transfer.
            if (result == 0) {
                page.insert(page.end(), buffer.begin(), buffer.end());
                continue;
            }
            BYTE sense[VS_SENSE_DATA_LENGTH] = {};
            exports_.getSense(sense, sizeof sense);
            // The information field counts the bytes that did not come. With 1048576 asked for and
            // 300000 missing, the first 748576 bytes of the buffer belong to the page.
            const DWORD missing = tovex::base::ReadBig32(sense, 3);
            // A short read is the incorrect-length flag with sense key 0. The bound on `missing`
            // keeps the iterator below inside the buffer; when it equals the transfer, nothing is
            // appended.
            if (result == VS_RESULT_CHECK_CONDITION && (sense[2] & 0x20) != 0 &&
                (sense[2] & 0x0F) == 0 && missing <= kBatchTransfer) {
                page.insert(page.end(), buffer.begin(), buffer.end() - missing);
                return true;
            }
            // What was gathered of an unfinished page stays in `page`, but Scan does not write it
            // after a false return.
            end = result == VS_RESULT_CHECK_CONDITION ? InWords(sense)
                                                      : "READ failed: " + std::to_string(result);
            return false;
        }
    }

private:
    const Exports& exports_;
    const ScanOptions& options_;
};

// Replaces the first "%d" by plain text search, not as a printf format: "page%d.png" gives
// "page3.png" for 3. Without it page 1 keeps the name and later ones get a suffix, "out.png" then
// "out.png.2", so that pages do not overwrite each other.
std::string PageName(const std::string& pattern, unsigned number) {
    const std::size_t at = pattern.find("%d");
    if (at == std::string::npos)
        return number == 1 ? pattern : pattern + "." + std::to_string(number);
    return pattern.substr(0, at) + std::to_string(number) + pattern.substr(at + 2);
}

}  // namespace

int Scan(const Exports& exports, const ScanOptions& options, Simulation* simulation) {
    const bool flatbed = options.source == "flatbed";
    const bool duplex = options.source == "duplex";
    const bool card = options.source == "card";
    if (options.page.dpi < 50 || options.page.dpi > 1200)
        throw std::runtime_error("--dpi takes 50 to 1200");
    if (simulation != nullptr && !flatbed)
        simulation->LoadCharts(options.pages);
    int context = 0;
    VSInformation record = LowLevelRecord(&context, kBatchTransfer);
    if (exports.setInformation(&record) != 1)
        throw std::runtime_error("the virtual scanner refused the record (no scanner found?)");

    Batch batch(exports, options);
    std::vector<BYTE> inquiry(36);
    // Only the success of INQUIRY counts here; the 36 bytes are not looked at.
    BYTE inquiryBlock[16] = {0x12, 0, 0, 0, 36};
    batch.Check(exports.execRead(inquiryBlock, inquiry.data(), 36), "INQUIRY");
    // A four-byte header, then page 3 with six bytes, of which the first two after its length are
    // 1200 as 04 B0. Byte 4 of the block repeats the data's size, 12.
    batch.Write({0x15, 0x10, 0, 0, 12}, {0, 0, 0, 0, 3, 6, 0, 0, kUnits >> 8, kUnits & 0xFF, 0, 0},
                "MODE SELECT");
    // The window identifiers are 0 and 1, the same ones the SCAN command lists further down.
    for (BYTE side = 0; side < (duplex ? 2 : 1); ++side)
        batch.Write(
            {0x24, 0, 0, 0, 0, 0, 0, 0, 52},
            WindowData(side, options.page, options.x, options.y, options.width, options.length),
            "SET WINDOW");
    const std::vector<BYTE> defineScanMode = {0xD6, 0x10, 0, 0, 24};
    std::vector<BYTE> page30(24, 0);
    page30[4] = 0x30;
    page30[7] = options.doubleFeedCheck ? 0x01 : 0;  // DFDlength
    batch.Write(defineScanMode, page30, "DEFINE SCAN MODE 0x30");
    std::vector<BYTE> page32(24, 0);
    page32[4] = 0x32;
    page32[6] = duplex ? 2 : 0;
    page32[10] = flatbed ? 0x10 : card ? 0x48 : 0x40;  // platen; BATCH (with the card chute)
    // Big-endian in bytes 12 and 13. The command line limits the pages to 1000, so the cast to 16
    // bits loses nothing.
    tovex::base::WriteBig16(page32, 12, static_cast<std::uint16_t>(flatbed ? 1 : options.pages));
    batch.Write(defineScanMode, page32, "DEFINE SCAN MODE 0x32");
    std::vector<BYTE> page36(24, 0);
    page36[4] = 0x36;
    batch.Write(defineScanMode, page36, "DEFINE SCAN MODE 0x36");
    if (!flatbed)  // the document position is the feeder's
        batch.None({0x31, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "OBJECT POSITION load");
    // The data is the list of window identifiers to scan, and byte 4 of the block is its count.
    batch.Write({0x1B, 0, 0, 0, static_cast<BYTE>(duplex ? 2 : 1)},
                duplex ? std::vector<BYTE>{0, 1} : std::vector<BYTE>{0}, "SCAN");

    // Pixels per line, rounded down: 1000 units at 300 dpi are 250. Multiplying before dividing
    // keeps the fraction until the end.
    const DWORD width = options.width * options.page.dpi / kUnits;
    unsigned written = 0;
    std::string end;
    std::vector<BYTE> page;
    const unsigned sides = (flatbed ? 1 : options.pages) * (duplex ? 2 : 1);
    // The count is tested first, so no READ is sent once the expected sides are in, and `end` then
    // stays empty.
    while (written < sides && batch.ReadPage(page, end)) {
        const std::string name = PageName(options.output, ++written);
        WritePng(name, page, width, options.page);
        std::printf("%s\n", name.c_str());
    }
    // The result is ignored, and `end` already holds its words, so this command cannot change what
    // is reported.
    BYTE unload[16] = {0x31};
    exports.execNone(unload, 10);
    // Running out of paper is a normal end once a page was written, even if fewer came than asked
    // for; with none written it is a failure. The rfind at position 0 is a prefix test, as the
    // numbers follow the words.
    if (!end.empty() && (written == 0 || end.rfind("no paper", 0) != 0)) {
        std::printf("%s\n", end.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vstool
