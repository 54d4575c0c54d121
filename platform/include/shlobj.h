// The shell's special folders.
#pragma once

#include "windef.h"
#include "minwinbase.h"
