// The process's settings store. It lives in a file of its own so that it is built exactly when
// the driver library is loaded; tests build their own stores instead.
#include "settings/profile/SetupProfileC.h"

namespace {

SetupProfileC processSettingsStore;

}  // namespace

SetupProfileC& SetupProfile() {
    return processSettingsStore;
}
