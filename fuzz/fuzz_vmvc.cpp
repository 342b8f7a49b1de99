// Fuzzes the movie compiler: the input is a scene description (and, whole,
// an assembler text). Whatever compiles is validated and, when sound, listed
// and written as a movie file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/runtime/IvoxValidate.h"
#include "vmvc/vmvc.h"
#include "vmvdump/vmvdump.h"

namespace {
void* Alloc(u32 n) { return std::malloc(n ? n : 1); }
void Free(void* p, u32) { std::free(p); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  vmvc::Code code;
  std::string error;
  vmvc::Assemble(text, &code, &error);
  vmvc::Image img;
  if (!vmvc::Compile(text, &img, &error)) return 0;
  char why[200];
  if (!IvoxValidateImage(img.movie.data(), u32(img.movie.size()), img.constants.data(), u32(img.constants.size()),
                         {Alloc, Free}, why, sizeof why))
    return 0;
  std::string listing;
  if (!vmvdump::Dump(img.movie.data(), u32(img.movie.size()), img.constants.data(), u32(img.constants.size()),
                     &listing))
    std::abort();
  std::vector<u8> file;
  vmvc::WriteMovieFile(img, &file, &error);
  return 0;
}
