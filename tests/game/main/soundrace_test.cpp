// The scripted race (tests/data/audio/race.script): a quick race on the short
// flat oval with 29 cars, four laps, one player in the chase camera who
// brushes the wall on lap 2 and hits a car alongside on lap 3. Its WAV and
// race audio's trace repeat exactly; stems (the same race with one family of
// sounds on) show the engine's pitch following its rpm, crashes, speech only
// while a phrase plays and the crowd from pre-green; the race itself is the
// same whatever the sound does. The every-run test records the start; the
// whole race is a long test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "soundtour.h"
#include "support/engine_state.h"
#include "support/long_tests.h"

namespace {

using namespace soundtour;

constexpr int kStartFrames = 1754;  // boot, the menus, the race's loading, the hub, pre-green and the first seconds
constexpr int kRaceFrames = 8000;   // the whole race and its finish
constexpr u64 kWholeRaceHash = 0x487a2314e832f481ull;  // the whole race's WAV, both builds

constexpr const char* kFamilies[] = {"ENGINE", "AIENGINE",   "AIPACK",          "TERRAIN",         "SKIDS",
                                     "BLOWN_TIRE", "WIND",   "CAR_CAR_DONUT",   "COLLISION",       "CAR_CRASH",
                                     "FX",     "SCRAPE_CAR2WALL", "SCRAPE_CAR2CAR", "SCRAPE_RIM2GROUND"};

struct Recording {
  std::vector<u8> wav;
  std::string trace, race, log;
};

std::string Text(const std::string& path) {
  const std::vector<u8> b = ReadAll(path);
  return std::string(b.begin(), b.end());
}

// The race script with the recording's own lines before it: the traces, and
// the words that make a stem or a variant.
Recording Record(const std::string& name, int frames, const std::string& before, bool wav = true) {
  const std::string dir = TestTempFolder("soundrace");
  std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/tests/data/audio/race.script");
  std::stringstream race;
  race << in.rdbuf();
  EXPECT_FALSE(race.str().empty());
  const std::string base = dir + "/" + name;
  const std::string script = base + ".script";
  std::ofstream(script) << "2 nsnd trace " << base << ".trace\n2 nsnd race " << base << ".race\n"
                        << before << race.str();
  Recording r;
  r.wav = RunTour(VeltraExe(), script, frames, base + ".wav", wav);
  r.trace = Text(base + ".trace");
  r.race = Text(base + ".race");
  r.log = Text(base + ".wav.log");
  return r;
}

// The retrace at which the race script finds the weekend hub.
int HubRetrace() {
  std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/tests/data/audio/race.script");
  for (std::string line; std::getline(in, line);)
    if (line.find(" vui expect 8 ") != std::string::npos) return std::atoi(line.c_str());
  ADD_FAILURE() << "race.script reaches no weekend hub";
  return 3;
}

// A family's stem has neither spotter nor music ('VFSS' is every effect's
// level, the crashes' too, so it stays).
constexpr const char* kNoStreams = "3 nsnd set VOCS 0\n3 nsnd set VUMS 0\n";

std::string AllOffBut(std::initializer_list<const char*> on) {
  std::string s;
  for (const char* f : kFamilies) {
    bool keep = false;
    for (const char* o : on) keep = keep || std::string(o) == f;
    if (!keep) s += std::string("3 nsnd family ") + f + " off\n";
  }
  return s;
}

// The trace's lines with the audio frame each was said in.
struct Said {
  u64 frame;
  std::string line;
};
std::vector<Said> Lines(const std::string& trace) {
  std::vector<Said> out;
  std::istringstream in(trace);
  std::string line;
  u64 frame = 0;
  while (std::getline(in, line)) {
    if (line.rfind("@ ", 0) == 0)
      frame = std::strtoull(line.c_str() + 2, nullptr, 10);
    else
      out.push_back({frame, line});
  }
  return out;
}
bool Starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Mono samples (left + right) / 2 of a stereo WAV.
std::vector<f32> Mono(const std::vector<u8>& wav) {
  std::vector<f32> out;
  for (size_t i = 44; i + 3 < wav.size(); i += 4)
    out.push_back(0.5f * (f32(s16(wav[i] | wav[i + 1] << 8)) + f32(s16(wav[i + 2] | wav[i + 3] << 8))));
  return out;
}
constexpr u64 kSamplesPerFrame = 160;  // an audio frame: 5 ms at 32 kHz
constexpr f64 kRate = 32000.0;

f64 Rms(const std::vector<f32>& m, u64 from, u64 to) {
  f64 sum = 0.0;
  u64 n = 0;
  for (u64 i = from; i < to && i < m.size(); ++i, ++n) sum += f64(m[i]) * m[i];
  return n ? std::sqrt(sum / f64(n)) : 0.0;
}

// The fundamental in [lo, hi] Hz of 200 ms from `from`: the lag of the
// highest normalised autocorrelation, refined between its neighbours.
f64 Fundamental(const std::vector<f32>& m, u64 from, f64 lo, f64 hi) {
  const u64 n = 6400;
  if (from + n + u64(kRate / lo) + 2 > m.size()) return 0.0;
  auto corr = [&](u64 lag) {
    f64 xy = 0.0, xx = 0.0, yy = 0.0;
    for (u64 i = 0; i < n; ++i) {
      const f64 x = m[from + i], y = m[from + i + lag];
      xy += x * y, xx += x * x, yy += y * y;
    }
    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
  };
  const u64 first = u64(kRate / hi), last = u64(kRate / lo) + 1;
  u64 best = first;
  f64 bestC = -2.0;
  for (u64 lag = first; lag <= last; ++lag)
    if (const f64 c = corr(lag); c > bestC) bestC = c, best = lag;
  const f64 a = corr(best - 1), b = bestC, c = corr(best + 1);
  const f64 d = a - 2.0 * b + c;
  const f64 lag = f64(best) + (d < 0.0 ? 0.5 * (a - c) / d : 0.0);
  return kRate / lag;
}

// The engine stem: the fundamental within 3 % of rpm / 15 wherever the traced
// rpm holds steady and the engine is loud enough to measure.
void CheckEngine(const Recording& engine, bool whole) {
  const std::vector<f32> em = Mono(engine.wav);
  const std::vector<Said> el = Lines(engine.trace);
  int windows = 0, before = 0;
  for (size_t i = 0; i + 1 < el.size(); ++i) {
    if (!Starts(el[i].line, "NSndEngineRpm 0 ")) continue;
    int rpm = 0, vol = 0, rpm2 = 0;
    std::sscanf(el[i].line.c_str(), "NSndEngineRpm 0 %d %d", &rpm, &vol);
    const int prev = before;
    before = rpm;
    size_t j = i + 1;
    while (j < el.size() && !Starts(el[j].line, "NSndEngineRpm 0 ")) ++j;
    if (j == el.size()) break;
    std::sscanf(el[j].line.c_str(), "NSndEngineRpm 0 %d", &rpm2);
    // Steady for the 200 ms before and after (not just after a gear change,
    // whose pulse the voice plays out).
    if (vol < 8000 || rpm < 2500 || std::abs(rpm2 - rpm) > rpm / 100 || std::abs(prev - rpm) > rpm / 100) continue;
    const f64 want = 0.5 * (rpm + rpm2) / 15.0;
    const f64 got = Fundamental(em, (el[i].frame + 1) * kSamplesPerFrame, want * 0.7, want * 1.4);
    ++windows;
    EXPECT_NEAR(got, want, 0.03 * want) << "rpm " << rpm << " at " << f64(el[i].frame) / 200.0 << " s";
  }
  EXPECT_GE(windows, whole ? 40 : 1);
}

// The speech stem: heard only between a phrase's queueing and the end of the
// speech stream (one phrase at a time: a new one takes the stream).
void CheckSpeech(const Recording& speech, bool whole) {
  std::vector<std::pair<u64, u64>> spans;  // samples
  u64 raceStart = 0;
  for (const Said& s : Lines(speech.trace)) {
    int logical = -1, owner = -1;
    if (!raceStart && Starts(s.line, "NSndGameInit")) raceStart = s.frame * kSamplesPerFrame;
    if (Starts(s.line, "NSndStreamQueueFile ") && std::sscanf(s.line.c_str(), "NSndStreamQueueFile %d", &logical) == 1 &&
        logical >= 1 && logical <= 4) {
      if (!spans.empty() && spans.back().second == ~0ull) spans.back().second = s.frame * kSamplesPerFrame;
      spans.push_back({s.frame * kSamplesPerFrame, ~0ull});
    }
    if (Starts(s.line, "NSndStreamIdle ") && std::sscanf(s.line.c_str(), "NSndStreamIdle %*d %d", &owner) == 1 &&
        owner >= 1 && owner <= 4 && !spans.empty() && spans.back().second == ~0ull)
      spans.back().second = (s.frame + 2) * kSamplesPerFrame;
  }
  ASSERT_GT(raceStart, 0u);
  const std::vector<f32> sm = Mono(speech.wav);
  u64 stray = 0, heard = 0;
  for (u64 i = raceStart; i < sm.size(); ++i) {
    if (sm[i] == 0.0f) continue;
    bool in = false;
    for (const auto& [a, b] : spans) in = in || (i >= a && i < b);
    stray += !in;
    heard += in;
  }
  EXPECT_EQ(stray, 0u) << spans.size() << " phrases";
  EXPECT_GT(heard, 0u);
  EXPECT_GE(spans.size(), whole ? 4u : 1u);
}

// The sample at which the race's own sound starts: its engines resume as
// the race leaves the weekend hub (where the theme music plays) for pre-green.
u64 RaceSoundStart(const Recording& r) {
  for (const Said& s : Lines(r.trace))
    if (Starts(s.line, "NSndGameResumeEngines")) return s.frame * kSamplesPerFrame;
  ADD_FAILURE() << "no race start in the trace";
  return 0;
}

// Where the speech stream may sound on a stem that turns speech down: the
// announcer plays at the master level, which a stem keeps, for the whole of
// its line; and a line queued on the stream the announcer shares with the
// spotter and crew ramps from the stream's last level to its own over
// 250 ms, so a spotter line after an announcer's is heard while it fades.
std::vector<std::pair<u64, u64>> SpeechStreamSpans(const Recording& r) {
  constexpr u64 kRamp = 250 * 32 + 2 * kSamplesPerFrame;  // 250 ms and the frames that carry it out
  std::vector<std::pair<u64, u64>> spans;
  for (const Said& s : Lines(r.trace)) {
    const u64 at = s.frame * kSamplesPerFrame;
    int logical = -1, owner = -1;
    if (Starts(s.line, "NSndStreamQueueFile ") && std::sscanf(s.line.c_str(), "NSndStreamQueueFile %d", &logical) == 1) {
      if (logical == 1) spans.push_back({at, at + kRamp});
      if (logical == 2) spans.push_back({at, ~0ull});
    }
    if (Starts(s.line, "NSndStreamIdle ") && std::sscanf(s.line.c_str(), "NSndStreamIdle 1 %d", &owner) == 1 &&
        owner == 2)
      for (auto& span : spans)
        if (span.second == ~0ull) span.second = at + 2 * kSamplesPerFrame;
  }
  return spans;
}

// The crash stem: each crash heard (volume above 0) that starts on a silent
// stem lifts it 15 dB within 20 ms, and each that starts while another
// rings is heard within 20 ms; nothing sounds from the race's start to the first, and nothing
// more than the longest crash patch (1.4 s) after the last start of any sound
// of the stem (crashes, debris, loose parts, repairs), but for the speech
// stream where the stem cannot silence it.
void CheckCrashes(const Recording& crash) {
  const std::vector<f32> cm = Mono(crash.wav);
  std::vector<u64> starts, sounds;
  for (const Said& s : Lines(crash.trace)) {
    int volume = 0;
    if (Starts(s.line, "NSndCollisionPlay") &&
        std::sscanf(s.line.c_str(), "NSndCollisionPlay %*d %*d %*d %*d %d", &volume) == 1 && volume > 0)
      starts.push_back(s.frame * kSamplesPerFrame);
    if (Starts(s.line, "NSndCollisionPlay") || Starts(s.line, "NSndVoiceCreate DebrisEvent") ||
        Starts(s.line, "NSndVoiceCreate LoosePartEvent") || Starts(s.line, "NSndDamageBlowEngine") ||
        Starts(s.line, "NSndStartDamageRepairSound"))
      sounds.push_back(s.frame * kSamplesPerFrame);
  }
  ASSERT_GE(starts.size(), 2u) << "the wall and the car alongside";
  const u64 ms20 = 640, tail = u64(1.4 * kRate) + 2 * kSamplesPerFrame;
  int fromSilence = 0;
  for (size_t k = 0; k < starts.size(); ++k) {
    const u64 at = starts[k];
    const f64 before = Rms(cm, at >= ms20 ? at - ms20 : 0, at);
    const f64 after = Rms(cm, at + kSamplesPerFrame, at + kSamplesPerFrame + ms20);
    EXPECT_GT(after, 0.0) << f64(at) / kRate << " s";
    if (k > 0 && at - starts[k - 1] < tail) continue;
    ++fromSilence;
    EXPECT_EQ(before, 0.0) << f64(at) / kRate << " s";
    EXPECT_GT(after, std::max(before, 1.0) * std::pow(10.0, 15.0 / 20.0)) << f64(at) / kRate << " s";
  }
  EXPECT_GE(fromSilence, 2);
  const std::vector<std::pair<u64, u64>> speech = SpeechStreamSpans(crash);
  auto speaking = [&speech](u64 i) {
    for (const auto& [a, b] : speech)
      if (i >= a && i < b) return true;
    return false;
  };
  for (u64 i = RaceSoundStart(crash); i < starts.front() && i < cm.size(); ++i)
    ASSERT_TRUE(cm[i] == 0.0f || speaking(i)) << "before the first crash, " << f64(i) / kRate << " s";
  size_t next = 0;
  u64 last = 0;
  for (u64 i = starts.front(); i < cm.size(); ++i) {
    while (next < sounds.size() && sounds[next] <= i) last = sounds[next++];
    ASSERT_TRUE(cm[i] == 0.0f || i - last < tail || speaking(i)) << "after the crashes, " << f64(i) / kRate << " s";
  }
}

// The crowd stem (the pack and the crowd it brings): silent until the pack's
// voice is made as the race loads, then heard in every half second of the
// race from its start (the pack idles unheard while the weekend hub shows).
void CheckCrowd(const Recording& crowd) {
  u64 preGreen = 0, released = 0;
  for (const Said& s : Lines(crowd.trace)) {
    if (!preGreen && Starts(s.line, "NSndVoiceCreate ThePack")) preGreen = s.frame * kSamplesPerFrame;
    if (preGreen && !released && Starts(s.line, "NSndVoiceRelease ThePack")) released = s.frame * kSamplesPerFrame;
  }
  ASSERT_GT(preGreen, 0u);
  const std::vector<f32> m = Mono(crowd.wav);
  const u64 end = released ? released : m.size();
  for (u64 i = 0; i < preGreen && i < m.size(); ++i) ASSERT_EQ(m[i], 0.0f) << "before pre-green, " << f64(i) / kRate;
  const u64 half = u64(kRate / 2);
  int windows = 0;
  for (u64 at = RaceSoundStart(crowd) + half; at + half <= end; at += half, ++windows)
    EXPECT_GT(Rms(m, at, at + half), 100.0) << f64(at) / kRate << " s";
  EXPECT_GE(windows, 100) << "the crowd from pre-green to the finish";
}

// Samples of either channel at full scale (clipped by the output).
u64 Clipped(const std::vector<u8>& wav) {
  u64 n = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    const s16 v = s16(wav[i] | wav[i + 1] << 8);
    n += v >= 32767 || v <= -32767;
  }
  return n;
}

f64 Dbfs(f64 rms) { return rms > 0.0 ? 20.0 * std::log10(rms / 32768.0) : -200.0; }

// The first audio frame of a trace line, in samples; ~0 when there is none.
u64 FirstAt(const Recording& r, const char* prefix, u64 after = 0) {
  for (const Said& s : Lines(r.trace))
    if (s.frame * kSamplesPerFrame >= after && Starts(s.line, prefix)) return s.frame * kSamplesPerFrame;
  return ~0ull;
}

std::vector<std::pair<u64, u64>> PhraseSpans(const Recording& r);

// The level the player hears: no sample clips, and the race (from pre-green
// to its end, outside the phrases, which stand over it) sits within 10 dB of
// the menus (from the first sound to the race's loading) at the stored
// settings.
constexpr f64 kMenuToRaceDb = 10.0;
void CheckLevels(const Recording& r) {
  EXPECT_EQ(Clipped(r.wav), 0u);
  const std::vector<f32> m = Mono(r.wav);
  u64 first = 0;
  while (first < m.size() && m[first] == 0.0f) ++first;
  const u64 loading = FirstAt(r, "NSndGameInit");
  const u64 race = RaceSoundStart(r);
  const u64 end = std::min<u64>(FirstAt(r, "NSndGameShutdown", race), m.size());
  ASSERT_LT(first + 32000, loading);
  ASSERT_LT(race + 32000, end);
  const std::vector<std::pair<u64, u64>> phrases = PhraseSpans(r);
  f64 sum = 0.0;
  u64 n = 0;
  for (u64 i = race; i < end; ++i) {
    bool spoken = false;
    for (const auto& [a, b] : phrases) spoken = spoken || (i >= a && i < b);
    if (!spoken) sum += f64(m[i]) * m[i], ++n;
  }
  ASSERT_GT(n, 32000u);
  const f64 menus = Dbfs(Rms(m, first, loading)), raced = Dbfs(std::sqrt(sum / f64(n)));
  EXPECT_LT(std::fabs(raced - menus), kMenuToRaceDb) << "menus " << menus << " dBFS, race " << raced << " dBFS";
  EXPECT_GT(menus, -40.0);
}

// The green: the first flag event the race reports after pre-green.
u64 GreenAt(const Recording& r) { return FirstAt(r, "NSpeechPlayFlagEvent", RaceSoundStart(r)); }

// Speech in the first minute after the green: the announcer or the spotter
// queues a phrase there and the speech stem carries it at a level heard over
// the race (its half second from the queueing above -30 dBFS).
void CheckSpeechAfterGreen(const Recording& speech) {
  const u64 green = GreenAt(speech), minute = 60 * u64(kRate);
  ASSERT_NE(green, ~0ull);
  const std::vector<f32> sm = Mono(speech.wav);
  int heard = 0;
  for (const Said& s : Lines(speech.trace)) {
    int logical = -1;
    const u64 at = s.frame * kSamplesPerFrame;
    if (at < green || at >= green + minute || !Starts(s.line, "NSndStreamQueueFile ") ||
        std::sscanf(s.line.c_str(), "NSndStreamQueueFile %d", &logical) != 1 || (logical != 1 && logical != 2))
      continue;
    const f64 db = Dbfs(Rms(sm, at + 2 * kSamplesPerFrame, at + 2 * kSamplesPerFrame + u64(kRate / 2)));
    EXPECT_GT(db, -30.0) << "phrase at " << f64(at) / kRate << " s";
    heard += db > -30.0;
  }
  EXPECT_GE(heard, 1) << "no phrase in the minute after the green at " << f64(green) / kRate << " s";
}

// Every phrase of the speech stream: from its queueing to the frame after
// the stream lets it go.
std::vector<std::pair<u64, u64>> PhraseSpans(const Recording& r) {
  std::vector<std::pair<u64, u64>> spans;
  for (const Said& s : Lines(r.trace)) {
    const u64 at = s.frame * kSamplesPerFrame;
    int logical = -1;
    if (Starts(s.line, "NSndStreamQueueFile ") && std::sscanf(s.line.c_str(), "NSndStreamQueueFile %d", &logical) == 1 &&
        (logical == 1 || logical == 2))
      spans.push_back({at, ~0ull});
    if (Starts(s.line, "NSndStreamIdle 1 "))
      for (auto& span : spans)
        if (span.second == ~0ull) span.second = at + 2 * kSamplesPerFrame;
  }
  return spans;
}

// A band of the mono mix: a high-pass then a low-pass biquad (Butterworth).
std::vector<f64> Band(const std::vector<f32>& m, f64 lo, f64 hi) {
  auto biquad = [](std::vector<f64>& x, f64 hz, bool high) {
    const f64 w = 2.0 * 3.14159265358979323846 * hz / kRate, c = std::cos(w), al = std::sin(w) / (2.0 * 0.70710678);
    const f64 a0 = 1.0 + al, b0 = (high ? 1.0 + c : 1.0 - c) / 2.0 / a0, b1 = (high ? -(1.0 + c) : 1.0 - c) / a0;
    const f64 a1 = -2.0 * c / a0, a2 = (1.0 - al) / a0;
    f64 x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (f64& v : x) {
      const f64 y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = v, y2 = y1, y1 = y, v = y;
    }
  };
  std::vector<f64> x(m.begin(), m.end());
  biquad(x, lo, true);
  biquad(x, hi, false);
  return x;
}

// The crowd is heard in its band (1-4 kHz, above the pack's muffled chorus,
// where the engines have only their upper harmonics): over the race's half
// seconds without speech the crowd stem holds at least a tenth (-10 dB) of
// the whole mix's energy in that band, with the player's own engine close
// in the chase camera (it held -15 dB before the crowd bed was limited).
constexpr f64 kCrowdLo = 1000.0, kCrowdHi = 4000.0, kCrowdShare = 0.1;
void CheckCrowdBand(const Recording& crowd, const Recording& whole) {
  const u64 race = RaceSoundStart(whole);
  const u64 end = std::min<u64>(FirstAt(whole, "NSndGameShutdown", race), whole.wav.size() / 4);
  const std::vector<f64> c = Band(Mono(crowd.wav), kCrowdLo, kCrowdHi), w = Band(Mono(whole.wav), kCrowdLo, kCrowdHi);
  std::vector<std::pair<u64, u64>> speech = PhraseSpans(whole);
  for (const auto& span : PhraseSpans(crowd)) speech.push_back(span);
  const u64 half = u64(kRate / 2);
  f64 ec = 0.0, ew = 0.0;
  int windows = 0;
  for (u64 at = race + half; at + half <= end && at + half <= c.size() && at + half <= w.size(); at += half) {
    bool spoken = false;
    for (const auto& [a, b] : speech) spoken = spoken || (a < at + half && b > at);
    if (spoken) continue;
    ++windows;
    for (u64 i = at; i < at + half; ++i) ec += c[i] * c[i], ew += w[i] * w[i];
  }
  EXPECT_GE(windows, 100);
  ASSERT_GT(ew, 0.0);
  EXPECT_GE(ec / ew, kCrowdShare) << "the crowd's share of its band: " << 10.0 * std::log10(ec / ew) << " dB";
}

// The start of the race: two runs give the same WAV, sound trace and race
// trace; the pack and crowd sound from pre-green.
TEST(SoundRace, TheScriptedStartRecordsTheSameEveryTime) {
  if (VeltraExe().empty()) GTEST_SKIP() << "veltra is not built";
  const Recording a = Record("a", kStartFrames, ""), b = Record("b", kStartFrames, "");
  ASSERT_GT(a.wav.size(), 44u + 6u * 32000u * 4u);
  EXPECT_EQ(a.wav, b.wav);
  EXPECT_EQ(a.trace, b.trace);
  EXPECT_EQ(a.race, b.race);
  ASSERT_NE(a.race.find("T "), std::string::npos) << a.log.substr(0, 3000);
  u64 preGreen = 0;
  for (const Said& s : Lines(a.trace))
    if (Starts(s.line, "NSndVoiceCreate ThePack")) {
      preGreen = s.frame;
      break;
    }
  ASSERT_GT(preGreen, 0u) << a.trace.substr(0, 3000);
  const f64 t = f64(preGreen) / 200.0;
  // The boot is silent; the menus' music plays until the race's sounds start.
  EXPECT_EQ(Peak(a.wav, 0.0, 2.0), 0);
  EXPECT_GT(Peak(a.wav, 2.0, t), 300) << "the menus' music";
  EXPECT_GT(Peak(a.wav, t, t + 1.0), 300) << t;
  CheckLevels(a);
  EXPECT_EQ(Fnv1a(a.wav), 0xeccdd34e065554f8ull) << std::hex << "0x" << Fnv1a(a.wav);
}

// The engine and speech stems of the start: the same race, the engine's pitch
// follows its rpm, speech only in its phrases.
TEST(SoundRace, TheScriptedStartsEngineAndSpeechStems) {
  if (VeltraExe().empty()) GTEST_SKIP() << "veltra is not built";
  // Without the streams: the menus' music plays until the race loads.
  const Recording engine = Record("engine", kStartFrames, AllOffBut({"ENGINE"}) + kNoStreams);
  const Recording speech = Record("speech", kStartFrames, AllOffBut({}) + "3 nsnd set VUMS 0\n3 nsnd set VFSS 0\n");
  EXPECT_EQ(engine.race, speech.race);
  CheckEngine(engine, false);
  CheckSpeech(speech, false);
}

// The whole race: its WAV and traces repeat (the WAV's bytes pinned); the
// race is the same with the sound turned down, unheard, in surround and in
// every stem.
TEST(SoundRace, TheWholeRaceAndItsStems) {
  VELTRA_LONG_TEST();
  if (VeltraExe().empty()) GTEST_SKIP() << "veltra is not built";
  const Recording a = Record("whole_a", kRaceFrames, ""), b = Record("whole_b", kRaceFrames, "");
  EXPECT_EQ(a.wav, b.wav);
  EXPECT_EQ(a.trace, b.trace);
  EXPECT_EQ(a.race, b.race);
  EXPECT_EQ(Fnv1a(a.wav), kWholeRaceHash) << std::hex << "0x" << Fnv1a(a.wav);
  // The player's car touches the wall and the car alongside: both are heard.
  EXPECT_NE(a.trace.find("NSndCollisionPlay 0 4 "), std::string::npos);
  EXPECT_NE(a.trace.find("NSndCollisionPlay 0 3 "), std::string::npos);
  CheckLevels(a);
  const Recording unheard = Record("whole_unheard", kRaceFrames, "", false);
  EXPECT_EQ(unheard.race, a.race) << "unheard";
  const std::pair<const char*, std::string> variants[] = {
      {"quiet", "3 nsnd set LOVM 0\n3 nsnd set VFSS 0\n3 nsnd set VOCS 0\n3 nsnd set VGNS 0\n3 nsnd set VUMS 0\n"},
      // The output mode once the menus are passed (set at boot it changes what they do).
      {"surround", std::to_string(HubRetrace()) + " nsnd set NHCS 2\n"},
      {"engine", AllOffBut({"ENGINE"}) + kNoStreams},
      {"speech", AllOffBut({}) + "3 nsnd set VUMS 0\n3 nsnd set VFSS 0\n"},
      {"crash", AllOffBut({"COLLISION", "CAR_CRASH"}) + kNoStreams},
      {"crowd", AllOffBut({"AIPACK"}) + kNoStreams},
  };
  for (const auto& [name, words] : variants) {
    const Recording r = Record(std::string("whole_") + name, kRaceFrames, words);
    EXPECT_EQ(r.race, a.race) << name;
    if (std::string(name) == "engine") CheckEngine(r, true);
    if (std::string(name) == "speech") CheckSpeech(r, true), CheckSpeechAfterGreen(r);
    if (std::string(name) == "crash") CheckCrashes(r);
    if (std::string(name) == "crowd") CheckCrowd(r), CheckCrowdBand(r, a);
  }
}

}  // namespace
