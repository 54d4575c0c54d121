// Miscellaneous kernel services: system error texts, ANSI string helpers.
#pragma once

#include "windef.h"
#include "minwinbase.h"
