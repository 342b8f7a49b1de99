// Small helpers the manoeuvre files share: line records, the player kinds,
// distances in feet, the game clock in seconds and the rival speech event.
#pragma once
#include <cstring>

#include "game/ai/aimaneuver.h"
#include "game/flow/gsflow.h"
#include "game/race/eventqueue.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"

namespace aim {

inline f32 CurInOut(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->fOffset : 0.0f; }
inline f32 RefInOut(const Car_t* c) { return c->ai.pRefLine ? c->ai.pRefLine->fOffset : 0.0f; }
inline s32 CurType(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->loc.line.type : AI_LINE_NONE; }
inline s32 CurIndex(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->loc.line.index : 0; }
inline f32 PhysSpeed(const Car_t* c) { return c->pPhysics ? c->pPhysics->fSpeed : 0.0f; }
inline Vec4_t Pos(const Car_t* c) { return c->pPhysObj ? c->pPhysObj->vPosition : Vec4_t{}; }
inline f32 TrackSpeed(const Car_t* c) { return RMOGetCarTrackSpeed(c->iCarIndex); }
// A human's car: player index neither computer nor not racing.
inline bool IsHuman(const Car_t* c) { return c->cPlayerIndex != CAR_PLAYER_AI && c->cPlayerIndex != CAR_PLAYER_NONE; }
inline bool IsLocalHuman(const Car_t* c) { return IsHuman(c) && c->iRemote == 0; }
inline bool IsPace(const Car_t* c) { return c == CarPace || (c->pInfo && c->pInfo->iCarType == CAR_TYPE_PACE); }
inline bool Yellow() { return RSGetRaceFlag() == 1; }
inline s32 State(const Car_t* c) { return RMOGetCarState(c->iCarIndex); }
inline bool PitState(s32 s) { return s == AI_STATE_PITDRIVING || s == AI_STATE_QCPIT; }
// The speed-zone flow group runs (no flow manager: it does not).
inline bool SpeedZoneGroupStarted() { return flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_SPEED_ZONE); }
// Game time in seconds.
inline f32 Now() { return f32(gameData.uTime) * 0.001f; }
// A lap fraction in feet; without the track's database record the loaded
// model's own length stands in.
inline f32 Feet(f32 lapFraction) {
  const f32 miles = TrackGetTrackLength();
  if (miles > 0.0f) return lapFraction * 5280.0f * miles;
  return PTrack_pHdr ? lapFraction * PtkGetTrackLength() : 0.0f;
}
// How far b is ahead of a, in feet (negative behind).
inline f32 FeetAhead(const Car_t* a, const Car_t* b) {
  return Feet(RMOTrafficGetRelativeDist(u8(a->iCarIndex), u8(b->iCarIndex)));
}
// The Race state's hold-off: no line changes before its entry time.
inline bool LineChangeHeldOff(const Car_t* car) {
  if (RMOGetCarState(car->iCarIndex) != AI_STATE_RACE) return false;
  u32 until = 0;
  std::memcpy(&until, AICarGetData(car)->StateData.aData, sizeof until);
  return TIMEGetTime() < until;
}
inline Car_t* TargetOf(const AIManeuver_t& m) { return m.iTargetCar >= 0 ? CarGetByIndex(m.iTargetCar) : nullptr; }
// Respect level groups of a rating: 0 rival, 1 ally, 2 neutral.
inline s32 RivalOrAlly(u8 rating) {
  if (rating <= 30) return 0;
  if (rating < 70) return 2;
  return 1;
}
// The rival speech event {manoeuvre, kind, car}.
inline void RivalSpeech(u32 maneuver, u32 kind, const Car_t* car) {
  u32 payload[3] = {maneuver, kind, CarToSlot(car)};
  EQEnqueueEvent(12, 23, payload, 0);
}

// The manoeuvres' data that outlives a manoeuvre: the last pass, the block
// memory of each human player, the contact counts by target.
struct Static_t {
  f32 fLastPassTime;
  u8 aBlock[4][2];  // engaged, chosen
  u8 aRearEnd[4];
  u8 aQuarterPanel[4];
  u8 aSideSwipe[4];
};
static_assert(sizeof(Static_t) <= sizeof(AIManeuverStaticT));
// A car without AI data (none in a race) reads as zeros and keeps nothing.
inline Static_t GetStatic(const Car_t* car) {
  Static_t s{};
  if (const AICarData_t* data = AICarGetData(car)) std::memcpy(&s, &data->ManeuverStatic, sizeof s);
  return s;
}
inline void PutStatic(const Car_t* car, const Static_t& s) {
  if (AICarData_t* data = AICarGetData(car)) std::memcpy(&data->ManeuverStatic, &s, sizeof s);
}

}  // namespace aim
