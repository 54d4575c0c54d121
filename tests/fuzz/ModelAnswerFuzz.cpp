// Fuzz target: the model's road to the scanner over a recording virtual scanner (laid as
// QorVSTarsin.dll on the fuzz target's machine) whose every answer comes from the input. Each
// step of the input picks one of the model's data-in commands (INQUIRY page 0xF0, GET SCAN
// MODE page 0x34 into a caller's buffer of the input's size, the margin READ, the chute READ, a
// READ into a buffer of the input's length; with a kind byte from 0xF0 on: 0xF0 the panel's key
// word, 0xF1 a job title of a job the input names, 0xF2 the size READ 0x80, 0xF3 the image READ,
// 0xF4 the size notice on a held page after the size READ)
// and scripts the virtual scanner's answers to it: the result code (one of the list or any other
// word), the sense bytes (any length) and the data bytes. Nothing may be read or written past a
// buffer (the sanitizer's check), a command whose answer is not 0 never returns as if it
// succeeded, and a thrown code is never 0. The key word has no bit above Down, a title is at most
// 29 characters (a failed read is the empty title), and a job outside 1-99 is refused before
// anything is sent.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzMachine.h"
#include "VirtualScannerFake.h"
#include "IsisErrorCodes.h"
#include "commands/ScannerInformation.h"
#include "image/CImageInfo.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "scanflow/SizeNotice.h"
#include "tovex/paths.h"

namespace {

constexpr const char* kMakerKey = "SOFTWARE\\Varkon Electronics Inc.";
constexpr const char* kMakerFolder = "C:\\Program Files\\Varkon Electronics";
// Answers scripted for each step: the command and the diagnostic read a hardware error adds,
// with room to spare, so that nothing is passed back to a still-image device that is not there.
constexpr int kAnswersPerStep = 4;
constexpr int kMostSteps = 16;
constexpr std::size_t kMostBytes = 160;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    DWORD Dword() {
        DWORD value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= DWORD{Byte()} << shift;
        return value;
    }
    std::vector<BYTE> Bytes(std::size_t count) {
        std::vector<BYTE> bytes(count);
        for (BYTE& each : bytes)
            each = Byte();
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The model, started as far as its road asks: prepared and started, without a still-image
// device (every command of a step has its scripted answer).
class FuzzVob : public SDK_VobC {
public:
    FuzzVob() {
        SetDevicePrepared();
        m_Session.m_bStarted = true;
        // The start's largest transfer, which the virtual scanner's record must carry.
        m_Commands.m_MaxTransferBytes = 0x10000;
    }
    using SDK_DRIVERC::m_Commands;
    using SDK_DRIVERC::m_ScanArea;
    using SDK_DRIVERC::m_ScanSupport;
};

FakeVSState* g_pFake = nullptr;

void LayTheVirtualScanner() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        std::abort();
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kMakerFolder),
                   static_cast<DWORD>(std::strlen(kMakerFolder) + 1));
    RegCloseKey(key);
    const std::string path = SDK_VobC::VirtualScannerPath();
    const auto host = tovex::platform::HostPath(path);
    if (!host)
        std::abort();
    std::filesystem::create_directories(host->parent_path());
    std::filesystem::copy_file(MODEL_FAKE_VS, *host,
                               std::filesystem::copy_options::overwrite_existing);
    HMODULE fake = LoadLibraryA(path.c_str());
    if (fake == nullptr)
        std::abort();
    auto state = reinterpret_cast<FakeVSState* (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(fake, "VirtualScannerFakeState")));
    if (state == nullptr)
        std::abort();
    g_pFake = state();
}

FuzzVob& Vob() {
    static FuzzVob* vob = [] {
        tovex::fuzz::Machine();
        LayTheVirtualScanner();
        return new FuzzVob;
    }();
    return *vob;
}

int ResultCode(Input& input) {
    constexpr int kListed[] = {0, -4996, -4997, -4998, -4999, -1, -4431, -4999};
    const std::uint8_t pick = input.Byte();
    return pick < 0xF0 ? kListed[pick % 8] : static_cast<int>(input.Dword());
}

// The step's answers; the first one's result code.
int Script(Input& input) {
    std::lock_guard lock(g_pFake->lock);
    g_pFake->answers.clear();
    g_pFake->calls.clear();
    int first = 0;
    for (int index = 0; index < kAnswersPerStep; ++index) {
        FakeVSAnswer answer;
        answer.result = ResultCode(input);
        answer.sense = input.Bytes(input.Byte() % 24);
        answer.data = input.Bytes(input.Byte() % kMostBytes);
        if (index == 0)
            first = answer.result;
        g_pFake->answers.push_back(std::move(answer));
    }
    return first;
}

// A command whose answer is not 0 must not come back as success, one answered 0 must not fail,
// and no thrown code is 0. A step that may send nothing (Swallowed: INQUIRY once the record
// holds a basic resolution, the margin READ of a back side) is held to the last only.
constexpr int Swallowed = 1;

template <class Step>
void Check(int answer, Step step, int kind = 0) {
    bool thrown = false;
    try {
        step();
    } catch (LONG code) {
        if (code == 0)
            std::abort();
        thrown = true;
    }
    if (kind == Swallowed)
        return;
    if ((answer != 0) != thrown)
        std::abort();
}

void Imprinter(FuzzVob& vob, Input& input, int answer) {
    const std::size_t size = input.Byte() % 80;
    auto text = std::make_unique<char[]>(size);
    bool succeeded = false;
    Check(answer, [&] {
        vob.GetScanModeImprinter(text.get(), size);
        succeeded = true;
    });
    if (succeeded && size > 0 && std::memchr(text.get(), '\0', size) == nullptr)
        std::abort();
}

// The size READ 0x80: a record that comes back holds a width and a length and is valid; a
// failure or a zero size is a thrown code (the answer's or PIX_ERR_SOFTWARE).
void SizeDetect(FuzzVob& vob) {
    HardPaperSizeDetect record{};
    try {
        vob.SCSI_SizeDetect(record);
    } catch (LONG code) {
        if (code == 0)
            std::abort();
        return;
    }
    if (!record.bValid || record.Width.Numerator() == 0 || record.Length.Numerator() == 0)
        std::abort();
}

// The size notice on a held page of the input's lines after the size READ 0x80: the guide
// method's page image is never longer than the lines held and has at least one, the side's
// length follows it, a held page is never cut past its end nor made longer, and a detected
// rectangle clipped to the page lies inside it.
void SizeNotice(FuzzVob& vob, Input& input) {
    const LONG lines = input.Byte();
    const LONG lineBytes = input.Byte() % 32 + 1;
    const LONG resolution = 50 + input.Byte() % 4 * 50;
    PageImageBuffer& buffer = vob.m_ScanSupport.m_pPageFrontImageBuffer;
    const auto hold = [&] {
        buffer.Clear();
        const std::vector<BYTE> page(static_cast<std::size_t>(lines * lineBytes), 0x5A);
        if (!page.empty())
            buffer.Buffer().Write(page.data(), static_cast<DWORD>(page.size()), true);
        buffer.SetLineBytes(lineBytes);
        buffer.SetPagePresent(true);
    };
    hold();
    vob.m_ScanSupport.m_bQor_Front = true;
    vob.m_Commands.m_lLastWindowBitsPerPixel = 8;
    vob.m_Commands.m_lLastWindowImageComposition = 2;
    vob.m_Commands.m_lLastWindowCompressionType = 0;
    vob.m_Commands.m_lLastWindowRotation = input.Byte() % 2 == 0 ? 0 : 90;
    SideScanArea detected;
    try {
        detected = vob.SDK_DRIVERC::SizeDetect(0, resolution, resolution);
    } catch (LONG code) {
        if (code == 0)
            std::abort();
        buffer.Clear();
        return;
    }
    const HardPaperSizeDetect hardware = vob.m_ScanArea.m_HardPaperSizeDetect;
    try {
        const SizeNoticeArea::PixelRectangle area =
            SizeNoticeArea::ClippedToImage(detected.lX, detected.lY, detected.lWidth,
                                           detected.lLength, 1 + lineBytes * 8, 1 + lines);
        if (area.x < 0 || area.y < 0 || area.width < 1 || area.length < 1 ||
            area.x + area.width > 1 + lineBytes * 8 || area.y + area.length > 1 + lines)
            std::abort();
    } catch (LONG code) {
        if (code != PIX_ERR_SOFTWARE)
            std::abort();
    }
    try {
        vob.GuidePageImage(&buffer, detected, resolution, resolution, 0, 790);
        const CImageInfo* image = buffer.GetImage();
        if (image == nullptr || image->Height() < 1 ||
            (image->Sync() > 0 && image->Height() > lines * lineBytes / image->Sync()) ||
            (vob.m_Commands.m_lLastWindowRotation == 0
                 ? vob.m_Commands.m_SideScanArea[0].lLength
                 : vob.m_Commands.m_SideScanArea[0].lWidth) < image->Height() ||
            image->Width() > lineBytes)
            std::abort();
    } catch (LONG code) {
        if (code == 0)
            std::abort();
    }
    hold();
    vob.m_ScanArea.m_HardPaperSizeDetect = hardware;
    const DWORD before = buffer.Buffer().GetSize();
    try {
        vob.TrimPageToDetectedSize(&buffer);
    } catch (LONG code) {
        if (code == 0)
            std::abort();
    }
    if (buffer.Buffer().GetSize() > before || buffer.Buffer().GetSize() % lineBytes != 0)
        std::abort();
    buffer.Clear();
}

// The image READ into a buffer of the input's length: it never throws, and an answer of 1
// carries the failure's code.
void ReadImage(FuzzVob& vob, Input& input, int answer) {
    const LONG length = static_cast<LONG>(input.Byte() % kMostBytes) + 1;
    auto buffer = std::make_unique<BYTE[]>(static_cast<std::size_t>(length));
    LONG error = 0;
    const LONG result = vob.ReadImage(buffer.get(), length, &error);
    if (result != 0 && result != 1)
        std::abort();
    if ((result == 1) != (error != 0))
        std::abort();
    if (answer == 0 && result != 0)
        std::abort();
}

void Read(FuzzVob& vob, Input& input, int answer) {
    const LONG length = static_cast<LONG>(input.Byte() % kMostBytes) + 1;
    auto buffer = std::make_unique<BYTE[]>(static_cast<std::size_t>(length));
    const BYTE read[10] = {0x28, 0, 0x80, 0, 0, 1, 0, 0, static_cast<BYTE>(length), 0};
    Check(answer, [&] { vob.ExecuteRawRead(read, buffer.get(), length); });
}

// The panel steps that read no setting (this driver object has none: the record reads latch
// keys by the settings' stop rule, and are held to their fields by the unit tests).
void Panel(FuzzVob& vob, Input& input, int answer, std::uint8_t kind) {
    switch ((kind - 0xF0) % 2) {
        case 0: {
            LONG word = 0;
            Check(answer, [&] { word = vob.ReadPanelKeys(); });
            if ((word & ~LONG{0xFFF}) != 0)
                std::abort();
            break;
        }
        default: {
            const LONG job = input.Byte() % 101;
            bool refused = false;
            std::string title;
            try {
                title = vob.ReadJobData(job);
            } catch (LONG code) {
                refused = code == PIX_ERR_PARAM;
                if (!refused)
                    std::abort();
            }
            const bool sent = [] {
                std::lock_guard lock(g_pFake->lock);
                return !g_pFake->calls.empty();
            }();
            if (refused != (job < 1 || job > 99) || (refused && sent) || title.size() > 29 ||
                (answer != 0 && !title.empty()))
                std::abort();
            break;
        }
    }
}

}  // namespace

// The machine, the virtual scanner and the driver are made once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The road opens the recording virtual scanner, else no step would reach it.
    try {
        Vob().OpenVirtualScanner();
    } catch (LONG code) {
        std::fprintf(stderr, "fuzz_model_answers: the virtual scanner did not open (%ld)\n",
                     static_cast<long>(code));
    }
    if (!Vob().IsVirtualScannerOpen())
        std::abort();
    // The driver named this thread for its log; the name lives in thread storage, which the
    // leak check does not see into, and this thread's end never comes to free it.
    ClearLogThreadName();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzVob& vob = Vob();
    Input input(data, size);
    for (int step = 0; step < kMostSteps && !input.Empty(); ++step) {
        const std::uint8_t kind = input.Byte();
        const int answer = Script(input);
        // The kinds from 0xF0: the panel's key word and job titles, the size READ, the image
        // READ, the size notice on a held page.
        const int high = kind >= 0xF0 ? (kind - 0xF0) % 5 : -1;
        if (high == 4) {
            SizeNotice(vob, input);
            continue;
        }
        if (high == 0 || high == 1) {
            Panel(vob, input, answer, kind);
            continue;
        }
        const int pick = high < 0 ? kind % 5 : 5 + (high - 2);
        switch (pick) {
            case 0: {
                ScannerInquiryInfo info{};
                Check(
                    answer, [&] { vob.Inquiry(&info, true); }, Swallowed);
                break;
            }
            case 1:
                Imprinter(vob, input, answer);
                break;
            case 2:
                Check(
                    answer, [&] { vob.ReadAmountOfMargin(); }, Swallowed);
                break;
            case 3:
                Check(answer, [&] { vob.CheckBizChuteOpened(); });
                break;
            case 5:
                SizeDetect(vob);
                break;
            case 6:
                ReadImage(vob, input, answer);
                break;
            default:
                Read(vob, input, answer);
                break;
        }
    }
    std::lock_guard lock(g_pFake->lock);
    g_pFake->answers.clear();
    return 0;
}
