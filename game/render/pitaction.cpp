// Pit actions: the one local player's stop acted out by the crew and props
// at the stall, driven by the pit events and the pit manager's frame.
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/system/sys.h"
#include "game/ai/aicore.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/pitmanager.h"
#include "game/race/racemonitor.h"
#include "game/render/anms.h"
#include "game/time/gametime.h"
#include "game/render/dmsdw.h"
#include "game/render/pitaction_local.h"
#include "game/render/pitcamera.h"
#include "game/render/pitcrew_local.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"
#include "platform/os.h"

// Places crew and props at the car's stall, plays a waiting sequence there, then the stop's own
// sequence and, if one is triggered, a fumble. Requesting a stop fixes the stall frame and car,
// loading points the shared PAAnms record at the stop's sequence, and beginning starts it. The
// per-frame process then advances it until it is finished and unloaded. Opcodes met in the
// animation come back through the handlers at the end, which set event bits on a character or
// switch PAAnms to the fumble. Nearly every step reads or rewrites PAAnms, so its sequence, buffer
// and state must be set before a play call. A sequence that cannot load is abandoned and its
// timing handed to the pit manager.
u8 _bPAEnabled = 0;
u8 _PitAction_bIsActive = 0;
PitActTeam_t _PATeams[1] = {};
PitActFumbleInfo_t _PitAct_FumbleInfo[1] = {};
AnmsPlayInfo_t _PAFumbleAnms = {};
PitActionCalls_t _PitActionCalls = {};

namespace {
constexpr u32 kWaitInside = 0, kWaitOutside = 2;
// The stop, its fumble and the waiting loop each have a buffer of their own, so loading one does
// not overwrite another that is still in use.
constexpr u16 kStopBuffer = 0, kFumbleBuffer = 1, kWaitBuffer = 2;
constexpr f32 kStallReach = 250.0f;
// Offsets from the stall line's first point, along the stall's side axis and its forward axis.
constexpr f32 kStallSide = -0.6812598f, kStallAhead = 0.253577f;
constexpr u32 kWaitRounds = 64;     // tries to start a sequence whose load landed
constexpr s64 kWaitSeconds = 2;     // bounded waits for a load: a held disc never lands

bool OneLocal() { return GameGetNumPlayersLocal() == 1; }
// Sequence 0 is also what PAAnms holds after init, so a record that was never given a stop counts
// as waiting and the unload leaves it alone.
bool IsWaiting(u32 seq) { return seq == kWaitInside || seq == kWaitOutside; }

PitObj_t* Actor(u32 k) { return reinterpret_cast<PitObj_t*>(_PATeams[0].aActors[k].pObj); }

// The setup word that must allow a stop (-1, 3 and above 8 refuse).
bool SetupAllows(const Car_t* car) {
  if (!car || !car->pSetup) return false;
  const s32 w = s32(car->pSetup->uCarModel);
  return w != -1 && w != 3 && w <= 8;
}

// Status alone is not enough, because the buffer may hold a different sequence: a buffer loaded
// with 60 does not satisfy a record that asks for 62.
bool SeqLoaded(const AnmsPlayInfo_t* p) {
  const AnmsSeqInfo_t* r = AnmsGetSeqInfo(p->Buffer);
  return r && r->Status.load() == ANMS_BUF_LOADED && r->SeqId.load() == p->SeqId;
}
// The buffer gave up its file (missing, too large, refused).
bool SeqFailed(const AnmsPlayInfo_t* p) {
  const AnmsSeqInfo_t* r = AnmsGetSeqInfo(p->Buffer);
  // An empty buffer counts as failed only when it has no sequence assigned either. A buffer with
  // no info record at all also counts as failed.
  return !r || (r->Status.load() == ANMS_BUF_EMPTY && r->SeqId.load() == ANMS_NO_SEQ);
}

// The caller supplies the start time, so repeated calls with the same start share one two-second
// budget.
bool WaitLoad(const AnmsPlayInfo_t* p, s64 start) { return AnmsWaitLoad(p, start, kWaitSeconds); }

// A buffer whose load is still in flight: its read lands in it later, so it
// is left as it is rather than unloaded (an unload would wait for the read).
bool BufferInFlight(u16 buffer) {
  const AnmsSeqInfo_t* r = AnmsGetSeqInfo(buffer);
  // Either the buffer's own status or the file loader's can report the load, so both are asked.
  return r && (r->Status.load() == ANMS_BUF_LOADING || AnimFileGetDynamicLoadStatus(buffer) == ANIMFILE_STATUS_LOADING);
}

const PitCameraGroupDef* SeriesGroups() { return &_PitCameraGroups[PitAction_GetCameraGroupNum()]; }

// The car whose stop is abandoned, until the pit manager takes its timing over.
Car_t* _pAbandonedCar = nullptr;

// The stop's trace: each change of its sequence or state, on the game clock.
u32 _uTracedSeq = ~0u, _uTracedState = ~0u;
// ~0u stands for no stop. When a stop ends both traced values become ~0u, so its end is logged
// once and the first test keeps later idle frames silent.
void TraceStop() {
  if (!_PitAction_bIsActive && _uTracedSeq == ~0u) return;
  const u32 seq = _PitAction_bIsActive ? PAAnms.SeqId : ~0u;
  const u32 state = _PitAction_bIsActive ? PAAnms.State : ~0u;
  if (seq == _uTracedSeq && state == _uTracedState) return;
  _uTracedSeq = seq;
  _uTracedState = state;
  if (seq == ~0u)
    GSLog("pit actions: the stop is over at %.3f s", double(gameData.uTime) * 0.001);
  else
    GSLog("pit actions: sequence %u state %u at %.3f s", unsigned(seq), unsigned(state),
          double(gameData.uTime) * 0.001);
}

void StopCurrent(u8 keep, s64 waitFrom);

// waitFrom: when the caller's wait for the load began; the stop's own wait
// for the load shares that budget rather than starting another.
void Abandon(const char* why, s64 waitFrom) {
  // Taken before the stop is torn down, because the unload clears PAAnms.pCar.
  Car_t* car = PAAnms.pCar;
  GSLog("pit actions: the animated stop is abandoned (%s); the pit manager times it", why);
  StopCurrent(0, waitFrom);
  // The car is remembered first and forgotten only if the pit manager accepts it now. Otherwise
  // PitActionProcess offers it again each frame.
  _pAbandonedCar = car;
  if (car && PitManagerTimePlayerStop(car)) _pAbandonedCar = nullptr;
}
}  // namespace

// Binds each actor to its track in PAAnms' current sequence, looked up by tag: kind 0 among the
// players, kind 1 among the statics. Run it again after each change of sequence, since the keys
// and index stored here belong to the sequence they were made for.
void _PitActionSetupAnimParms(u32) {
  for (u32 k = 0; k < PIT_NUM_ACTORS; ++k) {
    PitActActor_t& a = _PATeams[0].aActors[k];
    PitObj_t* o = Actor(k);
    if (!o) continue;
    const s32 idx = a.uKind == 0 ? AnmsGetPlayerIndex(&PAAnms, a.uTag) : AnmsGetStaticIndex(&PAAnms, a.uTag);
    o->Mot.Char.Keys[0] = s32(PAAnms.SeqId);
    o->Mot.Char.Keys[1] = s32(a.uKind);
    o->Mot.Char.Keys[2] = idx;
    o->Mot.Char.Keys[3] = 0;
    o->Mot.iSeqPlayer = idx;
  }
}

// Plays only for a single local player whose car is in the pit-wait state. It does its own enabled
// check, so callers need none.
void _PitActionUpdateAmbience() {
  if (!_bPAEnabled || GameGetNumPlayersLocal() != 1) return;
  const Car_t* car = CarGetPlayerCar(0);
  if (car && RMOGetCarState(car->iCarIndex) == AI_STATE_PITWAIT) NSndPitAmbience();
}

void PitActionEnable(u8 bEnable) { _bPAEnabled = bEnable ? 1 : 0; }
u8 PitActionIsActive() { return _PitAction_bIsActive; }
u32 PitAction_GetCameraGroupNum() { return GameGetActiveSeries() == 2 ? 1u : 0u; }
void PitActionFinishPitOfficial(s32) {}
void PitActionEndPitOfficial(s32) {}

// Builds the actor table and returns all shared stop state to idle. Slots below PIT_NUM_CREW are
// crew and the rest are props, so a prop's parameters sit at k - PIT_NUM_CREW. When the object
// types are not owned here every pObj stays null, which is why each loop over the actors tests for
// null.
void PitActionInit() {
  std::memset(_PATeams, 0, sizeof _PATeams);
  for (u32 k = 0; k < PIT_NUM_ACTORS; ++k) {
    PitActActor_t& a = _PATeams[0].aActors[k];
    ObjHdr_t* o = nullptr;
    if (k < PIT_NUM_CREW) {
      _CrewParm[k].Team = 0;
      a.uTag = _CrewParm[k].Tag;
      a.uKind = 0;
      o = PitCrewOwnsObjTypes() ? ObjNew(PIT_OBJTYPE_CREW, 0, &_CrewParm[k]) : nullptr;
    } else {
      PropParm_t& p = _PropParm[k - PIT_NUM_CREW];
      p.Team = 0;
      a.uTag = p.Tag;
      a.uKind = 1;
      o = PitCrewOwnsObjTypes() ? ObjNew(PIT_OBJTYPE_PROP, 0, &p) : nullptr;
    }
    if (o && pPitActionList) ObjAddToList(pPitActionList, o);
    a.pObj = o;
  }
  PAAnms = {};
  PAAnms.SeqId = 0;
  PAAnms.Buffer = 0;
  PAAnms.State = ANMS_IDLE;
  PAAnms.Speed = 60.0f;
  PAAnms.pObjList = pPitActionList;
  _PitAct_FumbleInfo[0] = {};
  // Set explicitly because 0 is a real sequence number, so a zeroed record is not a way to say
  // that there is no fumble.
  _PitAct_FumbleInfo[0].FumbleSeq = PIT_NO_SEQUENCE;
  _PAFumbleAnms = {};
  _pAbandonedCar = nullptr;
  _uTracedSeq = _uTracedState = ~0u;
  PitCameraInit();
  PitCameraBindCameraGroupDefs(SeriesGroups());
  NSndPitAmbienceInit();
  _PitAction_bIsActive = 0;
}

void PitActionShutdown() {
  _PitAction_bIsActive = 0;
  _bPAEnabled = 0;
  std::memset(_PATeams, 0, sizeof _PATeams);
  _pAbandonedCar = nullptr;
}

// Builds the stall's matrix from the first segment of the car's pit-stall line and the surface
// under it. Returns 0 with the outputs untouched when the car has no usable line. The columns of
// the stall matrix are side, forward and surface normal, with the position in elements 3, 7 and
// 11.
u8 _PitActionStallFrame(const Car_t* car, Mat_t* stall, Mat_t* actors, Vec3_t* first, f32* ground, Vec2_t* fwd) {
  if (!car || !PTrack_pHdr || car->iPitStall < 0 || u32(car->iPitStall) >= PtkGetNumLines(10) ||
      PtkGetNumLineSegs(10, u32(car->iPitStall)) == 0) {
    return 0;
  }
  const Vec3_t* cv = PtkGetSegCVs(10, u32(car->iPitStall), 0);
  Vec3_t p = cv[0];
  *first = p;
  const s32 yaw = BezGetYaw(cv, 0.0f);
  Vec3_t h;
  const Vec3_t up = {0.0f, 1.0f, 0.0f};
  // Turning the Y axis by the line's starting yaw gives its heading in the ground plane; Z is
  // height here.
  Vec3RotateZYX(&h, &up, yaw, 0, 0);
  Vec4_t q = {p.vx, p.vy, p.vz, 1.0f};
  PTrackLoc_t loc{};
  PtkSurfInfo_t info{};
  PtkGetSurfaceInfo(&q, &loc, &info, 1);
  Vec3_t n = {info.normal.vx, info.normal.vy, info.normal.vz};
  // A zero normal would make both cross products zero and leave no axes to normalise, so straight
  // up is used instead.
  if (n.vx == 0.0f && n.vy == 0.0f && n.vz == 0.0f) n = {0.0f, 0.0f, 1.0f};
  // The surface altitude replaces the line's height for the matrix, while the first point handed
  // back keeps the line's own height.
  p.vz = info.altitude;
  *ground = info.altitude;
  Vec3_t s, f, t;
  // Side is heading cross normal, and forward is then rebuilt as normal cross side. That leans the
  // heading onto a sloped surface and keeps the three axes perpendicular.
  Vec3CrossProduct(&t, &h, &n);
  Vec3Normalize(&s, &t);
  Vec3CrossProduct(&t, &n, &s);
  Vec3Normalize(&f, &t);
  const bool inside = TrackPitRowHasInsidePits(u32(car->iPitRow));
  // Negating both axes is a half turn about the normal, so the frame keeps its handedness.
  if (!inside) {
    s = {-s.vx, -s.vy, -s.vz};
    f = {-f.vx, -f.vy, -f.vz};
  }
  *fwd = {f.vx, f.vy};
  // The forward offset changes sign together with the forward axis, so it points the same way
  // along the line in both cases: 0.2536 times f, or -0.2536 times -f. The side offset keeps its
  // sign, so the flipped side axis carries it to the other side.
  const Vec3_t off = {kStallSide, inside ? kStallAhead : -kStallAhead, 0.0f};
  Mat_t& M = *stall;
  M = {{s.vx, f.vx, n.vx, 0, s.vy, f.vy, n.vy, 0, s.vz, f.vz, n.vz, 0, 0, 0, 0, 1}};
  M.m[3] = p.vx + s.vx * off.vx + f.vx * off.vy + n.vx * off.vz;
  M.m[7] = p.vy + s.vy * off.vx + f.vy * off.vy + n.vy * off.vz;
  M.m[11] = p.vz + s.vz * off.vx + f.vz * off.vy + n.vz * off.vz;
  // A quarter turn about Z after a quarter turn about X stands Y-up
  // character space upright: columns (0,1,0), (0,0,1), (1,0,0).
  static const Mat_t kUpright = {{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}};
  MatMulMatrices4x4(actors, &M, &kUpright);
  return 1;
}

void PitActionRequest(Car_t* car, s32) {
  // Counted before the checks, so refused calls are included.
  ++_PitActionCalls.Request;
  if (!_bPAEnabled || !car || !OneLocal()) return;
  Mat_t stall, actors;
  Vec3_t first;
  f32 ground = 0.0f;
  Vec2_t fwd{};
  // A car without a stall line has no stall to act at.
  if (!_PitActionStallFrame(car, &stall, &actors, &first, &ground, &fwd)) {
    GSLog("pit actions: car %d has no pit-stall line; no crew", int(car->iCarIndex));
    return;
  }
  _PitActionPlaceActors(car, &stall, &actors, &first, ground, &fwd);
}

// Puts each actor in the stall frame, sets its visibility and shadow for the wait, then starts the
// waiting sequence that fits the side of the pit row.
void _PitActionPlaceActors(Car_t* car, const Mat_t* pStall, const Mat_t* pActors, const Vec3_t* pFirst, f32 ground,
                           const Vec2_t* pFwd) {
  const Mat_t& stall = *pStall;
  const Mat_t& actors = *pActors;
  const Vec3_t first = *pFirst;
  const Vec2_t fwd = *pFwd;
  // A new stop replaces any abandoned one whose timing has not been taken over yet.
  _pAbandonedCar = nullptr;
  PAAnms.pCar = car;
  const u32 waiting = TrackPitRowHasInsidePits(u32(car->iPitRow)) ? kWaitInside : kWaitOutside;
  PitCameraSetLocalToWorld(0, &stall);
  const Vec3_t at = {stall.m[3], stall.m[7], stall.m[11]};
  const bool night = TrackIsNight() != 0;
  for (u32 k = 0; k < PIT_NUM_ACTORS; ++k) {
    PitActActor_t& a = _PATeams[0].aActors[k];
    PitObj_t* o = Actor(k);
    if (!o) continue;
    o->Mot.Def.LocalMat = actors;
    o->Mot.Def.Pos = first;
    const s32 idx = a.uKind == 0 ? AnmsGetPlayerIndex(&PAAnms, a.uTag) : AnmsGetStaticIndex(&PAAnms, a.uTag);
    o->Mot.Char.Keys[0] = s32(waiting);
    o->Mot.Char.Keys[1] = s32(a.uKind);
    o->Mot.Char.Keys[2] = idx;
    o->Mot.Char.Keys[3] = 0;
    o->Mot.iSeqPlayer = idx;
    // Old tires start the wait hidden and without a shadow. The other actors are flagged as shown
    // while waiting, until the stop itself begins.
    if (a.uKind == 1 && _PitPropIsOldTire(a.uTag)) {
      o->Mot.uObjFlags &= ~(PITOBJ_SHOWN | PITOBJ_WAITSHOWN);
      o->Mot.uObjFlags |= PITOBJ_NOSHADOW;
    } else {
      o->Mot.uObjFlags |= PITOBJ_WAITSHOWN;
      if (a.uKind == 1) o->Mot.uObjFlags &= ~PITOBJ_NOSHADOW;
    }
    // Crew qualify for a shadow by kind, props only when their table entry is flagged, and both
    // need a shadow object.
    const bool shadow = a.uKind == 0 || (_PropParm[k - PIT_NUM_CREW].Flags & PITOBJ_SHADOW);
    if (shadow && o->Mot.Def.pShadow) {
      if (night) DMSdwInitNightShadowParams(&o->Mot, &at, &fwd, ground);
      else DMSdwInitDayShadowParams(&o->Mot, ground);
    }
  }
  // The play call reads this record, so all of it is set first. If the file has not landed, the
  // state stays at loading and PitActionProcess tries again each frame.
  PAAnms.SeqId = u16(waiting);
  PAAnms.State = ANMS_LOADING;
  PAAnms.Buffer = kWaitBuffer;
  // The finished stop later measures the car's distance from this point.
  PAAnms.Pos = first;
  PitCameraBindCameraGroupDefs(SeriesGroups());
  AnmsPlayScript(&PAAnms);
  _PitAction_bIsActive = 1;
}

// Points PAAnms at the stop's sequence and starts its load, with an optional fumble loaded beside
// it. The car is not set here; it comes from the earlier request.
void PitActionLoadSequence(u32 seq, u32 fumble, u32, f32 speed) {
  ++_PitActionCalls.LoadSequence;
  if (!_bPAEnabled) return;
  PAAnms.SeqId = u16(seq);
  PAAnms.Speed = speed;
  PAAnms.Buffer = kStopBuffer;
  AnmsLoadAnimFile(&PAAnms);
  PitCameraSetPlayerCamSeq(0, seq, kStopBuffer);
  PitActFumbleInfo_t& fi = _PitAct_FumbleInfo[0];
  if (fumble != PIT_NO_SEQUENCE) {
    _PAFumbleAnms = {};
    _PAFumbleAnms.SeqId = u16(fumble);
    _PAFumbleAnms.Buffer = kFumbleBuffer;
    _PAFumbleAnms.State = ANMS_IDLE;
    _PAFumbleAnms.Speed = speed;
    _PAFumbleAnms.pObjList = nullptr;  // loads only; the stop's record plays it
    AnmsLoadAnimFile(&_PAFumbleAnms);
    // Kept so that PAAnms can be pointed back at the stop after it has been switched to the
    // fumble.
    fi.MainSeq = seq;
    fi.MainBuffer = kStopBuffer;
    fi.FumbleSeq = fumble;
    fi.FumbleBuffer = kFumbleBuffer;
  }
}

// Tries to start the loaded stop without waiting. It returns 1 only if the script really reached
// the playing state; on 0 a caller may try again or use PitActionForceBegin.
u8 PitActionBegin(s32) {
  ++_PitActionCalls.Begin;
  if (!_bPAEnabled || !OneLocal()) return 0;
  Car_t* car = PAAnms.pCar;
  if (!car || !SetupAllows(car) || PAAnms.State != ANMS_LOADING) return 0;
  // Tracks are bound only once the buffer holds this very sequence.
  if (SeqLoaded(&PAAnms)) _PitActionSetupAnimParms(0);
  PitCameraBindCameraGroupDefs(SeriesGroups());
  AnmsPlayScript(&PAAnms);
  if (PAAnms.State != ANMS_PLAYING) return 0;
  for (u32 k = 0; k < PIT_NUM_ACTORS; ++k)
    if (PitObj_t* o = Actor(k)) o->Mot.uObjFlags &= ~PITOBJ_WAITSHOWN;
  return 1;
}

// Starts the stop even if that means waiting for its file, or sets state 4 playing. A sequence
// still loading after the bounded wait is abandoned, and in any other state the call does nothing
// and returns 0.
u8 PitActionForceBegin(s32) {
  ++_PitActionCalls.ForceBegin;
  if (!_bPAEnabled || !PAAnms.pCar || !OneLocal() || !SetupAllows(PAAnms.pCar)) return 0;
  if (PAAnms.State == ANMS_LOADING) {
    const s64 start = OSGetTime();
    // Bounded by rounds as well as by time, because the wait can succeed while the script still
    // stays in the loading state.
    for (u32 i = 0; i < kWaitRounds && PAAnms.State == ANMS_LOADING; ++i) {
      if (!WaitLoad(&PAAnms, start)) break;
      if (SeqLoaded(&PAAnms)) _PitActionSetupAnimParms(0);
      PitCameraBindCameraGroupDefs(SeriesGroups());
      AnmsPlayScript(&PAAnms);
      // A buffer that gave up its file will not fill by trying again, so the loop ends early.
      if (PAAnms.State == ANMS_LOADING && !AnmsIsLoading(&PAAnms) && SeqFailed(&PAAnms)) break;
    }
    if (PAAnms.State == ANMS_LOADING) {
      Abandon("its sequence did not load", start);
      return 0;
    }
    PAAnms.State = 3;
    for (u32 k = 0; k < PIT_NUM_ACTORS; ++k)
      if (PitObj_t* o = Actor(k)) o->Mot.uObjFlags &= ~PITOBJ_WAITSHOWN;
    PitCameraStartPlayerCamSeq(0);
    return 1;
  }
  if (PAAnms.State == 4) {
    PAAnms.State = ANMS_PLAYING;
    PitCameraStartPlayerCamSeq(0);
    return 1;
  }
  return 0;
}

// Releases the fumble first, then the stop. A waiting sequence is left in place, along with its
// car and active flag.
void _PitActionUnloadAllAnims() {
  PitActFumbleInfo_t& fi = _PitAct_FumbleInfo[0];
  if (fi.FumbleSeq != PIT_NO_SEQUENCE) {
    fi.Active = 0;
    _PAFumbleAnms.Buffer = u16(fi.FumbleBuffer);
    // Read before the shutdown, so the choice to unload rests on the buffer as it stood.
    const bool inFlight = BufferInFlight(_PAFumbleAnms.Buffer);
    AnmsShutdownScript(&_PAFumbleAnms);
    if (!inFlight) AnmsUnloadAnimFile(&_PAFumbleAnms);
    fi.FumbleSeq = PIT_NO_SEQUENCE;
    // PAAnms may still be on the fumble's buffer 1. Pointing it back at buffer 0 lets the block
    // below release the stop's own file.
    PAAnms.SeqId = u16(fi.MainSeq);
    PAAnms.Buffer = u16(fi.MainBuffer);
  }
  if (!IsWaiting(PAAnms.SeqId)) {
    const bool inFlight = BufferInFlight(PAAnms.Buffer);
    AnmsShutdownScript(&PAAnms);
    if (!inFlight) AnmsUnloadAnimFile(&PAAnms);
    NSndGameSwapBanks(5, nullptr);
    PAAnms.pCar = nullptr;
    _PitAction_bIsActive = 0;
    AnmsLoadInitSeq();
  }
}

// Switches PAAnms from the stop to the fumble loaded beside it. Nothing happens if no fumble is
// loaded or one has already been triggered: Active stays set until the unload, which allows one
// fumble per stop.
void _PitActionTriggerPitFumble(u32, u32 restart, u32, u32 tick) {
  PitActFumbleInfo_t& fi = _PitAct_FumbleInfo[0];
  if (fi.Active || fi.FumbleSeq == PIT_NO_SEQUENCE) return;
  fi.Restart = restart;
  fi.TriggerTick = tick;
  fi.Active = 1;
  // The stop's script is halted but its file is not unloaded, because play returns to it after the
  // fumble.
  AnmsStopScript(&PAAnms);
  PAAnms.SeqId = u16(fi.FumbleSeq);
  PAAnms.Buffer = u16(fi.FumbleBuffer);
  PAAnms.Time = 0.0f;
  PAAnms.State = ANMS_LOADING;
  _PitActionSetupAnimParms(0);
  PitCameraBindCameraGroupDefs(&_PitFumbleCameraGroups);
  PitCameraSetPlayerCamGroup(0);
  PitCameraSetPlayerCamSeq(0, fi.FumbleSeq, u16(fi.FumbleBuffer));
  AnmsPlayScript(&PAAnms);
}

// Returns to the stop after a fumble by replaying it from the start and growing its running
// channels to the restart point. Actors with no track in the sequence are skipped.
void _PitActionResetFromFumble() {
  PitActFumbleInfo_t& fi = _PitAct_FumbleInfo[0];
  AnmsShutdownScript(&PAAnms);
  PAAnms.SeqId = u16(fi.MainSeq);
  PAAnms.Buffer = u16(fi.MainBuffer);
  PAAnms.Time = 0.0f;
  PAAnms.State = ANMS_LOADING;
  _PitActionSetupAnimParms(0);
  PitCameraBindCameraGroupDefs(SeriesGroups());
  PitCameraSetPlayerCamGroup(0);
  PitCameraSetPlayerCamSeq(0, fi.MainSeq, u16(fi.MainBuffer));
  // While Pending is set, the opcode handler skips events up to the trigger tick, so those that
  // already happened before the fumble do not fire twice.
  fi.Pending = 1;
  AnmsPlayScript(&PAAnms);
  const s32 restart = s32(fi.Restart) < 0 ? 0 : s32(fi.Restart);
  for (u32 k = 0; k < PIT_NUM_ACTORS; ++k) {
    PitObj_t* o = Actor(k);
    if (!o || o->Mot.iSeqPlayer < 0) continue;
    for (AnimChannel_t& ch : o->Mot.Char.Channels)
      if (ch.Status == ANIM_CHANNELSTATUS_RUNNING) AnimChanGrow(&ch, 2.0f * f32(restart), &o->Mot.Char);
  }
  fi.Pending = 0;
  PAAnms.State = 3;
  // Restart counts thirtieths of a second, and the channels above grow two ticks for each. A
  // restart of 90 grows them by 180 ticks and sets the time to 3.0 seconds.
  PAAnms.Time = f32(restart) / 30.0f;
}

// Advances the stop by one frame and acts on the state the script ends up in: resume after a
// fumble, run down the timer of a finished stop, or abandon a failed load.
void PitActionProcess(f32 seconds) {
  ++_PitActionCalls.Process;
  _PitActionCalls.LastSeconds = seconds;
  if (_bPAEnabled) {
    const f32 dt = seconds * 60.0f;  // ticks
    // Time is in seconds at the normal speed of 60: a frame of 1/60 s is 1 tick, and 1 * 60 / 3600
    // adds 1/60 s. A speed of 120 would add twice that.
    if (PAAnms.State == ANMS_PLAYING) PAAnms.Time += dt * PAAnms.Speed / 3600.0f;
    // A waiting sequence whose load landed after the request starts now.
    if (PAAnms.State == ANMS_LOADING && IsWaiting(PAAnms.SeqId) && _PitAction_bIsActive) AnmsPlayScript(&PAAnms);
    // Rounded to the nearest whole tick, so a frame shorter than half a tick advances the script
    // by 0.
    const u32 ticks = u32(dt + 0.5f);
    AnmsProcess(&PAAnms, ticks);
    if (PAAnms.State == 5) {
      if (PAAnms.pCar) PAAnms.Speed = 60.0f;
    } else if (PAAnms.State == 6) {
      if (_PitAction_IsFumbleSequence(PAAnms.SeqId)) {
        _PitActionResetFromFumble();
      } else if (!IsWaiting(PAAnms.SeqId)) {
        // The timer is signed: a finished stop ends once it has run out.
        s32 timer = s32(PAAnms.Timer);
        const Car_t* car = PAAnms.pCar;
        bool near = false;
        if (car && car->pPhysObj) {
          const f32 dx = car->pPhysObj->vPosition.vx - PAAnms.Pos.vx, dy = car->pPhysObj->vPosition.vy - PAAnms.Pos.vy,
                    dz = car->pPhysObj->vPosition.vz - PAAnms.Pos.vz;
          // Squared distances are compared, which avoids a square root.
          near = dx * dx + dy * dy + dz * dz <= kStallReach * kStallReach;
        }
        // The timer runs down while the car stays near and is held while the player is in the
        // penalty box. At 0 with a one-tick frame it becomes -1, and the next frame unloads the
        // stop. A car that has left the stall ends it at once.
        if (timer >= 0 && near) {
          if (!PitManagerPlayerInPenaltyBox(0)) timer -= s32(ticks);
          PAAnms.Timer = u32(timer);
        } else {
          _PitActionUnloadAllAnims();
          PAAnms.Timer = 0;
        }
      }
    } else if (PAAnms.State == ANMS_LOADING && !IsWaiting(PAAnms.SeqId) && PAAnms.pCar && !AnmsIsLoading(&PAAnms) &&
               SeqFailed(&PAAnms)) {
      Abandon("its sequence could not be loaded", OSGetTime());
    }
    // Repeats the handover until the pit manager accepts the abandoned car.
    if (_pAbandonedCar && PitManagerTimePlayerStop(_pAbandonedCar)) _pAbandonedCar = nullptr;
    TraceStop();
  }
  _PitActionUpdateAmbience();
}

void PitActionDraw() {
  if (!_bPAEnabled || !pPitActionList) return;
  ObjProcessListFunc(pPitActionList, 0, PIT_FUNC_DRAW);
}

void PitActionStopCurrent(u8 keep) { StopCurrent(keep, OSGetTime()); }

namespace {
// Ends the stop: waits for its load within the caller's budget, hides the actors, ends the camera
// sequence and unloads.
void StopCurrent(u8 keep, s64 waitFrom) {
  ++_PitActionCalls.StopCurrent;
  if (!_bPAEnabled) return;
  if (!WaitLoad(&PAAnms, waitFrom))
    GSLog("pit actions: the stop's sequence is still loading; it is left to land");
  for (u32 k = 0; k < PIT_NUM_ACTORS; ++k)
    if (PitObj_t* o = Actor(k)) o->Mot.uObjFlags &= ~(PITOBJ_ANIMATING | PITOBJ_SHOWN | PITOBJ_WAITSHOWN);
  PitCameraEndPlayerCamSeq(0, keep, 0);
  // Resets damage zones 11 to 14 of the first car to state 0.
  if (Car_t* first = GetFirstCar(); first && first->pBodyDamage)
    for (s32 z = 11; z <= 14; ++z) BDSetCarZoneState(first, z, 0);
  _PitActionUnloadAllAnims();
  // Needed here too, because the unload leaves the flag set when a waiting sequence is current.
  _PitAction_bIsActive = 0;
}
}  // namespace

// Does not end the stop by itself. A finished stop still counts from 0 to below zero in
// PitActionProcess before it is unloaded.
void PitActionForceTimeout(s32) {
  ++_PitActionCalls.ForceTimeout;
  PAAnms.Timer = 0;
}

namespace {
bool LocalHuman(const Car_t* car) {
  // Adding 2 in eight bits rejects player indices -2 and -1, which become 0 and 1, while index 0
  // becomes 2 and passes.
  return car && u8(u8(car->cPlayerIndex) + 2) > 1 && car->iRemote == 0;
}
}  // namespace

void PitActionStartFakeEngineRev(Car_t* car) {
  ++_PitActionCalls.StartRev;
  // The game clock is in milliseconds and the end time in seconds: at 10000 the revving ends at
  // 12.3.
  if (LocalHuman(car)) car->fFakeRevEndTime = f32(gameData.uTime) * 0.001f + 2.3f;
}
void PitActionStopFakeEngineRev(Car_t* car) {
  ++_PitActionCalls.StopRev;
  if (LocalHuman(car)) car->fFakeRevEndTime = 0.0f;
}

u8 _PitAction_IsFumbleSequence(u32 seq) { return seq >= 116 && seq <= 238 ? 1 : 0; }

// ---- opcodes -------------------------------------------------------------------------------
namespace {
// Steps back from the character embedded in a motion object to the object that holds it. This
// relies on Mot being the first member of PitObj_t.
PitObj_t* ObjOfChar(void* user) {
  if (!user) return nullptr;
  auto* c = static_cast<Character_t*>(user);
  auto* m = reinterpret_cast<MotObj_t*>(reinterpret_cast<u8*>(c) - offsetof(MotObj_t, Char));
  return reinterpret_cast<PitObj_t*>(m);
}
}  // namespace

// Consumes an opcode's parameters without acting on it. Opcodes 0xC001 and 0xC017 to 0xC029 carry
// three, and leaving them unread would make the reader take them for what follows. Returns 1 for
// the whole range handled here.
u32 _AnimIntfOpcodeSkip(void*, u32 op, u32) {
  if (op == 0xC001 || (op >= 0xC017 && op <= 0xC029))
    for (int i = 0; i < 3; ++i) AnimSeqGetOpcodeParameter();
  return op >= 0xC000 && op <= 0xC031 ? 1 : 0;
}

// Turns an animation opcode into event bits, pit manager calls or speech. Every early exit goes
// through the skip function so that parameters are still consumed. Returns 1 when the opcode was
// handled.
u32 _AnimIntfOpcodeProcess(void* user, u32 op, u32 state) {
  PitObj_t* o = ObjOfChar(user);
  if (!o) return _AnimIntfOpcodeSkip(nullptr, op, state);
  Character_t* c = &o->Mot.Char;
  // State 0xFFFF matches any state; otherwise the opcode counts only while the character is in the
  // given one.
  if (state != 0xFFFF && AnimStGetCurrentState(&c->StInfo) != state) return _AnimIntfOpcodeSkip(user, op, state);
  const PitActFumbleInfo_t& fi = _PitAct_FumbleInfo[0];
  // With a trigger tick of 240, an event at 240 or earlier is skipped during the catch-up and one
  // at 241 fires. Object type 4 is exempt.
  if (fi.Active && fi.Pending && c->AnimHdr.ObjectTypeIndex != 4 &&
      c->Channels[0].AnimSeqInfo.AnimLife <= f32(fi.TriggerTick))
    return _AnimIntfOpcodeSkip(user, op, state);
  auto ev = [&](u32 bit) {
    c->EventBits |= bit;
    return 1u;
  };
  switch (op) {
    case 0xC000: return ev(PITEV_STOP);
    case 0xC001: {
      const u32 a = AnimSeqGetOpcodeParameter(), b = AnimSeqGetOpcodeParameter(), d = AnimSeqGetOpcodeParameter();
      // The second parameter picks the argument slot, 1 to 3, and the matching event bit. Other
      // values are read and ignored.
      if (b >= 1 && b <= 3) {
        c->Args[b - 1][0] = a;
        c->Args[b - 1][1] = b;
        c->Args[b - 1][2] = d;
        c->EventBits |= b == 1 ? PITEV_NODE8 : b == 2 ? PITEV_NODE9 : PITEV_NODE5;
      }
      return 1;
    }
    case 0xC002: return ev(PITEV_HIDE);
    case 0xC003: {
      const u32 s = PAAnms.SeqId;
      // In these four sequences the show event is swallowed, though still reported as handled.
      if (s == 60 || s == 62 || s == 4 || s == 6) return 1;
      return ev(PITEV_SHOW);
    }
    case 0xC004: return ev(PITEV_READY);
    case 0xC005: return ev(PITEV_LOOP0_ON);
    case 0xC006: return ev(PITEV_LOOP0_OFF);
    case 0xC007: return 1;
    case 0xC008: return ev(PITEV_LOOP1_ON);
    case 0xC009: return ev(PITEV_LOOP1_OFF);
    case 0xC00A: return ev(PITEV_SHOT4);
    case 0xC00B: return ev(PITEV_SHOT5);
    case 0xC00C: return ev(PITEV_SHOT6);
    case 0xC00D: return ev(PITEV_SHOT7);
    case 0xC00E: return ev(PITEV_LOOP2_ON);
    case 0xC00F: return ev(PITEV_LOOP2_OFF);
    case 0xC010:
      // The release also tells the pit manager about the car's start, besides setting the event
      // bit.
      PitManagerSetCarStart(0);
      return ev(PITEV_RELEASED);
    case 0xC011: return 1;
    case 0xC02A: return ev(PITEV_SHOT8);
    case 0xC02B: return ev(PITEV_SHOT9);
    case 0xC02C: return ev(PITEV_SHOT7);
    case 0xC02D: return ev(PITEV_SHOT10);
    case 0xC02E: NSpeechPlayPitFumble(1, 2); return 1;
    case 0xC02F: NSpeechPlayPitFumble(1, 1); return 1;
    case 0xC030: NSpeechPlayPitFumble(1, 4); return 1;
    case 0xC031: NSpeechPlayPitFumble(1, 8); return 1;
    default: break;
  }
  if (op >= 0xC012 && op <= 0xC016) {
    if (PitManagerPlayerInPenaltyBox(0)) PitManagerForceCameraSeqEnd(0);
    return 1;
  }
  if (op >= 0xC017 && op <= 0xC029) {
    // The first two parameters are not used but must be read to reach the third, the restart
    // point.
    AnimSeqGetOpcodeParameter();
    AnimSeqGetOpcodeParameter();
    const u32 restart = AnimSeqGetOpcodeParameter();
    // Opcodes 0xC017 to 0xC029 map to groups 0 to 18, so 0xC01A is group 3. The fumble starts only
    // if the pit manager reports status 1 for that group, and channel 0's current life becomes the
    // trigger tick.
    const u32 group = op - 0xC017;
    if (PitManagerGetFumbleStatus(group, 0) == 1)
      _PitActionTriggerPitFumble(group, restart, 0, u32(c->Channels[0].AnimSeqInfo.AnimLife));
    return 1;
  }
  return 0;
}
