// The sample disc's resource files, built with the resource-file writer.
#pragma once
#include <string>

namespace resfile {
// Writes the fixed resource files that the game opens by index (car parts,
// front-end car resources, car data, effects, sky) into Dir. False on failure.
bool WriteDiscFiles(const std::string& Dir, std::string* error = nullptr);
}  // namespace resfile
