#!/usr/bin/env bash
# The image libraries of the host program for its Windows build: libjpeg-turbo, libpng and libtiff
# as static MinGW-w64 libraries, built from Debian's own sources of the versions the Linux build
# uses (Debian packages them for Linux only; zlib comes as libz-mingw-w64-dev). apt fetches the
# sources with a source list of its own, in the folder below, so that the machine's apt set-up
# stays as it is. Installs into build/mingw-libraries/prefix, which cmake/mingw-w64.cmake
# searches; a second run with the libraries in place does nothing.
#
#     bash scripts/windows-libraries.sh
set -euo pipefail
cd "$(dirname "$0")/.."

folder=$PWD/build/mingw-libraries
prefix=$folder/prefix
jobs=${TOVEX_JOBS:-4}
[ -f "$prefix/done" ] && exit 0

mkdir -p "$folder/apt/lists/partial" "$folder/apt/cache" "$folder/apt/sources" "$folder/sources"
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

echo "Fetching the sources of libjpeg-turbo, libpng and libtiff ..."
run apt-get "${apt_options[@]}" update
(cd "$folder/sources" && run apt-get "${apt_options[@]}" source --download-only \
    libjpeg-turbo libpng1.6 tiff)

# Unpacks the upstream tarball of `package` and prints the folder it made.
unpack() {
    local tarball
    tarball=$(ls "$folder/sources/$1"_*.orig.tar.*)
    local into=$folder/sources/$1
    rm -rf "$into" && mkdir -p "$into"
    tar -xf "$tarball" -C "$into" --strip-components=1
    echo "$into"
}

# Configures, builds and installs the CMake project in `source` as static libraries.
build() {
    local source=$1
    shift
    local into=$source/build
    run cmake -S "$source" -B "$into" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
    run cmake --build "$into" -j "$jobs"
    run cmake --install "$into"
}

echo "Building them with MinGW-w64 ($prefix) ..."
build "$(unpack libjpeg-turbo)" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
build "$(unpack libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF
build "$(unpack tiff)" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dcxx=OFF -Djpeg=ON -Dzlib=ON -Dlibdeflate=OFF -Dzstd=OFF -Dwebp=OFF -Dlzma=OFF -Djbig=OFF \
    -Dlerc=OFF -Dpixarlog=OFF
touch "$prefix/done"
