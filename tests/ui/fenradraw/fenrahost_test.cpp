// The host core's dispatch and state: extern variables, commands and custom
// controls in their order (video control, swappable control, game), the
// render-state tracker around custom drawing, the pools, and input queued
// for the runtime.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fenradraw_fixture.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxRender.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace fenradraw {
namespace {

// Two controls that each take some names: "v*" the video control, "s*" and
// "both" the swappable one ("both" the video one too).
std::vector<std::string> g_seen;
bool Starts(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }
u8 VideoSet(const char* name, const char*) {
  if (!Starts(name, "v") && std::strcmp(name, "both") != 0) return 0;
  g_seen.push_back(std::string("video set ") + name);
  return 1;
}
u8 SwapSet(const char* name, const char*) {
  if (!Starts(name, "s") && std::strcmp(name, "both") != 0) return 0;
  g_seen.push_back(std::string("swappable set ") + name);
  return 1;
}
const char* VideoGet(const char* name) { return Starts(name, "v") || std::strcmp(name, "both") == 0 ? "from video" : nullptr; }
const char* SwapGet(const char* name) { return Starts(name, "s") || std::strcmp(name, "both") == 0 ? "from swappable" : nullptr; }
void VideoAction(const char* params) { g_seen.push_back(std::string("video action ") + params); }
void SwapAction(const char* params) { g_seen.push_back(std::string("swappable action ") + params); }
void VideoDraw(const IvoxCXForm&, const char* target, const char*, FenraRenderUnit*) {
  g_seen.push_back(std::string("video draws ") + target + " in state " +
                   std::to_string(FenraRenderState::m_eCurrentConfig));
}
void SwapDraw(const IvoxCXForm&, const char* target, const char*, FenraRenderUnit*) {
  g_seen.push_back(std::string("swappable draws ") + target);
}
const FenraControlT kVideo = {"fenraFmv", VideoSet, VideoGet, VideoAction, VideoDraw};
const FenraControlT kSwap = {"fenraImage", SwapSet, SwapGet, SwapAction, SwapDraw};

class FenraHost : public FenraDraw {
 protected:
  void SetUp() override {
    FenraDraw::SetUp();
    g_seen.clear();
  }
  void TearDown() override {
    FenraSetControls(nullptr, nullptr);
    FenraDraw::TearDown();
  }
  static std::string Extern(const char* name) {
    char* v = gIvoxFuncs.pfnGetExternVariable(name);
    std::string out = v ? v : "(null)";
    gIvoxFuncs.pfnMemFree(v);
    return out;
  }
  static void Custom(const char* type, const char* target) {
    ASSERT_TRUE(IvoxMath::ClipStackPushUnit());
    gIvoxFuncs.pfnCustomControlRender(const_cast<char*>(type), const_cast<char*>(target), nullptr, "");
    IvoxMath::ClipStackPop();
  }
};

TEST_F(FenraHost, ExternsCommandsAndCustomControlsGoToTheVideoControlThenTheSwappableThenTheGame) {
  FenraSetControls(&kVideo, &kSwap);
  itf.externAnswer = "from game";
  const struct {
    const char* name;
    const char* read;
  } kReads[] = {{"vol", "from video"}, {"both", "from video"}, {"slot", "from swappable"}, {"gauge", "from game"}};
  for (const auto& c : kReads) EXPECT_EQ(Extern(c.name), c.read) << c.name;
  itf.externAnswer = nullptr;
  EXPECT_EQ(Extern("gauge"), "");  // nobody knows it: empty, never null

  for (const char* name : {"vol", "both", "slot", "gauge"}) gIvoxFuncs.pfnSetExternVariable(name, "1");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"video set vol", "video set both", "swappable set slot"}));
  EXPECT_EQ(itf.game, (std::vector<std::string>{"set gauge"}));

  g_seen.clear();
  itf.game.clear();
  gIvoxFuncs.pfnCommand("fenraFmv", "play intro");
  gIvoxFuncs.pfnCommand("fenraImage", "swap 3");
  gIvoxFuncs.pfnCommand("fenraFmvX", "p");
  gIvoxFuncs.pfnCommand("quit", "");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"video action play intro", "swappable action swap 3"}));
  EXPECT_EQ(itf.game, (std::vector<std::string>{"command fenraFmvX", "command quit"}));

  g_seen.clear();
  Custom("fenraFmv", "/movie");
  Custom("fenraImage", "/picture");
  Custom("3DModel_0", "/car");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"video draws /movie in state 3", "swappable draws /picture"}));
  EXPECT_EQ(itf.custom, (std::vector<std::string>{"3DModel_0"}));
}

// Names, commands and custom controls of neither control reach the game.
TEST_F(FenraHost, WhatNeitherControlKnowsReachesTheGame) {
  itf.externAnswer = "x";
  EXPECT_EQ(Extern("anything"), "x");
  itf.externAnswer = nullptr;
  gIvoxFuncs.pfnSetExternVariable("anything", "1");
  gIvoxFuncs.pfnCommand("quit", "");
  EXPECT_EQ(itf.game, (std::vector<std::string>{"set anything", "command quit"}));
  EXPECT_STREQ(FenraVideoControl().type, "fenraFmv");
  EXPECT_STREQ(FenraSwappableControl().type, "fenraImage");
}

// Custom drawing runs in its own render state; entering it commits once,
// and a text draw resets the tracker so the next custom drawing commits
// again.
TEST_F(FenraHost, CustomControlsDrawInTheirOwnRenderState) {
  FenraRenderState::Reset();
  const u32 before = FenraRenderState::s_uCommits;
  Custom("3DModel_1", "/a");
  Custom("3DModel_2", "/b");
  EXPECT_EQ(FenraRenderState::s_uCommits - before, 1u);
  gIvoxFuncs.pfnDrawString(nullptr, IvoxMaskRenderOperation_None);
  EXPECT_EQ(FenraRenderState::m_eCurrentConfig, FenraRenderState::CONFIG_UNKNOWN);
  Custom("3DModel_3", "/c");
  EXPECT_EQ(FenraRenderState::s_uCommits - before, 2u);
  EXPECT_EQ(itf.customConfigs, (std::vector<u32>{3, 3, 3}));
  // Shape drawing switches back without a commit; text commits.
  FenraRenderState::Set(FenraRenderState::CONFIG_RENDERUNIT);
  FenraRenderState::Set(FenraRenderState::CONFIG_TEXT);
  EXPECT_EQ(FenraRenderState::s_uCommits - before, 3u);
  FenraCustomRender::Enter();
  EXPECT_EQ(FenraRenderState::m_eCurrentConfig, FenraRenderState::CONFIG_CUSTOMDRAW);
  FenraCustomRender::Exit();
  EXPECT_EQ(FenraRenderState::m_eCurrentConfig, FenraRenderState::CONFIG_CUSTOMDRAW);
}

TEST_F(FenraHost, SizesUpTo128ComeFromTheirPoolAndAnEmptyPoolFallsBack) {
  const struct {
    int size;
    s32 pool;
  } kCases[] = {{0, 1}, {1, 1}, {5, 1}, {8, 1}, {9, 3}, {100, 25}, {128, 31}, {129, -1}, {4096, -1}};
  for (const auto& c : kCases) {
    void* p = Fenra::AllocateMem(c.size);
    ASSERT_NE(p, nullptr) << c.size;
    EXPECT_EQ(Fenra::PoolIndexOf(p), c.pool) << c.size;
    Fenra::FreeMem(p);
  }
  // The interface gives the 12- and 16-byte pools no blocks: 16-byte
  // requests come from the heap, 24-byte ones still from their pool.
  fenra->Exit();
  itf.emptyPool = 16;
  fenra->Init(&itf);
  void* p = Fenra::AllocateMem(16);
  EXPECT_EQ(Fenra::PoolIndexOf(p), -1);
  Fenra::FreeMem(p);
  void* q = Fenra::AllocateMem(24);
  EXPECT_EQ(Fenra::PoolIndexOf(q), 5);
  Fenra::FreeMem(q);
  itf.emptyPool = 0;
}

// Pools of three blocks each put several pool boundaries inside one
// 128-byte stretch of the arena: every released block still goes back to
// its own pool, so the next requests of each size get blocks of that size.
TEST_F(FenraHost, ReleasedBlocksGoBackToTheirOwnPool) {
  fenra->Exit();
  itf.everyPool = 3;
  fenra->Init(&itf);
  std::vector<int> pooled[2];
  for (int round = 0; round < 2; ++round) {
    std::vector<void*> blocks;
    for (int size = 8; size <= 128; size += 8) {
      int n = 0;
      // 3 blocks of its own and the 3 the size below lends, less what the
      // runtime holds; then the heap.
      for (int k = 0; k < 7; ++k) {
        void* p = Fenra::AllocateMem(size);
        const s32 pool = Fenra::PoolIndexOf(p);
        if (pool >= 0) {
          EXPECT_EQ(pool, size / 4 - 1) << size;
          ++n;
        }
        blocks.push_back(p);
      }
      pooled[round].push_back(n);
    }
    // Released in an order unlike the pools'.
    for (size_t i = 0; i < blocks.size(); i += 2) Fenra::FreeMem(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2) Fenra::FreeMem(blocks[i]);
  }
  EXPECT_EQ(pooled[0], pooled[1]);
  EXPECT_EQ(pooled[0].back(), 5);  // the script message object holds one block of 128
  itf.everyPool = 0;
}

#if defined(__SANITIZE_ADDRESS__)
// A freed pool block is poisoned, so a use after free is caught; handed out
// again it is whole.
TEST_F(FenraHost, FreePoolBlocksArePoisoned) {
  auto* p = static_cast<u8*>(Fenra::AllocateMem(24));
  ASSERT_GE(Fenra::PoolIndexOf(p), 0);
  EXPECT_FALSE(__asan_address_is_poisoned(p + 23));
  Fenra::FreeMem(p);
  EXPECT_TRUE(__asan_address_is_poisoned(p));
  EXPECT_TRUE(__asan_address_is_poisoned(p + 23));
  EXPECT_DEATH(static_cast<volatile u8*>(p)[8] = 1, "use-after-poison");
  auto* again = static_cast<u8*>(Fenra::AllocateMem(24));
  EXPECT_EQ(again, p);
  EXPECT_FALSE(__asan_address_is_poisoned(again + 23));
  Fenra::FreeMem(again);
}
#endif

// The queued input word: type, state and controller.
struct Queued {
  u32 type, state, controller;
  bool operator==(const Queued&) const = default;
};
std::vector<Queued> TakeQueued() {
  std::vector<Queued> out;
  for (int i = 0; i < gpPool->QueuedInputs(); ++i) {
    const u32 w = gpPool->QueuedInput(i);
    out.push_back({w >> 17, (w >> 10) & 0x7F, (w >> 2) & 0xFF});
  }
  gpPool->DiscardInputs();
  return out;
}

TEST_F(FenraHost, ButtonsQueueAPressAboveZeroForTheirGamepad) {
  gpPool->DiscardInputs();
  const struct {
    u32 channel;
    IvoxInputType input;
    f32 value;
    Queued want;
  } kCases[] = {
      {0, IvoxInputType(14), 0.0f, {14, 1, 2}},   // 0.0 releases
      {0, IvoxInputType(14), 0.5f, {14, 0, 2}},   // any value above 0 presses
      {0, IvoxInputType(15), -0.5f, {15, 1, 2}},  // at or below 0 releases
      {1, IvoxInputType(302), 1.0f, {302, 0, 3}}, // channel 1 is controller 3
      {7, IvoxInputType(301), 1.0f, {301, 0, 9}},
  };
  for (const auto& c : kCases) {
    fenra->AddUserInput(c.channel, c.input, c.value);
    EXPECT_EQ(TakeQueued(), std::vector<Queued>{c.want}) << c.channel << " " << c.input << " " << c.value;
  }
}

TEST_F(FenraHost, SticksKeepTheOtherAxisAndRepeatOnlyWhenForced) {
  gpPool->DiscardInputs();
  fenra->SetAnalogStickPosition(0.25f, 0.75f, 0, 1, 0);
  EXPECT_EQ(TakeQueued(), (std::vector<Queued>{{502, 0, 2}}));  // side 1 is the right stick
  fenra->SetAnalogStickXPosition(-0.5f, 0, 1, 0);
  EXPECT_EQ(TakeQueued(), (std::vector<Queued>{{502, 0, 2}}));
  EXPECT_EQ(gpPool->Stick(1).fXAxisValue, -0.5f);
  EXPECT_EQ(gpPool->Stick(1).fYAxisValue, 0.75f);  // y kept
  fenra->SetAnalogStickYPosition(0.75f, 0, 1, 0);    // the same position again
  EXPECT_TRUE(TakeQueued().empty());
  fenra->SetAnalogStickYPosition(0.75f, 0, 1, 1);  // forced
  EXPECT_EQ(TakeQueued(), (std::vector<Queued>{{502, 0, 2}}));
  fenra->SetAnalogStickXPosition(0.5f, 2, 0, 0);
  EXPECT_EQ(TakeQueued(), (std::vector<Queued>{{501, 0, 4}}));
  EXPECT_EQ(gpPool->Stick(0).fYAxisValue, 0.0f);
  // Channels past the table's ten are refused, not written.
  fenra->SetAnalogStickXPosition(0.5f, 10, 0, 1);
  EXPECT_TRUE(TakeQueued().empty());
}

// An override names another movie: that one loads, and the interface hears
// the new name when the load is done.
class OverrideInterface : public TestInterface {
 public:
  bool OnOverrideAnimation(const char* name, char* newName) override {
    if (std::strcmp(name, "tests/old") != 0) return false;
    std::strcpy(newName, "tests/new");
    return true;
  }
  void OnLoadAnimationDone(const char* name, IvoxSharedPtr<IvoxFile>) override { done.push_back(name); }
  std::vector<std::string> done;
};

TEST_F(FenraHost, AnOverriddenMovieLoadsAndItsNewNameIsReported) {
  OverrideInterface over;
  fenra->Exit();
  fenra->Init(&over);
  Project({R"(movie "tests/new"
shape box rect 0 0 40 40 fill #FF0000
frame { place box depth 1 at 10 10 }
)"});
  fenra->LoadAnimation("tests/old", "_level0");
  Frame();
  EXPECT_EQ(over.done, (std::vector<std::string>{"tests/new"}));
  EXPECT_FALSE(Draws().empty());
  fenra->Exit();
  fenra->Init(&itf);
}

// Option bits: bit 4 always; bit 2 (no enter-frame events) only when the
// interface forbids them; other bits kept.
TEST_F(FenraHost, InitSetsTheRuntimeOptionBits) {
  const struct {
    s32 allow;
    u32 before, after;
  } kCases[] = {{0, 0x0, 0x6}, {1, 0x0, 0x4}, {1, 0x3, 0x5}, {0, 0x9, 0xF}};
  for (const auto& c : kCases) {
    fenra->Exit();
    gIvoxOptFlags = c.before;
    itf.m_bAllowOnEnterFrame = c.allow;
    fenra->Init(&itf);
    EXPECT_EQ(gIvoxOptFlags, c.after) << c.allow << " " << c.before;
  }
  itf.m_bAllowOnEnterFrame = 1;
}

// A game that takes a movie's sounds answers each request itself: its handle
// stands for the sound, and the layer neither loads, plays nor frees one of
// its own (the handle is no layer asset: reading it as one would overrun it).
s32 g_gameSound = 0;
class SoundTakingInterface : public TestInterface {
 public:
  bool OnLoadSound(int id, const char* name, void** sound) override {
    seen.push_back("load " + std::to_string(id) + " " + name);
    *sound = &g_gameSound;
    return true;
  }
  bool OnStartSound(void* sound, const char* name) override {
    seen.push_back(std::string("start ") + name + (sound == &g_gameSound ? " game's" : " layer's"));
    return true;
  }
  bool OnFreeSound(void* sound) override {
    seen.push_back(sound == &g_gameSound ? "free game's" : "free layer's");
    return true;
  }
  std::vector<std::string> seen;
};

TEST_F(FenraHost, ASoundTheGameTakesNeverReachesTheMoviesOwnAssets) {
  SoundTakingInterface taking;
  fenra->Exit();
  fenra->Init(&taking);
  // No owner: a request the game did not take would answer null.
  void* h = gIvoxFuncs.pfnLoadSound(nullptr, 7, "click");
  EXPECT_EQ(h, &g_gameSound);
  gIvoxFuncs.pfnStartSound(h, "click");
  gIvoxFuncs.pfnFreeSound(h);
  // A layer sound the game says it freed stays alive: freeing it here would
  // be a double free if the layer had deleted it too.
  FenraSound* own = FenraNew<FenraSound>(nullptr, 2);
  gIvoxFuncs.pfnStartSound(own, "chime");
  gIvoxFuncs.pfnFreeSound(own);
  EXPECT_EQ(own->m_iID, 2);
  FenraDelete(own);
  EXPECT_EQ(taking.seen, (std::vector<std::string>{"load 7 click", "start click game's", "free game's",
                                                   "start chime layer's", "free layer's"}));
  fenra->Exit();
  fenra->Init(&itf);
  // The fixture's interface declines: without an owner there is no sound,
  // and freeing nothing is harmless.
  EXPECT_EQ(gIvoxFuncs.pfnLoadSound(nullptr, 7, "click"), nullptr);
  gIvoxFuncs.pfnFreeSound(nullptr);
  gIvoxFuncs.pfnStartSound(nullptr, "click");
}

TEST(FenraSoundOff, ASoundWithSoundOffHasNoBankAndPlaysNothing) {
  FenraSound s(nullptr, 3);
  EXPECT_EQ(s.m_pSndBank, nullptr);
  EXPECT_EQ(s.m_eType, ASSET_TYPE_SOUND);
  EXPECT_EQ(s.m_iID, 3);
  s.Play();
}

}  // namespace
}  // namespace fenradraw
