#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
# Safe to run again: with everything present it does nothing and prints nothing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    libjpeg62-turbo-dev libpng-dev libtiff-dev libfreetype-dev fonts-dejavu-core
    # The document-image algorithms behind the image stand-ins (qorip.dll and the maker's image
    # libraries, standins/).
    libleptonica-dev
    # The test command's address build and the fuzz targets: libFuzzer and its sanitizer
    # run-times come with clang only.
    clang libclang-rt-14-dev
    # The linker of every build: much quicker than the default one.
    lld
    # The Windows check (scripts/windows-check.sh): the same source built against Windows' own
    # headers with MinGW-w64, its Win32 cases run under Wine. Its windres also compiles the
    # modules' resource scripts in the Linux build (cmake/Resources.cmake).
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64
    # The host program's Windows build (TOVEX_WINDOWS_SCAN=1): zlib for its image libraries.
    libz-mingw-w64-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
