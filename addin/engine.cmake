# The citation engine: citation fields and their payloads, the commands, the document update.
target_sources(vellox_addin PRIVATE citation_field.cpp word_commands.cpp document_update.cpp)
