// The maker's rules of the image-format settings: per-window indexing, the component change
// notice, the compression offered by the model's masks and what the scan side is given.
#include "settings/format/ImageFormatBehaviours.h"

#include <cstring>
#include <string>
#include <vector>

#include "IsisTagNumbers.h"
#include "object/SDK_DRIVERC.h"
#include "settings/paper/PaperPathRules.h"
#include "tags/IndexTagRestorer.h"
#include "tags/values/SDKChoiceListC.h"

namespace {

constexpr LONG NoCompression = 1;
constexpr LONG JpegBit = 0x40;

// The compression mask's rows, in the order they are offered.
struct CompressionRow {
    LONG bits;
    LONG value;
};
constexpr CompressionRow CompressionRows[] = {
    {0x01, 1}, {0x06, 3}, {0x08, 4}, {0x10, 5}, {0x20, 34661}, {0x40, 6},
};
// The mask's capability key by image type: bitonal, grey, colour.
constexpr LONG CompressionKeys[] = {1004, 1104, 1204};

// The application's restriction of JPEG (its information word): 1 always, 2 while the model
// asks for it, which no model of this driver does.
bool JpegRestricted(const SDK_DRIVERC& driver) {
    return driver.ApplicationInfo().lCompression == 1;
}

}  // namespace

namespace ImageFormat {

LONG DitherValue(SDK_DRIVERC& driver) {
    const char* current = driver.Dither.GetAscii();
    SDKChoicePtrC choice = driver.Dither.GetChoice();
    if (current == nullptr || !choice) {
        return 0;
    }
    for (LONG entry = 0; entry < choice->GetCount(); ++entry) {
        const char* text = choice->GetAscii(entry);
        if (text != nullptr && std::strcmp(text, current) == 0) {
            return entry + 1;
        }
    }
    return 0;
}

const char* const* WindowIndexTags(SDK_DRIVERC& driver, LONG* count) {
    static const char* const names[] = {"Window"};
    const bool indexed = driver.IsMultiWindow();
    if (count != nullptr) {
        *count = indexed ? 1 : 0;
    }
    return indexed ? names : nullptr;
}

// The scan panel hears of it while the driver's panel notices are on (a combined setting holds
// them back while it sets the components, and tells the panel once).
void AnnounceComponentChange(SDK_DRIVERC& driver) {
    PaperPath::ClearPreference(driver);
    if (driver.PanelNoticesOn().load()) {
        driver.SendSettingsToPanel(IsisTag::Brightness, PaperPath::SettingsChangedCode);
        driver.SendSettingsToPanel(IsisTag::Contrast, PaperPath::SettingsChangedCode);
    }
}

}  // namespace ImageFormat

const char* const* ModeC::GetIndexTags(LONG* count) {
    return ImageFormat::WindowIndexTags(*pDriver, count);
}

template <size_t Position, class Base>
const char* const* ModeComponentC<Position, Base>::GetIndexTags(LONG* count) {
    return ImageFormat::WindowIndexTags(*this->pDriver, count);
}

template <size_t Position, class Base>
void ModeComponentC<Position, Base>::SetLong(LONG element, LONG value) {
    SDKTagBaseC& member = *this;
    const LONG before = member.GetLong(element);
    SDKTagLongC::SetLong(element, value);
    if (member.GetLong(element) != before) {
        ImageFormat::AnnounceComponentChange(*this->pDriver);
    }
}

template <size_t Position, class Base>
void ModeComponentC<Position, Base>::RestoreValue() {
    SDKTagBaseC& member = *this;
    const LONG before = member.GetLong(0);
    SDKTagLongC::RestoreValue();
    if (member.GetLong(0) != before) {
        ImageFormat::AnnounceComponentChange(*this->pDriver);
    }
}

template class ModeComponentC<37, SDKTagSamplesPerPixelC>;
template class ModeComponentC<38, SDKTagBitsPerSampleC>;

const char* const* CompressionC::GetIndexTags(LONG* count) {
    return ImageFormat::WindowIndexTags(*pDriver, count);
}

SDKChoicePtrC CompressionC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    const LONG type = driver.GetImageType();
    LONG mask = NoCompression;
    if (type >= 0 && type < static_cast<LONG>(std::size(CompressionKeys))) {
        mask = driver.GetPropertyLong(CompressionKeys[type], NoCompression);
    }
    if (JpegRestricted(driver)) {
        mask &= ~JpegBit;
    }
    std::vector<SDKLongC> values;
    for (const CompressionRow& row : CompressionRows) {
        if ((mask & row.bits) != 0) {
            values.push_back(row.value);
        }
    }
    if (values.empty()) {
        values.push_back(NoCompression);
    }
    const SDKLongC first = values.front();
    return new SDKChoiceListLongC(std::move(values), first, GetChoiceModifications());
}

LONG CompressionC::DriverGetLong(LONG element) {
    IndexTagRestorer window;
    SDKTagBaseC& windowTag = pDriver->Window;
    if (windowTag.GetLong(0) == 0) {
        window.Remember(&windowTag);
        windowTag.SetLong(0, 1);
    }
    const LONG stored = SDKTagLongC::GetLong(element);
    SDKTagBaseC& member = *this;
    SDKChoicePtrC choice = member.GetChoice();
    bool offered = false;
    for (LONG entry = 0; entry < choice->GetCount() && !offered; ++entry) {
        offered = choice->GetLong(entry) == stored;
    }
    window.Restore();
    return offered ? stored : NoCompression;
}

const char* const* DitherC::GetIndexTags(LONG* count) {
    return ImageFormat::WindowIndexTags(*pDriver, count);
}

void DitherC::SetAscii(const char* text) {
    SDKTagBaseC& member = *this;
    const std::string before = member.GetAscii();
    SDKTagAsciiC::SetAscii(text);
    if (before != member.GetAscii()) {
        ImageFormat::AnnounceComponentChange(*pDriver);
    }
}

void DitherC::RestoreValue() {
    SDKTagBaseC& member = *this;
    const std::string before = member.GetAscii();
    SDKTagAsciiC::RestoreValue();
    if (before != member.GetAscii()) {
        ImageFormat::AnnounceComponentChange(*pDriver);
    }
}
