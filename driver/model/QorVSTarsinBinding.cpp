// The virtual scanner's thirteen exports, bound by name, and their forwarding operations.
#include "model/QorVSTarsinBinding.h"

#include "IsisErrorCodes.h"

// Tests every entry, so a half-finished Bind counts as unbound. An export added to the class
// belongs in this test, in Bind and in Unload alike.
bool QorVSTarsinBinding::IsBound() const {
    return m_pExecWrite != nullptr && m_pExecRead != nullptr && m_pExecNone != nullptr &&
           m_pSetSenseData != nullptr && m_pGetSenseData != nullptr &&
           m_pCreateVirtualScan != nullptr && m_pDestroyVirtualScan != nullptr &&
           m_pSetDriverInformation != nullptr && m_pSetNotifyErrorInfo != nullptr &&
           m_pSetSimulationMode != nullptr && m_pIsSimulationMode != nullptr &&
           m_pSetDriverInformationEx != nullptr && m_pRestartLLD != nullptr;
}

bool QorVSTarsinBinding::Bind() {
    // The entries are bound in this order and a missing export throws, so the bound ones are
    // always the first few: none is bound exactly when the first is not.
    if (m_pExecWrite == nullptr) {
        // This entry doubles as the mark that binding was begun, so it has to stay first. If
        // GetSenseData were missing, the four entries before it would stay set, the next Bind
        // would skip this block, and IsBound would answer false until Unload clears the mark.
        m_pExecWrite = CFilterLibrary::Bind<VSExecDataProc>("ExecWrite");
        m_pExecRead = CFilterLibrary::Bind<VSExecDataProc>("ExecRead");
        m_pExecNone = CFilterLibrary::Bind<VSExecNoneProc>("ExecNone");
        m_pSetSenseData = CFilterLibrary::Bind<VSSetSenseDataProc>("SetSenseData");
        m_pGetSenseData = CFilterLibrary::Bind<VSGetSenseDataProc>("GetSenseData");
        m_pCreateVirtualScan = CFilterLibrary::Bind<VSNoArgumentProc>("CreateVirtualScan");
        m_pDestroyVirtualScan = CFilterLibrary::Bind<VSNoArgumentProc>("DestroyVirtualScan");
        m_pSetDriverInformation = CFilterLibrary::Bind<VSInformationProc>("SetDriverInformation");
        m_pSetNotifyErrorInfo =
            CFilterLibrary::Bind<VSSetNotifyErrorInfoProc>("SetNotifyErrorInfo");
        m_pSetSimulationMode = CFilterLibrary::Bind<VSSetSimulationModeProc>("SetSimulationMode");
        m_pIsSimulationMode = CFilterLibrary::Bind<VSNoArgumentProc>("IsSimulationMode");
        m_pSetDriverInformationEx =
            CFilterLibrary::Bind<VSInformationProc>("SetDriverInformationEx");
        m_pRestartLLD = CFilterLibrary::Bind<VSNoArgumentProc>("RestartLLD");
    }
    return IsBound();
}

// The entries are cleared before the library is freed, since they would otherwise point into
// unloaded code. A later forwarding call then finds null and gives its unbound answer. Nothing
// here waits for a call already running in the library, so those must have ended first.
void QorVSTarsinBinding::Unload() {
    // Clearing m_pExecWrite is also what lets a later Bind resolve the exports again.
    m_pExecWrite = m_pExecRead = nullptr;
    m_pExecNone = nullptr;
    m_pSetSenseData = nullptr;
    m_pGetSenseData = nullptr;
    m_pCreateVirtualScan = m_pDestroyVirtualScan = m_pIsSimulationMode = m_pRestartLLD = nullptr;
    m_pSetDriverInformation = m_pSetDriverInformationEx = nullptr;
    m_pSetNotifyErrorInfo = nullptr;
    m_pSetSimulationMode = nullptr;
    Free();
}

// An unbound command answers an error and not 0, because CheckExecResult takes 0 as success and a
// command that was never sent would pass as done.
int QorVSTarsinBinding::ExecWrite(BYTE* commandBlock, BYTE* data, DWORD length) const {
    return m_pExecWrite != nullptr ? m_pExecWrite(commandBlock, data, length)
                                   : static_cast<int>(PIX_ERR_UNKNOWN);
}

int QorVSTarsinBinding::ExecRead(BYTE* commandBlock, BYTE* data, DWORD length) const {
    return m_pExecRead != nullptr ? m_pExecRead(commandBlock, data, length)
                                  : static_cast<int>(PIX_ERR_UNKNOWN);
}

int QorVSTarsinBinding::ExecNone(BYTE* commandBlock, DWORD commandLength) const {
    return m_pExecNone != nullptr ? m_pExecNone(commandBlock, commandLength)
                                  : static_cast<int>(PIX_ERR_UNKNOWN);
}

int QorVSTarsinBinding::SetSenseData(const BYTE* data, DWORD length) const {
    return m_pSetSenseData != nullptr ? m_pSetSenseData(data, length) : 0;
}

// When unbound the buffer is left untouched, so the caller must not take its contents for sense
// data on an answer of 0.
int QorVSTarsinBinding::GetSenseData(BYTE* buffer, DWORD length) const {
    return m_pGetSenseData != nullptr ? m_pGetSenseData(buffer, length) : 0;
}

// An answer of 0 may come from the library or from a missing entry; IsBound tells the two apart.
int QorVSTarsinBinding::CreateVirtualScan() const {
    return m_pCreateVirtualScan != nullptr ? m_pCreateVirtualScan() : 0;
}

int QorVSTarsinBinding::DestroyVirtualScan() const {
    return m_pDestroyVirtualScan != nullptr ? m_pDestroyVirtualScan() : 0;
}

int QorVSTarsinBinding::SetDriverInformation(const VSInformation* information) const {
    // Either null ends the call here, so the library is not entered with a null record.
    if (m_pSetDriverInformation == nullptr || information == nullptr)
        return 0;
    return m_pSetDriverInformation(information);
}

// With no result to return, an unbound entry drops the request silently. The callback and context
// are handed on unchecked, null included.
void QorVSTarsinBinding::SetNotifyErrorInfo(VSNotifyErrorCallback callback, void* context) const {
    if (m_pSetNotifyErrorInfo != nullptr)
        m_pSetNotifyErrorInfo(callback, context);
}

void QorVSTarsinBinding::SetSimulationMode(int mode) const {
    if (m_pSetSimulationMode != nullptr)
        m_pSetSimulationMode(mode);
}

// Answers 0 while unbound, even after a SetSimulationMode call, which is dropped in that state.
int QorVSTarsinBinding::IsSimulationMode() const {
    return m_pIsSimulationMode != nullptr ? m_pIsSimulationMode() : 0;
}

// Takes the same record type as SetDriverInformation but goes to an export of its own, under the
// same two null tests.
int QorVSTarsinBinding::SetDriverInformationEx(const VSInformation* information) const {
    if (m_pSetDriverInformationEx == nullptr || information == nullptr)
        return 0;
    return m_pSetDriverInformationEx(information);
}

// This entry is bound last, so after a Bind stopped by a missing export it is still null and the
// call does nothing.
int QorVSTarsinBinding::RestartLLD() const {
    return m_pRestartLLD != nullptr ? m_pRestartLLD() : 0;
}
