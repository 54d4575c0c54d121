# Writes the monitor's resource script for the Windows build: the rows of ReadyPicture.inc as
# bitmap resource 129 (type 2, RT_BITMAP), 320 x 32 at one bit a pixel, columns beyond the rows'
# 160 black; its data the device-independent bitmap without its file header (the 40-byte header,
# the colours black (0) and white (1), the rows bottom first, each 40 bytes); '#' is black
# (cmake/OneBitPictures.cmake writes it). The stand-in's table (ReadyPictureResource.cpp) packs
# the same bits the same way.
#
#     cmake -DROWS=ReadyPicture.inc -DOUTPUT=Vellmon.rc -P WriteReadyPictureResource.cmake
foreach(variable ROWS OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "WriteReadyPictureResource.cmake: ${variable} is not given")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/OneBitPictures.cmake)

set(width 320)
set(height 32)
set(rows "")
file(STRINGS "${ROWS}" lines REGEX "^READY_PICTURE_ROW\\(\"[.#]+\"\\)$")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^READY_PICTURE_ROW\\(\"([.#]+)\"\\)$" "\\1" row "${line}")
    list(APPEND rows "${row}")
endforeach()
list(LENGTH rows count)
if(NOT count EQUAL height)
    message(FATAL_ERROR "${ROWS}: ${count} rows, not ${height}")
endif()

tovex_one_bit_bitmap_resource(129 "the Ready picture" ${width} "${rows}" entry)
tovex_write_resource_script("${OUTPUT}"
    "// Written by WriteReadyPictureResource.cmake from ReadyPicture.inc; not edited by hand.\n${entry}")
