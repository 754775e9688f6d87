# DocxDocument: the word-processor interface over .docx files.
target_sources(vellox_addin PRIVATE
  docx_document.cpp
  docx_edit.cpp
  docx_field_data.cpp
  docx_format.cpp
  docx_index.cpp
  docx_package.cpp
)
