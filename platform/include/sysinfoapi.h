// Time and system information.
#pragma once

#include "windef.h"
#include "minwinbase.h"
