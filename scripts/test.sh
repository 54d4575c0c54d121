#!/usr/bin/env bash
# Checks the style (scripts/checkstyle.sh), then builds the project with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer (with the fuzz targets, whose coverage hooks the libraries then
# carry) and runs every test, then each fuzz target from its seed corpus for a bounded time;
# then the Windows check (scripts/windows-check.sh: every Windows target, the Win32 cases on the
# stand-in and under Wine, and the test batch scanned on both into the same files); then builds
# the threaded suites with clang and ThreadSanitizer and runs them again. Both sanitizer builds use
# clang, which compiles them about a third faster than GCC 12 and keeps the command inside its
# time; GCC's warnings show in the plain build (the default compiler).
#
# The log stays readable: a build shows only what the compiler said (a warning, an error), not
# its progress lines, and its whole log when it fails; a test run shows one line per suite
# (its tests, its failures and the time its shards took) and the output of every failing shard
# in full. The whole logs are build/<kind>/build.log and build/<kind>/Testing/test.log.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# Configures and builds `folder` with the compiler `compiler` (gcc or clang) and the CMake
# options `options` (one word each, or none), and the targets after them, or everything. A folder
# configured for the other compiler is made anew.
quiet_build() {
    local folder=$1 compiler=$2 options=$3
    shift 3
    local log="$folder/build.log"
    local cc=gcc cxx=g++
    if [ "$compiler" = clang ]; then cc=clang cxx=clang++; fi
    if [ -f "$folder/CMakeCache.txt" ] &&
        ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*/$cxx\$" "$folder/CMakeCache.txt"; then
        rm -rf "$folder"
    fi
    mkdir -p "$folder"
    echo "Building $folder ..."
    local targets=()
    for target in "$@"; do targets+=(--target "$target"); done
    # shellcheck disable=SC2086 # the options are words
    if ! {
        CC=$cc CXX=$cxx cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug $options &&
            cmake --build "$folder" -j "$jobs" "${targets[@]}"
    } >"$log" 2>&1; then
        grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
        echo "test.sh: the build in $folder failed (its whole log: $log)" >&2
        exit 1
    fi
    # What the compiler said besides the progress (a clean build says nothing).
    grep -v -e '^\[[0-9]*/[0-9]*\] ' -e '^-- ' -e '^ninja: no work to do' "$log" || true
}

# The suites CTest has registered in `folder` (with the label `label`, if one is given).
registered_suites() {
    local folder=$1 label=${2:-}
    local select=()
    [ -n "$label" ] && select=(-L "$label")
    ctest --test-dir "$folder" -N "${select[@]}" |
        sed -n 's/^ *Test *#[0-9]*: *\([^ ]*\)\/[0-9]*$/\1/p' | sort -u
}

# One line per suite from the GoogleTest results of its shards (test-results/<suite>.<n>.xml):
# tests, failures and the time of its shards together. A shard that left no results (it
# crashed or timed out) is named; its output follows with the failures.
summarise() {
    local folder=$1 label=${2:-}
    local select=()
    [ -n "$label" ] && select=(-L "$label")
    ctest --test-dir "$folder" -N "${select[@]}" |
        sed -n 's/^ *Test *#[0-9]*: *\([^ ]*\)\/[0-9]*$/\1/p' |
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

# Whether every failure in the test log `log` is the leak checker's tracer crashing at a
# program's exit: as many of its crashes as failed shards, and no failed test, timeout, leak or
# other sanitizer report among them.
only_leak_checker_crashed() {
    local log=$1 crashes aborted failed
    crashes=$(grep -c 'LeakSanitizer has encountered a fatal error' "$log" || true)
    aborted=$(grep -c -E 'Test +#[0-9]+: .*Subprocess aborted\*\*\*Exception' "$log" || true)
    failed=$(grep -c -E 'Test +#[0-9]+: .*\*\*\*(Failed|Timeout)|Test +#[0-9]+: .*Not Run' \
        "$log" || true)
    [ "$crashes" -gt 0 ] && [ "$crashes" -eq "$aborted" ] && [ "$failed" -eq 0 ] &&
        ! grep -q -E '^\[  FAILED  \]|ERROR: (Address|Leak|Thread|UndefinedBehavior)Sanitizer|runtime error:' \
            "$log"
}

# Runs the tests of `folder` (those with the CTest label `label`, if one is given): the summary,
# then the output of every failing shard. A build that registered no tests fails, and so does
# one where a suite the build declares (`declared`, a file of suite names one a line) is not
# among those registered: a run never passes empty or short.
run_tests() {
    local folder=$1 title=$2 declared=$3 label=${4:-}
    local log="$folder/Testing/test.log"
    mkdir -p "$folder/Testing"
    rm -rf "$folder/test-results"
    echo "Testing $folder ..."
    local select=()
    [ -n "$label" ] && select=(-L "$label")
    local status=0
    ctest --test-dir "$folder" --no-tests=error --output-on-failure -j "$jobs" --timeout 300 \
        "${select[@]}" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ] && only_leak_checker_crashed "$log"; then
        # The leak checker's own stop-the-world tracer now and then crashes at a test program's
        # exit on a busy machine, after every test of it passed; that is no finding of ours,
        # so those shards alone run once more (a leak, a sanitizer's report or a failed test in
        # the log never does).
        echo "test.sh: the leak checker crashed at the end of a shard whose tests all passed;" \
            "running the failed shards once more" >&2
        mv "$log" "$log.first"
        status=0
        ctest --test-dir "$folder" --no-tests=error --output-on-failure -j "$jobs" --timeout 300 \
            --rerun-failed >"$log" 2>&1 || status=$?
    fi
    echo "$title:"
    summarise "$folder" "$label"
    local missing
    if [ ! -f "$declared" ]; then
        missing="(the build wrote no list of its suites: $declared)"
    else
        missing=$(comm -23 <(grep -v '^$' "$declared" | sort -u) \
            <(registered_suites "$folder" "$label") | tr '\n' ' ')
    fi
    if [ -n "$missing" ]; then
        echo "test.sh: suites declared but not run in $folder: $missing" >&2
        status=1
    fi
    if grep -q 'No tests were found' "$log"; then
        echo "test.sh: no tests were found in $folder" >&2
        status=1
    fi
    if [ "$status" -ne 0 ]; then
        # The failing shards in full; the lines of the shards that passed are left out.
        grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +' "$log" >&2
        echo "test.sh: tests failed in $folder (the whole log: $log)" >&2
        exit 1
    fi
}

# Runs every fuzz target of `folder` from its seed corpus for `seconds`, as many at once as there
# are cores; a finding fails the run, with the target's output.
run_fuzz_targets() {
    local folder=$1 seconds=$2
    local findings="$folder/fuzz-findings"
    rm -rf "$findings"
    mkdir -p "$findings"
    echo "Fuzzing from the seed corpora ($seconds s a target) ..."
    local targets=()
    for corpus in tests/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
    # The targets write a machine of their own per input; memory is the fastest place for it.
    local scratch="${TMPDIR:-}"
    if [ -z "$scratch" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=/dev/shm; fi
    local failed=()
    local running=0 pids=() names=()
    for target in "${targets[@]}"; do
        mkdir -p "$findings/$target/corpus"
        TMPDIR=${scratch:-/tmp} "$folder/bin/fuzz_$target" -max_total_time="$seconds" \
            -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/$target/" \
            "$findings/$target/corpus" "tests/fuzz/corpus/$target" >"$findings/$target/log" 2>&1 &
        pids+=($!)
        names+=("$target")
        running=$((running + 1))
        if [ "$running" -ge "$jobs" ]; then
            wait "${pids[0]}" || failed+=("${names[0]}")
            pids=("${pids[@]:1}")
            names=("${names[@]:1}")
            running=$((running - 1))
        fi
    done
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || failed+=("${names[$i]}")
    done
    for target in "${targets[@]}"; do
        printf '  %-28s %s\n' "$target" \
            "$(grep -E '^Done [0-9]+ runs' "$findings/$target/log" | tail -1)"
    done
    if [ ${#failed[@]} -ne 0 ]; then
        for target in "${failed[@]}"; do tail -n 40 "$findings/$target/log" >&2; done
        echo "test.sh: fuzz findings in ${failed[*]} (inputs in $findings/<target>/)" >&2
        exit 1
    fi
}

# Sourced with TOVEX_TEST_FUNCTIONS_ONLY=1, the script only defines its functions (the check of
# this script itself uses them on a scratch build).
if [ "${TOVEX_TEST_FUNCTIONS_ONLY:-}" = 1 ]; then
    return 0 2>/dev/null || exit 0
fi

bash scripts/install-deps.sh

# The tests' machines (registry hives, settings and log files, each written whole and flushed to
# its disk) live in memory where the system offers it: on a disk every flush waits for the
# device, which took three quarters of some suites' time and grew with the machine's other work.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=$(mktemp -d /dev/shm/tovex-check.XXXXXX)
    export TMPDIR
    trap 'rm -rf "$TMPDIR"' EXIT
fi

# Style faults show before the builds start.
bash scripts/checkstyle.sh

quiet_build build/asan clang \
    "-DTOVEX_BUILD_TESTS=ON -DTOVEX_SANITIZE=address -DTOVEX_FUZZ=ON -DTOVEX_UNITY=ON"
run_tests build/asan "AddressSanitizer and UndefinedBehaviorSanitizer build (clang)" \
    build/asan/declared-suites.txt
# Ten seconds a target: 13 targets on two cores take about 70 seconds.
run_fuzz_targets build/asan "${TOVEX_FUZZ_SECONDS:-10}"

# The Windows check: every Windows target built with MinGW-w64 against Windows' own headers; the
# Win32 cases run on the stand-in (the address build's) and under Wine, and compared; and the host
# program's scan of the test batch on both, whose page files must be byte for byte the same: about
# 275 CPU seconds from clean (the image libraries, the Windows build, Wine), some 150 s of two
# cores. TOVEX_WINDOWS_FULL=0 runs the Win32 cases only (about 70 CPU seconds).
if [ "${TOVEX_WINDOWS_FULL:-1}" = 1 ]; then
    TOVEX_LINUX_BUILD=build/asan TOVEX_WINDOWS_TARGETS=all TOVEX_WINDOWS_SCAN=1 timeout 480 \
        bash scripts/windows-check.sh
else
    echo "The Windows check without the host program's scan (TOVEX_WINDOWS_FULL=0) ..."
    TOVEX_LINUX_BUILD=build/asan timeout 300 bash scripts/windows-check.sh
fi

quiet_build build/tsan clang "-DTOVEX_BUILD_TESTS=ON -DTOVEX_SANITIZE=thread -DTOVEX_UNITY=ON" \
    threaded_tests
run_tests build/tsan "ThreadSanitizer build (clang, the threaded suites)" \
    build/tsan/declared-threaded-suites.txt threaded
