// Fuzz target: a JPEG page as the scanner delivers it, in pieces, through the page road. The
// first byte gives the number of pieces (1 to 8), the next two the page's resolution, the next
// three a frame size to write; the rest is the stream, cut into pieces of nearly equal size that
// the filter thread's collector holds. The road answers a message or refuses the page with
// PIX_ERR_SOFTWARE; every piece leaves the collector; the answer lies inside its message and
// grew by no more than the JFIF segment and the end marker. In the answer, the marker look-ups
// answer positions inside it, and a frame size written reads back (none above 65,535).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzMachine.h"
#include "IsisErrorCodes.h"
#include "StartedMakerDriver.h"
#include "imaging/jpeg/JpegMarkers.h"
#include "imaging/records/ForwardTagsC.h"
#include "messages/SDKMsgDataC.h"
#include "queues/SDKMsgDataListC.h"

namespace {

constexpr std::size_t kChoices = 6;
constexpr DWORD kGrowth = 18 + 2;  // the JFIF segment and the end marker

void Inside(const BYTE* found, const BYTE* data, DWORD size) {
    if (found != nullptr && (found < data || found >= data + size))
        std::abort();
}

// The maker's driver, made once and never started. The thread's name for the driver log, which
// making it sets, is cleared before the fuzzer's own leak check.
tovex::fuzz::FuzzMakerDriver& MadeDriver() {
    static const SDKCapabilityPair table[] = {{0, 0}};
    static tovex::fuzz::FuzzMakerDriver driver(table);
    ClearLogThreadName();
    return driver;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tovex::fuzz::FuzzMachine machine;
    static tovex::fuzz::FuzzMakerDriver& driver = MadeDriver();
    if (size < kChoices + 1 || size > (1u << 20))
        return 0;
    const std::size_t pieces = 1 + data[0] % 8;
    ForwardTagsC block;
    block.m_Param.Comp = 6;
    block.m_Param.XRes = {data[1] * 4, 1};
    block.m_Param.YRes = {data[2] * 4, 1};
    const LONG width = static_cast<LONG>(data[3] | data[4] << 8 | (data[5] & 1) << 16);
    const LONG height = static_cast<LONG>(data[4] | data[5] << 8);
    const BYTE* stream = data + kChoices;
    const DWORD total = static_cast<DWORD>(size - kChoices);

    SDKMsgDataListC collector(true);
    const DWORD share = total / static_cast<DWORD>(pieces);
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const DWORD start = share * static_cast<DWORD>(piece);
        const DWORD length = piece + 1 == pieces ? total - start : share;
        SDKMsgDataVarC* message = SDKMsgDataVarC::Create(length);
        if (message == nullptr)
            std::abort();
        std::memcpy(message->GetPtr(), stream + start, length);
        collector.PutBufferData(message);
    }
    SDKMsgDataVarC* page = nullptr;
    try {
        page = driver.JpegInputFromCollector(collector, block);
    } catch (LONG code) {
        if (code != PIX_ERR_SOFTWARE)
            std::abort();
    }
    if (!collector.IsEmpty() || collector.GetTotal() != 0)
        std::abort();
    if (page == nullptr)
        return 0;
    std::unique_ptr<SDKMsgDataVarC> owned(page);
    BYTE* bytes = page->GetPtr();
    const DWORD length = page->GetSize();
    if (length > page->GetCapacity() || length > total + kGrowth || length == 0)
        std::abort();

    LONG imageLength = static_cast<LONG>(length);
    const BYTE* image = FindJpegImage(bytes, imageLength);
    Inside(image, bytes, length);
    if (image != nullptr && (imageLength < 4 || image + imageLength > bytes + length))
        std::abort();
    Inside(FindJpegFrameHeader(bytes, static_cast<LONG>(length)), bytes, length);
    for (const BYTE code : {0xC0, 0xDD, 0xE0, 0xD9, 0xD0})
        Inside(FindJpegMarker(bytes, static_cast<LONG>(length), code), bytes, length);
    for (const bool whole : {false, true}) {
        const auto written =
            SetJpegFrameSize(bytes, static_cast<LONG>(length), width, height, whole);
        if (written && ((width > 0xFFFF || height > 0xFFFF) || (width > 0 && *written != width)))
            std::abort();
    }
    return 0;
}
