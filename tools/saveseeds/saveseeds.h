// Seed corpus of the save-file fuzz target: directory names, a listed save's
// header block and the save icon, laid out as the target reads its input.
#pragma once
#include <string>

namespace saveseeds {
// Writes the seeds under Dir/fuzz_savefile/; false when a file cannot be written.
bool WriteSeeds(const std::string& Dir);
}  // namespace saveseeds
