// The additional filter thread's body: the main loop over the scan side's messages, a marked
// page's data and end, the fill-up to the page's length, and the thread's two ends.
#include "imaging/filterthread/CustomFilterThread.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "base/CheckedArithmetic.h"
#include "files/CRegistryKey.h"
#include "image/CImageInfo.h"
#include "image/CImageInfoList.h"
#include "imaging/filterthread/FilterThreadLog.h"
#include "imaging/jpeg/CJpgDCFilter.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/records/AddonParamC.h"
#include "imaging/records/ForwardTagsBlock.h"
#include "imaging/records/StopWatchC.h"
#include "imaging/steps/PageImages.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"
#include "queues/SDKMaxByteQueueC.h"
#include "runtime/UnexpectedException.h"
#include "imaging/filterthread/PointerRecords.h"
#include "scanflow/ImageDataMessage.h"

using tovex::filterthread::LogThreadDelete;
using tovex::filterthread::ThrowThreadError;

namespace {

constexpr DWORD FilterThreadCategory = 64;
// The error drain looks at its input and at the scan thread this often.
constexpr LONG DrainWaitMilliseconds = 1000;
// Upper bound for each size in CheckPageParameters; the products of these sizes are checked there
// separately, because sizes within the bound can still multiply past a LONG.
constexpr LONG LargestPageValue = 65535;
constexpr LONG ForwardedRecordType = 1;
constexpr LONG AddonParameterType = 2;
constexpr LONG LineByLineOrder = 1;
constexpr LONG UncompressedCode = 1;

// Null, an empty buffer and a height of 0 count alike, so FilterLineBlock drops such an image
// instead of sending a block without lines.
bool HasBytes(const CImageInfo* image) {
    return image != nullptr && image->GetSize() > 0 && image->Height() > 0;
}

// The type is tested before the cast because the static_cast itself checks nothing.
bool IsLongTag(const SDKMsgC& message, WORD tag) {
    return message.GetType() == SDK_MSG_TAG_LONG &&
           static_cast<const SDKMsgTagLongC&>(message).GetTag() == tag;
}

// The forwarded record of a page that is not processed: a record of a known type is freed (true:
// its message is done with); any other stays with its message.
bool FreePointerRecord(SDKMsgC& message) {
    // The cast is unchecked: the caller must already know that this is a long tag message, as
    // Handle does through IsLongTag.
    auto& carrier = static_cast<SDKMsgTagLongC&>(message);
    void* record = reinterpret_cast<void*>(carrier.GetValue());
    if (record == nullptr) {
        return false;
    }
    // The record is held as a plain void pointer, so its type has to be read first for the delete
    // to run the right destructor. A new record type needs a case here, or its message is passed
    // on with the record still in it.
    switch (PointerRecordType(record)) {
        case ForwardedRecordType:
            LogThreadDelete(537, "lpForwardTags", record);
            delete static_cast<ForwardTagsBlock*>(TakePointerRecord(carrier));
            return true;
        case AddonParameterType:
            LogThreadDelete(541, "lpAddonParam", record);
            delete static_cast<AddonParamC*>(TakePointerRecord(carrier));
            return true;
        default:
            return false;
    }
}

int WINAPI FilterThreadMemoryMapLine(LPCSTR line) {
    WriteDriverLog(line);
    return 0;
}

}  // namespace

void CustomFilterThread::StripListDeleter::operator()(CImageInfoList* list) const {
    if (list == nullptr) {
        return;
    }
    // The list does not own its strips; the thread does.
    for (CImageInfoList::Node* node = list->GetHeadNode(); node != nullptr; node = node->next) {
        // Only the strip goes here; the node stays until the list is deleted, so its next pointer
        // can still be read by the loop.
        delete node->strip;
        node->strip = nullptr;
    }
    delete list;
}

CustomFilterThread::CustomFilterThread(SDK_DRIVERC& driver)
    : m_Driver(driver), m_pInput(driver.m_Batch.m_pqExtraGet) {}

CustomFilterThread::~CustomFilterThread() {
    DeletePageObjects();
}

// Errors from the setup and the loop end up in one code: a thrown LONG is kept as it is, and
// SDKAnswerCurrentException turns anything else into one. After an error both ends run,
// EndAfterError first, so EndNormally must cope with objects that are already freed.
void CustomFilterThread::Run() noexcept {
    SetLogThreadName("FILTER  ");
    WriteDriverLog("CustomFilterPages Start");
    LONG code = 0;
    try {
        m_Driver.ThreadProcessInitialize(m_Page);
        MainLoop();
    } catch (LONG thrown) {
        code = thrown;
    } catch (...) {
        code = SDKAnswerCurrentException("CustomFilterPages");
    }
    if (code != 0) {
        EndAfterError(code);
    }
    EndNormally();
    ClearLogThreadName();
}

void CustomFilterThread::MainLoop() {
    if (m_pInput == nullptr) {
        throw PIX_ERR_SOFTWARE;
    }
    for (;;) {
        if (Handle(Take())) {
            return;
        }
    }
}

// A missing message becomes an exception here, so Handle can use its message without a null test.
CustomFilterThread::OwnedMessage CustomFilterThread::Take() {
    OwnedMessage message(m_Driver.QueueGetBuffer(m_pInput, 0, nullptr, FilterThreadCategory));
    if (!message) {
        // The reads were cancelled (the driver ends) and the input is empty: the batch's end
        // will not come.
        throw m_pInput->AreReadsCancelled() ? PIX_ERR_CANCEL : PIX_ERR_SOFTWARE;
    }
    return message;
}

// The message is released before the put, which owns it from then on. The caller's pointer is
// empty afterwards, so nothing may be read from the message after this call.
void CustomFilterThread::PassOn(OwnedMessage message) {
    m_Driver.QueuePutBuffer(m_Driver.ExtraQueue(), message.release());
}

// Takes one message through a fixed order of tests. It ends in one of four ways: passed on, given
// to the ext info queue, handed to PageData, or deleted when the owning pointer goes out of scope.
// The tests near the end depend on which of these has already happened.
bool CustomFilterThread::Handle(OwnedMessage message) {
    if (m_Driver.IsTerminating()) {
        ThrowThreadError(92, PIX_ERR_SOFTWARE);
    }
    const LONG type = message->GetType();
    // This has to stand before the exit test, which can return at once: the parameters of the page
    // in work then go out ahead of the error.
    if (type == SDK_MSG_ERROR && m_bProcessThisPage) {
        m_Driver.SendImageParameters(m_Page);
    }
    if (m_Driver.IsExitMessage(message.get())) {
        WriteDriverLog("SDK_DRIVERC ThreadProcess  ->  EXIT_Check Yes");
        PassOn(std::move(message));
        return true;
    }
    // The flag is set before StorePageTag is reached, so the marking tag itself is already offered
    // to the page record.
    if (m_Driver.IsProcessThisPageTag(message.get())) {
        m_bProcessThisPage = true;
    }
    if (IsLongTag(*message, IsisTag::DriverImageData)) {
        if (m_pFilterParams) {
            LogThreadDelete(154, "pFilterParams", m_pFilterParams.get());
        }
        // The list is the thread's from here on; the message, deleted below, holds nothing.
        m_pFilterParams.reset(
            ImageDataMessageC::TakeListFrom(static_cast<SDKMsgTagLongC&>(*message)));
        LogThreadDelete(156, "pMsg", message.get());
        return false;
    }
    if (m_Driver.IsWindowStartMessage(message.get())) {
        m_bWindowStarted = true;
    }
    // A nonzero answer means that the message now belongs to the queue, so it is released and not
    // deleted.
    if (m_Driver.PutPointerMessageToExtInfoQueue(message.get()) != 0) {
        message.release();
        return false;
    }
    // The answer is only remembered here, because a stored message must still pass the window,
    // page end and next page tests below before it is deleted.
    const bool consumed = m_bProcessThisPage && m_Driver.StorePageTag(message.get(), m_Page) != 0;
    if (m_bProcessThisPage && m_bWindowStarted) {
        // Asked before PageData, which takes the message away and leaves a null pointer behind.
        const bool windowDone = m_Driver.IsWindowDoneMessage(message.get());
        if (m_Driver.IsDataMessage(message.get())) {
            PageData(std::move(message));
        }
        if (windowDone) {
            EndOfPage();
        }
    } else if (!m_bProcessThisPage && m_bWindowStarted &&
               m_Driver.IsWindowDoneMessage(message.get())) {
        // An unmarked page has no image to wait for, so its held messages go out now, ahead of the
        // window done that is passed on at the end of this method. A marked page does the same at
        // the end of EndOfPage.
        m_Driver.PutExtraQueueFromExtInfoQueue();
    }
    // The next page starts unmarked with a fresh record. m_bFilterBegun is left alone on purpose
    // of pairing: an open filter job is closed by EndOfPage or EndNormally.
    if (m_Driver.IsNextPageMessage(message.get())) {
        m_bProcessThisPage = false;
        m_bWindowStarted = false;
        m_bPageBegun = false;
        m_Driver.ThreadProcessInitialize(m_Page);
    }
    // The message went to PageData, so there is nothing left to pass on.
    if (!message) {
        return false;
    }
    if (consumed) {
        LogThreadDelete(557, "pMsg", message.get());
        return false;
    }
    // Returning here also deletes the message that carried the freed record, so the application
    // does not get a pointer to it.
    if (IsLongTag(*message, IsisTag::DriverPointerTag) && FreePointerRecord(*message)) {
        return false;
    }
    PassOn(std::move(message));
    return false;
}

// JPEG pieces are only collected here and are worked on in EndOfPage. Line data waits in a local
// owner until the page has begun, so it is deleted if BeginPage refuses the parameters.
void CustomFilterThread::PageData(OwnedMessage message) {
    OwnedMessage lines;
    if (m_Page.IsJpeg()) {
        m_JpegData.PutBufferData(message.release());
    } else {
        lines = std::move(message);
    }
    if (!m_bPageBegun) {
        BeginPage();
        // The mode is chosen once, at the page's first data, and later blocks follow it. Page mode
        // is used if the page itself needs it or, failing that, if the registry value "Page
        // Process" is not 0.
        m_Page.m_bPageProcess = m_Page.NeedsPageProcessing();
        if (!m_Page.m_bPageProcess) {
            CRegistryKey* general = m_Driver.m_Lifecycle.m_lpregGeneral.get();
            m_Page.m_bPageProcess = general != nullptr && general->GetDWORD("Page Process", 0) != 0;
        }
        if (m_Page.m_bPageProcess) {
            // Called only to create the list; its result is not needed yet.
            Strips();
        }
    }
    if (lines) {
        FilterLineBlock(std::move(lines));
    }
}

// The page's first data, or its end without data: the filter job begins, the counters start and
// the image parameters go out.
void CustomFilterThread::BeginPage() {
    CheckPageParameters();
    // A job left open by a page that did not reach its end is carried on instead of being begun
    // twice, which keeps begin and end in pairs.
    if (!m_bFilterBegun) {
        m_Driver.BeginFilterProcess(m_Page);
        m_bFilterBegun = true;
    }
    // Tells EndOfPage that the page has begun; only the next page message clears it again.
    m_bPageBegun = true;
    m_Page.ClearExtra();
    m_Driver.SendImageParameters(m_Page);
}

// Parameters that contradict each other or the data end the page before anything is made.
void CustomFilterThread::CheckPageParameters() const {
    const FltParam& values = m_Page.m_Param;
    const LONG sizes[] = {values.Width,
                          values.Length,
                          values.TrueWidth,
                          values.TrueLength,
                          values.AddScaleWidth,
                          values.AddScaleLength,
                          values.TransferWidthSync,
                          values.TrueSamplesPerPixel};
    // Zero passes for all eight sizes at this point; the tests below narrow it where a line page
    // needs more.
    for (LONG size : sizes) {
        if (size < 0 || size > LargestPageValue) {
            ThrowThreadError(__LINE__, PIX_ERR_PARAM);
        }
    }
    // A line page needs a transfer line, and one or three samples, the counts it can be sent with.
    if (!m_Page.IsJpeg() && (values.TransferWidthSync == 0 || (values.TrueSamplesPerPixel != 1 &&
                                                               values.TrueSamplesPerPixel != 3))) {
        ThrowThreadError(__LINE__, PIX_ERR_PARAM);
    }
    // Stricter at the edge than the lower bound suggests: with a width of 2480, position 2479
    // passes and 2480 is refused. Position 0 passes even with width 0.
    if (values.XPosition < 0 || (values.XPosition > 0 && values.XPosition >= values.Width)) {
        ThrowThreadError(__LINE__, PIX_ERR_PARAM);
    }
    // What a page of these parameters and its filler hold.
    if (!tovex::base::TryMultiply<LONG>(values.AddScaleWidth, values.AddScaleLength,
                                        std::max<LONG>(values.TrueSamplesPerPixel, 1)) ||
        !tovex::base::TryMultiply<LONG>(values.TransferWidthSync, values.Length,
                                        std::max<LONG>(values.TrueSamplesPerPixel, 1))) {
        ThrowThreadError(__LINE__, PIX_ERR_PARAM);
    }
}

// Makes the list on first use. Its mere existence matters: SendPage takes the whole-page route
// when there is a list, even in block mode, so a call here changes how the page ends.
CImageInfoList& CustomFilterThread::Strips() {
    if (!m_pPageBufferList) {
        CImageInfoList* list = new (std::nothrow) CImageInfoList();
        if (list == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        m_pPageBufferList.reset(list);
    }
    return *m_pPageBufferList;
}

// Cuts the block to whole lines, makes an image of it and shades it. Then the paths part: page
// mode collects the image as a strip, block mode filters it and either holds it for the page's end
// or sends it at once. The message must be a data message, since the cast is unchecked.
void CustomFilterThread::FilterLineBlock(OwnedMessage lines) {
    auto* data = static_cast<SDKMsgDataBaseC*>(lines.get());
    if (data->GetSize() == 0) {
        LogThreadDelete(289, "pLineBuffer", data);
        return;
    }
    const DWORD whole = m_Page.AlignToInputSync(data->GetSize());
    if (whole == 0) {
        LogThreadDelete(289, "pLineBuffer", data);
        return;
    }
    data->SetSize(whole);
    const LONG wholeLines = m_Page.GetInputLineCount(whole);
    if (wholeLines == 0) {
        // Not one whole line of every plane: no image to make.
        LogThreadDelete(289, "pLineBuffer", data);
        return;
    }
    // Counts lines as received, before any filter changes the height; MakeFiller compares this
    // count with UpperOffsetLine.
    m_Page.lInputLines += wholeLines;
    std::unique_ptr<CImageInfo> image(CreateImageInfoFromMessage(data, m_Page));
    if (!image) {
        throw PIX_ERR_NOMEM;
    }
    LogThreadDelete(233, "pLineBuffer", data);
    lines.reset();
    // The step takes the image and answers the one to go on with, so ownership is given up before
    // the call and taken back from the result. A null answer is treated as lack of memory.
    image.reset(
        m_Driver.FLTShadingEntry(image.release(), m_Page, m_Page.m_Param.pFrontBackShadingData));
    if (!image) {
        throw PIX_ERR_NOMEM;
    }
    if (m_Page.m_bPageProcess) {
        // Added at the tail, so strips stay in the order received. The image is released only once
        // it has a node; if the add fails it is still owned here and gets deleted.
        if (Strips().AddTail(image.get()) == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        image.release();
        return;
    }
    m_Page.KeepReceivedImageLines(*image);
    if (!HasBytes(image.get())) {
        LogThreadDelete(282, "pImage", image.get());
        return;
    }
    image.reset(m_Driver.BlockFilterProcess(image.release(), m_Page,
                                            m_Page.m_Param.pFrontBackShadingData, 0));
    if (!image) {
        throw PIX_ERR_NOMEM;
    }
    // The height can be cut to 0 here, which is why the image is tested for content a second time.
    image->SetHeight(m_Page.GetLinesToPass(image->Height()));
    if (!HasBytes(image.get())) {
        LogThreadDelete(281, "pImage", image.get());
        return;
    }
    // Blocks 1, 2 and 3 end up in the list as 3, 2, 1. Creating the list also sends the page
    // through the joining branch of SendPage.
    if (m_Page.SetPackingFlag(0)) {
        // Held for the page's end, last block first.
        if (Strips().AddHead(image.get()) == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        image.release();
        return;
    }
    // Only blocks sent now are counted here. Strips and held blocks are counted by SendPage after
    // they are joined, so counting them here too would make the filler too short.
    m_Page.lOutputLines += image->Height();
    // The image is released after the call returns, so an exception leaves it owned and deleted
    // here. Whatever the call hands back is this method's to delete.
    CImageInfo* left = m_Driver.SendImageData(image.get(), &m_Page, true);
    image.release();
    if (left != nullptr) {
        LogThreadDelete(278, "pImage", left);
        delete left;
    }
}

// Ends a page by one of three routes: JPEG passed on as coded, JPEG decoded and then sent like
// lines, or plain lines. Afterwards the filter job is closed and the messages held for the page
// are put out, all before Handle passes on the window done.
void CustomFilterThread::EndOfPage() {
    try {
        if (m_Page.IsJpeg() && !m_Page.IsJpegThawing()) {
            OwnedMessage result(
                m_Driver.JpegInputFromCollector(m_JpegData, m_Page, m_pFilterParams.get()));
            // Sent before the joined data is passed on, so the parameters stand ahead of the
            // page's data in the output.
            m_Driver.SendImageParameters(m_Page);
            if (result) {
                if (m_Driver.IsTerminating()) {
                    ThrowThreadError(303, PIX_ERR_SOFTWARE);
                }
                PassOn(std::move(result));
            }
            m_Driver.ReleaseFltParam(&m_Page);
            if (m_pFilterParams) {
                LogThreadDelete(308, "pFilterParams", m_pFilterParams.get());
                m_pFilterParams.reset();
            }
        } else {
            if (m_Page.IsJpegThawing()) {
                // The decoded page is kept in m_pPageImage, where SendPage picks it up as if it
                // had been joined from strips.
                m_pPageImage.reset(DecodeJpegPage());
            }
            // No data came for this page. It is begun here all the same, so that its parameters go
            // out and SendPage can fill it up. Photo is changed first because BeginPage sends the
            // parameters.
            if (!m_bPageBegun) {
                if (m_Page.GetTrueBitsPerPixel() == 1) {
                    m_Page.m_Param.Photo = 0;
                }
                BeginPage();
            }
            SendPage();
        }
    } catch (LONG code) {
        if (m_pFiller) {
            LogThreadDelete(448, "pAddImage", m_pFiller.get());
        }
        if (m_pPageImage) {
            LogThreadDelete(450, "pImage", m_pPageImage.get());
        }
        DeletePageObjects();
        if (m_bProcessThisPage) {
            m_Driver.ReleaseFltParam(&m_Page);
        }
        ThrowThreadError(459, code);
    }
    m_pFilterParams.reset();
    if (m_bFilterBegun) {
        m_Driver.EndFilterProcess();
        m_bFilterBegun = false;
    }
    // Already cleared if SendPage took the whole-page route, which releases the parameters itself;
    // the other routes leave it set.
    if (m_bProcessThisPage) {
        m_Driver.ReleaseFltParam(&m_Page);
    }
    m_Driver.PutExtraQueueFromExtInfoQueue();
}

// A JPEG page the application receives uncompressed: its data joined and decoded here.
CImageInfo* CustomFilterThread::DecodeJpegPage() {
    std::unique_ptr<SDKMsgDataBaseC> data(m_JpegData.Collect(-1, nullptr, 0));
    if (!data) {
        ThrowThreadError(317, PIX_ERR_NOMEM);
    }
    CJpgDCDecoder decoder;
    decoder.Feed(data->GetPtr(), static_cast<LONG>(data->GetSize()));
    std::unique_ptr<CImageInfo> page(decoder.TakeImage());
    LogThreadDelete(321, "pData", data.get());
    data.reset();
    if (!page) {
        ThrowThreadError(322, PIX_ERR_NOMEM);
    }
    FltParam& values = m_Page.m_Param;
    // If either resolution is missing, both are replaced by the page's own values. The division
    // drops the fraction, so 2995/10 gives 299, and a denominator of 0 gives 0 instead of a
    // division error.
    if (page->XResolution() == 0 || page->YResolution() == 0) {
        const LONG x =
            values.XRes.lDenominator != 0 ? values.XRes.lNumerator / values.XRes.lDenominator : 0;
        const LONG y =
            values.YRes.lDenominator != 0 ? values.YRes.lNumerator / values.YRes.lDenominator : 0;
        page->SetResolution(x, y);
    }
    if (page->BitsPerPixel() == 8) {
        values.Photo = 0;
    }
    // The record and the application both have to learn that the data is no longer JPEG. The tag
    // is put here, before SendPage sends the decoded image.
    values.Comp = UncompressedCode;
    SDKMsgC* compression =
        new (std::nothrow) SDKMsgTagLongC(IsisTag::Compression, UncompressedCode);
    if (compression == nullptr) {
        throw PIX_ERR_NOMEM;
    }
    m_Driver.QueuePutBuffer(m_Driver.ExtraQueue(), compression);
    return page.release();
}

// The end of a line page: the page filtered whole (page mode), filled up to its length and sent.
void CustomFilterThread::SendPage() {
    // The list alone is enough to come here: a block mode page with held blocks has one too.
    if (m_Page.m_bPageProcess || m_pPageBufferList) {
        DriverLogPrintf("CustomFilterPages Image Data (1Page) Send %d %d",
                        m_bProcessThisPage ? 1 : 0, m_bWindowStarted ? 1 : 0);
        // A decoded JPEG page is already in place and must not be replaced by a joined list.
        if (m_pPageBufferList && !m_pPageImage) {
            m_pPageImage.reset(m_pPageBufferList->Join());
        }
        // Held blocks skip this step, as they went through BlockFilterProcess before they were put
        // in the list. With no image at all, PageFilterProcess answers null and the page goes on
        // to the filler.
        if (m_Page.m_bPageProcess) {
            m_Driver.ClearDeinterleaveFlag(m_Page);
            m_pPageImage.reset(m_Driver.PageFilterProcess(m_pPageImage.release(), m_Page, nullptr,
                                                          m_pFilterParams.get()));
            // The positions are read after the page filter, which gets the record by reference and
            // may change it. Put in the ext info queue, they follow the image when EndOfPage
            // empties that queue.
            if (m_Page.IsBit14() && m_Page.IsAutoSize()) {
                for (auto [tag, value] :
                     {std::pair{IsisTag::AutoSizeXPosition, m_Page.m_Param.XPosition},
                      std::pair{IsisTag::AutoSizeYPosition, m_Page.m_Param.YPosition}}) {
                    SDKMsgC* position = new (std::nothrow) SDKMsgTagLongC(tag, value);
                    if (position == nullptr) {
                        throw PIX_ERR_NOMEM;
                    }
                    m_Driver.QueuePutBuffer(&m_Driver.m_Messages.m_qExtInfo, position);
                }
            }
        }
        m_Driver.SendImageParameters(m_Page);
        // Must come before MakeFiller, which works out the missing lines from this count.
        if (m_pPageImage) {
            m_Page.lOutputLines += m_pPageImage->Height();
        }
        m_Page.m_bPageProcess = false;
        m_Driver.ReleaseFltParam(&m_Page);
        m_bProcessThisPage = false;
    }
    m_pFiller.reset(MakeFiller());
    StopWatchC watch;
    watch.Start();
    // Added up before sending, because the send takes the images away.
    const LONG bytes =
        (m_pFiller ? m_pFiller->GetSize() : 0) + (m_pPageImage ? m_pPageImage->GetSize() : 0);
    auto send = [this](std::unique_ptr<CImageInfo>& image) {
        if (image) {
            CImageInfo* left = m_Driver.SendImageData(image.get(), &m_Page, true);
            image.release();
            image.reset(left);
        }
    };
    // With the flag set the blocks were held last first, so the white lines that belong after the
    // page's last line have to go out before the image.
    if (m_Page.SetPackingFlag(0)) {
        send(m_pFiller);
        send(m_pPageImage);
    } else {
        send(m_pPageImage);
        send(m_pFiller);
    }
    watch.Stop();
    if (GetWriteLog() != 0) {
        DriverLogPrintf("Send image data to application. %d[bytes], %d[milliseconds]",
                        static_cast<int>(bytes), static_cast<int>(watch.GetMicroseconds(0) / 1000));
    }
    if (m_pFiller) {
        LogThreadDelete(441, "pAddImage", m_pFiller.get());
    }
    if (m_pPageImage) {
        LogThreadDelete(442, "pImage", m_pPageImage.get());
    }
    if (m_pPageBufferList) {
        LogThreadDelete(443, "pPageBufferList", m_pPageBufferList.get());
    }
    if (m_pFilterParams) {
        LogThreadDelete(444, "pFilterParams", m_pFilterParams.get());
    }
    DeletePageObjects();
}

// White lines from the lines sent up to the page's length; null when the page is full.
CImageInfo* CustomFilterThread::MakeFiller() {
    // The expected size only decides whether a filler is wanted; its height comes from Length.
    // With both at 3300 and 3000 lines sent, 300 lines are made. If 3400 is expected but Length is
    // 3300 and 3300 lines are sent, the rest is 0 and none is made.
    FltParam& values = m_Page.m_Param;
    const LONG expected = m_Page.IsSizeExchanged() ? values.AddScaleWidth : values.AddScaleLength;
    if (m_Page.lOutputLines >= expected) {
        return nullptr;
    }
    if (m_Page.lInputLines <= values.UpperOffsetLine) {
        values.UpperOffsetLine = 0;
    }
    const LONG rest = values.Length - m_Page.lOutputLines;
    if (rest <= 0) {
        return nullptr;
    }
    // Checked again because Handle goes on storing tags in the record after BeginPage, and the
    // filler is allocated from these values.
    CheckPageParameters();
    std::unique_ptr<CImageInfo> filler;
    try {
        filler = std::make_unique<CImageInfo>(values.TrueWidth, values.TransferWidthSync, rest,
                                              values.BitsPerSample, values.TrueSamplesPerPixel,
                                              LineByLineOrder);
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
    if (filler->GetPtr() == nullptr) {
        throw PIX_ERR_NOMEM;
    }
    // White is a 0 bit at one bit per sample and a full byte otherwise.
    std::memset(filler->GetPtr(), values.TrueBitsPerSample == 1 ? 0x00 : 0xFF,
                static_cast<size_t>(filler->GetSize()));
    // The filler takes the same shading and packing steps as received blocks, so its lines come
    // out in the same form as theirs.
    filler.reset(m_Driver.FLTShadingEntry(filler.release(), m_Page, values.pFrontBackShadingData));
    if (!filler) {
        throw PIX_ERR_NOMEM;
    }
    filler.reset(
        m_Driver.BlockFilterProcess(filler.release(), m_Page, values.pFrontBackShadingData, 0));
    if (!filler) {
        throw PIX_ERR_NOMEM;
    }
    // Keeps the lines sent from exceeding Length, should the filter have answered a taller image.
    if (rest < filler->Height()) {
        filler->SetHeight(rest);
    }
    m_Page.lOutputLines += filler->Height();
    return filler.release();
}

// May be called repeatedly, as the error path, the normal end and the destructor do, since a reset
// pointer is simply null. The collected JPEG pieces are not covered here.
void CustomFilterThread::DeletePageObjects() noexcept {
    m_pFiller.reset();
    m_pPageImage.reset();
    m_pPageBufferList.reset();
    m_pFilterParams.reset();
}

// An error ends the thread: the scan side learns that its consumer is gone, the input is drained,
// and the application gets the error and a scan done.
void CustomFilterThread::EndAfterError(LONG code) noexcept {
    try {
        DriverLogPrintf("Error %d in filter thread", static_cast<int>(code));
        // Set before the drain, which can take long, so that other threads can see the failure
        // while it runs.
        m_Driver.m_Messages.m_bFilterThreadFailed = true;
        m_Driver.m_Messages.m_bFilterThreadEnded = true;
        if (code == PIX_ERR_NOMEM) {
            DriverLogPrintf("Error %d occurred in CustomFilterPages", static_cast<int>(code));
            if (GetWriteLog() != 0) {
                m_Driver.QorLog().VMMap(&FilterThreadMemoryMapLine, GetCurrentProcessId(), 0);
            }
        }
        DeletePageObjects();
        DrainInput();
    } catch (...) {
        // A failing drain is caught here so that the error and the scan done are still put.
        SDKAnswerCurrentException("filter thread drain");
    }
    WriteDriverLog("Put SDKMsgErrorC and SDKMsgScanDoneC");
    // Both messages are made before the first is put, and the error goes ahead of the scan done.
    // The try stands inside the loop, so trouble with one does not keep the other from being
    // tried.
    for (SDKMsgC* last : {static_cast<SDKMsgC*>(new (std::nothrow) SDKMsgErrorC(code)),
                          static_cast<SDKMsgC*>(new (std::nothrow) SDKMsgScanDoneC())}) {
        try {
            if (last == nullptr) {
                throw PIX_ERR_NOMEM;
            }
            m_Driver.QueuePutBuffer(m_Driver.ExtraQueue(), last);
        } catch (...) {
            // The reader must not wait for an end that cannot come.
            m_Driver.ExtraQueue()->CancelReads();
        }
    }
    // The record is set up afresh after the release, because EndNormally releases it once more.
    try {
        m_Driver.ReleaseFltParam(&m_Page);
        m_Driver.ThreadProcessInitialize(m_Page);
    } catch (...) {
        SDKAnswerCurrentException("filter thread release");
    }
}

// Deletes the input's messages until its writer has put its last one. The writer is released
// from its budget and asked to cancel; the wait for it is bounded by the scan thread's end, the
// driver's end and the cancel of the reads.
void CustomFilterThread::DrainInput() {
    // Only a queue with a byte budget can hold its writer back this way; for other queues the cast
    // gives null and the step is skipped.
    if (auto* budget = dynamic_cast<SDKMaxByteQueueC*>(m_pInput)) {
        budget->CancelWaits();
    }
    m_Driver.SetScanCancel();
    const bool scanQueue = m_pInput == &m_Driver.ScanQueue();
    bool flushing = false;
    for (;;) {
        // Read before the queue is tested. In the other order the scan thread could put its last
        // message and end between the two tests, and the loop would leave with that message still
        // in the queue.
        const bool writerRuns = m_Driver.IsScanThreadRunning();
        if (m_Driver.IsTerminating() || (m_pInput->IsEmpty() && m_pInput->AreReadsCancelled())) {
            return;
        }
        if (m_pInput->IsEmpty() && !writerRuns) {
            return;
        }
        // The flag only steers the log: the flush line is written once per run of messages, not
        // for each one.
        if (!m_pInput->IsEmpty() && !flushing) {
            WriteDriverLog("Flush m_pqExtraGet");
            flushing = true;
        } else if (m_pInput->IsEmpty()) {
            WriteDriverLog("WaitForSingleObject(m_hScanThread)");
            flushing = false;
        }
        OwnedMessage message(m_Driver.QueueGetBuffer(m_pInput, DrainWaitMilliseconds, nullptr,
                                                     FilterThreadCategory));
        // The wait ran out; going round again repeats the tests for the scan thread's and the
        // driver's end, which is what bounds the drain.
        if (!message) {
            continue;
        }
        if (scanQueue && m_Driver.IsWindowDoneMessage(message.get())) {
            m_Driver.ScanQueue().FinishedWindow();
        }
        const bool last = m_Driver.IsExitMessage(message.get());
        LogThreadDelete(587, "pMsg", message.get());
        message.reset();
        if (last) {
            return;
        }
    }
}

// Runs after an error as well as after a normal batch. The filter job is still open here when the
// batch ended in the middle of a page, so it is closed before the page's objects are freed.
void CustomFilterThread::EndNormally() noexcept {
    try {
        if (m_bFilterBegun) {
            m_Driver.EndFilterProcess();
            m_bFilterBegun = false;
        }
        if (m_pFilterParams) {
            LogThreadDelete(611, "pFilterParams", m_pFilterParams.get());
        }
        if (m_pPageBufferList) {
            LogThreadDelete(612, "pPageBufferList", m_pPageBufferList.get());
        }
        DeletePageObjects();
        // What a page that never ended still holds.
        m_Driver.ReleaseFltParam(&m_Page);
        m_Driver.FlushExtInfoQueue();
        WriteDriverLog("SDK_DRIVERC ThreadProcess   -->>  End process");
    } catch (...) {
        SDKAnswerCurrentException("filter thread end");
    }
}
