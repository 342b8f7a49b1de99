// Small pieces the disc's graphs are built from: lookup tables, the release
// of a voice (a fade after the release, then the instance goes) and looping
// players that sound only while their volume is at least 1 and pause with
// the race.
#pragma once
#include <climits>
#include <cstring>
#include <vector>

#include "aemsbank/aemsbank.h"
#include "vormsys/vormsys.h"

namespace aemsbank::kit {

inline constexpr f32 kUnit = 1.0f / 4096.0f;

// A table state (kind 15): the table pointer, the last input (none yet),
// the last output and the input.
inline State TableState() { return State{}.S32(0).S32(INT_MIN).S32(0).S32(0); }
inline std::vector<u8> TableBytes(s32 lo, s32 hi, f32 scale, const std::vector<s32>& entries) {
  State t;
  t.U8(2).U8(0).U16(u16(entries.size())).S32(lo).S32(hi).F32(scale);
  for (s32 e : entries) t.U16(u16(s16(e)));
  return t.bytes;
}
inline constexpr u32 kTableInput = 12;
// A table of f over lo..hi in steps.
template <typename F>
u32 AddTable(Graph& g, s32 lo, s32 hi, s32 step, F f) {
  std::vector<s32> e;
  for (s32 x = lo; x <= hi; x += step) e.push_back(f(x));
  return g.TableModule(15, TableState(), TableBytes(lo, hi, 1.0f / f32(step), e));
}

// The race's pause variable, as the class table declares it.
inline Id PauseVariableId() {
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (r.global && std::strcmp(r.name, "RacePaused") == 0) return Id{r.name, vormsys::kSystemId, s16(r.id)};
  return Id{"RacePaused", vormsys::kSystemId, 0};
}
inline Id ClassId(const vormsys::ClassRow& row) { return Id{row.name, vormsys::kSystemId, s16(row.id)}; }

// The release: "released" latches on the destructor, the level (the volume
// word while not released) fades over fadeMs, and the instance goes once
// released and silent.
struct Release {
  u32 latch, held, target, fade, awake, silent;
};
inline Release AddRelease(Graph& g, s32 fadeMs) {
  Release r;
  r.latch = g.Module(6, State{}.S32(0).S32(1).S32(0).U8(1).Pad(3).S32(0).S32(-1));
  r.held = g.Module(23, State{}.S32(1).S32(0));
  r.target = g.Module(24, State{}.S32(0).S32(0));
  r.fade = g.Module(29, State{}.F32(0).F32(0).S32(0).S32(0).S32(fadeMs).S32(4096).S32(0));
  r.awake = g.Module(36, State{}.S32(0).S32(0));
  r.silent = g.Module(10, State{}.S32(0).S32(0).S32(1).S32(0x7FFFFFFF).U8(0).U8(0).Pad(2).S32(0));
  return r;
}
// Leaves the faded level in the program's register; the released flag also
// goes to releasedTo when it is not 0.
inline void RunRelease(Graph& g, const Release& r, u32 volumeWord, u32 releasedTo = 0) {
  g.Call(6, r.latch);
  if (releasedTo) g.Store(releasedTo);
  g.Store(r.held + 4);
  g.Call(23, r.held);
  g.Store(r.target + 4);
  g.Store(r.awake + 4);
  g.Copy(volumeWord, r.target);
  g.Call(24, r.target);
  g.Store(r.fade + 24);
  g.Call(29, r.fade);
  g.Store(r.awake);
}
inline void EndRelease(Graph& g, const Release& r, u32 destroy) {
  g.Call(36, r.awake);
  g.Store(r.silent + 20);
  g.Call(10, r.silent);
  g.Store(destroy + 12);
  g.Call(4, destroy);
}

// A voice whose volume is scale x its two inputs: sounds (state 1, or 2
// while the race is paused) only while that volume is at least 1. Its
// samples are bank patches (looped or not, as the bank has them).
struct Loop {
  u32 volume, gate, state, player;
};
inline Loop AddLoop(Graph& g, const std::vector<s32>& patches, f32 scale, const std::vector<u8>& controls) {
  Loop v;
  v.volume = g.Module(35, State{}.F32(scale).S32(0).S32(0));
  v.gate = g.Module(33, State{}.S32(0).S32(1));
  v.state = g.Module(24, State{}.S32(0).S32(0));
  std::vector<Sample> samples;
  for (s32 p : patches) samples.push_back({0, 0, p, 0});
  v.player = g.Player(samples, controls, false);
  return v;
}
inline Loop AddLoop(Graph& g, s32 patch, f32 scale, const std::vector<u8>& controls) {
  return AddLoop(g, std::vector<s32>{patch}, scale, controls);
}
// The voice's volume from the values already stored in its two inputs.
inline void RunLoop(Graph& g, const Loop& v) {
  g.Call(35, v.volume);
  g.Store(Graph::PlayerControl(v.player, 1));
  g.Store(v.gate);
  g.Call(33, v.gate);
  g.Store(v.state);
  g.Call(24, v.state);
  g.Store(Graph::PlayerState(v.player));
  g.Call(27, v.player);
}

// A race graph's inputs: its destructor, the pause variable, its member
// words and the play state (1 plays, 2 pauses with the race).
struct Inputs {
  Graph g;
  u32 dtor = 0, paused = 0, data = 0, playState = 0;
  const vormsys::ClassRow& row;
  Inputs(const vormsys::ClassRow& r, s16 limit) : g(ClassId(r), limit), row(r) {
    dtor = g.Destructor();
    paused = g.Global(PauseVariableId());
    data = g.Data(vormsys::MemberCount(r));
    playState = g.Module(36, State{}.S32(1).S32(0));  // 1 plays, 2 pauses
  }
  u32 Word(const char* name) const { return Graph::DataWord(data, u32(vormsys::MemberIndex(row, name))); }
  // The program's start: the destructor into the release, the members, the
  // pause variable.
  void Begin(u32 releaseWord) {
    g.Call(0, dtor);
    g.Store(releaseWord);
    g.Call(1, data);
    g.Call(2, paused);
    g.Store(playState + 4);
  }
};

}  // namespace aemsbank::kit
