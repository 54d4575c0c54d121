// The extended page size (PageSizeEx): one list in which the user picks a page size or
// automatic size detection ("Auto-detection"). Choosing a size turns automatic size off and
// sets PageSize; choosing "Auto-detection" turns it on and keeps PageSize. With the
// business-card feeder in use only the sizes that fit a business card are offered, else only
// larger ones (all while ScanSide reads 16).
#pragma once

#include <string>
#include <vector>

#include "settings/members/DriverBehaviourC.h"

class PageSizeExC : public DriverBehaviourC<161, SDKTagAsciiC> {
public:
    SDKChoicePtrC GetChoice() override;
    const char* GetAscii() override;
    const char* GetAsciiCheck(bool driverRead) override;
    void SetAscii(const char* text) override;
    // The value follows PageSize and TagAutoSize.
    void SetDefaultOne() override {}
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // Rebuilds the items from the PageSize list (after a size was added, deleted or reset).
    void LoadChoiceItems();

private:
    struct Item {
        std::string text;
        // The position in the PageSize list, or negative for automatic size detection.
        LONG code = 0;
        bool custom = false;
    };
    bool OffersAutoDetection();
    // The first item whose shown or stored text is `text`; 0 when none is.
    size_t Match(const std::string& text);
    const char* Reading(const char* pageSize);

    std::vector<Item> m_Items;
};
