# Script mode (cmake -P), run by the Windows build for each library of ours that carries an
# ordinal table or a file version (cmake/WindowsModuleRecords.cmake): reads them from the
# library's source, where the Linux build reads them too (tovex/modules.h, tovex/versioninfo.h),
# and writes what Windows reads instead.
#
#   SOURCE   the source file that defines TovexOrdinalTable and/or TovexVersionInfo
#   HEADERS  the headers it includes (;-separated): where a symbolic ordinal's number is found
#   DEF      the module-definition file to write (the ordinals), or empty
#   RC       the resource script to write (the VERSIONINFO resource), or empty
#
# An entry {Number, "Name"} exports Name under Number. A name that stands at more than one number
# is exported by name at its first and without a name at each further one, so that every number
# of the table leads to the same function and each name is exported once.

cmake_minimum_required(VERSION 3.25)

file(READ "${SOURCE}" text)

if(DEF)
    string(REGEX MATCH "TovexOrdinalTable\\[\\][ \t\r\n]*=[ \t\r\n]*{(.*)" tail "${text}")
    if(NOT tail)
        message(FATAL_ERROR "${SOURCE}: no TovexOrdinalTable")
    endif()
    string(FIND "${CMAKE_MATCH_1}" "};" end)
    string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${end} table)
    # The ordinal names' numbers: `constexpr WORD Name = 12;` in the included headers.
    set(constants "")
    foreach(header ${HEADERS})
        file(STRINGS "${header}" lines REGEX "constexpr WORD [A-Za-z0-9_]+ = [0-9]+")
        list(APPEND constants ${lines})
    endforeach()

    string(REGEX MATCHALL "{[ \t\r\n]*[A-Za-z0-9_:]+[ \t\r\n]*,[ \t\r\n]*\"[A-Za-z0-9_]+\"[ \t\r\n]*}"
           entries "${table}")
    string(REGEX MATCHALL "{" braces "${table}")
    list(LENGTH entries entryCount)
    list(LENGTH braces braceCount)
    # Every entry but the closing {0, nullptr} must have been read.
    math(EXPR expected "${braceCount} - 1")
    if(NOT entryCount EQUAL expected)
        message(FATAL_ERROR "${SOURCE}: read ${entryCount} of the ${expected} entries of "
                            "TovexOrdinalTable; write each as {number or constant, \"Name\"}")
    endif()

    set(lines "EXPORTS\n")
    set(named "")
    set(ordinals "")
    foreach(entry ${entries})
        string(REGEX MATCH "{[ \t\r\n]*([A-Za-z0-9_:]+)[ \t\r\n]*,[ \t\r\n]*\"([A-Za-z0-9_]+)\"" _
                           "${entry}")
        set(ordinal "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        if(NOT ordinal MATCHES "^[0-9]+$")
            string(REGEX REPLACE "^.*::" "" constant "${ordinal}")
            set(value "")
            foreach(line ${constants})
                if(line MATCHES "constexpr WORD ${constant} = ([0-9]+)")
                    set(value ${CMAKE_MATCH_1})
                endif()
            endforeach()
            if(value STREQUAL "")
                message(FATAL_ERROR "${SOURCE}: the ordinal ${ordinal} is defined in none of ${HEADERS}")
            endif()
            set(ordinal ${value})
        endif()
        if(ordinal LESS 1 OR ordinal GREATER 65535 OR ordinal IN_LIST ordinals)
            message(FATAL_ERROR "${SOURCE}: the ordinal ${ordinal} is out of range or given twice")
        endif()
        list(APPEND ordinals ${ordinal})
        if(name IN_LIST named)
            string(APPEND lines "    ${name}_${ordinal} = ${name} @${ordinal} NONAME\n")
        else()
            string(APPEND lines "    ${name} @${ordinal}\n")
            list(APPEND named ${name})
        endif()
    endforeach()
    file(WRITE "${DEF}.new" "${lines}")
    file(COPY_FILE "${DEF}.new" "${DEF}" ONLY_IF_DIFFERENT)
    file(REMOVE "${DEF}.new")
endif()

if(RC)
    set(number "[ \t]*([0-9]+)[ \t]*")
    if(NOT text MATCHES
           "TovexVersionInfo[ \t\r\n]*=[ \t\r\n]*TovexFileVersion\\(${number},${number},${number},${number},[ \t]*([A-Z_0-9]+)[ \t]*\\)")
        message(FATAL_ERROR "${SOURCE}: no TovexVersionInfo = TovexFileVersion(major, minor, "
                            "build, revision, type)")
    endif()
    set(version "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")
    # The same fixed record as TovexFileVersion (tovex/versioninfo.h), and no string tables.
    file(WRITE "${RC}.new" "#include <winver.h>
VS_VERSION_INFO VERSIONINFO
FILEVERSION ${version}
PRODUCTVERSION ${version}
FILEFLAGSMASK 0x3F
FILEFLAGS 0
FILEOS VOS__WINDOWS32
FILETYPE ${CMAKE_MATCH_5}
FILESUBTYPE 0
BEGIN
END
")
    file(COPY_FILE "${RC}.new" "${RC}" ONLY_IF_DIFFERENT)
    file(REMOVE "${RC}.new")
endif()
