// The kit's filter stage (FilterPages): each page is collected into a run-time page container
// and read back through an ISIS pipe ("FROMPIXM"), whose last module, the mini filter, turns it
// into queue messages on the stage's output. Tags that do not describe the image wait in a hold
// queue and follow the page's data. ReadPageThroughPipe reads a finished container into a queue
// the same way.
//
// With an image-processing add-on tag on, the stage sets up the add-on manager at its start and
// builds the image pipes the tags ask for (bitonal clean-up, deskew and border removal, bar-code
// and patch-code detection). A page the add-on is to work on is read back through the module its
// image pipe yields instead of "FROMPIXM"; detected codes follow the page's data as tags. A
// component that is not registered yields nothing: its step is passed over and the page takes
// the "FROMPIXM" read-back.
//
// Every way out of the stage puts exactly one final message on the output (the scan done, or the
// error that ended it), closes the mini filter, frees the page container, clears the input when
// the stage ends before its input did, and signals the filter-done event.
#include <deque>
#include <memory>

#include "runtime/UnexpectedException.h"
#include "IsisDefinitions.h"
#include "debuglog/SDKDebugLogC.h"
#include "driverbase/SDKDriverBaseC.h"
#include "driverbase/ErrorReporting.h"
#include "filters/AddOnComponents.h"
#include "filters/CIPManager.h"
#include "filters/FiltMini.h"
#include "filters/IsisPipe.h"
#include "filters/RuntimePageContainer.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/SDKMaxByteQueueC.h"
#include "tags/SDKTagBaseC.h"
#include "IsisTagNumbers.h"

namespace {

using OwnedMessage = std::unique_ptr<SDKMsgC>;

// The stage's final error message; null when even that cannot be had (no memory).
OwnedMessage FinalError(LONG code) noexcept {
    try {
        return std::make_unique<SDKMsgErrorC>(code);
    } catch (...) {
        return nullptr;
    }
}
constexpr DWORD ReadBackMessage = 0x7654;
constexpr LONG_PTR ReadBackFirst = 0x3210;
constexpr LONG_PTR ReadBackSecond = 0x8000;
constexpr const char* ReadBackModule = "FROMPIXM";
// The add-on could not be set up for the batch.
constexpr LONG AddOnSetUpFailed = -4614;

// The image tags the page container keeps (longs); 259 also sets the pipe's compression.
constexpr WORD ContainerLongTags[] = {
    IsisTag::ImageWidth,      IsisTag::ImageLength,         IsisTag::BitsPerSample,
    IsisTag::PhotoMetric,     IsisTag::FillOrder,           IsisTag::Orientation,
    IsisTag::SamplesPerPixel, IsisTag::PlanarConfiguration, IsisTag::XPosition,
    IsisTag::YPosition,       IsisTag::Group3Options,       IsisTag::AddOnPageTag};

bool IsContainerLongTag(WORD tag) {
    for (const WORD kept : ContainerLongTags) {
        if (kept == tag) {
            return true;
        }
    }
    return false;
}

bool IsTagMessage(LONG type) {
    return type == SDK_MSG_TAG_LONG || type == SDK_MSG_TAG_RAT || type == SDK_MSG_TAG_ASCII;
}

WORD TagOf(const SDKMsgC& message) {
    return static_cast<const SDKMsgTagC&>(message).GetTag();
}

LONG CodeOf(const SDKMsgC& message) {
    return static_cast<const SDKMsgErrorC&>(message).GetCode();
}

// A rational as the page container keeps it: numerator in the low 16 bits, denominator above.
LONG_PTR PackedRational(LONG numerator, LONG denominator) {
    return static_cast<LONG_PTR>((static_cast<DWORD>(denominator) << 16) |
                                 (static_cast<DWORD>(numerator) & 0xFFFFu));
}

// A component reference of the stage, released when the stage ends.
struct ComponentRelease {
    void operator()(IUnknown* component) const { component->Release(); }
};
template <class Interface>
using ComponentRef = std::unique_ptr<Interface, ComponentRelease>;

bool AddOnTagOn(SDKTagBaseC* tag) {
    return tag != nullptr && tag->GetLong(0) != 0;
}

const char* AddOnTagText(SDKTagBaseC* tag) {
    return tag != nullptr ? tag->GetAscii() : nullptr;
}

// The mini filter as the last module of the stage's pipes, with the destination attached to it.
class MiniFilterPipe {
public:
    explicit MiniFilterPipe(SDKQueueC* destination) { m_Record.queue = destination; }
    MiniFilterPipe(const MiniFilterPipe&) = delete;
    MiniFilterPipe& operator=(const MiniFilterPipe&) = delete;
    ~MiniFilterPipe() { Close(); }

    LONG Open() {
        const LONG answer = m_Pipe.OpenFunction(&FiltMini);
        if (answer >= 0) {
            m_Pipe.Attach(reinterpret_cast<LONG_PTR>(&m_Record));
        }
        return answer;
    }
    void Close() {
        if (m_Pipe.IsOpen()) {
            FiltMiniForget(m_Pipe.ModuleHandle());
            m_Pipe.Close(true);
        }
    }
    IsisPipe& Pipe() { return m_Pipe; }
    DWORD64 DataBytes() const { return m_Record.dataBytes; }

    // Sends a held tag message through the mini filter, which queues it on the destination.
    LONG SendTag(const SDKMsgC& message) {
        switch (message.GetType()) {
            case SDK_MSG_TAG_LONG: {
                const auto& tag = static_cast<const SDKMsgTagLongC&>(message);
                return m_Pipe.Send(PIX_TAG_SET_LONG, tag.GetTag(), tag.GetValue());
            }
            case SDK_MSG_TAG_RAT: {
                const auto& tag = static_cast<const SDKMsgTagRatC&>(message);
                const LONG pair[2] = {tag.GetNumerator(), tag.GetDenominator()};
                return m_Pipe.Send(PIX_TAG_SET_RATIONAL, tag.GetTag(),
                                   reinterpret_cast<LONG_PTR>(pair));
            }
            case SDK_MSG_TAG_ASCII: {
                const auto& tag = static_cast<const SDKMsgTagAsciiC&>(message);
                return m_Pipe.Send(PIX_TAG_SET_ASCII, tag.GetTag(),
                                   reinterpret_cast<LONG_PTR>(tag.GetValue()));
            }
            default:
                return 0;
        }
    }

private:
    IsisPipe m_Pipe;
    FiltMiniDestination m_Record;
};

// Reads the container's page through "FROMPIXM" into the mini filter: the image tags, the
// compression, then the run. A failed open or run, or a run that delivered fewer data bytes than
// the page holds, is the answer as an ISIS code.
LONG ReadBack(SDKDriverBaseC& driver, RuntimePageContainer& page, MiniFilterPipe& mini,
              LONG_PTR compression) {
    IsisPipe reader;
    const LONG opened = reader.OpenText(ReadBackModule);
    if (opened < 0) {
        SDKShowError(&driver, IsisCodeOfRuntimeAnswer(opened));
        return IsisCodeOfRuntimeAnswer(opened);
    }
    reader.Attach(page.Handle());
    for (const WORD tag : {IsisTag::SamplesPerPixel, IsisTag::BitsPerSample, IsisTag::PhotoMetric,
                           IsisTag::PlanarConfiguration}) {
        reader.Send(PIX_TAG_SET_LONG, tag, page.QueryTag(tag, 0));
    }
    reader.Send(PIX_TAG_SET_LONG, IsisTag::Compression, compression);
    reader.LinkTo(mini.Pipe().Link());
    reader.Send(ReadBackMessage, ReadBackFirst, ReadBackSecond);
    const DWORD64 before = mini.DataBytes();
    const LONG ran = reader.Run();
    reader.LinkTo(nullptr);
    reader.Close();
    if (ran < 0) {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FilterPages: read-back pipe failed with %d\n",
                      static_cast<int>(ran));
        return IsisCodeOfRuntimeAnswer(ran);
    }
    // An uncompressed page comes back byte for byte; fewer bytes is a page cut short.
    if (compression == 1 && mini.DataBytes() - before < page.DataBytes()) {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FilterPages: read-back pipe delivered a short page\n");
        return PIX_ERR_SOFTWARE;
    }
    return 0;
}

// Reads the page through the module that the add-on's run yields into the mini filter. 1 when a
// component could not be made (the page is to take "FROMPIXM"), else 0 or the failure as an
// ISIS code.
LONG ReadBackThroughAddOn(CIPManager& manager, AddOn::ImagePipe* configured,
                          RuntimePageContainer& page, MiniFilterPipe& mini) {
    AddOn::ImageObject* result = nullptr;
    switch (manager.RunPipeOnPage(configured, page.Handle(), &result)) {
        case CIPManager::PageRun::Skipped:
            return 1;
        case CIPManager::PageRun::Failed:
            return PIX_ERR_SOFTWARE;
        case CIPManager::PageRun::Ran:
            break;
    }
    const ComponentRef<AddOn::ImageObject> ran(result);
    IsisModuleLink link{};
    if (FAILED(ran->OpenModule(&link)) || link.messageFunction == nullptr) {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FilterPages: the add-on yielded no module\n");
        return PIX_ERR_SOFTWARE;
    }
    IsisPipe module;
    module.Adopt(link);
    module.LinkTo(mini.Pipe().Link());
    const DWORD64 before = mini.DataBytes();
    const LONG answer = module.Run();
    module.LinkTo(nullptr);
    module.Close();
    if (answer < 0) {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FilterPages: the add-on's module failed with %d\n",
                      static_cast<int>(answer));
        return IsisCodeOfRuntimeAnswer(answer);
    }
    // The add-on may change the page's size, but a page with data never comes back empty.
    if (page.DataBytes() > 0 && mini.DataBytes() == before) {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FilterPages: the add-on's module delivered no data\n");
        return PIX_ERR_SOFTWARE;
    }
    return 0;
}

class FilterStage {
public:
    FilterStage(SDKDriverBaseC& driver, SDKQueueC* input, SDKQueueC* output, HANDLE scanStarted,
                bool addOn)
        : m_Driver(driver),
          m_pInput(input),
          m_pOutput(output),
          m_hScanStarted(scanStarted),
          m_Mini(output),
          m_bAddOn(addOn) {}

    void Run() {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FilterPages called.\n");
        WaitForScanThread();
        OwnedMessage final;
        try {
            final = SetUpAndRun();
        } catch (LONG code) {
            final = FinalError(code);
        } catch (...) {
            final = FinalError(SDKAnswerCurrentException("FilterPages"));
        }
        End(std::move(final));
    }

private:
    enum class State { Start, Tags, Data, Next };

    // The add-on for the batch from the driver's tags: the manager's texts, types and values,
    // and the image pipes the tags ask for. False when it cannot be set up.
    bool SetUpAddOn() {
        try {
            m_pManager = m_Driver.GetIPManager();
            if (m_pManager == nullptr) {
                SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FilterPages: no add-on manager\n");
                return false;
            }
            CIPManager& manager = *m_pManager;
            manager.ModuleControl(1);
            if (AddOnTagOn(m_Driver.FindTag(IsisTag::BitonalAddOn))) {
                manager.SetParameterString(
                    AddOnTagText(m_Driver.FindTag(IsisTag::BitonalAddOnParameters)));
                m_bBitonalFlag = true;
            } else {
                manager.SetParameterString(nullptr);
            }
            if (AddOnTagOn(m_Driver.FindTagByName("BarcodeEnabled"))) {
                manager.SetComponentText(AddOnTagText(m_Driver.FindTagByName("BarcodeParameters")));
                m_Driver.LoadIPFunctionsFromTag();
                m_bCodeFlag = true;
            } else {
                manager.SetComponentText(nullptr);
                manager.ClearOperations();
            }
            if (AddOnTagOn(m_Driver.FindTagByName("PatchcodeEnabled"))) {
                manager.SetSettings(true,
                                    AddOnTagText(m_Driver.FindTagByName("PatchcodeParameters")));
                m_bCodeFlag = true;
            } else {
                manager.SetSettings(false, nullptr);
            }
            const auto value = [this](const char* name, LONG fallback) {
                SDKTagBaseC* tag = m_Driver.FindTagByName(name);
                return tag != nullptr ? tag->GetLong(0) : fallback;
            };
            const LONG deskew = value("Deskew", 0);
            const LONG borderRemoval = value("BlackBorderRemoval", 0);
            manager.SetParameters(
                deskew, value("DeskewFillColor", 0), value("DeskewDirection", 0), borderRemoval,
                value("BlackBorderColorThreshold", 97), value("BlackBorderColorContrast", 100),
                value("BlackBorderGreyThreshold", 70), value("BlackBorderGreyContrast", 100));
            if (deskew != 0 || borderRemoval != 0) {
                m_bDeskewFlag = true;
                m_bBitonalFlag = true;
            }
            if (m_bBitonalFlag) {
                m_BitonalPipe.reset(manager.CreateImagePipe(false));
            }
            if (m_bDeskewFlag) {
                m_DeskewPipe.reset(manager.CreateImagePipe(true));
            }
            if (m_bCodeFlag) {
                m_DetectionPipe.reset(manager.CreateDetectionPipe());
            }
            return true;
        } catch (...) {
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FilterPages: the add-on set-up failed\n");
            return false;
        }
    }

    // The page back into the mini filter: through the add-on when its flags take the page
    // (deskew for grey and colour pages, the bitonal pipe for bitonal ones) and its components
    // are there, else through "FROMPIXM"; then the codes the detection pipe finds.
    LONG ReadPageBack(LONG compression) {
        LONG read = 1;
        if (m_pManager != nullptr) {
            const LONG_PTR samples = m_Page.QueryTag(IsisTag::SamplesPerPixel, 1);
            const LONG_PTR bits = m_Page.QueryTag(IsisTag::BitsPerSample, 1);
            const bool bitonal = samples <= 1 && bits <= 1;
            AddOn::ImagePipe* configured = nullptr;
            if (m_bDeskewFlag && !bitonal) {
                configured = m_DeskewPipe.get();
            } else if (m_bBitonalFlag && bitonal) {
                configured = m_BitonalPipe.get();
            }
            if (configured != nullptr) {
                read = ReadBackThroughAddOn(*m_pManager, configured, m_Page, m_Mini);
            }
        }
        if (read > 0) {
            read = ReadBack(m_Driver, m_Page, m_Mini, compression);
        }
        if (read < 0) {
            return read;
        }
        return m_bCodeFlag ? DetectCodes() : 0;
    }

    // The detection pipe on the page: what it finds goes through the mini filter as tags and the
    // bar-code notice.
    LONG DetectCodes() {
        AddOn::ImageObject* result = nullptr;
        const CIPManager::PageRun run =
            m_pManager->RunPipeOnPage(m_DetectionPipe.get(), m_Page.Handle(), &result);
        if (run == CIPManager::PageRun::Failed) {
            return PIX_ERR_SOFTWARE;
        }
        if (run == CIPManager::PageRun::Ran) {
            const ComponentRef<AddOn::ImageObject> ran(result);
            IsisModuleLink* sink = m_Mini.Pipe().Link();
            m_pManager->ReportResults(ran.get(), sink->messageFunction, sink->moduleHandle);
        }
        return 0;
    }

    void WaitForScanThread() {
        if (m_hScanStarted == nullptr) {
            return;
        }
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "Waiting for Scan Thread init function to complete");
        auto* budgetQueue = dynamic_cast<SDKMaxByteQueueC*>(m_pInput);
        // A scan thread that never starts is ended by the application's cancel.
        while (WaitForSingleObject(m_hScanStarted, SDKQueueC::PollMilliseconds) == WAIT_TIMEOUT &&
               (budgetQueue == nullptr || !budgetQueue->IsCancelled())) {
        }
        SDKDebugPrint(SDK_DEBUG_FILT_THRD,
                      "Done waiting for Scan Thread init function to complete");
    }

    // Answers the final message: the input's scan done or error, or the failure that ends the
    // stage early.
    OwnedMessage SetUpAndRun() {
        const LONG opened = m_Mini.Open();
        if (opened < 0) {
            const LONG code = IsisCodeOfRuntimeAnswer(opened);
            SDKShowError(&m_Driver, code);
            return Failure(code);
        }
        if (m_bAddOn) {
            if (!SetUpAddOn()) {
                return Failure(AddOnSetUpFailed);
            }
        } else if (CIPManager* manager = m_Driver.GetIPManager()) {
            manager->ModuleControl(3);
        }
        State state = State::Start;
        for (;;) {
            LogState(state);
            if (m_pPending) {
                const LONG put = PutPendingData();
                if (put < 0) {
                    return Failure(put);
                }
            }
            OwnedMessage message = Take();
            const LONG type = message->GetType();
            if (type == SDK_MSG_SCAN_DONE || type == SDK_MSG_ERROR) {
                if (type == SDK_MSG_ERROR) {
                    SDKDebugPrint(SDK_DEBUG_FILT_THRD, " Filter Got Error\n");
                }
                if (type == SDK_MSG_ERROR && CodeOf(*message) == PIX_ERR_BATCHSEP &&
                    (state == State::Tags || state == State::Data)) {
                    state = BatchSeparator(std::move(message), state == State::Data);
                    continue;
                }
                if (type == SDK_MSG_SCAN_DONE && (state == State::Tags || state == State::Data)) {
                    SDKDebugPrint(SDK_DEBUG_FILT_THRD,
                                  "unexpected message; throwing PIX_ERR_SOFTWARE\n");
                    return std::make_unique<SDKMsgErrorC>(PIX_ERR_SOFTWARE);
                }
                m_bInputEnded = true;
                return message;
            }
            const LONG result = Step(state, std::move(message));
            if (result < 0) {
                return Failure(result);
            }
            state = static_cast<State>(result);
        }
    }

    void LogState(State state) {
        switch (state) {
            case State::Start:
                SDKDebugPrint(SDK_DEBUG_FILT_THRD,
                              "Waiting in start state for WINDOW_START or SCAN_DONE\n");
                break;
            case State::Data:
                SDKDebugPrint(SDK_DEBUG_FILT_THRD,
                              "FilterPages:  waiting in data state for DATA or WINDOW_DONE\n");
                break;
            default:
                SDKDebugPrint(SDK_DEBUG_FILT_THRD,
                              "Waiting in tags state for TAG_LONG, TAG_RAT, TAG_ASCII\n");
                break;
        }
    }

    OwnedMessage Take() {
        OwnedMessage message(m_pInput->GetBuffer(0, nullptr, SDK_DEBUG_FILT_THRD));
        if (!message) {
            throw PIX_ERR_SOFTWARE;
        }
        return message;
    }

    void Put(SDKMsgC* message) { m_pOutput->PutBuffer(message); }

    static OwnedMessage Failure(LONG code) { return std::make_unique<SDKMsgErrorC>(code); }

    [[noreturn]] static void Unexpected() {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "unexpected message; throwing PIX_ERR_SOFTWARE\n");
        throw PIX_ERR_SOFTWARE;
    }

    // One message that is neither a scan done nor an error; answers the next state, or a
    // negative code that ends the stage.
    LONG Step(State state, OwnedMessage message) {
        const LONG type = message->GetType();
        switch (state) {
            case State::Start:
                return StepStart(type, std::move(message));
            case State::Tags:
                return StepTags(type, std::move(message));
            case State::Data:
                return StepData(type, std::move(message));
            case State::Next:
                return StepNext(type, std::move(message));
        }
        return static_cast<LONG>(state);
    }

    LONG StepStart(LONG type, OwnedMessage message) {
        if (type == SDK_MSG_WINDOW_START) {
            const LONG opened = m_Page.Open();
            if (opened < 0) {
                return IsisCodeOfRuntimeAnswer(opened);
            }
            m_bDataSeen = false;
            m_Compression = 1;
            m_bForceUncompressed = false;
            return static_cast<LONG>(State::Tags);
        }
        if (IsTagMessage(type)) {
            if (TagOf(*message) != IsisTag::ScanType) {
                m_Held.push_back(std::move(message));
            }
            return static_cast<LONG>(State::Start);
        }
        if (type == SDK_MSG_WINDOW_DONE || type == SDK_MSG_DATA) {
            Unexpected();
        }
        return static_cast<LONG>(State::Tags);
    }

    LONG StepTags(LONG type, OwnedMessage message) {
        if (type == SDK_MSG_TAG_LONG) {
            const auto& tag = static_cast<const SDKMsgTagLongC&>(*message);
            const WORD id = tag.GetTag();
            if (IsContainerLongTag(id) || id == IsisTag::Compression) {
                m_Page.SetTag(id, tag.GetValue());
                if (id == IsisTag::Compression) {
                    m_Compression = tag.GetValue();
                }
            } else if (id == IsisTag::ForceUncompressed) {
                m_bForceUncompressed = true;
            } else {
                m_Held.push_back(std::move(message));
            }
            return static_cast<LONG>(State::Tags);
        }
        if (type == SDK_MSG_TAG_RAT) {
            const auto& tag = static_cast<const SDKMsgTagRatC&>(*message);
            if (tag.GetTag() == IsisTag::XResolution || tag.GetTag() == IsisTag::YResolution) {
                m_Page.SetTag(tag.GetTag(),
                              PackedRational(tag.GetNumerator(), tag.GetDenominator()));
            } else {
                m_Held.push_back(std::move(message));
            }
            return static_cast<LONG>(State::Tags);
        }
        if (type == SDK_MSG_TAG_ASCII) {
            m_Held.push_back(std::move(message));
            return static_cast<LONG>(State::Tags);
        }
        if (type == SDK_MSG_DATA) {
            m_pPending = std::move(message);
            m_bDataSeen = true;
            return static_cast<LONG>(State::Data);
        }
        if (type >= SDK_MSG_BARDATAREADY) {
            return static_cast<LONG>(State::Data);
        }
        Unexpected();
    }

    LONG StepData(LONG type, OwnedMessage message) {
        if (type == SDK_MSG_DATA) {
            m_pPending = std::move(message);
            m_bDataSeen = true;
            return static_cast<LONG>(State::Data);
        }
        if (IsTagMessage(type)) {
            const WORD id = TagOf(*message);
            if (type != SDK_MSG_TAG_LONG ||
                (id != IsisTag::ImageWidth && id != IsisTag::ImageLength)) {
                m_Held.push_back(std::move(message));
            }
            return static_cast<LONG>(State::Data);
        }
        if (type == SDK_MSG_WINDOW_DONE) {
            const LONG ended = m_Page.EndPage();
            if (ended < 0) {
                return IsisCodeOfRuntimeAnswer(ended);
            }
            const LONG compression = m_bForceUncompressed ? 1 : static_cast<LONG>(m_Compression);
            const LONG read = ReadPageBack(compression);
            if (read < 0) {
                return read;
            }
            SendHeldThroughMiniFilter();
            Put(new SDKMsgWindowDoneC());
            return static_cast<LONG>(State::Next);
        }
        if (type == SDK_MSG_WINDOW_START) {
            Unexpected();
        }
        return static_cast<LONG>(State::Data);
    }

    LONG StepNext(LONG type, OwnedMessage message) {
        if (IsTagMessage(type)) {
            m_Mini.SendTag(*message);
            return static_cast<LONG>(State::Next);
        }
        if (type == SDK_MSG_NEXTPAGE) {
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "got NEXTPAGE message in ScanNext state (good)\n");
            m_Mini.Pipe().Send(PIX_DRV_NEXTPAGE, 0, 0);
        }
        m_Page.Close();
        return static_cast<LONG>(State::Start);
    }

    LONG PutPendingData() {
        auto* data = static_cast<SDKMsgDataBaseC*>(m_pPending.get());
        const LONG put = m_Page.PutData(data->GetPtr(), data->GetSize());
        m_pPending.reset();
        return put < 0 ? IsisCodeOfRuntimeAnswer(put) : 0;
    }

    // A batch separator in the tags or data state: the window the application sees is opened
    // and closed around the separator's notice, and the stage waits for the next page.
    State BatchSeparator(OwnedMessage error, bool inData) {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, " Filter Got Batch Sep Error\n");
        m_Page.EndPage();
        if (!inData || m_bDataSeen) {
            Put(new SDKMsgWindowStartC(1));
        }
        if (inData && m_bDataSeen) {
            Put(new SDKMsgTagLongC(IsisTag::EmptySeparator, 0));
            SDKMsgDataVarC* empty = SDKMsgDataVarC::Create(0);
            if (empty == nullptr) {
                throw PIX_ERR_NOMEM;
            }
            Put(empty);
        }
        ReleaseHeld();
        Put(new SDKMsgTagLongC(IsisTag::JobSepDetected, 1));
        Put(error.release());
        return State::Next;
    }

    // The held messages go straight to the output, without JobSepDetected.
    void ReleaseHeld() {
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "Start processing qHoldTags\n");
        while (!m_Held.empty()) {
            OwnedMessage message = std::move(m_Held.front());
            m_Held.pop_front();
            if (message->GetType() == SDK_MSG_TAG_LONG &&
                TagOf(*message) == IsisTag::JobSepDetected) {
                continue;
            }
            Put(message.release());
        }
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "End processing qHoldTags\n");
    }

    void SendHeldThroughMiniFilter() {
        while (!m_Held.empty()) {
            const OwnedMessage message = std::move(m_Held.front());
            m_Held.pop_front();
            m_Mini.SendTag(*message);
        }
    }

    void End(OwnedMessage final) {
        if (CIPManager* manager = m_Driver.GetIPManager()) {
            manager->ModuleControl(2);
        }
        m_Mini.Close();
        m_Page.Close();
        m_pPending.reset();
        m_Held.clear();
        if (!final) {
            final = std::make_unique<SDKMsgScanDoneC>();
        }
        Put(final.release());
        if (!m_bInputEnded) {
            // The stage ended before its input: the writers before it must not stay blocked.
            m_Driver.ScanAheadClearInternal(*m_pInput);
        }
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "Returning from FilterPages.\n");
        m_BitonalPipe.reset();
        m_DeskewPipe.reset();
        m_DetectionPipe.reset();
    }

    SDKDriverBaseC& m_Driver;
    SDKQueueC* m_pInput;
    SDKQueueC* m_pOutput;
    HANDLE m_hScanStarted;
    MiniFilterPipe m_Mini;
    RuntimePageContainer m_Page;
    std::deque<OwnedMessage> m_Held;
    OwnedMessage m_pPending;
    bool m_bDataSeen = false;
    bool m_bForceUncompressed = false;
    bool m_bInputEnded = false;
    LONG_PTR m_Compression = 1;
    // The add-on of the batch: on, its flags, its manager and the pipes it built.
    bool m_bAddOn;
    bool m_bBitonalFlag = false;
    bool m_bDeskewFlag = false;
    bool m_bCodeFlag = false;
    CIPManager* m_pManager = nullptr;
    ComponentRef<AddOn::ImagePipe> m_BitonalPipe;
    ComponentRef<AddOn::ImagePipe> m_DeskewPipe;
    ComponentRef<AddOn::ImagePipe> m_DetectionPipe;
};

// COM on the filter thread while the add-on is on; released after the filter-done event.
class ApartmentWhile {
public:
    explicit ApartmentWhile(bool wanted)
        : m_bInitialised(wanted && SUCCEEDED(CoInitialize(nullptr))) {}
    ApartmentWhile(const ApartmentWhile&) = delete;
    ApartmentWhile& operator=(const ApartmentWhile&) = delete;
    ~ApartmentWhile() {
        if (m_bInitialised) {
            CoUninitialize();
        }
    }

private:
    bool m_bInitialised;
};

}  // namespace

void SDKDriverBaseC::FilterPages() {
    m_Batch.m_bFilterRunning = true;
    bool addOn = false;
    try {
        addOn = IsAnyAddOnEnabled();
    } catch (...) {
        addOn = false;
    }
    {
        const ApartmentWhile apartment(addOn);
        if (m_Batch.m_pqDriverGet != nullptr && m_Batch.m_pqDriverPut != nullptr) {
            try {
                FilterStage(*this, m_Batch.m_pqDriverGet, m_Batch.m_pqDriverPut,
                            m_Batch.m_hScanThreadEvent, addOn)
                    .Run();
            } catch (...) {
                // The stage has put its final message; nothing leaves the slot.
            }
        }
        if (m_Batch.m_hFilterDoneEvent != nullptr) {
            SetEvent(m_Batch.m_hFilterDoneEvent);
        }
    }
    m_Batch.m_bFilterRunning = false;
}

void SDKDriverBaseC::LoadIPFunctionsFromTag() {
    SDKTagBaseC* list = FindTag(IsisTag::FunctionList);
    if (list == nullptr || m_pIPManager == nullptr) {
        return;
    }
    m_pIPManager->ClearOperations();
    const LONG length = list->GetLength();
    for (LONG element = 0; element < length; ++element) {
        const LONG code = list->GetLong(element);
        if (code != 0 && code != 8) {
            m_pIPManager->AddOperation(code);
        }
    }
}

LONG SDKDriverBaseC::ReadPageThroughPipe(LONG_PTR container, SDKQueueC* queue) {
    if (container == 0) {
        return PIX_ERR_NOPAGE;
    }
    if (queue == nullptr) {
        return PIX_ERR_PARAM;
    }
    MiniFilterPipe mini(queue);
    const LONG opened = mini.Open();
    if (opened < 0) {
        const LONG code = IsisCodeOfRuntimeAnswer(opened);
        SDKShowError(this, code);
        return code;
    }
    const LONG read = [&] {
        IsisPipe reader;
        const LONG readerOpened = reader.OpenText(ReadBackModule);
        if (readerOpened < 0) {
            const LONG code = IsisCodeOfRuntimeAnswer(readerOpened);
            SDKShowError(this, code);
            return code;
        }
        reader.Attach(container);
        reader.LinkTo(mini.Pipe().Link());
        reader.Send(PIX_TAG_SET_LONG, IsisTag::ReadBack, 0);
        reader.Send(ReadBackMessage, ReadBackFirst, ReadBackSecond);
        const LONG ran = reader.Run();
        reader.LinkTo(nullptr);
        return ran < 0 ? IsisCodeOfRuntimeAnswer(ran) : 0;
    }();
    mini.Close();
    if (read < 0) {
        return read;
    }
    queue->PutBuffer(new SDKMsgWindowDoneC());
    queue->PutBuffer(new SDKMsgNextPageC());
    queue->PutBuffer(new SDKMsgScanDoneC());
    return 0;
}
