// Runs a fuzz target without libFuzzer: every file of the corpus folders
// named on the command line (none: the target's own seed folder), then a
// fixed set of pseudo-random inputs. The test build runs each target this
// way, so the targets keep compiling and their seeds keep passing under the
// sanitizers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
// libFuzzer never hands over a null pointer, even for an empty input.
void Run(const std::vector<uint8_t>& bytes) {
  static const uint8_t none = 0;
  LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
}
}  // namespace

int main(int argc, char** argv) {
  size_t files = 0;
  std::vector<const char*> dirs(argv + 1, argv + argc);
#ifdef VELTRA_FUZZ_CORPUS
  if (dirs.empty()) dirs.push_back(VELTRA_FUZZ_CORPUS);
#endif
  for (const char* dir : dirs) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
      std::fprintf(stderr, "%s: not a folder, skipped\n", dir);
      continue;
    }
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file()) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Run(bytes);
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
    Run(bytes);
  }
  std::printf("%zu corpus files and 64 random inputs\n", files);
  return 0;
}
