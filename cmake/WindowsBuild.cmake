# The Windows build (cmake/mingw-w64.cmake): which folders build for Windows, and how the
# stand-in's place is taken by Windows itself. See docs/platform/windows-build.md.

# The folders whose code reaches Windows only through the Win32 surface (installer: only the
# look-up of an installation; apps: only tovexscan; glyphbits: its pictures as bitmap resources
# of its file). The simulated scanner stays Linux-only (the stand-in's device and clock hooks).
# Which of our own hooks have a Windows form is decided in platform/CMakeLists.txt
# (docs/platform/windows-build.md).
set(TOVEX_WINDOWS_FOLDERS base platform standins installer classlib framework testdriver driver
    protocol lld LLDWrapper QorVScan Vellmon stiplugins glyphbits apps)

# The Linux suites need the stand-in's hooks throughout; the Windows build has suites of its own
# (tests/windows).
set(TOVEX_BUILD_TESTS OFF CACHE BOOL "Build the GoogleTest suites" FORCE)

# The stand-in defines no min and max macros; neither may Windows' headers, or std::min breaks.
target_compile_definitions(tovex_options INTERFACE NOMINMAX)
# COM interfaces have no virtual destructor (their layout is the binary interface); Windows'
# IUnknown declares none, so every interface of ours derived from it would be named.
target_compile_options(tovex_options INTERFACE -Wno-non-virtual-dtor)

# Ordinals and file versions as Windows reads them, from the libraries' own tables
# (cmake/WindowsModuleRecords.cmake; called once every folder has its targets).
enable_language(RC)
include(WindowsModuleRecords)
