// Sound-stage golden of race speech on the sample disc: the green
// flag, a neighbour, a gain, a lap count and a pit stop are heard only after
// their phrases are queued and only while a phrase plays, a demo race ducks
// under the announcer, and a run gives the same bytes every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/ai/aicore.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/audio/voice.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/race/pitmanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/world/cardamage.h"
#include "support/engine_state.h"
#include "support/soundstage.h"

namespace {

using soundstage::Stage;

struct SpeechRun {
  std::vector<u64> queued;  // the audio frame of each line's first phrase
  f32 demoMix = 1.0f;       // the lowest mix under the demo's announcer
  u64 hash = 0;
  std::vector<s16> samples;
  s32 phrases = 0;  // phrases queued
  // The speech streams' phrases still to play, each time it changed: (frame, count).
  std::vector<std::pair<u64, s32>> outstanding;
};

s32 Queues(const Stage& s) {
  s32 n = 0;
  for (const std::string& t : s.Trace()) n += t.rfind("NSndStreamQueueFile", 0) == 0;
  return n;
}

SpeechRun Speak(const std::string& wav) {
  SpeechRun out;
  Stage stage;
  std::string error;
  soundstage::Options o;
  o.cars = 2;
  o.wav = wav;
  o.playerEngine = false;
  o.speech = true;
  CarDamage_t damage[2]{};
  CarInfo_t info[2]{};
  CarPlayerInfo_t player[2]{};
  _rsInit = 1;
  _rsRaceState.raceType = RS_RACETYPE_RACE;
  _rsRaceState.flag = RS_FLAG_GREEN;
  RSSetFlowStageQuery([] { return int(FS_RACE_RACE); });
  _gmData.numLaps = 200;
  _gmData.numRacers = 43;
  EXPECT_TRUE(stage.Up(o, &error)) << error;
  stage.OnFrame([&out](u64 frame) {
    s32 n = 0;
    for (s32 l = NSND_STREAM_SPOTTER; l <= NSND_STREAM_ANNOUNCER_REEL; ++l) n += NSndStreamGetNumQueued(l);
    if (out.outstanding.empty() ? n != 0 : out.outstanding.back().second != n) out.outstanding.push_back({frame, n});
  });
  NSpeechSetVoices(1, 1, 1, 0);
  for (u32 i = 0; i < 2; ++i) {
    Car_t* c = stage.CarAt(i);
    damage[i].fEngine = 1.0f;
    damage[i].uFuelCell = 1;
    c->pDamage = &damage[i];
    c->pInfo = &info[i];
    c->pPlayerInfo = &player[i];
    c->iControllerKind = i == 0 ? 1 : 0;
    c->sNumberSpeechId = s16(7 + i);
    RMOSetCarState(s32(i), i == 0 ? AI_STATE_PLAYERCONTROL : AI_STATE_RACE);
    RMOSetCarTrackSpeed(s32(i), 150.0f);
    RMOSetLapNum(s32(i), 5);
    RMOSetRacePosition(s32(i), s32(i) + 3);
    RMOSetCarIsInPits(s32(i), 0);
  }
  RMOInitLeaderboard();
  const std::vector<void (*)(Stage&)> lines = {
      [](Stage&) { NSpeechPlayFlagEvent(); },
      [](Stage& s) { NSpeechPlayNeighbor(s.CarAt(1), s.CarAt(0), 128, 4); },
      [](Stage& s) {
        NSpeechPlayChangedRacePos(s.CarAt(0), 1, 2);
        RMOSetRacePosition(0, 1);
      },
      [](Stage& s) { RMOSetLapNum(0, 50), NSpeechPlayLapCounts(s.CarAt(0)); },
      [](Stage& s) {
        PitManagerOptions_t o{};
        o.fFuel = 8.0f;
        NSpeechPlayPitService(s.CarAt(0), &o);
      },
  };
  stage.Tick(30);
  for (auto line : lines) {
    gameData.uTime += 60000;  // the game clock: past every line's interval
    const s32 before = Queues(stage);
    line(stage);
    // The line is chosen in the frame's update when nothing plays.
    for (int t = 0; t < 150 && Queues(stage) == before; ++t) stage.Tick(1);
    out.queued.push_back(Queues(stage) > before ? stage.Frames() : 0);
    stage.Tick(150);
  }
  // A demo race: the announcer ducks the race sounds.
  _rsRaceState.raceType = RS_RACETYPE_DEMO;
  _NSpeechPlay(49, 1, 2);
  for (int t = 0; t < 60; ++t) {
    stage.Tick(1);
    out.demoMix = std::min(out.demoMix, NSndGameGetState()->mixFactor);
  }
  stage.Tick(60);
  stage.Down();
  RSSetFlowStageQuery(nullptr);
  _rsInit = 0;
  _rsRaceState = RSRaceState_t{};
  _gmData.numLaps = _gmData.numRacers = 0;
  out.phrases = Queues(stage);
  out.hash = soundstage::HashFile(wav);
  u32 channels = 0;
  EXPECT_TRUE(soundstage::ReadWav(wav, &out.samples, &channels));
  return out;
}

// Each phrase's span in audio frames: from its queueing (or the end of the
// phrase before it) to the frame its stream let it go.
std::vector<std::pair<u64, u64>> PhraseSpans(const std::vector<std::pair<u64, s32>>& outstanding) {
  std::vector<std::pair<u64, u64>> spans;
  s32 prev = 0;
  u64 since = 0;
  for (const auto& [frame, n] : outstanding) {
    if (prev == 0 && n > 0) since = frame;
    for (s32 k = n; k < prev; ++k) {
      spans.push_back({since, frame});
      since = frame;
    }
    prev = n;
  }
  return spans;
}

s32 Peak(const std::vector<s16>& s, u64 fromFrame, u64 toFrame) {
  s32 p = 0;
  for (u64 i = fromFrame * 320; i < toFrame * 320 && i < s.size(); ++i) p = std::max(p, std::abs(s32(s[i])));
  return p;
}

TEST(SoundStage, SpeechIsHeardOnlyAfterItsLinesAreQueued) {
  const std::string dir = TestTempFolder("soundstage");
  const SpeechRun a = Speak(dir + "/speech_a.wav");
  ASSERT_EQ(a.queued.size(), 5u);
  for (size_t k = 0; k < a.queued.size(); ++k) ASSERT_GT(a.queued[k], 0u) << "line " << k << " was not spoken";
  // Silence until the speech streams hold the first phrase (the line's
  // queueing is seen only at the game's tick, a few audio frames later, and a
  // spoken phrase starts at once), a voice within a quarter second of each line.
  ASSERT_FALSE(a.outstanding.empty());
  ASSERT_LE(a.outstanding.front().first, a.queued[0]);
  EXPECT_EQ(Peak(a.samples, 0, a.outstanding.front().first), 0);
  // Each phrase is heard within its span, and nothing is heard outside the
  // spans (one audio frame of slack either side).
  const std::vector<std::pair<u64, u64>> spans = PhraseSpans(a.outstanding);
  EXPECT_EQ(s32(spans.size()), a.phrases);
  for (const auto& [from, to] : spans) EXPECT_GT(Peak(a.samples, from, to), 1000) << from << ".." << to;
  for (u64 f = 0; f * 320 < a.samples.size(); ++f) {
    if (Peak(a.samples, f, f + 1) == 0) continue;
    const bool inside = std::any_of(spans.begin(), spans.end(), [f](const std::pair<u64, u64>& sp) {
      return f + 1 >= sp.first && f <= sp.second + 1;
    });
    ASSERT_TRUE(inside) << "speech at frame " << f << " outside every phrase";
  }
  for (u64 at : a.queued) EXPECT_GT(Peak(a.samples, at, at + 50), 1000) << at;
  // The demo's announcer ducks the race to the speech duck.
  EXPECT_FLOAT_EQ(a.demoMix, 0.5f);
  const SpeechRun b = Speak(dir + "/speech_b.wav");
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.queued, b.queued);
  EXPECT_EQ(a.outstanding, b.outstanding);
  EXPECT_EQ(a.hash, 0x37b507f94ab30665ull) << std::hex << "0x" << a.hash;
}

}  // namespace
