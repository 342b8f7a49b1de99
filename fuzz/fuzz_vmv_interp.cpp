// Fuzzes the action interpreter: the input is a script, or assembler text
// when it starts with "asm\n". Whatever compiles and validates runs as the
// actions of both frames of a looping movie for a few frames; between frames
// the interpreter's stacks must be empty (assembler text may leave values),
// and after shutdown every block must be back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_ivox_host.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxValidate.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace {
using namespace fuzzivox;

void* ValidateAlloc(u32 n) { return std::malloc(n ? n : 1); }
void ValidateFree(void* p, u32) { std::free(p); }

bool g_assembly;  // the input is assembler text
void Check(const char* when) { fuzzivox::CheckStacks("fuzz_vmv_interp", when, g_assembly); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = fuzzivox::HostUp("FUZZINTERP");
  (void)up;
  if (size > 8 * 1024) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string assembly, error;
  g_assembly = text.rfind("asm\n", 0) == 0;
  if (g_assembly) {
    assembly = text.substr(4);
    if (assembly.find('}') != std::string::npos) return 0;  // would close the actions block
  } else if (!vmvc::CompileScript(text, &assembly, &error)) {
    return 0;
  }
  g_image = vmvc::Image();
  const std::string actions = "actions {\n" + assembly + "\n}";
  if (!vmvc::Compile("movie \"fuzz\"\nms 10\nframe { " + actions + " }\nframe { " + actions + " }\n", &g_image,
                     &error))
    return 0;
  char why[200];
  if (!IvoxValidateImage(g_image.movie.data(), u32(g_image.movie.size()), g_image.constants.data(),
                         u32(g_image.constants.size()), {ValidateAlloc, ValidateFree}, why, sizeof why))
    return 0;

  gIvoxFuncs.pfnLoadAnimation = LoadAnimation;
  gIvoxFuncs.pfnFreeAnimation = FreeBlock;
  gIvoxFuncs.pfnFreeConstantTable = FreeBlock;
  IvoxInitialize(nullptr);
  IvoxLoadAnimation("fuzz", "_level0");
  IvoxUpdate(0);
  Check("loading");
  for (int frame = 0; frame < 4; ++frame) {
    IvoxUpdate(10);
    Check("a frame");
  }
  IvoxShutdown(0);
  if (g_live != 0) {
    std::fprintf(stderr, "fuzz_vmv_interp: %ld blocks left after shutdown\n", g_live);
    std::abort();
  }
  return 0;
}
