// UI project writer: UI_PROJ.DAT (the project table of groups and movies by
// name hash) and the group files that hold the movie files.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace vuiproj {

struct Movie {
  std::string name;        // the name the runtime asks for ("tests/menu")
  std::vector<u8> file;    // the movie file (vmvc::WriteMovieFile)
};
struct Group {
  std::string fileName;    // the group file's name on the disc
  std::vector<Movie> movies;
};

// The project table (big-endian, resource 0 of UI_PROJ.DAT); false when two
// movies hash alike or the counts do not fit.
bool ProjectTable(const std::vector<Group>& groups, std::vector<u8>* out, std::string* error);
// UI_PROJ.DAT and one group file per group, in order.
bool Build(const std::vector<Group>& groups, std::vector<u8>* project, std::vector<std::vector<u8>>* groupFiles,
           std::string* error);
// Compiles vmvc scenes into groups and writes everything into dir.
bool WriteProject(const std::string& dir, const std::vector<std::pair<std::string, std::vector<std::string>>>& groups,
                  std::string* error);

// The sample disc's groups: the boot loader (screens/boot/loaderboot) and
// the test movies (tests/menu, tests/anim, tests/logic).
std::vector<std::pair<std::string, std::vector<std::string>>> SampleGroups();

}  // namespace vuiproj
