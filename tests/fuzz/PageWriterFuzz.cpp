// Fuzz target: the host program's page writers (TIFF, PNG, JPEG) fed pages whose description
// (width, length, bits, samples, photometric, compression, resolution) a driver's tags gave and
// whose data need not agree with it. The first eight bytes describe the page and the writer;
// the rest is the page's data. A write either gives a file under its own name or is refused
// with nothing left behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzMachine.h"
#include "PageWriter.h"

namespace {

// Small sizes that give pages worth writing, and the edges of the size fields.
constexpr LONG kSides[] = {1,     2,     7,     8,     9,  16, 61,         64,
                           65500, 65501, 65535, 65536, -1, 0,  0x7FFFFFFF, 0x55555556};
constexpr LONG kBits[] = {1, 8, 0, 2, 4, 12, 16, -8};
constexpr LONG kSamples[] = {1, 3, 0, 2, 4, -1, 0x10001, 1};
constexpr LONG kCompressions[] = {1, 6, 4, 0, 1, 6, 7, -1};
constexpr LONG kResolutions[] = {0, 300, -5, 65535, 65536, 214749, 0x7FFFFFFF, 72};
// A generated page larger than this is not worth the time: the sizes above reach the checks.
constexpr std::size_t kLargestGeneratedPage = 1 << 20;

LONG Side(std::uint8_t byte) {
    // Half the values are small sizes of the byte itself, half come from the table.
    return (byte & 0x80) != 0 ? kSides[byte & 15] : 1 + (byte & 0x7F);
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kDescription = 8;
    if (size < kDescription)
        return 0;
    static const std::filesystem::path folder = [] {
        const auto path = tovex::fuzz::Machine().Root() / "pages";
        std::filesystem::create_directories(path);
        return path;
    }();
    ScannedPage page;
    page.width = Side(data[0]);
    page.length = Side(data[1]);
    page.bitsPerSample = kBits[data[2] & 7];
    page.samplesPerPixel = kSamples[(data[2] >> 3) & 7];
    page.photometric = (data[2] >> 6) & 3;
    page.compression = kCompressions[data[3] & 7];
    page.xResolution = kResolutions[(data[3] >> 3) & 7];
    page.yResolution = kResolutions[(data[5] >> 1) & 7];
    const auto format = static_cast<PageFormat>(data[4] % 3);
    const bool multiPage = (data[4] & 4) != 0;
    const bool twoPages = (data[4] & 8) != 0;
    // Mostly the data is made to fit the description, so that the writers get to write.
    const bool fitData = (data[5] & 1) != 0;
    page.data.assign(data + kDescription, data + size);
    if (fitData && page.compression == 1 && page.width > 0 && page.length > 0 &&
        page.bitsPerSample > 0 && page.samplesPerPixel > 0) {
        const std::size_t bytes = page.LineBytes() * static_cast<std::size_t>(page.length);
        if (bytes <= kLargestGeneratedPage) {
            std::vector<BYTE> filled(bytes);
            for (std::size_t index = 0; index < bytes && !page.data.empty(); ++index)
                filled[index] = page.data[index % page.data.size()];
            page.data = std::move(filled);
        }
    }

    std::vector<std::string> written;
    bool succeeded = true;
    try {
        auto writer = MakePageWriter(format, (folder / "page%d").string(), multiPage);
        for (int count = 0; count < (twoPages ? 2 : 1); ++count)
            written.push_back(writer->Write(page));
        writer->Close();
    } catch (const PageFileError&) {
        // The folder is writable: a page the checks let through must not fail its writer.
        std::abort();
    } catch (const std::runtime_error&) {
        succeeded = false;
    }
    // Every page written carries its final name (a multi-page file only once it is complete);
    // nothing else is in the folder.
    std::vector<std::string> expected;
    const bool oneFile = format == PageFormat::Tiff && multiPage;
    if (!oneFile || succeeded) {
        for (const std::string& name : written) {
            const auto file = std::filesystem::path(name).filename().string();
            if (std::find(expected.begin(), expected.end(), file) == expected.end())
                expected.push_back(file);
        }
    }
    std::vector<std::string> names = FilesIn(folder);
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    if (names != expected)
        std::abort();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path(), ignored);
    return 0;
}
