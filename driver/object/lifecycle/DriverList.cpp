// The process's driver list: a doubly linked list of the driver objects.
#include "object/lifecycle/DriverList.h"

#include "logs/DriverLog.h"
#include "object/lifecycle/DriverLibrary.h"
#include "object/SDK_DRIVERC.h"

// The list owns its nodes but not the drivers they point to. First node, last node and count
// change together under m_Lock, which each public operation takes for its own duration only. A
// pointer handed out is therefore not kept alive by the list: the caller must make sure the driver
// still exists while using it.
DriverList g_DriverList;

// A copy of the library that the system's loader did not load (dlopen) hears no detach from
// it: the detach comes here, while the list is still whole, whatever order the static objects
// of the library's files go in. After the loader's detach this finds it done.
DriverList::~DriverList() {
    // Only the process's list stands for the library; the end of another DriverList must not
    // trigger the detach and just frees its own nodes below.
    if (this == &g_DriverList)
        DriverLibraryEntry(nullptr, DLL_PROCESS_DETACH, LibraryEntryCaller::StaticObject);
    RemoveAll();
}

bool DriverList::Append(SDK_DRIVERC* driver) {
    std::lock_guard<std::mutex> guard(m_Lock);
    // The node is made before any link changes, so a failed allocation leaves the list as it was.
    // Duplicates are not looked for: a driver appended twice has two nodes, and Remove takes the
    // earlier one.
    Node* node = new Node{driver, m_pLast, nullptr};
    if (m_pFirst == nullptr) {
        m_pFirst = node;
    }
    if (m_pLast != nullptr) {
        m_pLast->next = node;
    }
    m_pLast = node;
    ++m_lCount;
    return true;
}

// The caller must hold m_Lock. Locking here as well would lock a non-recursive mutex twice, since
// Remove and Find already hold it.
DriverList::Node* DriverList::FindNode(const SDK_DRIVERC* driver) const {
    for (Node* node = m_pFirst; node != nullptr; node = node->next) {
        if (node->driver == driver) {
            return node;
        }
    }
    return nullptr;
}

bool DriverList::Remove(SDK_DRIVERC* driver) {
    std::lock_guard<std::mutex> guard(m_Lock);
    Node* node = FindNode(driver);
    if (node == nullptr) {
        return false;
    }
    // A missing neighbour means the node is an end of the list, so that end moves instead.
    // Removing the sole node takes both else branches and leaves both ends null.
    if (node->previous != nullptr) {
        node->previous->next = node->next;
    } else {
        m_pFirst = node->next;
    }
    if (node->next != nullptr) {
        node->next->previous = node->previous;
    } else {
        m_pLast = node->previous;
    }
    DriverLogPrintf("drvrlst(63) : delete temp 0x%08x",
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(node)));
    delete node;
    --m_lCount;
    return true;
}

// Only addresses are compared, so the argument is never dereferenced and may point to a driver
// that has already gone.
SDK_DRIVERC* DriverList::Find(const SDK_DRIVERC* driver) {
    std::lock_guard<std::mutex> guard(m_Lock);
    Node* node = FindNode(driver);
    return node != nullptr ? node->driver : nullptr;
}

SDK_DRIVERC* DriverList::FindById(UINT_PTR timerId) {
    std::lock_guard<std::mutex> guard(m_Lock);
    for (Node* node = m_pFirst; node != nullptr; node = node->next) {
        // KeepAliveTimerId runs under the list's lock and must not call back into the list.
        if (node->driver->KeepAliveTimerId() == timerId) {
            return node->driver;
        }
    }
    return nullptr;
}

SDK_DRIVERC* DriverList::GetFirstDriver() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_pFirst != nullptr ? m_pFirst->driver : nullptr;
}

SDK_DRIVERC* DriverList::GetLastDriver() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_pLast != nullptr ? m_pLast->driver : nullptr;
}

// The copy lets a caller work through the drivers without holding the lock; later additions and
// removals do not show in it.
std::vector<SDK_DRIVERC*> DriverList::Drivers() {
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<SDK_DRIVERC*> drivers;
    for (Node* node = m_pFirst; node != nullptr; node = node->next)
        drivers.push_back(node->driver);
    return drivers;
}

LONG DriverList::GetCount() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_lCount;
}

void DriverList::RemoveAll() {
    std::lock_guard<std::mutex> guard(m_Lock);
    while (m_pFirst != nullptr) {
        Node* node = m_pFirst;
        // The successor is read before its node is freed.
        m_pFirst = node->next;
        DriverLogPrintf("drvrlst(27) : delete temp 0x%08x",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(node)));
        delete node;
    }
    m_pLast = nullptr;
    m_lCount = 0;
}
