# The Windows build (cmake/mingw-w64.cmake): which folders build for Windows, and how the
# stand-in's place is taken by Windows itself. See docs/platform/windows-build.md.

# The folders whose code reaches Windows only through the Win32 surface (installer: only the
# look-up of an installation; apps: vstool, and tovexscan and GlyphbitsPicture where the image
# libraries are; glyphbits: its pictures as bitmap resources of its file). The simulated scanner
# stays Linux-only (the stand-in's device and clock hooks).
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

# GNU ar writes an archive's symbol index as it makes the archive, so a ranlib after it only
# reads every member a second time. For the driver library, whose largest object holds tens of
# thousands of COMDAT sections, that second reading costs as much as the archive itself.
set(CMAKE_C_ARCHIVE_FINISH "")
set(CMAKE_CXX_ARCHIVE_FINISH "")

# Ordinals and file versions as Windows reads them, from the libraries' own tables
# (cmake/WindowsModuleRecords.cmake; called once every folder has its targets).
enable_language(RC)
include(WindowsModuleRecords)

# tovex_precompile_windows_headers(): every C++ target of the Windows build compiles with one
# precompiled header of <windows.h> and the standard headers most files include, made once
# (TOVEX_WINDOWS_PCH): parsing them is most of what a file costs with MinGW-w64, and the check's
# batched build (scripts/windows-check.sh) costs half as much with it. GCC 12 reports its
# -Warray-bounds false positive in std::string through a precompiled header only when optimising
# (cmake/CompilerOptions.cmake): an optimised Windows build turns this off. Called once every
# folder has its targets.
option(TOVEX_WINDOWS_PCH "Precompile <windows.h> and the standard headers once for every target" ON)
function(tovex_precompile_windows_headers)
    if(NOT TOVEX_WINDOWS_PCH)
        return()
    endif()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/windows-pch/windows-pch.cpp)
    file(WRITE ${source}.new "// The precompiled header's own target.\n")
    file(COPY_FILE ${source}.new ${source} ONLY_IF_DIFFERENT)
    file(REMOVE ${source}.new)
    add_library(tovex_windows_pch STATIC ${source})
    target_link_libraries(tovex_windows_pch PRIVATE tovex_options)
    target_precompile_headers(tovex_windows_pch PRIVATE <windows.h> <algorithm> <array> <atomic>
        <cstdint> <cstdio> <cstring> <functional> <map> <memory> <mutex> <optional> <span>
        <string> <string_view> <vector>)
    tovex_collect_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(target STREQUAL tovex_windows_pch OR NOT type MATCHES
                "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        target_precompile_headers(${target} REUSE_FROM tovex_windows_pch)
    endforeach()
endfunction()
