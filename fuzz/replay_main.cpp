// Runs fuzz targets without libFuzzer: every file of the corpus folders named
// after the target (none: the target's own seed folder), then a fixed set of
// pseudo-random inputs. The test build links every target into this one
// binary (the core is linked once, not once a target) and runs each of them
// this way, so the targets keep compiling and their seeds keep passing under
// the sanitizers.
//
//   fuzz_replay TARGET [CORPUS_FOLDER ...]
//   fuzz_replay --list
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_replay_targets.h"

namespace {
using EntryFn = int (*)(const uint8_t*, size_t);

// libFuzzer never hands over a null pointer, even for an empty input.
void Run(EntryFn entry, const std::vector<uint8_t>& bytes) {
  static const uint8_t none = 0;
  entry(bytes.empty() ? &none : bytes.data(), bytes.size());
}

EntryFn Find(const char* name) {
  for (const FuzzReplayTargetT& t : kFuzzReplayTargets)
    if (std::strcmp(t.name, name) == 0) return t.entry;
  return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET [CORPUS_FOLDER ...] | --list\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--list") == 0) {
    for (const FuzzReplayTargetT& t : kFuzzReplayTargets) std::printf("%s\n", t.name);
    return 0;
  }
  const EntryFn entry = Find(argv[1]);
  if (entry == nullptr) {
    std::fprintf(stderr, "fuzz_replay: no target named %s (--list names them)\n", argv[1]);
    return 2;
  }
  size_t files = 0;
  std::vector<std::string> dirs(argv + 2, argv + argc);
  if (dirs.empty()) dirs.push_back(std::string(VELTRA_FUZZ_CORPUS_ROOT) + "/" + argv[1]);
  for (const std::string& dir : dirs) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
      std::fprintf(stderr, "%s: not a folder, skipped\n", dir.c_str());
      continue;
    }
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file()) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Run(entry, bytes);
      ++files;
    }
  }
  uint32_t x = 0x9E3779B9u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int i = 0; i < 64; ++i) {
    std::vector<uint8_t> bytes(next() % (i < 32 ? 64 : 1024));
    for (uint8_t& b : bytes) b = uint8_t(next());
    Run(entry, bytes);
  }
  std::printf("%zu corpus files and 64 random inputs\n", files);
  return 0;
}
