set(VELLOX_RTF_SOURCES rtf.cpp rtf_output.cpp)
