// The blank-page judgement (IsBlankPageEx2). It asks for a one-bit 100 dpi page under tag 0x1540.
// Its 84-byte record: word 1 the measure the library answers, word 3 the second value, word 5
// the first value (low 16 bits) and 1000 (high 16 bits), word 6 the inverted flag, which is
// complemented before each judgement of an image that is not one-bit (so one object serves
// one judgement), word 2 the caller's mode (kept for the library, which does not read it).
#pragma once

#include <windows.h>

#include <array>

#include "QorIpExports.h"
#include "image/ImageInfoRecord.h"
#include "imaging/wrappers/CIpLibraryFilter.h"

class CBlankPage : public CIpLibraryFilter {
public:
    CBlankPage(LONG firstValue, LONG secondValue, LONG inverted);

    bool NeedsFilterImage() const override { return true; }
    FilterPageRequest IpDefaultParam() const override { return OneBitPageRequest(100); }
    LONG GetFilterTag() const override { return 0x1540; }

    virtual LONG IsBlankImage(ImageInfoRecord* image);
    void SetMode(LONG mode) { m_Record[2] = mode; }
    const LONG* Record() const { return m_Record.data(); }

private:
    std::array<LONG, kQorIpBlankPageWords> m_Record{};
    qorip::BlankPageProc m_pfnIsBlank = nullptr;
};
