#!/usr/bin/env bash
# The main job: builds the driver set, the host program and the simulated scanner, installs the
# driver set into the scan's own Windows machine (build/release/machine), then scans a duplex
# batch from the simulated scanner through the maker's driver into image files in a new folder
# of its own under scans/ (scans/<date>-<time>), so that earlier scans are kept. A running
# ScannerDevice that the machine lists is used; otherwise the script starts one with three chart
# sheets and stops it when the scan ends. The build and the install step are quiet; their output
# shows only when they fail. Options are passed to tovexscan ahead of its scan command, e.g.
# --mode colour, --format png (see "tovexscan --help").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

script=scan.sh
# shellcheck source=scripts/driver-set.sh
source scripts/driver-set.sh
program="$bin/tovexscan"
mkdir -p scans

# The simulated scanner: one already served to this user's programs, or one of this scan's own,
# stopped by its process id when the script ends.
scanner_pid=""
# shellcheck disable=SC2317 # run by the trap
stop_scanner() {
    if [ -n "$scanner_pid" ]; then
        kill "$scanner_pid" 2>/dev/null || true
        wait "$scanner_pid" 2>/dev/null || true
    fi
    rm -f "$driver_set_log"
}
trap stop_scanner EXIT
if ! "$bin/stidevices" | grep -q "^VARKON Tovex USB"; then
    echo "Starting the simulated scanner (ScannerDevice --sheets 3) ..." >&2
    ready="$(mktemp -u)"
    mkfifo "$ready"
    "$bin/ScannerDevice" --sheets 3 >"$ready" &
    scanner_pid=$!
    if ! read -r -t 60 line <"$ready" || [ "${line##* }" != ready ]; then
        rm -f "$ready"
        echo "scan.sh: the simulated scanner did not start" >&2
        exit 1
    fi
    rm -f "$ready"
fi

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
"$program" --model "Varkon Tovex" --connection "STI - 0000" --source duplex "$@" scan || status=$?
if [ -z "$(ls -A)" ]; then
    cd ../..
    rmdir "$folder"
else
    echo "The pages are in $PWD." >&2
fi
exit "$status"
