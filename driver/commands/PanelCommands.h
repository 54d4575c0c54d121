// The operation panel: its state read (READ type 0x84) behind a one-second cache, which also
// raises the Start and Stop key flags; the change of one panel setting (SEND type 0x84); the key
// LOCK and UNLOCK commands (0xE2, 0xE3), sent only by scanners that support them; and the
// records the panel operations exchange.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "devicecommands/SDKCmdC.h"

// The panel state, in host order; members the read does not set stay 0.
struct PanelReadRecord {
    std::int32_t StartKey;
    std::int32_t StopKey;
    std::int32_t AE;
    std::int32_t NPNegative;
    std::int32_t NPPositive;
    std::int32_t NPAuto;
    std::int32_t BorderNone;
    std::int32_t BorderFraming;
    std::int32_t BorderErase;
    std::int32_t BorderMargin;
    std::uint8_t Brightness;
    std::uint8_t AEIntensity;
    std::uint8_t NumberOfPages;
    std::int32_t Rotation;
    // The operation panel's state keys and lamp (0/1) and its counter: filled by the model's
    // read only.
    std::int32_t NewFileKey;
    std::int32_t CountOnlyKey;
    std::int32_t MFKey;
    std::int32_t StartLED;
    std::uint32_t PanelCounter;
};

// The model's operation-panel record of eight values.
struct OperationPanelRecord {
    std::int32_t PanelCounter;
    std::int32_t StartLED;
    std::int32_t StartKey;
    std::int32_t StopKey;
    std::int32_t SeparationKey;
    std::int32_t CountOnlyKey;
    std::int32_t MFKey;
    std::int32_t JobNumber;
};

// The last panel state read and when; it is fresh for a second. The application's thread and
// the scan thread both read the panel, so the cache keeps its own lock.
class CPanelReadCache {
public:
    static constexpr DWORD MaximumAge = 1000;

    // Copies the record and stamps it (null: the cache is invalid).
    void Store(const PanelReadRecord* record);
    PanelReadRecord GetRecord() const;
    // Valid and younger than the maximum age; an expired cache becomes invalid.
    bool IsFresh();

private:
    mutable std::mutex m_Lock;
    PanelReadRecord m_Record{};
    DWORD m_dwStoredAt = 0;
    bool m_bValid = false;
};

namespace PanelRead {

class ReadCDB : public SDKCmdC {
public:
    ReadCDB()
        : SDKCmdC("ReadCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x84),
                   SDKCmdFieldC::Raw("reserved_1670", 1), SDKCmdFieldC::Word("DataTypeQualifier"),
                   SDKCmdFieldC::Triple("TransferLength"), SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& DataTypeCode() { return Field(3); }
    SDKCmdFieldC& TransferLength() { return Field(6); }
};

class ReadCDBData : public SDKCmdC {
public:
    ReadCDBData()
        : SDKCmdC(
              "ReadCDBData",
              {SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("StartKey", 0x80),
               SDKCmdFieldC::Bits("StopKey", 0x40), SDKCmdFieldC::BitField(),
               SDKCmdFieldC::Bits("AE", 0x80), SDKCmdFieldC::Bits("BorderMargin", 0x40),
               SDKCmdFieldC::Bits("BorderErase", 0x20), SDKCmdFieldC::Bits("BorderFraming", 0x10),
               SDKCmdFieldC::Bits("BorderNone", 0x08), SDKCmdFieldC::Bits("NPAuto", 0x04),
               SDKCmdFieldC::Bits("NPPositive", 0x02), SDKCmdFieldC::Bits("NPNegative", 0x01),
               SDKCmdFieldC::Byte("Brightness"), SDKCmdFieldC::Byte("AEIntensity"),
               SDKCmdFieldC::Byte("NumberOfPages"), SDKCmdFieldC::BitField(),
               SDKCmdFieldC::Bits("Rotation", 0x01), SDKCmdFieldC::Raw("reserved_1697", 2)}) {}
    SDKCmdFieldC& StartKey() { return Field(1); }
    SDKCmdFieldC& StopKey() { return Field(2); }
    SDKCmdFieldC& AE() { return Field(4); }
    SDKCmdFieldC& BorderMargin() { return Field(5); }
    SDKCmdFieldC& BorderErase() { return Field(6); }
    SDKCmdFieldC& BorderFraming() { return Field(7); }
    SDKCmdFieldC& BorderNone() { return Field(8); }
    SDKCmdFieldC& NPAuto() { return Field(9); }
    SDKCmdFieldC& NPPositive() { return Field(10); }
    SDKCmdFieldC& NPNegative() { return Field(11); }
    SDKCmdFieldC& Brightness() { return Field(12); }
    SDKCmdFieldC& AEIntensity() { return Field(13); }
    SDKCmdFieldC& NumberOfPages() { return Field(14); }
    SDKCmdFieldC& Rotation() { return Field(16); }
};

}  // namespace PanelRead

class SendCDB : public SDKCmdC {
public:
    SendCDB()
        : SDKCmdC("SendCDB", {SDKCmdFieldC::Byte("OperationCode", 0x2A), SDKCmdFieldC::BitField(),
                              SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode"),
                              SDKCmdFieldC::Raw("reserved_1900", 1),
                              SDKCmdFieldC::Word("TransferIdentification"),
                              SDKCmdFieldC::Triple("TransferLength", 8), SDKCmdFieldC::BitField(),
                              SDKCmdFieldC::Bits("VenderUnique", 0xC0),
                              SDKCmdFieldC::Bits("Flag", 0x02), SDKCmdFieldC::Bits("Link", 0x01)}) {
    }
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& DataTypeCode() { return Field(3); }
    SDKCmdFieldC& TransferIdentification() { return Field(5); }
    SDKCmdFieldC& TransferLength() { return Field(6); }
};

class SendCDBData : public SDKCmdC {
public:
    SendCDBData()
        : SDKCmdC(
              "SendCDBData",
              {SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("StartKey", 0x80),
               SDKCmdFieldC::Bits("StopKey", 0x40), SDKCmdFieldC::BitField(),
               SDKCmdFieldC::Bits("AE", 0x80), SDKCmdFieldC::Bits("BorderMargin", 0x40),
               SDKCmdFieldC::Bits("BorderErase", 0x20), SDKCmdFieldC::Bits("BorderFraming", 0x10),
               SDKCmdFieldC::Bits("BorderNone", 0x08), SDKCmdFieldC::Bits("NPAuto", 0x04),
               SDKCmdFieldC::Bits("NPPositive", 0x02), SDKCmdFieldC::Bits("NPNegative", 0x01),
               SDKCmdFieldC::Byte("Brightness"), SDKCmdFieldC::Byte("AEIntensity"),
               SDKCmdFieldC::Dword("PanelCounter")}) {}
    SDKCmdFieldC& StartKey() { return Field(1); }
    SDKCmdFieldC& StopKey() { return Field(2); }
    SDKCmdFieldC& AE() { return Field(4); }
    SDKCmdFieldC& BorderMargin() { return Field(5); }
    SDKCmdFieldC& BorderErase() { return Field(6); }
    SDKCmdFieldC& BorderFraming() { return Field(7); }
    SDKCmdFieldC& BorderNone() { return Field(8); }
    SDKCmdFieldC& NPAuto() { return Field(9); }
    SDKCmdFieldC& NPPositive() { return Field(10); }
    SDKCmdFieldC& NPNegative() { return Field(11); }
    SDKCmdFieldC& Brightness() { return Field(12); }
    SDKCmdFieldC& AEIntensity() { return Field(13); }
    SDKCmdFieldC& PanelCounter() { return Field(14); }
};

// The key LOCK and UNLOCK commands and their key bits; the two declare the same layouts under
// their own names.
class KeyCommandCDB : public SDKCmdC {
public:
    KeyCommandCDB(const char* name, DWORD operationCode, const char* reserved2,
                  const char* reserved9)
        : SDKCmdC(name,
                  {SDKCmdFieldC::Byte("OperationCode", operationCode), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Raw(reserved2, 4),
                   SDKCmdFieldC::Triple("AllocationLength", 2), SDKCmdFieldC::Raw(reserved9, 1)}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& AllocationLength() { return Field(4); }
};

class LockKeyCDB : public KeyCommandCDB {
public:
    LockKeyCDB() : KeyCommandCDB("LockKeyCDB", 0xE2, "reserved_1759", "reserved_1761") {}
};

class UnlockKeyCDB : public KeyCommandCDB {
public:
    UnlockKeyCDB() : KeyCommandCDB("UnlockKeyCDB", 0xE3, "reserved_1825", "reserved_1827") {}
};

class KeyCommandData : public SDKCmdC {
public:
    explicit KeyCommandData(const char* name)
        : SDKCmdC(name,
                  {SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("StartKey", 0x80),
                   SDKCmdFieldC::Bits("StopKey", 0x40), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("AEKey", 0x80), SDKCmdFieldC::Bits("Rotation", 0x40),
                   SDKCmdFieldC::Bits("MinusKey", 0x20), SDKCmdFieldC::Bits("PlusKey", 0x10),
                   SDKCmdFieldC::Bits("BorderKey", 0x08), SDKCmdFieldC::Bits("LightenKey", 0x04),
                   SDKCmdFieldC::Bits("DarkenKey", 0x02), SDKCmdFieldC::Bits("NPKey", 0x01)}) {}
    // Sets the key bits the flags name.
    void SetKeys(DWORD flags);
};

class LockKeyCDBData : public KeyCommandData {
public:
    LockKeyCDBData() : KeyCommandData("LockKeyCDBData") {}
};

class UnlockKeyCDBData : public KeyCommandData {
public:
    UnlockKeyCDBData() : KeyCommandData("UnlockKeyCDBData") {}
};

// Every key of the panel.
inline constexpr DWORD AllPanelKeys = 0xFE0007;
