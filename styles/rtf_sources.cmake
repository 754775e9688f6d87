set(VELLOX_RTF_SOURCES rtf.cpp)
