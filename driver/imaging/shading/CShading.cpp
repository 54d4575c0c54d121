// The shading correction routines: 8-bit reference correction of one channel or three planes,
// 12- and 16-bit reference correction with optional per-line factors, and the coefficient
// correction that multiplies a white line by a light curve. Lines whose tables are missing, or
// whose reference lines are shorter than the line, keep the samples they have no reference for.
#include "imaging/shading/CShading.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"

namespace {

// Turns a failed allocation into the integer error code, so callers catch a number here and not a
// std::bad_alloc.
std::unique_ptr<CShadingTable> NewShadingTable() {
    try {
        return std::make_unique<CShadingTable>();
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
}

// A target of 0 gives a null pointer, and that null is what later tells Run and Initialize that
// the channel has no table.
std::unique_ptr<CShadingTable> NewShadingTable(LONG target) {
    if (target == 0) {
        return nullptr;
    }
    auto table = NewShadingTable();
    table->BuildGain(target);
    return table;
}

// The default 8-bit gain table (target 255).
const std::vector<DWORD>& DefaultShadingGain() {
    // Built on the first call and kept for the rest of the run. The gain is copied out because the
    // table that computed it is gone when the lambda returns.
    static const std::vector<DWORD> gain = [] {
        CShadingTable table;
        table.BuildGain(255);
        return table.GetGain();
    }();
    return gain;
}

// Copies the two bytes instead of dereferencing a WORD pointer, so the address may be odd. The
// bytes are taken in the machine's own order.
WORD ReadShadingWord(const BYTE* bytes) {
    WORD value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void ShowShadingNoCode(int line) {
    char text[128];
    std::snprintf(text, sizeof text, "No Code Here %s : %d", "FilterProcess\\Shading", line);
    MessageBoxA(nullptr, text, nullptr, MB_OK);
}

// Writes nothing for a channel that has no table. The address is cut to its low 32 bits to fit the
// eight hex digits.
void LogShadingTableDelete(const char* name, const void* table) {
    if (table != nullptr) {
        DriverLogPrintf("FilterProcess\\Shading(%d) : delete %s 0x%08x", 535, name,
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(table)));
    }
}

}  // namespace

// The black table gets no gain because it is only ever subtracted. For targets 255, 0, 0, 0 the
// object holds the black and white tables, and the three colour pointers stay null.
CShading::CShading(LONG white, LONG red, LONG green, LONG blue)
    : m_pBlack(NewShadingTable()),
      m_pWhite(NewShadingTable(white)),
      m_pRed(NewShadingTable(red)),
      m_pGreen(NewShadingTable(green)),
      m_pBlue(NewShadingTable(blue)) {}

// The body runs before the members are destroyed, so the logged addresses still belong to live
// tables. The unique_ptr members free them afterwards.
CShading::~CShading() {
    LogShadingTableDelete("m_pBlack", m_pBlack.get());
    LogShadingTableDelete("m_pWhite", m_pWhite.get());
    LogShadingTableDelete("m_pRed", m_pRed.get());
    LogShadingTableDelete("m_pGreen", m_pGreen.get());
    LogShadingTableDelete("m_pBlue", m_pBlue.get());
}

// The routines are picked into locals first, and members and tables are touched only once kind and
// depth are accepted. A call that returns false therefore leaves the earlier setup working as
// before.
bool CShading::Initialize(LONG pixels, LONG sync, LONG bits, LONG kind, LONG ratioNumerator,
                          LONG ratioDenominator) {
    Routine first = Routine::None;
    Routine second = Routine::None;
    if (kind == 1 && bits == 8) {
        first = Routine::Reference8;
    } else if (kind == 1 && bits == 12) {
        first = Routine::Reference12;
        second = Routine::Coefficient12;
    } else if (kind == 1 && bits == 16) {
        first = Routine::Reference16;
        second = Routine::Coefficient16;
    } else if (kind == 3 && bits == 8) {
        // The combinations in the next test are accepted without a routine: both stay None, so the
        // call succeeds and CorrectLines later leaves the data alone.
        first = Routine::Reference8Planes;
    } else if (!((kind == 1 && bits == 32) || (kind == 3 && (bits == 16 || bits == 32)))) {
        return false;
    }
    m_lPixels = pixels;
    m_lSync = sync;
    m_lBits = bits;
    m_lKind = kind;
    m_lRatioNumerator = ratioNumerator;
    m_lRatioDenominator = ratioDenominator;
    for (CShadingTable* table :
         {m_pBlack.get(), m_pWhite.get(), m_pRed.get(), m_pGreen.get(), m_pBlue.get()}) {
        if (table != nullptr) {
            table->SetRatio(ratioNumerator, ratioDenominator);
            table->SetSampleSize(bits);
        }
    }
    m_First = first;
    m_Second = second;
    return true;
}

void CShading::CorrectLines(BYTE* data, DWORD bytes, LONG lineIndex) {
    Run(m_First, data, bytes, lineIndex);
}

// Corrects in place like CorrectLines. After an 8-bit setup the second routine is None, so this
// returns at once.
void CShading::CorrectLines2(BYTE* data, DWORD bytes, LONG lineIndex) {
    Run(m_Second, data, bytes, lineIndex);
}

void CShading::Run(Routine routine, BYTE* data, DWORD bytes, LONG lineIndex) {
    // A sync of 0 would divide by zero below, and a negative pixel count would turn into a huge
    // unsigned one.
    if (routine == Routine::None || data == nullptr || m_lSync <= 0 || m_lPixels < 0) {
        return;
    }
    // The sync is the byte length of one plane, and the planes of a line follow one another. With
    // a sync of 1000 and three planes a line takes 3000 bytes, so 6500 bytes hold two lines and
    // the last 500 stay untouched.
    const DWORD planes = routine == Routine::Reference8Planes ? 3 : 1;
    const DWORD lineBytes = static_cast<DWORD>(m_lSync) * planes;
    const DWORD lines = bytes / lineBytes;
    // The samples of a line must lie inside the line.
    const DWORD sampleBytes = m_lBits == 8 ? 1 : 2;
    // 12-bit samples also take two bytes each. With 600 pixels at 12 bits and a sync of 1000, 1200
    // exceeds 1000 and nothing is corrected. The product is formed in 64 bits so that it cannot
    // wrap and pass the test.
    if (static_cast<ULONGLONG>(m_lPixels) * sampleBytes > static_cast<ULONGLONG>(m_lSync)) {
        return;
    }
    switch (routine) {
        case Routine::Reference8:
        case Routine::Reference8Planes:
            // The 8-bit routines take no per-line factors: samples are corrected only for a
            // negative line index, and with 0 or above they stay as they are.
            if (lineIndex >= 0) {
                for (DWORD line = 0; line < lines; ++line) {
                    ShowShadingNoCode(routine == Routine::Reference8 ? 854 : 956);
                }
                return;
            }
            for (DWORD line = 0; line < lines; ++line) {
                BYTE* start = data + static_cast<size_t>(line) * lineBytes;
                if (routine == Routine::Reference8) {
                    if (m_pWhite) {
                        Reference8Line(start, *m_pWhite);
                    }
                } else {
                    // The order must match the order of the planes in the line. A plane without a
                    // table is left uncorrected while the others are still done.
                    CShadingTable* tables[3] = {m_pRed.get(), m_pGreen.get(), m_pBlue.get()};
                    for (DWORD plane = 0; plane < 3; ++plane) {
                        if (tables[plane] != nullptr) {
                            Reference8Line(start + plane * static_cast<DWORD>(m_lSync),
                                           *tables[plane]);
                        }
                    }
                }
            }
            return;
        case Routine::Reference12:
        case Routine::Reference16: {
            const bool rounding = routine == Routine::Reference16;
            // Factors need a line index, a line count and at least one stored word in the white
            // table. If one is missing, the lines are still corrected, with the white reference
            // unscaled.
            bool factors =
                lineIndex >= 0 && m_lLineCount > 0 && m_pWhite && m_pWhite->GetSubSize() >= 2;
            // Advances the running position even when no factors apply. The loop below works from
            // the lineIndex argument, not from this member.
            if (lineIndex >= 0) {
                m_lLineIndex += static_cast<LONG>(lines);
            }
            for (DWORD line = 0; line < lines; ++line) {
                WORD factor = 0;
                if (factors) {
                    // Lines past the last factor reuse it. With a line count of 100 but 80 stored
                    // words the last index is 79, so three lines starting at index 78 take factors
                    // 78, 79 and 79.
                    const LONG held = static_cast<LONG>(m_pWhite->GetSubSize() / 2);
                    const LONG last = std::min(m_lLineCount, held) - 1;
                    const LONG position =
                        std::min<LONGLONG>(static_cast<LONGLONG>(lineIndex) + line, last);
                    factor = ReadShadingWord(m_pWhite->GetSubPtr(0) + position * 2);
                }
                ReferenceWordsLine(
                    reinterpret_cast<WORD*>(data + static_cast<size_t>(line) * lineBytes),
                    factors ? &factor : nullptr, rounding);
            }
            return;
        }
        case Routine::Coefficient12:
        case Routine::Coefficient16:
            if (lineIndex >= 0) {
                for (DWORD line = 0; line < lines; ++line) {
                    ShowShadingNoCode(routine == Routine::Coefficient12 ? 991 : 1042);
                }
                m_lLineIndex += static_cast<LONG>(lines);
                return;
            }
            for (DWORD line = 0; line < lines; ++line) {
                // Rounding goes with the 12-bit variant here, whereas the reference routines above
                // round for the 16-bit one.
                CoefficientLine(
                    reinterpret_cast<WORD*>(data + static_cast<size_t>(line) * lineBytes),
                    routine == Routine::Coefficient12);
            }
            return;
        case Routine::None:
            return;
    }
}

// Each result is the sample less black, times the gain entry for white less black, divided by 256.
// Sample 120, black 20 and white 220 give d 100 and r 200; with a gain entry of 326 the result is
// 32600 >> 8 = 127.
void CShading::Reference8Line(BYTE* line, CShadingTable& white) {
    if (!m_pBlack) {
        return;
    }
    const std::vector<DWORD>& gain =
        white.GetGain().empty() ? DefaultShadingGain() : white.GetGain();
    // The shortest of the three lengths limits the loop, so no reference is read past its end.
    const DWORD count = std::min<DWORD>(
        {static_cast<DWORD>(m_lPixels), white.GetLineSize(), m_pBlack->GetLineSize()});
    const BYTE* w = white.GetLinePtr(0);
    const BYTE* b = m_pBlack->GetLinePtr(0);
    for (DWORD i = 0; i < count; ++i) {
        // A sample below black counts as 0. At or above white the result is 255 without a look-up,
        // which also covers a white reference no brighter than black.
        const int d = std::max(line[i] - b[i], 0);
        const int r = std::max(w[i] - b[i], 0);
        line[i] = d < r ? static_cast<BYTE>(std::min<ULONGLONG>(
                              static_cast<ULONGLONG>(d) * gain[static_cast<size_t>(r)] >> 8, 255))
                        : 255;
    }
}

// Works in 12 bits with 4096 standing for 1. Unlike the 8-bit routine it has no default gain:
// without one the line stays as it is.
void CShading::ReferenceWordsLine(WORD* line, const WORD* factor, bool rounding) {
    if (!m_pBlack || !m_pWhite || m_pWhite->GetGain().empty()) {
        return;
    }
    const std::vector<DWORD>& gain = m_pWhite->GetGain();
    const DWORD count = std::min<DWORD>(
        {static_cast<DWORD>(m_lPixels), m_pWhite->GetLineSize() / 2, m_pBlack->GetLineSize() / 2});
    const BYTE* w = m_pWhite->GetLinePtr(0);
    const BYTE* b = m_pBlack->GetLinePtr(0);
    // Adding half of 4096 before the shift by 12 rounds to nearest; adding 0 truncates. With d
    // 1000 and a gain entry of 8190, the product 8190000 gives 2000 rounded and 1999 truncated.
    const ULONGLONG half = rounding ? 2048 : 0;
    for (DWORD i = 0; i < count; ++i) {
        const LONG x = ReadShadingWord(reinterpret_cast<const BYTE*>(line + i)) & 0xFFF;
        const LONG black = ReadShadingWord(b + i * 2);
        const LONG d = std::max<LONG>(x - black, 0);
        LONGLONG r = std::max<LONG>((ReadShadingWord(w + i * 2) & 0xFFF) - black, 0);
        if (factor != nullptr) {
            // Scales the white range for this line: a factor of 4096 leaves it alone, and 2048
            // turns 3000 into 1500.
            r = static_cast<LONGLONG>((static_cast<ULONGLONG>(r) * *factor + half) >> 12);
        }
        WORD result = 4095;
        if (d < r) {
            // A factor above 4096 can push r beyond the table, so the index stops at the last
            // entry. The gain was checked for being empty on entry, so size() - 1 cannot wrap.
            const size_t index = std::min<size_t>(static_cast<size_t>(r), gain.size() - 1);
            const ULONGLONG value = (static_cast<ULONGLONG>(d) * gain[index] + half) >> 12;
            result = static_cast<WORD>(std::min<ULONGLONG>(value, 4095));
        }
        std::memcpy(line + i, &result, sizeof result);
    }
}

// Uses white less black directly as a multiplier out of 4096, with no gain table. With d 2000 and
// r 2048 the result is 1000. As r is at most 4095, this pass never brightens a sample beyond d,
// and a white no brighter than black gives 0.
void CShading::CoefficientLine(WORD* line, bool rounding) {
    if (!m_pBlack || !m_pWhite) {
        return;
    }
    const DWORD count = std::min<DWORD>(
        {static_cast<DWORD>(m_lPixels), m_pWhite->GetLineSize() / 2, m_pBlack->GetLineSize() / 2});
    const BYTE* w = m_pWhite->GetLinePtr(0);
    const BYTE* b = m_pBlack->GetLinePtr(0);
    const ULONGLONG half = rounding ? 2048 : 0;
    for (DWORD i = 0; i < count; ++i) {
        const LONG black = ReadShadingWord(b + i * 2);
        const LONG d = std::max<LONG>(
            (ReadShadingWord(reinterpret_cast<const BYTE*>(line + i)) & 0xFFF) - black, 0);
        const LONG r = std::max<LONG>((ReadShadingWord(w + i * 2) & 0xFFF) - black, 0);
        const ULONGLONG value =
            (static_cast<ULONGLONG>(d) * static_cast<ULONGLONG>(r) + half) >> 12;
        const WORD result = static_cast<WORD>(std::min<ULONGLONG>(value, 4095));
        std::memcpy(line + i, &result, sizeof result);
    }
}
