// Sound-stage goldens of race audio: the player engine's pitch follows its
// rpm, a burning car is heard from its side, pause silences the engine, and
// a run gives the same bytes every time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Source/Common/sndlib/sndlib.h"
#include "aemsbank/engines.h"
#include "game/audio/nsndclasses.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "support/engine_state.h"
#include "support/soundstage.h"

namespace {

using soundstage::Stage;

std::string Wav(const char* name) { return TestTempFolder("soundstage") + "/" + name + ".wav"; }

using soundstage::Fundamental;
using soundstage::Mono;

f64 Rms(const std::vector<s16>& s, u32 channel, size_t from, size_t to) {
  f64 sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to && 2 * i + channel < s.size(); ++i, ++n) sum += f64(s[2 * i + channel]) * s[2 * i + channel];
  return n ? std::sqrt(sum / f64(n)) : 0.0;
}

// The player's car under a chase camera 20 ft behind, its engine held at
// each rpm for half a second.
void Sweep(const std::string& wav, std::vector<std::pair<u64, u64>>* windows) {
  Stage stage;
  std::string error;
  ASSERT_TRUE(stage.Up({2, wav, true}, &error)) << error;
  stage.Place(0, {0.0f, 0.0f, 0.0f});
  stage.Place(1, {0.0f, 400.0f, 0.0f});
  stage.Pose(CAMTYPE_NEAR_CHASE, {0.0f, -20.0f, 4.0f}, 0);
  for (f32 rpm : {3000.0f, 6000.0f, 9000.0f}) {
    stage.Engine(0, rpm, 1.0f, 3);
    const u64 from = stage.Frames();
    stage.Tick(30);
    if (windows) windows->push_back({from, stage.Frames()});
  }
  stage.Down();
}

TEST(SoundStage, EngineFundamentalFollowsRpm) {
  const std::string wav = Wav("sweep");
  std::vector<std::pair<u64, u64>> windows;
  Sweep(wav, &windows);
  std::vector<s16> s;
  u32 channels = 0;
  ASSERT_TRUE(soundstage::ReadWav(wav, &s, &channels));
  ASSERT_EQ(channels, 2u);
  ASSERT_GE(s.size() / 2, size_t(windows.back().second) * 160);
  const f32 rpms[3] = {3000.0f, 6000.0f, 9000.0f};
  for (u32 k = 0; k < 3; ++k) {
    const size_t from = size_t(windows[k].first) * 160, to = size_t(windows[k].second) * 160;
    // The last 200 ms of each hold, once the smoothing has settled.
    const std::vector<f32> x = Mono(s, to - 6400, to);
    ASSERT_GT(Rms(s, 0, from, to), 100.0) << rpms[k];
    const f32 want = rpms[k] / 15.0f;
    EXPECT_NEAR(Fundamental(x, want * 0.7f, want * 1.4f), want, want * 0.02f) << rpms[k];
  }
}

// Level (dB) of a mono stretch.
f64 Db(const std::vector<f32>& x) {
  f64 sum = 0;
  for (f32 v : x) sum += f64(v) * v;
  return 10.0 * std::log10(std::max(sum / f64(std::max<size_t>(x.size(), 1)), 1e-9));
}

// An rpm sweep through every anchor from 1,500 to 9,400 in fourth (no
// limiter) at full throttle: from one 50 ms window to the next the level
// moves no more than the largest step between neighbouring anchors' own
// loops, plus the engine's own window-to-window ripple.
TEST(SoundStage, AnchorCrossfadesStepNoMoreThanTheLoops) {
  const std::string wav = Wav("crossfade");
  u64 from = 0, to = 0;
  {
    Stage stage;
    std::string error;
    ASSERT_TRUE(stage.Up({1, wav, true}, &error)) << error;
    stage.Place(0, {0.0f, 0.0f, 0.0f});
    stage.Pose(CAMTYPE_NEAR_CHASE, {0.0f, -20.0f, 4.0f}, 0);
    stage.Engine(0, 1500.0f, 1.0f, 4);
    stage.Tick(30);  // the voice's fade-in
    from = stage.Frames();
    for (u32 t = 0; t <= 300; ++t) {
      stage.Engine(0, 1500.0f + 7900.0f * f32(t) / 300.0f, 1.0f, 4);
      stage.Tick();
    }
    to = stage.Frames();
    stage.Down();
  }
  std::vector<s16> s;
  u32 channels = 0;
  ASSERT_TRUE(soundstage::ReadWav(wav, &s, &channels));
  ASSERT_GE(s.size() / 2, size_t(to) * 160);
  // The loops' own steps between neighbouring anchors (on load, open and
  // muffled), as the stage's character synthesizes them.
  const s32 character = aemsbank::EngineCharacterOfBank(u32(aemsbank::NsoundBankOf("GEN5_Engine")));
  ASSERT_GE(character, 0);
  f64 loopStep = 0;
  for (u32 tone = 0; tone < 2; ++tone) {
    f64 last = 0;
    for (u32 a = 0; a < aemsbank::kEngineAnchorCount; ++a) {
      const std::vector<s16> loop = aemsbank::EngineLoop(u32(character), a, 0, tone);
      const f64 db = Db(std::vector<f32>(loop.begin(), loop.end()));
      if (a) loopStep = std::max(loopStep, std::fabs(db - last));
      last = db;
    }
  }
  constexpr size_t kWindow = 1600;
  f64 worst = 0, last = 0;
  size_t worstAt = 0;
  for (size_t at = size_t(from) * 160; at + kWindow <= size_t(to) * 160; at += kWindow) {
    const f64 db = Db(Mono(s, at, at + kWindow));
    if (at > size_t(from) * 160 && std::fabs(db - last) > worst) {
      worst = std::fabs(db - last);
      worstAt = at;
    }
    last = db;
  }
  EXPECT_LE(worst, loopStep + 1.5) << "at sample " << worstAt << ", loops step " << loopStep;
  EXPECT_GT(loopStep, 0.0);
}

TEST(SoundStage, RunsGiveTheSameBytes) {
  const std::string a = Wav("same_a"), b = Wav("same_b");
  Sweep(a, nullptr);
  Sweep(b, nullptr);
  const u64 ha = soundstage::HashFile(a);
  EXPECT_NE(ha, 0u);
  EXPECT_EQ(ha, soundstage::HashFile(b));
  EXPECT_EQ(ha, 0x1fca8c619e8331b5ull) << std::hex << "0x" << ha;
}

TEST(SoundStage, BurningCarToTheRightIsLouderOnTheRight) {
  const std::string wav = Wav("fire");
  u64 end = 0;
  {
    Stage stage;
    std::string error;
    ASSERT_TRUE(stage.Up({2, wav, false}, &error)) << error;
    // The camera looks along +y; the burning car stands 50 ft to its right.
    stage.Pose(CAMTYPE_FREE, {0.0f, 0.0f, 4.0f}, 0);
    stage.Place(0, {0.0f, 300.0f, 0.0f});
    stage.Place(1, {50.0f, 0.0f, 0.0f});
    NSndGameFireStarter(stage.CarAt(1), 1, NSND_TYPE_ENGINE_FIRE);
    stage.Tick(60);
    ASSERT_NE(NSndGameGetState()->fire, nullptr);
    end = stage.Frames();
    stage.Down();
  }
  std::vector<s16> s;
  u32 channels = 0;
  ASSERT_TRUE(soundstage::ReadWav(wav, &s, &channels));
  ASSERT_GE(s.size() / 2, size_t(end) * 160);
  const size_t to = size_t(end) * 160;
  const f64 left = Rms(s, 0, to - 8000, to), right = Rms(s, 1, to - 8000, to);
  ASSERT_GT(right, 10.0);
  EXPECT_GE(20.0 * std::log10(right / std::max(left, 1e-9)), 6.0) << left << " " << right;
}

// The trace shows, inside the frame that plays them, each patch a race
// effect plays (slot, patch, voice) and each stream file it queues
// (logical stream, resource, hold time, answer).
TEST(SoundStage, TheTraceShowsPatchesAndQueuesInTheirFrame) {
  const std::string wav = Wav("effects");
  std::vector<std::string> trace;
  {
    Stage stage;
    std::string error;
    ASSERT_TRUE(stage.Up({1, wav, false}, &error)) << error;
    NSndFXInit();
    NSndLoadPatchBank(NSND_PATCHBANK_CRASH, 38);  // the countdown's bank
    stage.Place(0, {0.0f, 0.0f, 0.0f});
    stage.Pose(CAMTYPE_NEAR_CHASE, {0.0f, -20.0f, 4.0f}, 0);
    stage.Tick(2);
    NSndFXPlayOneShot(11);  // a countdown beep: bank slot 6, patch 0
    NSndFXPlayOneShot(19);  // the celebration: resource 49 streamed
    stage.Tick(3);
    NSndFXShutdown();
    trace = stage.Trace();
    stage.Down();
  }
  auto find = [&](const std::string& prefix, size_t from) {
    for (size_t i = from; i < trace.size(); ++i)
      if (trace[i].rfind(prefix, 0) == 0) return i;
    return trace.size();
  };
  const size_t asked = find("NSndFXPlayOneShot 19", 0);
  ASSERT_LT(asked, trace.size());
  // A frame's line (mix and listeners) opens it; the next frame plays them.
  const size_t frame = find("NSndFrame", asked), next = find("NSndFrame", frame + 1);
  ASSERT_LT(next, trace.size());
  const size_t patch = find("NSndPlayPatch 6 0 ", frame), queue = find("NSndStreamQueueFile ", frame);
  ASSERT_LT(patch, next);
  ASSERT_LT(queue, next);
  EXPECT_GE(std::stoi(trace[patch].substr(std::string("NSndPlayPatch 6 0 ").size())), 0) << trace[patch];
  s32 logical = -1, resource = -1, hold = -1, answer = -1;
  ASSERT_EQ(std::sscanf(trace[queue].c_str(), "NSndStreamQueueFile %d %d %d %d", &logical, &resource, &hold, &answer), 4)
      << trace[queue];
  EXPECT_EQ(resource, 49);
  EXPECT_EQ(hold, 0);
  EXPECT_GE(answer, 0);
}

// The data-declared pause variable as the sound system holds it.
u32 RacePaused() {
  for (const NSndClassRow& r : kNSndClasses) {
    if (!r.global || std::string(r.name) != "RacePaused") continue;
    Vorm::GlobalVariableHandle h;
    Vorm::System::Lock();
    const u32 value = h.SetFast({r.name, kNSndSystemId, s16(r.id)}) == 0 ? h.entry->value : 0xFFFFFFFFu;
    Vorm::System::Unlock();
    return value;
  }
  return 0xFFFFFFFFu;
}

TEST(SoundStage, PauseSilencesTheEngineWithin50Ms) {
  const std::string wav = Wav("pause");
  u64 pausedAt = 0, end = 0;
  {
    Stage stage;
    std::string error;
    ASSERT_TRUE(stage.Up({1, wav, true}, &error)) << error;
    stage.Place(0, {0.0f, 0.0f, 0.0f});
    stage.Pose(CAMTYPE_NEAR_CHASE, {0.0f, -20.0f, 4.0f}, 0);
    stage.Engine(0, 5000.0f, 1.0f, 3);
    stage.Tick(30);
    NSndGamePause();
    pausedAt = stage.Frames();
    stage.Tick(30);
    end = stage.Frames();
    // The pause graph holds the race's pause variable at 1 until the resume.
    EXPECT_EQ(RacePaused(), 1u);
    NSndGameResume();
    stage.Tick(3);
    EXPECT_EQ(RacePaused(), 0u);
    stage.Down();
  }
  std::vector<s16> s;
  u32 channels = 0;
  ASSERT_TRUE(soundstage::ReadWav(wav, &s, &channels));
  ASSERT_GE(s.size() / 2, size_t(end) * 160);
  const size_t pause = size_t(pausedAt) * 160;
  EXPECT_GT(Rms(s, 0, pause - 3200, pause), 100.0);
  // From 50 ms after the pause to the end of the paused ticks: below -60 dBFS.
  s32 peak = 0;
  for (size_t i = 2 * (pause + 1600); i < 2 * size_t(end) * 160; ++i) peak = std::max(peak, std::abs(s32(s[i])));
  EXPECT_LT(20.0 * std::log10(std::max(peak, 1) / 32768.0), -60.0) << peak;
}

}  // namespace

