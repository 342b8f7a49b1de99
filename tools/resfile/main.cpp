// resfile: builds, lists and extracts resource files.
//   resfile build OUT [--codec NAME] [--align N] [--hash 0|1|2] LABEL=FILE...
//   resfile list FILE
//   resfile extract FILE INDEX OUT
//   resfile seeds DIR        (fuzz seed corpus under DIR/fuzz_resfile/)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gcmp/gcmptool.h"
#include "resfile/resfile.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: resfile build OUT [--codec NAME] [--align N] [--hash 0|1|2] LABEL=FILE...\n"
               "       resfile list FILE\n"
               "       resfile extract FILE INDEX OUT\n"
               "       resfile seeds DIR\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  std::string error;
  if (cmd == "seeds") return resfile::WriteSeeds(argv[2]) ? 0 : 1;
  if (cmd == "build") {
    resfile::Options opt;
    int codec = 0;
    std::vector<resfile::Entry> entries;
    for (int i = 3; i < argc; ++i) {
      std::string a = argv[i];
      if ((a == "--codec" || a == "--align" || a == "--hash") && i + 1 < argc) {
        std::string v = argv[++i];
        if (a == "--codec") {
          codec = gcmptool::CodecByName(v);
          if (codec < 0) return std::fprintf(stderr, "resfile: unknown codec \"%s\"\n", v.c_str()), 2;
        } else if (a == "--align") {
          opt.Align = u16(std::strtoul(v.c_str(), nullptr, 10));
        } else {
          opt.HashType = u32(std::strtoul(v.c_str(), nullptr, 10));
        }
        continue;
      }
      size_t eq = a.find('=');
      if (eq == std::string::npos) return Usage();
      resfile::Entry e;
      e.Label = a.substr(0, eq);
      e.Codec = codec;
      if (!resfile::ReadFile(a.substr(eq + 1), e.Data))
        return std::fprintf(stderr, "resfile: cannot read %s\n", a.substr(eq + 1).c_str()), 1;
      entries.push_back(std::move(e));
    }
    std::vector<u8> img;
    if (!resfile::Build(entries, opt, img, &error)) return std::fprintf(stderr, "resfile: %s\n", error.c_str()), 1;
    if (!resfile::WriteFile(argv[2], img)) return std::fprintf(stderr, "resfile: cannot write %s\n", argv[2]), 1;
    return 0;
  }
  std::vector<u8> img;
  if (!resfile::ReadFile(argv[2], img)) return std::fprintf(stderr, "resfile: cannot read %s\n", argv[2]), 1;
  if (cmd == "list") {
    resfile::Listing l;
    if (!resfile::List(img, l, &error)) return std::fprintf(stderr, "resfile: %s\n", error.c_str()), 1;
    std::printf("align %u, hash type %u, radix %u, %zu entries\n", l.Align, l.HashType, l.Radix, l.Entries.size());
    for (size_t i = 0; i < l.Entries.size(); ++i) {
      const resfile::Listed& e = l.Entries[i];
      std::printf("%4zu  offset %8u  stored %8u  full %8u  codec %u  hash %08x\n", i, e.Offset, e.Stored, e.Full, e.Codec,
                  e.Hash);
    }
    return 0;
  }
  if (cmd == "extract" && argc == 5) {
    std::vector<u8> out;
    if (!resfile::Extract(img, u32(std::strtoul(argv[3], nullptr, 10)), out, &error))
      return std::fprintf(stderr, "resfile: %s\n", error.c_str()), 1;
    return resfile::WriteFile(argv[4], out) ? 0 : 1;
  }
  return Usage();
}
