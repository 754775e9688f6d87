set(VELLOX_FORMATTER_SOURCES formatter.cpp reference_codes.cpp year_letters.cpp punctuation.cpp citation.cpp)
