// The last errors, the product text, the scanner's keys and the driver's icons.
#include "settings/periphery/ScannerInfoBehaviours.h"

#include <array>

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

// Room of the identification's vendor and product texts (GetInquiryStrings).
constexpr size_t VendorRoom = 9;
constexpr size_t ProductRoom = 17;

}  // namespace

template <size_t Position>
bool KeptErrorC<Position>::GetErrorText(char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        return false;
    }
    return this->pDriver->GetString(m_lKept, buffer, size);
}

// GetErrorText is defined in this source file, so each position in use needs its instantiation
// here; a further KeptErrorC would otherwise fail to link when GetErrorText is called on it.
template class KeptErrorC<230>;
template class KeptErrorC<231>;

const char* ScannerProductInfoC::GetAscii() {
    // Cleared first, so that both early returns answer the empty text and not the product read
    // last time.
    m_Text.clear();
    if (!pDriver->IsStarted()) {
        return m_Text.c_str();
    }
    std::array<char, VendorRoom> vendor{};
    std::array<char, ProductRoom> product{};
    try {
        pDriver->GetInquiryStrings(vendor.data(), product.data(), nullptr);
    } catch (LONG code) {
        DriverLogPrintf("ScannerProductInfo: the identification was not read (%d)",
                        static_cast<int>(code));
        return m_Text.c_str();
    }
    // The last place of each array is kept for the terminator, so at most 8 vendor and 16 product
    // characters remain, even if the driver filled the whole room.
    vendor.back() = '\0';
    product.back() = '\0';
    m_Text = std::string(vendor.data()) + " " + product.data();
    return m_Text.c_str();
}

bool ScannerButtonC::IsEnabled() {
    return pDriver->ModelFeatures().m_bScannerButton;
}

SDKChoicePtrC ScannerButtonC::GetChoice() {
    return ListOf({0, 1, 2, 3, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}, 0);
}

LONG ScannerButtonC::GetLong(LONG) {
    LONG keys = 0;
    try {
        keys = pDriver->ReadPanelKeys();
    } catch (LONG code) {
        DriverLogPrintf("ScannerButton: the keys were not read (%d)", static_cast<int>(code));
        keys = 0;
    }
    DriverLogPrintf("ScannerButtonC::GetLong return %08x", static_cast<unsigned>(keys));
    return keys;
}

template <size_t Position, int Size>
DriverIconC<Position, Size>::~DriverIconC() {
    // LoadImageA is called without LR_SHARED, so the icon belongs to this object and has to be
    // destroyed here.
    if (m_hIcon != nullptr) {
        DestroyIcon(m_hIcon);
    }
}

// The icon index is 0: the driver's devices are reached by name, not by a SCSI id.
template <size_t Position, int Size>
SDKChoicePtrC DriverIconC<Position, Size>::GetChoice() {
    if (!m_bLoaded) {
        // Marked before the load, so a failed load is not tried again and the choice stays 0.
        m_bLoaded = true;
        m_hIcon = static_cast<HICON>(LoadImageA(this->pDriver->GetInstance(),
                                                MAKEINTRESOURCEA(FirstIconResource), IMAGE_ICON,
                                                Size, Size, LR_DEFAULTCOLOR));
    }
    // Window-system handles have 32 significant bits, so the handle fits a LONG in a 64-bit
    // process too. A caller must not destroy the icon, since the destructor does.
    const auto handle = static_cast<LONG>(reinterpret_cast<LONG_PTR>(m_hIcon));
    return this->ListOf({handle});
}

template class DriverIconC<238, 16>;
template class DriverIconC<239, 32>;
