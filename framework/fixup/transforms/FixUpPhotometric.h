// The photometric sense the applications are promised: bitonal and grey data white-is-zero,
// colour data RGB. Decides, from a window's image tags, whether its uncompressed data must be
// inverted and which PhotometricInterpretation the window then carries.
#pragma once

#include <windows.h>

#include <span>

struct FixUpPhotometricDecision {
    bool invert;
    // The PhotometricInterpretation after the fix-up.
    LONG photometric;
    // Whether the new value must be announced to the reader with a tag before the data.
    bool announce;
};

FixUpPhotometricDecision FixUpPhotometricDecide(LONG compression, LONG photometric,
                                                LONG samplesPerPixel);

// Inverts every byte in place (the run-time module's photometric conversion).
void FixUpPhotometricInvert(std::span<BYTE> data);
