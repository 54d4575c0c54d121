# Run after a Windows library links: every name its export table holds must be one its
# module-definition file (written from its ordinal table, cmake/WriteModuleRecords.cmake) names,
# or one of the recorded exports outside the table. An export the table does not hold (a
# function marked for export that the table forgot) fails the build.
#
#   cmake -DMODULE=<library.dll> -DDEF=<library.def> -DOBJDUMP=<objdump> -P CheckModuleExports.cmake

cmake_minimum_required(VERSION 3.25)

# The exports outside every ordinal table: the load entry, the tables themselves, the version
# record, and the low-level driver's heat-run state for its tool and tests.
set(recorded DllMain TovexOrdinalTable TovexVersionInfo TovexHeatRunState)

foreach(variable MODULE DEF OBJDUMP)
    if(NOT ${variable})
        message(FATAL_ERROR "CheckModuleExports: ${variable} is not given")
    endif()
endforeach()

file(STRINGS "${DEF}" definitions REGEX "^[ \t]+[A-Za-z0-9_]+[ \t]+@")
set(allowed ${recorded})
foreach(line ${definitions})
    string(REGEX MATCH "^[ \t]+([A-Za-z0-9_]+)" _ "${line}")
    list(APPEND allowed ${CMAKE_MATCH_1})
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "CheckModuleExports: ${OBJDUMP} could not read ${MODULE}")
endif()
string(REPLACE ";" "\\;" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(inTable FALSE)
set(unexpected "")
foreach(line IN LISTS lines)
    if(line MATCHES "\\[Ordinal/Name Pointer\\] Table")
        set(inTable TRUE)
        continue()
    endif()
    if(NOT inTable)
        continue()
    endif()
    # "\t[   3] Name", or with newer binutils "\t[   3] +base[   4] 0004 Name": the name is last.
    if(line MATCHES "^[ \t]*\\[ *[0-9]+\\].*[ \t]([A-Za-z_][A-Za-z0-9_@?$]*)[ \t]*$")
        set(name ${CMAKE_MATCH_1})
        if(NOT name IN_LIST allowed)
            list(APPEND unexpected ${name})
        endif()
    elseif(line MATCHES "^[ \t]*$")
        set(inTable FALSE)
    endif()
endforeach()
if(unexpected)
    list(JOIN unexpected ", " names)
    message(FATAL_ERROR "${MODULE} exports ${names}, which its ordinal table does not hold "
                        "(${DEF}); add them to the table or stop exporting them")
endif()
