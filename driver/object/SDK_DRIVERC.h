// The maker's model-independent driver class. It holds the driver's 278 settings as tag
// members, built before any other member in the order of the member table and registered with
// the driver base's tag list in that order, and destroyed in the reverse order. It adds the
// operations that reach a setting across the scan windows (the window-wide setters, the window
// swap, the brightness copies between the side tags and the windows) and the maker's tag names.
//
// The model class derives from it and gives the capability table; the driver's opening, start
// and end come with it.
#pragma once

#include <windows.h>

#include "driverbase/SDKDriverBaseC.h"
#include "logs/QorLogC.h"
#include "settings/DriverTagMembers.h"
#include "settings/PanelTimer.h"

class QorPanelC;
class TagValueListC;

// One optional capability of a model: whether it is offered, its range, default and the value
// a disabled setting reports.
struct RangeCapability {
    bool bOffered = false;
    LONG lMin = 0;
    LONG lMax = 0;
    LONG lDefault = 0;
    LONG lDisabled = 0;
};

class SDK_DRIVERC : public SDKDriverBaseC {
public:
    // Modes of the window-wide setters.
    static constexpr LONG AllWindows = 0;
    static constexpr LONG FrontWindows = 1;
    static constexpr LONG BackWindows = 2;

    SDK_DRIVERC();
    ~SDK_DRIVERC() override;

    // Operations the maker's class adds after those of the driver base, in this order.
    // The front and the back window that the current Window value stands for (1 and -1 for
    // Window 0, else |Window| and -|Window|); 0 for a tag that is not window-indexed.
    virtual LONG GetFrontWindowIndex(SDKTagBaseC* tag);
    virtual LONG GetBackWindowIndex(SDKTagBaseC* tag);
    // The name of a tag number: the maker's name table, else the log library's constant name.
    // With a null buffer, the length of the table's name plus 1; else the name cut to
    // `size` - 1 characters and terminated (nothing written when `size` is 0), and the number
    // of characters copied. Without a name in the table or a log library: -1, the buffer
    // untouched.
    virtual int GetTagName(LONG number, char* buffer, LONG size, LONG extra);
    // Exchanges the values of every window-indexed tag between windows `first` and `second`;
    // nothing while each side has one window. A window the Window tag does not offer fails
    // with PIX_ERR_PARAM before anything changes. Window and the bulk-setting flag are as
    // before afterwards, also when a tag fails. Answers 0.
    virtual LONG SwapWindows(LONG first, LONG second);

    // The window-wide setters. A tag that is window-indexed, set while Window is 0, takes the
    // value in every window of the mode (after one set at Window 0, which writes windows 1 and
    // -1); otherwise the set applies once, to the tag or its current window. The first three
    // store through the checked setters, the User forms through the behaviour's own setters.
    // Window is 0 again afterwards, also when a set fails.
    void SetLongAllWindows(SDKTagBaseC* tag, LONG element, LONG value, LONG mode);
    void UserSetLongAllWindows(SDKTagBaseC* tag, LONG element, LONG value, LONG mode);
    void SetRationalAllWindows(SDKTagBaseC* tag, LONG element, const SDKRatC& value, LONG mode);
    void UserSetRationalAllWindows(SDKTagBaseC* tag, LONG element, const SDKRatC& value, LONG mode);
    void SetAsciiAllWindows(SDKTagBaseC* tag, const char* text, LONG mode);
    void UserSetAsciiAllWindows(SDKTagBaseC* tag, const char* text, LONG mode);

    // The tag values of the swap: every registered tag (or only the window-indexed ones) read
    // at the current Window into the list, the list written back at the current Window, the
    // list written to the driver log (only while the log is on). Each answers its count.
    LONG CaptureTagValues(TagValueListC& list, bool onlyWindowIndexed);
    LONG ApplyTagValues(TagValueListC& list, bool onlyWindowIndexed);
    LONG DumpTagValues(TagValueListC& list);
    // The window-indexed tags (only those with an ISIS number when asked) in registration
    // order, stored into `tags` when it is not null; their count.
    LONG CollectWindowIndexedTags(SDKTagBaseC** tags, bool onlyNumbered);
    // The user's front and back brightness and the user contrast into every window (back
    // windows take the back values while the back brightness is switched on); Window is as
    // before afterwards, also when a set fails.
    void ApplyFrontBackBrightness();
    // The manual brightness and contrast stored for the first front window (for the only window
    // while the model has neither back settings nor several windows) into the user's front
    // brightness and the user contrast.
    void CopyWindowBrightnessToFront();

    // The model scans with more than one front or back window.
    bool IsMultiWindow() const { return m_nWindowCountFrontMax > 1 || m_nWindowCountBackMax > 1; }
    // A long value of the model's capability table, or `defaultValue`.
    LONG GetPropertyLong(LONG key, LONG defaultValue);

    // The tag members, first among the members, in the order of the member table.
#define TOVEX_DRIVER_MEMBER_FIELD(Position, Name, ...) Name##TagC Name{this};
    TOVEX_DRIVER_MEMBERS(TOVEX_DRIVER_MEMBER_FIELD)
#undef TOVEX_DRIVER_MEMBER_FIELD

    // The most front and back windows the device allows (at least 1): the bounds of the
    // window-wide setters and of the Window choice.
    LONG m_nWindowCountFrontMax = 1;
    LONG m_nWindowCountBackMax = 1;
    // The scan panel, null while the driver shows none; not owned.
    QorPanelC* m_pQorPanel = nullptr;
    // Automatic-exposure adjustment; not offered by the common driver.
    RangeCapability m_AEAdjustment;
    // The model keeps separate back-side brightness and contrast.
    bool m_bBrightnessBackSupported = false;
    bool m_bContrastBackSupported = false;
    // The manual-feed panel wait.
    PanelTimer m_ManualFeedPanelWait;
    // The log library's binding: constant names and the library's log.
    QorLogC m_QorLog;

private:
    // Runs `apply` for the window-wide rule of the setters; see SetLongAllWindows.
    template <class Apply>
    void ForEachWindowOf(SDKTagBaseC* tag, LONG mode, Apply apply);
};
