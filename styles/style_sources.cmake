set(VELLOX_STYLE_SOURCES Style.cpp StyleMan.cpp)
