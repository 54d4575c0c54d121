// The top of the scan queue's fix-up chain, and the class of the scan queue itself: on request
// (a tag text 30782 for raw data, 30786 for a TIFF file, naming the file) it copies the stream of
// each window, exactly as the reader receives it, into a dump file for a person to look at. The
// stream itself is never changed, whether or not a file is written; a file that cannot be made
// is only logged.
#pragma once

#include <windows.h>

#include <string>

#include "fixup/ScanStreamDumpHeader.h"
#include "fixup/SDKFixJPEGQueueC.h"
#include "IsisTagNumbers.h"

class SDKWriteDataQueueC : public SDKFixJPEGQueueC {
public:
    static constexpr WORD RawDumpTag = IsisTag::RawDump;
    static constexpr WORD TiffDumpTag = IsisTag::TiffDump;
    // The longest dump path kept; a longer one is cut there.
    static constexpr std::size_t MostPathCharacters = 258;

    ~SDKWriteDataQueueC() override;
    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;
    void PutBuffer(SDKMsgC* message) override;

private:
    void Watch(SDKMsgC& message);
    void OpenDump();
    void Append(const BYTE* data, DWORD size);
    void CloseDump();

    std::string m_path;
    bool m_raw = false;
    bool m_windowStarted = false;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    DWORD m_total = 0;
    ScanStreamDumpHeader m_header;
};
