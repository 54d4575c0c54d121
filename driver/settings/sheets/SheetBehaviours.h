// The behaviours of the sheet counters, the feeder's alignment and the orientations: the
// driver's own counts of scanned pages and fed sheets (kept in one atomic value each, which the
// scan thread adds to while the application reads or sets it), the model's fixed feeder
// alignment, whether the back of a duplex sheet turns the other way, and the maker's view of
// the scan orientation, stored in DataOrientation.
#pragma once

#include <windows.h>

#include <atomic>

#include "settings/paper/PaperPathRules.h"
#include "settings/sheets/PreferenceClearingC.h"

// The common part of the two counters: the count is the one atomic value, whatever element.
template <size_t Position, LONG TwainNumber>
class PageCounterC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    LONG GetTwainInfo() override { return TwainNumber; }
    // Adds to the count in one step (the scan thread's count of a page); the new count, which
    // stays within the tag's range.
    LONG AddCount(LONG amount);

private:
    std::atomic<LONG> m_lValue{0};
};

class TagScannedPageCountC : public PageCounterC<99, 0x8035> {};
class TagFeedCountC : public PageCounterC<100, 0x8036> {};

class FeederAlignmentC : public PaperBehaviourC<101, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    LONG GetTwainInfo() override { return 0x1102D; }
};

class DuplexOrientationC : public PreferenceClearingC<102> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetTwainInfo() override { return 0x803D; }
};

class QorScanOrientationC : public PaperBehaviourC<103, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    SDKLongC GetDisabledValue() override;
    // The code of DataOrientation: 1 0 degrees, 2 90, 3 180, 4 270.
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

namespace Orientation {
// DataOrientation 4 gives the code 2, 3 gives 3, 2 gives 4, anything else 1; and back.
LONG CodeOfDataOrientation(LONG dataOrientation);
LONG DataOrientationOfCode(LONG code);
}  // namespace Orientation
