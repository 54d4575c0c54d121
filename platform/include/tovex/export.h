// Marks what a shared library of ours offers to other modules.
#pragma once

#ifdef _WIN32
#define TOVEX_EXPORT __declspec(dllexport)
#else
#define TOVEX_EXPORT __attribute__((visibility("default")))
#endif
