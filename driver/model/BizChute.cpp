// The Tovex's business-card chute: while the chute is open the page size is a small one (the
// business card unless a small size is chosen already), and once it closes a small size gives
// way to the default page size. Beside it the start-page panel read, which runs the chute check
// and keeps the panel's state, and the scan panel's poll request.
#include <atomic>
#include <string>
#include <vector>

#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "runtime/IsisRuntime.h"
#include "runtime/SDKDriverContextGuardC.h"

namespace {

constexpr LONG BizChuteOpenStatus = 2;
constexpr LONG BizChuteClosedStatus = 3;
// FeederFlatbed: the flatbed alone keeps its page size when the chute closes.
constexpr LONG FlatbedOnly = 16;
// The most small sizes the check collects.
constexpr size_t MaximumSmallSizes = 100;

// The start-page panel read runs on one thread at a time in the process; another that comes
// meanwhile skips it.
std::atomic<bool> g_bInScanReadPanel{false};

}  // namespace

std::vector<std::string> SDK_VobC::SmallPageSizes() {
    const SDKRatC widest(550, 254);
    const SDKRatC longest(910, 254);
    std::vector<std::string> names;
    // The list is built by its first request.
    PageSize.GetChoice();
    for (LONG position = 0; position < PageSize.GetCount() && names.size() < MaximumSmallSizes;
         ++position) {
        const char* name = PageSize.GetEntryName(position);
        if (name != nullptr && PageSize.GetEntryWidth(position) <= widest &&
            PageSize.GetEntryLength(position) <= longest)
            names.emplace_back(name);
    }
    return names;
}

void SDK_VobC::CheckBizChute() {
    WriteDriverLog("SDK_VobC::CheckBizChute() START");
    SDKDriverContextGuardC guard(this);
    if (m_Caps.m_bAutoSizeUnsupported) {
        WriteDriverLog("SDK_VobC::CheckBizChute() END (app does not support autosize.)");
        return;
    }
    const bool open = CheckBizChuteOpened();
    m_Vob.m_bBizChuteOpen = open;
    const bool autoSize = TagAutoSize.GetLong(0) == 1;
    const bool keepsSize = autoSize || (!open && FeederFlatbed.GetLong(0) == FlatbedOnly);
    if (!keepsSize) {
        const std::vector<std::string> small = SmallPageSizes();
        const char* current = PageSize.GetAscii();
        const std::string text = IsisRuntime::Translate(current != nullptr ? current : "");
        bool isSmall = false;
        for (const std::string& name : small)
            isSmall = isSmall || name == text;
        if (open && !isSmall)
            PageSize.SetBusinessCardSize();
        else if (!open && isSmall)
            PageSize.SetToDefaultPageSize();
    }
    BizChuteStatus.SetLong(0, open ? BizChuteOpenStatus : BizChuteClosedStatus);
    WriteDriverLog("SDK_VobC::CheckBizChute() END");
}

void SDK_VobC::BeforePageSizeRequest() {
    // Before the start the chute is not read (it would read as closed): the size stands.
    if (!IsStarted())
        return;
    // The request answers the page size as it stands when the chute cannot be read.
    try {
        CheckBizChute();
    } catch (LONG code) {
        DriverLogPrintf("BeforePageSizeRequest: the chute was not read (%d)",
                        static_cast<int>(code));
    }
}

void SDK_VobC::OnBasicTabExit(LONG) {
    BizChuteStatus.SetLong(0, CheckBizChuteOpened() ? BizChuteOpenStatus : BizChuteClosedStatus);
}

void SDK_VobC::ScanReadPanel() {
    if (!IsStarted() || !IsDevicePrepared())
        return;
    WriteDriverLog("ScanReadPanel Start");
    _ScanReadPanel();
    CheckBizChute();
    if (IsSimulated()) {
        CSectionLock hold(&m_SaveRestore.m_csSaveRestore);
        m_Vob.m_PanelInfo = {};
    } else if (!g_bInScanReadPanel.exchange(true)) {
        try {
            CSectionLock hold(&m_SaveRestore.m_csSaveRestore);
            PanelReadRecord record{};
            GetReadPanel(&record);
            m_Vob.m_PanelInfo = record;
            NotSeparateButton.SetLong(0, record.MFKey != 0 ? 1 : 0);
        } catch (LONG code) {
            DriverLogPrintf("ScanReadPanel Error End (%d)", static_cast<int>(code));
        }
        g_bInScanReadPanel = false;
    }
    WriteDriverLog("ScanReadPanel End");
}

void SDK_VobC::PollScannerPanel() {
    // The driver's dialogs read the panel themselves while one is shown.
    if (DialogWindow() == nullptr)
        ScanReadPanel();
}
