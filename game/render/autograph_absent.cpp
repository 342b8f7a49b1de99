// The autograph game is not built yet: its entry points answer from this
// table (every call journaled; settings read zero, scores what a test scripts,
// the intro done).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/render/autograph.h"

namespace {
// Each entry point reports its call to one shared table under its own name, and any arguments are
// first printed as decimal text into a small stack buffer. Outputs are filled with fixed values or
// with answers looked up by name, so callers run on without a game behind them. The names passed
// on match the rows of kCalls.
constexpr AbsentCallT kCalls[] = {
    {"AutographGetSettings", ABSENT_FREE, "Autograph"},   {"AutographSetScore", ABSENT_FREE, "Autograph"},
    {"AutographGetScore", ABSENT_FREE, "Autograph"},      {"AutographGetNumLevelsCompleted", ABSENT_FREE, "Autograph"},
    {"AutographIsIntroDone", ABSENT_FREE, "Autograph"},   {"AutographStartLevel", ABSENT_FREE, "Autograph"},
    {"AutographStopLevel", ABSENT_FREE, "Autograph"},     {"AutographPlaySound", ABSENT_FREE, "Autograph"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);

void CallInt(const char* name, s32 v) {
  char arg[16];
  // The longest s32, -2147483648, takes 11 characters and a terminator, so it fits in 16 bytes.
  std::snprintf(arg, sizeof arg, "%d", int(v));
  g_absent.CallArg(name, arg);
}
}  // namespace

s32 AutographGetSettings(u16* count, f32* interval, s32* lifetime, s32* fixed) {
  if (count) *count = 0;
  if (interval) *interval = 0.0f;
  if (lifetime) *lifetime = 0;
  // The one setting that is not zero.
  if (fixed) *fixed = 60;
  return s32(g_absent.Call("AutographGetSettings"));
}
void AutographSetScore(s32 hits, s32 attempts, s32 multiplier, s32 level) {
  char arg[64];
  // Four numbers of up to 11 characters, three spaces and the terminator need at most 48 of the 64
  // bytes.
  std::snprintf(arg, sizeof arg, "%d %d %d %d", int(hits), int(attempts), int(multiplier), int(level));
  g_absent.CallArg("AutographSetScore", arg);
}
// A test may script a score through the answers ".hits", ".attempts" and ".multiplier".
void AutographGetScore(s32 level, s32* hits, s32* attempts, s32* multiplier) {
  // An answer that no test has scripted reads as 0.
  const auto answer = [](const char* name) {
    u32 v = 0;
    return AbsentGetAnswer(name, &v) ? s32(v) : 0;
  };
  if (hits) *hits = answer("AutographGetScore.hits");
  if (attempts) *attempts = answer("AutographGetScore.attempts");
  if (multiplier) *multiplier = answer("AutographGetScore.multiplier");
  // The level is only journaled and does not select an answer: levels 0 and 3 read the same score.
  CallInt("AutographGetScore", level);
}
s32 AutographGetNumLevelsCompleted() { return s32(g_absent.Call("AutographGetNumLevelsCompleted")); }
u8 AutographIsIntroDone() { return u8(g_absent.Call("AutographIsIntroDone", 1)); }
void AutographStartLevel(s32 level) { CallInt("AutographStartLevel", level); }
void AutographStopLevel() { g_absent.Call("AutographStopLevel"); }
void AutographPlaySound(u16 patch) { CallInt("AutographPlaySound", patch); }
