# The headers an install lays out for a host, under include/VelkSurface/ with their paths in the source tree kept,
# so that the engine's own #include lines ("foundation/KoArray.h", "VelkSurfaceExport.h") resolve in the installed
# folder alone. Every header of include/ is installed; the lists below add the rest.
#
# tools/run-install-check.sh enforces these lists: it compiles each installed header alone against the installed
# folder (a header missing here fails it), and fails when a supporting header is installed that no host header
# reaches (internal headers stay internal). When a public header includes something new, add it here, or
# forward-declare instead when a host should not need it.

# Headers a host includes directly besides those of include/: the progress listener and the diagnostics sink.
set(VELK_HOST_HEADERS
    platform/utility/VelkDebuggerPrintf.h
    platform/utility/VelkProgress.h
)

# Headers that the host headers include, directly or through one another.
set(VELK_SUPPORT_HEADERS
    foundation/KoArray.h
    platform/geometry/KoGePoint2d.h
    platform/geometry/KoGePoint3d.h
    platform/geometry/KoGeTol.h
    platform/geometry/KoGeVector2d.h
    platform/geometry/KoGeVector3d.h
    platform/utility/VelkResString.h
)

# `cmake -P` on this file prints the lists for the check, one header a line, each after its kind.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(header IN LISTS VELK_HOST_HEADERS)
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo "host ${header}")
    endforeach()
    foreach(header IN LISTS VELK_SUPPORT_HEADERS)
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo "support ${header}")
    endforeach()
endif()
