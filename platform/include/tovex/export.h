// Marks what a shared library of ours offers to other modules.
#pragma once

#ifdef _WIN32
#define TOVEX_EXPORT __declspec(dllexport)
#else
#define TOVEX_EXPORT __attribute__((visibility("default")))
#endif

// The handler of an export's function-try-block: whatever its body throws, the export answers
// `failure` (its own failure code; nothing for a function without a result) and the host goes
// on. The body itself stays as it is:
//
//     TOVEX_EXPORT LONG WINAPI Something(LPCSTR text) try {
//         ...
//     }
//     TOVEX_EXPORT_FAILS(0)
#define TOVEX_EXPORT_FAILS(...) \
    catch (...) {               \
        return __VA_ARGS__;     \
    }
