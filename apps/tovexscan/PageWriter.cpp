// Page geometry, file names from a pattern and the choice of writer.
#include "PageWriter.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <windows.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "base/ScopedHandle.h"
#include "JpegPageWriter.h"
#include "PngPageWriter.h"
#include "TiffPageWriter.h"

std::size_t ScannedPage::LineBytes() const {
    // Each factor is widened before multiplying, so that the product is not formed in the narrower
    // LONG. Callers check for a positive width first, since a negative one would turn into a huge
    // number here.
    const auto bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerSample) *
                      static_cast<std::size_t>(samplesPerPixel);
    // Lines fill whole bytes: 10 bitonal pixels are 10 bits and take (10 + 7) / 8 = 2 bytes, while
    // 10 RGB pixels are 240 bits and take 30.
    return (bits + 7) / 8;
}

bool ScannedPage::IsCompleteRaster() const {
    const bool knownFormat = (bitsPerSample == 1 && samplesPerPixel == 1) ||
                             (bitsPerSample == 8 && (samplesPerPixel == 1 || samplesPerPixel == 3));
    // The sizes are tested before the data, so LineBytes never sees a negative width. Surplus data
    // is accepted here, whereas PageDataProblem wants the exact number of bytes.
    return compression == 1 && knownFormat && width > 0 && length > 0 &&
           data.size() >= LineBytes() * static_cast<std::size_t>(length);
}

// Answers the first problem found as a text for the user, or an empty string when the page can be
// written. jpegStreams says whether the calling writer can store a JPEG stream as it arrived.
std::string PageDataProblem(const ScannedPage& page, int number, bool jpegStreams) {
    const std::string name = "page " + std::to_string(number);
    const bool knownFormat =
        (page.bitsPerSample == 1 && page.samplesPerPixel == 1) ||
        (page.bitsPerSample == 8 && (page.samplesPerPixel == 1 || page.samplesPerPixel == 3));
    if (!knownFormat) {
        return name + ": " + std::to_string(page.samplesPerPixel) + " samples of " +
               std::to_string(page.bitsPerSample) +
               " bits per pixel is not a format this program writes";
    }
    // Has to come before the size calculation below, where a negative side would wrap to a huge
    // unsigned value.
    if (page.width <= 0 || page.length <= 0) {
        return name + ": the page has no pixels (" + std::to_string(page.width) + " x " +
               std::to_string(page.length) + ")";
    }
    if (page.compression == 1) {
        // A bitonal page of 100 x 50 pixels needs 13 bytes a line, so 650 in all; 649 or 651 are
        // both refused.
        const std::size_t expected = page.LineBytes() * static_cast<std::size_t>(page.length);
        if (page.data.size() != expected) {
            return name + ": " + std::to_string(page.data.size()) +
                   " bytes arrived for an uncompressed page of " + std::to_string(page.width) +
                   " x " + std::to_string(page.length) + " pixels, which needs " +
                   std::to_string(expected);
        }
        return {};
    }
    if (page.compression == 6) {
        if (!jpegStreams) {
            return name + ": the page arrived JPEG-compressed, which this format cannot store";
        }
        if (page.bitsPerSample != 8) {
            return name + ": a JPEG page must have 8 bits per sample";
        }
        // The frame header holds each side in 16 bits: such a stream cannot describe the page.
        if (page.width > JpegFrameLargestSide || page.length > JpegFrameLargestSide) {
            return name + ": " + std::to_string(page.width) + " x " + std::to_string(page.length) +
                   " pixels do not fit a JPEG frame header (" +
                   std::to_string(JpegFrameLargestSide) + " pixels a side at most)";
        }
        // The length is tested first, so the two bytes are there to be read. FF D8 is the marker
        // that starts every JPEG stream; nothing after it is examined.
        const bool startsWithSoi =
            page.data.size() >= 4 && page.data[0] == 0xFF && page.data[1] == 0xD8;
        if (!startsWithSoi) {
            return name +
                   ": the driver announced JPEG compression but the data is not a JPEG stream";
        }
        return {};
    }
    return name + ": compression " + std::to_string(page.compression) +
           " is not a compression this program writes";
}

StagedFile::StagedFile(std::string finalName, bool replace)
    : m_final(std::move(finalName)), m_replace(replace) {
    const std::filesystem::path path(m_final);
    // The rename would put the page in place of a device or a folder.
    std::error_code error;
    // Follows symbolic links, so a link to a device or folder is refused as well. A name that does
    // not exist yet passes.
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw PageFileError("cannot write " + m_final + ": it is not a regular file");
    }
    // The process id keeps two running programs from sharing a temporary file: "out/p.tif" in
    // process 42 is staged as "out/.p.tif.42.part". It lies in the target's own folder, so that
    // Commit can rename it within one file system.
    const std::string hidden =
        "." + path.filename().string() + "." + std::to_string(GetCurrentProcessId()) + ".part";
    m_temporary = (path.parent_path() / hidden).string();
}

StagedFile::~StagedFile() {
    // Covers each way out without a successful Commit, such as an exception while the page is
    // written; no half-written page stays behind.
    if (!m_committed) {
        std::remove(m_temporary.c_str());
    }
}

namespace {

// Gives `from` the name `to` unless a file of that name exists; the reason when it fails.
std::string RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // Without the replace flag the move itself fails when the name is taken, so no separate check
    // is needed that another program could slip past.
    if (MoveFileExA(from.c_str(), to.c_str(), 0)) {
        return {};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return "a file of that name exists";
    }
    return std::system_category().message(static_cast<int>(error));
#else
    // The test for an existing file and the rename are one step in the kernel, so a file that
    // appears at the last moment is not overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    // EINVAL and ENOSYS mean that the file system or the kernel lacks this kind of rename, and the
    // link below is tried. Any other error is final.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno == EEXIST ? "a file of that name exists" : SystemReason(errno);
    }
    // A file system without that rename: a new link fails as well when the name is taken.
    if (link(from.c_str(), to.c_str()) != 0) {
        return errno == EEXIST ? "a file of that name exists" : SystemReason(errno);
    }
    // The data now has two names; removing the temporary one leaves just the final one.
    std::remove(from.c_str());
    return {};
#endif
}

}  // namespace

std::string SystemReason(int error) {
    return std::system_category().message(error);
}

// Call it once the file is written and closed. Until it succeeds, nothing has appeared under the
// final name.
void StagedFile::Commit() {
    std::string reason;
    if (m_replace) {
        // Replaces a file of that name on Windows as well, where the C library's rename refuses.
        std::error_code error;
        std::filesystem::rename(m_temporary, m_final, error);
        reason = error ? error.message() : std::string();
    } else {
        reason = RenameWithoutReplacing(m_temporary, m_final);
    }
    if (!reason.empty()) {
        std::remove(m_temporary.c_str());
        throw PageFileError("cannot name the file " + m_final + ": " + reason);
    }
    // Set last, as it stops the destructor from removing the temporary file.
    m_committed = true;
}

void WriteStagedFile(const std::string& finalName, bool replace,
                     const std::function<void(std::FILE*)>& write) {
    // Declared outside the inner block so that the stream is closed before the file is renamed or
    // removed; Windows refuses both for a file opened this way.
    StagedFile staged(finalName, replace);
    {
        tovex::base::ScopedStdioFile file(std::fopen(staged.TemporaryName().c_str(), "wb"));
        if (!file.IsValid()) {
            throw PageFileError("cannot create " + finalName + ": " + SystemReason(errno));
        }
        // Cleared so that a value found after a failure does not come from some earlier call.
        errno = 0;
        try {
            write(file.Get());
        } catch (const PageFileError&) {
            // Passed on unchanged, or the handler below would put a second "cannot write" in front
            // of it.
            throw;
        } catch (const std::runtime_error& error) {
            // The page was checked before: what fails now is the file, and the system says why.
            const int cause = errno;
            // The system's reason is used only if the stream itself reports an error and errno is
            // set. Otherwise the writer's own text is kept, such as a message from the JPEG
            // library.
            const bool systemFailed = std::ferror(file.Get()) != 0 && cause != 0;
            throw PageFileError("cannot write " + finalName + ": " +
                                (systemFailed ? SystemReason(cause) : std::string(error.what())));
        }
        // Closing flushes the last buffered bytes, so a full disk may show only here. Release
        // hands the stream over, which keeps the scoped object from closing it a second time.
        if (std::fclose(file.Release()) != 0) {
            throw PageFileError("cannot write " + finalName + ": " + SystemReason(errno));
        }
    }
    staged.Commit();
}

namespace {

std::string NumberField(int number, bool zeroFill, std::size_t width) {
    std::string digits = std::to_string(number);
    // The width pads but never cuts: 7 in width 4 with zeros gives "0007", and 12345 stays whole.
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), zeroFill ? '0' : ' ');
    }
    return digits;
}

std::string WithSuffix(const std::string& name, int number) {
    if (number == 1) {
        return name;
    }
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    // A dot counts only after the last slash: page 2 of "out/scan.tif" is "out/scan-2.tif", but
    // page 2 of "a.b/scan" is "a.b/scan-2".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string suffix = "-" + std::to_string(number);
    return hasExtension ? name.substr(0, dot) + suffix + name.substr(dot) : name + suffix;
}

}  // namespace

// Copies the pattern and fills in its one number field: "p%04d.png" gives "p0007.png" for page 7.
// "%%" stands for a plain percent sign.
std::string PageFileName(const std::string& pattern, int number) {
    std::string name;
    bool numbered = false;
    for (std::size_t index = 0; index < pattern.size(); ++index) {
        if (pattern[index] != '%') {
            name += pattern[index];
            continue;
        }
        std::size_t next = index + 1;
        if (next < pattern.size() && pattern[next] == '%') {
            name += '%';
            index = next;
            continue;
        }
        // The zero is only noted, not skipped; the loop below reads it as a leading digit that
        // adds nothing to the width.
        const bool zeroFill = next < pattern.size() && pattern[next] == '0';
        std::size_t width = 0;
        // Stopping once the width reaches 100 keeps a long row of digits from overflowing it; the
        // test below then refuses the pattern.
        while (next < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[next])) &&
               width < 100) {
            width = width * 10 + static_cast<std::size_t>(pattern[next] - '0');
            ++next;
        }
        // Refuses a percent sign at the end, any letter but d, a second number field and a width
        // of 100 or more.
        if (next >= pattern.size() || pattern[next] != 'd' || numbered || width >= 100) {
            throw std::runtime_error("bad output name pattern \"" + pattern +
                                     "\": use one %d (or %04d) for the page number");
        }
        numbered = true;
        name += NumberField(number, zeroFill, width);
        // Leaves the index on the "d", which the loop's own step then passes.
        index = next;
    }
    return numbered ? name : WithSuffix(name, number);
}

// multiPage matters to the TIFF writer alone; the other two are not told of it.
std::unique_ptr<PageWriter> MakePageWriter(PageFormat format, const std::string& pattern,
                                           bool multiPage, bool replace) {
    switch (format) {
        case PageFormat::Tiff:
            return std::make_unique<TiffPageWriter>(pattern, multiPage, replace);
        case PageFormat::Png:
            return std::make_unique<PngPageWriter>(pattern, replace);
        case PageFormat::Jpeg:
            return std::make_unique<JpegPageWriter>(pattern, replace);
    }
    // Reached only by a value outside the three cases, for instance one cast from a number.
    throw std::runtime_error("unknown page format");
}
