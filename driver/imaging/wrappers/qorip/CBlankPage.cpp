// The blank-page judgement wrapper.
#include "imaging/wrappers/qorip/CBlankPage.h"

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/wrappers/QorCFilter.h"

// Asks the library whether a page is blank, passing a record that the constructor fills and that
// IsBlankImage adjusts only after the image has passed its checks.
CBlankPage::CBlankPage(LONG firstValue, LONG secondValue, LONG inverted) {
    m_pfnIsBlank = Bind<qorip::BlankPageProc>(qorip::kIsBlankPageEx2);
    m_Record[0] = static_cast<LONG>(m_Record.size() * sizeof(LONG));
    // The mask keeps a negative or large value out of the high half: 50 gives 0x03E80032, and -1
    // gives 0x03E8FFFF.
    m_Record[5] = static_cast<LONG>((static_cast<DWORD>(firstValue) & 0xFFFFu) | (1000u << 16));
    m_Record[3] = secondValue;
    m_Record[6] = inverted;
}

LONG CBlankPage::IsBlankImage(ImageInfoRecord* image) {
    if (image == nullptr) {
        throw PIX_ERR_PARAM;
    }
    CImageInfo view(image);
    if (!IsImageSafeForLibrary(view)) {
        throw PIX_ERR_PARAM;
    }
    // One-bit images and negative ones leave the flag as it is.
    if (view.Bps() != 1 && !view.IsNegative()) {
        m_Record[6] = m_Record[6] == 0 ? 1 : 0;
    }
    return m_pfnIsBlank(image, m_Record.data());
}
