// Fuzz target: QorJpgDC.dll's coder object fed any stream in pieces of any size. The first four
// bytes give the piece sizes (1 to 256, in turn); the rest is the stream. Whatever arrives, every
// image reported lies within the coder's limits, its record describes its buffer and its blocks
// add up to its lines, and the stream's end answers 0 or 13.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "QorJpgDC.h"

namespace {

struct Reports {
    int infos = 0;
    int images = 0;
    LONG blockLines = 0;
};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

LONG WINAPI Callback(LPVOID object, LONG kind, LPVOID first, LONG_PTR second) {
    auto* reports = static_cast<Reports*>(object);
    if (kind == 1) {
        Check(reports->infos == reports->images);
        ++reports->infos;
        reports->blockLines = 0;
        return 0;
    }
    if (kind == 2) {
        Check(first != nullptr && second > 0);
        reports->blockLines += static_cast<LONG>(second);
        return 0;
    }
    if (kind == 3) {
        auto* record = static_cast<ImageInfoRecord*>(first);
        Check(record->lSize == static_cast<LONG>(sizeof(ImageInfoRecord)));
        Check(record->lWidth >= 1 && record->lWidth <= 30000);
        Check(record->lHeight >= 1 && record->lHeight <= 30000);
        Check(record->lSpp == 1 || record->lSpp == 3);
        Check(record->lSync >= record->lWidth * record->lSpp);
        Check(record->lBufferSize == record->lSync * record->lHeight);
        Check(record->lHeight == reports->blockLines);
        // Every byte of the buffer can be read.
        volatile BYTE sum = 0;
        for (LONG i = 0; i < record->lBufferSize; i += 97)
            sum = static_cast<BYTE>(sum + record->lpBuffer[i]);
        sum = static_cast<BYTE>(sum + record->lpBuffer[record->lBufferSize - 1]);
        ++reports->images;
        record->lWidth = record->lHeight = record->lSync = record->lBufferSize = 1;
        return 0;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto create = [] {
        HMODULE library = LoadLibraryA("QorJpgDC.dll");
        Check(library != nullptr);
        return reinterpret_cast<CreateJpgDCClassObjectFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "CreateJpgDCClassObject")));
    }();
    if (size < 4)
        return 0;
    Reports reports;
    IJpgDCCoder* coder = create();
    Check(coder != nullptr);
    const JpgDCCallbackRecord record{&Callback, &reports, 1};
    coder->RegisterCallback(&record);
    std::size_t offset = 4;
    for (std::size_t turn = 0; offset < size; ++turn) {
        const std::size_t piece = std::min<std::size_t>(data[turn % 4] + 1u, size - offset);
        const LONG answer = coder->Feed(data + offset, static_cast<LONG>(piece));
        Check(answer == 0 || answer == 8 || answer == 13 || answer == 87);
        offset += piece;
    }
    const LONG end = coder->EndOfStream();
    Check(end == 0 || end == 13);
    Check(reports.infos >= reports.images && reports.infos <= reports.images + 1);
    coder->Release();
    return 0;
}
