# The host link: its wire form, the main window's answers, and `bibliant serve` with the
# client over a real socket.
vellox_test(test_host_link host_link_test.cpp host_link_server_test.cpp)
vellox_test(test_host_link_serve host_link_serve_test.cpp ../cli/cli_runner.cpp)
target_include_directories(test_host_link_serve PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../cli)
target_compile_definitions(test_host_link_serve PRIVATE BIBLIANT_BINARY="$<TARGET_FILE:bibliant>"
                                                        VELLOX_BUILD_PROGRAM_DIR="${VELLOX_BUILD_PROGRAM_DIR}")
add_dependencies(test_host_link_serve bibliant vellox_data)
