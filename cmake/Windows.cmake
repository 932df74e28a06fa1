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

# The licences of what the folder ships, in licenses\: SkarnelNet's own, and
# the texts that come with Debian's packages of what the build takes from
# them (the Qt, libcurl and miniupnpc sources, the mingw-w64 runtime). README.txt says
# which file is under which licence; the installer shows it.
file(STRINGS "${PROJECT_SOURCE_DIR}/deploy/copyright" copyright_line LIMIT_COUNT 1
    REGEX "^Copyright: ")
string(REGEX REPLACE "^Copyright: " "" SKARNEL_COPYRIGHT "${copyright_line}")
execute_process(COMMAND dpkg-query -W -f=\${Version} qt6-base-dev
    OUTPUT_VARIABLE SKARNEL_QT_SOURCE_VERSION RESULT_VARIABLE qt_query)
if(NOT qt_query EQUAL 0 OR SKARNEL_QT_SOURCE_VERSION STREQUAL "")
    message(FATAL_ERROR "The version of Debian's qt6-base, which the Windows Qt is built from, is unknown")
endif()
set(licenses
    "${PROJECT_SOURCE_DIR}/deploy/copyright:SkarnelNet.txt"
    "/usr/share/doc/libqt6core6/copyright:Qt.txt"
    "${PROJECT_SOURCE_DIR}/deploy/windows/qwindows-no-direct2d.patch:Qt-change.patch"
    "/usr/share/common-licenses/LGPL-3:LGPL-3.txt"
    "/usr/share/common-licenses/GPL-3:GPL-3.txt"
    "/usr/share/doc/libcurl4/copyright:curl.txt"
    "/usr/share/doc/gcc-mingw-w64-base/copyright:GCC-runtime.txt"
    "/usr/share/doc/mingw-w64-x86-64-dev/copyright:mingw-w64.txt"
    "/usr/share/doc/libminiupnpc-dev/copyright:miniupnpc.txt")
# The port mapping's libraries (cmake/PortMappingLibraries.cmake), from the
# Debian sources of the versions Linux builds with; libnatpmp only where the
# build found one.
execute_process(COMMAND dpkg-query -W -f=\${source:Version} libminiupnpc-dev
    OUTPUT_VARIABLE SKARNEL_MINIUPNPC_SOURCE_VERSION RESULT_VARIABLE miniupnpc_query)
if(NOT miniupnpc_query EQUAL 0 OR SKARNEL_MINIUPNPC_SOURCE_VERSION STREQUAL "")
    message(FATAL_ERROR "The version of Debian's miniupnpc, which the Windows miniupnpc is built from, is unknown")
endif()
set(SKARNEL_NATPMP_LICENSE_NOTE "")
if(TARGET PortMapping::natpmp)
    list(APPEND licenses "/usr/share/doc/libnatpmp-dev/copyright:libnatpmp.txt")
    execute_process(COMMAND dpkg-query -W -f=\${source:Version} libnatpmp-dev
        OUTPUT_VARIABLE natpmp_version)
    set(SKARNEL_NATPMP_LICENSE_NOTE "
libnatpmp ${natpmp_version}, built into skarnelnet.exe
    Licence: the BSD 3-clause licence (libnatpmp.txt, after \"License: BSD-3-clause\").
    Source: Debian's source package libnatpmp (\"apt-get source libnatpmp=${natpmp_version}\").
")
endif()
foreach(license IN LISTS licenses)
    string(FIND "${license}" ":" colon REVERSE)
    string(SUBSTRING "${license}" 0 ${colon} from)
    math(EXPR name_at "${colon} + 1")
    string(SUBSTRING "${license}" ${name_at} -1 name)
    if(NOT EXISTS "${from}")
        message(FATAL_ERROR "${from} is missing: the Windows folder cannot ship ${name}")
    endif()
    install(FILES "${from}" DESTINATION licenses RENAME "${name}")
endforeach()
# Windows' own editors and the installer's page want CRLF.
set(SKARNEL_LICENSES_README "${CMAKE_BINARY_DIR}/generated/licenses-README.txt")
configure_file("${PROJECT_SOURCE_DIR}/deploy/windows/licenses-README.txt.in"
    "${SKARNEL_LICENSES_README}" @ONLY NEWLINE_STYLE CRLF)
install(FILES "${SKARNEL_LICENSES_README}" DESTINATION licenses RENAME README.txt)
