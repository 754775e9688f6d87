// Bibliant - personal reference manager.
// The file importers. Each reads the job's file inside the common frame (import_file.h),
// hands every finished title to the host and returns the number of titles stored.
#pragma once

#include "import/import_job.h"

#include <cstdint>

namespace vellox {

std::uint32_t ImportEndNote(ImportJob& job);
std::uint32_t ImportReferenceManager(ImportJob& job);
std::uint32_t ImportMedlars(ImportJob& job);
std::uint32_t ImportWebOfScience(ImportJob& job);
std::uint32_t ImportProCite(ImportJob& job);
std::uint32_t ImportTextFile(ImportJob& job);

} // namespace vellox
