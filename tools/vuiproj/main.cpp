// vuiproj: builds UI_PROJ.DAT and its group files from vmvc scenes.
//   vuiproj OUTDIR GROUPFILE SCENE... [-- GROUPFILE SCENE...]...
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "vuiproj/vuiproj.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vuiproj OUTDIR GROUPFILE SCENE... [-- GROUPFILE SCENE...]...\n");
    return 2;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  bool newGroup = true;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      newGroup = true;
      continue;
    }
    if (newGroup) {
      groups.push_back({argv[i], {}});
      newGroup = false;
      continue;
    }
    std::ifstream f(argv[i]);
    if (!f) {
      std::fprintf(stderr, "vuiproj: cannot read %s\n", argv[i]);
      return 1;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    groups.back().second.push_back(ss.str());
  }
  std::string error;
  if (!vuiproj::WriteProject(argv[1], groups, &error)) {
    std::fprintf(stderr, "vuiproj: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
