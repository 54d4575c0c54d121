# shellcheck shell=bash
# Sourced by the scripts that scan from the simulated scanner (scan.sh, page-demo.sh): builds
# the driver set, the host program and the simulated scanner in build/release and installs the
# driver set into the scans' own Windows machine (build/release/machine), so that a scan never
# touches the user's machine. The steps are quiet: their output shows only when one fails.
# Sets TOVEX_ROOT (exported) and `bin`, the folder of the built programs; defines `quietly`.
# The caller sets `script`, its name for the messages.

# Runs a step with its output kept in a log, shown only when the step fails.
driver_set_log="$(mktemp)"
quietly() {
    if ! "$@" >"$driver_set_log" 2>&1; then
        cat "$driver_set_log" >&2
        echo "${script:?}: failed: $*" >&2
        exit 1
    fi
}

echo "Building the driver set (build/release) ..." >&2
quietly cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
quietly cmake --build build/release -j "$(nproc)" --target tovexscan tovexinstall Tovex \
    QorVSTarsin KLDV3150Wrapper KLDV3150 ScannerDevice stidevices

# The install step lays the built driver set into the machine (again only what the build
# changed); tovexscan finds the driver there.
export TOVEX_ROOT="$PWD/build/release/machine"
bin="$PWD/build/release/bin"
mkdir -p "$TOVEX_ROOT"
quietly "$bin/tovexinstall"
