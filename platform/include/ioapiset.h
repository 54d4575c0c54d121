// Device control and overlapped input and output.
#pragma once

#include "windef.h"
#include "minwinbase.h"
