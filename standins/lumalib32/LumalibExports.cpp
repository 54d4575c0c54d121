// Our stand-in of the maker's adaptive binarisation library lumalib32.dll over the local
// threshold of the image algorithms. The table of open jobs is made by DllMain at load and freed
// at unload.
#include "Lumalib32.h"

#include <map>
#include <mutex>
#include <new>

#include "LocalThreshold.h"
#include "RasterPix.h"
#include "tovex/export.h"
#include "windows.h"

namespace {

using namespace tovex::imaging;

// Keeps a table of numbered jobs, each with its threshold settings, and binarises a caller's grey
// image with the settings of one of them. A job starts with default settings, may have them
// replaced by SetLMTRParameter32, serves any number of LMTRBinarize32 calls and is removed by
// EndLMTRJOB32. The exports that use the table first check gJobs for null, then hold its lock
// while they touch the map.
struct Jobs {
    std::mutex lock;
    std::map<LONG, LocalThresholdSettings> open;
    LONG next = 1;
};

Jobs* gJobs = nullptr;

// Leaves the code both as the thread's last error and as the return value, so callers may read
// either.
LONG Refuse(LONG code) {
    SetLastError(static_cast<DWORD>(code));
    return code;
}

}  // namespace

extern "C" {

TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        QuietLeptonica();
        gJobs = new (std::nothrow) Jobs;
        // FALSE at process attach makes the load of the library fail.
        return gJobs != nullptr;
    }
    if (reason == DLL_PROCESS_DETACH) {
        delete gJobs;
        gJobs = nullptr;
    }
    return TRUE;
}

TOVEX_EXPORT LONG WINAPI StartLMTRJOB32() try {
    if (gJobs == nullptr)
        return 0;
    std::lock_guard lock(gJobs->lock);
    const LONG job = gJobs->next;
    // Wraps to 1 before the signed handle could overflow; 0 is kept free because it means "no job"
    // to LMTRBinarize32 and failure here.
    gJobs->next = gJobs->next == 0x7FFFFFFF ? 1 : gJobs->next + 1;
    gJobs->open[job] = LocalThresholdSettings{};
    return job;
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT LONG WINAPI SetLMTRParameter32(LONG job, const LMTRParameterBlock* block) try {
    if (gJobs == nullptr || block == nullptr || block->words[0].integer != 8)
        return Refuse(ERROR_INVALID_PARAMETER);
    LocalThresholdSettings settings;
    settings.factor = block->words[6].real;
    const float window = block->words[8].real;
    // Written as negated ranges so that a NaN, for which each comparison is false, is refused too.
    // Checking before the cast below also keeps that conversion in range; 21.9 becomes 21.
    if (!(window >= 3.0f && window <= 1001.0f) ||
        !(settings.factor >= 0.0f && settings.factor <= 1.0f))
        return Refuse(ERROR_INVALID_PARAMETER);
    settings.windowSize = static_cast<std::int32_t>(window);
    settings.whiteLevel = block->words[9].integer;
    settings.blackLevel = block->words[10].integer;
    if (settings.blackLevel < 0 || settings.whiteLevel > 256 ||
        settings.blackLevel >= settings.whiteLevel)
        return Refuse(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(gJobs->lock);
    auto found = gJobs->open.find(job);
    if (found == gJobs->open.end())
        return Refuse(ERROR_INVALID_PARAMETER);
    // Stored only after all checks, so a refused block leaves the job's earlier settings in place.
    found->second = settings;
    return 0;
}
TOVEX_EXPORT_FAILS(ERROR_NOT_ENOUGH_MEMORY)

TOVEX_EXPORT LONG WINAPI LMTRBinarize32(LONG job, const LMTRImage* image) try {
    if (gJobs == nullptr || image == nullptr)
        return Refuse(ERROR_INVALID_PARAMETER);
    LocalThresholdSettings settings;
    // The settings are copied under the lock, which ends with this block: a long binarisation does
    // not hold up other jobs.
    if (job != 0) {
        std::lock_guard lock(gJobs->lock);
        auto found = gJobs->open.find(job);
        if (found == gJobs->open.end())
            return Refuse(ERROR_INVALID_PARAMETER);
        settings = found->second;
    }
    Raster grey;
    grey.buffer = const_cast<BYTE*>(image->source);
    grey.width = image->width;
    grey.height = image->height;
    grey.sync = (image->width + 3) / 4 * 4;
    grey.bitsPerPixel = 8;
    Raster bits;
    bits.buffer = image->destination;
    bits.width = image->width;
    bits.height = image->height;
    // Whole 32-bit words, in bytes: width 33 gives 64 / 32 * 4 = 8.
    bits.sync = (image->width + 31) / 32 * 4;
    bits.bitsPerPixel = 1;
    if (image->width > kLargestSide || !RasterBytes(grey) || !RasterBytes(bits))
        return Refuse(ERROR_INVALID_PARAMETER);
    const LONG result = BinariseLocally(grey, bits, settings);
    return result == 0 ? 0 : Refuse(result);
}
TOVEX_EXPORT_FAILS(ERROR_NOT_ENOUGH_MEMORY)

TOVEX_EXPORT LONG WINAPI EndLMTRJOB32(LONG job) try {
    if (gJobs == nullptr)
        return Refuse(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(gJobs->lock);
    // erase returns the number removed, so ending a job twice is refused the second time.
    return gJobs->open.erase(job) == 1 ? 0 : Refuse(ERROR_INVALID_PARAMETER);
}
TOVEX_EXPORT_FAILS(ERROR_INVALID_PARAMETER)

TOVEX_EXPORT LONG WINAPI LMTRVersion32() {
    return 0x0100;
}

}  // extern "C"
