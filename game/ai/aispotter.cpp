// The spotter's calls about the cars alongside a human's car, and the
// quarter-lap track warnings. The speech picks and plays the line; here is
// decided when a call is due and which one, against a snapshot of the
// flanking cars at the last call the speech took.
#include <cmath>

#include "Source/Common/maths/fmodexact.h"
#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/ai/aim_local.h"

AITrafficSnapshot_t AIT_TrafficSnapshots[4];

namespace {
constexpr f32 kFastPass = 20.0f;    // ft/s of speed difference
constexpr f32 kFarAlongside = 19.2f;  // ft ahead or behind
constexpr f32 kWarningEvery = 0.25f;  // laps
constexpr s32 kTrackType3 = 3;

struct Call_t {
  u32 kind, detail;
};
Call_t OutsideCall() {
  if (TrackGetTrackType() == kTrackType3) return {0x100, 0x84};
  return TrackIsClockwise() ? Call_t{0x10, 0xa4} : Call_t{0x24, 0x15};
}
Call_t InsideCall() {
  if (TrackGetTrackType() == kTrackType3) return {0x200, 0x44};
  return TrackIsClockwise() ? Call_t{0x20, 0x54} : Call_t{0x18, 0x26};
}
bool AnyTireLoaded(const Car_t* car) {
  if (!car->pTires) return false;
  for (s32 w = 0; w < 4; ++w)
    if (car->pTires[w].fLoad != 0.0f) return true;
  return false;
}
// A new car alongside is announced unless it is passing fast and already
// well ahead or behind.
bool Announce(const Car_t* car, const Car_t* other, f32 feet) {
  return !(std::fabs(aim::PhysSpeed(car) - aim::PhysSpeed(other)) >= kFastPass && std::fabs(feet) >= kFarAlongside);
}
bool LocalPlayer(const Car_t* car) {
  return car && aim::IsLocalHuman(car) && car->cPlayerIndex >= 0 && car->cPlayerIndex < 4;
}
}  // namespace

void AITrafficConstructor() {
  for (AITrafficSnapshot_t& s : AIT_TrafficSnapshots) s = AITrafficSnapshot_t{0.0f, nullptr, nullptr};
  RMOTrafficCheckFlankInit();
}
void AITrafficDestructor() {}

void AICarGenerateNeighborEvents(Car_t* car) {
  if (!LocalPlayer(car) || RSGetRaceStage() != RS_STAGE_RACE) return;
  AITrafficSnapshot_t& S = AIT_TrafficSnapshots[car->cPlayerIndex];
  const s32 i = car->iCarIndex;
  Car_t* O = RMOTrafficGetOutsideFlank(i);
  Car_t* I = RMOTrafficGetInsideFlank(i);
  const f32 dO = O ? aim::FeetAhead(car, O) : 0.0f;
  const f32 dI = I ? aim::FeetAhead(car, I) : 0.0f;
  const u32 n = RMOTrafficGetNumInsideFlankers(i) + RMOTrafficGetNumOutsideFlankers(i);
  Car_t* neighbour = nullptr;
  Call_t call{0, 0};
  if (n >= 2 && !(S.pInside && S.pOutside) && RMOGetCarIsOnRoad(i) && AnyTireLoaded(car)) {
    Car_t* nb = I ? I : O;
    if (nb && RMOGetCarIsOnRoad(nb->iCarIndex)) {
      neighbour = nb;
      call = {n == 2 ? 1u : 2u, 4};
    }
  } else if (O && !S.pOutside) {
    if (Announce(car, O, dO)) neighbour = O, call = OutsideCall();
  } else if (I && !S.pInside) {
    if (Announce(car, I, dI)) neighbour = I, call = InsideCall();
  } else if (O && S.pOutside) {
    if (O == S.pOutside) neighbour = O, call = {0x80, 4};
  } else if (I && S.pInside) {
    if (I == S.pInside) neighbour = I, call = {0x80, 4};
  } else if (!O && !I && (S.pInside || S.pOutside)) {
    neighbour = car, call = {0x40, 4};
  }
  if (!neighbour) return;
  if (NSpeechPlayNeighbor(neighbour, car, call.kind, call.detail) != 0) S = AITrafficSnapshot_t{aim::Now(), I, O};
}

void AICarGenerateTrackWarningEvents(Car_t* car) {
  if (RSGetRaceStage() != RS_STAGE_RACE || RSGetRaceFlag() == 1 || !LocalPlayer(car)) return;
  f32 d = FmodExact(RMOGetCarAILap(car->iCarIndex) - AI_Globals.fLastWarningLap[car->cPlayerIndex], 1.0f);
  if (d > 0.5f) d -= 1.0f;
  else if (d < -0.5f) d += 1.0f;
  if (d >= kWarningEvery) NSpeechPlayRaceWarnings(car);
}
