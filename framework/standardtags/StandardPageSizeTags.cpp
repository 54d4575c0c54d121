// The standard page-size tags.
#include "standardtags/StandardPageSizeTags.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/ModuleBaseName.h"
#include "SettingsFile.h"

namespace {

// Offers the model's page sizes as choices and turns the chosen one into a width and a length.
// Both tags work on the one page-size list in the driver's capabilities. DefaultPageSize's
// GetChoice follows the selected device to its section, has the list set up again when that
// section changes, and puts the stored default into the capabilities, where PageSize's GetChoice
// picks it up. PageSize fills the "Custom" entry from the custom width and length each time it
// builds a choice, and GetPageDimensions decodes the packed sizes from such a fresh choice.
constexpr const char* CustomName = "Custom";
constexpr DWORD DefaultPageSizeTextSize = 128;
constexpr LONG LargestPart = 0xFFFF;

// Null becomes an empty text. CR and LF are replaced one by one, so "A\r\nB" becomes "A", two
// spaces, "B", and the stored page size stays on one line.
std::string OneLine(const char* text) {
    std::string line = text != nullptr ? text : "";
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

std::string SettingsSection() {
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    return section;
}

}  // namespace

// Integer halving rounds down, so the ratio can shift a little. 110000/10000 takes one pass to
// 55000/5000, still 11 inches, and is packed as (5000 << 16) | 55000.
LONG SDKPackCustomDimension(const SDKRatC& length) {
    LONG numerator = length.Numerator();
    LONG denominator = length.Denominator();
    while (numerator > LargestPart || denominator > LargestPart) {
        // Halving a denominator of 1 would give 0, so the numerator is capped instead: 200000/3
        // becomes 100000/1 and then 65535/1.
        if (denominator <= 1) {
            numerator = std::min(numerator, LargestPart);
            break;
        }
        numerator /= 2;
        denominator /= 2;
    }
    // The loop never brings a denominator below 1. This minimum is for a length that arrives with
    // one.
    return SDKPackRational(SDKRatC(numerator, std::max<LONG>(denominator, 1)));
}

// ---- PageSize ----

void SDKTagPageSizeC::Initialize() {
    SDKStandardTagC::Initialize();
    // The list has to be set up before the search below, because the index found is a position in
    // it.
    Driver().SetupPageSizes();
    const std::vector<SDKAsciiChoiceItemC>& pageSizes = Capabilities().m_PageSizes;
    const auto custom = std::find_if(pageSizes.begin(), pageSizes.end(), [](const auto& item) {
        return strcasecmp(item.text, CustomName) == 0;
    });
    // -1 marks a model without a "Custom" entry. GetChoice then offers the list as it stands.
    m_nCustomIndex = custom != pageSizes.end() ? static_cast<LONG>(custom - pageSizes.begin()) : -1;
}

SDKChoicePtrC SDKTagPageSizeC::GetChoice() {
    const SDKCapabilitiesC& capabilities = Capabilities();
    const std::vector<SDKAsciiChoiceItemC>& pageSizes = capabilities.m_PageSizes;
    SDKTagBaseC* customWidth = Named(SDKNamedTag::CustomPageSizeWidthInch);
    SDKTagBaseC* customLength = Named(SDKNamedTag::CustomPageSizeLengthInch);
    // The index dates from Initialize, while DefaultPageSize can have the list set up again later,
    // so it is checked against the present size before use.
    if (m_nCustomIndex >= 0 && static_cast<size_t>(m_nCustomIndex) < pageSizes.size() &&
        customWidth != nullptr && customLength != nullptr) {
        // The custom dimensions go into a copy, so the list in the capabilities keeps its own
        // "Custom" values. The copy is moved into the choice because this local vector ends with
        // the block.
        std::vector<SDKAsciiChoiceItemC> items = pageSizes;
        SDKAsciiChoiceItemC& custom = items[static_cast<size_t>(m_nCustomIndex)];
        custom.value = SDKPackCustomDimension(customWidth->GetRational(0));
        custom.extra = SDKPackCustomDimension(customLength->GetRational(0));
        return new SDKChoiceListAsciiC(std::move(items), capabilities.m_DefaultPageSize,
                                       GetChoiceModifications());
    }
    return new SDKChoiceListAsciiC(static_cast<LONG>(pageSizes.size()), pageSizes.data(),
                                   capabilities.m_DefaultPageSize, GetChoiceModifications());
}

void SDKTagPageSizeC::SetAscii(const char* text) {
    // The text is stored first, so that the reset runs with the new page size in force.
    SDKTagAsciiC::SetAscii(text);
    Driver().ResetInchAreaTags();
}

bool SDKTagPageSizeC::IsCustom() {
    return strcasecmp(GetAscii(), CustomName) == 0;
}

void SDKTagPageSizeC::GetPageDimensions(bool dataOrientation, SDKRatC* width, SDKRatC* length) {
    // Building the choice anew brings in the current custom dimensions. FindAscii returns the
    // entry's width and hands back its length through the pointer.
    SDKChoicePtrC choice = GetChoice();
    LONG packedLength = 0;
    LONG packedWidth = choice->FindAscii(GetAscii(), &packedLength);
    SDKTagBaseC* orientation =
        Named(dataOrientation ? SDKNamedTag::DataOrientation : SDKNamedTag::ScanOrientation);
    // 2 and 4 are the landscape values. A page of 8.5 by 11 inches gives 11 by 8.5 for them and
    // stays as it is for 1 and 3, or when the driver lacks the orientation tag.
    if (orientation != nullptr && orientation->GetLong(0) % 2 == 0) {
        std::swap(packedWidth, packedLength);
    }
    if (width != nullptr) {
        *width = SDKUnpackRational(packedWidth);
    }
    if (length != nullptr) {
        *length = SDKUnpackRational(packedLength);
    }
}

// ---- DefaultPageSize ----

SDKChoicePtrC SDKTagDefaultPageSizeC::GetChoice() {
    // The order matters: first the section of the selected device, then that section's page sizes,
    // then the stored default, and last the choice built from all three.
    SDKDriverBaseC& driver = Driver();
    if (SDKTagBaseC* configuration = Named(SDKNamedTag::Config1)) {
        SDKChoicePtrC devices = configuration->GetChoice();
        if (devices->GetFlags() == SDKChoiceFlagList) {
            const char* selection = configuration->GetAscii();
            const LONG section = devices->FindAscii(selection, nullptr);
            // An entry of section 0 is the list's "No Devices Found": nothing is selected, and
            // reading the choices leaves the model in force alone. A text that names no entry
            // selects no model's section.
            bool noDevice = false;
            // Only section 0 needs this walk. It tells a selected entry of section 0, which leaves
            // the driver's section alone, from a text that matches no entry, whose 0 is passed on.
            // The comparison is exact, including case.
            for (LONG index = 0; section == 0 && index < devices->GetCount(); ++index) {
                const char* entry = devices->GetAscii(index);
                noDevice = noDevice || (entry != nullptr && selection != nullptr &&
                                        strcmp(entry, selection) == 0);
            }
            if (!noDevice) {
                driver.SetCapabilitySection(section);
            }
        }
    }
    // The sizes are set up again only when the section differs from the one this tag saw last,
    // which starts as 0. Without this the list would still be the former model's.
    if (driver.CapabilitySection() != m_lModelSeen) {
        m_lModelSeen = driver.CapabilitySection();
        driver.SetupPageSizes();
    }
    const SDKCapabilitiesC& capabilities = Capabilities();
    char defaultText[DefaultPageSizeTextSize] = {};
    SDKReadProfileString(SettingsSection().c_str(), "DefaultPageSize",
                         capabilities.m_DefaultPageSize.text, defaultText, sizeof defaultText);
    // The stored text becomes the model's default page size, so that PageSize offers it too.
    driver.SetDefaultPageSizeText(defaultText);
    return new SDKChoiceListAsciiC(static_cast<LONG>(capabilities.m_PageSizes.size()),
                                   capabilities.m_PageSizes.data(), capabilities.m_DefaultPageSize,
                                   GetChoiceModifications());
}

void SDKTagDefaultPageSizeC::SetAscii(const char* text) {
    SDKTagAsciiC::SetAscii(text);
    // The tag itself holds the text in either case. Section -1 only skips the file, and only the
    // stored copy has its line breaks replaced.
    if (Driver().CapabilitySection() != -1) {
        SDKWriteProfileString(SettingsSection().c_str(), "DefaultPageSize", OneLine(text).c_str());
    }
}
