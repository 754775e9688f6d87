set(VELLOX_STYLE_SOURCES Style.cpp StyleMan.cpp style_list.cpp default_style.cpp)
