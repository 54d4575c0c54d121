// Windows, messages, timers and the headless user interface.
#pragma once

#include "windef.h"
#include "minwinbase.h"
