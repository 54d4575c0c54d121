# The algorithms of QorJpgDC, Skevrin, Pivolt, lumalib32, Tolmaric_Ex, Orvand and Vantrel.
target_sources(tovex_imaging PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/RasterPix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JpegCoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PageDeskew.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FreeRotation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LocalThreshold.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BackgroundThreshold.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextOrientation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PunchHoles.cpp)
