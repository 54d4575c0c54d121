// The table of pipe texts.
#include "filters/FilterPipeText.h"

namespace {
constexpr LONG FakePipeCapability = 2;
constexpr LONG GroupFourCompression = 4;
}  // namespace

const char* FilterPipeText(const FilterPipeQuestion& question) {
    // The add-on is asked first, so its texts win over a plain rotation. With an add-on,
    // capability value 2 gives the test pipe even when the page is also rotated.
    if (question.addOn) {
        if (question.capability12050 == FakePipeCapability) {
            return "fake pipe";
        }
        if (question.rotation) {
            return "PIXROT,1|PIXIP";
        }
        return question.driverCompression == GroupFourCompression ? "G42RUN|RUN2RAS|PIXIP"
                                                                  : "PIXIP";
    }
    if (!question.rotation) {
        return nullptr;
    }
    // Rotation alone looks at the user's compression, not the driver's.
    return question.userCompression == GroupFourCompression ? "PIXROT" : "PIXROT,1";
}
