// The binding of the virtual scanner QorVSTarsin.dll: loaded by its full path, its thirteen
// exports bound by name, all at once. A member of the model's driver object: the library stays
// loaded until the driver object goes (the base class frees it).
//
// Writers: the model's open of the virtual scanner (under its open lock). Readers: the commands
// on any thread, after the open flag says the virtual scanner is open (which orders the reads
// after the writes); the entries do not change once bound.
#pragma once

#include <windows.h>

#include "QorVSTarsin.h"
#include "imaging/wrappers/CFilterLibrary.h"

class QorVSTarsinBinding : public CFilterLibrary {
public:
    QorVSTarsinBinding() = default;
    ~QorVSTarsinBinding() override = default;

    LPCSTR GetLibraryName() const override { return "QorVSTarsin.dll"; }
    // When no entry is bound yet, binds all thirteen by name (a missing export throws -4703
    // after the message box, leaving the entries before it bound); true when all are bound. A
    // binding left half-bound by a missing export resolves nothing more and answers false.
    bool Bind();
    bool IsBound() const;
    // Forgets every entry and unloads the library (the library's detach).
    void Unload();

    // One forwarding operation per export; an unbound entry answers -4523 for the three
    // commands and 0 (nothing done) for the others. A null record is 0 without a call.
    int ExecWrite(BYTE* commandBlock, BYTE* data, DWORD length) const;
    int ExecRead(BYTE* commandBlock, BYTE* data, DWORD length) const;
    int ExecNone(BYTE* commandBlock, DWORD commandLength) const;
    int SetSenseData(const BYTE* data, DWORD length) const;
    int GetSenseData(BYTE* buffer, DWORD length) const;
    int CreateVirtualScan() const;
    int DestroyVirtualScan() const;
    int SetDriverInformation(const VSInformation* information) const;
    void SetNotifyErrorInfo(VSNotifyErrorCallback callback, void* context) const;
    void SetSimulationMode(int mode) const;
    int IsSimulationMode() const;
    int SetDriverInformationEx(const VSInformation* information) const;
    int RestartLLD() const;

private:
    VSExecDataProc m_pExecWrite = nullptr;
    VSExecDataProc m_pExecRead = nullptr;
    VSExecNoneProc m_pExecNone = nullptr;
    VSSetSenseDataProc m_pSetSenseData = nullptr;
    VSGetSenseDataProc m_pGetSenseData = nullptr;
    VSNoArgumentProc m_pCreateVirtualScan = nullptr;
    VSNoArgumentProc m_pDestroyVirtualScan = nullptr;
    VSInformationProc m_pSetDriverInformation = nullptr;
    VSSetNotifyErrorInfoProc m_pSetNotifyErrorInfo = nullptr;
    VSSetSimulationModeProc m_pSetSimulationMode = nullptr;
    VSNoArgumentProc m_pIsSimulationMode = nullptr;
    VSInformationProc m_pSetDriverInformationEx = nullptr;
    VSNoArgumentProc m_pRestartLLD = nullptr;
};
