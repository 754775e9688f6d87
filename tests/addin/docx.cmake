# DocxDocument over real .docx files, and LibreOffice round trips.
find_package(pugixml REQUIRED)
vellox_test(test_docx docx_test.cpp docx_edit_test.cpp docx_index_test.cpp docx_libreoffice_test.cpp
            TIMEOUT 300) # LibreOffice starts with a fresh profile in each case
target_link_libraries(test_docx PRIVATE libzip::zip pugixml::pugixml)

# bibliant doc, run as a separate process.
vellox_test(test_doc_cli ../cli/cli_runner.cpp doc_cli_test.cpp)
target_include_directories(test_doc_cli PRIVATE ${PROJECT_SOURCE_DIR}/tests/cli)
target_compile_definitions(test_doc_cli PRIVATE BIBLIANT_BINARY="$<TARGET_FILE:bibliant>")
add_dependencies(test_doc_cli bibliant)
