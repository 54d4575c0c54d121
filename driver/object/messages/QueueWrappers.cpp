// The maker's road into and out of the framework's queues: every put and take is traced in the
// driver log with a description of the message (and its first and last data bytes), and a put
// into the scan queue stops the scan thread (-4526) once its consumers are gone: the additional
// filter thread ended, or the driver closes. A refused message is deleted, so that nothing the
// scan side hands over is lost track of.
#include "object/messages/QueueWrappers.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"
#include "imaging/filterthread/CustomFilterThread.h"
#include "imaging/records/RecordDump.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/QorMsgPointerC.h"

namespace {

constexpr DWORD HexHeadBytes = 10;
// Data of up to 20 bytes is shown whole. Anything longer is shown as two parts of HexHeadBytes, so
// this limit must stay at or above twice that number, or the two parts would overlap.
constexpr DWORD HexWholeLimit = 20;
// Longer texts are cut for the log line only; the message keeps its full value.
constexpr size_t AsciiShownCharacters = 127;
constexpr LONG ErrorCodeConstant = 4;

// A tag without a name, or whose lookup fails, is shown by its number in hexadecimal: 0x879 gives
// "879", which DescribeMessage then logs as "879(0x879)".
std::string TagNameOf(SDK_DRIVERC& driver, WORD tag) {
    char name[256] = {};
    if (driver.GetTagName(tag, name, sizeof name, 0) < 0 || name[0] == '\0') {
        std::snprintf(name, sizeof name, "%X", tag);
    }
    return name;
}

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    // Room for 511 characters and the terminator; vsnprintf cuts a longer text instead of
    // overrunning. Text of open length, such as an ASCII tag's value, is therefore appended
    // outside this function.
    char text[512] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// " : " and the data bytes of a data message that holds any.
std::string DataBytesOf(SDKMsgC* message) {
    if (message == nullptr || message->GetType() != SDK_MSG_DATA) {
        return {};
    }
    // The cast rests on the type check above, as there is no runtime check of the class.
    auto* data = static_cast<SDKMsgDataBaseC*>(message);
    const DWORD size = data->GetSize();
    if (size == 0) {
        return {};
    }
    const BYTE* bytes = data->GetPtr();
    // With 21 bytes the first 10 and the last 10 are shown and the eleventh is left out. HexBytes
    // ends in a blank, so the dots need none before them.
    if (size > HexWholeLimit) {
        return " : " + HexBytes(bytes, HexHeadBytes) + "... " +
               HexBytes(bytes + size - HexHeadBytes, HexHeadBytes);
    }
    return " : " + HexBytes(bytes, size);
}

// The record a 2169 message points to, one line per field.
void DumpRecordOf(SDKMsgC* message) {
    // The tag's value is an address that gets read here, so this must run while the record still
    // exists. QueuePutBuffer therefore calls it before the message enters the queue.
    if (message != nullptr && message->GetType() == SDK_MSG_TAG_LONG) {
        auto* tag = static_cast<SDKMsgTagLongC*>(message);
        if (tag->GetTag() == IsisTag::DriverPointerTag) {
            DumpPointerRecord(reinterpret_cast<const void*>(tag->GetValue()));
        }
    }
}

}  // namespace

// Takes the high half of the byte first, then the low half: the bytes 3F and A0 give "3F A0 ",
// with the blank kept at the end. That makes three characters a byte, which is what gets reserved.
std::string HexBytes(const BYTE* bytes, DWORD count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<size_t>(count) * 3);
    for (DWORD index = 0; index < count; ++index) {
        text += Digits[bytes[index] >> 4];
        text += Digits[bytes[index] & 0x0F];
        text += ' ';
    }
    return text;
}

// Queues are told apart by address, not by content. The name ends in a dot so that the caller can
// append the call, as in "m_qScan.PutBuffer(".
std::string GetQueueLogName(SDK_DRIVERC& driver, const SDKQueueC* queue) {
    if (queue == nullptr) {
        return "(null)";
    }
    if (queue == &driver.ScanQueue()) {
        return "m_qScan.";
    }
    if (queue == driver.DriverQueue()) {
        return "m_qDriver.";
    }
    if (queue == driver.ExtraQueue()) {
        return "m_qExtra.";
    }
    if (queue == driver.NextPageQueue()) {
        return "m_qNextPage.";
    }
    if (queue == driver.ExtInfoQueue()) {
        return "m_qExtInfo.";
    }
    return "Unknown.";
}

// The message's type value picks the class to cast to, so a new message type needs its own case
// here or it is logged as "Unknown". The message is only read and stays with the caller.
std::string DescribeMessage(SDK_DRIVERC& driver, SDKMsgC* message) {
    if (message == nullptr) {
        return "(null)";
    }
    std::string name;
    std::string details;
    switch (message->GetType()) {
        case SDK_MSG_WINDOW_START:
            name = "SDKMsgWindowStartC";
            details = Format(
                "bStarted = %s",
                static_cast<SDKMsgWindowStartC*>(message)->GetValue() != 0 ? "TRUE" : "FALSE");
            break;
        case SDK_MSG_WINDOW_DONE:
            name = "SDKMsgWindowDoneC";
            break;
        case SDK_MSG_TAG_LONG: {
            auto* tag = static_cast<SDKMsgTagLongC*>(message);
            // The carrier built by PutInfoMessage has the same type as a plain long tag; only its
            // tag number tells them apart. Its value is the address of the wrapped message, which
            // is described in turn, for example "QorMsgPointerC(SDKMsgScanDoneC)".
            if (tag->GetTag() == QorMsgPointerC::TagId) {
                name = "QorMsgPointerC";
                details = DescribeMessage(driver, reinterpret_cast<SDKMsgC*>(tag->GetValue()));
            } else {
                name = "SDKMsgTagLongC";
                details = Format("%s(%#x), %d", TagNameOf(driver, tag->GetTag()).c_str(),
                                 tag->GetTag(), static_cast<int>(tag->GetValue()));
            }
            break;
        }
        case SDK_MSG_DATA:
            name = "SDKMsgDataC";
            details = Format("Size = %d",
                             static_cast<int>(static_cast<SDKMsgDataBaseC*>(message)->GetSize()));
            break;
        case SDK_MSG_ERROR: {
            const LONG code = static_cast<SDKMsgErrorC*>(message)->GetCode();
            char text[256] = {};
            // Without a text for the code the number still gets logged: -4526 then reads
            // "SDKMsgErrorC((-4526))".
            if (driver.QorLog().GetConstantString(code, text, sizeof text, ErrorCodeConstant, 0) <
                0) {
                text[0] = '\0';
            }
            name = "SDKMsgErrorC";
            details = Format("%s(%d)", text, static_cast<int>(code));
            break;
        }
        case SDK_MSG_SCAN_DONE:
            name = "SDKMsgScanDoneC";
            break;
        case SDK_MSG_TAG_ASCII: {
            auto* tag = static_cast<SDKMsgTagAsciiC*>(message);
            // A std::string must not be built from a null pointer, so a missing value is shown as
            // an empty pair of quotes.
            const char* value = tag->GetValue() != nullptr ? tag->GetValue() : "";
            details = Format("%s(%#x), ", TagNameOf(driver, tag->GetTag()).c_str(), tag->GetTag()) +
                      "\"" + std::string(value).substr(0, AsciiShownCharacters) + "\"";
            name = "SDKMsgTagAsciiC";
            break;
        }
        case SDK_MSG_TAG_RAT: {
            auto* tag = static_cast<SDKMsgTagRatC*>(message);
            name = "SDKMsgTagRatC";
            details = Format("%s(%#x), %d/%d", TagNameOf(driver, tag->GetTag()).c_str(),
                             tag->GetTag(), static_cast<int>(tag->GetNumerator()),
                             static_cast<int>(tag->GetDenominator()));
            break;
        }
        case SDK_MSG_BARDATAREADY:
            name = "SDKMsgBardataReadyC";
            break;
        case SDK_MSG_NEXTPAGE:
            name = "SDKMsgNextPageC";
            break;
        default:
            name = "Unknown";
            break;
    }
    return details.empty() ? name : name + "(" + details + ")";
}

// Takes over the message: it ends up in the queue, or is deleted before the throw when it is
// refused here. Either way the caller must not touch it after the call.
void SDK_DRIVERC::QueuePutBuffer(SDKQueueC* queue, SDKMsgC* message) {
    if (queue == nullptr || message == nullptr) {
        delete message;
        throw PIX_ERR_PARAM;
    }
    if (GetWriteLog() != 0) {
        if (queue == ExtraQueue()) {
            DriverLogPrintf("m_qExtra.m_maxBytes: m_dwCount=%d, m_dwMaxCount=%d",
                            static_cast<int>(m_Batch.m_qExtra.GetBytes()),
                            static_cast<int>(m_Batch.m_qExtra.GetMaxBytes()));
        }
        // The text is built before the put, because once the message is queued another thread may
        // take and delete it. A put that is refused below is therefore traced too.
        const std::string line = GetQueueLogName(*this, queue) + "PutBuffer(new " +
                                 DescribeMessage(*this, message) + ")" + DataBytesOf(message);
        WriteDriverLog(line.c_str());
        DumpRecordOf(message);
    }
    // Only the scan queue is checked; the other queues still accept messages in this state.
    // CustomFilterPages sets the first flag when it ends, and that reason is the one logged if
    // both flags hold.
    if (queue == &ScanQueue() && (m_Messages.m_bFilterThreadEnded || m_Lifecycle.m_bTerminating)) {
        WriteDriverLog(m_Messages.m_bFilterThreadEnded
                           ? "Filter thread is terminated unexpectedly.  Abort scan thread."
                           : "Driver is terminated.  Abort scan thread.");
        DriverLogPrintf("QueueWrappers(%d) : throw %d", __LINE__, static_cast<int>(PIX_ERR_CANCEL));
        delete message;
        throw PIX_ERR_CANCEL;
    }
    queue->PutBuffer(message);
    // Shows in the log that the put into this queue has returned.
    if (queue == ExtraQueue()) {
        WriteDriverLog("PutBuffer done");
    }
}

// The caller owns the message it gets. The queue must not be null, as it is used at once. The
// trace is written after the wait, so a call still waiting has no line yet.
SDKMsgC* SDK_DRIVERC::QueueGetBuffer(SDKQueueC* queue, LONG timeout, SDKYieldProc yield,
                                     DWORD category) {
    SDKMsgC* message = queue->GetBuffer(timeout, yield, category);
    if (GetWriteLog() != 0) {
        // A call that brings no message reads, for example, "m_qScan.GetBuffer(100, 00000000,
        // 00000000) return (null)". The yield address is cut to its low 32 bits.
        const std::string line =
            GetQueueLogName(*this, queue) +
            Format("GetBuffer(%d, %08x, %08x) return ", static_cast<int>(timeout),
                   static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(yield)),
                   static_cast<unsigned>(category)) +
            DescribeMessage(*this, message) + DataBytesOf(message);
        WriteDriverLog(line.c_str());
        DumpRecordOf(message);
    }
    return message;
}

// The calling thread decides the way: the scan thread's message goes into the scan queue inside a
// carrier, the filter thread's goes unwrapped into the extra information queue, and one from
// another thread is deleted. The caller gives the message up in each case.
void SDK_DRIVERC::PutInfoMessage(SDKMsgC* message) {
    const DWORD thread = GetCurrentThreadId();
    if (message != nullptr && thread == m_Batch.m_dwScanThreadId.load()) {
        QorMsgPointerC* carrier = nullptr;
        try {
            carrier = new QorMsgPointerC(message);
        } catch (const std::bad_alloc&) {
            // No carrier exists yet to hold the message, so it has to be deleted here.
            delete message;
            throw PIX_ERR_NOMEM;
        }
        // This put can throw PIX_ERR_CANCEL, which is how the scan thread gets stopped from here
        // as well.
        QueuePutBuffer(&ScanQueue(), carrier);
        return;
    }
    if (message != nullptr && thread == m_Messages.m_dwCustomFilterThreadId.load()) {
        QueuePutBuffer(&m_Messages.m_qExtInfo, message);
        return;
    }
    delete message;
}

// Must be called on the filter thread itself, since it records the calling thread's id and handle
// for the time of the run.
void SDK_DRIVERC::CustomFilterPages() {
    // Cleared before the run starts; a mark left by an earlier run would make QueuePutBuffer
    // refuse the scan thread's messages.
    m_Messages.m_bFilterThreadEnded = false;
    if (m_Messages.m_hFilterThreadDone != nullptr) {
        ResetEvent(m_Messages.m_hFilterThreadDone);
    }
    m_Messages.m_dwCustomFilterThreadId = GetCurrentThreadId();
    // A real handle of this thread in place of its pseudo-handle, which means the caller's own
    // thread wherever another thread uses it.
    HANDLE self = nullptr;
    // The handle carries only the right to wait for the thread. If duplicating fails, the run goes
    // on with a null handle.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                         SYNCHRONIZE, FALSE, 0)) {
        self = nullptr;
    }
    m_Messages.m_hCustomFilterThread = self;
    // Undoes the registration when the function is left. It is declared before the run, so its
    // destructor acts only after Run has returned.
    struct EndMark {
        SDK_DRIVERC& driver;
        ~EndMark() {
            // The exchange leaves null in the member before the handle is closed, so the member
            // never holds a closed handle.
            if (HANDLE own = driver.m_Messages.m_hCustomFilterThread.exchange(nullptr)) {
                CloseHandle(own);
            }
            // No thread has the id 0, so PutInfoMessage cannot take a later thread that was given
            // the same id for the filter thread.
            driver.m_Messages.m_dwCustomFilterThreadId = 0;
            // Set before the event is signalled, so that a thread woken by the event already finds
            // the flag true.
            driver.m_Messages.m_bFilterThreadEnded = true;
            if (driver.m_Messages.m_hFilterThreadDone != nullptr) {
                SetEvent(driver.m_Messages.m_hFilterThreadDone);
            }
        }
    } endMark{*this};
    // The body throws nothing: every error ends inside it, on its output.
    CustomFilterThread(*this).Run();
}
