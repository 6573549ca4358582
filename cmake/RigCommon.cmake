# Shared build rules: warnings, sanitizers, and the helpers every module uses to add
# tests, fuzz targets and benchmarks the same way.

add_compile_options(-Wall -Wextra -Wpedantic)
if(RIG_WERROR)
    add_compile_options(-Werror)
endif()

if(RIG_SANITIZE OR RIG_FUZZ)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(RIG_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "RIG_FUZZ needs clang (use the 'fuzz' preset)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# rig_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [HERMETIC])
# One GoogleTest executable in <build>/tests, each test case registered with CTest.
# HERMETIC: each case runs through scripts/hermetic_test.sh, in namespaces of its own, so that
# processes, shared memory and sockets of other programs on the machine cannot be found.
set(RIG_HERMETIC_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/hermetic_test.sh)
# Every GoogleTest program's cases are listed when the tests run, not when it is built: a build
# runs no test program, so building only some programs (the demo) never waits on a listing.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

function(rig_add_gtest name)
    if(NOT RIG_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "HERMETIC" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/testing/loopback_broadcast.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                             BUILD_RPATH "${RIG_BIN_DIR}")
    target_compile_definitions(${name} PRIVATE RIG_BIN_DIR="${RIG_BIN_DIR}"
                                               RIG_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    if(ARG_HERMETIC)
        # gtest_discover_tests runs the listing and every case through this launcher.
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${RIG_HERMETIC_LAUNCHER})
    endif()
    include(GoogleTest)
    # Each property value must be a single word here: gtest_discover_tests flattens lists, so an
    # empty LABELS or a two-item ENVIRONMENT would shift the name/value pairs and drop the
    # time-out and the environment. Hence a default label and one variable per property.
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}"
                         TIMEOUT 120 ENVIRONMENT "ORMCS_BROADCAST_ADDR=127.255.255.255"
                         ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
endfunction()

# rig_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target (LLVMFuzzerTestOneInput). With RIG_FUZZ it links libFuzzer and joins the
# 'fuzzers' target that the fuzz smoke run builds; otherwise it links a small driver that replays
# the seed corpus fuzz/corpus/<name>/ and that replay runs as an ordinary test.
function(rig_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    if(RIG_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
        if(NOT TARGET fuzzers)
            add_custom_target(fuzzers)
        endif()
        add_dependencies(fuzzers ${name})
    elseif(RIG_BUILD_TESTS)
        add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
        add_test(NAME fuzz_replay.${name} COMMAND ${name} ${corpus})
        set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
    endif()
endfunction()

# rig_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(rig_add_benchmark name)
    if(NOT RIG_BUILD_BENCH OR RIG_FUZZ)
        return()
    endif()
    find_package(benchmark REQUIRED)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                             BUILD_RPATH "${RIG_BIN_DIR}")
endfunction()

# rig_add_test_addon(<name> DIR <output folder> [DEFS <definitions...>])
# A loadable test addon, <DIR>/<name>.so. Every test addon is built from the one source
# app/core/tests/fake_addon/fake_addon.cpp; variants (support-list variable, API version, a
# missing export) differ only by the compile definitions that file documents.
function(rig_add_test_addon name)
    cmake_parse_arguments(ARG "" "DIR" "DEFS" ${ARGN})
    add_library(${name} MODULE ${PROJECT_SOURCE_DIR}/app/core/tests/fake_addon/fake_addon.cpp)
    target_link_libraries(${name} PRIVATE ormcs_records)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/addons/include)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFS})
    set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${ARG_DIR})
endfunction()

# Shared libraries resolve every symbol at link time, so a missing one is a build error rather
# than a failure when a program loads them. clang links its sanitizer runtimes into executables
# only, so a sanitized clang build leaves those symbols to the program that loads the library.
function(rig_no_undefined_symbols target)
    if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (RIG_SANITIZE OR RIG_FUZZ)))
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
endfunction()
