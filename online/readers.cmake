# The text side of the literature search: the tokenizer, the database table, the term
# translation and the readers of the answers of each service. Pure functions over text that
# has already been fetched.
add_library(vellox_online_readers STATIC
  markup_tokenizer.cpp
  online_database.cpp
  eutils_terms.cpp
  eutils_readers.cpp
  eutils_records.cpp
  scholar_reader.cpp
  plos_reader.cpp)
target_link_libraries(vellox_online_readers PUBLIC vellox_import vellox_search vellox_styles vellox_store
                                                   vellox_text vellox_platform vellox_messages)
