// The Windows services this code base uses, as one include.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"
#include "errhandlingapi.h"
#include "handleapi.h"
#include "processthreadsapi.h"
