# The Windows pieces (game plug-ins, shared-memory bridge) are cross-built with mingw-w64 by an
# external project (cmake/windows) whenever the cross compilers are installed, into
# bin/Plugins/ and bin/bridge/; test programs go to tests/windows/. Without the compilers the
# main build goes on without them and their tests skip.
set(RIG_WINDOWS_TEST_DIR ${CMAKE_BINARY_DIR}/tests/windows)
set(RIG_WINDOWS_PIECES OFF)

# Wine tests run the Windows pieces under wine64 (64-bit only) in one shared, throw-away prefix
# in the build folder, made once by the wine_prefix fixture. They are run one at a time: they
# share the prefix and the games' fixed block names.
find_program(RIG_WINE64 wine64 PATHS /usr/lib/wine)
if(NOT RIG_WINE64)
    set(RIG_WINE64 /usr/lib/wine/wine64)
endif()
set(RIG_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
if(RIG_BUILD_TESTS)
    add_test(NAME wine_prefix COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine_prefix.sh
                                      ${RIG_WINE64} ${RIG_WINE_PREFIX})
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix
                         RESOURCE_LOCK wine_prefix TIMEOUT 600 LABELS wine)
endif()

# rig_add_wine_gtest(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest program whose cases start Windows programs under Wine. Each case runs in
# namespaces of its own (private /dev/shm and /tmp where the machine allows it) after the prefix
# fixture, one at a time. The cases skip, saying why, without wine64 or the cross compilers.
function(rig_add_wine_gtest name)
    if(NOT RIG_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                          BUILD_RPATH "${RIG_BIN_DIR}"
                          CROSSCOMPILING_EMULATOR ${RIG_HERMETIC_LAUNCHER})
    if(RIG_WINDOWS_PIECES)
        set(pieces 1)
    else()
        set(pieces 0)
    endif()
    target_compile_definitions(${name} PRIVATE RIG_BIN_DIR="${RIG_BIN_DIR}"
        RIG_WINE64="${RIG_WINE64}" RIG_WINE_PREFIX="${RIG_WINE_PREFIX}"
        RIG_WINDOWS_TEST_DIR="${RIG_WINDOWS_TEST_DIR}" RIG_WINE_WORK_DIR="${CMAKE_BINARY_DIR}/wine-work"
        RIG_WINDOWS_PIECES=${pieces})
    if(TARGET windows_pieces)
        add_dependencies(${name} windows_pieces)
    endif()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS wine TIMEOUT 300
                         FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK wine_prefix)
endfunction()
find_program(RIG_MINGW_X86_64 x86_64-w64-mingw32-g++)
find_program(RIG_MINGW_I686 i686-w64-mingw32-g++)
if(NOT RIG_MINGW_X86_64 OR NOT RIG_MINGW_I686)
    message(STATUS "Windows plug-ins and bridge: skipped, the mingw-w64 cross compilers are not "
                   "installed (scripts/setup.sh installs them)")
    return()
endif()
set(RIG_WINDOWS_PIECES ON)

include(ExternalProject)
set(windows_launcher "")
if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(windows_launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
set(RIG_WINDOWS_TARGETS "")
foreach(arch x86_64 i686)
    ExternalProject_Add(windows_${arch}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/windows
        BINARY_DIR ${CMAKE_BINARY_DIR}/windows-${arch}
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
            -DRIG_WINDOWS_ARCH=${arch}
            -DCMAKE_BUILD_TYPE=Release
            -DRIG_WERROR=${RIG_WERROR}
            -DRIG_SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DRIG_BIN_DIR=${RIG_BIN_DIR}
            -DRIG_WINDOWS_TEST_DIR=${RIG_WINDOWS_TEST_DIR}
            ${windows_launcher}
        # The inner build decides what changed; asking it is cheap.
        BUILD_ALWAYS ON
        INSTALL_COMMAND ""
        USES_TERMINAL_BUILD OFF)
    list(APPEND RIG_WINDOWS_TARGETS windows_${arch})
endforeach()
add_custom_target(windows_pieces DEPENDS ${RIG_WINDOWS_TARGETS})
