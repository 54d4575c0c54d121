# Writes the resource script of Glyphbits.dll's own pictures for the Windows build: each picture
# of GlyphbitsArt.inc as a bitmap resource (type 2, RT_BITMAP) under its number from Glyphbits.h,
# its data the device-independent bitmap without its file header, as LoadBitmap and FindResource
# find it: the 40-byte header, the colours black (0) and white (1), the rows bottom first, each
# padded to four bytes; a '#' pixel is black (cmake/OneBitPictures.cmake writes each). The
# stand-in's registration (GlyphbitsPictures.cpp) packs the same bits the same way.
#
#     cmake -DART=GlyphbitsArt.inc -DNUMBERS=interface/Glyphbits.h -DOUTPUT=Glyphbits.rc
#           -P WritePictureResources.cmake
foreach(variable ART NUMBERS OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "WritePictureResources.cmake: ${variable} is not given")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/OneBitPictures.cmake)

file(STRINGS "${NUMBERS}" defines REGEX "^#define GLYPHBITS_PICTURE_[A-Z_]+ [0-9]+$")
foreach(define IN LISTS defines)
    string(REGEX REPLACE "^#define ([A-Z_]+) ([0-9]+)$" "\\1;\\2" pair "${define}")
    list(GET pair 0 name)
    list(GET pair 1 number)
    set(number_of_${name} ${number})
endforeach()

set(script "// Written by WritePictureResources.cmake from GlyphbitsArt.inc; not edited by hand.\n")
set(name "")
set(rows "")
set(pictures 0)
file(STRINGS "${ART}" lines)
list(APPEND lines "GLYPHBITS_ART(end)")  # closes the last picture
foreach(line IN LISTS lines)
    if(line MATCHES "^GLYPHBITS_ART\\(([A-Za-z_]+)")
        if(NOT name STREQUAL "")
            if(NOT DEFINED number_of_${name})
                message(FATAL_ERROR "${ART}: ${name} is not a picture number of ${NUMBERS}")
            endif()
            list(GET rows 0 first)
            string(LENGTH "${first}" width)
            foreach(row IN LISTS rows)
                string(LENGTH "${row}" length)
                if(NOT length EQUAL width)
                    message(FATAL_ERROR
                        "${ART}: a row of ${length} pixels in a picture ${width} wide")
                endif()
            endforeach()
            tovex_one_bit_bitmap_resource(${number_of_${name}} ${name} ${width} "${rows}" entry)
            string(APPEND script "${entry}")
            math(EXPR pictures "${pictures} + 1")
        endif()
        set(name ${CMAKE_MATCH_1})
        set(rows "")
    elseif(line MATCHES "^ *\"([.#]+)\"[,)]")
        list(APPEND rows "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(pictures EQUAL 0)
    message(FATAL_ERROR "${ART}: no picture")
endif()
tovex_write_resource_script("${OUTPUT}" "${script}")
