#!/usr/bin/env bash
# The long run of the page-quality measures: sheets of known geometry from the simulated
# scanner's sheet generator (skew uniform within 5 degrees either way; A4, A5, letter, business
# cards and sizes drawn from the feeder's range; blank sheets; faint sheets a square below and a
# square above the blank-page judge's threshold; two- and four-hole sheets) through the page
# algorithms of the driver's filter chain (the deskew, the cut to the paper, the hole removal,
# the blank-page judge), each measured on the page that comes out against the generator's
# truth, with Leptonica's own skew finder on the unprocessed pages beside the deskew. Writes the
# table (mean, 95th percentile and worst of each measure, the targets) as
# scans/quality/page-quality.md and .json, and prints it. It builds its program in
# build/quality (Release), quietly.
#
#   bash scripts/page-quality.sh                       120 sheets at 150 dpi, seed 1
#   bash scripts/page-quality.sh --sheets 500 --seed 7 --dpi 200
#
# Exit status: 0 when every target is met, 1 when one is missed, 2 for a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

folder=build/quality
mkdir -p "$folder" scans/quality
log="$folder/build.log"
if ! {
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEX_BUILD_TESTS=ON &&
        cmake --build "$folder" -j "${TOVEX_JOBS:-4}" --target page_quality
} >"$log" 2>&1; then
    grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
    echo "page-quality.sh: the build in $folder failed (its whole log: $log)" >&2
    exit 2
fi

program="$folder/bin/page_quality"
[ -x "$program" ] || program="$(find "$folder" -name page_quality -type f -perm -u+x | head -n 1)"
echo "page-quality.sh: $(nproc) processors, $(uname -m), $(date -u '+%Y-%m-%d %H:%M UTC')" >&2
status=0
"$program" --markdown scans/quality/page-quality.md --json scans/quality/page-quality.json \
    "$@" || status=$?
echo "page-quality.sh: the table is in scans/quality/page-quality.md and .json" >&2
exit "$status"
