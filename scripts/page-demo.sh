#!/usr/bin/env bash
# Before-and-after pairs of the driver's page features, scanned from the simulated scanner's
# named sheets through the maker's driver. One case per sheet: the script starts ScannerDevice
# with the case's sheets on port 0, scans them with tovexscan twice, without and with the
# feature's tag, and writes scans/demo/<case>-before.png and <case>-after.png (a case of several
# pages numbers them: <case>-before-2.png, ...). It builds and installs as scripts/scan.sh does
# (build/release, the scan's own machine build/release/machine), quietly. Without arguments it
# runs every case the driver can show today; naming cases runs those. A case whose feature the
# driver does not have yet is listed, and refused when named.
#
#   bash scripts/page-demo.sh            every case that runs today
#   bash scripts/page-demo.sh skew       the skewed sheet only
#   bash scripts/page-demo.sh --list     the cases, and which wait for the driver
set -euo pipefail
cd "$(dirname "$0")/.."

# The cases, one per sheet: name, the sheets (ScannerDevice options), the feature's tovexscan
# options (the after scan), whether the driver shows the feature today, and what the pair shows.
# Every scan is one-sided from the feeder, grey at 100 dpi.
cases=(
    "skew|--chart skew=3|--set 0x1050=1|ready|an A5 sheet turned 3 degrees on the black backing, straightened by the deskew (QorDeskew, 0x1050)"
    "size-a5|--chart size=A5|--set 0x057B=1|ready|an A5 sheet on the backing, cut to its size (TagAutoSize, 0x057B)"
    "size-card|--chart size=card|--set 0x057B=1|ready|a business card on the backing, cut to its size (TagAutoSize, 0x057B)"
    "blank|--sheets 1 --chart blank --chart blank --chart blank|--set 0x1540=1|ready|a printed sheet and three blank ones, the blank ones skipped (TagBlankSkip, 0x1540)"
    "direction|--chart upside-down|--set 0x0730=1|ready|a sheet printed upside down, turned upright (RecognizeDirection, 0x0730)"
    "holes|--chart holes|--set 0x0763=1|ready|a punched sheet, its three holes filled (TagDeleteHole, 0x0763)"
)

field() {  # field LINE N: the Nth field (1-5) of a case's line
    local fields
    IFS='|' read -r -a fields <<<"$1"
    printf '%s\n' "${fields[$(($2 - 1))]}"
}

find_case() {  # the line of case NAME, or nothing
    local line
    for line in "${cases[@]}"; do
        if [ "$(field "$line" 1)" = "$1" ]; then
            printf '%s\n' "$line"
            return
        fi
    done
}

if [ "${1:-}" = "--list" ]; then
    for line in "${cases[@]}"; do
        state="runs today"
        [ "$(field "$line" 4)" = ready ] || state="waits for the driver's feature"
        printf '%-10s %s: %s\n' "$(field "$line" 1)" "$state" "$(field "$line" 5)"
    done
    exit 0
fi

# The cases to run: those named (each must exist and be ready), else every ready one.
chosen=()
if [ $# -gt 0 ]; then
    for name in "$@"; do
        line="$(find_case "$name")"
        if [ -z "$line" ]; then
            echo "page-demo.sh: no case is named $name (page-demo.sh --list lists them)" >&2
            exit 2
        fi
        if [ "$(field "$line" 4)" != ready ]; then
            echo "page-demo.sh: the case $name waits for the driver's feature; it does not run yet" >&2
            exit 2
        fi
        chosen+=("$line")
    done
else
    for line in "${cases[@]}"; do
        [ "$(field "$line" 4)" = ready ] && chosen+=("$line")
    done
fi

bash scripts/install-deps.sh

script=page-demo.sh
# shellcheck source=scripts/driver-set.sh
source scripts/driver-set.sh

# Each case needs its own sheets in the feeder: a scanner someone else serves is in the way.
if "$bin/stidevices" | grep -q "^VARKON Tovex USB"; then
    echo "page-demo.sh: a simulated scanner is running already; stop it first (each case" \
        "starts one with its own sheets)" >&2
    exit 1
fi

scanner_pid=""
stop_scanner() {
    if [ -n "$scanner_pid" ]; then
        kill "$scanner_pid" 2>/dev/null || true
        wait "$scanner_pid" 2>/dev/null || true
        scanner_pid=""
    fi
}
# shellcheck disable=SC2317 # run by the trap
finish() {
    stop_scanner
    rm -f "$driver_set_log"
}
trap finish EXIT

# Starts ScannerDevice with OPTIONS... and waits for its ready line.
start_scanner() {
    local ready
    ready="$(mktemp -u)"
    mkfifo "$ready"
    "$bin/ScannerDevice" "$@" >"$ready" &
    scanner_pid=$!
    local line=""
    if ! read -r -t 60 line <"$ready" || [ "${line##* }" != ready ]; then
        rm -f "$ready"
        echo "page-demo.sh: the simulated scanner did not start ($*)" >&2
        exit 1
    fi
    rm -f "$ready"
}

# Scans the sheets once into OUTPUT with the extra tovexscan options.
scan() {
    local output=$1
    shift
    "$bin/tovexscan" --model "Varkon Tovex" --connection "STI - 0000" --source feeder \
        --mode grey --resolution 100 --format png --overwrite --output "$output" "$@" scan
}

mkdir -p scans/demo
status=0
for line in "${chosen[@]}"; do
    name="$(field "$line" 1)"
    sheets="$(field "$line" 2)"
    feature="$(field "$line" 3)"
    echo "$name: $(field "$line" 5)" >&2
    for half in before after; do
        # shellcheck disable=SC2086 # the sheets are words
        start_scanner $sheets
        options=()
        # shellcheck disable=SC2206 # the feature's options are words
        [ "$half" = after ] && options=($feature)
        if ! scan "scans/demo/$name-$half.png" "${options[@]}"; then
            echo "page-demo.sh: the $half scan of $name failed" >&2
            status=1
        fi
        stop_scanner
    done
done
echo "The pairs are in $PWD/scans/demo." >&2
exit "$status"
