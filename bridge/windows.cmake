# The shared-memory bridge (included by cmake/windows for x86_64).
add_executable(ormshm_bridge ${CMAKE_CURRENT_LIST_DIR}/ormshm_bridge.cpp)
target_link_libraries(ormshm_bridge PRIVATE named_mapping)
target_link_options(ormshm_bridge PRIVATE -municode)
set_target_properties(ormshm_bridge PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RIG_BIN_DIR}/bridge)

if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/windows/fake_game.cpp)
    add_executable(fake_game ${CMAKE_CURRENT_LIST_DIR}/tests/windows/fake_game.cpp)
    target_link_options(fake_game PRIVATE -municode)
    set_target_properties(fake_game PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RIG_WINDOWS_TEST_DIR})
endif()
