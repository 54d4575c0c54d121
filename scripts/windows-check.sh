#!/usr/bin/env bash
# The Windows check: builds the Windows targets with MinGW-w64 (cmake/mingw-w64.cmake, in
# build/mingw) and the Win32 comparison's cases for Linux (build/dev, or the folder given as
# TOVEX_LINUX_BUILD), runs the cases on the stand-in and under wine64, and compares them case by
# case. The cases where Wine itself departs from Windows (docs/platform/wine-departures.md) are
# left out of the comparison, exactly those. Exits non-zero on any other difference.
#
# The comparison holds the module cases of the run-time's ordinals (Wrex1.dll is built for
# them); with TOVEX_WINDOWS_TARGETS=all it builds every Windows target, and the comparison also
# holds those of the low-level driver (its ordinals and file version) and of the image-processing
# library (the same pixels on both). With TOVEX_WINDOWS_SCAN=1 it
# also builds the host program for both and scans the test scanner's duplex batch with each
# (tovexscan.exe under wine64), and the page files must be byte for byte the same; the image
# libraries of the Windows host program and the image-processing stand-in's Leptonica come from
# scripts/windows-libraries.sh, run first for the scan and for every target.
#
# Needs g++-mingw-w64-x86-64-posix, mingw-w64-x86-64-dev and wine64 (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

linux_build=${TOVEX_LINUX_BUILD:-build/dev}
windows_build=build/mingw
jobs=$(nproc)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tovex-windows-check.XXXXXX")
export WINEPREFIX="$scratch/wine"
cleanup() {
    WINEPREFIX="$scratch/wine" "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The Wine prefix is made while the builds run: Wine's first start takes a few seconds.
# Windows here have no screen: the null graphics driver, set before anything draws.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
(
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    "$wineserver" -w
) &
prefix=$!

# Builds `folder` and the targets `targets` (words, or none for everything); only what the
# compiler said is shown. A folder given CMake options after the targets is configured with them
# every time (a few seconds), so that an older folder takes them up; one given none only when new.
build() {
    local folder=$1 targets=$2
    shift 2
    local log="$folder/windows-check.log"
    mkdir -p "$folder"
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    if ! {
        if [ ! -f "$folder/CMakeCache.txt" ] || [ $# -gt 0 ]; then
            cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" "$@"
        fi
        # shellcheck disable=SC2086 # the targets are words
        cmake --build "$folder" -j "$jobs" $targets
    } >"$log" 2>&1; then
        grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
        echo "windows-check.sh: the build in $folder failed (its whole log: $log)" >&2
        exit 1
    fi
    grep -v -e '^\[[0-9]*/[0-9]*\] ' -e '^-- ' -e '^ninja: no work to do' "$log" || true
}

scan=${TOVEX_WINDOWS_SCAN:-}
windows_targets="--target win32cases Wrex1"
linux_targets="--target win32cases Wrex1"
# The module cases need our libraries beside the cases' program.
case_filter=(-modules.low_level_driver -modules.virtual_scanner -modules.file_version
    -modules.image_library)
if [ "${TOVEX_WINDOWS_TARGETS:-}" = all ]; then
    windows_targets=""
    linux_targets="--target win32cases Wrex1 KLDV3150 QorVSTarsin qorip"
    case_filter=()
fi
if [ -n "$scan" ] || [ "${TOVEX_WINDOWS_TARGETS:-}" = all ]; then
    # Configuring the Windows build below finds them (also in a folder configured before): the
    # host program's image libraries and the image-processing stand-in's Leptonica.
    TOVEX_JOBS=$jobs bash scripts/windows-libraries.sh
fi
if [ -n "$scan" ]; then
    [ -n "$windows_targets" ] && windows_targets="$windows_targets tovexscan"
    linux_targets="$linux_targets tovexscan"
fi
echo "Building the Windows targets ($windows_build) ..."
# The Windows build is for this check: its files compiled in batches (TOVEX_UNITY) with one
# precompiled header of <windows.h> (TOVEX_WINDOWS_PCH), without optimisation or debug
# information: about a tenth of what one file at a time with debug information costs
# (docs/platform/windows-build.md).
build "$windows_build" "$windows_targets" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DTOVEX_UNITY=ON -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0
build "$linux_build" "$linux_targets"

# The stand-in's cases on a machine root and runtime folder of their own.
mkdir -p "$scratch/root" "$scratch/runtime"
chmod 700 "$scratch/runtime"
TOVEX_ROOT="$scratch/root" TOVEX_RUNTIME_DIR="$scratch/runtime" \
    timeout 60 "$linux_build/bin/win32cases" "${case_filter[@]}" >"$scratch/stand-in.txt"
wait "$prefix"
timeout 60 "$wine" "$windows_build/bin/win32cases.exe" "${case_filter[@]}" 2>/dev/null |
    tr -d '\r' >"$scratch/wine.txt"

# The cases Wine answers differently from Windows: the names in the departures list's table.
sed -n 's/^| `\([a-z0-9_.]*\)` |.*/\1/p' docs/platform/wine-departures.md | sort -u >"$scratch/departures.txt"

awk -v departures="$scratch/departures.txt" '
    BEGIN { while ((getline name < departures) > 0) skipped[name] = 1 }
    FNR == NR { split($0, part, ": "); stand[part[1]] = substr($0, length(part[1]) + 3); next }
    {
        split($0, part, ": "); name = part[1]; answer = substr($0, length(name) + 3)
        seen[name] = 1
        if (name in skipped) { left++; next }
        if (!(name in stand)) { printf "  %-40s missing on the stand-in\n", name; differ++; next }
        if (stand[name] == answer) { same++; next }
        printf "  %-40s differs\n    stand-in: %s\n    Wine:     %s\n", name, stand[name], answer
        differ++
    }
    END {
        for (name in stand) if (!(name in seen)) { printf "  %-40s missing under Wine\n", name; differ++ }
        printf "Win32 comparison: %d cases the same, %d different, %d left out (docs/platform/wine-departures.md)\n",
               same, differ, left
        # No case compared proves nothing: the cases did not run on one side or the other.
        if (same == 0) { print "windows-check.sh: no Win32 case was compared" > "/dev/stderr"; exit 1 }
        exit differ > 0
    }' "$scratch/stand-in.txt" "$scratch/wine.txt"

[ -n "$scan" ] || exit 0

# The host program on both: the test scanner's duplex batch through ZirAdar, one TIFF file a
# page, each into a folder of its own; the driver and the run-time beside the program.
scan_arguments=(--driver TestScanner.pxn --model TestScanner --source duplex scan)
mkdir -p "$scratch/scan-root" "$scratch/scan-runtime" "$scratch/linux-pages" "$scratch/wine-pages"
chmod 700 "$scratch/scan-runtime"
linux_program=$(realpath "$linux_build/bin/tovexscan")
windows_program=$(realpath "$windows_build/bin/tovexscan.exe")
(cd "$scratch/linux-pages" && TOVEX_ROOT="$scratch/scan-root" \
    TOVEX_RUNTIME_DIR="$scratch/scan-runtime" timeout 120 "$linux_program" "${scan_arguments[@]}") \
    >"$scratch/linux-scan.txt" 2>&1 || {
    cat "$scratch/linux-scan.txt" >&2
    echo "windows-check.sh: the Linux scan failed" >&2
    exit 1
}
# Twice under Wine: the first names new files without replacing any (MoveFileEx), the second
# puts its pages in place of the first's with --overwrite, which Windows' C library rename would
# refuse.
for run in first second; do
    overwrite=()
    [ "$run" = second ] && overwrite=(--overwrite)
    (cd "$scratch/wine-pages" &&
        timeout 120 "$wine" "$windows_program" "${overwrite[@]}" "${scan_arguments[@]}") \
        >"$scratch/wine-scan.txt" 2>&1 || {
        tr -d '\r' <"$scratch/wine-scan.txt" >&2
        echo "windows-check.sh: the $run scan under Wine failed" >&2
        exit 1
    }
done
scan_differ=0
pages=0
for page in "$scratch"/linux-pages/*; do
    name=$(basename "$page")
    pages=$((pages + 1))
    if ! cmp -s "$page" "$scratch/wine-pages/$name"; then
        echo "  $name differs (or is missing under Wine)"
        scan_differ=1
    fi
done
for page in "$scratch"/wine-pages/*; do
    [ -e "$scratch/linux-pages/$(basename "$page")" ] || {
        echo "  $(basename "$page") only under Wine"
        scan_differ=1
    }
done
[ "$pages" -gt 0 ] || { echo "windows-check.sh: the Linux scan wrote no page" >&2; exit 1; }
wine_pages=$(find "$scratch/wine-pages" -mindepth 1 -maxdepth 1 | wc -l)
[ "$wine_pages" -gt 0 ] || { echo "windows-check.sh: the scan under Wine wrote no page" >&2; exit 1; }
if [ "$scan_differ" -ne 0 ]; then
    echo "Host program: the page files differ" >&2
    exit 1
fi
echo "Host program: the duplex batch gives $pages page files, byte for byte the same under Wine"
