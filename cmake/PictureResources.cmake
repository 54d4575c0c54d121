# tovex_picture_resources(<target> ART <file> [NUMBERS <header>] [WIDTH <pixels>]
#                         LINUX_TABLE <source>)
# A module's one-bit pictures, written once as rows of '#' (black) and '.' (white) in an art file
# (the form WritePictureResources.cmake reads), in both builds: on Windows the art file becomes a
# resource script of RT_BITMAP resources under the pictures' numbers (NUMBERS names them, or the
# art file gives them), compiled into the module's file; on Linux LINUX_TABLE, the module's
# TovexResourceTable packing the same rows (tovex/one_bit_pictures.h), is compiled in instead.
function(tovex_picture_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ART;NUMBERS;WIDTH;LINUX_TABLE" "")
    if(NOT arg_ART OR NOT arg_LINUX_TABLE)
        message(FATAL_ERROR "tovex_picture_resources(${target}): ART and LINUX_TABLE are needed")
    endif()
    if(NOT WIN32)
        target_sources(${target} PRIVATE ${arg_LINUX_TABLE})
        return()
    endif()
    get_filename_component(art ${arg_ART} ABSOLUTE)
    set(options -DART=${art})
    set(depends ${art})
    if(arg_NUMBERS)
        get_filename_component(numbers ${arg_NUMBERS} ABSOLUTE)
        list(APPEND options -DNUMBERS=${numbers})
        list(APPEND depends ${numbers})
    endif()
    if(arg_WIDTH)
        list(APPEND options -DWIDTH=${arg_WIDTH})
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}Pictures.rc)
    add_custom_command(OUTPUT ${script}
        COMMAND ${CMAKE_COMMAND} ${options} -DOUTPUT=${script}
                -P ${PROJECT_SOURCE_DIR}/cmake/WritePictureResources.cmake
        DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/WritePictureResources.cmake
                ${PROJECT_SOURCE_DIR}/cmake/OneBitPictures.cmake
        COMMENT "Writing the picture resources of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${script})
endfunction()
