# Writes the resource script of a module's one-bit pictures for the Windows build: each picture
# of an art file as a bitmap resource (type 2, RT_BITMAP) under its number, its data the
# device-independent bitmap without its file header, as LoadBitmap and FindResource find it:
# the 40-byte header, the colours black (0) and white (1), the rows bottom first, each padded to
# four bytes; a '#' pixel is black (OneBitPictures.cmake writes each). The module's Linux
# registration packs the same bits the same way (tovex/one_bit_pictures.h).
#
# The art file: a line MACRO(number, name ... opens a picture, where number is a decimal number
# or a name #defined in NUMBERS; every "..." of '#' and '.' on the lines after it is one row, top
# row first; lines starting with // are comments. Without WIDTH every row of a picture is as wide
# as its first; with WIDTH each picture is WIDTH pixels wide, black right of its rows.
#
#     cmake -DART=Art.inc [-DNUMBERS=Numbers.h] [-DWIDTH=320] -DOUTPUT=Pictures.rc
#           -P WritePictureResources.cmake
foreach(variable ART OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "WritePictureResources.cmake: ${variable} is not given")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/OneBitPictures.cmake)

if(DEFINED NUMBERS AND NOT NUMBERS STREQUAL "")
    file(STRINGS "${NUMBERS}" defines REGEX "^#define [A-Z_]+ [0-9]+$")
    foreach(define IN LISTS defines)
        string(REGEX REPLACE "^#define ([A-Z_]+) ([0-9]+)$" "\\1;\\2" pair "${define}")
        list(GET pair 0 name)
        list(GET pair 1 number)
        set(number_of_${name} ${number})
    endforeach()
endif()

get_filename_component(art_name "${ART}" NAME)
set(script "// Written by WritePictureResources.cmake from ${art_name}; not edited by hand.\n")
set(number "")
set(name "")
set(rows "")
set(pictures 0)
# Closes the picture read so far: its entry into the script.
macro(close_picture)
    if(NOT name STREQUAL "")
        if(rows STREQUAL "")
            message(FATAL_ERROR "${ART}: ${name} has no rows")
        endif()
        list(GET rows 0 first)
        string(LENGTH "${first}" width)
        if(DEFINED WIDTH)
            set(width ${WIDTH})
        else()
            foreach(row IN LISTS rows)
                string(LENGTH "${row}" length)
                if(NOT length EQUAL width)
                    message(FATAL_ERROR
                        "${ART}: a row of ${length} pixels in a picture ${width} wide")
                endif()
            endforeach()
        endif()
        tovex_one_bit_bitmap_resource(${number} ${name} ${width} "${rows}" entry)
        string(APPEND script "${entry}")
        math(EXPR pictures "${pictures} + 1")
    endif()
endmacro()
file(STRINGS "${ART}" lines)
foreach(line IN LISTS lines)
    if(line MATCHES "^ *//")
        continue()
    endif()
    if(line MATCHES "^[A-Z_]+\\(([A-Za-z0-9_]+), *([A-Za-z_]+)")
        set(token ${CMAKE_MATCH_1})
        set(next_name ${CMAKE_MATCH_2})
        close_picture()
        set(name ${next_name})
        set(rows "")
        if(token MATCHES "^[0-9]+$")
            set(number ${token})
        elseif(DEFINED number_of_${token})
            set(number ${number_of_${token}})
        else()
            message(FATAL_ERROR "${ART}: ${token} is not a picture number")
        endif()
    elseif(line MATCHES "\"([.#]+)\"")
        list(APPEND rows "${CMAKE_MATCH_1}")
    endif()
endforeach()
close_picture()
if(pictures EQUAL 0)
    message(FATAL_ERROR "${ART}: no picture")
endif()
tovex_write_resource_script("${OUTPUT}" "${script}")
