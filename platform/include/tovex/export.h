// Marks what a shared library of ours offers to other modules.
#pragma once

#define TOVEX_EXPORT __attribute__((visibility("default")))
