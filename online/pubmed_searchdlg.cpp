// Bibliant - personal reference manager.
// PLACEHOLDER until the dialog's logic is written.
#include "online/pubmed_searchdlg.h"
