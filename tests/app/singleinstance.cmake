# The single-instance guard, built on its own for its test and the probe
# program that the test starts as real processes.
get_filename_component(SKARNEL_APP_DIR "${CMAKE_CURRENT_LIST_DIR}/../../app" ABSOLUTE)
set(SKARNEL_SINGLEINSTANCE_SOURCES
    ${SKARNEL_APP_DIR}/SingleInstance.h
    ${SKARNEL_APP_DIR}/SingleInstance_posix.cpp)

add_executable(instance_probe instance_probe.cpp ${SKARNEL_SINGLEINSTANCE_SOURCES})
target_include_directories(instance_probe PRIVATE ${SKARNEL_APP_DIR})
target_link_libraries(instance_probe PRIVATE Qt6::Core Qt6::Network)

skarnel_add_test(NAME tst_singleinstance
    SOURCES tst_singleinstance.cpp ${SKARNEL_SINGLEINSTANCE_SOURCES}
    LIBS Qt6::Network)
target_include_directories(tst_singleinstance PRIVATE ${SKARNEL_APP_DIR})
target_compile_definitions(tst_singleinstance PRIVATE
    INSTANCE_PROBE_PATH="$<TARGET_FILE:instance_probe>")
add_dependencies(tst_singleinstance instance_probe)

# The link a later start hands over, both ends in one process.
skarnel_add_test(NAME tst_singleinstancelink
    SOURCES tst_singleinstancelink.cpp ${SKARNEL_SINGLEINSTANCE_SOURCES}
    LIBS Qt6::Network)
target_include_directories(tst_singleinstancelink PRIVATE ${SKARNEL_APP_DIR})
