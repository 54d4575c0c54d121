// The thread and the two queues of a page filter.
#include "filters/CBaseFilter.h"

#include "messages/SDKMsgC.h"

// Runs a filter's work on its own thread and moves messages between two queues it points to but
// never deletes. StartThread enters the derived RunFilter, which pulls with GetInput and hands on
// with PutOutput; WaitThread blocks until that work returns.
CBaseFilter::~CBaseFilter() {
    WaitThread();
}

void CBaseFilter::StartThread() {
    if (m_hThread != nullptr) {
        MessageBoxA(nullptr, "Filter thread already started", "Error", MB_OK);
        return;
    }
    const LPTHREAD_START_ROUTINE body = [](LPVOID parameter) -> DWORD {
        try {
            static_cast<CBaseFilter*>(parameter)->RunFilter();
        } catch (...) {
            // Nothing leaves a thread body; the filter's output already tells what happened.
        }
        return 0;
    };
    // If no thread can be created the handle stays null, so WaitThread returns at once.
    m_hThread = CreateThread(nullptr, 0, body, this, 0, nullptr);
}

void CBaseFilter::WaitThread() {
    if (m_hThread == nullptr) {
        return;
    }
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    // Clearing the handle makes a second wait harmless and lets StartThread run again.
    m_hThread = nullptr;
}

SDKMsgC* CBaseFilter::GetInput(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) {
    if (m_pInput == nullptr) {
        return nullptr;
    }
    return m_pInput->GetBuffer(timeoutMilliseconds, yield, category);
}

void CBaseFilter::PutOutput(SDKMsgC* message) {
    if (m_pOutput == nullptr) {
        delete message;
        return;
    }
    m_pOutput->PutBuffer(message);
}

void CBaseFilter::SetInputQueue(SDKQueueC* queue) {
    m_pInput = queue;
}

void CBaseFilter::SetOutputQueue(SDKQueueC* queue) {
    m_pOutput = queue;
}
