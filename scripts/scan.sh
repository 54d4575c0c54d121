#!/usr/bin/env bash
# The main job: builds the driver set and the host program, installs the driver set into the
# scan's own Windows machine (build/release/machine), then scans a batch into image files in
# scans/. Options are passed to tovexscan ahead of its scan command, e.g. --source feeder,
# --mode colour, --format png (see "tovexscan --help").
#
# Until the driver's device road is built, the batch comes from the driver's test scanner: three
# sheets of a generated chart, both sides.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target tovexscan tovexinstall

# The scan's own Windows machine, so that the job never touches the user's. The install step
# lays the built driver set into it (again only what the build changed), and tovexscan finds
# the driver there.
export TOVEX_ROOT="$PWD/build/release/machine"
program="$PWD/build/release/bin/tovexscan"
mkdir -p "$TOVEX_ROOT" scans
build/release/bin/tovexinstall
rm -f scans/page-*
cd scans
"$program" --model TestScanner --source duplex "$@" scan
echo "The pages are in $PWD." >&2
