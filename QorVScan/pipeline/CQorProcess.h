// CQorProcess: the base of the pipeline stages. Run pops messages from the input queue and
// dispatches them by code to the handlers (the defaults pass each message on to the output
// queue) until the batch is done; an exception escaping a handler becomes an error message
// (sense key 7, 01/00) and a batch-done message downstream, after which the input is drained up
// to and including its own batch end (not passed on: downstream sees exactly one), so that the
// producer never stays blocked on a full queue.
#pragma once

#include "pipeline/CQorMsgQueue.h"

class CQorProcess {
public:
    // Neither queue is owned.
    CQorProcess(CQorMsgQueue* input, CQorMsgQueue* output);
    CQorProcess(const CQorProcess&) = delete;
    CQorProcess& operator=(const CQorProcess&) = delete;

    virtual ~CQorProcess() = default;
    virtual void Run();
    // Clears the error-received and batch-done flags.
    virtual void Initialize();
    virtual void OnBatchStart(CQorMsg* message);
    virtual void OnImageStart(CQorMsg* message);
    virtual void OnImageData(CQorMsg* message);
    virtual void OnImageDone(CQorMsg* message);
    virtual void OnBatchDone(CQorMsg* message);
    virtual void OnError(CQorMsg* message);
    virtual void OnNextInformation(CQorMsg* message);
    virtual void OnNextPage(CQorMsg* message);
    virtual void OnPointer(CQorMsg* message);
    virtual void OnTagLong(CQorMsg* message);
    // Passes the abort on, then drains the input up to the batch end.
    virtual void OnAbort(CQorMsg* message);
    virtual void OnSemaphore(CQorMsg* message);

    // Takes one message and dispatches it; its code, or 7 when none could be taken.
    int ProcessMessage();
    void DrainUntilBatchDone();
    void UnknownErrorProcess();

    bool IsBatchDone() const { return m_bBatchDone != 0; }
    bool IsErrorReceived() const { return m_bErrorReceived != 0; }
    bool IsImageDone() const { return m_bImageDone != 0; }

protected:
    // Pops and deletes every message up to the batch end, which goes to OnBatchDone when
    // `passBatchDone`, else is deleted too.
    void DrainInput(bool passBatchDone);
    // Hands the message to the output queue (deleted when that fails, so nothing leaks).
    void PassOn(CQorMsg* message);

    CQorMsgQueue* m_pInputQueue;
    CQorMsgQueue* m_PushQueue;
    int m_nScanSide = 0;
    int m_nImageStarted = 0;
    BYTE m_bErrorReceived = 0;
    BYTE m_bBatchDone = 1;
    BYTE m_bImageDone = 0;
    BYTE m_bNextPage = 0;
};
