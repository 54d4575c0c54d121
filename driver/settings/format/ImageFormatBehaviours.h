// The image format the driver delivers: the mode and its components (samples per pixel, bits
// per sample), the compression the scan side is given and the dither of bitonal images. The
// kit's standard classes offer the choices and pack the mode; these classes add what the maker
// keeps per scan window, the values from the scan side that are not taken over, the change
// notice (a changed component or dither tells the scan panel brightness and contrast again,
// since their choices follow the image type) and the compression offered by the model's masks.
#pragma once

#include <windows.h>

#include "settings/members/DriverBehaviourC.h"
#include "standardtags/SDKTagModeC.h"
#include "standardtags/StandardImageFormatTags.h"
#include "standardtags/StandardImageOptionTags.h"

namespace ImageFormat {

// The index tags of a per-window format setting: Window while the model scans with more than
// one front or back window, else none.
const char* const* WindowIndexTags(SDK_DRIVERC& driver, LONG* count);
// The change notice of a component: the selected user preference no longer matches, and the
// scan panel is told brightness (0x0502), then contrast (0x0501).
void AnnounceComponentChange(SDK_DRIVERC& driver);
// The value of the current Dither text among Dither's choices: 1 for the first entry (no
// dithering), 2 for the second and so on; 0 for a text the choices do not hold.
constexpr LONG NoDither = 1;
LONG DitherValue(SDK_DRIVERC& driver);

}  // namespace ImageFormat

class ModeC : public DriverBehaviourC<36, SDKTagModeC> {
public:
    const char* const* GetIndexTags(LONG* count) override;
};

// A component of the mode whose change the scan panel hears of.
template <size_t Position, class Base>
class ModeComponentC : public DriverBehaviourC<Position, Base> {
public:
    bool IsSticky() override { return false; }
    const char* const* GetIndexTags(LONG* count) override;
    // Stores as given; a change of what the member reads is announced.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class SamplesPerPixelC : public ModeComponentC<37, SDKTagSamplesPerPixelC> {};
class BitsPerSampleC : public ModeComponentC<38, SDKTagBitsPerSampleC> {};

class CompressionC : public DriverBehaviourC<42, SDKTagCompressionC> {
public:
    bool IsSticky() override { return false; }
    const char* const* GetIndexTags(LONG* count) override;
    // The model's mask for the image type (capability 1004, 1104 or 1204; 1 when missing), one
    // value per mask row in the order none, Group 3, Group 4, LZW, JBIG, JPEG; JPEG left out
    // under the application's restriction. Built on every request from this driver's own
    // capabilities. A mask with none of the rows offers no compression (1).
    SDKChoicePtrC GetChoice() override;
    // What the scan side is given: the value of window 1 while Window is 0, and 1 (none) when the
    // stored value is not among the current choices.
    LONG DriverGetLong(LONG element) override;
};

class DitherC : public DriverBehaviourC<47, SDKTagDitherC> {
public:
    bool IsSticky() override { return false; }
    const char* const* GetIndexTags(LONG* count) override;
    // A set or restore that changes the text (case counts) is announced as a component's.
    void SetAscii(const char* text) override;
    void RestoreValue() override;
};

extern template class ModeComponentC<37, SDKTagSamplesPerPixelC>;
extern template class ModeComponentC<38, SDKTagBitsPerSampleC>;
