// Movie sounds play through the engine's sound module: a test movie with two
// sound assets (banks built from tone sources) under an interface that
// declines sounds, run in the virtual clock into a WAV. The bytes repeat
// from run to run and are pinned, so the build, the bank writer and the
// sound path all show here.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sound/snd.h"
#include "platform/axsink.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "ui/host/fenra.h"
#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

namespace {

u64 Fnv1a(const std::vector<u8>& b) {
  u64 h = 0xcbf29ce484222325ull;
  for (u8 c : b) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

std::vector<u8> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Sounds are the movie's own: every interface answer is the base class's
// (it takes no sound, so the layer loads, plays and frees them).
class DecliningInterface : public FenraInterface {
 public:
  void SendMessage(u32, const FenraMessage&, FenraMessage*) override {}
  const char* GetExternVariable(const char*) override { return nullptr; }
  void SetExternVariable(const char*, const char*) override {}
  void SendCommand(const char*, const char*) override {}
  char* LoadVariables(const char*) override { return nullptr; }
  void CustomRender(const IvoxCXForm&, const char*, const char*, const char*, f32, f32, f32, f32) override {}
  int GetPoolSize(int) override { return 32; }
  bool OnLoadSound(int, const char*, void**) override { return ++asked[0], false; }
  bool OnFreeSound(void*) override { return ++asked[1], false; }
  bool OnStartSound(void*, const char*) override { return ++asked[2], false; }
  int asked[3] = {};  // loads, frees and starts the interface was offered
};

// A click at once, a chime half a second later (frame 15 at 33 ms).
std::string SoundMovie() {
  std::string s = "movie \"tests/sound\"\nms 33\nsound click bank \"click.bank\"\nsound chime bank \"chime.bank\"\n";
  s += "frame { startsound click }\n";
  for (int f = 1; f < 15; ++f) s += "frame { nothing }\n";
  s += "frame { startsound chime; actions { Stop } }\n";
  return s;
}

bool WriteProject(const std::string& dir, std::string* error) {
  std::ofstream(dir + "/click.bank") << "patch click\nlayer\ntone square 880 90 50 1\n";
  std::ofstream(dir + "/chime.bank") << "patch chime\nlayer\ntone sine 523 400 60 2\n";
  vmvc::Image image;
  if (!vmvc::Compile(SoundMovie(), &image, error, &dir)) return false;
  vuiproj::Group g{"UISOUND.DAT", {{"tests/sound", {}}}};
  if (!vmvc::WriteMovieFile(image, &g.movies[0].file, error)) return false;
  std::vector<u8> proj;
  std::vector<std::vector<u8>> files;
  if (!vuiproj::Build({g}, &proj, &files, error)) return false;
  return resfile::WriteFile(dir + "/UI_PROJ.DAT", proj) && resfile::WriteFile(dir + "/UISOUND.DAT", files[0]);
}

SndHeapInfo_t g_regions[2] = {{0, 0xC00000, 0xE00000}, {1, 0xE00000, 0x1000000}};

// One run: 40 interface frames, the output into wav; what the interface was
// offered into asked.
std::vector<u8> RunMovie(const std::string& dir, const std::string& wav, std::vector<int>* asked) {
  // The project writer left the compression module up on the heap it used.
  if (GCmpIsActive()) GCmpShutdown();
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  sndgs = SndGlobalState{};
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase, 0x800000u, 32, 0};
  MemInitParms_t mp{};
  mp.pMainHeapDef = &kMain;
  EXPECT_EQ(MemInit(&mp), 0u);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  static const MemHeapDef_t kEvt = {"SND_EVT", MEM_HEAP_SND_EVT, MEM_HEAP_MAIN, 0x20000, 32, 10};
  EXPECT_EQ(MemInitHeap(&kEvt), 0u);
  PlatDvdSetRoot(dir.c_str());
  TestFilesUp(16);
  StreamInit();
  ResInit(16);
  std::string error;
  EXPECT_TRUE(PlatAudioOpenWav(wav.c_str(), &error)) << error;
  SndInitParms_t p;
  SndDefaultParms(&p, g_regions);
  EXPECT_EQ(SndInit(&p), 0);
  EXPECT_EQ(SndEnabled(), 1);
  DecliningInterface itf;
  {
    Fenra fenra;
    fenra.Init(&itf);
    EXPECT_TRUE(fenra.LoadProject("UI_PROJ.DAT"));
    fenra.LoadAnimation("tests/sound", "_level0");
    u64 ms = 0;
    for (int frame = 0; frame < 40; ++frame) {
      fenra.Process(33);
      ms += 33;
      SndService();
      for (int k = 0; k < 1000 && PlatAudioFrames() * 5 < ms; ++k) OSYieldThread();
    }
    fenra.Exit();
  }
  *asked = {itf.asked[0], itf.asked[1], itf.asked[2]};
  SndShutdown();
  ResShutdown();
  StreamShutdown();
  TestFlowLeftoversDown();
  MemShutdown();
  PlatAudioStop();
  PlatReset();
  return ReadAll(wav);
}

// Peak of the left channel over [from, to) seconds of a 32 kHz stereo WAV.
s32 Peak(const std::vector<u8>& wav, double from, double to) {
  s32 p = 0;
  for (size_t i = 44 + size_t(from * 32000) * 4; i + 1 < wav.size() && i < 44 + size_t(to * 32000) * 4; i += 4)
    p = std::max(p, std::abs(s32(s16(wav[i] | wav[i + 1] << 8))));
  return p;
}

TEST(FenraSoundGolden, MovieSoundsPlayThroughTheSoundModuleTheSameEveryRun) {
  const std::string& dir = TestTempFolder("fenrasound");
  std::string error;
  ASSERT_TRUE(WriteProject(dir, &error)) << error;
  std::vector<int> asked;
  const std::vector<u8> a = RunMovie(dir, dir + "/a.wav", &asked);
  // Each sound is offered to the interface first: two loads, two frees, two
  // starts.
  EXPECT_EQ(asked, (std::vector<int>{2, 2, 2}));
  const std::vector<u8> b = RunMovie(dir, dir + "/b.wav", &asked);
  ASSERT_GT(a.size(), 44u + 32000u * 4u);
  EXPECT_EQ(a, b);
  // The click sounds at once, silence between, the chime from frame 15.
  // The same bytes in the sanitizer and release builds.
  EXPECT_GT(Peak(a, 0.0, 0.09), 1000);
  EXPECT_EQ(Peak(a, 0.2, 0.45), 0);
  EXPECT_GT(Peak(a, 0.5, 0.8), 1000);
  EXPECT_EQ(Fnv1a(a), 0xec728ec1cc70123dull) << std::hex << "0x" << Fnv1a(a);
}

}  // namespace
