// A driver's tag member built on a standard tag class: the class a driver derives for each of
// its tags. It names the tag, registers it with the driver, and routes the value operations the
// way every member does: GetLong and SetLong are the checked operations (a standard GetLong or
// SetLong therefore always runs behind the check), UserGetLong and UserSetLong reach the
// standard class's own, and while the tag is disabled (and the driver is not setting many tags
// at once) the tag offers its disabled choice.
//
// A maker's driver writes its own member classes where it replaces standard operations; this
// template is the member that keeps every standard operation. It serves the test driver and the
// kit's own tests and checks LONG tags only; the maker's driver's member class routes every value
// kind through the checks.
#pragma once

#include <type_traits>

#include "tags/SDKTagAsciiC.h"
#include "tags/SDKTagLongC.h"
#include "tags/SDKTagRatC.h"
#include "tags/TagDriverLink.h"

template <class Standard>
class SDKTagMemberC : public Standard {
public:
    // `name` must live as long as the tag (a literal).
    SDKTagMemberC(SDKDriverBaseC* driver, const char* name) : m_pName(name) {
        this->SetDriver(driver);
        TagDriverLink::AddTag(driver, this);
    }

    const char* GetName() override { return m_pName; }

    SDKChoicePtrC GetChoice() override {
        SDKDriverBaseC* driver = this->GetDriver();
        if ((driver != nullptr && TagDriverLink::IsBulkSetting(driver)) || this->IsEnabled()) {
            return Standard::GetChoice();
        }
        return this->GetDisabledChoice();
    }

    LONG GetLong(LONG element) override {
        if constexpr (IsLong) {
            return this->GetLongCheck(element, false);
        } else {
            return Standard::GetLong(element);
        }
    }
    void SetLong(LONG element, LONG value) override {
        if constexpr (IsLong) {
            this->SetLongCheck(element, value);
        } else {
            Standard::SetLong(element, value);
        }
    }
    LONG UserGetLong(LONG element) override { return Standard::GetLong(element); }
    void UserSetLong(LONG element, LONG value) override { Standard::SetLong(element, value); }
    SDKRatC UserGetRational(LONG element) override { return Standard::GetRational(element); }
    void UserSetRational(LONG element, const SDKRatC& value) override {
        Standard::SetRational(element, value);
    }
    const char* UserGetAscii() override { return Standard::GetAscii(); }
    void UserSetAscii(const char* text) override { Standard::SetAscii(text); }

private:
    static constexpr bool IsLong = std::is_base_of_v<SDKTagLongC, Standard>;

    const char* m_pName;
};
