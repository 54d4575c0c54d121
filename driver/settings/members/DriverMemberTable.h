// The data of the maker's driver class's tag members as one table, in declaration order: what
// registration, look-up, the generic behaviours and the member classes read of each member.
#pragma once

#include <windows.h>

#include <cstddef>
#include <iterator>
#include <string_view>

#include "settings/members/DriverMemberList.h"

// The value kind; the number is what GetType answers.
enum class MemberKind : LONG { Ascii = 2, Long = 4, Rational = 5 };

// Where the ISIS number comes from: fixed, or answered by the standard class only when the
// model's capabilities offer the function (0 otherwise).
enum class NumberRule { Fixed, Conditional };

// Plain members store through the kit's checked setters; per-window members hand their values
// to the driver's window-wide setters, so that a value set while Window is 0 reaches every
// window.
enum class MemberSetter { Plain, PerWindow };

// The panel-aware enabled test: none; A, off while the scan panel is in state 2, 4 or 8; B, off
// in state 2 or 8.
enum class PanelTest { None, A, B };

// What IsSaveable answers. WhenOffered: true only where the model offers the function; the
// common driver offers none of these.
enum class MemberSaving { Yes, No, WhenOffered };

// The member's behaviour class: the generic one, or one written for the member.
enum class MemberBehaviour { Generic, Own };

struct DriverMemberRow {
    size_t position;
    const char* name;
    // The class under the behaviour class, by name.
    const char* baseClass;
    MemberKind kind;
    WORD number;
    NumberRule numberRule;
    MemberSetter setter;
    PanelTest panelTest;
    MemberSaving saving;
    MemberBehaviour behaviour;

    // The base is one of the kit's standard classes rather than a value class.
    constexpr bool HasStandardClass() const {
        const std::string_view base = baseClass;
        return base != "SDKTagLongC" && base != "SDKTagRatC" && base != "SDKTagAsciiC";
    }
};

#define TOVEX_DRIVER_MEMBER_ROW(Position, Name, Base, Kind, Number, Rule, Setter, Panel, Saving, \
                                Behaviour)                                                       \
    DriverMemberRow{Position,                                                                    \
                    #Name,                                                                       \
                    #Base,                                                                       \
                    MemberKind::Kind,                                                            \
                    TOVEX_DRIVER_MEMBER_NUMBER(Number, Name),                                    \
                    NumberRule::Rule,                                                            \
                    MemberSetter::Setter,                                                        \
                    PanelTest::Panel,                                                            \
                    MemberSaving::Saving,                                                        \
                    MemberBehaviour::Behaviour},

inline constexpr DriverMemberRow DriverMembers[] = {TOVEX_DRIVER_MEMBERS(TOVEX_DRIVER_MEMBER_ROW)};

#undef TOVEX_DRIVER_MEMBER_ROW

inline constexpr size_t DriverMemberCount = std::size(DriverMembers);

namespace driver_member_table_checks {

constexpr bool PositionsFollowTheRows() {
    for (size_t row = 0; row < DriverMemberCount; ++row) {
        if (DriverMembers[row].position != row) {
            return false;
        }
    }
    return true;
}

static_assert(PositionsFollowTheRows(), "a row's position is its place in the list");

}  // namespace driver_member_table_checks
