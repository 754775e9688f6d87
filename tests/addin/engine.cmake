# The citation engine on an in-memory document.
vellox_test(test_citation_engine citation_field_test.cpp word_commands_test.cpp memory_document.cpp
            memory_document_test.cpp)
target_compile_definitions(test_citation_engine PRIVATE
  VELLOX_BUILD_PROGRAM_DIR="${VELLOX_BUILD_PROGRAM_DIR}")
add_dependencies(test_citation_engine vellox_data)

# The citation engine on real .docx files (DocxDocument), saved and opened again.
vellox_test(test_citation_docx engine_docx_test.cpp
            TIMEOUT 300) # LibreOffice starts with a fresh profile in each case
target_compile_definitions(test_citation_docx PRIVATE
  VELLOX_BUILD_PROGRAM_DIR="${VELLOX_BUILD_PROGRAM_DIR}")
add_dependencies(test_citation_docx vellox_data)

# bibliant doc cite|quote|edit|update|style, run as a separate process.
vellox_test(test_doc_cite_cli ../cli/cli_runner.cpp doc_cite_cli_test.cpp)
target_include_directories(test_doc_cite_cli PRIVATE ${PROJECT_SOURCE_DIR}/tests/cli)
target_compile_definitions(test_doc_cite_cli PRIVATE BIBLIANT_BINARY="$<TARGET_FILE:bibliant>"
                                                     VELLOX_BUILD_PROGRAM_DIR="${VELLOX_BUILD_PROGRAM_DIR}")
add_dependencies(test_doc_cite_cli bibliant vellox_data)
