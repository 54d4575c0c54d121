#!/usr/bin/env bash
# Checks the style (scripts/checkstyle.sh), then builds the project with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then builds the threaded suites with
# ThreadSanitizer and runs them again.
#
# The log stays readable: a build shows only what the compiler said (a warning, an error), not
# its progress lines, and its whole log when it fails; a test run shows one line per suite
# (its tests, its failures and the time its shards took) and the output of every failing shard
# in full. The whole logs are build/<kind>/build.log and build/<kind>/Testing/test.log.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Style faults show before the builds start.
bash scripts/checkstyle.sh

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# Configures and builds `folder` with the sanitizer `sanitize` (and the targets after it, or
# everything).
quiet_build() {
    local folder=$1 sanitize=$2
    shift 2
    local log="$folder/build.log"
    mkdir -p "$folder"
    echo "Building $folder ..."
    local targets=()
    for target in "$@"; do targets+=(--target "$target"); done
    if ! {
        cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVEX_SANITIZE="$sanitize" &&
            cmake --build "$folder" -j "$jobs" "${targets[@]}"
    } >"$log" 2>&1; then
        grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
        echo "test.sh: the build in $folder failed (its whole log: $log)" >&2
        exit 1
    fi
    # What the compiler said besides the progress (a clean build says nothing).
    grep -v -e '^\[[0-9]*/[0-9]*\] ' -e '^-- ' -e '^ninja: no work to do' "$log" || true
}

# One line per suite from the GoogleTest results of its shards (test-results/<suite>.<n>.xml):
# tests, failures and the time of its shards together. A shard that left no results (it
# crashed or timed out) is named; its output follows with the failures.
summarise() {
    local folder=$1
    ctest --test-dir "$folder" -N | sed -n 's/^ *Test *#[0-9]*: *\([^ ]*\)\/[0-9]*$/\1/p' |
        sort | uniq -c | while read -r shards suite; do
            local files=("$folder/test-results/$suite".*.xml)
            local found=0
            [ -e "${files[0]}" ] && found=${#files[@]}
            if [ "$found" -eq 0 ]; then
                printf '  %-28s no results from any of its %d shards\n' "$suite" "$shards"
                continue
            fi
            awk -v suite="$suite" -v shards="$shards" -v found="$found" '
                function attribute(name,    text) {
                    if (!match($0, " " name "=\"[0-9.]+\"")) return 0
                    text = substr($0, RSTART + length(name) + 3, RLENGTH - length(name) - 4)
                    return text + 0
                }
                /<testsuites / {
                    tests += attribute("tests"); failed += attribute("failures")
                    failed += attribute("errors"); seconds += attribute("time")
                }
                END {
                    outcome = failed == 0 ? "passed" : failed " failed"
                    missing = found < shards ? sprintf(", %d of %d shards left no results",
                                                       shards - found, shards) : ""
                    printf "  %-28s %5d tests  %-10s %7.1f s%s\n", suite, tests, outcome,
                           seconds, missing
                }' "${files[@]}"
        done
}

# Runs the tests of `folder`: the summary, then the output of every failing shard.
run_tests() {
    local folder=$1 title=$2
    local log="$folder/Testing/test.log"
    mkdir -p "$folder/Testing"
    rm -rf "$folder/test-results"
    echo "Testing $folder ..."
    local status=0
    ctest --test-dir "$folder" --output-on-failure -j "$jobs" --timeout 300 >"$log" 2>&1 ||
        status=$?
    echo "$title:"
    summarise "$folder"
    if [ "$status" -ne 0 ]; then
        # The failing shards in full; the lines of the shards that passed are left out.
        grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +' "$log" >&2
        echo "test.sh: tests failed in $folder (the whole log: $log)" >&2
        exit 1
    fi
}

quiet_build build/asan address
run_tests build/asan "AddressSanitizer and UndefinedBehaviorSanitizer build"

quiet_build build/tsan thread threaded_tests
run_tests build/tsan "ThreadSanitizer build (the threaded suites)"
