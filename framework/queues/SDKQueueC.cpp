// The locked message queue with its waiting read.
#include "queues/SDKQueueC.h"

#include "messages/SDKMsgC.h"
#include "messages/SDKMsgTagC.h"
#include "debuglog/SDKDebugLogC.h"
#include "queues/BriefSpin.h"

namespace {

// Tick differences above this mean the clock went back, not that time passed.
constexpr DWORD ClockWentBack = 0x80000000u;

unsigned AddressOf(const void* pointer) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pointer) & 0xFFFFFFFFu);
}

}  // namespace

bool SDKIsOtherThread(DWORD threadId) {
    return threadId != GetCurrentThreadId();
}

SDKQueueC::SDKQueueC() {
    m_hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

SDKQueueC::~SDKQueueC() {
    if (m_hEvent != nullptr) {
        CloseHandle(m_hEvent);
    }
}

SDKMsgC* SDKQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) {
    const unsigned self = AddressOf(this);
    DWORD start = GetTickCount();
    for (;;) {
        if (yield != nullptr) {
            SDKDebugPrint(category, "SDKQueueC(0x%x)::GetBuffer About to yield\n", self);
            const LONG answer = yield();
            SDKDebugPrint(category, "SDKQueueC(0x%x)::GetBuffer Yield returned %d\n", self,
                          static_cast<int>(answer));
            if (answer < 0) {
                SDKDebugPrint(category,
                              "SDKQueueC(0x%x)::GetBuffer got %d from lpfnYield; throwing\n", self,
                              static_cast<int>(answer));
                throw answer;
            }
        }
        if (SDKMsgC* message = TakeFirst()) {
            LogReturned(message, category);
            return message;
        }
        // Looked at after the take, so a message queued before the cancel still comes out; the
        // cancel sets the flag before it wakes the wait below.
        if (m_bReadsCancelled.load()) {
            SDKDebugPrint(category, "SDKQueueC(0x%x)::GetBuffer reads cancelled; returning NULL\n",
                          self);
            return nullptr;
        }
        const DWORD limit = static_cast<DWORD>(timeoutMilliseconds);
        const DWORD now = GetTickCount();
        if (timeoutMilliseconds > 0 && now - start > limit) {
            if (GetTickCount() - start <= ClockWentBack) {
                SDKDebugPrint(category, "SDKQueueC(0x%x)::GetBuffer timed out; returning NULL\n",
                              self);
                return nullptr;
            }
            start = now;
            continue;
        }
        const bool lookAgain =
            SpinBriefly([this] { return m_Head.load() != nullptr || m_bReadsCancelled.load(); });
        if (!lookAgain) {
            WaitForPut();
        }
    }
}

// One step of the wait: at most PollMilliseconds on the event that a put into an empty queue
// sets. The caller looks at the queue again whatever ended the step.
void SDKQueueC::WaitForPut() {
    const unsigned self = AddressOf(this);
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKQueueC::GetBuffer waiting on m_hEvent\n");
    if (WaitForSingleObject(m_hEvent, PollMilliseconds) == WAIT_OBJECT_0) {
        SDKDebugPrint(
            SDK_DEBUG_UNKNOWN,
            "SDKQueueC(0x%x)::GetBuffer wait on m_hEvent success; about to ResetEvent()\n", self);
        ResetEvent(m_hEvent);
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKQueueC(0x%x)::GetBuffer ResetEvent done\n", self);
        return;
    }
    const DWORD error = GetLastError();
    char meaning[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   meaning, sizeof meaning, nullptr);
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKQueueC(0x%x)::GetBuffer wait on m_hEvent failed\n", self);
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKQueueC(0x%x)::GetBuffer GetLastError is %08lx\n", self,
                  static_cast<unsigned long>(error));
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKQueueC(0x%x)::GetBuffer GetLastError means %s\n", self,
                  meaning);
}

SDKMsgC* SDKQueueC::TakeFirst() {
    m_Lock.Enter();
    SDKMsgC* first = m_Head;
    if (first != nullptr) {
        m_Head = first->m_pNext;
        first->m_pNext = nullptr;
        if (m_Head == nullptr) {
            m_Tail = nullptr;
        }
    }
    m_Lock.Leave();
    return first;
}

void SDKQueueC::LogReturned(const SDKMsgC* message, DWORD category) {
    const unsigned self = AddressOf(this);
    const LONG type = message->GetType();
    SDKDebugPrint(category, "SDKQueueC(0x%x)::GetBuffer() returning 0x%x\n", self,
                  AddressOf(message));
    SDKDebugPrint(category, "pTemp->GetType() = %d\n", static_cast<int>(type));
    switch (type) {
        case SDK_MSG_TAG_LONG: {
            const auto* tag = static_cast<const SDKMsgTagLongC*>(message);
            SDKDebugPrint(category,
                          "SDKQueueC(0x%x)::GetBuffer returning TAG_LONG wTag=0x%x  lValue=%d\n",
                          self, tag->GetTag(), static_cast<int>(tag->GetValue()));
            return;
        }
        case SDK_MSG_TAG_ASCII: {
            const auto* tag = static_cast<const SDKMsgTagAsciiC*>(message);
            SDKDebugPrint(category,
                          "SDKQueueC(0x%x)::GetBuffer returning TAG_ASCII wTag=0x%x  lpcValue=%s\n",
                          self, tag->GetTag(), tag->GetValue());
            return;
        }
        default:
            break;
    }
    static constexpr const char* Names[SDKMsgTypeCount] = {
        "WINDOW_START",        "WINDOW_DONE",        "TAG_LONG", "DATA",         "ERROR",
        "SCAN_DONE",           "TAG_ASCII",          "TAG_RAT",  "BARDATAREADY", "NEXTPAGE",
        "ENDORSER_DATA_START", "ENDORSER_DATA_READY"};
    if (type >= 0 && type < SDKMsgTypeCount) {
        SDKDebugPrint(category, "SDKQueueC(0x%x)::GetBuffer returning %s\n", self, Names[type]);
    } else {
        SDKDebugPrint(category, "SDKQueueC(0x%x)::GetBuffer returning unknown message type %d\n",
                      self, static_cast<int>(type));
    }
}

void SDKQueueC::PutBuffer(SDKMsgC* message) {
    if (message == nullptr) {
        return;
    }
    const unsigned self = AddressOf(this);
    m_Lock.Enter();
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKQueueC(0x%x)::PutBuffer(0x%x) called\n", self,
                  AddressOf(message));
    message->m_pNext = nullptr;
    const bool wasEmpty = m_Head == nullptr;
    if (!wasEmpty) {
        m_Tail->m_pNext = message;
        m_Tail = message;
    } else {
        m_Head = message;
        m_Tail = message;
    }
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKQueueC(0x%x)::PutBuffer(0x%x) returning w/m_Head = 0x%x\n",
                  self, AddressOf(message), AddressOf(m_Head));
    m_Lock.Leave();
    // Set after the lock is let go, so that the woken reader does not run into it. The reader
    // looks at the queue again after every wake-up, so a reader that took the message before
    // the event was set only wakes once more for nothing.
    if (wasEmpty) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKQueueC(0x%x)::PutBuffer about to set m_hEvent\n",
                      self);
        SetEvent(m_hEvent);
    }
}

bool SDKQueueC::IsEmpty() {
    m_Lock.Enter();
    const bool empty = m_Head == nullptr;
    m_Lock.Leave();
    return empty;
}

void SDKQueueC::CancelReads() {
    m_bReadsCancelled = true;
    // The event a put sets: a reader that waits on it looks again and sees the cancel.
    SetEvent(m_hEvent);
}

void SDKQueueC::ResumeReads() {
    m_bReadsCancelled = false;
}
