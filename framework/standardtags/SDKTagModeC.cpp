// The Mode tag.
#include "standardtags/SDKTagModeC.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "standardtags/ImageFormatRules.h"
#include "tags/values/TagNumberText.h"

namespace {

// Packs the separate image-format settings into one mode number and back, and builds the list of
// modes a dialog may offer. GetChoice gets the model's modes from OfferedModes, which picks a list
// by the driver's dialog flags and allowed mask, and passes them to FilterChoice, which drops
// modes the application has ruled out through a component tag. GetLong packs the component tags'
// values and SetLong spreads a mode over them again, so both must keep to the same bit layout.
// Default, save, restore and flush calls are handed to the component tags in turn.
constexpr LONG BlackAndWhite = 0x101;
constexpr LONG PhotometricPalette = 3;
constexpr LONG OptimisedPalette = 2;

LONG BitsOf(LONG mode) {
    return mode & 0xFF;
}
LONG SamplesOf(LONG mode) {
    return (mode >> 8) & 0xFF;
}
LONG PaletteKindOf(LONG mode) {
    return (mode >> 16) & 0xFF;
}
LONG ScanBitsOf(LONG mode) {
    return static_cast<LONG>((static_cast<DWORD>(mode) >> 24) & 0xFF);
}

// A position outside 0 to 31 counts as not set. Without the range test the shift would be
// undefined, for example for a mode of 0 bits, which asks for bit -1.
bool HasBit(LONG mask, LONG bit) {
    return bit >= 0 && bit < 32 && (static_cast<DWORD>(mask) & (1u << bit)) != 0;
}

// 2 to the power `bits`, for the number of levels or colours a depth gives.
LONG LevelsOf(LONG bits) {
    // 1 bit gives 2 and 8 bits give 256. From 31 bits on the power no longer fits a LONG, so the
    // largest LONG stands for it; a negative depth counts as 0 and gives 1.
    return bits >= 31 ? 0x7FFFFFFF : static_cast<LONG>(std::int64_t{1} << std::max<LONG>(bits, 0));
}

// Whether ModeLimit's allowed mask leaves a mode of the model's list. A palette mode is judged
// by its kind and depth, whatever colour depth it is scanned from.
bool IsAllowedMode(LONG mode, LONG allowed) {
    const LONG bits = BitsOf(mode);
    const LONG format = mode & 0xFFFFFF;
    // Grey depths use the mask from bit 0 and colour depths from bit 16: 0x101 asks for bit 0,
    // 0x108 for bit 7 and 0x308 for bit 23 (8 + 15).
    if (mode < 0x300) {
        return HasBit(allowed, bits - 1);
    }
    if ((mode & 0xFFFF00) == 0x300) {
        return HasBit(allowed, bits + 15);
    }
    // These three palettes are the only ones the mask can admit. `format` no longer holds the scan
    // bits, so 0x6030108 is compared as 0x30108 and needs bit 30.
    return (format == 0x20108 && HasBit(allowed, 31)) ||
           (format == 0x30108 && HasBit(allowed, 30)) || (format == 0x30104 && HasBit(allowed, 29));
}

// The modification lists of a LONG tag (null without any).
CNodeListManager<SDKRatC>* ModificationsOf(SDKTagBaseC* tag) {
    auto* typed = dynamic_cast<SDKTagLongC*>(tag);
    return typed != nullptr ? typed->GetChoiceModifications() : nullptr;
}

// One component of a mode, as the component tags hold it.
struct Component {
    SDKNamedTag tag;
    LONG (*of)(LONG mode);
};

LONG SampleComponent(LONG mode) {
    return (mode >> 8) & 0xF;
}
LONG BitComponent(LONG mode) {
    return mode & 0xF;
}
LONG KindComponent(LONG mode) {
    return (mode >> 16) & 0xF;
}

// FilterChoice matches its lists of admitted values to this table by position. 0x6030108 splits
// into 1 sample, 8 bits, kind 3 and 6 scan bits.
constexpr std::array<Component, 4> Components = {{
    {SDKNamedTag::SamplesPerPixel, SampleComponent},
    {SDKNamedTag::BitsPerSample, BitComponent},
    {SDKNamedTag::PhotoMetric, KindComponent},
    {SDKNamedTag::ScanBitsPerPixel, ScanBitsOf},
}};

}  // namespace

SDKChoicePtrC SDKTagModeC::GetChoice() {
    std::vector<SDKLongC> modes = OfferedModes();
    // FilterChoice falls back on the first entry of what it is given, so the list must hold at
    // least one mode.
    if (modes.empty()) {
        modes.push_back(BlackAndWhite);
    }
    // Read before the list is moved away in the next statement; it becomes the default.
    const LONG first = modes.front();
    return FilterChoice(OwnedListOf(std::move(modes), first));
}

std::vector<SDKLongC> SDKTagModeC::OfferedModes() {
    SDKDriverBaseC& driver = Driver();
    const SDKCapabilitiesC& capabilities = Capabilities();
    const std::vector<SDKLongC>& modes = capabilities.m_ModeList;
    // The first test that holds decides the list, so the allowed mask has no effect while one of
    // the three dialog flags is set.
    if (SDKIsDialogFlag01(driver)) {
        return modes.empty() ? modes : std::vector<SDKLongC>{modes.front()};
    }
    if (SDKIsDialogFlag10(driver)) {
        return capabilities.m_AppModeList;
    }
    if (SDKIsDialogFlag40(driver)) {
        return modes;
    }
    if (const std::optional<LONG> allowed = SDKAllowedModeMask(driver)) {
        std::vector<SDKLongC> kept;
        for (const SDKLongC& mode : modes) {
            // 0x302 is dropped here even if its bit in the mask is set.
            if (mode != 0x302 && IsAllowedMode(mode, *allowed)) {
                kept.push_back(mode);
            }
        }
        return kept.empty() ? std::vector<SDKLongC>{BlackAndWhite} : kept;
    }
    // With neither flag nor mask, the palette modes are held back. They are taken to be the last
    // m_nPaletteModes entries, so the model's list must keep them at its end: of 7 modes with 2
    // palette modes, the first 5 are offered. The count is held between 0 and the list's size,
    // which keeps the end iterator inside the vector.
    const size_t standard =
        modes.size() -
        std::min<size_t>(modes.size(), std::max<LONG>(capabilities.m_nPaletteModes, 0));
    return std::vector<SDKLongC>(modes.begin(),
                                 modes.begin() + static_cast<std::ptrdiff_t>(standard));
}

// Judges each component on its own: the distinct values it takes over all modes go through that
// tag's modifications, and a mode stays if each of its components survived. If the modes are
// 0x101, 0x108 and 0x308 and the bits per sample lose the value 1, then 0x108 and 0x308 stay.
SDKChoicePtrC SDKTagModeC::FilterChoice(SDKChoicePtrC choice) {
    bool modified = false;
    for (const Component& component : Components) {
        modified = modified || ModificationsOf(Named(component.tag)) != nullptr;
    }
    if (!modified) {
        return choice;
    }
    const LONG count = choice->GetCount();
    std::vector<LONG> modes(static_cast<size_t>(count));
    for (LONG entry = 0; entry < count; ++entry) {
        modes[static_cast<size_t>(entry)] = choice->GetLong(entry);
    }
    std::vector<SDKLongC> kept;
    std::vector<std::vector<LONG>> admitted;
    for (const Component& component : Components) {
        SDKTagBaseC* tag = Named(component.tag);
        std::vector<SDKLongC> values;
        for (LONG mode : modes) {
            // Each value is listed once, in the order of the modes. A tag that does not exist
            // collects none and gets an empty list of survivors, which the last loop ignores.
            if (tag != nullptr &&
                std::find(values.begin(), values.end(), component.of(mode)) == values.end()) {
                values.push_back(component.of(mode));
            }
        }
        std::vector<LONG> survivors;
        if (!values.empty()) {
            const LONG firstValue = values.front();
            // The list is built with the tag's modifications, so reading its entries back gives
            // the values they leave.
            SDKChoiceListLongC list(std::move(values), firstValue, ModificationsOf(tag));
            for (LONG entry = 0; entry < list.GetCount(); ++entry) {
                survivors.push_back(list.GetLong(entry));
            }
        }
        admitted.push_back(std::move(survivors));
    }
    for (LONG mode : modes) {
        bool admittedByAll = true;
        for (size_t position = 0; position < Components.size(); ++position) {
            const std::vector<LONG>& survivors = admitted[position];
            admittedByAll =
                admittedByAll && (Named(Components[position].tag) == nullptr ||
                                  std::find(survivors.begin(), survivors.end(),
                                            Components[position].of(mode)) != survivors.end());
        }
        if (admittedByAll) {
            kept.push_back(mode);
        }
    }
    if (kept.empty()) {
        kept.push_back(modes.front());
    }
    const LONG first = kept.front();
    return new SDKChoiceListLongC(std::move(kept), first, nullptr);
}

// With 1 sample, 8 bits, PhotoMetric 3, 6 scan bits and a reduction method other than 2, the
// result is 0x108 | 0x30000 | 0x6000000 = 0x6030108. The parts are put together as unsigned
// numbers because the scan bits reach the top byte.
LONG SDKTagModeC::GetLong(LONG element) {
    auto mode = static_cast<DWORD>(Required(SDKNamedTag::SamplesPerPixel).GetLong(element)) << 8 |
                static_cast<DWORD>(Required(SDKNamedTag::BitsPerSample).GetLong(element));
    if (RequiredValue(SDKNamedTag::PhotoMetric) == PhotometricPalette) {
        SDKTagBaseC* colourReduction = Named(SDKNamedTag::ColorReductMethod);
        if (colourReduction != nullptr && colourReduction->GetLong(0) == OptimisedPalette) {
            mode |= 0x20000u;
        } else {
            // Any method but 2, or no ColorReductMethod tag, reads as a reduced palette. Only this
            // kind carries scan bits.
            mode |= 0x30000u | static_cast<DWORD>(NamedValue(SDKNamedTag::ScanBitsPerPixel, 0))
                                   << 24;
        }
    }
    return static_cast<LONG>(mode);
}

void SDKTagModeC::SetLong(LONG element, LONG value) {
    const LONG samples = SamplesOf(value);
    const LONG kind = PaletteKindOf(value);
    Required(SDKNamedTag::SamplesPerPixel).SetLong(element, samples);
    Required(SDKNamedTag::BitsPerSample).SetLong(element, BitsOf(value));
    // Three samples are colour (2) whatever the palette kind; otherwise kind 0 gives 0 and any
    // other kind gives palette (3). So 0x308 stores 2, 0x108 stores 0 and 0x20108 stores 3.
    const LONG photometric = samples == 3 ? 2 : kind == 0 ? 0 : PhotometricPalette;
    Required(SDKNamedTag::PhotoMetric).SetLong(0, photometric);
    if (photometric == PhotometricPalette) {
        if (SDKTagBaseC* scanBits = Named(SDKNamedTag::ScanBitsPerPixel)) {
            scanBits->SetLong(0, ScanBitsOf(value));
        }
    }
    // Written for plain modes too, where the kind is 0, so that no earlier palette method stays
    // behind.
    if (SDKTagBaseC* colourReduction = Named(SDKNamedTag::ColorReductMethod)) {
        colourReduction->SetLong(0, kind);
    }
}

const char* SDKTagModeC::GetChoiceText(LONG entry, LONG) {
    const LONG mode = EntryValue(entry);
    const LONG bits = BitsOf(mode);
    const LONG kind = PaletteKindOf(mode);
    std::string text;
    // The palette kinds come first because their numbers are above 0x300 as well: 0x20108 would
    // otherwise be named as a colour mode.
    if (kind == OptimisedPalette) {
        text = SDKFillNumbers(Translate("%d-Color Optimized Palette"), {LevelsOf(bits)});
    } else if (kind > OptimisedPalette) {
        text =
            SDKFillNumbers(Translate("%d-Bit Color -> %d-Bit Palette"), {ScanBitsOf(mode), bits});
    } else if (mode == BlackAndWhite) {
        // Tested before the grey branch, which would call this mode "2-level Gray".
        text = Translate("Black and White");
    } else if (mode >= 0x300) {
        // The mode holds bits per sample, the text bits per pixel: 0x308 reads 24 (3 * 8).
        text = SDKFillNumbers(Translate("%d-bit Color"), {3 * bits});
    } else {
        text = SDKFillNumbers(Translate("%d-level Gray"), {LevelsOf(bits)});
    }
    return KeepText(TextKind::Choice, std::move(text));
}

std::vector<SDKTagBaseC*> SDKTagModeC::ComponentTags() {
    std::vector<SDKTagBaseC*> tags = {&Required(SDKNamedTag::SamplesPerPixel),
                                      &Required(SDKNamedTag::BitsPerSample),
                                      &Required(SDKNamedTag::PhotoMetric)};
    if (SDKTagBaseC* colourReduction = Named(SDKNamedTag::ColorReductMethod)) {
        tags.push_back(colourReduction);
    }
    return tags;
}

void SDKTagModeC::SetDefault() {
    for (SDKTagBaseC* tag : ComponentTags()) {
        tag->SetDefault();
    }
}

void SDKTagModeC::SaveValue() {
    for (SDKTagBaseC* tag : ComponentTags()) {
        tag->SaveValue();
    }
}

void SDKTagModeC::RestoreValue() {
    for (SDKTagBaseC* tag : ComponentTags()) {
        tag->RestoreValue();
    }
}

void SDKTagModeC::FlushValue() {
    for (SDKTagBaseC* tag : ComponentTags()) {
        tag->FlushValue();
    }
}
