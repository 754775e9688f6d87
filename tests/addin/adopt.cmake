# Citations of other reference managers: the CSL mapping, the library lookup and the documents.
vellox_test(addin_adopt_tests adopt_csl_test.cpp adopt_match_test.cpp adopt_document_test.cpp
            TIMEOUT 300) # LibreOffice starts with a fresh profile in each case
# The command itself, called in the test process on real files.
vellox_test(addin_adopt_cli_tests adopt_cli_test.cpp)
target_link_libraries(addin_adopt_cli_tests PRIVATE vellox_cli)
add_dependencies(addin_adopt_cli_tests vellox_data)
# The adopted documents are formatted with the shipped styles.
target_compile_definitions(addin_adopt_tests PRIVATE VELLOX_BUILD_PROGRAM_DIR="${VELLOX_BUILD_PROGRAM_DIR}")
add_dependencies(addin_adopt_tests vellox_data)
# bibliant doc adopt and doc update, run as a separate process.
vellox_test(addin_adopt_doc_cli_tests ../cli/cli_runner.cpp adopt_doc_cli_test.cpp)
target_include_directories(addin_adopt_doc_cli_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/cli)
target_compile_definitions(addin_adopt_doc_cli_tests PRIVATE BIBLIANT_BINARY="$<TARGET_FILE:bibliant>"
                                                     VELLOX_BUILD_PROGRAM_DIR="${VELLOX_BUILD_PROGRAM_DIR}")
add_dependencies(addin_adopt_doc_cli_tests bibliant vellox_data)
