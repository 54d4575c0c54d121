// The tag member class (level A) of the maker's driver class: the shell that binds a behaviour
// class to the driver that holds it. Each of the driver's tag members is one of these,
// `<Name>TagC`, over the member's behaviour class `<Name>C` (DriverTagMembers.h).
//
// Every value kind goes through the kit's checked operations: the getters read with the
// enabled rule and bring the value into the current choice, the setters of a plain member store
// through the checked setters, and those of a per-window member through the driver's
// window-wide setters, so that a value set while Window is 0 reaches every window. While the
// tag is disabled (and the driver is not setting many tags at once) it offers its disabled
// choice. The user operations, through which the checked operations store and read, reach the
// behaviour class's own operation directly, so that they never come back here.
//
// An operation of another value kind is not refused here: it ends in the kit's default, which
// logs a "bad; called" line and answers a neutral value.
#pragma once

#include "IsisErrorCodes.h"
#include "driverbase/SDKDriverBaseC.h"
#include "settings/members/DriverMemberObserver.h"
#include "settings/members/DriverMemberTable.h"

class SDK_DRIVERC;

template <size_t Position, class Behaviour>
class DriverTagMemberC final : public Behaviour {
public:
    static constexpr const DriverMemberRow& Row = DriverMembers[Position];
    static constexpr bool PerWindow = Row.setter == MemberSetter::PerWindow;

    // Builds the member of `driver` and registers it with the driver's tag list; a member the
    // list cannot take fails the construction with PIX_ERR_NOMEM instead of going missing.
    template <class Driver>
    explicit DriverTagMemberC(Driver* driver) {
        this->pDriver = driver;
        this->SetDriver(driver);
        SDKDriverBaseC& owner = *driver;
        owner.AddTag(this);
        if (owner.TagList().empty() || owner.TagList().back().tag != this) {
            throw PIX_ERR_NOMEM;
        }
        NotifyDriverMember(Position, *this, true);
    }
    ~DriverTagMemberC() override { NotifyDriverMember(Position, *this, false); }

    // The choice gate: the behaviour's own choice while the driver sets many tags at once or
    // the tag is enabled, else the disabled choice.
    SDKChoicePtrC GetChoice() override {
        if (this->GetDriver()->IsBulkSetting() || this->IsEnabled()) {
            return Behaviour::GetChoice();
        }
        return this->GetDisabledChoice();
    }
    LONG GetLong(LONG element) override { return this->GetLongCheck(element, false); }
    void SetLong(LONG element, LONG value) override {
        if constexpr (PerWindow) {
            this->pDriver->SetLongAllWindows(this, element, value, 0);
        } else {
            this->SetLongCheck(element, value);
        }
    }
    const char* GetAscii() override { return this->GetAsciiCheck(false); }
    void SetAscii(const char* text) override {
        if constexpr (PerWindow) {
            this->pDriver->SetAsciiAllWindows(this, text, 0);
        } else {
            this->SetAsciiCheck(text);
        }
    }
    SDKRatC GetRational(LONG element) override { return this->GetRationalCheck(element, false); }
    void SetRational(LONG element, const SDKRatC& value) override {
        if constexpr (PerWindow) {
            this->pDriver->SetRationalAllWindows(this, element, value, 0);
        } else {
            this->SetRationalCheck(element, value);
        }
    }
    const char* GetName() override { return Row.name; }

    void UserSetLong(LONG element, LONG value) override { Behaviour::SetLong(element, value); }
    LONG UserGetLong(LONG element) override { return Behaviour::GetLong(element); }
    void UserSetAscii(const char* text) override { Behaviour::SetAscii(text); }
    const char* UserGetAscii() override { return Behaviour::GetAscii(); }
    void UserSetRational(LONG element, const SDKRatC& value) override {
        Behaviour::SetRational(element, value);
    }
    SDKRatC UserGetRational(LONG element) override { return Behaviour::GetRational(element); }

    // The driver that holds a per-window member.
    SDK_DRIVERC* GetOwnerDriver() requires PerWindow { return this->pDriver; }
};
