// Marketing capture mode.
#include "game/replay/marketing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/ai/aicore.h"
#include "game/camera/cameraman.h"
#include "game/camera/camdemo.h"
#include "game/camera/camdirector.h"
#include "game/camera/camfloat.h"
#include "game/camera/camgame.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/race/replay.h"
#include "game/race/respectind_local.h"
#include "game/render/carobj.h"
#include "game/render/pitcrew.h"
#include "game/render/trackshadow.h"
#include "game/replay/hlr.h"
#include "game/replay/hlr_local.h"
#include "game/replay/replayneeds.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "ui/runtime/ivox.h"

// Lets an operator steer a captured race replay: pick a car, change how the camera watches it,
// trade two cars' looks, and wind through the recording. MarketingReplayInit sets up the racer
// count, reel slot 0, the watched car and the camera, and the other calls build on that state. The
// selection index and the car pointer beside it decide what the cameras aim at, while the floating
// mode and lock flag decide how. Camera and car changes write their texts into the current reel
// entry and send them to the front end.
s32 _Hlr_CarToLookAt = 0;
// Starts one past the selection's 0, so a swap has two different cars to work on by default.
s32 _Hlr_SwapSourceCar = 1;
FloatingCamModeE _Marketing_FloatingCamMode = MARKETING_FIXED_CAM;
// Outlives the camera itself: Marketing_SetFloatingCameraMode reads it to aim a newly made free
// camera.
u8 _Marketing_LockedToCars = 0;
u8 _Marketing_CamPosEnabled = 0;
f32 _Marketing_fFineTuneMult = 1.0f;

namespace {
char g_lastUi[256];

// A negative count reads as 0, which also keeps the unsigned cast in Wind from turning into a huge
// number.
s32 Racers() { return _HlrNumCars > 0 ? _HlrNumCars : 0; }
u32 Stamp(u32 i) { return posHLRTicks ? posHLRTicks[i] : 0; }

// An index outside the reels falls back to slot 0, so text writers have an entry to fill whatever
// the index holds.
HlrChunkT* Entry() {
  const s32 i = HlrChunkIndex >= 0 && HlrChunkIndex < s32(REPLAY_NUM_REELS) ? HlrChunkIndex : 0;
  return &HlrChunks[i];
}

s32 PlayerLayout() { return VptManagerGetVptFromPlayerId(0); }
// Fetched anew at each use, because a type change can leave an earlier pointer behind; callers
// here ask again after CamGameChangeType.
CamMain_t* PlayerCam() { return CamGameGetCamera(PlayerLayout()); }

// A text field of the car's info record, read within its size.
std::string Field(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }

// The outputs are blanked first, so a negative index, an unknown car or a missing info record
// still gives printable text, with a space as the initial.
void CarNames(s32 index, std::string* number, char* initial, std::string* last) {
  *number = "";
  *initial = ' ';
  *last = "";
  const Car_t* car = index >= 0 ? CarGetByIndex(index) : nullptr;
  if (!car || !car->pInfo) return;
  const CarInfo_t& i = *car->pInfo;
  *number = Field(i.szNumber, sizeof i.szNumber);
  const std::string first = Field(i.szFirstName, sizeof i.szFirstName);
  if (!first.empty()) *initial = first[0];
  *last = Field(i.szLastName, sizeof i.szLastName);
}

// Logs the call as path and arguments joined by bars, for example /_global/SetSourceInfo|#7, A.
// Racer, before making it. The first argc arguments must be non-null, since they are appended as
// strings, and argc may be at most 6. The log is cut to fit 255 characters; the call itself gets
// the full arguments.
void CallUi(const char* path, int argc, const char* a0, const char* a1 = nullptr, const char* a2 = nullptr,
            const char* a3 = nullptr, const char* a4 = nullptr, const char* a5 = nullptr) {
  const char* args[6] = {a0, a1, a2, a3, a4, a5};
  std::string line = path;
  for (int i = 0; i < argc; ++i) line += std::string("|") + args[i];
  std::snprintf(g_lastUi, sizeof g_lastUi, "%s", line.c_str());
  IvoxCallFunction(path, nullptr, nullptr, argc, a0, a1, a2, a3, a4, a5);
}

void SendTexts(const HlrChunkT& e) { MsgMarketing_SetHighlightInfo(e.header, e.camera, e.target, e.lap, e.position); }

// The next or previous racer (wrapping), or the same one kept in the field.
s32 Step(s32 index, s32 direction) {
  const s32 n = Racers();
  if (n <= 0) return 0;
  // An index left outside the field restarts at 0 before the step is taken. With 4 racers, 3
  // stepped by 1 gives 0, 0 stepped by -1 gives 3, and 9 stepped by 1 gives 1.
  if (index < 0 || index >= n) index = 0;
  if (direction == 1) return index + 1 >= n ? 0 : index + 1;
  if (direction == -1) return index - 1 < 0 ? n - 1 : index - 1;
  return index;
}

// The flag counts even without a camera, so a true result does not mean cam is non-null;
// Marketing_SwitchCar tests that separately.
bool ChaseView(const CamMain_t* cam) { return _Hlr_InChaseCamMode || (cam && CamGameIsUserCamera(cam->type)); }

// The camera's position and angles, the middle angle 0.
void KeepPose(CamMain_t* cam, Vec3_t* pos, Orient3_t* angles) {
  const CamHdr_t* h = CamMainHdr(cam);
  *pos = h->ObjHdr.Pos;
  *angles = Orient3_t{h->Angle.vx, 0, h->Angle.vz};
}

// Into a free camera standing where the kept pose was.
CamMain_t* ToFreeCamera(s32 layout, const Vec3_t& pos, const Orient3_t& angles) {
  // The pose must already be copied out, as KeepPose does, because this call replaces the camera
  // it came from. The new one has its focus cleared, then gets the pose, and is warped last so it
  // starts there instead of travelling to it.
  CamGameChangeType(layout, CAMTYPE_FREE);
  CamMain_t* cam = CamGameGetCamera(layout);
  if (!cam) return nullptr;
  CamMainFollow(cam, CAMFOCUS_NONE, nullptr, 0);
  CamMainSetOffset(cam, &pos);
  CamMainSetAngle(cam, &angles, CAMMAIN_ANGLES_ABSOLUTE);
  CamMainWarpToDest(cam);
  return cam;
}
}  // namespace

// ---- texts ---------------------------------------------------------------------------------------------
void Marketing_FormatTargetText(s32 carIndex, char* out, u32 size) {
  std::string number, last;
  char initial;
  CarNames(carIndex, &number, &initial, &last);
  std::snprintf(out, size, "Target: #%s,  %c. %s", number.c_str(), initial, last.c_str());
}

void Marketing_FormatCarInfo(s32 carIndex, char* out, u32 size) {
  std::string number, last;
  char initial;
  CarNames(carIndex, &number, &initial, &last);
  std::snprintf(out, size, "#%s, %c. %s", number.c_str(), initial, last.c_str());
}

const char* Marketing_LastInterfaceCall() { return g_lastUi; }

// Rewrites the camera and target lines of the current entry and sends the whole entry, so header,
// lap and position go out as stored. A null or empty word drops the bracketed part.
void _Marketing_FormatFrontEndText(const char* word) {
  HlrChunkT& e = *Entry();
  if (word && *word)
    std::snprintf(e.camera, sizeof e.camera, "Camera: Track #1 [%s]", word);
  else
    std::snprintf(e.camera, sizeof e.camera, "Camera: Track #1");
  Marketing_FormatTargetText(_Hlr_CarToLookAt, e.target, sizeof e.target);
  SendTexts(e);
}

// Replaces the camera line alone and resends the entry; null clears the line.
void _Marketing_SetCameraText(const char* text) {
  HlrChunkT& e = *Entry();
  std::snprintf(e.camera, sizeof e.camera, "%s", text ? text : "");
  SendTexts(e);
}

f32 Marketing_GetFineTuneMult() { return _Marketing_fFineTuneMult; }

// ---- start ---------------------------------------------------------------------------------------------
s32 MarketingReplayInit() {
  _Hlr_bStartedTransition = 0;
  // Comes before the first use of Racers(), which reads this count for the clamping and the car
  // loop below.
  _HlrNumCars = GameGetNumRacers();
  HlrResetClockMarks();
  if (CarPace) AICarTeleportOutOfGame(CarPace, 0);
  PaceCarTurnOffLights();
  // The selection and the swap source outlive a race: a smaller field must
  // not leave them past its last racer.
  const s32 n = Racers();
  if (_Hlr_CarToLookAt < 0 || _Hlr_CarToLookAt >= n) _Hlr_CarToLookAt = 0;
  // In a one-car field the source becomes 0, the same as the selection, and Marketing_SwapCar then
  // does nothing.
  if (_Hlr_SwapSourceCar < 0 || _Hlr_SwapSourceCar >= n) _Hlr_SwapSourceCar = n > 1 ? 1 : 0;
  _InitHLRChunks();
  _HlrChunkCount = 1;
  HlrChunkIndex = 0;
  RecordData.uState = REC_IDLE;
  HlrChunkT& e = HlrChunks[0];
  e.slot = 0;
  Marketing_FormatTargetText(gPlayerCars[0] ? CarGetIndex(gPlayerCars[0]) : -1, e.target, sizeof e.target);
  std::snprintf(e.camera, sizeof e.camera, "Camera: Track #1");
  HlrSetDemoCamProcessing(0);
  std::snprintf(e.header, sizeof e.header, "Marketing Replay Mode Active");
  // Needed before Marketing_SetFloatingCameraMode below, which points the new camera at this car.
  _Hlr_pReplayCar = gPlayerCars[0];
  _HlrEndReplay = 0;
  for (s32 c = 0; c < n; ++c) {
    Car_t* car = CarGetByIndex(c);
    if (!car) continue;
    // Stops the car's motion but keeps the fourth component, which is not part of the direction.
    if (car->pPhysObj) car->pPhysObj->vMomentum = Vec4_t{0.0f, 0.0f, 0.0f, car->pPhysObj->vMomentum.vw};
    CarObjSetVisibility(car, 1);
    CarObjSetGhost(car, 0);
    // Cars with a player index are moved to the post-race AI state; those marked as AI or as
    // having no player keep their state.
    if (car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE)
      AIStateChange(car, AI_STATE_POSTRACE);
    TrackShadowInfoInit(car->pTrackShadow);
  }
  Marketing_SetFloatingCameraMode(_Marketing_FloatingCamMode);
  HlrForwardReel();
  _Marketing_FormatFrontEndText("init");
  return 1;
}

// ---- cameras -------------------------------------------------------------------------------------------
void Marketing_SetFloatingCameraMode(s32 mode) {
  // Any value other than the floating one counts as fixed, so the stored mode is one of the two.
  _Marketing_FloatingCamMode = mode == MARKETING_FLOATING_CAM ? MARKETING_FLOATING_CAM : MARKETING_FIXED_CAM;
  const s32 layout = PlayerLayout();
  CamMain_t* cam = CamGameGetCamera(layout);
  if (!cam) return;
  // Fixed mode gives up the current pose for a near chase camera on the replay car, while floating
  // mode carries the pose over.
  if (_Marketing_FloatingCamMode == MARKETING_FIXED_CAM) {
    CamGameChangeType(layout, CAMTYPE_NEAR_CHASE);
    if (CamMain_t* now = CamGameGetCamera(layout)) CamMainFollow(now, CAMFOCUS_CAR, _Hlr_pReplayCar, 0);
    _Marketing_FormatFrontEndText("FixedCam");
    return;
  }
  Vec3_t pos;
  Orient3_t angles;
  KeepPose(cam, &pos, &angles);
  CamMain_t* now = ToFreeCamera(layout, pos, angles);
  // A lock still set stays on the selected car.
  if (CamFloat_t* f = CamMainFloat(now)) f->pLookAt = _Marketing_LockedToCars ? _Hlr_pReplayCar : nullptr;
  _Marketing_FormatFrontEndText("FreeFloatCam");
}

// Starts an orbit around whatever the player's camera is watching. That takes a focused car, or a
// free camera with a look-at car; otherwise it returns before the orbit begins.
void Marketing_MatrixCam() {
  CamMain_t* cam = PlayerCam();
  if (!cam) return;
  if (cam->type == CAMTYPE_TV_ZOOM || HlrDemoCamProcessingAllowed()) {
    CamDemoDirectorForceCamera(CamGameGetCamera(0), -3);
    HlrSetDemoCamProcessing(1);
    // The forced director camera may be a different one, so the focus test below must look at the
    // camera now in place.
    cam = PlayerCam();
    if (!cam) return;
  }
  const CamFloat_t* f = CamMainFloat(cam);
  const bool focus = cam->focusType == CAMFOCUS_CAR && cam->pFocus;
  if (!focus && !(cam->type == CAMTYPE_FREE && f && f->pLookAt)) return;
  InputHandlerChaseToMatrix(cam);
  f32 one = 1.0f;
  // Asks for the camera again because InputHandlerChaseToMatrix has just put a free one in its
  // place; the message has to reach that one.
  CamMainMsg(PlayerCam(), CAMFLOAT_MSG_ORBIT, &one);
}

// Turns a camera that watches a car into a free camera looking at the same car, and stores in it
// what InputHandlerMatrixToChase needs to go back.
void InputHandlerChaseToMatrix(CamMain_t* cam) {
  if (!cam) return;
  // Happens before the target check, so demo camera processing ends up off even when there is no
  // car and the camera stays as it was.
  HlrSetDemoCamProcessing(0);
  const u8 paused = HlrIsReplayPaused();
  const s32 type = cam->type;
  // The starting orbit angle depends on the view being left: chase and side views have their own
  // values, and other types start at 0.
  const s32 start = type == CAMTYPE_NEAR_CHASE || type == CAMTYPE_FAR_CHASE ? 0x800000
                    : type == CAMTYPE_SIDE                                 ? 0x400000
                                                                           : 0;
  Car_t* target = cam->focusType == CAMFOCUS_CAR ? cam->pFocus : nullptr;
  // A free camera has its focus set to none by ToFreeCamera, so its car is found in the look-at
  // pointer instead.
  if (type == CAMTYPE_FREE) {
    const CamFloat_t* f = CamMainFloat(cam);
    target = f ? f->pLookAt : nullptr;
  }
  if (!target) return;
  Vec3_t pos;
  Orient3_t angles;
  KeepPose(cam, &pos, &angles);
  const s32 layout = CamGameGetVptType(cam);
  CamMain_t* now = ToFreeCamera(layout, pos, angles);
  if (CamFloat_t* f = CamMainFloat(now)) {
    f->angle = start;
    f->pLookAt = target;
    // The type was read before the switch; read here from the new camera, it would be the free
    // type and the way back would be lost.
    f->returnType = type;
    f->replayPaused = paused;
  }
  _Hlr_InChaseCamMode = 0;
}

// Does nothing for a camera without float data. The return type and car are copied to locals
// before the change, because f belongs to the camera about to be replaced.
void InputHandlerMatrixToChase(CamMain_t* cam) {
  const CamFloat_t* f = CamMainFloat(cam);
  if (!f) return;
  s32 type = f->returnType;
  // These types are not restored; the return lands in a near chase view instead.
  if (type == CAMTYPE_ORBIT || type == CAMTYPE_TV_SWEEP || type == CAMTYPE_HELICOPTER) type = CAMTYPE_NEAR_CHASE;
  Car_t* car = f->pLookAt;
  Vec3_t pos;
  Orient3_t angles;
  KeepPose(cam, &pos, &angles);
  const s32 layout = CamGameGetVptType(cam);
  // A view that was free before the orbit goes back to free at the current pose, with its look-at
  // car put back, and is not marked as chase.
  if (type == CAMTYPE_FREE) {
    CamMain_t* now = ToFreeCamera(layout, pos, angles);
    if (CamFloat_t* nf = CamMainFloat(now)) nf->pLookAt = car;
    CamFloatSetFreeLookText();
    _Hlr_InChaseCamMode = 0;
    return;
  }
  CamGameChangeType(layout, type);
  CamMain_t* now = CamGameGetCamera(layout);
  if (!now) return;
  CamMainFollow(now, CAMFOCUS_CAR, car, 0);
  CamMainWarpToDest(now);
  _Hlr_InChaseCamMode = 1;
  // Stored in slot 0 but not sent from here.
  std::snprintf(HlrChunks[0].camera, sizeof HlrChunks[0].camera, "Camera: Chase Cam");
}

// ---- cars ----------------------------------------------------------------------------------------------
void Marketing_SwitchCar(s32 direction) {
  // Direction 0 keeps the car and still refreshes aim and texts, which Marketing_SwapCar relies
  // on.
  _Hlr_CarToLookAt = Step(_Hlr_CarToLookAt, direction);
  Car_t* car = CarGetByIndex(_Hlr_CarToLookAt);
  _Hlr_pReplayCar = car;
  CamMain_t* cam = PlayerCam();
  // A free camera is re-aimed when it already looks at a car or the lock is set; otherwise it
  // keeps its own direction. Outside floating mode, a non-chase view gets the car through the demo
  // director, and a chase view follows it and warps, so it does not glide across the track.
  if (_Marketing_FloatingCamMode == MARKETING_FLOATING_CAM) {
    if (CamFloat_t* f = CamMainFloat(cam))
      if (f->pLookAt || _Marketing_LockedToCars) f->pLookAt = car;
  } else if (!ChaseView(cam)) {
    CamDemoDirectorForceTargets(CamGameGetCamera(0), car, nullptr);
  } else if (cam) {
    CamMainFollow(cam, CAMFOCUS_CAR, car, 0);
    CamMainWarpToDest(cam);
  }
  _Marketing_FormatFrontEndText("switch_car");
  char info[64];
  Marketing_FormatCarInfo(_Hlr_CarToLookAt, info, sizeof info);
  CallUi("/_global/SetTargetInfo", 1, info);
}

// The flag flips even when the current camera has no float data, and then takes effect when
// floating mode is next entered.
void Marketing_LockToCars() {
  _Marketing_LockedToCars = _Marketing_LockedToCars ? 0 : 1;
  CamFloat_t* f = CamMainFloat(PlayerCam());
  if (_Marketing_LockedToCars) {
    if (f) f->pLookAt = _Hlr_pReplayCar;
    _Marketing_FormatFrontEndText("FreeFloat - LockedToCars");
  } else {
    if (f) f->pLookAt = nullptr;
    _Marketing_FormatFrontEndText("FreeFloat - Not_LockedToCars");
  }
}

void Marketing_ToggleSelectedCarVisibility() {
  Car_t* car = CarGetByIndex(_Hlr_CarToLookAt);
  if (!car) return;
  CarObjSetVisibility(car, CarObjGetVisibility(car) ? 0 : 1);
}

// Steps the swap source apart from the watched car, with no camera change; direction 0 just
// resends its text.
void Marketing_GetSwapCarSourceInfo(s32 direction) {
  _Hlr_SwapSourceCar = Step(_Hlr_SwapSourceCar, direction);
  char info[64];
  Marketing_FormatCarInfo(_Hlr_SwapSourceCar, info, sizeof info);
  CallUi("/_global/SetSourceInfo", 1, info);
}

// Trades palette slot, model, shape and info record between the source and selected cars. Their
// indices, positions and motion are not exchanged, so each slot carries on under the other's looks
// and name.
void Marketing_SwapCar() {
  const s32 n = Racers();
  const s32 src = _Hlr_SwapSourceCar, sel = _Hlr_CarToLookAt;
  if (src < 0 || src >= n || sel < 0 || sel >= n || src == sel) return;
  Car_t* a = CarGetByIndex(src);
  Car_t* b = CarGetByIndex(sel);
  if (!a || !b) return;
  std::swap(a->render.uPaletteSlot, b->render.uPaletteSlot);
  // Swapped when both cars have a setup, so neither ends up with half a pair.
  if (a->pSetup && b->pSetup) {
    std::swap(a->pSetup->uCarModel, b->pSetup->uCarModel);
    std::swap(a->pSetup->uShapeIndex, b->pSetup->uShapeIndex);
  }
  // Exchanges the records' contents, not the pointers, so each car keeps its own record.
  if (a->pInfo && b->pInfo) std::swap(*a->pInfo, *b->pInfo);
  // Runs after the swap so the damage targets follow the model each car has now; without a setup,
  // model 0 is used. Both cars get their targets before either is rebuilt below.
  for (Car_t* car : {a, b}) {
    if (!car->pBodyDamage) continue;
    const s32 model = car->pSetup ? s32(car->pSetup->uCarModel) : 0;
    BDSetCarTargetDamage(car, model, 0);
    BDSetCarTargetDamageUnderside(car, model, 0);
  }
  for (Car_t* car : {a, b}) {
    LLCarObjDmgRebuildParts(car);
    BDInitCar(car, 0);
    LLCarObjFullRepair(car);
    LLCarObjUpdateBlendModel(car);
  }
  // The names have moved, so both labels are resent with the indices unchanged. If source 1 was
  // #24 and selection 0 was #7, the source now reads #7 and the target #24.
  Marketing_GetSwapCarSourceInfo(0);
  Marketing_SwitchCar(0);
}

// ---- reel ----------------------------------------------------------------------------------------------
void Marketing_RestartAction() {
  HlrPauseReplay(0, 1);
  // Saved before the index is cleared, since the transition needs both the reel being left and the
  // one entered.
  const s32 from = HlrChunkIndex;
  HlrChunkIndex = 0;
  _HlrStartTransition(HLR_MARKETING, from, 0);
}

void Marketing_ClearEffects() { HlrCleanWorld(); }

namespace {
// Fast forward or rewind by up to NUM_FRAMES_TO_DECREMENT samples.
void Wind(bool forward) {
  // Returns on a bad index instead of falling back to slot 0 as Entry does, since another reel's
  // limits would stop the winding in the wrong place.
  if (HlrChunkIndex < 0 || HlrChunkIndex >= s32(REPLAY_NUM_REELS)) return;
  const HlrChunkT& e = HlrChunks[HlrChunkIndex];
  const KeyFrameDataT* reel = posHighlight[0];
  const u32 R = u32(Racers());
  const u32 K = NUM_FINAL_POS_PACKETSMARKETING;
  // An empty reel has no sample to move to.
  if (!reel || !posHLRTicks || R == 0 || K < R || (RecordData.uWindowFill == 0 && chunkHeaders[0].uSamples == 0))
    return;
  const u32 n = REPLAY_SINGLE_SAMPLES;
  for (u32 i = 0; i < NUM_FRAMES_TO_DECREMENT; ++i) {
    if (forward) {
      // Winding ends early at the reel's last sample, recognised by its time stamp or its packet
      // position. Testing before the move keeps the clock from running past the end.
      if (Stamp(_HlrNextTicks) == Stamp(e.lastStamp) || _HlrNextPkt == e.lastKeyFrame) break;
      // The two samples slide as a pair: the old next becomes the previous one, then next moves on
      // by one stamp and by one packet per racer.
      _HlrPrevTicks = _HlrNextTicks;
      _HlrPrevPkt = _HlrNextPkt;
      _HlrNextTicks = (_HlrNextTicks + 1) % n;
      _HlrNextPkt += R;
      // Wraps when a full set of racers no longer fits. With R 4 and K 10, sets start at 0 and 4;
      // 8 would need packets up to 11, so it returns to 0.
      if (_HlrNextPkt + R > K) _HlrNextPkt = 0;
      _uRaceTicks += TICKS_TO_INCREMENT;
    } else {
      if (Stamp(_HlrPrevTicks) == Stamp(e.firstStamp) || _HlrPrevPkt == e.firstKeyFrame) break;
      _HlrNextTicks = _HlrPrevTicks;
      _HlrNextPkt = _HlrPrevPkt;
      _HlrPrevTicks = _HlrPrevTicks == 0 ? n - 1 : _HlrPrevTicks - 1;
      // The reverse wrap lands on the last complete set: with R 4 and K 10, (10 / 4 - 1) * 4 gives
      // 4, matching the forward wrap.
      _HlrPrevPkt = _HlrPrevPkt >= R ? _HlrPrevPkt - R : (K / R - 1) * R;
      _uRaceTicks -= TICKS_TO_INCREMENT;
    }
  }
  // The cars are put exactly on the previous sample, so no part of a tick may carry over.
  _iRaceTicksRemainder = 0;
  // Runs even if no step was taken. Within a set, packet c belongs to racer c; the pose comes from
  // the previous sample and the velocity from both, so motion can carry on from here.
  for (u32 c = 0; c < R; ++c) {
    Car_t* car = CarGetByIndex(s32(c));
    if (!car || !car->pPhysObj) continue;
    const KeyFrameDataT* p = &reel[_HlrPrevPkt + c];
    const KeyFrameDataT* nk = &reel[_HlrNextPkt + c];
    const Vec3_t pos{p->afPos[0], p->afPos[1], p->afPos[2]};
    const Orient3_t ang{s32(p->auAngles[0]), s32(p->auAngles[1]), s32(p->auAngles[2])};
    PhysSetPositionAndOrientation(car->pPhysObj, &pos, &ang);
    _SetCarVelocity(car, p, nk, 1.0f);
    TrackShadowInfoInit(car->pTrackShadow);
  }
}
}  // namespace

void HlrFastForward() { Wind(true); }
void HlrRewind() { Wind(false); }
void Marketing_FastForwardAction() { HlrFastForward(); }
void Marketing_RewindAction() { HlrRewind(); }

// ---- track cameras -------------------------------------------------------------------------------------
namespace {
void StepTrackCam(bool previous) {
  if (_Marketing_FloatingCamMode == MARKETING_FLOATING_CAM) return;
  CamMain_t* cam = CamGameGetCamera(0);
  CameraManC* man = CameraManC::Get();
  // Without track cameras there is nothing to cut to.
  if (!cam || !man || man->GetTrackCameraList().GetCount() == 0) return;
  const TrackCamIteratorC it = man->GetTrackCamIterator();
  const CamDemo_t* demo = CamMainDemo(cam);
  const TrackCameraT* current = demo ? demo->pTrackCam : nullptr;
  const TrackCameraT* pick = nullptr;
  if (current) pick = previous ? it.FindNextNeighbor(current, true) : it.FindPrevNeighbor(current, true);
  // Covers both a view with no current track camera and a search that found no neighbour.
  if (!pick) pick = it.GetFirst();
  if (!pick) return;
  const s32 id = pick->id;
  // The lock is lifted before the new target and camera are forced, and set again afterwards so
  // the choice holds.
  CamDemoDirectorLockCamera(cam, 0);
  CamDemoDirectorForceTargets(cam, _Hlr_pReplayCar, nullptr);
  CamDemoDirectorForceCamera(cam, id);
  CamDemoDirectorLockCamera(CamGameGetCamera(0), 1);
  char text[32];
  std::snprintf(text, sizeof text, "CamID: %i", int(id));
  // Sends the id, such as CamID: 12, as all three texts without storing it, so the next ordinary
  // text update brings the entry's own lines back.
  MsgMarketing_SetHighlightInfo(text, text, text, 0, 0);
}
}  // namespace

void Marketing_SwitchToPrevTrackCam() { StepTrackCam(true); }
void Marketing_SwitchToNextTrackCam() { StepTrackCam(false); }

// ---- read-outs and settings -----------------------------------------------------------------------------
void Marketing_GetCamPos(u8 enable) {
  // The flag is stored either way, but the values go out once, at the moment of enabling;
  // disabling sends nothing.
  _Marketing_CamPosEnabled = enable ? 1 : 0;
  if (!enable) return;
  const CamMain_t* cam = PlayerCam();
  if (!cam) return;
  // Offset first, then angles, in the order the interface call receives them. The angles are raw
  // integer units, converted just for printing.
  const f64 values[6] = {cam->offset.vx,         cam->offset.vy,         cam->offset.vz,
                         f64(cam->angles.vx), f64(cam->angles.vy), f64(cam->angles.vz)};
  char text[6][32];
  for (int i = 0; i < 6; ++i) std::snprintf(text[i], sizeof text[i], "%0.2f", values[i]);
  CallUi("/_global/MarketingGetCamPos", 6, text[0], text[1], text[2], text[3], text[4], text[5]);
}

// Fine mode scales by a thousandth, handed out through Marketing_GetFineTuneMult.
void Marketing_CamFineTune(u8 fine) { _Marketing_fFineTuneMult = fine ? 0.001f : 1.0f; }
void Marketing_Snapshot() {}
void Marketing_SetCamPos() {}

// Puts the settings back to their starting values, whatever the field size; MarketingReplayInit
// later fits the swap source to the number of racers.
void MarketingReset() {
  _Hlr_CarToLookAt = 0;
  _Hlr_SwapSourceCar = 1;
  _Marketing_FloatingCamMode = MARKETING_FIXED_CAM;
  _Marketing_LockedToCars = 0;
  _Marketing_CamPosEnabled = 0;
  _Marketing_fFineTuneMult = 1.0f;
  g_lastUi[0] = 0;
  CamFloatReset();
}
