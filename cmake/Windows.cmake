# The Windows build's install step makes the folder that the zip and the
# installer ship (scripts/build-windows.sh): skarnelnet.exe with the Qt DLLs,
# the platform, style, TLS and icon plugins it loads, and the mingw runtime.
# Qt 6.4 has no deployment tool for a cross build, so the list is kept here.

# Windows wants a version as four numbers (the manifest, the version
# resource); project(VERSION) may give two to four.
string(REPLACE "." ";" version_parts "${PROJECT_VERSION}.0.0.0")
list(SUBLIST version_parts 0 4 version_parts)
list(JOIN version_parts "." SKARNEL_WINDOWS_VERSION)
list(JOIN version_parts "," SKARNEL_WINDOWS_VERSION_LIST)
set(SKARNEL_WINDOWS_MANIFEST ${CMAKE_BINARY_DIR}/generated/skarnelnet.manifest)
configure_file(${PROJECT_SOURCE_DIR}/deploy/windows/skarnelnet.manifest.in
    ${SKARNEL_WINDOWS_MANIFEST} @ONLY)

get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(SKARNEL_QT_BIN "${qt_core_dll}" DIRECTORY)
get_filename_component(qt_plugins "${SKARNEL_QT_BIN}/../plugins" ABSOLUTE)

foreach(module Core Gui Widgets Network)
    install(FILES "${SKARNEL_QT_BIN}/Qt6${module}.dll" DESTINATION .)
endforeach()
install(FILES "${qt_plugins}/platforms/qwindows.dll" DESTINATION platforms)
install(FILES "${qt_plugins}/styles/qwindowsvistastyle.dll" DESTINATION styles)
install(FILES "${qt_plugins}/tls/qschannelbackend.dll" DESTINATION tls)
install(FILES "${qt_plugins}/imageformats/qico.dll" DESTINATION imageformats)

foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "The mingw runtime ${dll} was not found")
    endif()
    install(FILES "${path}" DESTINATION .)
endforeach()
