# Cross-compiles the tree for 64-bit Windows with MinGW-w64 (the Debian packages
# g++-mingw-w64-x86-64-posix and mingw-w64-x86-64-dev): the code then sees the real Windows
# headers instead of the stand-in's (platform/include). Use it in a build folder of its own:
#
#     cmake -S . -B build/mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The programs run on Windows or under wine64 (scripts/windows-check.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX threading model: std::thread and std::mutex need it.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Windows' libraries, and the image libraries of the host program that Debian does not package
# for Windows (scripts/windows-libraries.sh builds them into the folder below).
set(TOVEX_MINGW_LIBRARIES ${CMAKE_CURRENT_LIST_DIR}/../build/mingw-libraries/prefix
    CACHE PATH "The MinGW-w64 image libraries of the host program")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TOVEX_MINGW_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own run-time (libgcc, libstdc++, winpthread) goes into each module, so that a
# program and its libraries need nothing beside them but Windows itself.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
