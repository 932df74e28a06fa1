# libnatpmp and miniupnpc as imported targets PortMapping::natpmp and
# PortMapping::miniupnpc: Debian's packages on Linux; on Windows the static
# builds scripts/build-windows.sh makes from Debian's sources, found under
# SKARNEL_PORTMAPPING_PREFIX. Windows may lack libnatpmp (its source was not
# to be had): router/ then asks by UPnP alone.
set(SKARNEL_PORTMAPPING_PREFIX "" CACHE PATH "Where libnatpmp and miniupnpc are installed (Windows)")
set(portmapping_hints)
if(SKARNEL_PORTMAPPING_PREFIX)
    set(portmapping_hints HINTS "${SKARNEL_PORTMAPPING_PREFIX}" NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
endif()

set(natpmp_required REQUIRED)
if(WIN32)
    set(natpmp_required)
endif()
find_path(NATPMP_INCLUDE_DIR natpmp.h PATH_SUFFIXES include ${portmapping_hints} ${natpmp_required})
find_library(NATPMP_LIBRARY NAMES natpmp PATH_SUFFIXES lib ${portmapping_hints} ${natpmp_required})
find_path(MINIUPNPC_INCLUDE_DIR miniupnpc/miniupnpc.h PATH_SUFFIXES include ${portmapping_hints} REQUIRED)
find_library(MINIUPNPC_LIBRARY NAMES miniupnpc PATH_SUFFIXES lib ${portmapping_hints} REQUIRED)

if(NATPMP_INCLUDE_DIR AND NATPMP_LIBRARY)
    add_library(PortMapping::natpmp UNKNOWN IMPORTED)
    set_target_properties(PortMapping::natpmp PROPERTIES
        IMPORTED_LOCATION "${NATPMP_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${NATPMP_INCLUDE_DIR}")
    if(WIN32)
        # A static build: no dllimport, and the system libraries it calls.
        set_target_properties(PortMapping::natpmp PROPERTIES
            INTERFACE_COMPILE_DEFINITIONS NATPMP_STATICLIB
            INTERFACE_LINK_LIBRARIES "ws2_32;iphlpapi")
    endif()
endif()
add_library(PortMapping::miniupnpc UNKNOWN IMPORTED)
set_target_properties(PortMapping::miniupnpc PROPERTIES
    IMPORTED_LOCATION "${MINIUPNPC_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${MINIUPNPC_INCLUDE_DIR}")
if(WIN32)
    set_target_properties(PortMapping::miniupnpc PROPERTIES
        INTERFACE_COMPILE_DEFINITIONS MINIUPNP_STATICLIB
        INTERFACE_LINK_LIBRARIES "ws2_32;iphlpapi")
endif()
