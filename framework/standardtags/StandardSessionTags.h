// Standard tags of the driver's identity and of the application's session with it: the
// device-selection caption, the feeder and page-count facts, the no-page time-out, the buffer
// size, the application's yield call-back, whether the extended and "more settings" dialogs
// exist, and the scanner's model name.
#pragma once

#include <atomic>

#include "driverbase/SDKPointerValueC.h"
#include "standardtags/SDKStandardTagC.h"

// "Select Device", translated on this tag's first choice and kept from then on.
class SDKTagConfigurationsC : public SDKStandardTagC<SDKTagAsciiC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0600; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;

private:
    SDKAsciiChoiceItemC m_Item;
    bool m_bItemBuilt = false;
};

// The feeder facts of the model (capability key 11100).
class SDKTagFeederC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0503; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;

private:
    SDKLongC m_Value;
};

// The largest page count of the model (capability key 11101).
class SDKTagMaxPagesC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0504; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;

private:
    SDKLongC m_Value;
};

// How old (in milliseconds) a no-page error may be before the application's thread ignores it.
class SDKTagNopageTimeoutC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x14F1; }
    SDKChoicePtrC GetChoice() override;
};

class SDKTagBufsizeC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0507; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
};

// The TWAIN bridge's yield call-back (0x0880), which the driver calls while it waits for the
// operator at the scanner. It is an address: the tag keeps the whole pointer-sized value, and a
// 32-bit write of another value makes it the address. Set on the application's thread and read
// by the waiting scan thread: the value is atomic.
class SDKTagTwainYieldProcC : public SDKStandardTagC<SDKTagLongC>, public SDKPointerValueC {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0880; }
    bool IsSaveable() override { return false; }
    void SetLong(LONG element, LONG value) override;
    LONG_PTR GetPointerValue() override { return m_lPointer.load(); }
    void SetPointerValue(LONG_PTR value) override;

private:
    std::atomic<LONG_PTR> m_lPointer{0};
};

// The application's yield call-back, called while the application's thread waits for pages.
// It is an address: the tag keeps the whole pointer-sized value.
class SDKTagYieldProcC : public SDKStandardTagC<SDKTagLongC>, public SDKPointerValueC {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0513; }
    bool IsSaveable() override { return false; }
    // A 32-bit write of another value makes it the call-back's address.
    void SetLong(LONG element, LONG value) override;
    LONG_PTR GetPointerValue() override { return m_lPointer; }
    void SetPointerValue(LONG_PTR value) override;

private:
    void HandToDriver();

    LONG_PTR m_lPointer = 0;
};

// 1 when the driver module holds the extended dialog, else 0.
class SDKTagExtendedDialogC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    void Initialize() override;
    WORD GetTagID() override { return 0x0690; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override { return OneValue(m_lDialogAvailable); }

private:
    LONG m_lDialogAvailable = 0;
};

// 1 when the driver names a "more settings" dialog, else 0.
class SDKTagMoreSettingsC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    void Initialize() override;
    WORD GetTagID() override { return 0x0512; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override { return OneValue(m_lDialogAvailable); }

private:
    LONG m_lDialogAvailable = 0;
};

// The model name the device list matches devices against.
class SDKTagScannerIDC : public SDKStandardTagC<SDKTagAsciiC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x050A; }
    bool IsSaveable() override { return false; }
};
