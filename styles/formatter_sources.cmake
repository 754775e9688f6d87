set(VELLOX_FORMATTER_SOURCES formatter.cpp)
