// Fuzz target: the model class over a low-level binding whose every answer comes from the input.
// The recording low-level library (installed as KLDV3150.dll on the fuzz target's machine) first
// answers the model's start as a scanner does; then the input's first four bytes choose the batch
// (source, side, mode bits, resolution, window) and the rest is the library's script: each call's
// answer and status, every record it writes, every status and line it hands out, until the bytes
// are used up and every call fails with the lost device. The model runs a batch start, up to
// three pages and panel and sensor reads. Nothing may be read or written past a record's or a
// line's size, every sense the model reports must be one it knows (a row of the status table, the
// fallback or one of the layer's own), every panel read must answer 0, -4996 or -4999, and each
// input ends within its bytes: the clock is the test clock, so no warm-up or read wait is real.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "FuzzMachine.h"
#include "ScannerHost.h"
#include "lld/CQorSharedState.h"
#include "lld/LLDErrorSense.h"
#include "model/CQorVSTarsin.h"
#include "tovex/paths.h"
#include "tovex/wait_testing.h"

namespace {

constexpr const char* kLibraryPath = "C:\\Program Files\\Varkon\\Tovex\\KLDV3150.dll";
constexpr std::size_t kHeaderSize = 4;
constexpr int kMaximumPages = 3;

class FuzzTarsin : public CQorVSTarsin {
public:
    FuzzTarsin() { m_monitorPath.clear(); }
    ~FuzzTarsin() override { Terminate(); }
    void ClearEnd() { m_bEnd.store(0); }
    void SetMaximumTransfer(DWORD bytes) { m_vsInfo.dwMaximumTransfer = bytes; }

protected:
    std::string GetLLDPath() override { return kLibraryPath; }
    void RunScanBody() override {}
};

// The recording library's script entries, bound once.
struct Fixture {
    void (*setRecord)(const char*, const BYTE*, int) = nullptr;
    void (*setScript)(const BYTE*, int) = nullptr;
    HMODULE module = nullptr;

    Fixture() {
        const auto target = tovex::platform::HostPath(kLibraryPath);
        if (!target)
            std::abort();
        std::error_code error;
        std::filesystem::create_directories(target->parent_path(), error);
        std::filesystem::copy_file(QORVSCAN_FIXTURE_LLD, *target,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            std::abort();
        module = LoadLibraryA(kLibraryPath);
        if (module == nullptr)
            std::abort();
        setRecord = reinterpret_cast<decltype(setRecord)>(
            reinterpret_cast<void*>(GetProcAddress(module, "FixtureSetRecord")));
        setScript = reinterpret_cast<decltype(setScript)>(
            reinterpret_cast<void*>(GetProcAddress(module, "FixtureSetScript")));
        if (setRecord == nullptr || setScript == nullptr)
            std::abort();
    }
    void Record(const char* entry, const std::vector<BYTE>& bytes) const {
        setRecord(entry, bytes.data(), static_cast<int>(bytes.size()));
    }
};

// A sense the model may report: no error, a row of the status table, the fallback, the
// diagnostic form, or one the layer makes itself.
bool KnownSense(DWORD key, WORD code) {
    if (key == 0)
        return true;
    if ((key == kLLDFallbackSenseKey && code == kLLDFallbackSenseCode) ||
        (key == kLLDDiagnosticSenseKey && code == kLLDDiagnosticSenseCode))
        return true;
    for (const LLDErrorSenseRow& row : LLDErrorSenseTable) {
        if (row.senseKey == key && row.senseCodeQualifier == code)
            return true;
    }
    // The layer's own: no paper, jam, cover open, double feed, scanner absent, and the
    // illegal requests of its commands.
    static constexpr struct {
        DWORD key;
        WORD code;
    } kOwn[] = {{3, 0x3A00}, {3, 0x8000}, {3, 0x8001}, {3, 0x8101}, {7, 0x0103},
                {5, 0x2400}, {5, 0x2600}, {5, 0x2C00}, {5, 0x1A00}, {3, 0x6000}};
    return std::any_of(std::begin(kOwn), std::end(kOwn),
                       [&](const auto& own) { return own.key == key && own.code == code; });
}

void CheckSense(CQorSenseData& sense) {
    DWORD key = 0;
    WORD code = 0;
    sense.GetSenseKeyAndCode(&key, &code);
    if (!KnownSense(key, code))
        std::abort();
}

// Takes what the reader queued, waiting at most `waitMs` for each; every error must carry a
// known sense.
void Drain(FuzzTarsin& model, DWORD waitMs = 0) {
    CQorMsg* message = nullptr;
    while (model.ScanImageQueue().Pop(&message, waitMs)) {
        std::unique_ptr<CQorMsg> owned(message);
        if (message->GetCode() == QOR_MSG_ERROR)
            CheckSense(static_cast<CQorErrMsg&>(*message).Sense());
    }
}

// The driver's side of the queue while the reader runs on the fuzz target's thread: a full
// queue would hold the reader for ever. A thread of the stand-in, ended by a wait on its handle,
// so that the test clock moves while it is awaited.
class Consumer {
public:
    explicit Consumer(FuzzTarsin& model) : model_(model) {
        thread_ = CreateThread(nullptr, 0, &Consumer::Body, this, 0, nullptr);
        if (thread_ == nullptr)
            std::abort();
    }
    ~Consumer() {
        done_.store(true);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

private:
    static DWORD WINAPI Body(void* context) {
        auto* self = static_cast<Consumer*>(context);
        while (!self->done_.load())
            Drain(self->model_, 10);
        return 0;
    }

    FuzzTarsin& model_;
    std::atomic<bool> done_{false};
    HANDLE thread_ = nullptr;
};

// The batch the header chooses: a small window (at most 400 units long, 4 to 256 samples a
// line) at 150, 300 or 600 dpi, page 0x32's side and mode bits, and the maximum transfer.
void Settings(FuzzTarsin& model, const std::uint8_t* header) {
    static constexpr WORD kResolutions[] = {150, 300, 600, 250};
    qorvs_test::Window window;
    window.xResolution = kResolutions[header[1] & 3];
    window.yResolution = window.xResolution;
    window.composition = (header[1] & 4) != 0 ? 5 : 2;
    window.bits = (header[1] & 4) != 0 ? 24 : 8;
    window.width = 16U * (1U + (header[2] & 0x3F));
    window.length = 4U * (1U + (header[3] & 0x63));
    window.y = 4U * ((header[3] >> 6) & 3U) * 16U;
    window.x = (header[2] & 0x40) != 0 ? 10224U - window.width : 0U;
    CQorScanSettings& settings = model.ScanSetting();
    for (int side : {0, 1}) {
        window.identifier = static_cast<BYTE>(side);
        const std::vector<BYTE> bytes = window.Bytes();
        for (int set : {CQorScanSettings::RECEIVED, CQorScanSettings::ADJUSTED}) {
            if (!settings.Window(set, side).Assign(bytes.data(), 52))
                std::abort();
        }
    }
    std::vector<BYTE> page32 = qorvs_test::Page32(static_cast<BYTE>(header[0] & 3), false, 0);
    page32[10] = static_cast<BYTE>(header[0] & 0x78);
    for (int copy : {CQorScanSettings::PAGE_RECEIVED, CQorScanSettings::PAGE_CURRENT}) {
        if (!settings.Page32(copy).Assign(page32.data(), 24))
            std::abort();
    }
    if ((header[0] & 0x80) != 0) {
        std::vector<BYTE> page30 = qorvs_test::Page30(false);
        page30[7] = 0x01;  // the double-feed check
        if (!settings.Page30(CQorScanSettings::PAGE_RECEIVED).Assign(page30.data(), 24))
            std::abort();
    }
    model.SetMaximumTransfer((header[2] & 0x80) != 0 ? 64 : 4096);
}

bool AllowedPanelResult(int result) {
    return result == 0 || result == -4996 || result == -4999;
}

void ReadPanels(FuzzTarsin& model, std::uint8_t transfer) {
    BYTE answer[16] = {};
    BYTE panel[10] = {0x28, 0, 0x84, 0, 0, 0, 0, 0, static_cast<BYTE>(transfer & 0x1F), 0};
    if (!AllowedPanelResult(model.OnReadPanelData(panel, answer, 2)) ||
        !AllowedPanelResult(model.OnReadPanelData(panel, answer, sizeof answer)))
        std::abort();
    BYTE sensor[10] = {0x28, 0, 0x8B, 0, 0, 0, 0, 0, static_cast<BYTE>(transfer >> 5), 0};
    if (!AllowedPanelResult(model.OnReadPanelData(sensor, answer, sizeof answer)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static tovex::fuzz::FuzzMachine machine;
    static Fixture fixture;
    if (size < kHeaderSize)
        return 0;
    tovex::platform::AutoAdvancingClock clock;
    fixture.setScript(nullptr, 0);
    std::vector<BYTE> ability(148, 0);
    const char version[] = "0.0.8.0";
    std::copy(version, version + 7, ability.begin() + 32);
    fixture.Record("GetScannerAbilityEx", ability);
    fixture.Record("GetADFMode", {1, 2, 0, 0});
    fixture.Record("GetSensorStatus", {0x02});
    fixture.Record("ReadPushButton", std::vector<BYTE>(16, 0));
    {
        FuzzTarsin model;
        if (!model.Init() || !model.SetScannerReady() || !model.GetScannerInformation())
            std::abort();
        Settings(model, input);
        fixture.setScript(input + kHeaderSize, static_cast<int>(size - kHeaderSize));
        if (model.InitializeScanImageThread()) {
            Consumer consumer(model);
            for (int page = 0; page < kMaximumPages; ++page) {
                model.ClearEnd();
                model.ReadImageProcess();
                if (model.IsEnd())
                    break;
            }
        }
        CheckSense(model.Sense(CQorVirtualScan::DRIVER));
        Drain(model);
        ReadPanels(model, input[3]);
        CheckSense(model.Sense(CQorVirtualScan::DRIVER));
    }
    fixture.setScript(nullptr, 0);
    CloseSharedWords();
    return 0;
}
