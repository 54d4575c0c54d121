# One-bit pictures as bitmap resources of a resource script, for the Windows build of a module
# whose pictures are written in its source as rows of '#' (black) and '.' (white), top row first.
# Included by the script-mode writers that read those rows (cmake/WritePictureResources.cmake,
# Vellmon/WriteReadyPictureResource.cmake); the Linux build packs the same rows into the stand-in's
# resource table with tovex/one_bit_pictures.h, the same bits the same way.
#
# A resource's data is the device-independent bitmap without its file header, as LoadBitmap and
# FindResource find it: the 40-byte header, the colours black (0) and white (1), the rows bottom
# first, each padded to four bytes.

# The little-endian bytes of a 32-bit number, appended to the list `bytes`.
macro(tovex_one_bit_put32 value)
    foreach(shift 0 8 16 24)
        math(EXPR byte "(${value} >> ${shift}) & 255")
        list(APPEND bytes ${byte})
    endforeach()
endmacro()

# tovex_one_bit_bitmap_resource(<number> <comment> <width> <rows> <out>)
# Sets `out` to the resource script's entry of bitmap resource `number` (type 2, RT_BITMAP),
# `width` pixels wide and as high as the list `rows`; a pixel is black where its row has '#' and
# where its row has ended, white elsewhere. A row longer than `width` is an error.
function(tovex_one_bit_bitmap_resource number comment width rows out)
    list(LENGTH rows height)
    math(EXPR row_bytes "(${width} + 31) / 32 * 4")
    math(EXPR image_size "${row_bytes} * ${height}")
    set(bytes "")
    tovex_one_bit_put32(40)
    tovex_one_bit_put32(${width})
    tovex_one_bit_put32(${height})
    list(APPEND bytes 1 0 1 0)  # one plane, one bit a pixel
    tovex_one_bit_put32(0)      # no compression
    tovex_one_bit_put32(${image_size})
    foreach(unused RANGE 1 4)   # resolution and colour counts: none given
        tovex_one_bit_put32(0)
    endforeach()
    list(APPEND bytes 0 0 0 0 255 255 255 0)
    set(bottom_up ${rows})
    list(REVERSE bottom_up)
    math(EXPR last_column "${row_bytes} * 8 - 1")
    foreach(row IN LISTS bottom_up)
        string(LENGTH "${row}" length)
        if(length GREATER width)
            message(FATAL_ERROR "${comment}: a row of ${length} pixels in a picture ${width} wide")
        endif()
        set(byte 0)
        foreach(column RANGE ${last_column})
            set(white 0)
            if(column LESS length)
                string(SUBSTRING "${row}" ${column} 1 pixel)
                if(NOT pixel STREQUAL "#")
                    set(white 1)
                endif()
            endif()
            math(EXPR byte "(${byte} << 1) | ${white}")
            math(EXPR in_byte "${column} % 8")
            if(in_byte EQUAL 7)
                list(APPEND bytes ${byte})
                set(byte 0)
            endif()
        endforeach()
    endforeach()
    # The script's 32-bit items: the header, the colours and the rows are whole 32-bit words.
    set(items "")
    list(LENGTH bytes count)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 4)
        set(value 0)
        foreach(part 3 2 1 0)
            math(EXPR at "${index} + ${part}")
            list(GET bytes ${at} byte)
            math(EXPR value "(${value} << 8) | ${byte}" OUTPUT_FORMAT HEXADECIMAL)
        endforeach()
        string(APPEND items "    ${value}L,\n")
    endforeach()
    string(REGEX REPLACE ",\n$" "\n" items "${items}")
    set(${out} "\n${number} 2 // ${comment}\nBEGIN\n${items}END\n" PARENT_SCOPE)
endfunction()

# tovex_write_resource_script(<output> <script>)
# Writes the resource script `script` to `output`, leaving the file untouched when it holds the
# same text already, so that the module is not linked again for nothing.
function(tovex_write_resource_script output script)
    file(WRITE "${output}.new" "${script}")
    file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
    file(REMOVE "${output}.new")
endfunction()
