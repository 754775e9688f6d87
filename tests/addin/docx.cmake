# DocxDocument over real .docx files, and LibreOffice round trips.
find_package(libzip REQUIRED)
find_package(pugixml REQUIRED)
vellox_test(test_docx docx_test.cpp docx_edit_test.cpp docx_libreoffice_test.cpp)
target_link_libraries(test_docx PRIVATE libzip::zip pugixml::pugixml)
