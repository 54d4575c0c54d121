#!/usr/bin/env bash
# The main job: builds the driver set and the host program, installs the driver set into the
# scan's own Windows machine (build/release/machine), then scans a batch into image files in a
# new folder of its own under scans/ (scans/<date>-<time>), so that earlier scans are kept.
# The build and the install step are quiet; their output shows only when they fail. Options are
# passed to tovexscan ahead of its scan command, e.g. --source feeder, --mode colour,
# --format png (see "tovexscan --help").
#
# Until the driver's device road is built, the batch comes from the test driver library
# TestScanner.pxn (built beside tovexscan, which finds a driver named without a folder there):
# three sheets of a generated chart, both sides.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Runs a step with its output kept in a log, shown only when the step fails.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
quietly() {
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "scan.sh: failed: $*" >&2
        exit 1
    fi
}

echo "Building the driver set (build/release) ..." >&2
quietly cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
quietly cmake --build build/release -j "$(nproc)" --target tovexscan tovexinstall

# The scan's own Windows machine, so that the job never touches the user's. The install step
# lays the built driver set into it (again only what the build changed), and tovexscan finds
# the driver there.
export TOVEX_ROOT="$PWD/build/release/machine"
program="$PWD/build/release/bin/tovexscan"
mkdir -p "$TOVEX_ROOT" scans
quietly build/release/bin/tovexinstall

# A folder of this scan's own; a second scan within the same second gets a number.
folder="scans/$(date +%Y%m%d-%H%M%S)"
if [ -e "$folder" ]; then
    number=2
    while [ -e "$folder-$number" ]; do number=$((number + 1)); done
    folder="$folder-$number"
fi
mkdir -p "$folder"
cd "$folder"
status=0
"$program" --driver TestScanner.pxn --model TestScanner --source duplex "$@" scan || status=$?
if [ -z "$(ls -A)" ]; then
    cd ../..
    rmdir "$folder"
else
    echo "The pages are in $PWD." >&2
fi
exit "$status"
