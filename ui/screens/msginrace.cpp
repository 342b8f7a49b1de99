// The screens of a running race or replay: the pit-options and pit-now popups, the replay and marketing controls, the
// autograph mini-game, and the black-flag information the pause menu shows.
//
// [SECTION] pit options and pit now  [SECTION] replay and marketing
// [SECTION] autograph  [SECTION] black flag
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aistates.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/agent.h"
#include "game/modes/career.h"
#include "game/race/eventqueue.h"
#include "game/race/input.h"
#include "game/race/pitmanager.h"
#include "game/race/racestate.h"
#include "game/race/stylepointsig.h"
#include "game/render/autograph.h"
#include "game/render/trackmap.h"
#include "game/replay/hlr.h"
#include "game/replay/marketing.h"
#include "game/world/car.h"
#include "ui/host/fenramessage.h"
#include "ui/runtime/ivox.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msginrace.h"
#include "ui/screens/uisutils.h"

namespace {
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}
void AddBool(FenraMessage* out, bool v) {
  if (out) out->AddBool(v ? 1 : 0);
}
// Decides where the pit screen works: on the defaults while paused, on the live options of the
// coming stop otherwise.
bool PauseStage() { return flowManager.GetActiveStage(FG_INTERFACE) == FS_INTERFACE_PAUSE; }

// A float to an int toward zero; NaN and values outside the range give 0.
s32 ToInt(f32 v) { return v == v && v > -2147483520.0f && v < 2147483520.0f ? s32(v) : 0; }

// A local player with a car: the only players the pit and HUD records hold.
bool ValidPlayer(s32 player) { return player >= 0 && player < 4 && gPlayerCars[player]; }

// ---- [SECTION] pit options and pit now --------------------------------------------------------------
constexpr s32 kPauseHalfCans = 3;
// Half-turn steps over -4 to +4 turns: index 0 is -4, 8 is 0 and 16 is +4.
constexpr s32 kMaxWedgeIndex = 16;
// One PSI per step from 15, so index 15 is 30 PSI.
constexpr s32 kMaxPressureIndex = 15;
constexpr f32 kGallonsPerHalfCan = 5.5f;
// The reciprocal of kGallonsPerHalfCan; change the two together or the defaults will not survive a
// trip through the screen.
constexpr f32 kHalfCansPerGallon = 0.18181819f;

// Outside the pause menu the player must have a car, since the manager works the limit out from
// it. A fraction is dropped: 2.9 gives 2.
s32 MaxHalfCans(s32 player) {
  if (PauseStage()) return kPauseHalfCans;
  return ToInt(PitManagerCalculateMaxHalfCans(gPlayerCars[player]));
}

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Turns the stored defaults into the indexes of the screen. PitLabels does the reverse, so both
// must agree on every code and scale.
void PitDefaults(s32 player, FenraMessage* out) {
  const PitManagerOptions_t& d = PitManagerPlayerInfo[player].defaults;
  // 0 is all four tyres, 1 left only, 2 right only and 3 none, the same codes that index kTyres,
  // kLeft and kRight.
  const s32 tyres = d.uLeftTires ? (d.uRightTires ? 0 : 1) : (d.uRightTires ? 2 : 3);
  // Part of a half can counts as a whole one: 12 gallons is about 2.2 half cans and becomes 3,
  // before the limit below is applied.
  s32 fuel = ToInt(std::ceil(d.fFuel * kHalfCansPerGallon));
  const s32 maxCans = MaxHalfCans(player);
  if (fuel > maxCans) fuel = maxCans;
  AddInt(out, tyres);
  AddInt(out, fuel);
  // A wedge of 1.5 turns gives (1.5 + 4) * 2 = index 11, which PitLabels turns back with 11 * 0.5
  // - 4.
  AddInt(out, ToInt((d.fWedge + 4.0f) * 2.0f));
  AddInt(out, s32(u8(d.uTirePressure)) - 15);
  AddInt(out, s32(d.uRepair));
}

// Does two jobs with one request: it answers the texts for the chosen indexes and stores the
// choice in the player's pit record, so asking for labels also changes the options. The player
// must have been checked already, as MsgPitOptions does.
void PitLabels(const FenraMessage& in, FenraMessage* out) {
  const s32 player = in.GetIntField(0);
  // The tyre code is not clamped. Outside 0 to 3 it adds no label and leaves the stored tyres as
  // they were.
  const s32 t = in.GetIntField(1), m = in.GetIntField(3), r = in.GetIntField(6);
  // Indexes past the screen's ranges are held at their ends.
  const s32 f = Clamp(in.GetIntField(2), 0, MaxHalfCans(player));
  const s32 w = Clamp(in.GetIntField(4), 0, kMaxWedgeIndex);
  const s32 p = Clamp(in.GetIntField(5), 0, kMaxPressureIndex);
  static const char* const kTyres[4] = {"All 4", "Left", "Right", "None"};
  if (t >= 0 && t < 4) AddText(out, kTyres[t]);
  char text[32];
  // Zero is tested first, so a limit of 0 reads as no fuel and not as a full tank. The limit
  // compared below is the one the screen sent in field 3.
  if (f == 0) {
    AddText(out, "No Fuel");
  } else if (f == m) {
    AddText(out, "Full Tank");
  } else {
    // Half cans become cans: 3 reads "1.5 Cans" and 2 reads "1.0 Can".
    const f32 cans = f32(f) * 0.5f;
    std::snprintf(text, sizeof text, cans == 1.0f ? "%1.1f Can" : "%1.1f Cans", double(cans));
    AddText(out, text);
  }
  // Index 10 is 1 turn and index 6 is -1 turn, and both take the singular.
  const f32 turns = f32(w) * 0.5f - 4.0f;
  std::snprintf(text, sizeof text, turns == 1.0f || turns == -1.0f ? "%1.1f Turn" : "%1.1f Turns", double(turns));
  AddText(out, text);
  std::snprintf(text, sizeof text, "%d PSI", int(p + 15));
  AddText(out, text);
  if (r == 0) AddText(out, "No");
  if (r == 1) AddText(out, "Yes");

  const bool pause = PauseStage();
  // A reference, so the assignments below write straight into the player's record.
  PitManagerOptions_t& o = pause ? PitManagerPlayerInfo[player].defaults : PitManagerPlayerInfo[player].options;
  static const u32 kLeft[4] = {1, 1, 0, 0}, kRight[4] = {1, 0, 1, 0};
  if (t >= 0 && t < 4) {
    o.uLeftTires = kLeft[t];
    o.uRightTires = kRight[t];
  }
  // Back to gallons: 3 half cans are stored as 16.5.
  o.fFuel = f32(f) * kGallonsPerHalfCan;
  o.uRepair = u32(r);
  o.fWedge = f32(w) * 0.5f - 4.0f;
  o.uTirePressure = u32(p + 15);
  // Asked after the choice is stored, because the check is given only the player and which record
  // to use, not the values. With no stop required the time is 0, and it is still formatted and
  // sent.
  const f32 seconds = PitManagerPitOptionsRequireStop(s8(player), pause ? 1 : 0)
                          ? PitManagerEstTimeForStop(gPlayerCars[player], &o)
                          : 0.0f;
  char time[kUISTimeTextSize];
  UISUtils_FormatTimeString(seconds, time);
  AddText(out, time);
}

// Gives up the stop in three places: an event for the race, the pit manager's options and the
// pad's pitting mode. The player must have a car.
void PitAbort(s32 player) {
  const u32 slot = EQCarToSlot(gPlayerCars[player]);
  // The 4 is the size in bytes of the u32 slot and must follow its type.
  EQEnqueueEvent(4, EQ_PitAbort, &slot, 0);
  PitManagerUnloadPitOptions(player);
  // Ends what message 0 of MsgPitOptions began with InputMgrStartPitting.
  InputMgrEndPitting(InputMgrGetChannelFromPlayer(player));
}

// ---- [SECTION] replay and marketing ------------------------------------------------------------------
u8 _Replay_bScreenActive = 0;
// A copy of the title last sent to the movie, for MsgReplayLastTitle. Longer text is cut at 511
// characters.
char _Replay_LastTitle[512] = "";

// Sends a title to the movie and keeps a copy: a single text as it is, more than one as five parts
// joined by bars, with unused parts empty. All five strings are handed to the movie call, and argc
// says how many count.
void CallReplaySetTitle(int argc, const char* a, const char* b = "", const char* c = "", const char* d = "",
                        const char* e = "") {
  if (argc == 1)
    std::snprintf(_Replay_LastTitle, sizeof _Replay_LastTitle, "%s", a);
  else
    std::snprintf(_Replay_LastTitle, sizeof _Replay_LastTitle, "%s|%s|%s|%s|%s", a, b, c, d, e);
  IvoxCallFunction("_global/ReplaySetTitle", nullptr, nullptr, argc, a, b, c, d, e);
}

// ---- [SECTION] autograph ---------------------------------------------------------------------------
constexpr s32 kFansPerBubble = 500;
constexpr s32 kFansLostForDenying = 10000;
// Two denials in a row are free; the third costs fans.
constexpr s32 kDenialsBeforeCost = 2;
constexpr s32 kDenyHelpMessage = 43;

// Highest requirement first, and only those already met, so the first row fetched is the best
// grade reached. If rows stood at 50 and 80, a score of 75 percent would get the one at 50.
constexpr char kSqlGradeCursor[] =
    "declare \x8A cursor for select * from 'RGUA' where 'CPNS' <= \x82 order by 'CPNS' desc";
constexpr char kSqlGradeFetch[] = "fetch next \x8A 'EDRG' into \x88 and 'SAFC' into \x82";
constexpr char kSqlDenials[] = "select 'TDUA' into \x82 from 'ERAC'";
constexpr char kSqlSetDenials[] = "update 'ERAC' set 'TDUA' = \x82";

// Works out the percentage, looks up its grade and fan reward, applies the reward and answers all
// five values. The reward call is made on every request, so asking is not a mere read.
void AutographScore(s32 level, FenraMessage* out) {
  s32 s = 0, n = 0, third = 0;
  AutographGetScore(level, &s, &n, &third);
  // No attempts: no percentage.
  const s32 pct = n != 0 ? ToInt(f32(s) / f32(n) * 100.0f) : 0;
  char grade[256] = "";
  s32 fans = 0;
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlGradeCursor, &c, pct);
  // Fetches one row only. With none, the grade stays empty and the fans 0.
  if (declared == QDB_ERROR_NONE && ret.rowsAffected > 0) QDbCompilePerformOp(nullptr, kSqlGradeFetch, &c, grade, &fans);
  // The cursor is also released when no row was found; after other errors it is left alone.
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  CareerPlayerRatingsUpdateAfterMinigame(fans);
  AddInt(out, s);
  AddInt(out, n);
  AddInt(out, pct);
  AddText(out, grade);
  AddInt(out, fans);
}

// Keeps the run of denials in the database. Accepting sets it to 0, and a denial adds one and may
// cost fans.
void AutographAnswer(s32 accepted) {
  // Only the low byte decides, so 256 counts as a denial.
  if (u8(accepted) != 0) {
    QDbCompilePerformOp(nullptr, kSqlSetDenials, 0);
    return;
  }
  s32 count = 0;
  QDbCompilePerformOp(nullptr, kSqlDenials, &count);
  // A negative stored count is taken as 0 before adding.
  count = (count < 0 ? 0 : count) + 1;
  if (count > kDenialsBeforeCost) {
    AgentAddHelpMessage(kDenyHelpMessage);
    CareerPlayerRatingsLoseFansForDenyingAutograph(kFansLostForDenying);
    // Held at 3 so the count cannot grow without end. The next denial makes it 4, is charged again
    // and is held again, so every denial costs until an autograph is given.
    count = kDenialsBeforeCost + 1;
  }
  QDbCompilePerformOp(nullptr, kSqlSetDenials, count);
}

// ---- [SECTION] black flag --------------------------------------------------------------------------
s32 _BlackFlag_Player = -1;
// Means something only while _BlackFlag_Player is not -1, the value for no black flag.
s32 _BlackFlag_Offence = 0;
}  // namespace

// The autograph game holds the controllers (the controller check lets them be).
u8 _bAutographControllersLocked = 0;

// Field 0 is the player in every message. The check for a car comes before the switch, as all the
// cases index records by player.
u8 MsgPitOptions(u16 message, const FenraMessage& in, FenraMessage* out) {
  if (message > 4) return 0;
  const s32 player = in.GetIntField(0);
  // Players without a car have no pit records: neutral answers, nothing written.
  if (!ValidPlayer(player)) {
    // The same shape as the normal answer, one bool and three ints, with no fuel allowed. Message
    // 1 likewise gets its five ints, and the others get no fields.
    if (message == 0) {
      AddBool(out, false);
      AddInt(out, 0);
      AddInt(out, kMaxWedgeIndex);
      AddInt(out, kMaxPressureIndex);
    } else if (message == 1) {
      for (int i = 0; i < 5; ++i) AddInt(out, 0);
    }
    return 1;
  }
  switch (message) {
    case 0:
      // From the pause menu only the defaults are edited, so the pad is not put into pitting mode.
      if (!PauseStage()) InputMgrStartPitting(InputMgrGetChannelFromPlayer(player));
      AddBool(out, gPlayerCars[player]->aPitFlags[AIS_PF_TOO_FAST] != 0);
      AddInt(out, MaxHalfCans(player));
      AddInt(out, kMaxWedgeIndex);
      AddInt(out, kMaxPressureIndex);
      return 1;
    case 1: PitDefaults(player, out); return 1;
    case 2: PitLabels(in, out); return 1;
    case 3:
      // Always checks the live options, hence the 0. A choice that needs no stop is treated as
      // giving up the stop.
      if (PitManagerPitOptionsRequireStop(s8(player), 0))
        PitManagerUnloadPitOptions(player);
      else
        PitAbort(player);
      return 1;
    // Only message 4 gets here, as higher numbers were refused at the top.
    default: PitAbort(player); return 1;
  }
}

u8 MsgPopups(u16 message, const FenraMessage& in, FenraMessage* out) {
  (void)out;
  if (message != 0) return 0;
  const s32 car = in.GetIntField(0);
  // Only a car of the field may answer the pit-now question.
  if (car < 0 || car >= _NumCars || car >= CAR_MAX || !CarGetByIndex(car)) return 1;
  // The answer comes first and the car second, one byte each; the receiver of EQ_PitNow depends on
  // this order.
  const u8 payload[2] = {u8(in.GetIntField(1)), u8(car)};
  EQEnqueueEvent(sizeof payload, EQ_PitNow, payload, 0);
  return 1;
}

u8 MsgReplay(u16 message, const FenraMessage&, FenraMessage* out) {
  switch (message) {
    case 0: AddInt(out, HlrToggleReplaySpeed()); return 1;
    case 1: AddInt(out, HlrPauseReplayToggle()); return 1;
    case 2: {
      // Starts empty in case the camera switch writes no name. No size is passed, so the name must
      // fit in 64 bytes.
      char name[64] = "";
      HlrSwitchCamera(name);
      AddText(out, name);
      return 1;
    }
    case 3: HlrAdvanceReel(); return 1;
    case 4: {
      // Stays set until message 5 or MsgInRaceReset.
      _Replay_bScreenActive = 1;
      // Before the first reel there is no chunk: the title is empty.
      const bool chunk = HlrChunkIndex >= 0 && HlrChunkIndex < s32(REPLAY_NUM_REELS) && HlrChunkIndex < _HlrChunkCount;
      char title[sizeof HlrChunks[0].header + 1] = "";
      // The header is treated as a fixed-width field that may fill its array without a terminator.
      // The precision stops the read at its end, and title has one byte more for the terminator.
      if (chunk) std::snprintf(title, sizeof title, "%.*s", int(sizeof HlrChunks[0].header), HlrChunks[HlrChunkIndex].header);
      CallReplaySetTitle(1, title);
      AddBool(out, true);
      return 1;
    }
    case 5: _Replay_bScreenActive = 0; return 1;
    default: return 0;
  }
}

u8 MsgReplayScreenActive() { return _Replay_bScreenActive; }
const char* MsgReplayLastTitle() { return _Replay_LastTitle; }

// Uses the replay title for a highlight: five parts, with null texts sent as empty and the numbers
// as decimal text. The longest s32 takes 11 characters and a terminator, so 16 bytes are enough.
void MsgMarketing_SetHighlightInfo(const char* title, const char* line2, const char* line3, s32 a, s32 b) {
  char na[16], nb[16];
  std::snprintf(na, sizeof na, "%d", int(a));
  std::snprintf(nb, sizeof nb, "%d", int(b));
  CallReplaySetTitle(5, title ? title : "", line2 ? line2 : "", line3 ? line3 : "", na, nb);
}

// Knows messages 5 to 22 and never fills the answer record.
u8 MsgMarketing(u16 message, const FenraMessage& in, FenraMessage*) {
  switch (message) {
    case 5: Marketing_MatrixCam(); break;
    // The low byte is read as signed, so 255 arrives as -1.
    case 6: Marketing_SwitchCar(s32(s8(in.GetIntField(0)))); break;
    case 7: Marketing_LockToCars(); break;
    case 8: Marketing_RestartAction(); break;
    case 9: Marketing_Snapshot(); break;
    case 10: Marketing_ToggleSelectedCarVisibility(); break;
    case 11: Marketing_ClearEffects(); break;
    case 12: Marketing_FastForwardAction(); break;
    case 13: Marketing_RewindAction(); break;
    case 14: Marketing_SetFloatingCameraMode(1); break;
    case 15: Marketing_SetFloatingCameraMode(0); break;
    case 16: Marketing_SwitchToNextTrackCam(); break;
    case 17: Marketing_SwitchToPrevTrackCam(); break;
    case 18: Marketing_SwapCar(); break;
    case 19: Marketing_GetCamPos(in.GetBoolField(0)); break;
    case 20: Marketing_SetCamPos(); break;
    case 21: Marketing_GetSwapCarSourceInfo(in.GetIntField(0)); break;
    case 22: Marketing_CamFineTune(in.GetBoolField(0)); break;
    default: return 0;
  }
  return 1;
}

u8 MsgAutograph(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: {
      u16 count = 0;
      f32 interval = 0.0f;
      s32 lifetime = 0, fixed = 0;
      // The getter fills four values, but only the count and the lifetime are answered.
      AutographGetSettings(&count, &interval, &lifetime, &fixed);
      AddInt(out, count);
      AddInt(out, lifetime);
      return 1;
    }
    case 1:
      AutographSetScore(in.GetIntField(0), in.GetIntField(1), in.GetIntField(2), in.GetIntField(3));
      return 1;
    case 2: AddInt(out, AutographGetNumLevelsCompleted()); return 1;
    case 3: AutographScore(in.GetIntField(0), out); return 1;
    case 4: {
      s32 s = 0, n = 0, b = 0;
      AutographGetScore(0, &s, &n, &b);
      // Multiplied in 64 bits, then held within the s32 range: 12 gives 6000 fans, while 5000000
      // would give 2500000000 and is cut to 2147483647.
      const s64 fans = s64(b) * kFansPerBubble;
      CareerPlayerRatingsUpdateAfterMinigame(fans > 0x7FFFFFFF ? 0x7FFFFFFF : fans < -0x7FFFFFFF ? -0x7FFFFFFF : s32(fans));
      // The screen gets the count and the rate, not the product.
      AddInt(out, b);
      AddInt(out, kFansPerBubble);
      return 1;
    }
    case 5: AddBool(out, AutographIsIntroDone() != 0); return 1;
    case 6:
      // A level still running is stopped before the new one starts.
      AutographStopLevel();
      AutographStartLevel(in.GetIntField(0));
      return 1;
    case 7: AutographPlaySound(u16(in.GetIntField(0))); return 1;
    case 8: flowManager.QueueTransition(FG_CAREER, FS_CAREER_RACE); return 1;
    case 9: {
      const s32 controller = in.GetIntField(0);
      // Only a pad channel may take the lock.
      if (controller < 0 || controller > 3) return 1;
      _bAutographControllersLocked = 1;
      // Player 0 gets the chosen pad, and -1 leaves the other three without one. The assignment is
      // made before the devices are locked.
      const s32 map[4] = {controller, -1, -1, -1};
      InputMgrSetPlayersToController(1, map);
      InputMgrLockDevices();
      return 1;
    }
    case 10:
      // Releases the lock taken by message 9; the assignment of pads to players is not changed
      // back.
      InputMgrUnLockDevices();
      _bAutographControllersLocked = 0;
      return 1;
    case 11: AutographAnswer(in.GetIntField(0)); return 1;
    default: return 0;
  }
}

// The information stays until it is replaced or reset; reading it does not clear it.
void MsgBlackFlagSetInfo(s32 player, s32 offence) {
  _BlackFlag_Player = player;
  _BlackFlag_Offence = offence;
}
void MsgBlackFlagResetInfo() {
  _BlackFlag_Player = -1;
  _BlackFlag_Offence = 0;
}
void MsgBlackFlagGetInfo(s32* player, s32* offence) {
  // Either pointer may be null when the caller wants only the other value.
  if (player) *player = _BlackFlag_Player;
  if (offence) *offence = _BlackFlag_Offence;
}

// Puts the state shared by the replay, autograph and black-flag parts back to its starting values.
// Clearing the first byte of the title is enough, as it is read as a terminated string.
void MsgInRaceReset() {
  _Replay_bScreenActive = 0;
  _Replay_LastTitle[0] = 0;
  _bAutographControllersLocked = 0;
  MsgBlackFlagResetInfo();
}
