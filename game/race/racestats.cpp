// Race statistics kept while the race runs: the laps run under caution and
// the caution flags.
#include "game/flow/gamemanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racemon_local.h"

namespace {
// One byte per lap number; laps beyond it are not counted.
constexpr s32 kMaxCautionLaps = 512;
u8 _RMOCautionLaps[kMaxCautionLaps] = {};
u32 _RMOCautionFlagsCount = 0;

// The last lap number that can be marked or counted.
s32 LastLap() {
  const s32 laps = GameGetNumLaps();
  return laps < 0 ? -1 : (laps >= kMaxCautionLaps ? kMaxCautionLaps - 1 : laps);
}
}  // namespace

void RMORaceStatsInit() {
  RMOLapsLeadInit();
  for (u8& lap : _RMOCautionLaps) lap = 0;
  _RMOCautionFlagsCount = 0;
  RMOSetTotalNumCautionLaps(0);
  RMOSetNumCautions(0);
}

void RMOSetCautionLaps(s16 lap) {
  const s32 length = QCGetScaledCautionLaps();
  const s32 last = LastLap();
  for (s32 l = lap < 0 ? 0 : lap; l < s32(lap) + length && l <= last; ++l) _RMOCautionLaps[l] = 1;
}

void RMOIncCautionFlagsCount() { ++_RMOCautionFlagsCount; }
s32 RMOCalculateNumCautionFlags() { return u16(_RMOCautionFlagsCount); }

s32 RMOCalculateNumCautionLaps() {
  const s32 last = LastLap();
  u16 n = 0;
  for (s32 l = 0; l <= last; ++l) n = u16(n + _RMOCautionLaps[l]);
  return n;
}
