// The pipeline stage's loop, dispatch, default handlers and error recovery.
#include "pipeline/CQorProcess.h"

#include <memory>
#include <new>

#include "trace/CQorTrace.h"

// Runs one pipeline stage: takes messages from the input queue one by one and gives each to the
// handler for its code, which here passes it to the output queue. A handler takes the message
// over, so the dispatcher does not touch it afterwards. The stage stops at the batch end, after an
// abort once the input is drained up to that end, or when the input gives no message. An exception
// is turned into an error message and a batch end for the next stage, and the input is then
// drained.
CQorProcess::CQorProcess(CQorMsgQueue* input, CQorMsgQueue* output)
    : m_pInputQueue(input), m_PushQueue(output) {}

void CQorProcess::Initialize() {
    m_bErrorReceived = 0;
    m_bBatchDone = 0;
}

void CQorProcess::Run() {
    try {
        Initialize();
        // Both tests are needed: after an abort the drain sets the flag while the returned code is
        // 0, and a failed Pop returns the batch-end code without setting the flag.
        while (!m_bBatchDone) {
            if (ProcessMessage() == QOR_MSG_BATCH_DONE)
                break;
        }
    } catch (...) {
        try {
            UnknownErrorProcess();
            // Downstream already has its batch end: the input's own one is dropped with the rest.
            DrainInput(false);
        } catch (...) {
            // Nothing leaves the stage's thread.
        }
    }
}

int CQorProcess::ProcessMessage() {
    CQorMsg* message = nullptr;
    if (m_pInputQueue == nullptr || !m_pInputQueue->Pop(&message, INFINITE) || message == nullptr)
        return QOR_MSG_BATCH_DONE;
    // Kept now, because the handler may delete the message or hand it to another thread.
    const int code = message->GetCode();
    switch (code) {
        case QOR_MSG_ABORT:
            OnAbort(message);
            break;
        case QOR_MSG_BATCH_START:
            OnBatchStart(message);
            break;
        case QOR_MSG_IMAGE_START:
            m_bImageDone = 0;
            m_bNextPage = 0;
            OnImageStart(message);
            break;
        case QOR_MSG_IMAGE:
            OnImageData(message);
            break;
        case QOR_MSG_IMAGE_DONE:
            m_bImageDone = 1;
            OnImageDone(message);
            break;
        case QOR_MSG_NEXT_INFORMATION:
            OnNextInformation(message);
            break;
        case QOR_MSG_NEXT_PAGE:
            m_bNextPage = 1;
            OnNextPage(message);
            break;
        case QOR_MSG_BATCH_DONE:
            m_bBatchDone = 1;
            OnBatchDone(message);
            break;
        case QOR_MSG_ERROR:
            m_bErrorReceived = 1;
            OnError(message);
            break;
        case QOR_MSG_TAG_LONG:
            OnTagLong(message);
            break;
        case QOR_MSG_TAG_POINTER:
            OnPointer(message);
            break;
        case QOR_MSG_SEMAPHORE:
            OnSemaphore(message);
            break;
        default:
            // Codes 10, 11 and 13 and unknown ones have no handler and go on unchanged.
            PassOn(message);
            break;
    }
    return code;
}

void CQorProcess::PassOn(CQorMsg* message) {
    // Push takes the message over only when it answers true; otherwise, or with no output queue,
    // it is deleted here. The wait has no limit, so a full output queue holds this stage up.
    if (m_PushQueue == nullptr || !m_PushQueue->Push(message, INFINITE))
        delete message;
}

void CQorProcess::OnBatchStart(CQorMsg* message) {
    PassOn(message);
}

void CQorProcess::OnImageStart(CQorMsg* message) {
    m_bErrorReceived = 0;
    PassOn(message);
}

void CQorProcess::OnImageData(CQorMsg* message) {
    PassOn(message);
}

void CQorProcess::OnImageDone(CQorMsg* message) {
    PassOn(message);
}

void CQorProcess::OnBatchDone(CQorMsg* message) {
    m_bBatchDone = 1;
    PassOn(message);
}

void CQorProcess::OnError(CQorMsg* message) {
    PassOn(message);
}

void CQorProcess::OnNextInformation(CQorMsg* message) {
    PassOn(message);
}

void CQorProcess::OnNextPage(CQorMsg* message) {
    PassOn(message);
}

void CQorProcess::OnPointer(CQorMsg* message) {
    PassOn(message);
}

void CQorProcess::OnTagLong(CQorMsg* message) {
    PassOn(message);
}

void CQorProcess::OnAbort(CQorMsg* message) {
    // The abort goes first so that the next stage can act on it without waiting for this drain.
    // With an image, a semaphore message and the batch end still queued, the first two are deleted
    // and the third is passed on.
    PassOn(message);
    DrainUntilBatchDone();
}

void CQorProcess::OnSemaphore(CQorMsg* message) {
    PassOn(message);
}

void CQorProcess::DrainUntilBatchDone() {
    DrainInput(true);
}

void CQorProcess::DrainInput(bool passBatchDone) {
    while (m_pInputQueue != nullptr) {
        CQorMsg* message = nullptr;
        if (!m_pInputQueue->Pop(&message, INFINITE) || message == nullptr)
            return;
        if (message->GetCode() == QOR_MSG_BATCH_DONE) {
            m_bBatchDone = 1;
            if (passBatchDone)
                OnBatchDone(message);
            else
                delete message;
            return;
        }
        delete message;
    }
}

void CQorProcess::UnknownErrorProcess() {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("throw error: UnknownErrorProcess");
    // No-throw, as memory may be what ran out; without the error message the batch end is still
    // tried.
    auto* error = new (std::nothrow) CQorErrMsg;
    if (error != nullptr) {
        CQorSenseData& sense = error->Sense();
        sense.SetDataContent(CQorSenseData::ILI, 0);
        sense.SetSenseKeyAndCode(7, 0x0100);
        error->SetExtra(0);
        PassOn(error);
    }
    auto* done = new (std::nothrow) CQorMsg(QOR_MSG_BATCH_DONE);
    if (done == nullptr || m_PushQueue == nullptr || !m_PushQueue->Push(done, INFINITE)) {
        delete done;
        trace.WriteLine("CQorProcess::UnknownErrorProcess error");
    }
}
