// Race input handlers: the message functions of the race stages, and the
// per-frame wheel forces of the local players.
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/racegroup.h"
#include "game/race/input.h"
#include "game/race/inputmgr_local.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racecamera.h"
#include "game/race/racemanager.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/race/respect.h"
#include "game/render/celebration.h"
#include "game/world/car.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

// Turns controller messages into driving, pit, gauge and camera calls. The handlers take a
// channel, a message and a value; the race and wreck replay handlers first look up the player on
// the channel and ignore a channel with none. InputHandlerRace also filters by race stage and
// camera before its switch, while the post-race and demo handlers act on one message at value 1.
// The race stage and camera type are read through two replaceable function pointers.
// LLINPUTMGR_UpdateForceFeedback stands apart and feeds the local players' cars to the wheel
// forces.
int (*_InputRaceFlowStage)() = [] { return flowManager.GetActiveStage(FG_RACE); };
s32 (*_InputPlayerCameraType)(s8) = [](s8 player) {
  CamMain_t* cam = CamGameGetCamera(VptManagerGetDefaultVptForPlayerId(player));
  // -1 stands for a player whose viewport has no camera.
  return cam ? CamMainGetType(cam) : -1;
};

namespace {
constexpr int kStagePostRaceMenu = 23;
constexpr int kStageCelebration = 41;
constexpr int kStagePause = 46;
constexpr int kStageEndDemo = 47;
constexpr int kInterfacePause = 12;
constexpr int kStagePitCamera = 39;

int RaceStage() { return _InputRaceFlowStage(); }
s32 CameraType(s8 player) { return _InputPlayerCameraType(player); }

// Null for a player outside 0 to 3 or before the cars exist, so callers must test it.
Car_t* PlayerCar(s8 player) { return player >= 0 && player <= 3 && cars ? &cars[player] : nullptr; }

void Pause(u32 channel, s8 player) {
  if (RaceStage() == kStageCelebration) {
    if (player != CelebrationGetPlayer()) return;
    // Start cuts the celebration short as its end does: the request is
    // withdrawn (before and after the interface hears of it) so that no later
    // post-race wait sees it still standing.
    FGRaceQueueTransition(kStagePostRaceMenu);
    CelebrationSet(0);
    if (VuiIsStarted()) IvoxCallFunction("/_global/AdvanceToPostRaceMenu", nullptr, nullptr, 0);
    CelebrationSet(0);
    return;
  }
  const int stage = RaceStage();
  // One pause at a time: a request is dropped while some player already holds the pause, and in
  // stages 32 and 34.
  if (RaceManagerGetPausePlayer() != INPUT_NO_PLAYER || stage == 32 || stage == 34) return;
  GSLog("input: player %d pauses", int(player));
  RaceManagerSetPausePlayer(player);
  VuiSetExclusiveChannel(s32(channel));
  // Online, the race itself is not paused here, though the menu still opens.
  if (!GameIsOnline()) RaceManagerPause(1, 1);
  FGRaceQueueTransition(kStagePause);
  flowManager.QueueTransition(FG_INTERFACE, kInterfacePause);
  if (VuiIsStarted()) IvoxCallFunction("DoMoveForward", nullptr, "_global.MasterFlow", 1, "pause");
}

// Shifts only at exactly -1 or 1; values between do nothing. The neutral call and the shift call,
// which a shift button makes on separate messages, are made together here, neutral first.
void ShiftByStick(s8 player, f32 v) {
  if (v == -1.0f) {
    PShiftDownNeutral(player);
    PShiftDown(player);
  } else if (v == 1.0f) {
    PShiftUpNeutral(player);
    PShiftUp(player);
  }
}
}  // namespace

void InputHandlerRace(u32 channel, u32 message, f32 value) {
  const s8 player = InputMgrGetPlayerID(s32(channel));
  if (player == INPUT_NO_PLAYER) return;
  if (RaceStage() == kStageCelebration && player != CelebrationGetPlayer()) return;
  const s32 camera = CameraType(player);
  // Drops every message, pause included, while the free capture camera is on.
  if (camera == CAMTYPE_FREE_CAPTURE) return;
  switch (message) {
    case EVENT_MSG_STEER_LEFT: PTurnLeft(player); break;
    case EVENT_MSG_STEER_RIGHT: PTurnRight(player); break;
    case EVENT_MSG_PAUSE: Pause(channel, player); break;
    case EVENT_MSG_HUD:
      if (!GaugesMgr_PlayerIsPitting(player) && !RSRaceStageIsReplay()) GaugesMgr_ToggleDisplay(player);
      break;
    case EVENT_MSG_CAMERA:
      if (RaceStage() != kStagePitCamera && !PitCameraPitInProgress() && PitManagerGetPlayerState(player) != 4 &&
          camera != CAMTYPE_PIT && camera != CAMTYPE_FREE_CAPTURE)
        CamGameSetNextUserCamera(camera, player);
      break;
    case EVENT_MSG_MAP:
      if (RaceStage() != kStageCelebration && !GaugesMgr_PlayerIsPitting(player) && value == 1.0f)
        GaugesMgr_ToggleMap(player, -1);
      break;
    case EVENT_MSG_MIRROR:
      if (!RSRaceStageIsReplay() && PitManagerGetPlayerState(player) != 4 && !PitCameraPitInProgress())
        GaugesMgr_ToggleMirror(player);
      break;
    case EVENT_MSG_SHIFT_DOWN:
      // A value of zero makes the shift and any other value makes the neutral call; shift up
      // follows the same rule.
      if (value == 0.0f) PShiftDown(player);
      else PShiftDownNeutral(player);
      break;
    case EVENT_MSG_SHIFT_UP:
      if (value == 0.0f) PShiftUp(player);
      else PShiftUpNeutral(player);
      break;
    case EVENT_MSG_BUTTON_REVERSE: PAnalogButtonReverse(player, value); break;
    case EVENT_MSG_BUTTON_ACCELERATE: PAnalogButtonAccelerate(player, value); break;
    case EVENT_MSG_BUTTON_BRAKE: PAnalogButtonBrake(player, value); break;
    case EVENT_MSG_STEER:
    case EVENT_MSG_STEER_2: PSteer(player, value); break;
    case EVENT_MSG_STEER_REVERSED: PSteer(player, -value); break;
    case EVENT_MSG_POWER:
      // The sign is flipped for a wheel, so 0.5 becomes -0.5; other devices pass through
      // unchanged.
      PPower(player, InputMgrGetDevType(s32(channel)) == PER_TYPE_WHEEL ? -value : value);
      break;
    case EVENT_MSG_SHIFT_STICK: ShiftByStick(player, value); break;
    case EVENT_MSG_SHIFT_STICK_REVERSED: ShiftByStick(player, -value); break;
    case EVENT_MSG_REVERSE: PAnalogReverse(player, value); break;
    case EVENT_MSG_ACCELERATE: PAnalogAccelerate(player, value); break;
    case EVENT_MSG_BRAKE: PAnalogBrake(player, value); break;
    case EVENT_MSG_PIT_REQUEST:
      // aFlags[1] is raised only while aFlags[0] is set; otherwise the press is dropped.
      if (Car_t* car = PlayerCar(player); car && car->pPlayerInfo && car->pPlayerInfo->aFlags[0])
        car->pPlayerInfo->aFlags[1] = 1;
      break;
    case EVENT_MSG_SHARE_DRAFT: ShareDraftBtnPressed(player, 1); break;
    case EVENT_MSG_INTIMIDATE: ShareDraftBtnPressed(player, 2); break;
    default: break;
  }
}

// With a celebration allowed, the press clears bAdvanceToPostRace, and it starts the celebration
// only if it came from the celebrating player's channel. With none allowed, the press sets
// bAdvanceToPostRace instead.
void InputHandlerPostRace(u32 channel, u32 message, f32 value) {
  if (message != EVENT_MSG_PAUSE || value != 1.0f) return;
  if (CelebrationIsAllowed()) {
    if (CelebrationEnabled() && InputMgrGetChannelFromPlayer(CelebrationGetPlayer()) == s32(channel)) CelebrationSet(1);
    bAdvanceToPostRace = 0;
  } else {
    bAdvanceToPostRace = 1;
  }
}

void InputHandlerDemo(u32, u32 message, f32 value) {
  // The queue test keeps a second press from adding another transition while one is waiting.
  if (message == EVENT_MSG_QUIT && value == 1.0f && flowManager.GetNumQueuedTransitions() == 0)
    FGRaceQueueTransition(kStageEndDemo);
}

void InputHandlerWreckReplay(u32 channel, u32 message, f32 value) {
  if (InputMgrGetPlayerID(s32(channel)) == INPUT_NO_PLAYER) return;
  if (message != EVENT_MSG_QUIT || value != 1.0f) return;
  QCSetButtonThrough(1);
  WreckReplayQuit();
}

void InputHandlerDoNothing(u32, u32, f32) {}

void LLINPUTMGR_UpdateForceFeedback(s32 localPlayers) {
  if (!lgFFIsInit()) return;
  // Empty entries of gPlayerCars are skipped, and the count is capped at 4 whatever the caller
  // passes.
  for (s32 i = 0; i < localPlayers && i < 4; ++i)
    if (gPlayerCars[i]) lgFFUpdatePhysicsEffects(gPlayerCars[i]);
}
