// qkl OUT NAME=FILE... : writes a quick-load index holding, for each resource
// file in the order given, its header blocks followed by each of its
// resources in index order. NAME is the name the game opens the file by.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/byteorder.h"
#include "qkl/qkl.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qkl OUT NAME=FILE...\n");
    return 2;
  }
  qkl::Writer w;
  std::vector<std::pair<std::string, u32>> order;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "qkl: expected NAME=FILE, got %s\n", argv[i]);
      return 2;
    }
    std::ifstream f(arg.substr(eq + 1), std::ios::binary);
    std::vector<u8> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (image.size() < 16) {
      std::fprintf(stderr, "qkl: %s is not a resource file\n", arg.c_str() + eq + 1);
      return 1;
    }
    order.push_back({arg.substr(0, eq), plat::be16(&image[14])});
    if (!w.AddFile(arg.substr(0, eq), std::move(image))) {
      std::fprintf(stderr, "qkl: name \"%s\" does not fit: names hold 1 to %zu characters\n", arg.substr(0, eq).c_str(),
                   qkl::Writer::kNameSize - 1);
      return 1;
    }
  }
  for (auto& [name, n] : order) {
    if (!w.Add({0, name, 0})) {
      std::fprintf(stderr, "qkl: %s is not a resource file\n", name.c_str());
      return 1;
    }
    for (u32 r = 0; r < n; ++r) w.Add({1, name, r});
  }
  std::vector<u8> out = w.Build();
  std::ofstream o(argv[1], std::ios::binary);
  o.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return o ? 0 : 1;
}
