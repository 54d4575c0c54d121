// The generic behaviour class (level B) of a tag member of the maker's driver class. It holds
// what every behaviour class holds, the back pointer to the driver, and answers what the member
// table says of the member: its ISIS number (a kit standard class keeps its own), whether it is
// saved, its TWAIN information (settings/twain/TwainCapabilities.h), and, for members that have
// one, the panel-aware enabled test. Its choice, value and
// enabled rule are those of the class below it: the kit's standard class, or the value class's
// choice of any value.
//
// A member has the generic behaviour until its own behaviour class is written; that class
// derives from DriverBehaviourC<position, base> and overrides what its rules need.
#pragma once

#include <type_traits>

#include "settings/members/DriverMemberTable.h"
#include "settings/behaviours/PanelAwareEnabled.h"
#include "settings/twain/TwainCapabilities.h"
#include "tags/SDKTagAsciiC.h"
#include "tags/SDKTagLongC.h"
#include "tags/SDKTagRatC.h"

class SDK_DRIVERC;

template <size_t Position, class Base>
class DriverBehaviourBaseC : public Base {
public:
    static constexpr const DriverMemberRow& Row = DriverMembers[Position];

    // The driver that holds the member: set by the member class before it registers the
    // member, never changed afterwards, never owned.
    SDK_DRIVERC* pDriver = nullptr;

    WORD GetTagID() override {
        if constexpr (Row.HasStandardClass()) {
            return Base::GetTagID();
        } else {
            return Row.number;
        }
    }
    bool IsSaveable() override { return Row.saving == MemberSaving::Yes; }
    // The TWAIN capability the member stands for, from the one table; 0 without a row.
    LONG GetTwainInfo() override {
        constexpr LONG information = TwainInformationOf(Row.number);
        return information;
    }
};

template <size_t Position, class Base>
class PanelAwareBehaviourC : public DriverBehaviourBaseC<Position, Base> {
public:
    // Whether the scan panel's control of the setting is enabled: the panel's state first (see
    // PanelAwareEnabled.h), then the tag's own rule.
    virtual bool IsEnabledEx() {
        return PanelAllowsSetting(this->pDriver, this->Row.panelTest) && this->IsEnabled();
    }
};

template <size_t Position, class Base>
using DriverBehaviourC =
    std::conditional_t<DriverMembers[Position].panelTest == PanelTest::None,
                       DriverBehaviourBaseC<Position, Base>, PanelAwareBehaviourC<Position, Base>>;
