// Loading, finding and applying profile sections.
#include "LLDProfile.h"

#include <algorithm>
#include <array>

#include "ProfileSource.h"

namespace tovex::lld {
namespace {

// Each name serves both as the key looked up in a section and as the role it is stored under in
// `references_`.
constexpr std::array<std::string_view, 8> kSensorKeys = {
    "SystemClock",  "SensorDpi", "SensorPixel", "SensorSpeed",
    "OpticalBlack", "Staggered", "DarkShading", "WhiteShading",
};
constexpr std::array<std::string_view, 4> kSourceKeys = {"Window", "ColorDpi", "GrayDpi", "BwDpi"};
constexpr int kMotorTables = 5;
// Includes nest only a few levels in any sensible profile; a deeper chain is a loop.
constexpr std::size_t kMaxIncludeDepth = 16;
// A profile applies a few dozen sections for one request. A hostile one that lists the same
// sections again and again at every level would otherwise take time and memory exponential in
// its depth; past this many sections the rest of its Include lists is left out.
constexpr int kMostIncludedSections = 1024;

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // A non-blank character was found above, so this search cannot fail.
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Tables 1 to 5 give "Motor1" to "Motor5", the roles that TakeSensorAndMotorKeys fills and
// MotorTable reads, whichever motor they came from.
std::string MotorRole(int table) {
    return "Motor" + std::to_string(table);
}

const char* SourceSectionName(int source) {
    switch (source) {
        case 1:
            return "Reflection";
        case 2:
            return "ADF";
        case 4:
        case 32:
            return "Positive";
        case 8:
        case 16:
            return "Negative";
        case 12:
            return "TMA";
        case 64:
            return "DADF";
        default:
            return nullptr;
    }
}

// Source 12 has a section name but no letter: SelectSource can accept it, while ModeSectionName
// refuses it.
char SourceLetter(int source) {
    switch (source) {
        case 1:
            return 'R';
        case 2:
            return 'A';
        case 4:
        case 32:
            return 'P';
        case 8:
        case 16:
            return 'N';
        case 64:
            return 'D';
        default:
            return 0;
    }
}

// The resolution list entry for a request: the lowest entry not below it (the list runs from
// the highest down), else the first.
std::int32_t ChooseResolution(const ProfileKey& list, int resolution, bool takeSecond) {
    // The second entry is taken here whatever resolution was asked for.
    if (takeSecond && list.Count() >= 2)
        return list.Number(1);
    std::optional<std::int32_t> chosen;
    for (std::int32_t entry : list.numbers) {
        if (entry >= resolution && (!chosen || entry < *chosen))
            chosen = entry;
    }
    // With the list 600, 300, 200, a request for 250 gives 300; a request for 1200 exceeds every
    // entry and falls back to 600, the first.
    return chosen.value_or(list.Number(0));
}

}  // namespace

bool LLDProfile::NameLess::operator()(std::string_view a, std::string_view b) const {
    // Names are compared as SameProfileName matches them: ASCII letters without their case,
    // inline and without the locale's look-up (every scan mode looks up a few hundred names).
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a')
                                    : static_cast<unsigned char>(c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

// A file that can be read wins even if no section is found in it; the built-in text is used only
// when there is no path or the file cannot be read.
bool LLDProfile::Load() {
    if (const auto path = ProfilePathBesideLibrary(); path && LoadFile(*path))
        return true;
    LoadText(BuiltInProfileText());
    return loaded_;
}

bool LLDProfile::LoadFile(const std::string& path) {
    // Reading comes before LoadText, so a file that cannot be read leaves the current profile in
    // place.
    const std::optional<std::string> text = ReadWholeProfileFile(path);
    if (!text)
        return false;
    LoadText(*text);
    return true;
}

void LLDProfile::LoadText(std::string_view text) {
    // The old sections are about to be replaced, and `references_` and the register lists point
    // into them, so they must be emptied first.
    Reset();
    sections_ = ParseProfile(text);
    loaded_ = true;
}

void LLDProfile::Reset() {
    references_.clear();
    // Counted up instead of set back to zero, so that a generation noted before the reset does not
    // match again.
    ++generation_;
    initApplied_.reset();
    ClearRegisterLists();
    sections_.clear();
    opticalResolution_ = 0;
    loaded_ = false;
}

const ProfileSection* LLDProfile::FindSection(std::string_view name) const {
    // The first of several sections with the same name wins. The pointer is valid until the
    // sections are loaded anew or reset.
    for (const ProfileSection& section : sections_) {
        if (SameProfileName(section.name, name))
            return &section;
    }
    return nullptr;
}

const ProfileKey* LLDProfile::FindKey(std::string_view section, std::string_view key) const {
    const ProfileSection* found = FindSection(section);
    return found != nullptr ? found->Find(key) : nullptr;
}

void LLDProfile::TakeKey(std::string_view role, const ProfileKey* key) {
    // An absent key leaves the role as it was. This lets sections be laid over each other: a later
    // one replaces only the keys it lists.
    if (key == nullptr)
        return;
    // Counts every key taken, even the same one again, so that ApplyInit can tell whether any role
    // may have changed since its last run.
    ++generation_;
    // A role taken before keeps its name: no new string for the roles every scan mode takes.
    if (const auto found = references_.find(role); found != references_.end())
        found->second = key;
    else
        references_.emplace(std::string(role), key);
}

void LLDProfile::TakeSensorAndMotorKeys(const ProfileSection& section, MotorKeys motor) {
    for (std::string_view name : kSensorKeys)
        TakeKey(name, section.Find(name));
    TakeKey("MotorDpi", section.Find("MotorDpi"));
    // Only the prefix differs: ADFMotor1 and FBMotor1 both land in the role Motor1, so the one
    // taken last is in force.
    const std::string prefix = motor == MotorKeys::Feeder ? "ADFMotor" : "FBMotor";
    for (int table = 1; table <= kMotorTables; ++table)
        TakeKey(MotorRole(table), section.Find(prefix + std::to_string(table)));
}

bool LLDProfile::ApplyInit(MotorKeys motor) {
    // No role has taken another key since the same call: its keys are all in place.
    if (initApplied_ && initApplied_->motor == motor && initApplied_->generation == generation_)
        return true;
    const ProfileSection* init = FindSection("Init");
    if (init == nullptr)
        return false;
    // First every key of Init under its own name, then the motor tables under their shared roles.
    // In this order a table chosen by `motor` replaces an Init key that is itself named like a
    // role.
    for (const ProfileKey& key : init->keys)
        TakeKey(key.name, &key);
    TakeSensorAndMotorKeys(*init, motor);
    // Noted after the last TakeKey, because this call raises the generation itself; a number noted
    // earlier would not match on the next call.
    initApplied_ = InitApplied{motor, generation_};
    return true;
}

// An unknown source or missing section returns false before any role changes. A key that the
// section lacks keeps its earlier value, for example the one from Init.
bool LLDProfile::SelectSource(int source) {
    const char* name = SourceSectionName(source);
    const ProfileSection* section = name != nullptr ? FindSection(name) : nullptr;
    if (section == nullptr)
        return false;
    for (std::string_view key : kSourceKeys)
        TakeKey(key, section->Find(key));
    return true;
}

bool LLDProfile::ApplySection(std::string_view name) {
    // The limit of 1024 sections holds for one call and everything it includes; the next call
    // starts afresh.
    IncludeWalk walk{{}, kMostIncludedSections};
    return ApplySectionAt(name, walk);
}

bool LLDProfile::ApplySectionAt(std::string_view name, IncludeWalk& walk) {
    const ProfileSection* section = FindSection(name);
    // The chain holds the sections now being worked through, so its size is the depth: 0 for the
    // outermost, and 16 is still accepted.
    if (section == nullptr || walk.chain.size() > kMaxIncludeDepth || walk.sectionsLeft <= 0)
        return false;
    // A section that includes itself, directly or through others, is applied once.
    if (std::find(walk.chain.begin(), walk.chain.end(), section) != walk.chain.end())
        return false;
    // Taken off before the includes run, so that they share what is left. The chain holds only
    // enclosing sections: one listed by two neighbours is applied twice and counted twice.
    --walk.sectionsLeft;
    if (const ProfileKey* include = section->Find("Include"); include && include->isText) {
        walk.chain.push_back(section);
        std::string_view list = include->text;
        while (!list.empty()) {
            const auto comma = list.find(',');
            // substr stops at the end of the text when no comma is left. In "A, ,B" the middle
            // name is blank after trimming and is skipped.
            const std::string included = Trim(list.substr(0, comma));
            if (!included.empty())
                ApplySectionAt(included, walk);
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        }
        // Removed again so that a later neighbour may include this section too.
        walk.chain.pop_back();
    }
    // The section's own keys come after those of its includes and so override them. Only FBMotor
    // tables are looked up here; ADFMotor tables enter through ApplyInit.
    TakeSensorAndMotorKeys(*section, MotorKeys::Flatbed);
    // Unlike the roles, the register lists grow: included sections put their entries in first and
    // this one appends its own. They last until ClearRegisterLists or Reset.
    if (const ProfileKey* usb = section->Find("Usb"))
        usbList_.push_back(usb);
    if (const ProfileKey* reg = section->Find("Reg"))
        regList_.push_back(reg);
    if (const ProfileKey* afe = section->Find("Afe"))
        afeList_.push_back(afe);
    return true;
}

std::optional<std::string> LLDProfile::ModeSectionName(int source, int bitsPerPixel,
                                                       int resolution) {
    const char letter = SourceLetter(source);
    // The letter is tested first, so a source without one changes no roles. SelectSource must run
    // before the resolution list is looked up below, as it puts this source's lists in place.
    if (letter == 0 || !SelectSource(source))
        return std::nullopt;
    const char* kind = nullptr;
    const char* listName = nullptr;
    // 24 and 48 bits count as colour, 8 and 16 as grey; depths of 2 to 7, or below 1, are refused,
    // though the source's keys have been taken by then.
    if (bitsPerPixel >= 24) {
        kind = "C-";
        listName = "ColorDpi";
    } else if (bitsPerPixel >= 8) {
        kind = "G-";
        listName = "GrayDpi";
    } else if (bitsPerPixel == 1) {
        kind = "B-";
        listName = "BwDpi";
    } else {
        return std::nullopt;
    }
    const ProfileKey* list = Key(listName);
    if (list == nullptr || list->Count() == 0)
        return std::nullopt;
    const bool greyFromDuplexFeederAt200 = bitsPerPixel == 8 && source == 64 && resolution == 200;
    opticalResolution_ = ChooseResolution(*list, resolution, greyFromDuplexFeederAt200);
    // Source 1 at 24 bits and 250 dpi, with ColorDpi 600, 300, gives "RC-300".
    return std::string(1, letter) + kind + std::to_string(opticalResolution_);
}

bool LLDProfile::ApplyScanMode(int source, int bitsPerPixel, int resolution) {
    const std::optional<std::string> name = ModeSectionName(source, bitsPerPixel, resolution);
    if (!name)
        return false;
    bool applied = ApplySection(*name);
    // The section for the exact depth, such as "RC-300-24", comes second and overrides the general
    // one. ApplySection stands left of the || so that it runs even if the first succeeded; either
    // one is enough for success.
    if (bitsPerPixel != 1)
        applied = ApplySection(*name + "-" + std::to_string(bitsPerPixel)) || applied;
    return applied;
}

const ProfileKey* LLDProfile::Key(std::string_view name) const {
    const auto found = references_.find(name);
    return found != references_.end() ? found->second : nullptr;
}

const ProfileKey* LLDProfile::MotorTable(int table) const {
    return Key(MotorRole(table));
}

std::int32_t LLDProfile::Value(std::string_view name, std::size_t index,
                               std::int32_t fallback) const {
    const ProfileKey* key = Key(name);
    return key != nullptr ? key->Number(index, fallback) : fallback;
}

// The lists only point to keys owned by `sections_`; the roles stay as they are.
void LLDProfile::ClearRegisterLists() {
    usbList_.clear();
    regList_.clear();
    afeList_.clear();
}

std::string ProfilePathForLibrary(std::string_view libraryPath) {
    const auto lastSeparator = libraryPath.find_last_of("\\/");
    const auto nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
    const auto dot = libraryPath.rfind('.');
    // A dot before the file name belongs to a folder: "C:\v1.2\x" becomes "C:\v1.2\x.ini", while
    // "C:\v1.2\x.dll" has its extension replaced and gives the same path.
    if (dot == std::string_view::npos || dot < nameStart)
        return std::string(libraryPath) + ".ini";
    return std::string(libraryPath.substr(0, dot + 1)) + "ini";
}

}  // namespace tovex::lld
