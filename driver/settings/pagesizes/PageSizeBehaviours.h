// The page size (PageSize) and the buttons of the page-size dialog: the page sizes offered are
// the ones kept in the registry (PageSizeStore.h), the model's built-in sizes written there at
// the first request of each driver, the user's own sizes beside them and the two business
// cards after them (never stored). A chosen size sets the scan area of every window and the
// largest page the driver describes (UpdatePageGeometry), and switches between a size and its
// rotated partner (SelectRotation).
#pragma once

#include <string>
#include <vector>

#include "settings/members/DriverBehaviourC.h"
#include "settings/pagesizes/PageSizeStore.h"
#include "standardtags/StandardPageSizeTags.h"

class PageSizeC : public DriverBehaviourC<19, SDKTagPageSizeC> {
public:
    static constexpr const char* JapaneseBusinessCard = "Business Card (Japan) - 55 x 91 mm";
    static constexpr const char* WesternBusinessCard = "Business Card (Europe and US) - 51 x 89 mm";
    static constexpr const char* AutoDetection = "Auto-detection";
    static constexpr const char* Legal = "Legal - 8.5 x 14 in";
    static constexpr const char* RotatedLegal = "Legal (Rotated) - 14 x 8.5 in";
    // One base unit is 1/1200 inch.
    static constexpr LONG BaseUnitsPerInch = 1200;

    // The tag's own operations.
    SDKChoicePtrC GetChoice() override;
    void SetAscii(const char* text) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;

    // The store: its key, the built-in sizes written into it, the list read back.
    void InitRegistryKey();
    const std::string& GetRegistryKeyPath() const { return m_KeyPath; }
    void SyncStandardPageSizes();
    bool LoadPageSizeList();
    // Removes one stored size (the others' Index closes the gap, the partner forgets it, and a
    // current value of that name moves to the size at its Index); 0 or the registry's error.
    LONG DeleteCustomPageSize(const char* name);
    // Whether `name` is stored; its Index (-1 without) and partner (empty without).
    bool ReadCustomPageSize(const char* name, LONG* index, std::string* partner);
    // Writes one size (Index -1: the next free one) and reloads the list; 0 or the error
    // (87 for an empty name, 123 for a name with a backslash or too long).
    LONG WriteCustomPageSize(const char* name, const char* partner, LONG width, LONG length,
                             DWORD units, BYTE custom, BYTE rotation, LONG index);
    // Deletes every stored size and returns the tag to its default; the next request writes the
    // built-in sizes again. 0 or the registry's error.
    LONG ResetCustomPageSizes();

    // The entries offered, by position (0 outside the list).
    LONG GetCount() const { return static_cast<LONG>(m_Entries.size()); }
    DWORD GetUnits(LONG position) const;
    using SDKTagPageSizeC::IsCustom;
    bool IsCustom(LONG position) const;
    bool IsRotated(LONG position) const;
    SDKRatC GetEntryWidth(LONG position) const;
    SDKRatC GetEntryLength(LONG position) const;
    const char* GetEntryName(LONG position) const;
    // The position of `text` (exact case), and of the current value (any case); -1 for none.
    LONG FindChoiceIndex(const char* text);
    LONG GetCurrentIndex();
    // The most entries the list may hold before adding is refused ("CustomPageSizeMaxCount",
    // 100 unless set).
    LONG GetMaxCount();
    // A built-in size's name, or "Auto-detection", in any case.
    bool IsNameUsed(const char* name);
    // The partner of a listed size; null when it has none or is not listed.
    const char* GetVsPageSize(const char* name) const;
    LONG SetVsPageSize(const char* name, const char* partner);
    std::string MakeRotatedName(const char* name);

    // The geometry of the current size.
    void UpdatePageGeometry();
    void ApplyPageSize();
    void SetScanArea(const SDKRatC& width, const SDKRatC& length, bool rotated);
    SDKRatC ScaleForward(const SDKRatC& value);
    SDKRatC ScaleBackward(const SDKRatC& value);
    void GetScannerMaximum(SDKRatC* width, SDKRatC* length);
    // The largest page the current size needs, in base units: the scanner's own, or the page
    // where it is larger.
    LONG MaximumWidthUnits() const { return m_lMaxWidthUnits; }
    LONG MaximumLengthUnits() const { return m_lMaxLengthUnits; }
    bool SelectRotation(bool wanted);

    // The model's chute check: the business card of the user's language, or the default size.
    void SetBusinessCardSize();
    void SetToDefaultPageSize();
    static const char* BusinessCardName();
    static const char* LocaleDefaultPageSize();
    // The unit of the size the list offers as its default (Units' default): the stored unit of
    // that entry; before the store is read the unit a built-in size of that name is stored with
    // (2 for a metric name such as "A4 ...", else 1).
    LONG DefaultUnit();

    // Whether rotated sizes are offered beside their partners (no model offers them).
    bool OffersRotatedSizes() const { return m_bRotatedSizesOffered; }
    void SetRotatedSizesOffered(bool offered) { m_bRotatedSizesOffered = offered; }

private:
    struct Entry {
        std::string name;
        LONG width = 0;
        LONG length = 0;
        DWORD units = 0;
        BYTE custom = 0;
        BYTE rotation = 0;
        bool hasPartner = false;
        std::string partner;
    };
    const Entry* EntryAt(LONG position) const;
    void CurrentDimensions(SDKRatC* width, SDKRatC* length);
    std::string Current();
    void SaveScannerMaximum();

    std::string m_KeyPath;
    std::vector<Entry> m_Entries;
    bool m_bListBuilt = false;
    bool m_bRotatedSizesOffered = false;
    // The scanner's own largest page, kept at the first set.
    bool m_bMaximumSaved = false;
    LONG m_lSavedWidthUnits = 0;
    LONG m_lSavedLengthUnits = 0;
    SDKRatC m_SavedWidth{0, 1};
    SDKRatC m_SavedLength{0, 1};
    // The model's reference size of the current page (never found in this driver) and the
    // page's dimensions SetScanArea recorded.
    bool m_bScaling = false;
    SDKRatC m_PageWidth{0, 1};
    SDKRatC m_PageLength{0, 1};
    LONG m_lMaxCount = 0;
    LONG m_lMaxWidthUnits = 0;
    LONG m_lMaxLengthUnits = 0;
};

// The bounds the page-size dialog holds a custom size's width or length to, in inches.
struct CustomPageSizeLimits {
    SDKRatC minimum{0, 1};
    SDKRatC maximum{0, 1};
};

// The width (across, with XResolution) and length (along, with YResolution) of the custom size
// typed in the page-size dialog, in inches. A set is held within the dialog's bounds, which are
// the driver's (SDK_DRIVERC::GetCustomPageSizeLimits) until the dialog's start sets them; no
// bounds while the driver knows no largest page. The value text is in the Units unit (the pixel
// count at the axis's resolution for 0) with the language's decimal separator, and a text set
// is read back the same way.
template <size_t Position, bool Across>
class CustomPageDimensionC : public DriverBehaviourC<Position, SDKTagRatC> {
public:
    void SetRational(LONG element, const SDKRatC& value) override;
    const char* GetValueText(LONG element, LONG mask) override;
    void SetValueText(const char* text, LONG element) override;
    void SetLimits(const CustomPageSizeLimits& limits);

private:
    SDKRatC Resolution();

    bool m_bLimited = false;
    CustomPageSizeLimits m_Limits;
};

using CustomPageWidthInchC = CustomPageDimensionC<168, true>;
using CustomPageLengthInchC = CustomPageDimensionC<169, false>;
extern template class CustomPageDimensionC<168, true>;
extern template class CustomPageDimensionC<169, false>;

// The dialog's Add button: enabled while fewer sizes are offered than GetMaxCount.
class AddPageSizeEnabledC : public DriverBehaviourC<170, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
};

// The dialog's Delete button: enabled for a custom size while automatic size is off.
class DeletePageSizeEnabledC : public DriverBehaviourC<171, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
};
