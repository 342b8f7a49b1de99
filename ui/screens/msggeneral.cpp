// General and start screens: the small handlers many movies ask (mode,
// controllers, widescreen, exclusive channel), the start screen, the main
// menu, the prologue's destination, the transitions movie and the race-now
// settings.
//
// [SECTION] general  [SECTION] start and main menu  [SECTION] prologue
// [SECTION] transitions and controllers  [SECTION] race-now settings
#include <cstdio>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Input/context.h"
#include "Source/Common/Input/periph.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsound.h"
#include "game/db/dbutil.h"
#include "game/db/userfile.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/movie.h"
#include "game/race/input.h"
#include "game/time/gametime.h"
#include "ui/host/fenramessage.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"
#include "ui/screens/createadriver.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/uirand.h"

namespace {
// ---- [SECTION] general -----------------------------------------------------------------
u8 _bStartPressed = 0;
// The highest valid channel, not a count: tests against it use <=. Multitap slots follow as
// channels 5 to 8, that is up to 2 * kMaxChannel.
constexpr s32 kMaxChannel = 4;        // pads 0-3 and the keyboard
constexpr int kMaxPadsReported = 2;   // the count stops at two, as the screens expect
constexpr char kVersionText[] = " ";
constexpr char kLicenceNotice[] = "All names are fictional";

// Each marker byte in these statements stands for one argument of QDbCompilePerformOp, taken in
// order. Keep the space after a marker: a C++ hex escape swallows every hex digit that follows, so
// a letter from a to f placed right behind it would change the byte.
constexpr char kSqlLocalPlayers[] = "select 'LLPN' into \x82 from 'FNIG'";
constexpr char kSqlActiveSeries[] = "select 'SRES' into \x82 from 'FNIG'";
// Two markers: the first receives the driver, the second supplies the player to look for, so the
// call passes &driver and then player.
constexpr char kSqlPlayerDriver[] = "select 'DIRD' into \x82 from 'PMRC' where 'DILP' = \x82";
constexpr char kSqlPrologueFinished[] = "select 'TLPC' into \x82 from 'GLRP'";
constexpr char kSqlRaceNowRead[] =
    "select 'SONR' into \x80 and 'TONR' into \x80 and 'LONR' into \x80 and 'CONR' into \x80 from 'ILOS'";
// The columns stand in the same order as in kSqlRaceNowRead. MsgRaceNowSettingsOL relies on this,
// as field 0 must come back as field 0.
constexpr char kSqlRaceNowWrite[] = "update 'ILOS' set 'SONR' = \x80 and 'TONR' = \x80 and 'LONR' = \x80 and 'CONR' = \x80";

// The three helpers drop the answer when out is null, so a handler can still do its work for a
// caller that wants no reply.
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddBool(FenraMessage* out, u8 v) {
  if (out) out->AddBool(v);
}

// A channel's controller text: channels past the pads name the multitap slot.
void ControllerText(s32 channel, char* text) {
  // Channel 5 gives multitap slot 1 and channel 8 slot 4, while 4 itself still goes to the
  // controller text. No size is passed on, so the caller's buffer must be large enough; MsgGeneral
  // gives 64 bytes.
  if (channel > kMaxChannel)
    LLUtilFormatMultitapString(u32(channel - kMaxChannel), text);
  else
    LLUtilFormatControllerString(u32(channel), text);
}

int SupportedPads() {
  int count = 0;
  const u32 devices = PerGetNumDevices();
  // Looks at devices 0 to 3 at most, fewer when the system reports fewer.
  for (u32 d = 0; d < devices && d < u32(kMaxChannel); ++d) {
    if (PerGetDeviceStatus(d) == PER_STATUS_NONE) continue;
    // A handheld link answers as a pad but is no controller.
    const u32 word = PerGetDeviceTypeT(d), type = word >> 16;
    // The type is the upper 16 bits of the word, but the link flag is tested on the whole word.
    // Pads and wheels count alike.
    if ((type == PER_TYPE_PAD || type == PER_TYPE_WHEEL) && !(word & PER_SUBTYPE_LINK)) ++count;
  }
  // Three connected pads are reported as 2.
  return count < kMaxPadsReported ? count : kMaxPadsReported;
}

// ---- [SECTION] prologue ------------------------------------------------------------------
u8 _bGoToStoryMode = 0;
// Written by prologue message 7 and read back by message 8 or MsgPrologueGetStartedFrom.
// MsgGeneralReset leaves it as it is.
s32 _iStartedFrom = 0;
}  // namespace

void MsgGeneralReset() { _bStartPressed = 0; }

// Answers 1 for messages 0 to 26 and 0 for the rest. Answer fields carry no names, so their number
// and order in each case are what the asking screen depends on. A null out is allowed, because the
// answers go through the Add helpers.
u8 MsgGeneral(u16 message, const FenraMessage& in, FenraMessage* out) {
  // Zeroed so that message 20 answers an empty text when the channel is out of range.
  char text[64] = {};
  switch (message) {
    case 0: AddInt(out, GameIsOnline()); return 1;
    case 1: AddInt(out, GameGetGameMode()); return 1;
    case 2:
      AddInt(out, 0);
      AddInt(out, 0);
      return 1;
    case 3: AddText(out, kVersionText); return 1;
    // Any nonzero field is stored as 1. The flag stays until another message 4 or MsgGeneralReset.
    case 4: _bStartPressed = in.GetIntField(0) != 0 ? 1 : 0; return 1;
    case 5: AddBool(out, _bStartPressed); return 1;
    case 6: AddBool(out, VuiIsWidescreen()); return 1;
    case 7: RegisterNameKeyboard(); return 1;
    case 8: UnregisterNameKeyboard(); return 1;
    case 9: AddInt(out, SupportedPads()); return 1;
    case 10:
      AddInt(out, 2);
      AddText(out, "NGC");
      return 1;
    case 11: {
      const s32 channel = in.GetIntField(0);
      // A channel outside 0 to 4 is ignored and the former exclusive channel stays, yet the
      // message still counts as known.
      if (channel >= 0 && channel <= kMaxChannel) VuiSetExclusiveChannel(channel);
      return 1;
    }
    case 12: VuiClearExclusiveChannel(); return 1;
    case 13: AddInt(out, int(VuiGetExclusiveChannel())); return 1;
    case 14: AddInt(out, 0); return 1;
    case 15: return 1;
    case 16: AddInt(out, GameGetActiveSeries()); return 1;
    case 17: {
      // Starts at 0, which is the answer if the query writes nothing.
      s32 players = 0;
      QDbCompilePerformOp(nullptr, kSqlLocalPlayers, &players);
      AddInt(out, players);
      return 1;
    }
    case 18: AddInt(out, int(TIMEGetTime())); return 1;
    case 19: {
      const s32 player = in.GetIntField(0);
      // Only players 0 to 3 are looked up; others answer -1.
      AddInt(out, player >= 0 && player < 4 ? InputMgrGetChannelFromPlayer(player) : -1);
      return 1;
    }
    case 20: {
      // The cast makes a value such as 0xFFFFFFFF come out as -1, which the range test below then
      // rejects.
      const s32 channel = s32(VuiGetExclusiveChannel());
      // Unlike message 26, this accepts the multitap channels too, up to 8.
      if (channel >= 0 && channel <= 2 * kMaxChannel) ControllerText(channel, text);
      AddText(out, text);
      return 1;
    }
    case 21: AddInt(out, 0); return 1;
    case 22: InputMgrLockDevices(); return 1;
    case 23: InputMgrUnLockDevices(); return 1;
    // Inverted: 1 means that the user file is not saved.
    case 24: AddInt(out, DbUserFileSaved() ? 0 : 1); return 1;
    case 25: AddInt(out, flowManager.IsGroupStarted(FG_RACE)); return 1;
    case 26: {
      const u32 channel = VuiGetExclusiveChannel();
      // The channel is unsigned here, so one upper bound is enough: 0xFFFFFFFF fails it and
      // answers -1, as do channels 5 to 8.
      AddInt(out, channel <= u32(kMaxChannel) ? InputMgrGetPlayerID(s32(channel)) : -1);
      return 1;
    }
    default: return 0;
  }
}

u8 MsgInGameGeneral(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: AddInt(out, GameGetNumPlayersLocal()); return 1;
    case 1: {
      const s32 player = in.GetIntField(0);
      s32 driver = -1;
      // The driver stays -1 for a player outside 0 to 3, and no query is run.
      if (player >= 0 && player < 4) QDbCompilePerformOp(nullptr, kSqlPlayerDriver, &driver, player);
      AddInt(out, driver);
      return 1;
    }
    case 2: {
      s32 series = 0;
      // Reads the series from the database, whereas general message 16 asks the game manager.
      QDbCompilePerformOp(nullptr, kSqlActiveSeries, &series);
      AddInt(out, series);
      return 1;
    }
    default: return 0;
  }
}

// Knows only messages 0 and 3 and gives both fixed answers; 1 and 2 return 0 as unknown.
u8 MsgGlobal(u16 message, const FenraMessage&, FenraMessage* out) {
  switch (message) {
    case 0: AddInt(out, 1); return 1;
    case 3:
      AddText(out, "");
      AddText(out, "");
      AddInt(out, 0);
      AddInt(out, 0);
      return 1;
    default: return 0;
  }
}

// ---- [SECTION] start and main menu -------------------------------------------------------
u8 MsgStartScreen(u16 message, const FenraMessage&, FenraMessage* out) {
  // Only message 0 gets an answer, two texts; other numbers are accepted with an empty record.
  if (message == 0) {
    AddText(out, "Press START");
    AddText(out, kLicenceNotice);
  }
  return 1;
}

u8 MsgMainMenu(u16 message, const FenraMessage&, FenraMessage*) {
  switch (message) {
    case 0: {
      // The pads are unlocked and taken from their players before any mode is told to shut down.
      InputMgrUnLockDevices();
      InputMgrUnAssignAll();
      struct Shutdown {
        int group, stage;
      };
      static constexpr Shutdown kModes[] = {
          {FG_QUICK_RACE, FS_QUICKRACE_RACE_SHUTDOWN}, {FG_DRAVIN, FS_DRAVIN_SHUTDOWN},
          {FG_SEASON, FS_SEASON_SHUTDOWN},             {FG_CAREER, FS_CAREER_SHUTDOWN},
          {FG_LIGHTNING, FS_LIGHTNING_SHUTDOWN},       {FG_SPEED_ZONE, FS_SPEEDZONE_SHUTDOWN},
          {FG_PROLOGUE, FS_PROLOGUE_QUIT},  // the prologue group's way out
      };
      // There is no early exit: each mode that is still started gets its own shutdown queued. A
      // new mode needs a row here, or returning to the main menu leaves it running.
      for (const Shutdown& m : kModes) {
        if (!flowManager.IsGroupStarted(m.group)) continue;
        flowManager.QueueTransition(m.group, m.stage);
        if (m.group == FG_SPEED_ZONE) NSndRefreshSettings();
      }
      return 1;
    }
    case 3: DbUtilRestoreData(5, 0); return 1;
    default: return 0;
  }
}

// Accepts every message and answers nothing.
u8 MsgVeltra101(u16, const FenraMessage&, FenraMessage*) { return 1; }

// ---- [SECTION] prologue ------------------------------------------------------------------
void MsgPrologueSetDestination(u8 destination) { _bGoToStoryMode = destination; }
// The destination is set directly by MsgPrologueSetDestination or by prologue message 4, which can
// only turn it to 1. Clearing it takes the setter.
u8 MsgPrologueGetDestination() { return _bGoToStoryMode; }
s32 MsgPrologueGetStartedFrom() { return _iStartedFrom; }

// Message 6 is not known and returns 0, like anything above 8.
u8 MsgPrologue(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: PrologueBegin(in.GetIntField(0)); return 1;
    case 1: AddInt(out, GameGetGameMode() == GAMEMODE_PROLOGUE ? 1 : 0); return 1;
    case 2:
      // The interface is queued for its in-game stage ahead of the scenario race.
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_IN_GAME);
      flowManager.QueueTransition(FG_PROLOGUE, FS_PROLOGUE_SCENARIO_RACE);
      return 1;
    case 3: return 1;
    case 4:
      // Values other than 1 leave the destination unchanged; they do not clear it.
      if (in.GetIntField(0) == 1) _bGoToStoryMode = 1;
      return 1;
    case 5: {
      s32 finished = 0;
      QDbCompilePerformOp(nullptr, kSqlPrologueFinished, &finished);
      AddInt(out, finished);
      return 1;
    }
    case 7: _iStartedFrom = in.GetIntField(0); return 1;
    case 8: AddInt(out, _iStartedFrom); return 1;
    default: return 0;
  }
}

// ---- [SECTION] transitions and controllers -------------------------------------------------
u8 MsgTransitions(u16 message, const FenraMessage& in, FenraMessage* out) {
  // Unknown numbers still return 1 here, with nothing added to the answer.
  switch (message) {
    case 0: TransitionScreenCovered(); break;
    // The field is passed on as unsigned, so a negative one turns into a very large number.
    case 1: AddInt(out, int(UIRand32(u32(in.GetIntField(0))))); break;
    case 2: TransitionEnd(); break;
    case 3: AddInt(out, GameGetActiveSeries()); break;
    default: break;
  }
  return 1;
}

u8 MsgController(u16 message, const FenraMessage& in, FenraMessage* out) {
  char a[64] = {}, b[64] = {};
  switch (message) {
    // The input manager reports -1 when no controller is missing.
    case 0: AddBool(out, InputMgrGetDisconnectedController() != -1 ? 1 : 0); break;
    case 1: AddText(out, InputMgrGetDisconnectMessage()); break;
    case 2: {
      const s32 channel = in.GetIntField(0);
      // Two texts are answered whatever the channel. For 0 to 4 the first is the plain word and
      // the second the controller's own text; for 5 to 8 the first names the multitap slot, so 6
      // gives slot 2. Outside 0 to 8 both stay empty.
      if (channel >= 0 && channel <= kMaxChannel) {
        std::snprintf(a, sizeof a, "Controller");
        LLUtilFormatControllerString(u32(channel), b);
      } else if (channel > kMaxChannel && channel <= 2 * kMaxChannel) {
        LLUtilFormatMultitapString(u32(channel - kMaxChannel), a);
        LLUtilFormatControllerString(u32((channel - kMaxChannel) * 2), b);
      }
      AddText(out, a);
      AddText(out, b);
      break;
    }
    case 3: {
      const s32 channel = in.GetIntField(0);
      u8 connected = 0;
      // The channel is first turned into a device number, and the status is asked of that device.
      // A channel outside 0 to 4 answers not connected.
      if (channel >= 0 && channel <= kMaxChannel)
        connected = PerGetDeviceStatus(u32(ConGetChannelInfo(u32(channel), 0))) != PER_STATUS_NONE ? 1 : 0;
      AddBool(out, connected);
      break;
    }
    default: break;
  }
  return 1;
}

// ---- [SECTION] race-now settings ---------------------------------------------------------
u8 MsgRaceNowSettingsOL(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: {
      // Zeroed, so four zeros are answered if the read writes nothing.
      s8 v[4] = {};
      QDbCompilePerformOp(nullptr, kSqlRaceNowRead, &v[0], &v[1], &v[2], &v[3]);
      for (s8 x : v) AddInt(out, x);
      return 1;
    }
    case 1: {
      s8 v[4];
      // Settings are kept as signed bytes, so they must lie in -128 to 127: a field of 200 would
      // be stored as -56.
      for (u32 i = 0; i < 4; ++i) v[i] = s8(in.GetIntField(i));
      QDbCompilePerformOp(nullptr, kSqlRaceNowWrite, s32(v[0]), s32(v[1]), s32(v[2]), s32(v[3]));
      return 1;
    }
    default: return 0;
  }
}
