// Fuzzes interface videos: any chunk stream as item 0 of a video library,
// played through the video layer frame by frame with a stepping clock, with
// and without the alpha map, looping or not, then stopped and deleted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/MovieRcmp/kmv.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/stream/stream.h"
#include "fuzz_setup.h"
#include "platform/os.h"
#include "resfile/resfile.h"
#include "ui/host/uiglibrary.h"

namespace {
s64 g_sixtieths = 0;
s64 Ticks() { return g_sixtieths * s64(OS_TIMER_CLOCK / 60); }
std::string g_root;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static bool up = [] {
    FuzzMemUp(0x1000000);
    g_root = FuzzDiscUp("/tmp/fuzz_uigfmv_XXXXXX");
    ResInit(8);
    StreamInit();
    MovieRcmpSetTimeSource(Ticks);
    MovieRcmpInstallKMVCodec(RCMP::KMV_CODEC_create);
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size < 1 || size > (1u << 18)) return 0;
  const u8 pick = data[0];
  std::vector<u8> file;
  resfile::Options opt;
  opt.Compress = false;
  std::string error;
  if (!resfile::Build({{"video", std::vector<u8>(data + 1, data + size), 0}}, opt, file, &error) ||
      !resfile::WriteFile(g_root + "/VIDEO.DAT", file))
    return 0;
  UIGFmvResetState();
  UIGFmvUseAlphaMap(pick & 1);
  const UIGLibrariesInitParms_t p = {1, 0, 1};
  UIGLibraryInfo_t* t = UIGLibraryInit(&p);
  UIGLibrarySet(t, 0, "VIDEO.DAT", 1, 0, UIGLIBRARY_FMV | UIGLIBRARY_PREOPEN);
  UIGLibraryLoadItem(t, 0, 0);
  UigFmvSetLooping(t, 0, 0, (pick >> 1) & 1);
  UIGFmvStart(t, 0, 0);
  g_sixtieths = 600;
  for (int frame = 0; frame < 40 && !UIGFmvIsFinished(); ++frame) {
    UIGLibraryProcess(t);
    g_sixtieths += 1 + ((pick >> 2) & 3);
    UIGFmvUpdate(t, 0, 0);
  }
  UIGFmvStop(t, 0, 0);
  UIGLibraryUnLoadItem(t, 0, 0);
  UIGLibraryShutdown(t);
  if (MemCheckSentinelAll(MEM_HEAP_MAIN)) std::abort();
  return 0;
}
