# Citations of other reference managers: the CSL mapping, the library lookup and the documents.
vellox_test(addin_adopt_tests adopt_csl_test.cpp adopt_match_test.cpp adopt_document_test.cpp)
