// The test driver's scan hooks: a feeder (or flatbed) of test-chart sheets, so that a batch runs
// through the scan thread and the scan queue's fix-up layers without a device. Pages leave as a
// scanner would send them: bitonal white-is-zero, grey black-is-zero (the photometric layer turns
// it round for the application), colour RGB, lines without padding, in data messages of whole
// lines of at most 64 KiB.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fixup/ForwardTags.h"
#include "IsisDefinitions.h"
#include "messages/SDKMsgDataC.h"
#include "TestDriverC.h"
#include "TestScanArea.h"
#include "tags/values/SDKRatC.h"
#include "IsisTagNumbers.h"

namespace {
constexpr LONG ScanTypeFlatbed = 2;
constexpr DWORD MessageBytes = 0x10000;

TestChartMode ModeOf(LONG samplesPerPixel, LONG bitsPerSample) {
    if (samplesPerPixel == 3) {
        return TestChartMode::Colour;
    }
    return bitsPerSample == 8 ? TestChartMode::Grey : TestChartMode::Bitonal;
}

}  // namespace

bool TestDriverC::FeedsFromTheFeeder() {
    return TagGetLongNE(IsisTag::ScanType, 0, 0) != ScanTypeFlatbed;
}

void TestDriverC::ScanBatchStart(DWORD) {
    if (FeedsFromTheFeeder() && m_lSheetsLeft <= 0) {
        throw PIX_ERR_NOPAGE;
    }
}

bool TestDriverC::ScanPageLoaded(DWORD) {
    return m_lSheetsLeft > 0;
}

// A front side takes the next sheet from the feeder; a back side is the same sheet's.
void TestDriverC::ScanPageStart(DWORD) {
    if (m_Scan.m_bFront && FeedsFromTheFeeder()) {
        if (m_lSheetsLeft <= 0) {
            throw PIX_ERR_NOPAGE;
        }
        --m_lSheetsLeft;
    }
    const LONG samplesPerPixel = TagGetLongNE(277, 0, 1);
    const LONG bitsPerSample = TagGetLongNE(258, 0, 1);
    m_PageMode = ModeOf(samplesPerPixel, bitsPerSample);
    // The area as the scanner can take it, whatever the tags hold.
    m_lPageResolution = TestResolutionOf(TagGetRational(0x011A, 0));
    m_lPageYResolution = TestResolutionOf(TagGetRational(0x011B, 0));
    const LONG widest = TestPixels(TestMaximumWidth, m_lPageResolution);
    const LONG longest = TestPixels(TestMaximumLength, m_lPageYResolution);
    m_lPageLeft = std::clamp<LONG>(TagGetLongNE(286, 0, 0), 0, widest - 1);
    m_lPageTop = std::clamp<LONG>(TagGetLongNE(287, 0, 0), 0, longest - 1);
    m_lPageWidth = std::clamp<LONG>(TagGetLongNE(256, 0, 1), 1, widest - m_lPageLeft);
    m_lPageLength = std::clamp<LONG>(TagGetLongNE(257, 0, 1), 1, longest - m_lPageTop);
    m_iPageSide = m_Scan.m_bFront ? 1 : 2;
    m_lNextLine = 0;
}

// The page as the chart leaves the scanner: grey black-is-zero, whatever the PhotoMetric tag
// holds, one FillOrder, and the area's size at the resolutions it was scanned at.
void TestDriverC::ScanForwardTags(DWORD) {
    ForwardTagsPage page = ReadForwardTagsPage();
    switch (m_PageMode) {
        case TestChartMode::Bitonal:
            page.photometric = 0;
            break;
        case TestChartMode::Grey:
            page.photometric = 1;
            break;
        case TestChartMode::Colour:
            page.photometric = 2;
            break;
    }
    page.fillOrder = 1;
    page.width = m_lPageWidth;
    page.length = m_lPageLength;
    page.xResolution = {m_lPageResolution, 1};
    page.yResolution = {m_lPageYResolution, 1};
    QueueForwardTags(page);
}

void TestDriverC::ScanReadFirstData(SDKMsgC** message, DWORD scanFlags) {
    ScanReadData(message, scanFlags);
}

// Whole lines up to the message size (at least one line); the read that delivers the last line
// ends the zone.
void TestDriverC::ScanReadData(SDKMsgC** message, DWORD) {
    const TestChart chart = TestChart::Sheet(m_lPageResolution, m_lPageYResolution, m_iPageSide);
    const DWORD lineBytes =
        static_cast<DWORD>(chart.Line(m_PageMode, 0, m_lPageLeft, m_lPageWidth).size());
    const LONG linesLeft = m_lPageLength - m_lNextLine;
    const LONG lines =
        std::min<LONG>(linesLeft, std::max<LONG>(1, static_cast<LONG>(MessageBytes / lineBytes)));
    if (lines > 0) {
        SDKMsgDataVarC* data = SDKMsgDataVarC::Create(lineBytes * static_cast<DWORD>(lines));
        if (data == nullptr) {
            throw PIX_ERR_NOMEM;
        }
        for (LONG line = 0; line < lines; ++line) {
            const std::vector<BYTE> bytes =
                chart.Line(m_PageMode, m_lPageTop + m_lNextLine + line, m_lPageLeft, m_lPageWidth);
            std::memcpy(data->GetPtr() + static_cast<std::size_t>(line) * lineBytes, bytes.data(),
                        bytes.size());
        }
        m_lNextLine += lines;
        *message = data;
    }
    if (m_lNextLine >= m_lPageLength) {
        throw PIX_ERR_ENDZONE;
    }
}
