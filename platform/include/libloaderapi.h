// Modules: loading libraries and finding their entry points.
#pragma once

#include "windef.h"
#include "minwinbase.h"
