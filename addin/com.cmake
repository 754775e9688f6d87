# Registration, the server entries, the add-in object, its event sinks and its toolbar.
target_sources(vellox_addin PRIVATE
  addin_helper_window.cpp
  addin_registration.cpp
  addin_sinks.cpp
  addin_toolbar.cpp
  button_pictures.cpp
  com_addin.cpp)
target_link_libraries(vellox_addin PUBLIC ${CMAKE_DL_LIBS}) # dladdr

# The toolbar's commands as the citation engine runs them. Off until the engine's sources are
# part of the library; without it the add-in object gets its commands from whoever sets its
# services (tests set recording ones).
option(VELLOX_ADDIN_WORD_COMMANDS "Build the add-in's commands over the citation engine" OFF)
if(VELLOX_ADDIN_WORD_COMMANDS)
  target_sources(vellox_addin PRIVATE word_command_runner.cpp)
endif()
