// Bibliant - personal reference manager.
// PLACEHOLDER until written.
#include "online/crossref.h"
