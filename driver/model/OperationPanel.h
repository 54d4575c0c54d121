// The Varkon Tovex's operation panel: the READ(10) and SEND(10) of data type 0x84 with their
// 8-byte panel record, the three key latches that keep a Start or Stop press until the scan flow
// takes it, the Start lamp's scope guard, and the process-wide one-second cache of the panel
// poll.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>

#include "devicecommands/SDKCmdC.h"

class SDK_DRIVERC;

// The event flags of the panel poll and the start wait (shared with the scan panel's state
// word), and the poll's request that reads the separation key only.
inline constexpr LONG PanelStartEvent = 0x10000;
inline constexpr LONG PanelStopEvent = 0x20000;
inline constexpr LONG PanelSeparationEvent = 0x40000;
inline constexpr LONG PanelPollSeparationOnly = 0x100;

// The ScannerButton key word's bits.
inline constexpr LONG ScannerButtonStart = 0x1;
inline constexpr LONG ScannerButtonStop = 0x2;

namespace VobPanel {

// READ(10) of the panel record: type 0x84, 8 bytes; the poll may set the identification 0x100.
class ReadCDB : public SDKCmdC {
public:
    ReadCDB()
        : SDKCmdC("ReadCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x84),
                   SDKCmdFieldC::Raw("reserved_3", 1), SDKCmdFieldC::Word("TransferIdentification"),
                   SDKCmdFieldC::Triple("TransferLength", 8), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("VenderUnique", 0xC0), SDKCmdFieldC::Bits("Flag", 0x02),
                   SDKCmdFieldC::Bits("Link", 0x01)}) {}
    SDKCmdFieldC& TransferIdentification() { return Field(5); }
};

// SEND(10) of the panel record: type 0x84, identification 0, 8 bytes.
class SendCDB : public SDKCmdC {
public:
    SendCDB()
        : SDKCmdC("SendCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x2A), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x84),
                   SDKCmdFieldC::Raw("reserved_3", 1), SDKCmdFieldC::Word("TransferIdentification"),
                   SDKCmdFieldC::Triple("TransferLength", 8), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("VenderUnique", 0xC0), SDKCmdFieldC::Bits("Flag", 0x02),
                   SDKCmdFieldC::Bits("Link", 0x01)}) {}
};

// The 8 panel bytes: byte 0 the Start and Stop keys (and the extended read's Up and Down), byte
// 1 the state keys (the extended read's Copy, File, EMail and A-E), byte 2 the Start lamp, byte
// 3 the job number, bytes 4-7 the counter (big-endian). Bits outside these are never read. The
// SEND leaves byte 0 at 0: the Start and Stop keys are never written.
class PanelData : public SDKCmdC {
public:
    explicit PanelData(const char* name)
        : SDKCmdC(name, {SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("StartKey", 0x80),
                         SDKCmdFieldC::Bits("StopKey", 0x40), SDKCmdFieldC::Bits("UpKey", 0x02),
                         SDKCmdFieldC::Bits("DownKey", 0x01), SDKCmdFieldC::BitField(),
                         SDKCmdFieldC::Bits("Copy", 0x80), SDKCmdFieldC::Bits("File", 0x40),
                         SDKCmdFieldC::Bits("EMail", 0x20), SDKCmdFieldC::Bits("AKey", 0x10),
                         SDKCmdFieldC::Bits("BKey", 0x08), SDKCmdFieldC::Bits("MFKey", 0x04),
                         SDKCmdFieldC::Bits("CountOnlyKey", 0x02),
                         SDKCmdFieldC::Bits("SeparationKey", 0x01), SDKCmdFieldC::BitField(),
                         SDKCmdFieldC::Bits("StartLED", 0x01), SDKCmdFieldC::Byte("JobNumber"),
                         SDKCmdFieldC::Dword("PanelCounter")}) {}
    SDKCmdFieldC& StartKey() { return Field(1); }
    SDKCmdFieldC& StopKey() { return Field(2); }
    SDKCmdFieldC& UpKey() { return Field(3); }
    SDKCmdFieldC& DownKey() { return Field(4); }
    SDKCmdFieldC& Copy() { return Field(6); }
    SDKCmdFieldC& File() { return Field(7); }
    SDKCmdFieldC& EMail() { return Field(8); }
    SDKCmdFieldC& AKey() { return Field(9); }
    SDKCmdFieldC& BKey() { return Field(10); }
    // The extended read names the three state keys C, D and E.
    SDKCmdFieldC& MFKey() { return Field(11); }
    SDKCmdFieldC& CountOnlyKey() { return Field(12); }
    SDKCmdFieldC& SeparationKey() { return Field(13); }
    SDKCmdFieldC& StartLED() { return Field(15); }
    SDKCmdFieldC& JobNumber() { return Field(16); }
    SDKCmdFieldC& PanelCounter() { return Field(17); }
};

}  // namespace VobPanel

// The key latches: a Start press not yet taken (m_bStartOnButton), a Stop press that stops the
// batch now (m_bKeepStopOnButton) and one for the next page (m_bNextStopOnBotton). The panel
// reads set them on the application's thread, the scan thread or the panel's call-back; the
// start wait, the feeding wait and the page flow take them on others. All three live in one
// atomic word, so that a test and its change (take a latch, or the stop rule's look at both
// stop latches) are one step: a press is taken exactly once.
class PanelKeyLatches {
public:
    static constexpr unsigned StartOnButton = 0x1;
    static constexpr unsigned KeepStopOnButton = 0x2;
    static constexpr unsigned NextStopOnButton = 0x4;

    // What the stop rule did: set the keep or the next-page latch, left a next-page latch of
    // the batch as it was, or found the keep latch set.
    enum class StopLatched { Keep, Next, NextKept, Unchanged };

    void LatchStart() { m_Bits.fetch_or(StartOnButton); }
    // The stop rule: with scan-ahead on, the keep latch; in a batch on its own thread, the keep
    // latch unless the next-page latch is set; else the next-page latch unless the keep latch
    // is set.
    StopLatched LatchStop(bool scanAhead, bool inBatchOnItsThread);
    // Takes a latch: whether it was set (it is clear afterwards).
    bool Take(unsigned latch) { return (m_Bits.fetch_and(~latch) & latch) != 0; }
    bool IsSet(unsigned latch) const { return (m_Bits.load() & latch) != 0; }
    void Set(unsigned latch) { m_Bits.fetch_or(latch); }
    void Clear(unsigned latch) { m_Bits.fetch_and(~latch); }

private:
    std::atomic<unsigned> m_Bits{0};
};

// Lights the Start lamp with `value` for its scope and gives the former value back at its end.
// A failing exchange is swallowed: a lamp that was not changed is not given back.
class StartLedGuard {
public:
    StartLedGuard(SDK_DRIVERC& driver, LONG value);
    ~StartLedGuard();
    StartLedGuard(const StartLedGuard&) = delete;
    StartLedGuard& operator=(const StartLedGuard&) = delete;

private:
    SDK_DRIVERC& m_Driver;
    LONG m_lOldValue = 0;
    bool m_bDone = false;
};

// The panel poll's cache, one per process: a poll within a second of the last real read reports
// nothing. Every thread and driver of the process polls through it, so it keeps its own lock.
class PanelPollTimer {
public:
    static constexpr DWORD Period = 1000;
    static PanelPollTimer& Instance();

    // With flags: kept with the tick count, valid; null: invalid.
    void Set(const LONG* flags);
    // Valid and younger than the period (tick counts wrap: the age is their difference); an
    // expired cache becomes invalid.
    bool IsFresh();

private:
    std::mutex m_Lock;
    LONG m_lFlags = 0;
    DWORD m_dwTick = 0;
    bool m_bValid = false;
};
