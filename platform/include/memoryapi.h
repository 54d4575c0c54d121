// Memory: global, local and virtual memory.
#pragma once

#include "windef.h"
#include "minwinbase.h"
