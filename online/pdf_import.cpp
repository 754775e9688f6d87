// Bibliant - personal reference manager.
// PLACEHOLDER until written.
#include "online/pdf_import.h"
