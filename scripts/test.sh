#!/usr/bin/env bash
# Checks the style (scripts/checkstyle.sh), then builds the project with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then builds the threaded suites with
# ThreadSanitizer and runs them again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Style faults show before the builds start.
bash scripts/checkstyle.sh

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVEX_SANITIZE=address >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVEX_SANITIZE=thread >/dev/null
cmake --build build/tsan -j "$jobs" --target threaded_tests
ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300
