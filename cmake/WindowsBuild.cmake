# The Windows build (cmake/mingw-w64.cmake): which folders build for Windows, and how the
# stand-in's place is taken by Windows itself. See docs/platform/windows-build.md.

# The folders whose code reaches Windows only through the Win32 surface. The others stay
# Linux-only: the simulated scanner and its device road, the install step (the machine root),
# the host program (it asks the install step where the driver is).
set(TOVEX_WINDOWS_FOLDERS base platform standins classlib framework testdriver driver protocol lld)

# The Linux suites need the stand-in's hooks throughout; the Windows build has suites of its own
# (tests/windows).
set(TOVEX_BUILD_TESTS OFF CACHE BOOL "Build the GoogleTest suites" FORCE)

# The stand-in defines no min and max macros; neither may Windows' headers, or std::min breaks.
target_compile_definitions(tovex_options INTERFACE NOMINMAX)
# COM interfaces have no virtual destructor (their layout is the binary interface); Windows'
# IUnknown declares none, so every interface of ours derived from it would be named.
target_compile_options(tovex_options INTERFACE -Wno-non-virtual-dtor)
# Windows' LONG and DWORD are long and unsigned long, the stand-in's int and unsigned int (both
# 32 bits): the log texts print them with %d and %u, which prints the same on both, but which
# GCC's format check names on Windows. Left off here until each such argument is cast where it
# is printed (docs/platform/windows-build.md).
target_compile_options(tovex_options INTERFACE -Wno-format)
