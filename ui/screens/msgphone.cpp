// The agent's phone: the inbox, the texts and answers, the recorded clip,
// and the ringing phone with its rumble.
#include "Source/Common/Input/periph.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sound/snd.h"
#include "game/audio/music.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/modes/agent.h"
#include "game/race/input.h"
#include "game/race/inputpad.h"
#include "ui/host/fenramessage.h"
#include "ui/host/kivbrell.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgsink.h"

namespace {

// Counted in passes of Ringer, one for each message 9, so the script's polling rate sets how long
// the phone rings.
constexpr s32 kRings = 4;
constexpr u16 kRingEffect = 46;
constexpr u8 kRumbleStrength = 64;
constexpr u16 kRumbleFrames = 60;
constexpr s32 kSpeechStream = 8;
constexpr s32 kPlainAnswer = 16;
constexpr u32 kTextRoom = 1024;

constexpr char kSqlVibration[] = "select 'BIVS' into \x82 from 'NOCC' where 'NAHC' = \x82";

// The unread count the last ring was for. Ringer rings when the real count rises above it.
s32 s_iNumUnreadMsgs = 0;
s32 s_iNumRings = 0;
// -1 until message 11 names a supported controller or Ringer finds one.
s32 s_iVibrationChannel = -1;
s32 s_iPatchHandle = 0;
u8 s_bMusicPaused = 0;

// The channel's low byte names the controller; false when it holds no pad
// the game supports (so nothing reads channel -1's settings).
bool SupportedChannel(s32 channel) { return channel >= 0 && InputMgrSupportedPad(u8(channel & 0xFF)); }
u8 Channel() { return u8(s_iVibrationChannel & 0xFF); }

// The ring's voice calls; tests put their own in place.
s32 (*s_pPlayRing)(u16) = NSndPlayMenuFX;
s32 (*s_pRingOver)(s32) = SndPatchOver;
void (*s_pStopRing)(s32) = NSndStopMenuFX;

void StopRingSound() {
  // A handle of 0 or less means no ring was started. Clearing it afterwards makes a second call do
  // nothing.
  if (s_iPatchHandle > 0) s_pStopRing(s_iPatchHandle);
  s_iPatchHandle = 0;
}

// One pass of the ringing phone. Going from 1 unread message to 2 sets four rings and starts the
// sound; passes one to four count down to 0, and the fifth stops the rumble and the sound.
void Ringer() {
  // Falls back to the first supported pad if the stored channel has none. If no pad is found, the
  // phone rings without rumble.
  if (!SupportedChannel(s_iVibrationChannel)) {
    const u32 devices = PerGetNumDevices();
    for (u32 c = 0; c < devices; ++c)
      if (InputMgrSupportedPad(u8(c))) {
        s_iVibrationChannel = s32(c);
        break;
      }
  }
  const bool pad = SupportedChannel(s_iVibrationChannel);
  s32 vibration = 0;
  if (!pad || QDbCompilePerformOp(nullptr, kSqlVibration, &vibration, s32(Channel())) != QDB_ERROR_NONE) vibration = 0;
  const s32 unread = AgentGetNumUnreadMessages();
  if (unread > s_iNumUnreadMsgs) {
    s_iNumRings = kRings;
    // A stored handle whose ring has run out is no ring: start it again.
    if (s_iPatchHandle <= 0 || s_pRingOver(s_iPatchHandle)) s_iPatchHandle = s_pPlayRing(kRingEffect);
  } else if (unread < s_iNumUnreadMsgs) {
    // Follows the count down as messages are read. From 3 down to 1, a new message makes 2, which
    // rings; against the old 3 it would stay silent.
    s_iNumUnreadMsgs = unread;
  }
  if (s_iNumRings < 1) {
    if (pad) RumbleStop(Channel());
    StopRingSound();
    return;
  }
  // Stored once the ring is under way, so the next pass does not take the same messages for new
  // ones and start over.
  s_iNumUnreadMsgs = unread;
  if (vibration != 1) {
    // Rings without vibration are counted too, so the sound ends after the same number of passes.
    --s_iNumRings;
    return;
  }
  RumbleStartLarge(Channel(), kRumbleStrength, kRumbleFrames);
  RumbleEnableByChannel(Channel(), 1);
  RumbleEnable(1);
  --s_iNumRings;
}

// A negative id gives empty texts and status 0, so the reply keeps its four fields.
void MessageInfo(s16 id, FenraMessage* out) {
  char date[kTextRoom] = {}, subject[kTextRoom] = {};
  if (id >= 0) {
    AgentGetDateString(id, date, sizeof date);
    AgentGetSummaryString(id, subject, sizeof subject);
  }
  out->AddInt(id);
  out->AddStringCopy(date);
  out->AddStringCopy(subject);
  out->AddInt(id >= 0 ? AgentGetResponseStatus(id) : 0);
}

// The first unread message by ascending message id; -1 when none.
s16 FirstUnread() {
  const s32 n = AgentGetNumCurrentMessages();
  s32 best = -1;
  for (s32 i = 0; i < n; ++i) {
    const s16 id = AgentGetMessageID(i);
    // The list need not be in id order, so all of it is searched for the lowest new id.
    if (id >= 0 && AgentGetResponseStatus(id) == AGENT_STATUS_NEW && (best < 0 || id < best)) best = id;
  }
  return s16(best);
}

}  // namespace

u8 MsgPhoneMessages(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = MsgSink(out);
  const s32 a0 = in.GetIntField(0);
  switch (message) {
    // Here the argument is a position in the list; messages 2, 3, 4 and 6 take the message id this
    // reply returns.
    case 0: MessageInfo(AgentGetMessageID(a0), out); return 1;
    case 1: {
      const s32 unread = AgentGetNumUnreadMessages();
      if (unread == 0) s_iNumUnreadMsgs = 0;
      out->AddInt(AgentGetNumCurrentMessages());
      out->AddInt(unread);
      return 1;
    }
    case 2: {
      char body[kTextRoom] = {};
      AgentGetDisplayString(s16(a0), body, sizeof body);
      out->AddStringCopy(body);
      return 1;
    }
    case 3: out->AddInt(AgentGetResponses(s16(a0))); return 1;
    case 4: {
      const s32 answer = in.GetIntField(1);
      // Just the single values 1, 2, 4 and 8 pass through; a 3, for instance, is sent as
      // kPlainAnswer.
      const bool known = answer == 1 || answer == 2 || answer == 4 || answer == 8;
      AgentSendResponse(s16(a0), known ? answer : kPlainAnswer);
      return 1;
    }
    case 5: {
      const s16 id = FirstUnread();
      if (id < 0) {
        // With nothing unread the id field is 0, not the -1 MessageInfo would send.
        out->AddInt(0);
        out->AddStringCopy("");
        out->AddStringCopy("");
        out->AddInt(0);
      } else {
        MessageInfo(id, out);
      }
      return 1;
    }
    case 6: {
      const s32 clip = AgentGetSpeechResourceID(s16(a0));
      KivBrellEnable(0);
      // The flag is set only if music was playing, so message 7 does not start music that was
      // silent before the clip.
      if (MusicIsPlaying()) {
        s_bMusicPaused = 1;
        MusicStop();
      }
      NSpeechPlayPhoneMessage(clip);
      return 1;
    }
    case 7:
      NSndStreamPurge(kSpeechStream);
      if (s_bMusicPaused) {
        // Cleared so that a repeated message 7 does not start the music again.
        s_bMusicPaused = 0;
        MusicPlay();
      }
      KivBrellEnable(1);
      return 1;
    case 8: out->AddInt(NSndStreamGetNumQueued(kSpeechStream) > 0 ? 1 : 0); return 1;
    case 9: Ringer(); return 1;
    case 10:
      // Without this the next Ringer pass would resume the remaining rings.
      s_iNumRings = 0;
      if (SupportedChannel(s_iVibrationChannel)) RumbleStop(Channel());
      StopRingSound();
      return 1;
    case 11:
      if (SupportedChannel(a0)) s_iVibrationChannel = a0;
      return 1;
    case 50: AgentAddHelpMessage(a0); return 1;
    default: return 0;
  }
}

// Test access to the phone's ringer state.
void MsgPhoneResetForTest() {
  s_iNumUnreadMsgs = s_iNumRings = 0;
  s_iVibrationChannel = -1;
  s_iPatchHandle = 0;
  s_bMusicPaused = 0;
}
s32 MsgPhoneRingsLeftForTest() { return s_iNumRings; }
void MsgPhoneSetRingSoundForTest(s32 (*play)(u16), s32 (*over)(s32), void (*stop)(s32)) {
  // A null argument puts the real call back, each of the three on its own.
  s_pPlayRing = play ? play : NSndPlayMenuFX;
  s_pRingOver = over ? over : SndPatchOver;
  s_pStopRing = stop ? stop : NSndStopMenuFX;
}
