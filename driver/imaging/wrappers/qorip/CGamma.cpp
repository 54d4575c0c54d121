// The gamma wrapper: table filling and the whole-image call.
#include "imaging/wrappers/qorip/CGamma.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "IsisErrorCodes.h"
#include "buffers/ByteHelpers.h"
#include "imaging/utilities/ByteTables.h"
#include "logs/DriverLog.h"

// Converts image samples through three lookup tables held by this object. The constructor picks
// the export for the depth, sizes and fills the tables, and puts their addresses in the record
// that IpFunc passes on. AddBrightness, Invert and MakeTables work on the same buffers in place,
// so the record's addresses stay valid and the next IpFunc uses the changed tables.
CGamma::CGamma(LONG bits, const BYTE* table1, const BYTE* table2, const BYTE* table3,
               LONG tableLength) {
    LogLifeCycle("constructor");
    m_lBits = bits == 0 ? 8 : bits;
    LPCSTR gammaExport = m_lBits == 8                     ? qorip::kGammaFuncEx
                         : m_lBits == 12 || m_lBits == 16 ? qorip::kGammaFunc16Ex
                                                          : nullptr;
    m_pfnGamma = Bind<qorip::GammaFuncExProc>(gammaExport);
    m_pfnGetGammaData = Bind<qorip::GetGammaDataProc>(qorip::kGetGammaData);
    // FillTable allocates and compares by this length, so it is set first: 256, 4096 or 65536
    // entries for 8, 12 or 16 bits.
    m_lTableLength = 1 << m_lBits;
    m_Record.lSize = sizeof m_Record;
    FillTable(0, table1, tableLength);
    FillTable(1, table2, 256);
    FillTable(2, table3, 256);
    m_Record.lpRed = m_Tables[0].get();
    m_Record.lpGreen = m_Tables[1].get();
    m_Record.lpBlue = m_Tables[2].get();
}

CGamma::~CGamma() {
    for (auto& table : m_Tables) {
        if (table) {
            DriverLogPrintf("FilterProcess\\CFilter(752) : delete *lppGammaPtr 0x%08x",
                            static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(table.get())));
            table.reset();
        }
    }
}

void CGamma::FillTable(int index, const BYTE* source, LONG sourceLength) {
    const LONG length = m_lTableLength;
    if (!m_Tables[index]) {
        try {
            m_Tables[index] = std::make_unique<BYTE[]>(static_cast<size_t>(length));  // zeroed
        } catch (const std::bad_alloc&) {
            throw PIX_ERR_NOMEM;
        }
    }
    BYTE* table = m_Tables[index].get();
    if (source != nullptr && sourceLength == length) {
        std::memcpy(table, source, static_cast<size_t>(length));
    } else if (source != nullptr && sourceLength * 16 == length) {
        // Sixteen entries per source byte: 256 bytes serve a table of 4096 entries, and 4096 bytes
        // one of 65536.
        RepeatBytes(table, source, static_cast<DWORD>(length / 16), 16);
    } else if (source != nullptr && sourceLength * 256 == length) {
        // A 256-entry table spread as for 12-bit samples fills entries 0 to 4095; the entries
        // above are 0, so that the library never reads what nobody set.
        RepeatBytes(table, source, 256, 16);
        std::memset(table + 4096, 0, static_cast<size_t>(length - 4096));
    } else {
        const LONGLONG span = m_lHighest - m_lLowest;
        for (LONG i = 0; i < length; ++i) {
            // Adding length - 1 before the division rounds to the nearest value: with 4096
            // entries, entry 8 gives 8175 / 8190 = 0 and entry 9 gives 8685 / 8190 = 1.
            table[i] = static_cast<BYTE>((2 * i * span + length - 1) / (2LL * length - 2));
        }
    }
}

LONG CGamma::IpFunc(CImageInfo& destination, CImageInfo& source) {
    return CallBlock(m_pfnGamma, destination, source, &m_Record, false);
}

void CGamma::AddBrightness(LONG delta) {
    for (auto& table : m_Tables) {
        for (LONG i = 0; i < m_lTableLength; ++i) {
            // The sum is made in 64 bits and then held to 0 to 255: 250 plus 10 gives 255, and a
            // later -10 gives 245, not 250.
            table[i] = static_cast<BYTE>(std::clamp<LONGLONG>(
                static_cast<LONGLONG>(table[i]) + delta, m_lLowest, m_lHighest));
        }
    }
}

void CGamma::Invert() {
    for (auto& table : m_Tables) {
        InvertBytes(table.get(), static_cast<size_t>(m_lTableLength));
    }
}

void CGamma::MakeTables(LONG value1, LONG value2, LONG value3, LONG value4, bool invert) {
    for (auto& table : m_Tables) {
        // All three tables get the same values, so the colour channels are treated alike.
        m_pfnGetGammaData(table.get(), m_lTableLength, value1, value2,
                          value3 + (invert ? kQorIpGammaInvert : 0), value4);
    }
}
