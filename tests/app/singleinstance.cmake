# The single-instance guard on its own, for its test and the probe program
# that the test starts as real processes.
add_executable(instance_probe instance_probe.cpp)
target_link_libraries(instance_probe PRIVATE skarnel_singleinstance)

skarnel_add_test(NAME tst_singleinstance
    SOURCES tst_singleinstance.cpp
    LIBS skarnel_singleinstance Qt6::Network
    DEFINES INSTANCE_PROBE_PATH="$<TARGET_FILE:instance_probe>"
    DEPENDS instance_probe)

# The link a later start hands over, both ends in one process.
skarnel_add_test(NAME tst_singleinstancelink
    SOURCES tst_singleinstancelink.cpp
    LIBS skarnel_singleinstance Qt6::Network)
