# Windows test programs run under Wine by the native tests (included by cmake/windows, x86_64).
add_executable(plugin_host ${CMAKE_CURRENT_LIST_DIR}/plugin_host.cpp)
target_link_options(plugin_host PRIVATE -municode)
set_target_properties(plugin_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RIG_WINDOWS_TEST_DIR})
