// The host program's batch loop over the driver's page messages.
#include "ScanCommand.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <stdexcept>
#include <vector>

#include "IsisDefinitions.h"
#include "ModuleLinkReceiver.h"

namespace {

// The most a data request may ask for: its count travels in 16 bits.
constexpr WORD ReadBlockSize = 0xFFFF;
// The page-loaded question about the feeder, and its answer that a page waits.
constexpr LONG_PTR PageLoadedAskFeeder = 1;
constexpr LONG PageLoadedPage = 2;

LONG CodeOf(LONG result) {
    return result >= 0 ? 0 : IsisCodeOf(result);
}

[[noreturn]] void Fail(const DriverErrorText& errorText, const std::string& action, LONG result) {
    throw std::runtime_error(action + ": " + errorText(result));
}

bool CancelRequested(const ScanSettings& settings) {
    return settings.cancel != nullptr && *settings.cancel != 0;
}

// Reads the open window until the driver ends it; the window's bytes in order, or nothing when
// the user cancels.
std::optional<std::vector<BYTE>> ReadWindow(const DriverSend& send,
                                            const DriverErrorText& errorText,
                                            const ScanSettings& settings) {
    std::vector<BYTE> data;
    std::vector<BYTE> block(ReadBlockSize);
    for (;;) {
        if (CancelRequested(settings)) {
            return std::nullopt;
        }
        const LONG result =
            send(PIX_DRV_DATA, ReadBlockSize, reinterpret_cast<LONG_PTR>(block.data()));
        if (result > 0) {
            const auto count = static_cast<std::size_t>(result);
            if (count > block.size()) {
                Fail(errorText, "reading page data", PIX_ERR_SOFTWARE);
            }
            data.insert(data.end(), block.begin(), block.begin() + static_cast<long>(count));
            continue;
        }
        const LONG code = CodeOf(result);
        if (code == PIX_ERR_ENDZONE || code == PIX_ERR_BATCHSEP) {
            return data;
        }
        // A read that the user's cancel interrupted (a stalled transfer that ended at its bound
        // while the signal waited) ends as the cancel, not as the device's failure.
        if (CancelRequested(settings)) {
            return std::nullopt;
        }
        if (result == 0) {
            Fail(errorText, "reading page data", PIX_ERR_SOFTWARE);
        }
        Fail(errorText, "reading page data", result);
    }
}

// The page as the writers take it: the link's format with the bytes read. A feeder page may end
// before the length the tags announced, so whole lines short of it make a shorter page; any
// other size stays as it came, for the writer to refuse.
ScannedPage CompletePage(const ScannedPage& format, std::vector<BYTE> data) {
    ScannedPage page = format;
    page.data = std::move(data);
    const std::size_t lineBytes = page.LineBytes();
    if (page.compression == 1 && lineBytes > 0 && page.length > 0 &&
        page.data.size() % lineBytes == 0 &&
        page.data.size() / lineBytes < static_cast<std::size_t>(page.length)) {
        page.length = static_cast<LONG>(page.data.size() / lineBytes);
    }
    return page;
}

// Asks whether the feeder holds another page. Without a feeder the answer is unknown and the
// batch is the one page scanned: a flatbed would otherwise be scanned again and again.
bool AnotherPageWaits(const DriverSend& send, const DriverErrorText& errorText) {
    LONG answer = 0;
    const LONG result =
        send(PIX_DRV_STACK, PageLoadedAskFeeder, reinterpret_cast<LONG_PTR>(&answer));
    if (result < 0) {
        Fail(errorText, "asking for the next page", result);
    }
    return answer == PageLoadedPage;
}

// The file page `number` goes to.
std::string FileOfPage(const ScanSettings& settings, int number) {
    return PageFileName(settings.pattern, settings.multiPage ? 1 : number);
}

// Refuses to read the sheet whose first page is `first` when one of its pages would replace an
// existing file.
void RequireNewFiles(const ScanSettings& settings, int first) {
    if (settings.replace || (settings.multiPage && first > 1)) {
        return;
    }
    const int pagesPerSheet = std::max(settings.pagesPerSheet, 1);
    for (int number = first; number < first + pagesPerSheet; ++number) {
        const std::string name = FileOfPage(settings, number);
        std::error_code error;
        const auto status = std::filesystem::status(name, error);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            throw PageFileError("cannot write " + name + ": it is not a regular file");
        }
        if (std::filesystem::exists(std::filesystem::symlink_status(name, error))) {
            throw PageFileError("page " + std::to_string(number) + " would replace " + name +
                                "; nothing more scanned (--overwrite replaces existing files)");
        }
    }
}

}  // namespace

PageFormat ParsePageFormat(const std::string& text) {
    if (text == "tiff" || text == "tif") {
        return PageFormat::Tiff;
    }
    if (text == "png") {
        return PageFormat::Png;
    }
    if (text == "jpeg" || text == "jpg") {
        return PageFormat::Jpeg;
    }
    throw std::invalid_argument("unknown format " + text + " (tiff, png or jpeg)");
}

int ScanBatch(const DriverSend& send, const DriverErrorText& errorText,
              const ScanSettings& settings, std::FILE* progress) {
    // A bad pattern is found before the driver is asked for anything.
    FileOfPage(settings, 1);
    ModuleLinkReceiver receiver;
    IsisModuleLink link = receiver.Link();
    const LONG linked = send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&link), 0);
    if (linked < 0) {
        Fail(errorText, "linking the program to the driver", linked);
    }
    const std::unique_ptr<PageWriter> writer =
        MakePageWriter(settings.format, settings.pattern, settings.multiPage, settings.replace);
    int pages = 0;
    const auto endBatch = [&] {
        send(PIX_DRV_SCANAHEADCLEAR, 0, 0);
        send(PIX_DRV_SETNEXT, 0, 0);
    };
    const int pagesPerSheet = std::max(settings.pagesPerSheet, 1);
    try {
        for (;;) {
            if (CancelRequested(settings)) {
                throw ScanCancelled(pages);
            }
            if (pages % pagesPerSheet == 0) {
                RequireNewFiles(settings, pages + 1);
            }
            receiver.BeginPage();
            const LONG started = send(PIX_DRV_SPAGE, 0, 0);
            if (CodeOf(started) == PIX_ERR_NOPAGE) {
                break;
            }
            if (started < 0 && CancelRequested(settings)) {
                throw ScanCancelled(pages);
            }
            if (started < 0) {
                Fail(errorText, "starting page " + std::to_string(pages + 1), started);
            }
            std::optional<std::vector<BYTE>> data = ReadWindow(send, errorText, settings);
            if (!data) {
                continue;  // cancelled: the check above ends the batch
            }
            const ScannedPage page = CompletePage(receiver.Format(), std::move(*data));
            const std::string file = writer->Write(page);
            ++pages;
            if (progress != nullptr) {
                std::fprintf(progress, "page %d: %s (%d x %d, %d bits)\n", pages, file.c_str(),
                             static_cast<int>(page.width), static_cast<int>(page.length),
                             static_cast<int>(page.bitsPerSample * page.samplesPerPixel));
            }
            if (settings.onePage || !AnotherPageWaits(send, errorText)) {
                break;
            }
        }
    } catch (const ScanCancelled&) {
        endBatch();
        writer->Close();
        throw;
    } catch (...) {
        // The pages completed before the failure stay: a multi-page file is ended with them.
        endBatch();
        try {
            writer->Close();
        } catch (const std::runtime_error&) {
            // The first failure is the one reported.
        }
        throw;
    }
    writer->Close();
    endBatch();
    if (progress != nullptr) {
        std::fprintf(progress, "%d page%s scanned\n", pages, pages == 1 ? "" : "s");
    }
    return pages;
}
