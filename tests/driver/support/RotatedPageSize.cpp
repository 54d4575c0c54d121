// The rotated variant of the current page size, stored beside it.
#include "RotatedPageSize.h"

#include <gtest/gtest.h>

#include <string>

#include "object/SDK_DRIVERC.h"
#include "settings/pagesizes/PageSizeStore.h"

namespace tovex::test {

// Does nothing more when the current size already has the wanted orientation. Otherwise it selects
// the partner: an upright one must already be listed, while a rotated one is written to the store
// first. An assertion that fails returns only from this function, so the caller goes on.
void SelectRotatedPageSize(SDK_DRIVERC& driver, bool rotated) {
    PageSizeC& pageSize = driver.PageSize;
    pageSize.SetRotatedSizesOffered(true);
    const LONG position = pageSize.GetCurrentIndex();
    ASSERT_GE(position, 0) << "the current page size is not listed";
    if (pageSize.IsRotated(position) == rotated) {
        return;
    }
    const std::string current = pageSize.GetEntryName(position);
    const char* partner = pageSize.GetVsPageSize(current.c_str());
    if (!rotated) {
        ASSERT_NE(partner, nullptr) << current << " has no upright partner";
        const std::string upright = partner;
        driver.PageSize.SetAscii(upright.c_str());
        return;
    }
    // An existing partner's name is reused, and a new name is made only when there is none.
    const std::string turned =
        partner != nullptr ? std::string(partner) : pageSize.MakeRotatedName(current.c_str());
    // Width and length go in as the current entry has them, not exchanged: an 8 1/2 by 11 entry is
    // written as 8 1/2 by 11 under the rotated name.
    const LONG width = PageSizes::PackRational(pageSize.GetEntryWidth(position));
    const LONG length = PageSizes::PackRational(pageSize.GetEntryLength(position));
    const DWORD units = pageSize.GetUnits(position);
    ASSERT_EQ(pageSize.SetVsPageSize(current.c_str(), turned.c_str()), 0);
    ASSERT_EQ(pageSize.WriteCustomPageSize(turned.c_str(), current.c_str(), width, length, units, 0,
                                           1, -1),
              0);
    driver.PageSize.SetAscii(turned.c_str());
    // Reads the name back through the base class to confirm that the tag took it.
    ASSERT_EQ(driver.PageSize.SDKTagAsciiC::GetAscii(), turned);
}

}  // namespace tovex::test
