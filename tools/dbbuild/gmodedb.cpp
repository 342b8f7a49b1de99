// Resource files of database images: gmodedb.dat holds one mode database
// per resource.
#include "dbbuild/dbbuild.h"

namespace dbbuild {
// Compiles database sources into images and packs them, each under its label, into one resource
// file. The game-mode file is the same build run over two fixed arrays, paired by index.
const char* const kGameModeLabels[kGameModeCount] = {"lightning", "career", "speedzone", "credits"};

bool BuildResourceFile(const std::vector<std::string>& sources, const std::vector<std::string>& labels,
                       std::vector<u8>* file, std::string* error, const resfile::Options& opt) {
  if (sources.size() != labels.size()) {
    *error = "one label per source";
    return false;
  }
  std::vector<resfile::Entry> entries;
  for (size_t i = 0; i < sources.size(); ++i) {
    resfile::Entry e;
    e.Label = labels[i];
    // Stops at the first source that fails, putting its label before BuildImage's message so the
    // caller can tell which one broke; *file is still untouched then.
    if (!BuildImage(sources[i], &e.Data, error)) {
      *error = labels[i] + ": " + *error;
      return false;
    }
    entries.push_back(std::move(e));
  }
  return resfile::Build(entries, opt, *file, error);
}

bool BuildGameModeFile(std::vector<u8>* file, std::string* error) {
  return BuildResourceFile(std::vector<std::string>(kGameModeSources, kGameModeSources + kGameModeCount),
                           std::vector<std::string>(kGameModeLabels, kGameModeLabels + kGameModeCount), file, error);
}
}  // namespace dbbuild
