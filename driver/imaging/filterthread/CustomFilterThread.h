// The additional filter thread: the first stage behind the scan side. Every message the scan
// thread makes for the application passes it in order. A page the scan side marks (tag 2099)
// has its tag values gathered into the page record, its data filtered block by block as it comes
// (block mode) or collected and filtered whole at its end (page mode), filled up to the page's
// length, and sent on behind its image parameters; the messages held back for the page follow
// its image, before its window done. Every other message is passed on unchanged, the forwarded
// records of unmarked pages freed.
//
// The stage's rules: exactly one batch end on its output on every way out (the input's scan done
// or error, or the error that ended the thread followed by a scan done), an input whose reads
// were cancelled ends the thread with PIX_ERR_CANCEL once it is empty, every message is taken
// and put through the driver's logged queue operations, and a put owns its message. An error
// drains the input until its writer has put its last message, the driver ends or the reads are
// cancelled, each wait bounded.
//
// Everything here belongs to the one thread that runs it; it shares only the queues (each locked
// inside) and the driver's atomic flags with the other threads.
#pragma once

#include <windows.h>

#include <memory>

#include "imaging/records/ForwardTagsC.h"
#include "queues/SDKMsgDataListC.h"

class CFilterParams;
class CImageInfo;
class CImageInfoList;
class SDKMsgC;
class SDKQueueC;
class SDK_DRIVERC;

class CustomFilterThread {
public:
    explicit CustomFilterThread(SDK_DRIVERC& driver);
    ~CustomFilterThread();
    CustomFilterThread(const CustomFilterThread&) = delete;
    CustomFilterThread& operator=(const CustomFilterThread&) = delete;

    // The thread's whole life; throws nothing.
    void Run() noexcept;

private:
    using OwnedMessage = std::unique_ptr<SDKMsgC>;
    struct StripListDeleter {
        void operator()(CImageInfoList* list) const;
    };
    using OwnedStrips = std::unique_ptr<CImageInfoList, StripListDeleter>;

    void MainLoop();
    OwnedMessage Take();
    // One message of the loop; true when it ended the batch (it has been passed on).
    bool Handle(OwnedMessage message);
    void PageData(OwnedMessage message);
    void BeginPage();
    void FilterLineBlock(OwnedMessage lines);
    void EndOfPage();
    void SendPage();
    CImageInfo* DecodeJpegPage();
    CImageInfo* MakeFiller();
    void CheckPageParameters() const;
    void PassOn(OwnedMessage message);
    void EndAfterError(LONG code) noexcept;
    void DrainInput();
    void EndNormally() noexcept;
    void DeletePageObjects() noexcept;
    CImageInfoList& Strips();

    SDK_DRIVERC& m_Driver;
    SDKQueueC* m_pInput;
    // The page record and the JPEG page's data.
    ForwardTagsC m_Page;
    SDKMsgDataListC m_JpegData{true};
    std::unique_ptr<CFilterParams> m_pFilterParams;
    OwnedStrips m_pPageBufferList;
    // The page image and the filler of the page end in work.
    std::unique_ptr<CImageInfo> m_pPageImage;
    std::unique_ptr<CImageInfo> m_pFiller;
    bool m_bProcessThisPage = false;
    bool m_bWindowStarted = false;
    bool m_bPageBegun = false;
    bool m_bFilterBegun = false;
};
