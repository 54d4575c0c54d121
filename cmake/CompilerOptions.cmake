# The one place for compiler options. Every target links tovex_options.
add_library(tovex_options INTERFACE)
target_compile_options(tovex_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
target_compile_definitions(tovex_options INTERFACE _FILE_OFFSET_BITS=64)
# lld: in the address build it links the sixty programs and libraries in about a third of the
# default linker's time. (A Windows build brings its own linker.)
if(NOT WIN32)
    target_link_options(tovex_options INTERFACE -fuse-ld=lld)
endif()
# A Windows object file holds at most 32,767 sections; the driver class's file, which holds
# every setting's behaviour, is past that in MinGW's debug build: the big-object format lifts
# the limit.
if(MINGW)
    target_compile_options(tovex_options INTERFACE -Wa,-mbig-obj)
endif()
# GCC 12's optimiser reports std::string concatenations in the standard library's own headers as
# overlapping copies (-Wrestrict) where none can be; the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(tovex_options INTERFACE -Wno-restrict)
endif()
# The Win32 declarations nest anonymous structures in unions, as the system's own do; clang's
# pedantic mode names each one.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(tovex_options INTERFACE -Wno-nested-anon-types)
endif()

if(TOVEX_FUZZ)
    # libFuzzer comes with clang only. The libraries carry the fuzzer's coverage hooks and the
    # address and undefined-behaviour checks; the fuzz targets add the fuzzer's own main
    # (tests/fuzz/CMakeLists.txt).
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TOVEX_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    if(NOT TOVEX_SANITIZE STREQUAL "" AND NOT TOVEX_SANITIZE STREQUAL "address")
        message(FATAL_ERROR "TOVEX_FUZZ goes with the address build only (or none)")
    endif()
    set(tovex_sanitize_flags -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    if(TOVEX_SANITIZE STREQUAL "")
        set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g")
        set(CMAKE_C_FLAGS_DEBUG "-O1 -g")
    endif()
elseif(TOVEX_SANITIZE STREQUAL "address")
    set(tovex_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(TOVEX_SANITIZE STREQUAL "thread")
    set(tovex_sanitize_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT TOVEX_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TOVEX_SANITIZE must be '', 'address' or 'thread'")
endif()
if(tovex_sanitize_flags)
    target_compile_options(tovex_options INTERFACE ${tovex_sanitize_flags})
    target_link_options(tovex_options INTERFACE ${tovex_sanitize_flags})
    # Sanitizer builds are for running the tests: -O1 runs them several times faster than -O0
    # and keeps stack traces exact; line tables (-g1) are all the reports need and halve the
    # objects the linker has to read.
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
        set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g1")
        set(CMAKE_C_FLAGS_DEBUG "-O1 -g1")
        # The test programs' own code gains nothing from the optimiser and is most of what is
        # compiled: it stays at -O0, and without line tables, which cost it a fifth of its
        # compile time (see tovex_add_test). A report still names the test's functions, gives
        # the lines of the libraries' frames, and the undefined-behaviour checks carry their
        # own source lines; a test's own assertions give theirs.
        set(tovex_test_optimisation -O0 -g0)
    endif()
    # The undefined-behaviour check of dynamic types (vptr) checks every member access through a
    # polymorphic class: at -O0, in the test programs' fixtures and assertions, it is close to
    # half of what their files cost to compile. What it would guard there is the tests' own code
    # and what they inline from the libraries' headers; the libraries' own files keep it, and
    # the test programs keep every other check.
    if("${tovex_sanitize_flags}" MATCHES "undefined")
        list(APPEND tovex_test_optimisation -fno-sanitize=vptr)
    endif()
    # With the sanitizers' instrumentation GCC 12 reports members of the standard library's own
    # std::function and std::regex as maybe uninitialised; the warning says nothing about our code.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(tovex_options INTERFACE -Wno-maybe-uninitialized)
    endif()
    # Clang checks the lock annotations (base/ThreadSafety.h): a guarded field touched without
    # its lock, or a lock left held, fails the sanitizer builds.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(tovex_options INTERFACE -Wthread-safety -Werror=thread-safety)
    endif()
endif()

# Shared libraries keep their own symbols to themselves unless exported.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# tovex_add_test(NAME [THREADED] [SHARDS n] SOURCES ... [ONE_THREAD regex ...] [LIBS ...]): one
# GoogleTest binary with the shared test support (tests/support), registered with CTest as n
# shards (GoogleTest's own sharding: every case runs in exactly one shard), so that a suite starts
# a handful of processes instead of one per case while CTest still spreads the work over the
# cores. THREADED suites (CTest label "threaded") also run in the ThreadSanitizer build, which
# builds nothing else; the
# sources matching a ONE_THREAD pattern hold cases whose code runs on the test's own thread only,
# and are left out of that build, since ThreadSanitizer has nothing to find in them. The test
# binaries share one precompiled header of what every suite includes.
set(TOVEX_TEST_SHARDS 4 CACHE STRING "Default number of CTest shards per test binary")
function(tovex_add_test name)
    cmake_parse_arguments(arg "THREADED" "SHARDS" "SOURCES;ONE_THREAD;LIBS" ${ARGN})
    if(TOVEX_SANITIZE STREQUAL "thread")
        if(NOT arg_THREADED)
            return()
        endif()
        foreach(pattern IN LISTS arg_ONE_THREAD)
            list(FILTER arg_SOURCES EXCLUDE REGEX "${pattern}")
        endforeach()
    endif()
    if(NOT arg_SHARDS)
        set(arg_SHARDS ${TOVEX_TEST_SHARDS})
    endif()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE tovex_options GTest::gtest GTest::gtest_main
        tovex_test_support ${arg_LIBS})
    target_compile_options(${name} PRIVATE ${tovex_test_optimisation})
    if(TOVEX_FUZZ)
        # The fuzzer's coverage hooks serve the libraries the fuzz targets drive; in the test
        # programs' own code they would only slow the compiler and the tests down.
        target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <string> <vector> <memory>
        <functional> <map>)
    math(EXPR last "${arg_SHARDS} - 1")
    foreach(shard RANGE ${last})
        # Each shard leaves its counts in test-results/ for the test command's summary.
        add_test(NAME ${name}/${shard} COMMAND ${name} --gtest_brief=1
            --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${name}.${shard}.xml)
        set_tests_properties(${name}/${shard} PROPERTIES TIMEOUT 300
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${shard}")
        # The ThreadSanitizer run chooses its suites by this label.
        if(arg_THREADED)
            set_property(TEST ${name}/${shard} APPEND PROPERTY LABELS threaded)
        endif()
    endforeach()
    # Every suite the build declares, for the test command to check against what it ran.
    set_property(GLOBAL APPEND PROPERTY TOVEX_DECLARED_TESTS ${name})
    if(arg_THREADED)
        set_property(GLOBAL APPEND PROPERTY TOVEX_THREADED_TESTS ${name})
    endif()
endfunction()

# tovex_precompile_library_headers(target...): the named libraries compile the standard headers
# most of their files include once, as a precompiled header; in the clang address build parsing
# them is about a third of what a file costs. Only with clang: GCC 12 loses the standard
# headers' system-header standing in code it inlines from a precompiled header, and then
# reports its known -Warray-bounds false positive in std::string concatenations. Since the
# precompiled header comes before a file's own includes, a file that forgets one of these
# compiles in the clang builds; the style check compiles every header on its own, and the plain
# GCC build compiles every file without it, and those show it. Left off with a compiler
# launcher such as ccache, which caches nothing built with a precompiled header unless told to
# be sloppy about it.
set(tovex_library_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(tovex_library_pch_default ON)
endif()
option(TOVEX_PRECOMPILE_LIBRARY_HEADERS "Precompile the standard headers of the largest libraries"
    ${tovex_library_pch_default})

function(tovex_precompile_library_headers)
    if(NOT TOVEX_PRECOMPILE_LIBRARY_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    foreach(target IN LISTS ARGN)
        target_precompile_headers(${target} PRIVATE <algorithm> <array> <atomic> <cstdint>
            <cstdio> <cstring> <functional> <map> <memory> <mutex> <optional> <span> <string>
            <string_view> <vector>)
        # A file with options of its own (another optimisation level) cannot use the header
        # precompiled with the target's.
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            get_property(options SOURCE ${source} TARGET_DIRECTORY ${target}
                PROPERTY COMPILE_OPTIONS)
            if(options)
                set_property(SOURCE ${source} TARGET_DIRECTORY ${target}
                    PROPERTY SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endforeach()
    endforeach()
endfunction()
