// Settings screens: assists, audio, music, controller and display options.
// Each option lives in the database and, where it matters in a race, goes at
// once into the running game.
//
// [SECTION] shared  [SECTION] assists  [SECTION] audio  [SECTION] music
// [SECTION] controller  [SECTION] display
#include <cmath>
#include <cstdio>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/NGC/main/llcache.h"
#include "game/audio/music.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/audio/playlistmgr.h"
#include "game/camera/camchase.h"
#include "game/camera/camgame.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/stylepoints.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/racelogic_local.h"
#include "game/render/celebration.h"
#include "game/render/effects.h"
#include "game/render/ibl.h"
#include "game/render/pitcrew.h"
#include "game/world/car.h"
#include "ui/host/fenramessage.h"
#include "ui/host/kivbrell.h"
#include "ui/host/vui.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgracesetup.h"

namespace {
// ---- [SECTION] shared ------------------------------------------------------------------------
constexpr s32 kPlayers = 4;
// At this difficulty the assist level is the player's own stored 'HTAS'; at other difficulties the
// preset row of that difficulty decides it.
constexpr s32 kCustomDifficulty = 4;

// A null answer record is tolerated, so a handler still does its work when the sender wants no
// answer.
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}
bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }
bool RaceRuns() { return Started(FG_RACE); }
bool ValidPlayer(s32 player) { return player >= 0 && player < kPlayers; }

// The player holding the interface, -1 when no player does.
s32 InterfacePlayer() {
  // An id outside 0-3 is turned into -1 here, so callers can test for a negative player and then
  // use the number as a database key.
  const s32 player = InputMgrGetPlayerID(s32(VuiGetExclusiveChannel()));
  return ValidPlayer(player) ? player : -1;
}

// The result starts at 0, so a query that writes nothing reads as 0. The key is passed even to
// statements without a key placeholder, which lets those callers leave it out.
s32 Read(const char* sql, s32 key = 0) {
  s32 v = 0;
  QDbCompilePerformOp(nullptr, sql, &v, key);
  return v;
}

// The byte \x82 marks the place of an s32. Arguments follow the order of the marks, so the "into"
// targets come before the "where" key.
constexpr char kSqlPlayerDifficulty[] = "select 'FFID' into \x82 from 'PPGS'";
constexpr char kSqlRaceDifficulty[] = "select 'FFID' into \x82 from 'LPGC'";
constexpr char kSqlRaceAssistMode[] = "select 'ISSA' into \x82 from 'LPGC'";
constexpr char kSqlPlayerAssistMode[] = "select 'ISSA' into \x82 from 'PPGS'";
constexpr char kSqlPresetLevel[] = "select 'HTAS' into \x82 from 'FFID' where 'FFID' = \x82";

struct DrivingAssistT {
  u8 autoBrake;
  GMgrStabilityControlTypeT stability;
};
// By assist level.
constexpr DrivingAssistT GMGR_DrivingAssists[4] = {{0, 0}, {0, 1}, {1, 2}, {0, 0}};

// The level indexes the table unchecked, so callers must bring it into 0-3 first: SetAssists
// refuses other values and SetAssistLevel turns them into 0. Level 2, for example, gives auto
// brake 1 and stability type 2, while levels 0 and 3 switch both off.
void ApplyDrivingAssists(s32 level, s32 player) {
  const DrivingAssistT& a = GMGR_DrivingAssists[level];
  GameSetAutoBrakeControl(a.autoBrake, s8(player));
  GameSetStabilityControlType(a.stability, s8(player));
}

// ---- [SECTION] assists -------------------------------------------------------------------------
constexpr char kSqlAssistRow[] = "select 'SEBS' into \x82 and 'HTAS' into \x82 from 'SAEC' where 'DILP' = 0";
constexpr char kSqlAssistWrite[] = "update 'SAEC' set 'SEBS' = \x82 and 'HTAS' = \x82 where 'DILP' = 0";

struct AssistRowT {
  s32 line = 0;
  s32 level = 0;
};

// The line flag is the stored one whatever the difficulty. The level is replaced by the
// difficulty's preset unless the difficulty is 4, where the race's difficulty counts in a quick
// race and the player's elsewhere.
AssistRowT ReadAssists() {
  AssistRowT row;
  QDbCompilePerformOp(nullptr, kSqlAssistRow, &row.line, &row.level);
  const s32 difficulty = Read(Started(FG_QUICK_RACE) ? kSqlRaceDifficulty : kSqlPlayerDifficulty);
  if (difficulty != kCustomDifficulty) row.level = Read(kSqlPresetLevel, difficulty);
  return row;
}

void SetAssists(s32 level) {
  // A refused level changes neither the database nor the game; the bound is the size of
  // GMGR_DrivingAssists.
  if (level < 0 || level > 3) return;
  // The update statement sets both columns, so the stored line flag is read first and written back
  // unchanged.
  const AssistRowT row = ReadAssists();
  QDbCompilePerformOp(nullptr, kSqlAssistWrite, row.line, level);
  // The choice is already stored at this point; a game that has not started or forbids assists is
  // left as it is.
  if (!GameIsStarted() || !GameAllowAssists()) return;
  const u8 line = row.line != 0 ? 1 : 0;
  if (VuiIsRaceWeekend())
    IBLSetEnable(0, line);
  else
    IBLSetEnableInGame(0, line);
  // In a quick race with a preset difficulty the preset decides the level, so the new one is
  // stored but not applied. Player 0 matches the 'DILP' = 0 row that this screen edits.
  if (!Started(FG_QUICK_RACE) || Read(kSqlRaceDifficulty) == kCustomDifficulty) ApplyDrivingAssists(level, 0);
}
}  // namespace

u8 MsgAssists(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: SetAssists(in.GetIntField(0)); return 1;
    case 1: AddInt(out, ReadAssists().level); return 1;
    default: return 0;
  }
}

// ---- [SECTION] audio -----------------------------------------------------------------------------
namespace {
constexpr s32 kEffectsStream = 5;
constexpr s32 kStoredFullVolume = 99;
constexpr s32 kShownFullVolume = 100;
constexpr s16 kSpeechChangedAchievement = 7;

constexpr char kSqlAudioRead[] =
    "select 'VOCS' into \x82 and 'MOCS' into \x82 and 'VFSS' into \x82 and 'VGNS' into \x82 and 'VUMS' into \x82 and "
    "'NHCS' into \x82 and 'VPSF' into \x82 from 'DNSC'";
// One column fewer than the read: 'NHCS' is shown but not written, so the values to bind are
// fields 0-4 and 6 of the message.
constexpr char kSqlAudioWrite[] =
    "update 'DNSC' set 'VOCS' = \x82 and 'MOCS' = \x82 and 'VFSS' = \x82 and 'VGNS' = \x82 and 'VUMS' = \x82 and "
    "'VPSF' = \x82";
constexpr char kSqlSpeechType[] = "select 'MOCS' into \x82 from 'DNSC'";

// The preview sample of the highlighted row, kept so that a changed volume can play it again; -1
// when there is none.
s32 _GMAudio_iCurSelectedResID = -1;
// The speech type when the screen opened, compared with the stored one when it closes.
s32 _iOldSpeechType = 0;
// Remembers whether the cache ran on activation, so that AudioDeactivate does not resume a cache
// that AudioActivate did not suspend.
u32 _bCacheWasRunning = 0;

// A volume as stored: 0-99, the screen's 100 kept as 99.
s32 StoredVolume(s32 v) { return v < 0 ? 0 : v > kStoredFullVolume ? kStoredFullVolume : v; }
// The reverse of StoredVolume for the top value: 100 is stored as 99 and shown as 100 again. A
// volume of 99 therefore also comes back as 100, while 98 stays 98.
s32 ShownVolume(s32 v) { return v == kStoredFullVolume ? kShownFullVolume : v; }

// Does nothing when no race sound is active, so it can be called from the front end as well.
void MuteRaceSound(u8 mute) {
  if (!NSndGameIsActive()) return;
  NSndEngineMute(mute);
  NSndAIEngineMute(mute);
  NSndWindMute(mute);
}

// Makes the screen quiet for the preview samples: race sound muted, music stopped and disabled.
// AudioDeactivate is its counterpart and relies on the cache state saved here.
void AudioActivate() {
  _bCacheWasRunning = CacheIsRunning();
  if (_bCacheWasRunning) CacheSuspend();
  MuteRaceSound(1);
  KivBrellEnable(0);
  MusicStop();
  MusicEnable(0);
}

// Purges the preview stream before race sound and music return, so that a sample does not play on
// over them. Both message 1 and message 6 come here.
void AudioDeactivate() {
  if (NSndIsActive()) NSndStreamPurge(kEffectsStream);
  if (_bCacheWasRunning) CacheResume();
  MuteRaceSound(0);
  KivBrellEnable(1);
  MusicEnable(1);
  MusicFadeIn(50);
}

// The preview sample of each row (sound setting), -1 for rows with none.
constexpr s32 kPreviewSetting[] = {4, -1, 1, 2, 10, -1, 8};

// Drops the sample of the previous row, then queues the new row's. Row 4, for example, maps to
// sound setting 10, and rows 1 and 5 have no sample.
void Highlight(s32 row) {
  if (!NSndIsActive()) return;
  NSndRefreshSettings();
  NSndStreamPurge(kEffectsStream);
  // A row outside the table leaves the remembered sample as it was, whereas a row marked -1 clears
  // it.
  if (row < 0 || row >= s32(sizeof kPreviewSetting / sizeof kPreviewSetting[0])) return;
  if (kPreviewSetting[row] < 0) {
    _GMAudio_iCurSelectedResID = -1;
    return;
  }
  _GMAudio_iCurSelectedResID = NSndStreamGetSettingsResID(kPreviewSetting[row]);
  NSndStreamQueueFile(kEffectsStream, _GMAudio_iCurSelectedResID, 0);
}
}  // namespace

u8 MsgAudio(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0:
      _GMAudio_iCurSelectedResID = -1;
      _iOldSpeechType = Read(kSqlSpeechType);
      return 1;
    case 1:
      AudioDeactivate();
      // The database is compared with the value read by message 0, because message 3 stores
      // changes while the screen is open. A type changed and then changed back does not count.
      if (Read(kSqlSpeechType) != _iOldSpeechType) StylePointsManagerC::SetAchievementCompleted(kSpeechChangedAchievement);
      return 1;
    case 2: {
      s32 v[7] = {};
      QDbCompilePerformOp(nullptr, kSqlAudioRead, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
      // Values 1 and 5 ('MOCS', the speech type, and 'NHCS') are not volumes, so they must skip
      // the 99 to 100 conversion.
      for (s32 i = 0; i < 7; ++i) AddInt(out, i == 1 || i == 5 ? v[i] : ShownVolume(v[i]));
      return 1;
    }
    case 3:
      // The arguments follow the column order of the update statement, and field 5 is left out
      // because 'NHCS' is not written. Volumes pass through StoredVolume; the speech type goes in
      // as it is.
      QDbCompilePerformOp(nullptr, kSqlAudioWrite, StoredVolume(in.GetIntField(0)), in.GetIntField(1),
                          StoredVolume(in.GetIntField(2)), StoredVolume(in.GetIntField(3)),
                          StoredVolume(in.GetIntField(4)), StoredVolume(in.GetIntField(6)));
      if (NSndIsActive()) {
        // The row is written before the refresh, so that the sound settings are reloaded from the
        // new values.
        NSndRefreshSettings();
        MusicEnable(0);
        // The sample is queued again only when the stream is empty; otherwise a run of volume
        // changes would pile up copies of it.
        if (NSndStreamGetNumQueued(kEffectsStream) == 0 && _GMAudio_iCurSelectedResID != -1)
          NSndStreamQueueFile(kEffectsStream, _GMAudio_iCurSelectedResID, 0);
      }
      return 1;
    case 4: Highlight(in.GetIntField(0)); return 1;
    case 5: AudioActivate(); return 1;
    case 6: AudioDeactivate(); return 1;
    default: return message <= 6 ? 1 : 0;
  }
}

// ---- [SECTION] music ------------------------------------------------------------------------------
namespace {
constexpr u32 kPlaylistMax = 10;

// An id is meaningful only together with notGameSpecific, so the two travel as a pair into the
// playlist calls. The ids may be used once valid is set.
struct SongRefT {
  bool valid = false;
  u32 soundtrack = 0;
  u32 song = 0;
  u8 notGameSpecific = 0;
};

// The screen's soundtrack and song numbers as the playlist's ids; a song
// index past the soundtrack (or a soundtrack past the list) is no song.
SongRefT Song(s32 t, s32 s, bool songNeeded = true) {
  SongRefT r;
  // The screen's number is checked against the list before it is converted, so the conversion
  // never sees an index outside it.
  if (t < 0 || u32(t) >= PlaylistMgrGetSoundtrackNum()) return r;
  r.soundtrack = PlaylistMgrConvertSoundtrackID(t, &r.notGameSpecific);
  // Without a needed song the soundtrack alone decides validity, so a soundtrack with no songs can
  // still be named and counted.
  if (songNeeded) {
    if (s < 0 || u32(s) >= PlaylistMgrGetSongsInSoundtrackNum(r.soundtrack, r.notGameSpecific)) return r;
    // The conversion takes a pointer to the flag, so it gets a copy and the soundtrack's own flag
    // stays as it was. It also expects the screen's numbers t and s, not the converted soundtrack
    // id.
    u8 notGame = r.notGameSpecific;
    r.song = PlaylistMgrConvertSongID(t, s, &notGame);
  }
  r.valid = true;
  return r;
}

// The answer is the number of free places as text: with 3 songs chosen it is "7".
void AddRemaining(FenraMessage* out, u32 songs) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(kPlaylistMax) - int(songs));
  AddText(out, text);
}
}  // namespace

u8 MsgMusicSettings(u16 message, const FenraMessage& in, FenraMessage* out) {
  const s32 t = in.GetIntField(0), s = in.GetIntField(1);
  char text[256] = {};
  switch (message) {
    case 0:
      AddInt(out, 0);
      AddRemaining(out, PlaylistMgrGetCurrentPlaylistNumSongs(1));
      break;
    case 2: {
      const SongRefT r = Song(t, s);
      const u32 songs = PlaylistMgrGetCurrentPlaylistNumSongs(1);
      const u8 enabled = r.valid ? PlaylistMgrGetEnabled(r.soundtrack, r.song, r.notGameSpecific) : 0;
      // A full playlist refuses a further song but still lets a chosen one be switched off. With
      // 10 songs on, an eleventh answers "0" and changes nothing, while switching one of the ten
      // off answers "1".
      if (!r.valid || (songs >= kPlaylistMax && !enabled)) {
        AddText(out, "0");
        break;
      }
      PlaylistMgrSetEnabled(enabled ? 0 : 1, r.soundtrack, r.song, r.notGameSpecific);
      // The songs are counted again because the switch above has just changed their number.
      AddRemaining(out, PlaylistMgrGetCurrentPlaylistNumSongs(1));
      break;
    }
    case 3: {
      // An unknown soundtrack still answers three fields: -1, 0 and an empty name.
      const SongRefT r = Song(t, 0, false);
      if (r.valid) PlaylistMgrGetSoundtrackName(text, r.soundtrack, r.notGameSpecific);
      AddInt(out, r.valid ? int(r.soundtrack) : -1);
      AddInt(out, r.valid ? int(PlaylistMgrGetSongsInSoundtrackNum(r.soundtrack, r.notGameSpecific)) : 0);
      AddText(out, text);
      break;
    }
    case 4: {
      const SongRefT r = Song(t, s);
      if (!r.valid) {
        // A missing song answers blanks, which keeps the number of fields the same as for a real
        // one.
        AddText(out, " ");
        AddText(out, " ");
        break;
      }
      PlaylistMgrGetSongName(text, r.soundtrack, r.song, r.notGameSpecific);
      AddText(out, text);
      AddText(out, PlaylistMgrGetEnabled(r.soundtrack, r.song, r.notGameSpecific) ? "On" : "Off");
      break;
    }
    case 5: {
      const SongRefT r = Song(t, s);
      if (r.valid) PlaylistMgrJukeboxPlaySong(r.soundtrack, r.song, r.notGameSpecific);
      break;
    }
    case 6: PlaylistMgrJukeboxStopSong(); break;
    case 7:
      KivBrellEnable(0);
      PlaylistMgrJukeboxModeBegin();
      break;
    case 8:
      KivBrellEnable(1);
      // The jukebox ends before the music is asked whether it plays, and KivBrell is enabled again
      // before its popup is requested.
      PlaylistMgrJukeboxModeEnd();
      if (MusicIsPlaying()) MusicShowKivBrellPopup();
      break;
    case 9: {
      const SongRefT r = Song(t, s);
      if (!r.valid) {
        // One blank each for artist, song and album, in place of the three texts below.
        for (int i = 0; i < 3; ++i) AddText(out, " ");
        break;
      }
      PlaylistMgrGetArtistName(text, r.soundtrack, r.song, r.notGameSpecific);
      AddText(out, text);
      PlaylistMgrGetSongName(text, r.soundtrack, r.song, r.notGameSpecific);
      AddText(out, text);
      PlaylistMgrGetAlbumName(text, r.soundtrack, r.song, r.notGameSpecific);
      AddText(out, text);
      break;
    }
    case 10: AddInt(out, int(PlaylistMgrGetSoundtrackNum())); break;
    default: break;
  }
  // Messages without a case are reported as handled too, unlike in the other handlers here.
  return 1;
}

// ---- [SECTION] controller --------------------------------------------------------------------------
namespace {
constexpr s32 kMaxChannel = 4;      // pads 0-3 and the keyboard
constexpr s32 kConfigurations = 4;  // controller configurations 0-3
constexpr u32 kDevWheel = 8;
constexpr s32 kFixedLevelBase = 3;  // a fixed assist mode m answers m + 3
constexpr s32 kFreeChoice = 3;      // assist mode: each player's own level

constexpr char kSqlChannelRead[] = "select 'GFCC' into \x82 and 'BIVS' into \x82 and 'LHWC' into \x82 from 'NOCC' where 'NAHC' = \x82";
constexpr char kSqlTransmission[] = "select 'NART' into \x82 from 'SAEC' where 'DILP' = \x82";
constexpr char kSqlSetTransmission[] = "update 'SAEC' set 'NART' = \x82 where 'DILP' = \x82";

// The rumble state from before the screen opened. Message 4 saves it and message 5 puts it back.
u8 _bRumbleWasEnabled = 1;
// The player being edited in the front end, chosen by message 6; during a race the player holding
// the interface counts instead.
s32 _MsgControllerSettings_eFEPlayerId = 0;

// Gives -1 for a channel outside 0-4. Reads then fall back to zeros and writes are refused.
s32 Channel() {
  const s32 c = s32(VuiGetExclusiveChannel());
  return c >= 0 && c <= kMaxChannel ? c : -1;
}

s32 ControllerPlayer() {
  if (!RaceRuns()) return ValidPlayer(_MsgControllerSettings_eFEPlayerId) ? _MsgControllerSettings_eFEPlayerId : -1;
  return InterfacePlayer();
}

struct ChannelRowT {
  s32 config = 0;
  s32 vibration = 0;
  s32 wheel = 0;
};
// With no channel the query is skipped and the row keeps its zeros.
ChannelRowT ReadChannel(s32 channel) {
  ChannelRowT r;
  if (channel >= 0) QDbCompilePerformOp(nullptr, kSqlChannelRead, &r.config, &r.vibration, &r.wheel, channel);
  return r;
}
// A column name cannot be bound as a value, so it is printed into the statement; callers pass
// fixed four-letter names. The value and the channel are bound as usual.
void WriteChannel(const char* column, s32 value, s32 channel) {
  char sql[80];
  std::snprintf(sql, sizeof sql, "update 'NOCC' set '%s' = \x82 where 'NAHC' = \x82", column);
  QDbCompilePerformOp(nullptr, sql, value, channel);
}

// The new configuration reaches the input layer; in a race the player's
// channel is refreshed and an offered repair shows its new button.
void UpdateConfiguration(s32 channel, s32 config, s32 player) {
  EventUpdateControllerConfig(u32(channel), u32(config));
  if (!RaceRuns()) return;
  if (ValidPlayer(player)) InputMgrRefreshModeSingle(InputMgrGetChannelFromPlayer(player));
  const s32 local = GameGetNumPlayersLocal();
  // The loop covers the local players and not just the one who changed the setting, and passes
  // over those without a car or an offered repair.
  for (s32 p = 0; p < local && p < kPlayers; ++p) {
    Car_t* car = CarGetPlayerCar(p);
    if (!car || !RLPlayerInfo(car)->aFlags[RL_PI_REPAIR_OFFERED]) continue;
    // The button is looked up on the redrawn player's own channel.
    GaugesMgr_PressToRepair(p, _RLRepairButton(p), 1);
  }
}

// Answers 0-2 for a level the player may choose and mode + 3 for one that is fixed, so a fixed
// mode 1 answers 4. Outside a race, or without a valid player, the answer is 2.
s32 GetAssistLevel(s32 player) {
  if (!RaceRuns() || !ValidPlayer(player)) return 2;
  u8 line = 0, level = 0;
  GameManagerGetAssists(player, &line, &level);
  s32 mode = Read(kSqlRaceAssistMode);
  // The later check wins: a quick race replaces the race's own mode with the one its difficulty
  // gives, and lightning replaces both with free choice.
  if (Started(FG_QUICK_RACE)) {
    const s32 difficulty = Read(kSqlPlayerDifficulty);
    mode = difficulty == kCustomDifficulty ? kFreeChoice : Read(kSqlPresetLevel, difficulty);
  }
  if (Started(FG_LIGHTNING)) mode = kFreeChoice;
  if (mode != kFreeChoice) return mode + kFixedLevelBase;
  // Level 3 has the same driving assists as level 0 in GMGR_DrivingAssists, so it is shown as 0.
  return level <= 2 ? level : 0;
}

void SetAssistLevel(s32 player, s32 value) {
  s32 mode = Read(kSqlRaceAssistMode);
  // Follows the precedence of GetAssistLevel. The 2 merely has to differ from kFreeChoice, because
  // the mode is used here just to decide whether a change is allowed.
  if (Started(FG_QUICK_RACE)) mode = Read(kSqlPlayerDifficulty) == kCustomDifficulty ? kFreeChoice : 2;
  if (Started(FG_LIGHTNING)) mode = kFreeChoice;
  if (!RaceRuns() || mode != kFreeChoice || !GameAllowAssists() || !ValidPlayer(player)) return;
  u8 level = value >= 0 && value <= 2 ? u8(value) : 0;
  u8 line = 0, current = 0;
  // GameManagerSetAssists takes line and level together, so the present line flag is fetched first
  // and handed back unchanged; the old level is dropped.
  GameManagerGetAssists(player, &line, &current);
  GameManagerSetAssists(player, &line, &level);
  ApplyDrivingAssists(level, player);
}

// Properties 0, 1 and 4 belong to the channel, 2 and 3 to the player, so either half can be
// answered while the other has no valid owner.
s32 GetControllerProperty(s32 property) {
  const s32 channel = Channel();
  const ChannelRowT row = ReadChannel(channel);
  const s32 player = ControllerPlayer();
  switch (property) {
    case 0: return row.config;
    case 1: return row.vibration;
    case 2: return GetAssistLevel(player);
    case 3: return ValidPlayer(player) && Read(kSqlTransmission, player) == 1 ? 1 : 0;
    case 4: return row.wheel;
    default: return 0;
  }
}

void SetControllerProperty(s32 property, s32 value) {
  const s32 channel = Channel();
  const s32 player = ControllerPlayer();
  switch (property) {
    case 0:
      // The range is checked before the write, so a bad configuration reaches neither the database
      // nor the input layer.
      if (channel < 0 || value < 0 || value >= kConfigurations) return;
      WriteChannel("GFCC", value, channel);
      UpdateConfiguration(channel, value, player);
      return;
    case 1:
      if (channel < 0) return;
      WriteChannel("BIVS", value, channel);
      // Switching vibration on gives a short rumble as a sample; another value stops one that is
      // still running.
      if (value == 1)
        RumbleStartLarge(channel, 180, 15);
      else
        RumbleStop(channel);
      RumbleEnableByChannel(channel, u8(value != 0));
      return;
    case 2: SetAssistLevel(player, value); return;
    case 3: {
      if (!ValidPlayer(player)) return;
      const s32 manual = value == 1 ? 1 : 0;
      QDbCompilePerformOp(nullptr, kSqlSetTransmission, manual, player);
      // The database alone would not reach a car already on the track, so its setup is changed as
      // well.
      if (RaceRuns()) {
        Car_t* car = CarGetPlayerCar(player);
        if (car && car->pInfo) car->pInfo->setup.iTransmission = manual;
      }
      return;
    }
    case 4:
      if (channel < 0) return;
      WriteChannel("LHWC", value, channel);
      // The wheel flag has changed but the configuration has not, so the stored configuration is
      // read back and sent again to refresh the input layer and the repair button.
      UpdateConfiguration(channel, ReadChannel(channel).config, player);
      return;
    default: return;
  }
}
}  // namespace

u8 MsgControllerSettings(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: AddInt(out, GetControllerProperty(in.GetIntField(0))); return 1;
    case 1: SetControllerProperty(in.GetIntField(0), in.GetIntField(1)); return 1;
    case 2: AddInt(out, 0); return 1;
    case 3: AddInt(out, 2); return 1;
    case 4:
      // The old state is saved before rumble is switched on, which the sample for property 1
      // needs; the reverse order would lose it.
      _bRumbleWasEnabled = RumbleIsEnabled();
      RumbleEnable(1);
      _MsgControllerSettings_eFEPlayerId = 0;
      return 1;
    case 5: {
      const u32 channel = VuiGetExclusiveChannel();
      // A sample rumble may still be running when the screen closes, so it is stopped before the
      // old state returns.
      if (channel < 255) RumbleStop(s32(channel));
      RumbleEnable(_bRumbleWasEnabled);
      return 1;
    }
    case 6: {
      const s32 player = in.GetIntField(0);
      // A bad id is ignored and the earlier player stays selected.
      if (ValidPlayer(player)) _MsgControllerSettings_eFEPlayerId = player;
      return 1;
    }
    case 7:
      if (out) out->AddBool(RaceRuns() ? 1 : 0);
      return 1;
    default: return 0;
  }
}

// ---- [SECTION] display ------------------------------------------------------------------------------
namespace {
// Translates the screen's camera number into a camera type, and back when reading. The loop and
// the range check both use the literal 4, so they must change along with the table.
constexpr s32 kValidCameras[] = {0, 1, 2, 3};

s32 ReadDisplay(const char* column, s32 player) {
  char sql[80];
  std::snprintf(sql, sizeof sql, "select '%s' into \x82 from 'SIDC' where 'DILP' = \x82", column);
  return Read(sql, player);
}
void WriteDisplay(const char* column, s32 value, s32 player) {
  char sql[80];
  std::snprintf(sql, sizeof sql, "update 'SIDC' set '%s' = \x82 where 'DILP' = \x82", column);
  QDbCompilePerformOp(nullptr, sql, value, player);
}

bool PitCameraShows() { return PitCameraPitInProgress() != 0; }

// The player's camera type: in a race the one on screen (before the pit
// camera took over), in the front end the stored one.
s32 CameraType(s32 player) {
  if (!RaceRuns()) return ReadDisplay("MACS", player);
  if (PitCameraShows()) return PitCameraGetPrePitCameraType(player);
  return CamGameGetType(VptManagerGetVptFromPlayerId(player));
}

s32 GetDisplayProperty(s32 property, s32 player) {
  switch (property) {
    case 0: {
      const f32 scale = CamGetFovScale() * 100.0f;
      // The self-comparison is false for NaN, and the bound keeps the value inside the s32 range,
      // since converting a float beyond it is undefined. A scale of 1.25 is shown as 125.
      return scale == scale && std::fabs(scale) < 2.0e9f ? s32(scale) : 0;
    }
    case 1: return ReadDisplay("RDLS", player);
    case 2: return ReadDisplay("PAMG", player);
    case 3: {
      const s32 type = CameraType(player);
      for (s32 i = 0; i < 4; ++i)
        if (kValidCameras[i] == type) return i;
      return 0;
    }
    case 4: return GameIsCameraShakeEnabled(s8(player));
    case 5: return ReadDisplay("MVRS", player);
    case 6: {
      u8 line = 0, level = 0;
      GameManagerGetAssists(player, &line, &level);
      return line;
    }
    default: return 0;
  }
}

// Stores the value first and then, where the option acts at once, passes it to the running game.
// Property 6 goes through the game manager instead of 'SIDC'.
void SetDisplayProperty(s32 property, s32 value, s32 player) {
  switch (property) {
    case 0:
      WriteDisplay("VOFS", value, player);
      // The screen works in percent, so 125 becomes a scale of 1.25.
      CamSetFovScale(f32(value) * 0.01f);
      break;
    case 1: WriteDisplay("RDLS", value, player); break;
    case 2:
      WriteDisplay("PAMG", value, player);
      if (RaceRuns()) GaugesMgr_ToggleMap(player, value);
      break;
    case 3: {
      if (value < 0 || value >= 4) break;
      const s32 type = kValidCameras[value];
      WriteDisplay("MACS", type, player);
      if (!RaceRuns()) break;
      if (!PitCameraShows()) {
        // The warp flag is raised for this one change and lowered straight after, so later camera
        // changes do not inherit it.
        CamChaseSetUserCamWarp(1);
        CamGameChangeType(VptManagerGetVptFromPlayerId(player), type);
        CamChaseSetUserCamWarp(0);
      } else {
        // While the pit camera is on, the choice is handed to it and the viewport is left alone.
        // CameraType likewise asks the pit camera during a stop.
        PitCamerSetPosPitPlayerCameraType(player, type);
      }
      break;
    }
    case 4:
      WriteDisplay("SCDS", value, player);
      GameSetCameraShakeEnabled(s8(player), u8(value != 0));
      break;
    case 5: WriteDisplay("MVRS", value, player); break;
    case 6: {
      u8 line = value != 0 ? 1 : 0, level = 0, current = 0;
      // The level is fetched so that it can be written back unchanged; just the line flag is
      // replaced.
      GameManagerGetAssists(player, &current, &level);
      GameManagerSetAssists(player, &line, &level);
      IBLRefreshShowStatusBasedOnDB();
      break;
    }
    default: break;
  }
  // Runs after the switch, so the gauges load the values just stored. It is skipped while the pit
  // camera shows.
  if (RaceRuns() && !PitCameraShows()) GaugesMgr_LoadSettings(player);
}
}  // namespace

u8 MsgDisplaySettings(u16 message, const FenraMessage& in, FenraMessage* out) {
  if (message > 1) return 0;
  const s32 player = InterfacePlayer();
  if (message == 0) {
    // With no player holding the interface a read answers 0 and a write is dropped, yet the
    // message still counts as handled.
    AddInt(out, player < 0 ? 0 : GetDisplayProperty(in.GetIntField(0), player));
    return 1;
  }
  if (player >= 0) SetDisplayProperty(in.GetIntField(0), in.GetIntField(1), player);
  return 1;
}
