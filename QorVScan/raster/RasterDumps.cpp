// The raster's debug dumps: a Windows bitmap in the temporary folder, and the raw dump that
// grows behind its 256-byte header next to the trace file.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/ByteFields.h"
#include "base/CheckedArithmetic.h"
#include "raster/CQorImageRaster.h"
#include "trace/CQorTrace.h"

using tovex::base::TryAdd;
using tovex::base::TryMultiply;

namespace {

// Owns one file handle and closes it when the scope ends, so the early returns in the two dump
// functions below need no cleanup of their own. The empty state is INVALID_HANDLE_VALUE, not null,
// because that is what CreateFileA returns on failure.
class FileHolder {
public:
    explicit FileHolder(HANDLE file) : file_(file) {}
    ~FileHolder() {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }
    // A copy would close the same handle twice, so copying is ruled out.
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    HANDLE Get() const { return file_; }
    bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE file_;
};

// A short write counts as a failure, even when WriteFile itself reports success.
bool WriteAll(HANDLE file, const void* bytes, DWORD count) {
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

// Cuts at the last slash of either kind, so "a\b/c.bmp" gives "c.bmp". A name without a slash
// comes back whole.
std::string FileNamePart(const char* name) {
    std::string text(name);
    const std::size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

// Checks every size first, then writes header, palette and rows to the temporary folder. Until the
// file is opened, a refusal leaves nothing on disk. Only 1, 8 and 24 bits per pixel are accepted.
bool CQorImageRaster::SaveBitmap(const char* name) {
    if (name == nullptr || *name == '\0' || IsEmpty())
        return false;
    const ImageInfoRecord& info = m_Record;
    const auto bits = TryMultiply<LONG>(info.lBps, info.lSpp);
    if (!bits || (*bits != 1 && *bits != 8 && *bits != 24) || info.lWidth < 1 || info.lHeight < 1)
        return false;
    const auto rowBits = TryMultiply<LONG>(*bits, info.lWidth);
    // Bitmap rows are padded to whole 32-bit units, hence the 31 added here and masked off below.
    // Ten pixels of 24 bits are 240 bits; 271 masked to 256 gives rows of 32 bytes.
    const auto padded = rowBits ? TryAdd<LONG>(*rowBits, 31) : std::nullopt;
    if (!padded)
        return false;
    const DWORD rowBytes = static_cast<DWORD>((*padded & ~31) / 8);
    const auto imageSize = TryMultiply<DWORD>(rowBytes, info.lHeight);
    const DWORD paletteEntries = *bits == 1 ? 2 : *bits == 8 ? 256 : 0;
    // 14 bytes of file header, 40 of info header, then 4 per palette entry. Pixels therefore start
    // at 62 for 1 bit, 1078 for 8 bits and 54 for 24 bits.
    const DWORD offset = 54 + 4 * paletteEntries;
    const auto total = imageSize ? TryAdd<DWORD>(offset, *imageSize) : std::nullopt;
    if (!total)
        return false;
    // The raster's own line length, which need not equal the padded rowBytes. The source is
    // stepped by this one, the file by the other.
    const DWORD lineBytes = LineBytes();
    const auto needed = TryMultiply<DWORD>(lineBytes, info.lHeight);
    BYTE* data = GetBuffer();
    if (data == nullptr || !needed || GetSize() < *needed)
        return false;
    char folder[MAX_PATH + 1] = {};
    // On success the result excludes the terminator; when the buffer is too small it is the size
    // needed. That is why a value at or above the buffer size is refused.
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder)
        return false;
    const std::string path = std::string(folder) + FileNamePart(name);
    FileHolder file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return false;
    // Fields not set below keep their zeros, which in this format mean no compression and a
    // palette of full size.
    std::vector<BYTE> header(offset, 0);
    std::span<std::uint8_t> bytes(header);
    header[0] = 'B';
    header[1] = 'M';
    tovex::base::WriteLittle32(bytes, 2, *total);
    tovex::base::WriteLittle32(bytes, 10, offset);
    tovex::base::WriteLittle32(bytes, 14, 40);
    tovex::base::WriteLittle32(bytes, 18, static_cast<DWORD>(info.lWidth));
    // A positive height declares the rows bottom-up, so the row loop must start at the last line.
    tovex::base::WriteLittle32(bytes, 22, static_cast<DWORD>(info.lHeight));
    tovex::base::WriteLittle16(bytes, 26, 1);
    tovex::base::WriteLittle16(bytes, 28, static_cast<WORD>(*bits));
    tovex::base::WriteLittle32(bytes, 34, *imageSize);
    if (paletteEntries == 2) {
        tovex::base::WriteLittle32(bytes, 54, 0xFFFFFF);  // 0 white, 1 black
    } else {
        // A grey ramp: entry 128 becomes 0x808080. With 24 bits there are no entries and the loop
        // does not run.
        for (DWORD entry = 0; entry < paletteEntries; ++entry)
            tovex::base::WriteLittle32(bytes, 54 + 4 * entry, entry * 0x010101);
    }
    if (!WriteAll(file.Get(), header.data(), offset))
        return false;
    std::vector<BYTE> row(rowBytes, 0);
    const auto sync = static_cast<DWORD>(info.lSync);
    // In this layout a line holds its three samples as separate runs, lSync bytes apart, instead
    // of side by side for each pixel.
    const bool planes = info.lSpp == 3 && info.lOrder == LINE_ORDER;
    for (LONG line = info.lHeight - 1; line >= 0; --line) {
        const BYTE* source = data + static_cast<std::size_t>(line) * lineBytes;
        std::fill(row.begin(), row.end(), 0);
        if (*bits == 24) {
            for (LONG x = 0; x < info.lWidth; ++x) {
                BYTE* pixel = row.data() + 3 * x;
                if (planes) {
                    // The bitmap stores blue, green, red, so the samples are taken in reverse
                    // order: the third run goes first.
                    pixel[0] = source[2 * sync + x];
                    pixel[1] = source[sync + x];
                    pixel[2] = source[x];
                } else {
                    pixel[0] = source[3 * x + 2];
                    pixel[1] = source[3 * x + 1];
                    pixel[2] = source[3 * x];
                }
            }
        } else {
            // The image's own bytes; the padding is written as zeros.
            const DWORD used = static_cast<DWORD>((*rowBits + 7) / 8);
            // The smallest of the three lengths keeps the copy inside both the row and the source
            // line. Ten 1-bit pixels use 2 bytes of a 4-byte row.
            std::memcpy(row.data(), source, std::min({used, rowBytes, lineBytes}));
        }
        if (!WriteAll(file.Get(), row.data(), rowBytes))
            return false;
    }
    return true;
}

// Appends the raster's bytes to the file and rewrites the header in place, so repeated calls build
// one tall image whose height is the running sum. The other header fields describe the latest
// raster.
bool DumpRaster(const char* fileName, CQorImageRaster& raster) {
    if (fileName == nullptr || raster.IsEmpty())
        return false;
    const std::string path = CQorTrace::Get().Folder() + fileName;
    FileHolder file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return false;
    // The height dumped so far: a "height=" number in the first 14 bytes, else 0.
    char first[15] = {};
    DWORD read = 0;
    // A new file yields no bytes, so the count starts at 0. The fifteenth byte of the array stays
    // zero and ends the text for strtol.
    ReadFile(file.Get(), first, 14, &read, nullptr);
    LONG dumped = 0;
    // A header's number ends at its line end inside those bytes; anything else counts from 0.
    if (read >= 8 && std::strncmp(first, "height=", 7) == 0) {
        char* end = nullptr;
        const long value = std::strtol(first + 7, &end, 10);
        if (end != first + 7 && *end == '\r' && value > 0)
            dumped = static_cast<LONG>(value);
    }
    const ImageInfoRecord& info = raster.Info();
    // A file at 1200 lines that takes 800 more is marked 2000. If the sum does not fit, the header
    // gets this raster's height alone.
    const LONG height = TryAdd<LONG>(dumped, info.lHeight).value_or(info.lHeight);
    const bool planes = info.lSpp == 3 && info.lOrder == LINE_ORDER;
    char header[256] = {};
    std::snprintf(header, sizeof header,
                  "height=%d\r\nwidth=%d\r\nsync=%d\r\nbps=%d\r\nspp=%d\r\nbpp=%d\r\ndpi=%d\r\n\r\n"
                  "Data:",
                  static_cast<int>(height), static_cast<int>(info.lWidth),
                  static_cast<int>(planes ? 3 * info.lSync : info.lSync),
                  static_cast<int>(info.lBps), static_cast<int>(info.lSpp),
                  static_cast<int>(info.lBps * info.lSpp), static_cast<int>(info.lXResolution));
    LARGE_INTEGER start{};
    // The whole 256-byte array is written whatever the text length, so in a new file the data
    // begins at offset 256. The second move goes to the end, behind earlier dumps.
    if (!SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) ||
        !WriteAll(file.Get(), header, sizeof header) ||
        !SetFilePointerEx(file.Get(), start, nullptr, FILE_END))
        return false;
    const DWORD size = raster.GetSize();
    std::vector<BYTE> chunk(std::min<DWORD>(size, 1u << 20));
    if (!raster.Seek(0, 0))
        return false;
    for (DWORD done = 0; done < size;) {
        // Copies at most 1 MiB at a time: 2.5 MiB goes out as two full pieces and a half one.
        const DWORD wanted = std::min<DWORD>(size - done, static_cast<DWORD>(chunk.size()));
        if (raster.Read(chunk.data(), wanted) != wanted ||
            !WriteAll(file.Get(), chunk.data(), wanted))
            return false;
        done += wanted;
    }
    // Leaves the raster at its start for whoever reads it next.
    raster.Seek(0, 0);
    return true;
}
