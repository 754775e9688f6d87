# The add-in's server entries, registration, lifecycle, toolbar and style box against a
# recording office application; the main window's menu; bibliant addin; the exports of
# libvellox_lib.so.
vellox_test(test_addin_com
  fake_office_host.cpp
  com_server_test.cpp
  addin_lifecycle_test.cpp
  style_box_test.cpp
  addin_menu_test.cpp
  addin_cli_test.cpp
  addin_exports_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/cli/cli_runner.cpp)
target_compile_definitions(test_addin_com PRIVATE
  VELLOX_BUILD_PROGRAM_DIR="${VELLOX_BUILD_PROGRAM_DIR}"
  BIBLIANT_BINARY="$<TARGET_FILE:bibliant>"
  VELLOX_LIB_FILE="$<TARGET_FILE:vellox_lib>")
target_link_libraries(test_addin_com PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(test_addin_com vellox_data bibliant vellox_lib)
