# Sources of this piece are added here.
target_sources(vellox_addin PRIVATE host_link.cpp)
