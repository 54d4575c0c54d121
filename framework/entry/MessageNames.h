// Names of the ISIS driver messages, for the debug log.
#pragma once

#include <windows.h>

// The PIX_ name of a message number, or its number as four hexadecimal digits. The text of an
// unnamed number lives in a buffer of the calling thread until its next call.
const char* IsisMessageName(WORD message);
