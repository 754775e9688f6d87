# The literature search: the dialog's logic, its worker and the runs of the five databases,
# which fetch through the session and store their results in the open library.
add_library(vellox_online_search STATIC
  literature_search.cpp
  pubmed_searchdlg.cpp
  eutils_run.cpp
  scholar_run.cpp
  plos_run.cpp
  run_fetch.cpp
  pdf_import.cpp
  online_settings_form.cpp
  pdf_importer.cpp
  pdf_text_lookup.cpp
  crossref.cpp)
target_link_libraries(vellox_online_search PUBLIC vellox_online vellox_online_readers vellox_import vellox_search
                                                  vellox_store vellox_text vellox_platform vellox_messages
                                           PRIVATE nlohmann_json::nlohmann_json)
