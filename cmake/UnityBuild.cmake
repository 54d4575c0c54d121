# Batched compiling (TOVEX_UNITY=ON, what the test command's sanitizer builds use): each target
# compiles its source files thirty-two at a time (TOVEX_UNITY_BATCH), one compiler run per batch, which saves the
# repeated parsing of the headers they share. A file whose file-local names (an anonymous
# namespace, a static function) clash with a neighbour's in a batch, or that has options of its
# own, or whose batch would pull a reference the target's users cannot resolve out of a static
# library (the entry point, which needs a driver's factory), is compiled alone: it is named
# below with the folder whose CMakeLists.txt makes its target. A new file that clashes shows as a redefinition error in the test command's builds
# only; name it here, or give its local names a more specific spelling.
if(NOT TOVEX_UNITY)
    return()
endif()

# The folders this build holds (the Windows build and a build without the suites hold fewer).
function(tovex_unity_folders directory result)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    set(folders ${subdirectories})
    foreach(subdirectory IN LISTS subdirectories)
        tovex_unity_folders(${subdirectory} more)
        list(APPEND folders ${more})
    endforeach()
    set(${result} ${folders} PARENT_SCOPE)
endfunction()
tovex_unity_folders(${PROJECT_SOURCE_DIR} tovex_unity_built_folders)

function(tovex_compile_alone directory)
    if(NOT ${PROJECT_SOURCE_DIR}/${directory} IN_LIST tovex_unity_built_folders)
        return()
    endif()
    foreach(file IN LISTS ARGN)
        set_source_files_properties(${PROJECT_SOURCE_DIR}/${file}
            DIRECTORY ${PROJECT_SOURCE_DIR}/${directory}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()

tovex_compile_alone(driver
    driver/object/SDK_DRIVERC.cpp
    driver/object/libraries/QorDlgLibrary.cpp)
tovex_compile_alone(framework
    framework/entry/ZirAdar.cpp
    framework/driverbase/operations/FilterStages.cpp
    framework/filters/RuntimePageContainer.cpp
    framework/fixup/SDKFixPaletteQueueC.cpp
    framework/ui/SDKProfileSectionWriterC.cpp
    framework/driverbase/operations/ScanPages.cpp
    framework/driverbase/operations/CounterTags.cpp
    framework/standardtags/StandardImageFormatTags.cpp
    framework/fixup/SDKFixMirrorQueueC.cpp
    framework/fixup/SDKFixPhotometricQueueC.cpp
    framework/standardtags/StandardImageOptionTags.cpp
    framework/standardtags/StandardPageSizeTags.cpp
    framework/tags/values/TagNumberText.cpp)
tovex_compile_alone(lld
    lld/engine/CLLDScannerMoves.cpp
    lld/engine/CLLDScannerScanData.cpp
    lld/engine/LLDScanComputations.cpp
    lld/engine/MultiScannerHeatRunTest.cpp)
tovex_compile_alone(platform
    platform/src/files/OpenFileTable.cpp
    platform/src/gdi/bitmaps.cpp
    platform/src/gdi/fonts.cpp
    platform/src/gdi/surfaces.cpp
    platform/src/system/virtualmemory.cpp
    platform/src/user/dialogs_headless.cpp)
tovex_compile_alone(sim sim/SheetImage.cpp)
tovex_compile_alone(standins/qorpanel standins/qorpanel/QorPanelExports.cpp)
tovex_compile_alone(tests/apps tests/apps/ScanGeometryProgramTest.cpp)
tovex_compile_alone(tests/base tests/base/TextCopyTest.cpp)
tovex_compile_alone(tests/classlib
    tests/classlib/files/MakerFolderTest.cpp
    tests/classlib/image/CImageInfoEditingTest.cpp)
tovex_compile_alone(tests/differential
    tests/differential/KernelObjectCases.cpp
    tests/differential/RegistryCases.cpp)
tovex_compile_alone(tests/driver
    tests/driver/object/DriverOpeningTest.cpp
    tests/driver/object/MessagePreHandlingTest.cpp
    tests/driver/settings/SetupProfileTest.cpp
    tests/driver/settings/WindowBehavioursTest.cpp
    tests/driver/imaging/FilterThreadTest.cpp)
tovex_compile_alone(tests/installer tests/installer/InstallTest.cpp)
tovex_compile_alone(tests/lld tests/lld/UsbScanPortTest.cpp)
tovex_compile_alone(tests/sim tests/sim/UsbScanDeviceTest.cpp)
tovex_compile_alone(tests/framework
    tests/framework/fixup/FixUpLineOrderTest.cpp
    tests/framework/fixup/FixUpWholeLinePathsTest.cpp)
tovex_compile_alone(tests/framework/lifecycle
    tests/framework/lifecycle/KitScanDefaultsTest.cpp
    tests/framework/lifecycle/ScanThreadTest.cpp
    tests/framework/lifecycle/TagMessagesTest.cpp)
