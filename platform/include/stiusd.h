// The device-object side of the still-image service, under the name Windows gives its header:
// the stand-in declares it with the rest of the service (sti.h).
#pragma once

#include "sti.h"
