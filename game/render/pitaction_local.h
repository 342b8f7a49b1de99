// The pit stop's own state: the team's actors, the fumble record and the
// steps the pit actions share with tests.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "game/render/anms.h"
#include "platform/types.h"

// Pit actions enabled: one local player outside demos, the prologue (game
// mode 7) and qualifying (set by the logical pit's start, cleared at its stop and by the
// pit manager's emergency shutdown).
extern u8 _bPAEnabled;
// A pit stop is being shown.
extern u8 _PitAction_bIsActive;
// The last step of the per-frame pit action: while the one local player
// waits in the stall, race audio's pit-lane ambience is updated.
void _PitActionUpdateAmbience();

constexpr u32 PIT_NO_SEQUENCE = 240;

struct PitActActor_t {
  u32 uTag;
  u32 uKind;  // 0 crew (sequence player), 1 prop (sequence static)
  ObjHdr_t* pObj;
};
struct PitActTeam_t {
  PitActActor_t aActors[24];
};
struct PitActFumbleInfo_t {
  u8 Active;
  u32 MainSeq;
  u32 FumbleSeq;
  u32 MainBuffer;
  u32 FumbleBuffer;
  u32 Restart;      // frames of 1/30 s
  u32 TriggerTick;  // the channel position at which the fumble fired
  u8 Pending;       // restart pending
};
extern PitActTeam_t _PATeams[1];
extern PitActFumbleInfo_t _PitAct_FumbleInfo[1];
// The record through which the fumble sequence loads.
extern AnmsPlayInfo_t _PAFumbleAnms;

u32 PitAction_GetCameraGroupNum();
u8 _PitAction_IsFumbleSequence(u32 seq);
void _PitActionSetupAnimParms(u32 team);
void _PitActionTriggerPitFumble(u32 group, u32 restart, u32 team, u32 tick);
void _PitActionResetFromFumble();
void _PitActionUnloadAllAnims();
// The stall's frame (columns side, forward, up; its offset), the actors'
// matrix, the stall line's first point, the ground height and the forward
// direction; 0 for a car without a stall line.
u8 _PitActionStallFrame(const struct Car_t* car, Mat_t* stall, Mat_t* actors, Vec3_t* first, f32* ground,
                        Vec2_t* forward);
// The rest of a pit-row entry once the stall is known: the actors placed
// for the waiting sequence, which starts.
void _PitActionPlaceActors(struct Car_t* car, const Mat_t* stall, const Mat_t* actors, const Vec3_t* first,
                           f32 ground, const Vec2_t* forward);
void PitActionForceTimeout(s32 team);
void PitActionStartFakeEngineRev(struct Car_t* car);

// How often each entry point was called (diagnostics and tests; what the
// callers ask of the pit actions, whether or not a stop runs).
struct PitActionCalls_t {
  u32 Request, LoadSequence, Begin, ForceBegin, StopCurrent, ForceTimeout, StartRev, StopRev, Process;
  f32 LastSeconds;  // the last frame time handed to the per-frame update
};
extern PitActionCalls_t _PitActionCalls;
