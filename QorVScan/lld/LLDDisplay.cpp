// Texts on the scanner's display: the error texts, a picture with a text at once ("Scanning..."),
// and the error display that scrolls a long text while an error is in force.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "LLDRecords.h"
#include "LLDStatus.h"
#include "commands/CQorLocalize.h"
#include "lld/CGlyphbitsDll.h"
#include "lld/CQorErrorDisplay.h"
#include "lld/CQorVSLLD.h"
#include "trace/CQorTrace.h"

namespace {

constexpr const char* kFontName = "MS Sans Serif/8";
constexpr LONG kLargestFont = 16;
constexpr LONG kSmallestFont = 12;
constexpr LONG kCharSet = 1;
constexpr LONG kPictureGap = 7;
constexpr std::size_t kRecordHeaderSize = sizeof CQorErrorDisplay::kRecordHeader;
// The renderer writes its rows straight into the record behind the header, so the display's
// geometry must equal the driver's record layout. A change to one of them alone stops the build
// here.
static_assert(kRecordHeaderSize == tovex::lld::LLDBitmapData::kHeaderBytes &&
              std::size_t{CQorErrorDisplay::kPitch} == tovex::lld::LLDBitmapData::kRowBytes &&
              std::size_t{CQorErrorDisplay::kHeight} == tovex::lld::LLDBitmapData::kRows &&
              CQorErrorDisplay::kRecordSize == tovex::lld::LLDBitmapData::kSize);

// The localised face name: the part of the font's name before "/".
void FaceName(char* face, DWORD size) {
    // The font string is localised whole, size included, and cut afterwards; without a translation
    // "MS Sans Serif/8" becomes "MS Sans Serif". `size` must be at least 1.
    std::snprintf(face, size, "%s", kFontName);
    CQorLocalize().Localize(face, size);
    face[size - 1] = '\0';
    if (char* slash = std::strchr(face, '/'))
        *slash = '\0';
}

// Stores the pointers as given, so bits, text and face must outlive the Render calls made with the
// result. The font height and the height write-back stay zero until the caller sets them.
GlyphbitsParams Request(WORD picture, BYTE* bits, const char* text, const char* face, LONG height) {
    GlyphbitsParams params{};
    params.hInstance = nullptr;
    params.lpszBitmap = MAKEINTRESOURCEA(picture);
    params.lpBits = bits;
    params.lpszText = text;
    params.lpszFace = face;
    params.nCharSet = kCharSet;
    params.nWidth = CQorErrorDisplay::kWidth;
    params.nHeight = height;
    params.nBytesPerLine = CQorErrorDisplay::kPitch;
    params.nLineSpace = 0;
    params.nBitmapSpace = kPictureGap;
    return params;
}

}  // namespace

// --- the error display ---

bool CQorErrorDisplay::Prepare(const char* text, const char* face) {
    CGlyphbitsDll renderer;
    if (text == nullptr || face == nullptr || !renderer.Load())
        return false;
    // Starts in the standing state, one display high, so each early return below leaves a canvas
    // that NextFrame can copy as it is.
    m_canvas.assign(static_cast<std::size_t>(2 * kHeight * kPitch), 0);
    m_height = kHeight;
    m_end = kHeight;
    m_row = 0;
    GlyphbitsParams params =
        Request(GLYPHBITS_PICTURE_WARNING, m_canvas.data(), text, face, kHeight);
    params.bUpdateHeight = 1;
    // Tries 16 down to 12 and keeps the first size that is not truncated: a text that first fits
    // at 14 takes three renders. Each try resets the height, which the renderer may have written
    // back, and clears what the larger font drew.
    for (LONG font = kLargestFont; font >= kSmallestFont; --font) {
        params.nFontHeight = font;
        params.nHeight = kHeight;
        std::fill(m_canvas.begin(), m_canvas.end(), 0);
        if (renderer.Render(params) != GLYPHBITS_TEXT_TRUNCATED)
            return true;  // it fits (or renders no better): it stands still
    }
    // The height the text needs at the smallest font, written back by the renderer.
    params.nFontHeight = kSmallestFont;
    params.nHeight = kHeight;
    std::fill(m_canvas.begin(), m_canvas.end(), 0);
    renderer.Render(params);
    const LONG needed = params.nHeight;
    if (needed <= kHeight || needed > kTallestText)
        return true;  // the text cut at the display's height stands still
    // Rounds up to whole display heights: kHeight + 1 rows become 2 * kHeight, while an exact
    // multiple stays as it is.
    const LONG height = (needed + kHeight - 1) / kHeight * kHeight;
    // The extra display height below the text stays zero and supplies the blank rows shown between
    // the text's end and its next start.
    std::vector<BYTE> canvas(static_cast<std::size_t>((height + kHeight) * kPitch), 0);
    params.lpBits = canvas.data();
    params.nHeight = height;
    params.bUpdateHeight = 0;
    renderer.Render(params);
    m_canvas.swap(canvas);
    m_height = height;
    // Half the smallest font, 6 rows, is both the scroll step per frame and the blank gap added to
    // the cycle length.
    m_step = std::max<LONG>(kSmallestFont / 2, 1);
    m_end = height + m_step;
    // Keeps the left part of the first display height, which holds the picture, so that NextFrame
    // can hold it still while the text moves. It reads the tall canvas and so has to follow the
    // swap.
    for (LONG row = 0; row < kHeight; ++row)
        std::memcpy(m_picture[row], &m_canvas[static_cast<std::size_t>(row * kPitch)],
                    kPictureBytes);
    return true;
}

// Needs an earlier successful Prepare and room for kRecordSize bytes in `record`. A scrolling text
// moves on with each call, so the caller's pace sets the speed.
void CQorErrorDisplay::NextFrame(BYTE* record) {
    std::memcpy(record, kRecordHeader, kRecordHeaderSize);
    BYTE* rows = record + kRecordHeaderSize;
    if (m_height <= kHeight) {
        std::memcpy(rows, m_canvas.data(), static_cast<std::size_t>(kHeight * kPitch));
        return;
    }
    for (LONG row = 0; row < kHeight; ++row) {
        // The canvas is read as a ring of m_end rows. With m_row at m_end - 2, the first two
        // display rows show the last two canvas rows and the third shows canvas row 0.
        const LONG source = (m_row + row) % m_end;
        BYTE* target = rows + static_cast<std::size_t>(row * kPitch);
        std::memcpy(target, &m_canvas[static_cast<std::size_t>(source * kPitch)], kPitch);
        // Has to come after the row copy, since it overwrites the scrolled left bytes with the
        // fixed picture.
        std::memcpy(target, m_picture[row], kPictureBytes);
    }
    m_row = (m_row + m_step) % m_end;
}

// --- the layer's texts ---

void CQorVSLLD::GetLCDErrorText(char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0)
        return;
    // Read once, so the text chosen and the number printed belong to the same error even if
    // another thread changes it meanwhile.
    const int error = m_LLDScanningError.load();
    const char* text = nullptr;
    switch (error) {
        case tovex::lld::LLD_PAPER_JAM:
            text = "Paper jammed in scanner; clear paper and push STOP button.";
            break;
        case tovex::lld::FB_ADF_COVER_OPEN:
            text =
                "The scanner cover or upper unit is open. Remove jammed paper, and push STOP "
                "button.";
            break;
        case tovex::lld::LLD_CARRIAGE_HOME_FAILED:
            text =
                "Release the lock switch. After releasing the lock switch, press the STOP "
                "button.";
            break;
        case kDoubleFeed:
            text =
                "A double paper-feed has occurred. Please check the document and the scanned "
                "image on the display and scan the document again.";
            break;
        case kFeederNotConnected:
            text = "Feeder is not connected.";
            break;
        default:
            break;
    }
    const CQorLocalize localize;
    if (text != nullptr) {
        std::snprintf(buffer, size, "%s", text);
    } else {
        std::snprintf(buffer, size, "%s",
                      "Remove the paper from the platen glass and press the STOP button.");
        localize.Localize(buffer, size);
        buffer[size - 1] = '\0';
        // The zero forced into the last byte keeps `used` at size - 1 or less, so the appended
        // part always has room for at least its own zero and is cut when the buffer is short.
        const std::size_t used = std::strlen(buffer);
        std::snprintf(buffer + used, size - used, "Unknown Error [%d]", error);
    }
    localize.Localize(buffer, size);
    buffer[size - 1] = '\0';
}

bool CQorVSLLD::SetStringToLLD(WORD picture, const char* text) {
    if (picture == 0 || text == nullptr || !m_LLD)
        return false;
    CGlyphbitsDll renderer;
    if (!renderer.Load())
        return false;
    BYTE record[kDisplayRecordSize] = {};
    std::memcpy(record, CQorErrorDisplay::kRecordHeader, kRecordHeaderSize);
    char face[64];
    FaceName(face, sizeof face);
    GlyphbitsParams params =
        Request(picture, record + kRecordHeaderSize, text, face, CQorErrorDisplay::kHeight);
    // Same shrinking as in Prepare, but without scrolling: if even size 12 is truncated, that cut
    // rendering is what gets sent. Just the rows are cleared between tries, so the header copied
    // above survives.
    for (LONG font = kLargestFont; font >= kSmallestFont; --font) {
        params.nFontHeight = font;
        std::fill(record + kRecordHeaderSize, record + kDisplayRecordSize, 0);
        if (renderer.Render(params) != GLYPHBITS_TEXT_TRUNCATED)
            break;
    }
    if (m_LLD->SetBitmapData(record, static_cast<int>(kDisplayRecordSize)) == 0)
        OutputDebugStringA("SetBitmapData failed");
    m_LLD->SetLCDBackLight(1);
    return true;
}

void CQorVSLLD::ShowErrorOnLCD() {
    if (!m_LLD)
        return;
    // The text is chosen and rendered on the first call; while m_errorDisplay exists, further
    // calls just send the next frame, and a changed error code does not alter the text until the
    // object is dropped.
    if (!m_errorDisplay) {
        auto display = std::unique_ptr<CQorErrorDisplay>(new (std::nothrow) CQorErrorDisplay);
        char text[kErrorTextSize];
        GetLCDErrorText(text, sizeof text);
        char face[64];
        FaceName(face, sizeof face);
        if (!display || !display->Prepare(text, face))
            return;
        // Kept after Prepare has succeeded, so a failed attempt leaves the member null and the
        // next call starts afresh.
        m_errorDisplay = std::move(display);
    }
    CQorTrace::Get().WriteLine("SetBitmapData start");
    BYTE record[kDisplayRecordSize];
    m_errorDisplay->NextFrame(record);
    if (m_LLD->SetBitmapData(record, static_cast<int>(kDisplayRecordSize)) == 0)
        CQorTrace::Get().WriteLine("m_LLD->SetBitmapData(pData, dwDataLen) error");
    CQorTrace::Get().WriteLine("SetBitmapData end");
    m_LLD->SetLCDBackLight(1);
}
