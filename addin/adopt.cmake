# Citations of other reference managers (Zotero, Mendeley) taken over into our fields.
find_package(nlohmann_json 3 REQUIRED) # their citations are CSL JSON
target_sources(vellox_addin PRIVATE adopt_csl.cpp adopt_match.cpp adopt_target.cpp adopt_document.cpp)
target_link_libraries(vellox_addin PRIVATE nlohmann_json::nlohmann_json)
