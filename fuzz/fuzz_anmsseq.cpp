// The sequence player over a sequence and its motions from the input, in the
// race's buffers: loaded from a resource file, played, asked for its tags and
// cameras, and every player and static made to choose its motion.
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/animsequencer/animsequencer.h"
#include "fuzz_anim_common.h"
#include "game/render/animintf.h"
#include "game/render/anms.h"
#include "game/render/motobj.h"
#include "resfile/resfile.h"

namespace {
std::string g_disc;
AnimFileDynBufferDef_t g_dyn[3];

void SetUpOnce() {
  static bool done = [] {
    VELTRA_LSAN_DISABLE();
    animfuzz::Up();
    g_disc = FuzzDiscUp("/tmp/veltra_fuzzanms_XXXXXX");
    VELTRA_LSAN_ENABLE();
    return true;
  }();
  (void)done;
}
}  // namespace

// Input: one byte choosing the buffer, two giving the sequence's length,
// then the sequence file and the motions' big file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size < 3 || size > (1u << 18)) return 0;
  const u16 buffer = u16(data[0] % 3);
  const size_t seqLen = std::min<size_t>(size - 3, size_t(data[1]) << 8 | data[2]);
  std::vector<resfile::Entry> e = {{"seq", std::vector<u8>(data + 3, data + 3 + seqLen), 0},
                                   {"mot", std::vector<u8>(data + 3 + seqLen, data + size), 0}};
  std::vector<u8> file;
  if (!resfile::Build(e, resfile::Options{}, file)) return 0;
  resfile::WriteFile(g_disc + "/chardat.dat", file);
  ResInit(4);
  g_dyn[0] = {81920, 0, 0, nullptr};
  g_dyn[1] = {81920, 0, 0, nullptr};
  g_dyn[2] = {13000, 0, 0, nullptr};
  AnimFileSetup_t setup = {nullptr, MEM_HEAP_MAIN, 4, 3, 75, 0, 2, g_dyn};
  AnimIntfSetupForGame("chardat.dat", &setup, nullptr, nullptr, AnimExtnRelocateFile);
  const u32 sizes[3] = {66560, 16384, 2048};
  AnmsInit(3, sizes);
  AnmsPlayInfo_t p{};
  p.SeqId = 0;
  p.Buffer = buffer;
  AnmsLoadAnimFile(&p);
  ResSync(0);
  AnmsPlayScript(&p);
  if (SeqFileFormat_t* f = AnmsGetSeqFile(buffer)) {
    if (SeqncrSequence_t* s = AnimSeqGetSequencePtr(0, f)) {
      Character_t c{};
      CharAnimInitVars(&c, 4);
      for (u32 statics = 0; statics < 2; ++statics)
        for (u32 i = 0; i < (statics ? s->NumStatics : s->NumPlayers) + 1u; ++i) {
          const void* rec = statics ? static_cast<const void*>(AnimSeqncrGetStaticPtr(s, i)) : AnimSeqncrGetPlayerPtr(s, i);
          if (rec) AnmsGetPlayerIndex(&p, *static_cast<const u32*>(rec));
          c.Keys[1] = s32(statics);
          c.Keys[2] = s32(i);
          c.Keys[3] = s32(i % 3);
          AnmsScriptStateSel(nullptr, 1, &c.AnimHdr, c.Channels, &c, 0);
          CharAnimProcess(&c, 2.0f);
        }
    }
    for (u32 k = 0; k < 3; ++k) AnmsGetSeqCamera(0, buffer, k);
  }
  AnmsProcess(&p, 2);
  AnmsShutdownScript(&p);
  AnmsUnloadAnimFile(&p);
  AnmsShutdown();
  AnimIntfShutdownAfterGame();
  ResShutdown();
  if (MemCheckSentinelAll(MEM_HEAP_MAIN)) std::abort();
  return 0;
}
