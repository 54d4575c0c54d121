// The default page size (DefaultPageSize): the page size a driver starts with and the defaults
// button gives back. Before the device has started it offers the one text the settings files
// give (setscan.ini: the user's copy, then the all-users copy, then the Windows folder's; the
// language's size when none has the key). Once started it offers the stored upright page sizes
// (every stored size while rotated sizes are offered), or, while the store is empty, the
// model's built-in sizes that fit the scanner followed by "Scanner's Maximum". A set is kept in
// the settings files and becomes the list's default.
#pragma once

#include <string>
#include <vector>

#include "settings/members/DriverBehaviourC.h"
#include "standardtags/StandardPageSizeTags.h"

class DefaultPageSizeC : public DriverBehaviourC<4, SDKTagDefaultPageSizeC> {
public:
    SDKChoicePtrC GetChoice() override;
    void SetAscii(const char* text) override;
    // A custom size's name as stored; else the kit's translated text.
    const char* GetChoiceText(LONG entry, LONG mask) override;

private:
    struct Item {
        std::string text;
        LONG width = 0;
        LONG length = 0;
        bool custom = false;
    };
    // The text of the settings files, read once per driver.
    const std::string& FileDefault();
    // The one-item list of that text.
    SDKChoicePtrC FileDefaultChoice();
    // The stored sizes; the model's fitting sizes while the store is empty. False for none.
    bool LoadItems();
    bool LoadModelItems();

    std::vector<Item> m_Items;
    bool m_bFileDefaultRead = false;
    std::string m_FileDefault;
    std::string m_DefaultText = "Letter - 8.5 x 11 in";
};
