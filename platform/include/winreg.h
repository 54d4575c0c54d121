// The registry.
#pragma once

#include "windef.h"
#include "minwinbase.h"
