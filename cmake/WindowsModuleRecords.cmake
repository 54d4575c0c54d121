# The Windows build's ordinals and file versions. A library of ours states them once, in its
# source: its ordinal table (TovexOrdinalTable, tovex/modules.h) and its version record
# (TovexVersionInfo = TovexFileVersion(...), tovex/versioninfo.h), which the stand-in reads on
# Linux. Windows reads a PE file's export table and its VERSIONINFO resource instead: for every
# shared library of the build whose source defines either, configuring writes a module-definition
# file and a resource script from that source (cmake/WriteModuleRecords.cmake; again whenever the
# source changes) and the library links them in. After each link, the target <library>_exports
# (built with everything) compares the library's export table with its module-definition file
# (cmake/CheckModuleExports.cmake).

# The targets defined in `directory` and below it.
function(tovex_collect_targets directory result)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory ${subdirectories})
        tovex_collect_targets(${subdirectory} more)
        list(APPEND targets ${more})
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()

# The headers `source` includes by quoted name, found in the source tree by that name.
function(tovex_included_headers source result)
    file(STRINGS ${source} includes REGEX "^#include \"")
    set(headers "")
    foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" name "${line}")
        file(GLOB_RECURSE found ${PROJECT_SOURCE_DIR}/*/${name})
        list(FILTER found EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/build")
        list(APPEND headers ${found})
    endforeach()
    set(${result} ${headers} PARENT_SCOPE)
endfunction()

function(tovex_add_windows_module_records)
    tovex_collect_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "SHARED_LIBRARY" AND NOT type STREQUAL "MODULE_LIBRARY")
            continue()
        endif()
        get_target_property(sourceDirectory ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            if(NOT source MATCHES "\\.cpp$")
                continue()
            endif()
            if(NOT IS_ABSOLUTE ${source})
                set(source ${sourceDirectory}/${source})
            endif()
            file(READ ${source} text)
            set(def "")
            set(rc "")
            set(outputs "")
            set(records ${CMAKE_CURRENT_BINARY_DIR}/module-records/${target})
            if(text MATCHES "TovexOrdinalTable\\[\\][ \t\r\n]*=")
                set(def ${records}/${target}.def)
                list(APPEND outputs ${def})
            endif()
            if(text MATCHES "TovexVersionInfo[ \t\r\n]*=")
                set(rc ${records}/${target}.rc)
                list(APPEND outputs ${rc})
            endif()
            if(NOT outputs)
                continue()
            endif()
            tovex_included_headers(${source} headers)
            # Written while configuring, and again whenever the source or a header changes.
            execute_process(
                COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} "-DHEADERS=${headers}" -DDEF=${def}
                        -DRC=${rc} -P ${PROJECT_SOURCE_DIR}/cmake/WriteModuleRecords.cmake
                RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR "The ordinals and version of ${target} could not be read")
            endif()
            set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                ${source} ${headers} ${PROJECT_SOURCE_DIR}/cmake/WriteModuleRecords.cmake)
            target_sources(${target} PRIVATE ${outputs})
            if(def)
                # After each link: no export outside the ordinal table but the recorded ones. A
                # target of its own (the library's directory alone may add steps to the library),
                # built with everything.
                set(stamp ${records}/${target}.exports-checked)
                add_custom_command(OUTPUT ${stamp}
                    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DDEF=${def}
                            -DOBJDUMP=${CMAKE_OBJDUMP}
                            -P ${PROJECT_SOURCE_DIR}/cmake/CheckModuleExports.cmake
                    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                    DEPENDS ${target} ${def} ${PROJECT_SOURCE_DIR}/cmake/CheckModuleExports.cmake
                    VERBATIM)
                add_custom_target(${target}_exports ALL DEPENDS ${stamp})
            endif()
        endforeach()
    endforeach()
endfunction()
