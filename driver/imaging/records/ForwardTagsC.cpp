// The operations of the page record that compute more than one field: line counts of the
// incoming data, the lines still to pass, keeping the received lines of an image, the packing
// flag and the two "does this page need the page pass" tests.
#include "imaging/records/ForwardTagsC.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "image/CImageInfo.h"
#include "object/pageprocessing/CorrectionRecords.h"

LONG ForwardTagsC::GetInputLineCount(DWORD bytes) const {
    const LONG lineSync = GetInputLineSync();
    if (lineSync <= 0) {
        return 0;
    }
    if (bytes % static_cast<DWORD>(lineSync) != 0) {
        MessageBoxA(nullptr, "line packing error", "filter thread detected error", MB_OK);
    }
    return static_cast<LONG>(bytes / static_cast<DWORD>(lineSync));
}

DWORD ForwardTagsC::AlignToInputSync(DWORD bytes) const {
    const LONG sync = GetInputSync();
    if (sync <= 0) {
        return 0;
    }
    return bytes / static_cast<DWORD>(sync) * static_cast<DWORD>(sync);
}

BYTE* ForwardTagsC::GetGammaGray() const {
    return m_Param.pbGammaData != nullptr ? m_Param.pbGammaData->pbGammaColorGray : nullptr;
}
BYTE* ForwardTagsC::GetGammaRed() const {
    return m_Param.pbGammaData != nullptr ? m_Param.pbGammaData->pbGammaColorRed : nullptr;
}
BYTE* ForwardTagsC::GetGammaGreen() const {
    return m_Param.pbGammaData != nullptr ? m_Param.pbGammaData->pbGammaColorGreen : nullptr;
}
BYTE* ForwardTagsC::GetGammaBlue() const {
    return m_Param.pbGammaData != nullptr ? m_Param.pbGammaData->pbGammaColorBlue : nullptr;
}

LONG ForwardTagsC::GetLinesToPass(LONG wanted) const {
    if (wanted == 0) {
        return 0;
    }
    const LONG remaining = std::max<LONG>(m_Param.Length - lOutputLines, 0);
    return std::min(remaining, wanted);
}

LONG ForwardTagsC::KeepReceivedImageLines(CImageInfo& image) const {
    LONG lines = GetReceivedImageLines();
    if (lines > 0) {
        lines = std::min(lines, image.Height());
        const LONGLONG keep = static_cast<LONGLONG>(lines) * image.LineSync();
        const LONGLONG size = image.GetSize();
        // Only what lies inside the buffer moves; a record claiming more lines than its buffer
        // holds keeps what there is.
        if (keep > 0 && keep <= size && image.GetPtr() != nullptr) {
            std::memmove(image.GetPtr(), image.GetPtr() + (size - keep), static_cast<size_t>(keep));
        }
    } else {
        lines = 0;
    }
    return image.SetHeight(lines);
}

bool ForwardTagsC::SetPackingFlag(LONG mode) {
    const bool old = Bit(16);
    if (mode < 0) {
        m_Param.ScannerState &= ~(1u << 16);
    } else if (mode > 0) {
        m_Param.ScannerState |= 1u << 16;
    }
    return old;
}

namespace {

// Rationals compared by cross products (in 64 bits).
bool IsRatioOneToOne(const FltRational& ratio) {
    return static_cast<LONGLONG>(ratio.lNumerator) == static_cast<LONGLONG>(ratio.lDenominator);
}

}  // namespace

bool ForwardTagsC::IsScaling() const {
    return !IsRatioOneToOne(m_Param.ImageWidthRatio) || !IsRatioOneToOne(m_Param.ImageLengthRatio);
}

bool ForwardTagsC::NeedsPageProcessing() const {
    return IsTextEnhanced() || IsAutoSize() || IsDeskew() || IsAutoExposure() || IsCropDetect() ||
           IsScaling() || Bit(22) || Bit(28) || Bit(29) || Bit2(3) || IsJpeg() || IsRotated() ||
           IsDeleteHole() || IsJpegThawing();
}

bool ForwardTagsC::NeedsJpegPageProcessing() const {
    return IsJpeg() && (IsDeleteHole() || Bit2(3) || Bit(3) || Bit(0) || IsCropDetect() ||
                        Bit(28) || Bit(30) || Bit(22) || IsRotated() || IsJpegThawing());
}
