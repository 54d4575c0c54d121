// Fuzz target (fuzz_page_setup): a page's set-up from fuzzed page parameters and data lengths. The
// input is eleven little-endian 32-bit words (width, length, transfer line, samples per pixel, X
// and Y position, added scale width and length, upper offset lines, the data's length, and a word
// of choices: one or eight bits per sample (eight for colour), pixel or line order, polarity); the
// page's data are the bytes after them, repeated to the length. The parameters are checked against
// the data, then the page image is made from a message of that data and from a page buffer holding
// it. Every answer is a page of the parameters' width and of the lines the data fill, or
// PIX_ERR_PARAM; nothing is written past a buffer (the address sanitizer sees every byte).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzMachine.h"
#include "IsisErrorCodes.h"
#include "buffers/CLargeBuffer.h"
#include "image/CImageInfo.h"
#include "imaging/chain/PageParameterCheck.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/PageImages.h"
#include "messages/SDKMsgDataC.h"

namespace {

constexpr std::size_t kWords = 11;
// Data larger than this are checked but not made into a page: the target stays fast.
constexpr DWORD kLargestPageBytes = 1 << 22;

LONG Word(const std::uint8_t* data, std::size_t index) {
    const std::uint8_t* at = data + 4 * index;
    return static_cast<LONG>(
        static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
        static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24);
}

[[noreturn]] void Unexpected(LONG code = 0) {
    std::fprintf(stderr, "fuzz_page_parameters: unexpected answer %d\n", static_cast<int>(code));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tovex::fuzz::FuzzMachine machine;
    if (size < 4 * kWords || size > (1u << 16))
        return 0;
    ForwardTagsC block;
    FltParam& param = block.m_Param;
    param.Width = Word(data, 0);
    param.Length = Word(data, 1);
    param.TransferWidthSync = Word(data, 2);
    param.TrueSamplesPerPixel = Word(data, 3);
    param.XPosition = Word(data, 4);
    param.YPosition = Word(data, 5);
    param.AddScaleWidth = Word(data, 6);
    param.AddScaleLength = Word(data, 7);
    param.UpperOffsetLine = Word(data, 8);
    const DWORD dataBytes = static_cast<DWORD>(Word(data, 9));
    const DWORD choices = static_cast<DWORD>(Word(data, 10));
    // One-bit pages have one sample; colour pages eight bits a sample.
    param.BitsPerSample = (choices & 1) != 0 || param.TrueSamplesPerPixel != 1 ? 8 : 1;
    param.TrueBitsPerSample = param.BitsPerSample;
    param.Planar = (choices >> 1) & 1;
    param.Photo = static_cast<LONG>((choices >> 2) & 1);
    param.XRes = {300, 1};
    param.YRes = {300, 1};

    try {
        tovex::imaging::CheckPageParameters(block, dataBytes);
    } catch (LONG code) {
        if (code != PIX_ERR_PARAM)
            Unexpected();
        return 0;
    }
    if (dataBytes == 0 || dataBytes > kLargestPageBytes)
        return 0;
    std::unique_ptr<SDKMsgDataVarC> message(SDKMsgDataVarC::Create(dataBytes));
    if (message == nullptr)
        Unexpected();
    const std::uint8_t* samples = data + 4 * kWords;
    const std::size_t sampleCount = size - 4 * kWords;
    for (DWORD at = 0; at < dataBytes; ++at)
        message->GetPtr()[at] = sampleCount != 0 ? samples[at % sampleCount] : 0;
    const LONG lines = static_cast<LONG>(
        dataBytes / static_cast<DWORD>(param.TransferWidthSync * param.TrueSamplesPerPixel));
    auto expectPage = [&](CImageInfo* made) {
        std::unique_ptr<CImageInfo> page(made);
        if (page == nullptr || page->GetPtr() == nullptr || page->Width() != param.Width ||
            page->Height() != lines || page->IsNegative() != (param.Photo == 0))
            Unexpected();
        const LONGLONG planes = page->RGBOrder() == LINE_ORDER ? page->Spp() : 1;
        if (static_cast<LONGLONG>(page->Sync()) * planes * page->Height() > page->GetSize())
            Unexpected();
    };
    try {
        expectPage(CreateImageInfoFromMessage(message.get(), block));
    } catch (LONG code) {
        if (code != PIX_ERR_PARAM)
            Unexpected(code);
    }
    CLargeBuffer buffer;
    buffer.Write(message->GetPtr(), dataBytes, false);
    try {
        expectPage(PageBufferToImage(buffer, block));
    } catch (LONG code) {
        if (code != PIX_ERR_PARAM)
            Unexpected(code);
    }
    return 0;
}
