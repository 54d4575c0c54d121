// CQorVSScan: the scan layer of the virtual scanner. It keeps the scan settings the driver
// sends, turns SCAN into a running batch and joins three parties by queues: the scan image
// thread that reads pages (here through the host's read call-back), the edit image thread that
// filters them, and the driver process that answers READ(10) with finished image data. The end
// flag and the cancel request are atomic: one thread writes them, another polls them.
#pragma once

#include <atomic>
#include <memory>

#include "commands/CQorVirtualScan.h"
#include "filters/CQorFilter.h"
#include "processes/CQorDriverProcess.h"
#include "scan/CQorScanSettings.h"

class CQorVSScan : public CQorVirtualScan {
public:
    // Bytes of the information page 0xF0 and of the service block the layer asks for.
    static constexpr DWORD kInquiryPageLength = 48;
    static constexpr DWORD kServiceLength = 128;
    // How long one look at the scan-image queue waits while the scan thread is being stopped.
    static constexpr DWORD kDrainPollMs = 50;

    CQorVSScan();
    ~CQorVSScan() override;

    bool Terminate() override;
    void ScanImageThread() override;
    void EditImageThread() override;
    void EndScanThread() override;

    int OnModeSelect(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnDefineScanModePage32(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnDefineScanModePage36(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnDefineScanModePage30(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnScan(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnRescan(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnDiscard(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnSetWindow(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnSendGamma(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnReadImage(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnReadService(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnReadSizeDetect(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnReadMargin(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnObjectPositionUnload(BYTE* commandBlock, DWORD commandLength) override;
    int OnObjectPositionLoad(BYTE* commandBlock, DWORD commandLength) override;

    // 1-26: the operations the scan layer adds.
    virtual int ReadInquiryPage(CQorMemoryBlock& destination);
    virtual int ReadServiceBlock(CQorMemoryBlock& destination);
    virtual int CheckBeforeScan(BYTE* commandBlock, BYTE* data, DWORD length);
    virtual int ResetPageCounter(BYTE* commandBlock, DWORD commandLength);
    virtual int DirectCheckMediumPosition(BYTE* commandBlock, DWORD commandLength);
    virtual bool InitializeScanImageThread();
    virtual bool ScanPage();
    virtual bool FinishScanImageThread() { return true; }
    virtual CQorImageRaster* CreateImageRasterObject();
    virtual void ReadImageProcess();
    virtual bool SendPageResults();
    virtual int SendFrontPageResults();
    virtual int SendBackPageResults();
    virtual CQorMsg* CreateFilterObjectMsg();
    virtual int ScanSideKind();
    virtual LONG PagesAhead();
    virtual CQorFilter* CreateFilterObject();
    virtual CQorFilter* CreateResamplingFilter();
    virtual int PrepareScanSettings();
    virtual int CreateDriverProcess();
    virtual int SpareHook() { return 0; }
    virtual bool ChangeSetWindow(CQorWindowData& window);
    virtual bool Page32Hook(CQorMemoryBlock&) { return true; }
    virtual bool Page36Hook(CQorMemoryBlock&) { return true; }
    virtual bool Page30Hook(CQorMemoryBlock& page);
    virtual bool IsBatchEnd();

    // Page framing and the error reporters.
    bool ImageDataStart();
    bool ImageData(CQorImageRaster* raster);
    bool ImageDataEnd(CQorImageRaster* raster);
    bool ScannerError();
    void SendMemoryError();
    void SendErrorMessage(CQorSenseData& sense);
    void Abort();

    CQorScanSettings& ScanSetting() { return m_ScanSetting; }
    CQorDriverProcess* DriverProcess() { return m_DriverProcess.get(); }
    bool IsEnd() const { return m_bEnd.load() != 0; }
    bool IsCancelRequested() const { return m_bCancel.load() != 0; }
    DWORD PageCounter() const { return m_dwPageCounter; }
    // The largest page the layer accepts (bytes of one side at the adjusted window).
    static constexpr DWORD kMaximumPageBytes = 0x7FFFFFFF;

protected:
    void SetEnd() { m_bEnd.store(1); }
    bool Push(CQorMsg* message);
    // A copy of a page result pushed under `tag`: 0 or out of memory.
    int PushResultCopy(CQorAreaData& kept, int tag);
    // False when a window of the batch describes a page beyond the ceiling.
    bool WindowsWithinCeiling();
    void DeleteDriverProcess();
    // Pages 0x32 and 0x36 (`copy` chooses which): a renewal is only kept; any other page is kept
    // as received, hooked, kept as current and forwarded.
    int DefineScanModePage(BYTE* block, CQorMemoryBlock& page,
                           CQorMemoryBlock& (CQorScanSettings::*copy)(int),
                           bool (CQorVSScan::*hook)(CQorMemoryBlock&));

    CQorScanSettings m_ScanSetting;
    std::unique_ptr<CQorDriverProcess> m_DriverProcess;
    std::atomic<BYTE> m_bEnd{0};
    std::atomic<BYTE> m_bCancel{0};
    DWORD m_dwPageCounter = 0;
    CQorAreaData m_SizeDetectResult;
    CQorAreaData m_MarginResult;
    bool m_bImageStarted = false;
    int m_nReadingSide = 0;
    char m_RawDumpName[64] = {};
};
