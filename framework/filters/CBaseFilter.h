// What every page filter of the filter framework is: a thread that takes messages from an input
// queue and puts messages on an output queue, both set by the filter manager that owns it.
#pragma once

#include <windows.h>

#include "queues/SDKQueueC.h"

class SDKMsgC;

class CBaseFilter {
public:
    CBaseFilter() = default;
    CBaseFilter(const CBaseFilter&) = delete;
    CBaseFilter& operator=(const CBaseFilter&) = delete;

    // Virtual operations, in their fixed order. The destructor waits for a thread still running.
    virtual ~CBaseFilter();
    // The filter's work on its thread; the answer is the thread's end state.
    virtual LONG RunFilter() = 0;
    // Starts the thread once: a second start while it is set is refused with a box.
    virtual void StartThread();
    // Waits for the thread's end and forgets it.
    virtual void WaitThread();
    // The next input message, or null without an input queue or once the time-out ended.
    virtual SDKMsgC* GetInput(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category);
    // Hands the message to the output queue; without one it is deleted, so nothing leaks.
    virtual void PutOutput(SDKMsgC* message);
    virtual void SetInputQueue(SDKQueueC* queue);
    virtual void SetOutputQueue(SDKQueueC* queue);

    HANDLE ThreadHandle() const { return m_hThread; }
    SDKQueueC* InputQueue() const { return m_pInput; }
    SDKQueueC* OutputQueue() const { return m_pOutput; }

private:
    SDKQueueC* m_pInput = nullptr;
    SDKQueueC* m_pOutput = nullptr;
    HANDLE m_hThread = nullptr;
};
