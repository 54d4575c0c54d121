// The packing fix-up layer of the scan queue: line-planar colour (each line's red, green and
// blue sample lines one after another) becomes pixel order, and the alignment pad bytes at the
// end of each line are removed. Pad removal works in place in each data message; plane packing
// makes new data messages of whole lines, at most 65,536 bytes each.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "fixup/transforms/FixUpPadRemoval.h"
#include "fixup/transforms/FixUpPlanePacking.h"
#include "fixup/transforms/FixUpDataMessages.h"
#include "fixup/SDKFixPhotometricQueueC.h"
#include "IsisTagNumbers.h"

class SDKFixPackQueueC : public SDKFixPhotometricQueueC {
public:
    // The input line alignment in bytes, sent with every page and consumed here.
    static constexpr WORD LineAlignmentTag = IsisTag::LineAlignment;
    // The kit's PlanarConfiguration value for line-planar colour.
    static constexpr LONG LinePlanar = 5000;

    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    // Failed: the window's line cannot be counted; its error stands for its data and its end.
    enum class Mode { None, PlanePacking, PadRemoval, Failed };

    SDKMsgC* Process(std::unique_ptr<SDKMsgC> message);
    bool TakeTag(WORD tag, LONG value);
    void StartWindowData();
    void ChooseMode();
    void FailWindow(LONG code);
    void PackData(const BYTE* data, DWORD size);
    // Moves whole lines of packed data into data messages; `all` also moves the last ones.
    void QueuePacked(bool all);
    void DropWindow();

    std::deque<std::unique_ptr<SDKMsgC>> m_output;
    bool m_newWindow = false;
    Mode m_mode = Mode::None;
    FixUpPadRemoval m_padRemoval;
    FixUpPlanePacking m_planePacking;
    std::vector<BYTE> m_packed;
    FixUpImageFormat m_format;
    LONG m_lineAlignment = 1;
};
