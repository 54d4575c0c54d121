// INI files (private profiles).
#pragma once

#include "windef.h"
#include "minwinbase.h"
