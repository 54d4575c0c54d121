// The messages that travel through the virtual scanner's pipeline queues: a code (0-14) on
// every message, a tag message for long values and one for owned objects, an error message
// with 14 bytes of sense data, and the semaphore message whose destruction is the signal of a
// page hand-over. Messages are made with new and deleted through the virtual destructor by
// whoever holds them last. CQorAutoPtr owns (or only points at) one object.
#pragma once

#include <memory>

#include "blocks/CQorSenseData.h"
#include "raster/CQorImageRaster.h"
#include "windows.h"

enum QorMsgCode : int {
    QOR_MSG_ABORT = 0,
    QOR_MSG_BATCH_START = 1,
    QOR_MSG_IMAGE_START = 2,
    QOR_MSG_IMAGE = 3,
    QOR_MSG_IMAGE_DONE = 4,
    QOR_MSG_NEXT_INFORMATION = 5,
    QOR_MSG_NEXT_PAGE = 6,
    QOR_MSG_BATCH_DONE = 7,
    QOR_MSG_ERROR = 8,
    QOR_MSG_TAG_LONG = 9,
    QOR_MSG_TAG_ASCII = 10,
    QOR_MSG_TAG_RAT = 11,
    QOR_MSG_TAG_POINTER = 12,
    QOR_MSG_TAG_RASTER = 13,
    QOR_MSG_SEMAPHORE = 14,
};

enum QorTagId : int {
    QOR_TAG_SCAN_SIDE = 0,
    QOR_FILTER_OBJECT = 3,
    QOR_AUTO_SIZE_RESULT = 4,
    QOR_MARGIN_RESULT = 5,
};

// Owns the object it points at while its owner flag is set.
template <class T>
class CQorAutoPtr {
public:
    CQorAutoPtr() = default;
    explicit CQorAutoPtr(T* object, bool owner = true)
        : m_bOwner(object != nullptr && owner), m_pObject(object) {}
    ~CQorAutoPtr() { Reset(); }
    CQorAutoPtr(const CQorAutoPtr&) = delete;
    CQorAutoPtr& operator=(const CQorAutoPtr&) = delete;

    // Deletes the object held before when owned, then holds `object`.
    void Assign(T* object, bool owner = true) {
        if (object == m_pObject) {
            m_bOwner = object != nullptr && owner;
            return;
        }
        Reset();
        m_pObject = object;
        m_bOwner = object != nullptr && owner;
    }
    // Hands the object over: not owned any more.
    T* Detach() {
        m_bOwner = false;
        return m_pObject;
    }
    T* Get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    bool IsOwner() const { return m_bOwner; }

private:
    void Reset() {
        if (m_bOwner)
            delete m_pObject;
        m_pObject = nullptr;
        m_bOwner = false;
    }

    bool m_bOwner = false;
    T* m_pObject = nullptr;
};

class CQorMsg {
public:
    explicit CQorMsg(int code) : m_nCode(code) {}
    CQorMsg(const CQorMsg&) = delete;
    CQorMsg& operator=(const CQorMsg&) = delete;
    virtual ~CQorMsg() = default;
    virtual int GetCode() const { return m_nCode; }

private:
    int m_nCode;
};

// An image message: code 2 (side start, no raster) or 3 (a band). Deleting it deletes the
// raster when it owns it.
class CQorImgMsg : public CQorMsg {
public:
    explicit CQorImgMsg(int code, CQorImageRaster* raster = nullptr, bool owner = true)
        : CQorMsg(code), m_Raster(raster, owner) {}
    CQorAutoPtr<CQorImageRaster>& Raster() { return m_Raster; }
    const CQorImageRaster* GetRaster() const { return m_Raster.Get(); }

private:
    CQorAutoPtr<CQorImageRaster> m_Raster;
};

class CQorErrMsg : public CQorMsg {
public:
    CQorErrMsg() : CQorMsg(QOR_MSG_ERROR) {}
    CQorSenseData& Sense() { return m_Sense; }
    int GetExtra() const { return m_nExtra; }
    void SetExtra(int value) { m_nExtra = value; }

private:
    CQorSenseData m_Sense;
    int m_nExtra = 0;
};

class CQorTagLongMsg : public CQorMsg {
public:
    CQorTagLongMsg(int tagId, long value)
        : CQorMsg(QOR_MSG_TAG_LONG), m_nTagId(tagId), m_lValue(value) {}
    virtual int GetTagId() const { return m_nTagId; }
    virtual void SetTagId(int tagId) { m_nTagId = tagId; }
    virtual long GetSecond() const { return m_lSecond; }
    virtual void SetSecond(long value) { m_lSecond = value; }
    virtual void SetValue(long value) { m_lValue = value; }
    virtual long GetValue() const { return m_lValue; }

private:
    int m_nTagId;
    long m_lSecond = 0;
    long m_lValue;
};

class CQorTagPointerMsg : public CQorMsg {
public:
    CQorTagPointerMsg(int tagId, CQorTagObject* object, bool owner = true)
        : CQorMsg(QOR_MSG_TAG_POINTER), m_nTagId(tagId), m_Object(object, owner) {}
    virtual int GetTagId() const { return m_nTagId; }
    virtual void SetTagId(int tagId) { m_nTagId = tagId; }
    virtual long GetSecond() const { return m_lSecond; }
    virtual void SetSecond(long value) { m_lSecond = value; }
    CQorAutoPtr<CQorTagObject>& Object() { return m_Object; }

private:
    int m_nTagId;
    long m_lSecond = 0;
    CQorAutoPtr<CQorTagObject> m_Object;
};

// Takes the handle over; destroying the message releases the semaphore once and closes it.
class CQorSemaphoreMsg : public CQorMsg {
public:
    explicit CQorSemaphoreMsg(HANDLE semaphore)
        : CQorMsg(QOR_MSG_SEMAPHORE), m_hSemaphore(semaphore) {}
    ~CQorSemaphoreMsg() override;

private:
    HANDLE m_hSemaphore;
};

// The message's name as the trace prints it ("UnKnownMessage" for another code).
const char* MessageName(int code);
// "<label>,(pMsg=0x...)<name>" and, for errors, the sense bytes.
bool TraceMessage(const char* label, const CQorMsg* message);
