#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz, clang, TOVEX_FUZZ=ON) and runs them from their seed
# corpora (tests/fuzz/corpus/<target>/).
#
#   scripts/fuzz.sh [target|all] [seconds]     default: all, 60 seconds per target
#   scripts/fuzz.sh list                        the targets
#
# New inputs, crashes, hangs and leaks go to build/fuzz/findings/<target>/ (corpus/ for the
# inputs that reached new code, crash-*, timeout-*, leak-* for findings), never into the seed
# corpus: an input worth keeping is copied there by hand, with a test case of its parser.
# FUZZ_JOBS sets the build's parallel jobs (default 3).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
corpora="$root/tests/fuzz/corpus"
which="${1:-all}"
seconds="${2:-60}"

targets=()
for folder in "$corpora"/*/; do
    targets+=("$(basename "$folder")")
done
if [ "$which" = list ]; then
    printf '%s\n' "${targets[@]}"
    exit 0
fi
if [ "$which" != all ]; then
    if [ ! -d "$corpora/$which" ]; then
        echo "fuzz.sh: no target '$which'; 'scripts/fuzz.sh list' names them" >&2
        exit 2
    fi
    targets=("$which")
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "fuzz.sh: the time must be a whole number of seconds" >&2
    exit 2
fi

bash "$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DTOVEX_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j "${FUZZ_JOBS:-3}" --target "${targets[@]/#/fuzz_}"

# The targets write their machine's files for every input; on a memory file system the
# registry's and the profiles' fsync cost nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

failed=()
for target in "${targets[@]}"; do
    findings="$build/findings/$target"
    mkdir -p "$findings/corpus"
    echo "== $target: ${seconds}s" >&2
    # Each run gets its own machine folder (the targets make one under TMPDIR).
    if ! "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$findings/corpus" \
        "$corpora/$target" 2>"$findings/log"; then
        failed+=("$target")
        tail -n 40 "$findings/log" >&2
    else
        grep -E '^stat::(number_of_executed_units|new_units_added)' "$findings/log" >&2 || true
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz.sh: findings in: ${failed[*]} (inputs in $build/findings/<target>/)" >&2
    exit 1
fi
echo "fuzz.sh: no findings" >&2
