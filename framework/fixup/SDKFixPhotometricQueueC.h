// The photometric fix-up layer of the scan queue: bitonal and grey windows leave white-is-zero,
// colour windows RGB. At a window's first data it decides from the window's tags whether to
// invert, announces the new PhotometricInterpretation with a tag ahead of the data, and inverts
// each data message in place (no copy). It reads from the line-order layer, so colour lines
// arrive here as red-green-blue triples.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>

#include "fixup/SDKFixLineOrderQueueC.h"

class SDKFixPhotometricQueueC : public SDKFixLineOrderQueueC {
public:
    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    // Answers the message for the reader, or null when it went into the output queue.
    SDKMsgC* Process(std::unique_ptr<SDKMsgC> message);
    void StartWindowData();

    std::deque<std::unique_ptr<SDKMsgC>> m_output;
    bool m_newWindow = false;
    bool m_invert = false;
    LONG m_compression = 1;
    LONG m_photometric = 0;
    LONG m_samplesPerPixel = 1;
};
