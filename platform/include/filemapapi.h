// Named shared memory: file mappings and their views.
#pragma once

#include "windef.h"
#include "minwinbase.h"
