// The blocking message queue and the discarding queue.
#include "pipeline/CQorMsgQueue.h"

#include <new>

namespace {

// Passes messages between threads through a list that this lock guards, with two semaphores
// counting its items and free places. Insert takes a place, adds the message and then raises the
// item count; Pop takes an item, removes the message and then gives the place back. Both wait
// before they take the lock, so a thread blocked on a count does not keep the other side out.
// Until CreateSemaphores has succeeded, both fail at once. The discarding queue uses neither the
// list nor the semaphores.
class ListLock {
public:
    explicit ListLock(CRITICAL_SECTION& section) : section_(section) {
        EnterCriticalSection(&section_);
    }
    ~ListLock() { LeaveCriticalSection(&section_); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    CRITICAL_SECTION& section_;
};

}  // namespace

CQorMsgQueue::CQorMsgQueue() {
    InitializeCriticalSection(&m_csList);
}

CQorMsgQueue::~CQorMsgQueue() {
    for (CQorMsg* message : m_Messages)
        delete message;
    m_Messages.clear();
    CloseSemaphores();
    DeleteCriticalSection(&m_csList);
}

// Call it with an empty list and no thread at work on the queue: the counts restart at 0 items and
// `capacity` free places, whatever the list holds.
bool CQorMsgQueue::CreateSemaphores(LONG capacity) {
    CloseSemaphores();
    HANDLE items = CreateSemaphoreA(nullptr, 0, capacity, nullptr);
    HANDLE free = CreateSemaphoreA(nullptr, capacity, capacity, nullptr);
    if (items == nullptr || free == nullptr) {
        if (items != nullptr)
            CloseHandle(items);
        if (free != nullptr)
            CloseHandle(free);
        return false;
    }
    m_hItems = items;
    m_hFree = free;
    return true;
}

void CQorMsgQueue::CloseSemaphores() {
    if (m_hItems != nullptr)
        CloseHandle(m_hItems);
    if (m_hFree != nullptr)
        CloseHandle(m_hFree);
    m_hItems = m_hFree = nullptr;
}

bool CQorMsgQueue::Pop(CQorMsg** message, DWORD timeoutMs) {
    if (message == nullptr)
        return false;
    *message = nullptr;
    if (m_hItems == nullptr || WaitForSingleObject(m_hItems, timeoutMs) != WAIT_OBJECT_0)
        return false;
    {
        ListLock lock(m_csList);
        if (!m_Messages.empty()) {
            *message = m_Messages.front();
            m_Messages.pop_front();
        }
    }
    ReleaseSemaphore(m_hFree, 1, nullptr);
    TraceMessage("Pop", *message);
    return *message != nullptr;
}

bool CQorMsgQueue::Push(CQorMsg* message, DWORD timeoutMs) {
    if (message != nullptr && message->GetCode() == QOR_MSG_ABORT)
        return PushTop(message, timeoutMs);
    // Traced before the insert, since the popper may delete the message as soon as it is in the
    // list.
    TraceMessage("Push", message);
    return Insert(message, timeoutMs, false);
}

bool CQorMsgQueue::PushTop(CQorMsg* message, DWORD timeoutMs) {
    TraceMessage("PushTop", message);
    return Insert(message, timeoutMs, true);
}

bool CQorMsgQueue::Insert(CQorMsg* message, DWORD timeoutMs, bool atFront) {
    if (message == nullptr || m_hFree == nullptr ||
        WaitForSingleObject(m_hFree, timeoutMs) != WAIT_OBJECT_0)
        return false;
    try {
        ListLock lock(m_csList);
        if (atFront)
            m_Messages.push_front(message);
        else
            m_Messages.push_back(message);
    } catch (const std::bad_alloc&) {
        // Gives the place back, or a queue of 4 would hold only 3 from then on.
        ReleaseSemaphore(m_hFree, 1, nullptr);
        return false;
    }
    ReleaseSemaphore(m_hItems, 1, nullptr);
    return true;
}

void CQorMsgQueue::DeleteAll() {
    CQorMsg* message = nullptr;
    while (Pop(&message, 0))
        delete message;
}

bool CQorDiscardQueue::Push(CQorMsg* message, DWORD /*timeoutMs*/) {
    // True tells the caller that the message was taken, so it is not deleted twice; a semaphore
    // message gives its signal right here.
    delete message;
    return true;
}

bool CQorDiscardQueue::PushTop(CQorMsg* message, DWORD /*timeoutMs*/) {
    delete message;
    return true;
}
