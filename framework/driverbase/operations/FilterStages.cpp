// The filter stages of a batch around the driver's filter stage: the page set-up's wiring of the
// stage queues and threads, the pipe text that decides whether the filter stage runs, the
// driver's filter chain, the pass-through custom and post-filter stages, and the clearing of a
// stage's input when it ends early.
#include <memory>

#include "runtime/UnexpectedException.h"
#include "IsisDefinitions.h"
#include "debuglog/SDKDebugLogC.h"
#include "driverbase/SDKDriverBaseC.h"
#include "filters/CMainFilter.h"
#include "filters/FilterPipeText.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/MaxCountSemaphore.h"
#include "queues/SDKMaxByteQueueC.h"
#include "tags/SDKTagBaseC.h"
#include "IsisTagNumbers.h"

namespace {

using OwnedMessage = std::unique_ptr<SDKMsgC>;
constexpr const char* AddOnTagNames[] = {"BarcodeEnabled", "PatchcodeEnabled", "BlackBorderRemoval",
                                         "Deskew"};

bool IsTagMessage(LONG type) {
    return type == SDK_MSG_TAG_LONG || type == SDK_MSG_TAG_RAT || type == SDK_MSG_TAG_ASCII;
}

// A kind the stages only pass along: bar-code data ready, next page and the endorser notices.
bool IsLaterKind(LONG type) {
    return type >= SDK_MSG_BARDATAREADY;
}

void LogTag(const char* word, const SDKMsgC& message) {
    switch (message.GetType()) {
        case SDK_MSG_TAG_LONG: {
            const auto& tag = static_cast<const SDKMsgTagLongC&>(message);
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "%s thread got longtag %d set to %d", word,
                          tag.GetTag(), static_cast<int>(tag.GetValue()));
            break;
        }
        case SDK_MSG_TAG_ASCII: {
            const auto& tag = static_cast<const SDKMsgTagAsciiC&>(message);
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "%s thread got asciitag %d set to [%s]", word,
                          tag.GetTag(), tag.GetValue());
            break;
        }
        default: {
            const auto& tag = static_cast<const SDKMsgTagRatC&>(message);
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "%s thread got rattag %d set to %d/%d", word,
                          tag.GetTag(), static_cast<int>(tag.GetNumerator()),
                          static_cast<int>(tag.GetDenominator()));
            break;
        }
    }
}

[[noreturn]] void Unexpected() {
    SDKDebugPrint(SDK_DEBUG_FILT_THRD, "unexpected message; throwing PIX_ERR_SOFTWARE\n");
    throw PIX_ERR_SOFTWARE;
}

// The kit's pass-through stage: every message of each page moves on unchanged, in order, and
// the stage ends after it has passed on the scan done or an error that ends the batch. A batch
// separator only ends the window: it is passed on and the stage waits for the next page, as the
// filter stage does. Out-of-order messages end the stage with PIX_ERR_SOFTWARE on its output,
// and a stage that ends early clears its input so that no writer before it stays blocked. An
// input whose reads were cancelled (the driver's end) ends the stage with PIX_ERR_CANCEL once it
// is empty: the final message it waited for will not come.
class PassThroughStage {
public:
    PassThroughStage(SDKDriverBaseC& driver, SDKQueueC* input, SDKQueueC* output, const char* word)
        : m_Driver(driver), m_pInput(input), m_pOutput(output), m_Word(word) {}

    void Run() {
        OwnedMessage last;
        try {
            last = RunStates();
        } catch (LONG code) {
            EndEarly(code);
        } catch (...) {
            EndEarly(SDKAnswerCurrentException("PassThroughStage"));
        }
        if (last) {
            m_pOutput->PutBuffer(last.release());
        }
    }

private:
    enum class State { Start, Tags, Data, Next };

    OwnedMessage Take() {
        OwnedMessage message(m_pInput->GetBuffer(0, nullptr, SDK_DEBUG_FILT_THRD));
        if (!message) {
            throw m_pInput->AreReadsCancelled() ? PIX_ERR_CANCEL : PIX_ERR_SOFTWARE;
        }
        return message;
    }
    void Put(OwnedMessage message) { m_pOutput->PutBuffer(message.release()); }

    // Answers the final message (scan done or an error that ends the batch).
    OwnedMessage RunStates() {
        State state = State::Start;
        for (;;) {
            if (state == State::Start) {
                SDKDebugPrint(SDK_DEBUG_FILT_THRD,
                              "Waiting in start state for WINDOW_START or SCAN_DONE\n");
            } else if (state != State::Data) {
                SDKDebugPrint(SDK_DEBUG_FILT_THRD,
                              "Waiting in tags state for TAG_LONG, TAG_RAT, TAG_ASCII\n");
            }
            OwnedMessage message = Take();
            const LONG type = message->GetType();
            if (type == SDK_MSG_SCAN_DONE) {
                if (state == State::Tags || state == State::Data) {
                    // The input has ended with it: nothing is left to clear.
                    SDKDebugPrint(SDK_DEBUG_FILT_THRD,
                                  "unexpected message; throwing PIX_ERR_SOFTWARE\n");
                    return std::make_unique<SDKMsgErrorC>(PIX_ERR_SOFTWARE);
                }
                return message;
            }
            if (type == SDK_MSG_ERROR) {
                if (static_cast<const SDKMsgErrorC&>(*message).GetCode() != PIX_ERR_BATCHSEP) {
                    return message;
                }
                Put(std::move(message));
                state = State::Next;
                continue;
            }
            state = Step(state, std::move(message));
        }
    }

    State Step(State state, OwnedMessage message) {
        const LONG type = message->GetType();
        switch (state) {
            case State::Start:
                if (type == SDK_MSG_WINDOW_START) {
                    Put(std::move(message));
                    return State::Tags;
                }
                // A tag between pages (the page's processing switch, a setting the batch's end
                // puts back) goes on ahead of the window it belongs to.
                if (IsTagMessage(type)) {
                    LogTag(m_Word, *message);
                    Put(std::move(message));
                    return State::Start;
                }
                if (type == SDK_MSG_WINDOW_DONE || type == SDK_MSG_DATA) {
                    Unexpected();
                }
                return State::Tags;
            case State::Tags:
                if (IsTagMessage(type)) {
                    LogTag(m_Word, *message);
                    Put(std::move(message));
                    return State::Tags;
                }
                if (type == SDK_MSG_DATA) {
                    Put(std::move(message));
                    return State::Data;
                }
                if (IsLaterKind(type)) {
                    return State::Data;
                }
                Unexpected();
            case State::Data:
                if (type == SDK_MSG_DATA) {
                    Put(std::move(message));
                    return State::Data;
                }
                if (type == SDK_MSG_WINDOW_DONE) {
                    Put(std::move(message));
                    return State::Next;
                }
                if (type == SDK_MSG_WINDOW_START || type == SDK_MSG_TAG_LONG) {
                    Unexpected();
                }
                return State::Data;
            case State::Next:
                if (IsTagMessage(type)) {
                    LogTag(m_Word, *message);
                    Put(std::move(message));
                    return State::Next;
                }
                if (type == SDK_MSG_NEXTPAGE) {
                    SDKDebugPrint(SDK_DEBUG_FILT_THRD,
                                  "got NEXTPAGE message in ScanNext state (good)\n");
                    Put(std::move(message));
                }
                return State::Start;
        }
        return state;
    }

    void EndEarly(LONG code) {
        try {
            m_pOutput->PutBuffer(new SDKMsgErrorC(code));
        } catch (const std::bad_alloc&) {
            // The input's final message still ends the reader's wait below.
        }
        m_Driver.ScanAheadClearInternal(*m_pInput);
    }

    SDKDriverBaseC& m_Driver;
    SDKQueueC* m_pInput;
    SDKQueueC* m_pOutput;
    const char* m_Word;
};

void EndStageAfterException(SDKDriverBaseC& driver, SDKQueueC* input, SDKQueueC* output,
                            LONG code) noexcept {
    if (output != nullptr) {
        try {
            output->PutBuffer(new SDKMsgErrorC(code));
        } catch (...) {
            output->CancelReads();
        }
    }
    if (input != nullptr) {
        try {
            driver.ScanAheadClearInternal(*input);
        } catch (...) {
            SDKAnswerCurrentException("filter thread end");
        }
    }
}

void RunPassThrough(SDKDriverBaseC& driver, std::atomic<bool>& running, SDKQueueC* input,
                    SDKQueueC* output, const char* word) {
    running = true;
    SDKDebugPrint(SDK_DEBUG_FILT_THRD, "%sFilterPages called.\n",
                  word[0] == 'E' ? "Custom" : "Post");
    if (input != nullptr && output != nullptr) {
        PassThroughStage(driver, input, output, word).Run();
    }
    SDKDebugPrint(SDK_DEBUG_FILT_THRD, "Returning from %sFilterPages.\n",
                  word[0] == 'E' ? "Custom" : "Post");
    running = false;
}

// Starts a stage thread that runs `stage` on the driver between `input` and `output`; null when
// no thread could be made. A stage reports on its output queue; an exception that leaves the
// stage (a driver's override that fails before its stage runs) is logged and ends the stage
// the same way: its error on the output, its input cleared so that no writer stays blocked, and
// `doneEvent` (the filter stage's, which the scan thread waits for) signalled.
HANDLE StartStageThread(SDKDriverBaseC& driver, void (SDKDriverBaseC::*stage)(), SDKQueueC* input,
                        SDKQueueC* output, HANDLE doneEvent = nullptr) {
    struct Start {
        SDKDriverBaseC* driver;
        void (SDKDriverBaseC::*stage)();
        SDKQueueC* input;
        SDKQueueC* output;
        HANDLE doneEvent;
    };
    auto* start = new Start{&driver, stage, input, output, doneEvent};
    const LPTHREAD_START_ROUTINE body = [](LPVOID parameter) -> DWORD {
        const std::unique_ptr<Start> own(static_cast<Start*>(parameter));
        try {
            (own->driver->*own->stage)();
        } catch (...) {
            const LONG code = SDKAnswerCurrentException("filter thread");
            EndStageAfterException(*own->driver, own->input, own->output, code);
            if (own->doneEvent != nullptr) {
                SetEvent(own->doneEvent);
            }
        }
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, 0, body, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
    }
    return thread;
}

HANDLE NewManualEvent() {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event != nullptr) {
        ResetEvent(event);
    }
    return event;
}

}  // namespace

void SDKDriverBaseC::CustomFilterPages() {
    RunPassThrough(*this, m_Batch.m_bCustomFilterRunning, m_Batch.m_pqExtraGet,
                   m_Batch.m_pqExtraPut, "Extra");
}

void SDKDriverBaseC::PostFilterPages() {
    RunPassThrough(*this, m_Batch.m_bPostFilterRunning, m_Batch.m_pqPostGet, m_Batch.m_pqPostPut,
                   "Post");
}

bool SDKDriverBaseC::IsAnyAddOnEnabled() {
    if (SDKTagBaseC* tag = FindTag(IsisTag::BitonalAddOn); tag != nullptr && tag->GetLong(0) != 0) {
        return true;
    }
    for (const char* name : AddOnTagNames) {
        if (SDKTagBaseC* tag = FindTagByName(name); tag != nullptr && tag->GetLong(0) != 0) {
            return true;
        }
    }
    return false;
}

const char* SDKDriverBaseC::GetFilterPipe() {
    FilterPipeQuestion question;
    question.addOn = IsAnyAddOnEnabled();
    question.capability12050 = Capabilities().m_lCapability12050;
    question.rotation = GetTotalOrientation() != 1 && Capabilities().m_lRotationMode != 0;
    if (SDKTagBaseC* compression = NamedTag(SDKNamedTag::Compression)) {
        if (question.addOn) {
            question.driverCompression = compression->DriverGetLong(0);
        } else if (question.rotation) {
            question.userCompression = compression->GetLong(0);
        }
    }
    return FilterPipeText(question);
}

void SDKDriverBaseC::AddFilter(CBaseFilter* filter) {
    m_Batch.m_FilterManager.AddFilter(filter);
}

void SDKDriverBaseC::InitFilters() {
    m_Batch.m_bFiltersInitialised = true;
    m_Batch.m_pqDriverGet = m_Batch.m_FilterManager.GetOutputQueue();
    AddFilter(new CMainFilter(*this));
    m_Batch.m_pqDriverPut = m_Batch.m_FilterManager.GetOutputQueue();
    m_Batch.m_hScanThreadEvent = NewManualEvent();
    m_Batch.m_hFilterDoneEvent = NewManualEvent();
}

SDKQueueC* SDKDriverBaseC::WireFilterStages(SDKQueueC& scanQueue) {
    ScanBatch& batch = m_Batch;
    batch.m_qDriver.SetMaxBytes(static_cast<DWORD>(Capabilities().m_lScanAheadBytes));
    batch.m_qPreview.SetMaxBytes(MaxCountSemaphore::NoLimit);
    batch.m_pqExtraPut = &batch.m_qExtra;
    batch.m_pqDriverPut = &batch.m_qDriver;
    batch.m_pqPostPut = &batch.m_qPostFilter;
    batch.m_pqExtraGet = nullptr;
    batch.m_pqDriverGet = nullptr;
    batch.m_pqPostGet = nullptr;
    batch.m_bStartFilterThread = false;
    batch.m_pFilterPipe = nullptr;
    if (batch.m_bNoFilterStages) {
        return &scanQueue;
    }
    SDKQueueC* source = batch.m_bPreviewScan ? &batch.m_qPreview : &scanQueue;
    batch.m_FilterManager.DeleteAll();
    batch.m_FilterManager.SetInputQueue(source);
    batch.m_bFiltersInitialised = false;
    SetupFilters();
    const char* pipe = GetFilterPipe();
    bool mainFilter = false;
    if (pipe != nullptr && pipe[0] != '\0') {
        batch.m_pFilterPipe = pipe;
        if (batch.m_FilterManager.GetFilterCount() == 0) {
            batch.m_bStartFilterThread = true;
        } else {
            mainFilter = !batch.m_bFiltersInitialised;
        }
    }
    if (batch.m_bUseAdditionalFilterThread) {
        batch.m_pqExtraGet = source;
        source = &batch.m_qExtra;
    }
    if (batch.m_bStartFilterThread) {
        batch.m_pqDriverGet = source;
        source = &batch.m_qDriver;
    }
    if (batch.m_bUsePostFilterThread) {
        batch.m_pqPostGet = source;
        source = &batch.m_qPostFilter;
    }
    if (mainFilter) {
        InitFilters();
        source = batch.m_pqDriverPut;
    }
    return source;
}

SDKQueueC* SDKDriverBaseC::StartFilterStages(SDKQueueC* appQueue) {
    ScanBatch& batch = m_Batch;
    if (batch.m_bNoFilterStages) {
        return appQueue;
    }
    if (batch.m_bStartFilterThread) {
        batch.m_hScanThreadEvent = NewManualEvent();
        batch.m_hFilterDoneEvent = NewManualEvent();
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "StartPage got filter [%s]; starting filter thread\n",
                      batch.m_pFilterPipe);
        batch.m_hFilterThread =
            StartStageThread(*this, &SDKDriverBaseC::FilterPages, batch.m_pqDriverGet,
                             batch.m_pqDriverPut, batch.m_hFilterDoneEvent);
    }
    if (batch.m_bUseAdditionalFilterThread) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "StartPage starting additional filter thread");
        batch.m_hAdditionalFilterThread = StartStageThread(
            *this, &SDKDriverBaseC::CustomFilterPages, batch.m_pqExtraGet, batch.m_pqExtraPut);
    }
    if (batch.m_bUsePostFilterThread) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "StartPage starting post filter thread");
        batch.m_hPostFilterThread = StartStageThread(*this, &SDKDriverBaseC::PostFilterPages,
                                                     batch.m_pqPostGet, batch.m_pqPostPut);
    }
    if (batch.m_FilterManager.GetFilterCount() != 0) {
        appQueue = batch.m_FilterManager.GetOutputQueue();
    }
    batch.m_FilterManager.StartAll();
    return appQueue;
}

void SDKDriverBaseC::ScanAheadClearInternal(SDKQueueC& queue) {
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "Called ScanAheadClearInternal for a particular queue");
    SetScanCancel();
    // The writer before this stage may wait on the queue's budget or pages-ahead limit: the
    // cancel releases it, and the application's CancelScanAndWait arms the waits again.
    if (auto* budgetQueue = dynamic_cast<SDKMaxByteQueueC*>(&queue)) {
        budgetQueue->CancelWaits();
    }
    for (;;) {
        OwnedMessage message(queue.GetBuffer(0, nullptr, SDK_DEBUG_FILT_THRD));
        if (!message) {
            return;
        }
        const LONG type = message->GetType();
        if (type == SDK_MSG_SCAN_DONE) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "ScanAheadClearInternal got SDK_MSG_SCAN_DONE");
            return;
        }
        if (type == SDK_MSG_ERROR) {
            const LONG code = static_cast<const SDKMsgErrorC&>(*message).GetCode();
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "ScanAheadClearInternal got SDK_MSG_ERROR(%d)",
                          static_cast<int>(code));
            if (code != PIX_ERR_BATCHSEP) {
                return;
            }
        } else if (type == SDK_MSG_WINDOW_DONE) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "ScanAheadClearInternal got SDK_MSG_WINDOW_DONE");
        } else {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP, "ScanAheadClearInternal got message=%d",
                          static_cast<int>(type));
        }
    }
}
