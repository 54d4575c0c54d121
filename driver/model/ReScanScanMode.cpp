// The Tovex's DEFINE SCAN MODE before a re-scan of one side at settings of its own: the scan-mode
// page 0x32 and the add-on page 0x30 while the scan parameters are not set yet, and always the
// drop-out page 0x36. Unlike the page scan's form it carries no separation, colour enhancement
// or further add-on functions, and it leaves the colour tables to the page scan.
#include "capabilities/SDKCapabilitiesC.h"
#include "commands/ScanStart.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "model/ScanModePages.h"
#include "scanflow/ReScanCommands.h"

LONG SDK_VobC::ReScanDefineScanMode(bool batch) {
    WriteDriverLog("ReScanDefineScanMode Start");
    const ScannerStateFlags& state = m_Commands.m_ScannerState;
    const bool parameterSet = state.IsSet(ScannerStateMask::ParameterSet);
    const bool duplex = m_Scan.m_bDuplex;
    const bool front = m_ScanSupport.m_bQor_Front;
    DefineScanModeCDB cdb;
    if (!parameterSet) {
        VobCommands::DefineScanModeData mode;
        const bool sizeKnown = m_Commands.m_SideScanArea[front ? 0 : 1].bSizeDetected;
        mode.AUTO_SIZE().SetBits(TagAutoSize.GetLong(0) != 0 && !sizeKnown ? 1u : 0u);
        mode.Platen().SetBits(DocumentPlace.GetLong(0) == 1 ? 1u : 0u);
        mode.MF().SetBits(ManualFeedEx.GetLong(0) == 1 ? 1u : 0u);
        mode.BATCH().SetBits(batch ? 1u : 0u);
        LONG documents = static_cast<WORD>(m_ScanFlow.m_lPagesAhead.load());
        if (TagPreScan.GetLong(0) != 0) {
            mode.BATCH().SetBits(0);
            documents = 1;
        } else {
            documents = ImagesToSheets(documents, duplex);
        }
        m_Commands.m_wBatchDocuments = static_cast<WORD>(documents);
        mode.MaximumNumberOfDocumentsInBatchMode().SetWord(m_Commands.m_wBatchDocuments);
        mode.ScanSide().SetByte(duplex ? 2u : 0u);
        m_Commands.m_bBatchMode = mode.BATCH().GetBits() != 0;
        ExecuteWriteData(&cdb, &mode, 0);
    }

    VobCommands::DefineScanModeDataDropOut dropOut;
    dropOut.Renewal().SetBits(state.bScan ? 1u : 0u);
    dropOut.EdgeEmphasisIntensity().SetByte(static_cast<DWORD>(EdgeEmphasisIntensity.GetLong(0)));
    dropOut.AEIntensity().SetByte(static_cast<DWORD>(FilterAscBrightness.GetLong(0)));
    if (!IsImageType(SDKImageColour)) {
        dropOut.FrontDropOutColor().SetByte(static_cast<DWORD>(DropOutFront.GetLong(0)));
        dropOut.BackDropOutColor().SetByte(static_cast<DWORD>(DropOutBack.GetLong(0)));
        dropOut.FrontEmphasisColor().SetByte(static_cast<DWORD>(ColorEmphasisFront.GetLong(0)));
        dropOut.BackEmphasisColor().SetByte(static_cast<DWORD>(ColorEmphasisBack.GetLong(0)));
    }
    ExecuteWriteData(&cdb, &dropOut, 0);

    if (!parameterSet) {
        VobCommands::DefineScanModeDataAddon addon;
        const bool resampling = ReSamplingState::IsOn(m_Commands.m_ReSamplingState);
        addon.ReSampling().SetBits(resampling ? 1u : 0u);
        addon.ReSamplingTraditional().SetBits(resampling ? 1u : 0u);
        addon.DFDlength().SetBits(static_cast<DWORD>(DetectDoubleFeedLength.GetLong(0)) & 1u);
        addon.DFDthickness().SetBits(static_cast<DWORD>(DetectDoubleFeedThickness.GetLong(0)) & 1u);
        ExecuteWriteData(&cdb, &addon, 0);
    }
    WriteDriverLog("DefineScanMode");
    return 0;
}
