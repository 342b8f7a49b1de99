// Television camera lists and director: which camera shows the race in the
// full-screen viewport of demo races, replays, cautions and race ends, which
// cars it follows and when it cuts. The director keeps its state in the
// television record of layout 0's camera; every call taking a camera does
// nothing without one, or on a camera of another family.
//
// Camera ids: a track camera id (0 or more; 99 the finish-line camera) or a
// car-shot code: -1 frontal (type 14), -2 car shot (15), -3 sweep (18),
// -4 roof shot (17), -5 bumper shot (16). -99999 is no valid camera.
#pragma once
#include "platform/types.h"

struct Car_t;
struct CamMain_t;
struct TrackCameraT;

inline constexpr s32 CAMDEMO_NO_CAMERA = -99999;

// CamDemoShotE: how a shot frames its cars.
enum : s32 { CAMSHOT_NEAR0 = 0, CAMSHOT_WIDE = 1, CAMSHOT_PAIR2 = 2, CAMSHOT_NEAR3 = 3, CAMSHOT_PAIR4 = 4,
             CAMSHOT_NEAR5 = 5 };

// The director's fields, one record for layout 0's camera slot: it
// survives the type changes of the cuts. The television init clears it
// unless a forced cut carries it across.
struct CamDirector_t {
  u8 bCamLock, bTargetLock;
  s32 camId;  // track camera id, car-shot code, or -99999
  Car_t* pPrimary;
  Car_t* pSecondary;
  Car_t* pNextPrimary;
  Car_t* pNextSecondary;
  s32 shot;      // CamDemoShotE
  u32 lastCut;   // ms of TIMEGetTime
  u32 cuts;      // on the current targets
};
// The slot's record (read by the shots and tests).
CamDirector_t* CamDemoDirectorRecord();
// Called by the television init: clears the record unless a forced cut is
// carrying it, and stamps the cut's time.
void CamDemoDirectorOnTelevisionInit();

// ---- lists -----------------------------------------------------------------------------
// The catalogue and the track's cameras (current track id from the database).
void CamDemoListInit();
void CamDemoListShutdown();
// The live set: 2 while the race group's stage is the pace car, the
// replay's choice in a replay stage, else the leader's lap modulo 2.
s32 CamDemoGetTVCamSet();
void CamDemoSetTVCamSet(s32 set);
// Null for a negative id or an id without a track camera.
TrackCameraT* CamDemoGetTrackCamera(s32 id);
u8 CamDemoListCameraIsValid(s32 id);
void CamDemoListGetStartEndVals(s32 id, f32* start, f32* end);
void CamDemoListUpdate(s32 currentId, Car_t* car);
u8 CamDemoListCameraIsValidForCar(s32 id, Car_t* car);
s32 CamDemoListGetNextCam(s32 id);
s32 CamDemoListGetRandomCamID(s32 trackChance);
// The stretch test: position (segment + fraction) inside start..end, a
// start above the end wrapping across the line.
u8 CamDemoListInStretch(f32 start, f32 end, f32 position);
// A car's position on the reference line (segment + fraction); -1 without
// a car or a track.
f32 CamDemoListCarPosition(const Car_t* car);

// ---- director ----------------------------------------------------------------------------
void CamDemoDirectorInit();
void CamDemoDirectorShutdown();
void CamDemoDirectorProcess(CamMain_t* cam);
void CamDemoDirectorForceCamera(CamMain_t* cam, s32 id);
void CamDemoDirectorForceTargets(CamMain_t* cam, Car_t* primary, Car_t* secondary);
void CamDemoDirectorLockCamera(CamMain_t* cam, u8 lock);
void CamDemoDirectorLockTargets(CamMain_t* cam, u8 lock);
void CamDemoDirectorInvalidatePreviousCamera(CamMain_t* cam);
u8 CamDemoDirectorTrackCamIsAllowed(s32 currentId, s32 id, s32 set, u8 inRange);
u8 CamDemoDirectorCarCamIsAllowed(s32 currentId, s32 code, u8 relaxed);

// The frame step of layout 0's television camera brackets the director
// with these; a cut asked for inside is made once the step is over
// (CamGameProcess runs it), so no step goes on with a record the cut
// replaced. True when a cut was made.
void CamDemoDirectorStepBegin();
void CamDemoDirectorStepEnd();
u8 CamDemoDirectorRunPendingCut();
// Back to the start-of-race state (the system's start and shutdown).
void CamDemoDirectorReset();

// A cut as the director made it (for logs and tests): the time of the cut
// (ms), the new camera id and type, and the targets' car indexes (-1 none).
using CamDemoCutLogFunc_t = void (*)(u32 time, s32 id, s32 type, s32 primary, s32 secondary);
void CamDemoDirectorSetCutLog(CamDemoCutLogFunc_t fn);

// Every call of race logic into the director and the drive camera, with
// its arguments as text, whether or not a camera takes it (tests).
using CamCallTraceFunc_t = void (*)(const char* call, const char* args);
void CamDemoSetCallTrace(CamCallTraceFunc_t fn);
void CamDemoTraceCall(const char* call, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
