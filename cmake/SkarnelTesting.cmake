# skarnel_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI] [TESTGAME]
#                  [LOBBY] [WINDOWS] [DEFINES <d...>] [DEPENDS <targets...>]
#                  [ENVIRONMENT <v...>] [TIMEOUT <s>] [LABELS <l...>])
#
# One Qt Test executable per subject, registered with ctest. A test runs on
# Linux; WINDOWS says it runs in the Windows build too (under Wine), where a
# test without it is not declared at all. Every test runs
# with a private HOME and XDG folders so that settings written by the code
# under test never touch the developer's own, and GUI tests run offscreen.
# TESTGAME builds the stand-in game first and compiles its path in as
# SKARNEL_TESTGAME_PATH (as Wine sees it, on Z:, in the Windows build).
# LOBBY does the same for the lobby executable, as SKARNEL_LOBBY_EXECUTABLE.
# DEFINES are compile definitions, DEPENDS targets built first, ENVIRONMENT
# entries added to (or overriding) the test's environment. A path that the
# test hands to a Windows program starts with ${SKARNEL_TEST_DRIVE}.
# Every test requires the skarnel_suite fixture, whose clean-up checks that
# no test left a process of this build running.

# Where Wine sees the build's files: its Z: drive is the Linux root.
if(WIN32)
    set(SKARNEL_TEST_DRIVE "Z:")
else()
    set(SKARNEL_TEST_DRIVE "")
endif()

# The environment of test <name> into <out>; GUI adds the offscreen platform.
# For tests registered with add_test() directly, so they get the same.
function(skarnel_test_environment out name)
    cmake_parse_arguments(E "GUI" "" "" ${ARGN})
    set(home "${CMAKE_CURRENT_BINARY_DIR}/${name}.home")
    file(MAKE_DIRECTORY "${home}/run")
    file(CHMOD "${home}/run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(env
        "HOME=${home}"
        "XDG_CONFIG_HOME=${home}/.config"
        "XDG_DATA_HOME=${home}/.local/share"
        "XDG_RUNTIME_DIR=${home}/run"
        "LANG=C.UTF-8"
        "LC_ALL=C.UTF-8"
        "no_proxy=*"
        "SKARNEL_BINARY_DIR=${CMAKE_BINARY_DIR}")
    if(WIN32)
        # For cmake/wine-run.sh, which runs the test under Wine.
        list(APPEND env "SKARNEL_QT_BIN=${SKARNEL_QT_BIN}")
    endif()
    if(E_GUI)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set(${out} "${env}" PARENT_SCOPE)
endfunction()

function(skarnel_add_test)
    cmake_parse_arguments(T "GUI;TESTGAME;LOBBY;WINDOWS" "NAME;TIMEOUT"
        "SOURCES;LIBS;LABELS;DEFINES;DEPENDS;ENVIRONMENT" ${ARGN})
    if(WIN32 AND NOT T_WINDOWS)
        return()
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    # Includes name their folder from the project root, tests/support/... too.
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    if(T_DEFINES)
        target_compile_definitions(${T_NAME} PRIVATE ${T_DEFINES})
    endif()
    if(T_DEPENDS)
        add_dependencies(${T_NAME} ${T_DEPENDS})
    endif()
    if(T_TESTGAME)
        target_compile_definitions(${T_NAME} PRIVATE
            SKARNEL_TESTGAME_PATH="${SKARNEL_TEST_DRIVE}$<TARGET_FILE:skarnel-testgame>")
        add_dependencies(${T_NAME} skarnel-testgame)
    endif()
    if(T_LOBBY)
        target_compile_definitions(${T_NAME} PRIVATE
            SKARNEL_LOBBY_EXECUTABLE="$<TARGET_FILE:skarnel-lobby>")
        add_dependencies(${T_NAME} skarnel-lobby)
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(T_GUI)
        skarnel_test_environment(env ${T_NAME} GUI)
    else()
        skarnel_test_environment(env ${T_NAME})
    endif()
    list(APPEND env ${T_ENVIRONMENT})
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "${env}"
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        FIXTURES_REQUIRED skarnel_suite)
endfunction()
