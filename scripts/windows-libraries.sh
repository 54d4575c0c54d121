#!/usr/bin/env bash
# The image libraries of the host program for its Windows build: libjpeg-turbo, libpng and libtiff
# as static MinGW-w64 libraries, built from Debian's own sources of the versions the Linux build
# uses (Debian packages them for Linux only; zlib comes as libz-mingw-w64-dev); and Leptonica,
# the imaging library of the image-processing stand-in, the same way. apt fetches the
# sources with a source list of its own, in the folder below, so that the machine's apt set-up
# stays as it is. The source packages are fetched once per version into the user's cache folder
# (${XDG_CACHE_HOME:-~/.cache}/tovex/debian-sources), outside any build tree, so that later
# clones on the machine reuse them; a failed fetch is tried once more, then the script fails
# naming the package. Installs into build/mingw-libraries/prefix, which cmake/mingw-w64.cmake
# searches; a second run with the libraries in place does nothing. The built libraries are kept
# in the user's cache folder as well (${XDG_CACHE_HOME:-~/.cache}/tovex/mingw-libraries), under a
# key of the versions, the compiler and the build steps (this script and the tool-chain file):
# a later clone on the machine copies them from there instead of building them again, and any
# change to one of those builds them anew.
#
# Only what the host program uses is built, without optimisation or debug information (the test
# command builds them from clean each time): the libraries themselves, no programs, tests or
# documents; libjpeg without arithmetic coding; libtiff with the codecs the host program writes
# (none, CCITT group 4, JPEG) and no others; Leptonica without any image-file reader or writer
# (the stand-in hands it images in memory), its library alone. Each of the two sets is built once
# and marked done on its own, so a folder made before Leptonica was added only builds that.
#
#     bash scripts/windows-libraries.sh
set -euo pipefail
cd "$(dirname "$0")/.."

folder=$PWD/build/mingw-libraries
prefix=$folder/prefix
jobs=${TOVEX_JOBS:-4}
[ -f "$prefix/done" ] && [ -f "$prefix/done-leptonica" ] && exit 0

cache=${XDG_CACHE_HOME:-$HOME/.cache}/tovex/debian-sources
built_cache=${XDG_CACHE_HOME:-$HOME/.cache}/tovex/mingw-libraries
mkdir -p "$folder/apt/lists/partial" "$folder/apt/cache" "$folder/apt/sources" "$folder/sources" \
    "$cache" "$built_cache"
cat >"$folder/apt/sources/debian.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$folder/apt/sources"
    -o "Dir::State::Lists=$folder/apt/lists" -o "Dir::Cache=$folder/apt/cache"
    -o APT::Sandbox::User=root)
log=$folder/build.log
: >"$log"
run() {
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "windows-libraries.sh: failed: $* (the whole log: $log)" >&2
        exit 1
    fi
}

# The source package and upstream version of each library the Linux build uses ("tiff 4.5.0"):
# only the upstream tarball is built, so the Debian revision does not matter.
declare -A versions
while read -r package version; do
    version=${version#*:}
    versions[$package]=${version%-*}
done < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' libjpeg62-turbo-dev libpng-dev \
    libtiff-dev libleptonica-dev)
for package in libjpeg-turbo libpng1.6 tiff leptonlib; do
    [ -n "${versions[$package]:-}" ] || {
        echo "windows-libraries.sh: no version of $package is installed for Linux" >&2
        exit 1
    }
done

# The cache folder of `package`'s source at the Linux build's upstream version.
cached() { echo "$cache/$1_${versions[$1]}"; }

# The libraries built before with the same versions, compiler and steps: copied, not built.
key=$({
    for package in libjpeg-turbo libpng1.6 tiff leptonlib; do echo "$package ${versions[$package]}"; done
    x86_64-w64-mingw32-gcc-posix --version | head -n 1
    cat scripts/windows-libraries.sh cmake/mingw-w64.cmake
} | sha256sum | cut -c1-16)
built=$built_cache/$key
if [ -f "$built/done" ] && [ -f "$built/done-leptonica" ]; then
    rm -rf "$prefix" && mkdir -p "$folder" && cp -a "$built" "$prefix"
    echo "The Windows image libraries: built before ($built)"
    exit 0
fi

# Fetches `package` into its cache folder unless it is there; one retry, then one line.
updated=0
fetch() {
    local package=$1 into
    into=$(cached "$package")
    [ -f "$into/complete" ] && return 0
    echo "Fetching the source of $package ${versions[$package]} ..."
    local attempt
    for attempt in 1 2; do
        if [ "$updated" = 0 ] && apt-get "${apt_options[@]}" update >>"$log" 2>&1; then
            updated=1
        fi
        rm -rf "$into.part" && mkdir -p "$into.part"
        if [ "$updated" = 1 ] && (cd "$into.part" &&
            apt-get "${apt_options[@]}" source --download-only "$package") >>"$log" 2>&1 &&
            compgen -G "$into.part/${package}_${versions[$package]}.orig.tar.*" >/dev/null; then
            touch "$into.part/complete"
            rm -rf "$into" && mv "$into.part" "$into"
            return 0
        fi
    done
    rm -rf "$into.part"
    echo "windows-libraries.sh: cannot fetch the Debian source package $package" \
        "${versions[$package]} (log: $log)" >&2
    exit 1
}
for package in libjpeg-turbo libpng1.6 tiff leptonlib; do fetch "$package"; done

# Unpacks the upstream tarball of `package` and prints the folder it made.
unpack() {
    local tarball
    tarball=$(ls "$(cached "$1")/$1"_*.orig.tar.*)
    local into=$folder/sources/$1
    rm -rf "$into" && mkdir -p "$into"
    tar -xf "$tarball" -C "$into" --strip-components=1
    echo "$into"
}

# Configures the CMake project in `source` for static libraries, without optimisation or debug
# information (a build type of no flags; libjpeg-turbo would choose Release for none), and builds
# the targets given after the options (`--` between), or all. libpng and libtiff include
# <windows.h> in every file: its core alone (WIN32_LEAN_AND_MEAN) halves what each file costs.
configure_and_build() {
    local source=$1
    shift
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    for target in "$@"; do targets+=(--target "$target"); done
    run cmake -S "$source" -B "$source/build" -G Ninja -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS=-DWIN32_LEAN_AND_MEAN \
        "${options[@]}"
    run cmake --build "$source/build" -j "$jobs" "${targets[@]}"
}

echo "Building them with MinGW-w64 ($prefix) ..."
if [ ! -f "$prefix/done" ]; then
    # libjpeg-turbo installs its programs with the library: the library and its four headers by hand.
    jpeg=$(unpack libjpeg-turbo)
    configure_and_build "$jpeg" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
        -DWITH_ARITH_ENC=OFF -DWITH_ARITH_DEC=OFF -- jpeg-static
    mkdir -p "$prefix/lib" "$prefix/include"
    cp "$jpeg/build/libjpeg.a" "$prefix/lib/"
    cp "$jpeg/jpeglib.h" "$jpeg/jerror.h" "$jpeg/jmorecfg.h" "$jpeg/build/jconfig.h" "$prefix/include/"
    png=$(unpack libpng1.6)
    configure_and_build "$png" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    run cmake --install "$png/build"
    tiff=$(unpack tiff)
    configure_and_build "$tiff" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
        -Dtiff-opengl=OFF -Dcxx=OFF -Djpeg=ON -Dold-jpeg=OFF -Djpeg12=OFF -Dzlib=OFF \
        -Dlibdeflate=OFF -Dpixarlog=OFF -Dzstd=OFF -Dwebp=OFF -Dlzma=OFF -Djbig=OFF -Dlerc=OFF \
        -Dpackbits=OFF -Dlzw=OFF -Dthunder=OFF -Dnext=OFF -Dlogluv=OFF -Dmdi=OFF
    run cmake --install "$tiff/build"
    touch "$prefix/done"
fi
# Leptonica: every image-file library it could find left out, so that it builds its stubs.
if [ ! -f "$prefix/done-leptonica" ]; then
    lept=$(unpack leptonlib)
    configure_and_build "$lept" -DSW_BUILD=OFF -DBUILD_PROG=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -- leptonica
    run cmake --install "$lept/build"
    touch "$prefix/done-leptonica"
fi

# Kept for later clones: copied whole under a temporary name, then renamed into place.
if [ ! -f "$built/done-leptonica" ]; then
    rm -rf "$built.part.$$" && cp -a "$prefix" "$built.part.$$"
    rm -rf "$built" && mv "$built.part.$$" "$built"
fi
