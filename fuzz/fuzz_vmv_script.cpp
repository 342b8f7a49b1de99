// Fuzzes the script compiler: the input is a script. Whatever compiles must
// assemble into a one-frame movie, which the validator must accept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/runtime/IvoxValidate.h"
#include "vmvc/vmvc.h"

namespace {
void* Alloc(u32 n) { return std::malloc(n ? n : 1); }
void Free(void* p, u32) { std::free(p); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string assembly, error;
  if (!vmvc::CompileScript(text, &assembly, &error)) return 0;
  vmvc::Image img;
  if (!vmvc::Compile("movie \"s\"\nframe { actions {\n" + assembly + "\n} }\n", &img, &error)) {
    std::fprintf(stderr, "fuzz_vmv_script: the assembler refused the output: %s\n", error.c_str());
    std::abort();
  }
  char why[200];
  if (!IvoxValidateImage(img.movie.data(), u32(img.movie.size()), img.constants.data(), u32(img.constants.size()),
                         {Alloc, Free}, why, sizeof why)) {
    std::fprintf(stderr, "fuzz_vmv_script: the validator refused the output: %s\n", why);
    std::abort();
  }
  return 0;
}
