// The nesting of the ISIS chain's links for stacks, pages and zones: a start hands the next
// module a record to fill with its own link one level down, an end steps back up. The levels
// are bounded by the driver's link table; a start beyond it is refused rather than written past
// the table's end.
#include "IsisDefinitions.h"
#include "driverbase/SDKDriverBaseC.h"
#include "debuglog/SDKDebugLogC.h"

namespace {
// A start message plus this is the matching start of the driver's own chain head.
constexpr WORD ChainStartOffset = 0x10;
}  // namespace

LONG SDKDriverBaseC::NewStackPageZone(PIXHANDLE, WORD message, LONG_PTR parameter1,
                                      LONG_PTR parameter2) {
    auto* record = reinterpret_cast<IsisModuleLink*>(parameter2);
    if (m_Session.m_pHandleBlock == nullptr || record == nullptr) {
        throw PIX_ERR_PARAM;
    }
    *record =
        IsisModuleLink{m_Session.m_pHandleBlock->chainEntry, m_Session.m_pHandleBlock->openerWord1,
                       m_Session.m_pHandleBlock->self, m_Session.m_pHandleBlock->openerWord3};
    LONG result = 0;
    if (m_Session.m_pHandleBlock->chainEntry != nullptr) {
        result = m_Session.m_pHandleBlock->chainEntry(
            m_Session.m_pHandleBlock->self, static_cast<DWORD>(message + ChainStartOffset), 0, 0);
    }
    const IsisModuleLink& current = CurrentLink();
    if (result < 0 || current.moduleHandle == nullptr) {
        return result;
    }
    if (m_Session.m_lCurrentLink + 1 >= ModuleLinkCount) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "New Stack/Page/Zone nested too deep; refused\n");
        throw PIX_ERR_SOFTWARE;
    }
    IsisModuleLink* nextRecord = &m_Session.m_ModuleLinks[m_Session.m_lCurrentLink + 1];
    result = current.messageFunction != nullptr
                 ? current.messageFunction(current.moduleHandle, message, parameter1,
                                           reinterpret_cast<LONG_PTR>(nextRecord))
                 : 0;
    if (result >= 0) {
        ++m_Session.m_lCurrentLink;
    }
    return result;
}

LONG SDKDriverBaseC::EndStackPageZone(PIXHANDLE, WORD message, LONG_PTR parameter1,
                                      LONG_PTR parameter2) {
    const SDKAppPageC::ScanStateValue state = m_Session.m_AppPage.ScanState();
    if (state == SDKAppPageC::ScanTags || state == SDKAppPageC::ScanData) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG,
                      "End Stack/Page/Zone called prematurely; cancelling scan\n");
        m_Session.m_AppPage.ScanAheadClearInternal();
    }
    IsisModuleLink& current = CurrentLink();
    if (current.moduleHandle != nullptr) {
        if (current.messageFunction != nullptr) {
            current.messageFunction(current.moduleHandle, message, parameter1, parameter2);
        }
        if (m_Session.m_lCurrentLink > 0) {
            current.moduleHandle = nullptr;
        }
    }
    if (m_Session.m_lCurrentLink > 0) {
        --m_Session.m_lCurrentLink;
    }
    if (message == PIX_DRV_ESTACK) {
        m_Session.m_AppPage.EndStack();
    }
    return 0;
}
