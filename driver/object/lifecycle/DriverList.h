// Every driver object of the process, in the order they were made. Exported functions that get
// no driver handle answer for the most recently made driver; the keep-alive timer finds its
// driver by its timer's identifier. Its operations lock the list, since objects may be made and
// destroyed on different application threads.
#pragma once

#include <windows.h>

#include <mutex>
#include <vector>

class SDK_DRIVERC;

class DriverList {
public:
    DriverList() = default;
    ~DriverList();
    DriverList(const DriverList&) = delete;
    DriverList& operator=(const DriverList&) = delete;

    // Adds the driver at the end; true (a node that cannot be made throws std::bad_alloc).
    bool Append(SDK_DRIVERC* driver);
    // Unlinks the driver's node; false when the driver is not listed.
    bool Remove(SDK_DRIVERC* driver);
    // The driver itself when it is listed, else null.
    SDK_DRIVERC* Find(const SDK_DRIVERC* driver);
    // The first driver whose keep-alive timer has the identifier, else null.
    SDK_DRIVERC* FindById(UINT_PTR timerId);
    SDK_DRIVERC* GetFirstDriver();
    SDK_DRIVERC* GetLastDriver();
    LONG GetCount();
    // The listed drivers in creation order, as the list holds them now.
    std::vector<SDK_DRIVERC*> Drivers();
    // Frees every node (the library's unloading); the drivers themselves are not touched.
    void RemoveAll();

private:
    struct Node {
        SDK_DRIVERC* driver;
        Node* previous;
        Node* next;
    };
    Node* FindNode(const SDK_DRIVERC* driver) const;

    std::mutex m_Lock;
    Node* m_pFirst = nullptr;
    Node* m_pLast = nullptr;
    LONG m_lCount = 0;
};

// The process's driver list.
extern DriverList g_DriverList;
