#include "aemsbank/aemsfield.h"

#include <cstring>

namespace aemsbank {

namespace {
Id PauseVariableId() {
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (r.global && std::strcmp(r.name, "RacePaused") == 0) return Id{r.name, vormsys::kSystemId, s16(r.id)};
  return Id{"RacePaused", vormsys::kSystemId, 0};
}
}  // namespace

Graph PannedEngineGraph(const Id& cls, u32 count, u32 rpm, u32 level, u32 azimuth, s32 patch, f32 pitchScale) {
  Graph g(cls, 8);
  const u32 dtor = g.Destructor();
  const u32 paused = g.Global(PauseVariableId());
  const u32 data = g.Data(count);
  const u32 pauseState = g.Module(36, State{}.S32(1).S32(0));
  const u32 latch = g.Module(6, State{}.S32(0).S32(1).S32(0).U8(1).Pad(3).S32(0).S32(-1));
  const u32 pitch = g.Module(35, State{}.F32(pitchScale).S32(0).S32(1));
  const u32 held = g.Module(23, State{}.S32(1).S32(0));
  const u32 target = g.Module(24, State{}.S32(0).S32(0));
  const u32 ramp = g.Module(29, State{}.F32(0).F32(0).S32(0).S32(0).S32(300).S32(4096).S32(0));
  const u32 player = g.Player({{0, 0, patch, 0}}, {0, 2, 3}, false);
  const u32 awake = g.Module(36, State{}.S32(0).S32(0));
  const u32 silent = g.Module(10, State{}.S32(0).S32(0).S32(1).S32(0x7FFFFFFF).U8(0).U8(0).Pad(2).S32(0));
  const u32 destroy = g.DestroyBlock();
  std::memcpy(&g.templ[Graph::PlayerState(player)], "\x01\0\0\0", 4);
  // Released: the level ramps to 0 over 300 ms, then the instance goes.
  g.Call(0, dtor);
  g.Store(latch + 16);
  g.Call(1, data);
  g.Copy(Graph::DataWord(data, rpm), pitch + 4);
  g.Call(35, pitch);
  g.Store(Graph::PlayerControl(player, 0));
  g.Copy(Graph::DataWord(data, azimuth), Graph::PlayerControl(player, 2));
  g.Copy(Graph::DataWord(data, level), target);
  g.Call(6, latch);
  g.Store(held + 4);
  g.Call(23, held);
  g.Store(target + 4);
  g.Store(awake + 4);
  g.Call(24, target);
  g.Store(ramp + 24);
  g.Call(29, ramp);
  g.Store(awake);
  g.Store(Graph::PlayerControl(player, 1));
  g.Call(2, paused);
  g.Store(pauseState + 4);
  g.Call(36, pauseState);
  g.Store(Graph::PlayerState(player));
  g.Call(27, player);
  g.Call(36, awake);
  g.Store(silent + 20);
  g.Call(10, silent);
  g.Store(destroy + 12);
  g.Call(4, destroy);
  return g;
}

bool FieldClassGraph(const vormsys::ClassRow& row, Graph* out) {
  if (std::strcmp(row.name, "EngineEvent_AICar") != 0) return false;
  // The rpm carries the doppler; the generic 110 Hz engine loop sounds at 4000 rpm.
  *out = PannedEngineGraph(Id{row.name, vormsys::kSystemId, s16(row.id)}, vormsys::MemberCount(row),
                           u32(vormsys::MemberIndex(row, "rpm")), u32(vormsys::MemberIndex(row, "volume")),
                           u32(vormsys::MemberIndex(row, "azimuth")), 1, 4096.0f / 4000.0f);
  return true;
}

void FieldBanks(const std::vector<const vormsys::ClassRow*>& rows, std::vector<u32>* banks) {
  s32 engine = -1;
  for (size_t r = 0; r < rows.size() && r < banks->size(); ++r)
    if (std::strcmp(rows[r]->name, "GEN5_Engine") == 0) engine = s32((*banks)[r]);
  if (engine < 0) return;
  for (size_t r = 0; r < rows.size() && r < banks->size(); ++r)
    if (std::strcmp(rows[r]->name, "EngineEvent_AICar") == 0 || std::strcmp(rows[r]->name, "ThePack") == 0)
      (*banks)[r] = u32(engine);
}

}  // namespace aemsbank
