// Files and folders.
#pragma once

#include "windef.h"
#include "minwinbase.h"
