// The profile: everything model-specific the low-level driver needs (geometry, resolutions,
// register values per scan mode, motor tables, feeder dimensions, warm-up and calibration
// figures, the accepted USB identifiers). It is read from the file beside the library when
// there is one, else from the copy built into the library. Applying a section makes the
// engine's key references point at that section's values and collects its register lists.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LLDProfileParser.h"

namespace tovex::lld {

class LLDProfile {
public:
    enum class MotorKeys { Flatbed, Feeder };

    LLDProfile() = default;
    LLDProfile(const LLDProfile&) = delete;
    LLDProfile& operator=(const LLDProfile&) = delete;

    // The file beside the library (its path with the text after the last "." replaced by
    // "ini"), else the built-in text. False only when neither gives a profile.
    bool Load();
    // Reads a whole profile file (a Windows path); false when it cannot be read completely.
    bool LoadFile(const std::string& path);
    void LoadText(std::string_view text);
    bool IsLoaded() const { return loaded_; }

    const ProfileSection* FindSection(std::string_view name) const;
    const ProfileKey* FindKey(std::string_view section, std::string_view key) const;

    // Takes every key of [Init] with its sensor and motor keys; false without [Init]. With
    // MotorKeys::Feeder the motor tables are read from ADFMotor1-5 instead of FBMotor1-5.
    bool ApplyInit(MotorKeys motor = MotorKeys::Flatbed);
    // Makes the source section's Window, ColorDpi, GrayDpi and BwDpi current (1 Reflection,
    // 2 ADF, 4 and 32 Positive, 8 and 16 Negative, 12 TMA, 64 DADF). False when the section
    // is missing; the previous references then stay.
    bool SelectSource(int source);
    // Applies a section: its Include list first (recursively), then its own sensor and motor
    // keys, then its Usb, Reg and Afe lists appended to those collected so far.
    bool ApplySection(std::string_view name);
    // Selects the source and applies the mode section for the bits and resolution (for example
    // RC-1200 and then RC-1200-24). True when either section existed.
    bool ApplyScanMode(int source, int bitsPerPixel, int resolution);
    // The mode section's base name (RG-600 ...) for the request, after selecting its source.
    std::optional<std::string> ModeSectionName(int source, int bitsPerPixel, int resolution);
    // The resolution that the last applied scan mode chose from the source's list.
    int OpticalResolution() const { return opticalResolution_; }

    // The key that the section applied last supplied for `name`, or null.
    const ProfileKey* Key(std::string_view name) const;
    // The current motor table n (1 to 5): FBMotor<n> or ADFMotor<n>.
    const ProfileKey* MotorTable(int table) const;
    // The key's value at `index`, or `fallback` when the key or the value is missing.
    std::int32_t Value(std::string_view name, std::size_t index, std::int32_t fallback = 0) const;

    const std::vector<const ProfileKey*>& UsbList() const { return usbList_; }
    const std::vector<const ProfileKey*>& RegList() const { return regList_; }
    const std::vector<const ProfileKey*>& AfeList() const { return afeList_; }
    void ClearRegisterLists();

private:
    struct NameLess {
        bool operator()(std::string_view a, std::string_view b) const;
        using is_transparent = void;
    };

    void Reset();
    void TakeKey(std::string_view role, const ProfileKey* key);
    void TakeSensorAndMotorKeys(const ProfileSection& section, MotorKeys motor);
    // The sections whose Include lists are being applied, outermost first, and how many more
    // sections one ApplySection may apply.
    struct IncludeWalk {
        std::vector<const ProfileSection*> chain;
        int sectionsLeft = 0;
    };
    bool ApplySectionAt(std::string_view name, IncludeWalk& walk);

    std::vector<ProfileSection> sections_;
    bool loaded_ = false;
    std::map<std::string, const ProfileKey*, NameLess> references_;
    std::vector<const ProfileKey*> usbList_;
    std::vector<const ProfileKey*> regList_;
    std::vector<const ProfileKey*> afeList_;
    int opticalResolution_ = 0;
    // Moves on with every key a role takes (and a new profile), so that ApplyInit, which every
    // motor selection calls, can tell that nothing has changed since it last ran.
    std::uint64_t generation_ = 0;
    struct InitApplied {
        MotorKeys motor;
        std::uint64_t generation;
    };
    std::optional<InitApplied> initApplied_;
};

// The profile built into the library.
std::string_view BuiltInProfileText();

// The profile file that belongs to a library: everything after the last "." of the library's
// path replaced by "ini" ("KLDV3150.dll.org" gives "KLDV3150.dll.ini").
std::string ProfilePathForLibrary(std::string_view libraryPath);

}  // namespace tovex::lld
