# tovex_add_resources(<target> <script.rc> [DEPENDS <file>...])
# A module's resources from one resource script, in both builds (docs/platform/process.md):
# the Windows build links the script's compiled resources into the module's file, as Windows
# reads them; the Linux build compiles the script with MinGW-w64's windres (`-O res`, with
# MinGW-w64's own headers for the constants) and turns the records into the source of the
# module's TovexResourceTable with restable (platform/tools/restable/). Both run again only
# when the script or a file named in DEPENDS (what the script includes) changes.
function(tovex_add_resources target script)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
    get_filename_component(script ${script} ABSOLUTE)
    if(WIN32)
        target_sources(${target} PRIVATE ${script})
        if(arg_DEPENDS)
            set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS ${arg_DEPENDS})
        endif()
        return()
    endif()
    find_program(TOVEX_WINDRES NAMES x86_64-w64-mingw32-windres REQUIRED)
    get_filename_component(script_folder ${script} DIRECTORY)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/resources/${target})
    set(compiled ${folder}/${target}.res)
    set(table ${folder}/${target}Resources.cpp)
    add_custom_command(OUTPUT ${compiled}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${TOVEX_WINDRES} -O res -I ${script_folder} -i ${script} -o ${compiled}
        DEPENDS ${script} ${arg_DEPENDS}
        COMMENT "Compiling the resources of ${target}"
        VERBATIM)
    add_custom_command(OUTPUT ${table}
        COMMAND tovex_restable ${compiled} ${table}
        DEPENDS ${compiled} tovex_restable
        COMMENT "Writing the resource table of ${target}"
        VERBATIM)
    # Its names are its own; compiled alone in batched builds all the same.
    set_source_files_properties(${table} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_sources(${target} PRIVATE ${table})
endfunction()
