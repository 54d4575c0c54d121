// The message objects that carry everything between the driver's threads: the scan thread
// announces a window (one side of one page), forwards the window's tag values, delivers its
// image data, ends the window and the scan or reports an error; the fix-up layers, the filter
// stages and the application's thread read the same objects from the queues, in order.
//
// A message belongs to whoever created it until it is put into a queue; the queue then owns it
// until a reader takes it, and the reader owns it from then on and deletes it.
#pragma once

#include <windows.h>

#include <new>

class SDKQueueC;

// The kinds of message; GetType answers one of these numbers.
enum SDKMsgType : LONG {
    SDK_MSG_WINDOW_START = 0,
    SDK_MSG_WINDOW_DONE = 1,
    SDK_MSG_TAG_LONG = 2,
    SDK_MSG_DATA = 3,
    SDK_MSG_ERROR = 4,
    SDK_MSG_SCAN_DONE = 5,
    SDK_MSG_TAG_ASCII = 6,
    SDK_MSG_TAG_RAT = 7,
    SDK_MSG_BARDATAREADY = 8,
    SDK_MSG_NEXTPAGE = 9,
    SDK_MSG_ENDORSER_DATA_START = 10,
    SDK_MSG_ENDORSER_DATA_READY = 11,
};

constexpr LONG SDKMsgTypeCount = 12;

// The name of a kind as the queue logs show it ("SDK_MSG_DATA,         // 3"); a number that is
// no kind gives "unknown message type".
const char* SDKMsgTypeName(LONG type);

class SDKMsgC {
public:
    SDKMsgC() = default;
    SDKMsgC(const SDKMsgC&) = delete;
    SDKMsgC& operator=(const SDKMsgC&) = delete;
    virtual ~SDKMsgC() = default;

    virtual LONG GetType() const = 0;
    // A new message of the same class with the same contents, owned by the caller; null when
    // memory ran out.
    virtual SDKMsgC* Copy() const = 0;

private:
    // The link to the next message of the queue that holds this one; only queues touch it.
    friend class SDKQueueC;
    SDKMsgC* m_pNext = nullptr;
};

// A message that carries nothing but its kind: window done, scan done, next page, bar-code data
// ready and the two endorser notices.
template <LONG Type>
class SDKMsgSignalC : public SDKMsgC {
public:
    LONG GetType() const override { return Type; }
    SDKMsgC* Copy() const override { return new (std::nothrow) SDKMsgSignalC<Type>(); }
};

using SDKMsgWindowDoneC = SDKMsgSignalC<SDK_MSG_WINDOW_DONE>;
using SDKMsgScanDoneC = SDKMsgSignalC<SDK_MSG_SCAN_DONE>;
using SDKMsgBardataReadyC = SDKMsgSignalC<SDK_MSG_BARDATAREADY>;
using SDKMsgNextPageC = SDKMsgSignalC<SDK_MSG_NEXTPAGE>;
using SDKMsgEndorserDataStartC = SDKMsgSignalC<SDK_MSG_ENDORSER_DATA_START>;
using SDKMsgEndorserDataReadyC = SDKMsgSignalC<SDK_MSG_ENDORSER_DATA_READY>;

// Opens the data of one window. Every creator passes 1 as its value.
class SDKMsgWindowStartC : public SDKMsgC {
public:
    explicit SDKMsgWindowStartC(LONG value) : m_lValue(value) {}
    LONG GetType() const override { return SDK_MSG_WINDOW_START; }
    SDKMsgC* Copy() const override;
    LONG GetValue() const { return m_lValue; }

private:
    LONG m_lValue;
};

// An ISIS error raised on the scan side, delivered in stream order. A no-page error (-4401)
// remembers when it was made, so that the application side can tell how old it is.
class SDKMsgErrorC : public SDKMsgC {
public:
    explicit SDKMsgErrorC(LONG code, bool simulateNopage = false);
    LONG GetType() const override { return SDK_MSG_ERROR; }
    // The copy is made from the code and the flag: its tick count is the time of the copy.
    SDKMsgC* Copy() const override;

    LONG GetCode() const { return m_lCode; }
    DWORD GetTickCount() const { return m_dwTickCount; }
    bool SimulatesNopage() const { return m_bSimulateNopage; }

private:
    LONG m_lCode;
    DWORD m_dwTickCount = 0;
    bool m_bSimulateNopage;
};
