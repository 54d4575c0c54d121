// Stream dump layer: watches every message on its way to the reader and writes the window's data
// through the platform's file services (so that paths map like every other file of the driver).
#include "fixup/SDKWriteDataQueueC.h"

#include "debuglog/SDKDebugLogC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"

namespace {
// Copies a window's data bytes into a dump file while the messages pass to the reader. GetBuffer
// shows each message it gets to Watch, which works as a small state machine: a window start resets
// the header, tags fill in header and path, the first data message opens the file, and the
// window's end completes and closes it. Append writes only while m_file is open, so without a path
// or after a failed open the messages still pass.
constexpr DWORD kLogCategory = 1;
}

// A window that never reached its end may still have its file open.
SDKWriteDataQueueC::~SDKWriteDataQueueC() {
    CloseDump();
}

SDKMsgC* SDKWriteDataQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield,
                                       DWORD category) {
    SDKMsgC* message = SDKFixJPEGQueueC::GetBuffer(timeoutMilliseconds, yield, category);
    if (message != nullptr) {
        Watch(*message);
    }
    return message;
}

void SDKWriteDataQueueC::Watch(SDKMsgC& message) {
    switch (message.GetType()) {
        case SDK_MSG_WINDOW_START:
            CloseDump();
            // m_path and m_raw are not reset here: a window without a dump tag of its own uses the
            // last path again, and CREATE_ALWAYS then replaces that file.
            m_header = ScanStreamDumpHeader();
            m_total = 0;
            m_windowStarted = true;
            break;
        case SDK_MSG_TAG_LONG: {
            const auto& tag = static_cast<const SDKMsgTagLongC&>(message);
            m_header.SetTag(tag.GetTag(), static_cast<LONG>(tag.GetValue()));
            break;
        }
        case SDK_MSG_TAG_ASCII: {
            const auto& tag = static_cast<const SDKMsgTagAsciiC&>(message);
            if (tag.GetTag() == RawDumpTag || tag.GetTag() == TiffDumpTag) {
                m_raw = tag.GetTag() == RawDumpTag;
                m_path = std::string(tag.GetValue()).substr(0, MostPathCharacters);
            }
            break;
        }
        case SDK_MSG_TAG_RAT: {
            const auto& tag = static_cast<const SDKMsgTagRatC&>(message);
            if (tag.GetTag() == 282 || tag.GetTag() == 283) {
                m_header.SetResolution(tag.GetNumerator());
            }
            break;
        }
        case SDK_MSG_DATA: {
            // Opening waits for the first data so that tags sent after the window start can still
            // name the file and fill the header. The flag drops first, so a failed open is not
            // tried again in this window.
            if (m_windowStarted) {
                m_windowStarted = false;
                OpenDump();
            }
            auto& data = static_cast<SDKMsgDataBaseC&>(message);
            Append(data.GetPtr(), data.GetSize());
            break;
        }
        case SDK_MSG_WINDOW_DONE:
            m_windowStarted = false;
            if (m_file != INVALID_HANDLE_VALUE && !m_raw) {
                // The header goes in again with the strip's real size.
                m_header.SetByteCount(m_total);
                // Back at offset 0 the write replaces just the first 520 bytes, and the strip
                // behind them stays. Tags that came after the first data also reach the file here.
                SetFilePointer(m_file, 0, nullptr, FILE_BEGIN);
                DWORD written = 0;
                WriteFile(m_file, m_header.Bytes().data(), ScanStreamDumpHeader::Size, &written,
                          nullptr);
            }
            CloseDump();
            break;
        default:
            break;
    }
}

void SDKWriteDataQueueC::OpenDump() {
    if (m_path.empty()) {
        return;
    }
    m_file = CreateFileA(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        SDKDebugPrint(kLogCategory, "SDKWriteDataQueueC - cannot open the output file %s\n",
                      m_path.c_str());
        return;
    }
    SDKDebugPrint(kLogCategory, "SDKWriteDataQueueC - dumping the window to %s\n", m_path.c_str());
    if (!m_raw) {
        Append(m_header.Bytes().data(), ScanStreamDumpHeader::Size);
        // Append has just counted the header's 520 bytes, but m_total must hold the strip alone.
        m_total = 0;
    }
}

void SDKWriteDataQueueC::Append(const BYTE* data, DWORD size) {
    if (m_file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(m_file, data, size, &written, nullptr);
    // Counts what was written, not what was asked for, so that the header's byte count matches the
    // file.
    m_total += written;
}

void SDKWriteDataQueueC::CloseDump() {
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
}

void SDKWriteDataQueueC::PutBuffer(SDKMsgC* message) {
    if (message != nullptr) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKWriteDataQueueC::PutBuffer %s\n",
                      SDKMsgTypeName(message->GetType()));
    }
    SDKFixPaletteQueueC::PutBuffer(message);
}
