# Registration, the server entries, the add-in object, its event sinks and its toolbar.
target_sources(vellox_addin PRIVATE
  addin_helper_window.cpp
  addin_registration.cpp
  addin_sinks.cpp
  addin_toolbar.cpp
  button_pictures.cpp
  com_addin.cpp
  # The toolbar's commands run by the citation engine (WordAddinServices), which the
  # application object hands to SetAddinServices when it starts.
  word_command_runner.cpp)
target_link_libraries(vellox_addin PUBLIC ${CMAKE_DL_LIBS}) # dladdr
