// The root of every setting tag. It fixes the virtual operations through which the tag
// messages, the dialogs, the settings files and the scan code reach a tag, gives each one a kit
// default, and holds what does not depend on the value type: the owning driver, the index tags
// that give the tag one value set per index combination (per window, per settings area), and
// the scan thread's value cache.
//
// Defaults that a concrete tag class must replace log a "bad; called" line and answer a
// harmless value. Value storage, the scan thread's working copy and saved values belong to the
// typed tags (SDKTagC and its three kinds).
//
// The Window tag (1690) selects front windows with positive values, back windows with negative
// ones and both sides with 0. A per-window tag at both sides reads the front and writes both
// sides; a tag without per-window values is locked while one side is addressed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tags/values/SDKChoicePtrC.h"
#include "tags/values/SDKRatC.h"
#include "tags/SDKTagIndexC.h"
#include "IsisTagNumbers.h"

class SDKDriverBaseC;

// Value types a tag reports (TIFF field types).
constexpr LONG SDKTagTypeAscii = 2;
constexpr LONG SDKTagTypeShort = 3;
constexpr LONG SDKTagTypeLong = 4;
constexpr LONG SDKTagTypeRational = 5;

// A control colour that leaves the control's own colour.
constexpr DWORD SDKControlOwnColor = 0xFF010101;

// The ISIS number of the Window tag.
constexpr WORD SDKWindowTagId = IsisTag::Window;

class SDKTagBaseC {
public:
    SDKTagBaseC() = default;
    explicit SDKTagBaseC(SDKDriverBaseC* driver) : m_pDriver(driver) {}
    SDKTagBaseC(const SDKTagBaseC&) = delete;
    SDKTagBaseC& operator=(const SDKTagBaseC&) = delete;

    // Virtual operations, in their fixed order. An element is an element number within the
    // current value set.
    virtual ~SDKTagBaseC() = default;
    virtual void Initialize();
    virtual void CreateCopy();
    virtual void DeleteCopy();
    virtual LONG GetType();
    // The ISIS tag number; 0 for a tag reached by its name only.
    virtual WORD GetTagID();
    virtual LONG GetShortTagID();
    virtual bool IsSaveable();
    virtual bool IsSticky();
    virtual bool IsEnabled();
    virtual bool IsCacheable();
    virtual bool IsVisible();
    virtual bool IsBothSides();
    virtual bool IsLocked();
    virtual SDKChoicePtrC GetChoice();
    virtual SDKChoicePtrC GetDisabledChoice();
    virtual LONG GetLong(LONG element);
    virtual void SetLong(LONG element, LONG value);
    // `driverRead` true: the read is the device layer's own and skips the scan-thread path.
    virtual LONG GetLongCheck(LONG element, bool driverRead);
    virtual void SetLongCheck(LONG element, LONG value);
    virtual LONG GetDisabledLong();
    virtual LONG GetLongDefault(LONG element);
    virtual void UserSetLong(LONG element, LONG value);
    virtual LONG UserGetLong(LONG element);
    virtual LONG DriverGetLong(LONG element);
    virtual const char* GetAscii();
    virtual void SetAscii(const char* text);
    virtual const char* GetAsciiCheck(bool driverRead);
    virtual void SetAsciiCheck(const char* text);
    virtual const char* GetDisabledAscii();
    // Copies the default text into `buffer`, cut to `size` (low 16 bits) with its terminator.
    virtual void GetAsciiDefault(LONG size, char* buffer);
    virtual void UserSetAscii(const char* text);
    virtual const char* UserGetAscii();
    virtual const char* DriverGetAscii();
    virtual SDKRatC GetRational(LONG element);
    virtual void SetRational(LONG element, const SDKRatC& value);
    virtual SDKRatC GetRationalCheck(LONG element, bool driverRead);
    virtual void SetRationalCheck(LONG element, const SDKRatC& value);
    virtual SDKRatC GetDisabledRational();
    virtual SDKRatC GetRationalDefault(LONG element);
    virtual void UserSetRational(LONG element, const SDKRatC& value);
    virtual SDKRatC UserGetRational(LONG element);
    virtual SDKRatC DriverGetRational(LONG element);
    // The default of the current value set.
    virtual void SetDefaultOne();
    // The default of every value set, under the driver's bulk-setting flag.
    virtual void SetDefault();
    virtual LONG GetDefaultLength();
    virtual const char* GetName();
    // The texts of values as the dialogs show them. A non-zero mask picks the bit field of a
    // LONG value (shifted down to bit 0). A text stays valid until the tag's next text of the
    // same operation.
    virtual const char* GetValueText(LONG element, LONG mask);
    virtual const char* GetChoiceText(LONG entry, LONG mask);
    virtual void SetValueText(const char* text, LONG element);
    // Accepts an entry's display text or a plain value; a text that is neither fails with
    // PIX_ERR_PARAM and changes nothing.
    virtual void SetValueTextEx(LONG mask, const char* text, LONG element);
    virtual LONG GetTwainInfo();
    virtual void SaveValue();
    virtual void RestoreValue();
    virtual void FlushValue();
    virtual LONG GetLength();
    virtual void SetLength(LONG count);
    // The names of the index tags, in order (the first varies fastest); null and 0 for none.
    // The names are looked up in the driver's tag list when the tag is set up.
    virtual const char* const* GetIndexTags(LONG* count);
    // The number of the value set that the index tags' current values select.
    virtual LONG GetVersionIndex();
    virtual DWORD GetTextColor();
    virtual DWORD GetBackColor();
    virtual LONG GetLinkedControlID(LONG position);
    virtual void SetDialogWindow(HWND window);
    virtual bool NeedsRefresh();

    SDKDriverBaseC* GetDriver() const { return m_pDriver; }
    void SetDriver(SDKDriverBaseC* driver) { m_pDriver = driver; }
    // SetLong (or SetRational) of every element of the current value set; returns the count.
    LONG SetLongAll(LONG value);
    LONG SetRationalAll(const SDKRatC& value);

    // The index table that set-up built.
    LONG GetIndexTagCount() const { return static_cast<LONG>(m_IndexTable.size()); }
    const SDKTagIndexC& GetIndexEntry(LONG position) const;
    // Number of value sets: the product of the index tags' ranges.
    LONG GetIndexMax() const { return m_iIndexMax; }
    // One of the index tags is the Window tag.
    bool IsPerWindow() const { return m_bPerWindow; }

    // The scan thread's value cache, switched for all tags by the driver.
    void SetValueCacheOn(bool on);
    void InvalidateValueCache() { m_bCacheValid = false; }
    bool IsValueCacheOn() const { return m_bCacheOn; }

protected:
    // Looks the index tags up and sizes the value sets (the first step of a typed Initialize).
    void BuildIndexTable();
    // The value the cache holds for this page, fetched with DriverGetLong the first time.
    LONG CachedDriverLong(LONG element);
    // What the tag reads of its driver's state; without a driver every answer is false or null.
    bool IsBulkSettingOn() const;
    bool IsOnScanThread() const;
    bool UsesWorkingCopy() const;
    SDKTagBaseC* DriverWindowTag() const;
    // Logs the default's "bad; called" line.
    static void ReportBadCall(const char* text);

    // The texts the tag hands out live in the tag, one per kind, each valid until the tag's
    // next text of that kind: no text buffer is shared between tags or threads.
    enum class TextKind { Value, Choice, Shown, Count };
    const char* KeepText(TextKind kind, std::string text);
    // The English text as the driver's localisation file words it (the text itself without).
    std::string Translate(const char* english) const;
    const char* KeepTranslation(TextKind kind, const char* english) {
        return KeepText(kind, Translate(english));
    }

private:
    // Steps of SetValueTextEx: an entry whose display text is `text`, a number found by its
    // position or display text, and storing entry `entry` of the choice.
    bool SetFromEntryText(SDKChoiceBaseC& choice, const char* text, LONG element);
    bool SetFromNumberText(SDKChoiceBaseC& choice, const char* text, LONG element);
    void SetFromEntry(SDKChoiceBaseC& choice, LONG entry, LONG element);

    LONG m_iIndexMax = 1;
    bool m_bPerWindow = false;
    SDKDriverBaseC* m_pDriver = nullptr;
    std::vector<SDKTagIndexC> m_IndexTable;
    LONG m_lCachedValue = 0;
    bool m_bCacheValid = false;
    bool m_bCacheOn = false;
    std::string m_Texts[static_cast<int>(TextKind::Count)];
};
