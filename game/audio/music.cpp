// Music player: the songs of the current playlist one after the other on the
// music stream, faded in and out by flow group, stage, load and race stage.
#include "game/audio/music.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Source/Common/maths/maths.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sound/snd.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/race/racestate.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"

namespace {

// Coldboot is zero, so the zero-filled player counts as not yet started and plays nothing.
enum : s32 { kStateColdboot = 0, kStateStopped = 1, kStatePaused = 2, kStatePlaying = 3, kStateFadingOut = 5 };

// The playlist and order arrays come from the playlist manager, while current is a copy that
// outlives a change of list. orderIndex is a position in order, whose entries index playlist.
struct MusicInfo_t {
  u32 currentResource;
  s32 state;
  s32 songCount;
  PlaylistSong_t* playlist;
  u32* order;
  PlaylistSong_t current;
  s32 orderIndex;
  u8 active;
  u8 enabled;
  u8 allowedInRace;
  u8 volume;
  // 0 turns music off altogether; MusicRefreshSettings keeps it within 0 to 99.
  u8 musicColumn;
  u8 loading;
  u8 initialised;
};
MusicInfo_t _Music_Info{};
// The loading screen reports from the retrace: its two flags, and whether
// music should play at all as the last frame found it.
std::atomic<u8> _Music_bLoadingScreen{0};
std::atomic<u8> _Music_bLoadNearEnd{0};
std::atomic<u8> _Music_bAtAll{0};
// Copy of the state for the retrace; SetState keeps the two equal, so state changes must go
// through it.
std::atomic<s32> _Music_iState{kStateColdboot};

// Set when MusicProcess moves to the next song, to start its retry loop in the same call.
u8 _Music_bStartedNewSong;
// Set while a fade-in queues its song: the stream's ramp, not a set level,
// brings it to the player's volume.
u8 _Music_bFadingIn;
// How far MusicStop moves through the play order: 1 normally, 0 while a refused song is being
// retried.
u32 _Music_uStopNextSongOffset = 1;
void* _Music_pRandom;

constexpr s32 kFadeMs = 250;
constexpr s32 kStartTries = 10;

// select 'VUMS' into :i8 and 'MOCS' into :i8 from 'DNSC'
constexpr char kSqlSettings[] = "\x91 'VUMS' \x97 \x80 \xB8 'MOCS' \x97 \x80 \x96 'DNSC'";

// The format attribute sits on a separate declaration because GCC does not accept it in this place
// on a definition.
void Trace(const char* call, const char* fmt = nullptr, ...) __attribute__((format(printf, 2, 3)));
void Trace(const char* call, const char* fmt, ...) {
  const NSndTraceFuncT trace = NSndGetTrace();
  // Without a listener nothing is formatted. Longer arguments are cut to 63 characters.
  if (!trace) return;
  char args[64] = "";
  if (fmt) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(args, sizeof args, fmt, ap);
    va_end(ap);
  }
  trace(call, args);
}

void SetState(s32 state) {
  _Music_Info.state = state;
  _Music_iState = state;
}

const MusicWorld_t* _Music_pWorld;  // tests and tools: the game's answers, else live

bool GroupRuns(int group) {
  // The range test keeps the shift within 32 bits. With groups at 5, group 2 runs and group 1 does
  // not.
  if (_Music_pWorld) return group >= 0 && group < 32 && (_Music_pWorld->groups >> group & 1u);
  return flowManager.IsInitialized() && flowManager.IsGroupStarted(group);
}
int Stage(int group) {
  if (_Music_pWorld) return group == FG_RACE ? _Music_pWorld->raceFlowStage : _Music_pWorld->interfaceStage;
  return flowManager.GetActiveStage(group);
}
s32 RaceStage() { return _Music_pWorld ? _Music_pWorld->raceStage : RSGetRaceStage(); }
bool FlipOk() { return _Music_pWorld ? _Music_pWorld->flipOk != 0 : LoadingFlipOk() != 0; }
bool UiStarted() { return _Music_pWorld ? _Music_pWorld->uiStarted != 0 : VuiIsStarted() != 0; }
s32 AllStarType() { return _Music_pWorld ? _Music_pWorld->allStarType : AllStarGetCurRaceAllStarType(); }

// Goes through the play order: with an order of 2, 0, 1 and orderIndex 0, playlist entry 2 is
// copied. An index out of range restarts at 0, while a bad order entry leaves the current song
// unchanged.
void CopySong() {
  MusicInfo_t& m = _Music_Info;
  if (!m.playlist || !m.order || m.songCount <= 0) return;
  if (m.orderIndex < 0 || m.orderIndex >= m.songCount) m.orderIndex = 0;
  const u32 at = m.order[m.orderIndex];
  if (at >= PLAYLIST_MAX_SONGS) return;
  m.current = m.playlist[at];
  m.currentResource = m.current.resource;
}

// The first position of the play order holding the main-menu song (0 when
// none does).
s32 FirstMainMenuPosition() {
  const MusicInfo_t& m = _Music_Info;
  for (s32 i = 0; m.playlist && m.order && i < m.songCount; ++i)
    if (m.order[i] < PLAYLIST_MAX_SONGS && m.playlist[m.order[i]].resource == 0) return i;
  return 0;
}

bool _MusicShouldBePlayingAtAll() {
  const MusicInfo_t& m = _Music_Info;
  return SndIsActive() && SndEnabled() && m.active && m.enabled && m.musicColumn != 0 &&
         m.state != kStateColdboot && m.songCount >= 1 && m.initialised && UiStarted();
}

// Answers for this moment, by race or interface stage. Cases that return MusicIsPlaying keep
// things as they are: a running song goes on, and silence stays silent.
bool _MusicShouldBePlayingRightNow() {
  const MusicInfo_t& m = _Music_Info;
  if (!_MusicShouldBePlayingAtAll()) return false;
  const bool screen = _Music_bLoadingScreen != 0;
  const bool nearEnd = _Music_bLoadNearEnd != 0;
  // During a load the interface stage decides, even if the race group already runs.
  if (!m.loading && GroupRuns(FG_RACE)) {
    if (GroupRuns(FG_SIMULATION)) return true;
    const int stage = Stage(FG_RACE);
    if (stage == 17 || stage == 19) return false;
    switch (RaceStage()) {
      case -1: return MusicIsPlaying() != 0;
      case 15:
      case 16: return false;
      default: return m.allowedInRace != 0;
    }
  }
  switch (Stage(FG_INTERFACE)) {
    case 5: return FlipOk();
    case 4:
    case 15:
    case 16:
      // Once the loading screen shows, music waits until the load is nearly done and the screen
      // may flip. Before that, a running song goes on.
      if (!m.loading || !screen) return MusicIsPlaying() != 0;
      return nearEnd && FlipOk();
    case 8:
      if (!m.allowedInRace) return false;
      if (!m.loading || !screen) return MusicIsPlaying() != 0;
      return nearEnd && FlipOk();
    // Unlike stage 8, this one may start a song before the loading screen shows and does not wait
    // for the flip.
    case 9:
      if (!m.allowedInRace) return false;
      if (!m.loading || !screen) return true;
      return nearEnd;
    case 10: return GroupRuns(FG_SPEED_ZONE) || GroupRuns(FG_LIGHTNING);
    default: return true;
  }
}

// Mode tables keep their songs 18 resources on; the prologue has its own.
u32 AdjustedResource(u32 resource) {
  // Resource 3 of a mode table becomes 21.
  if (!PlaylistMgrIsModeSpecific()) return resource;
  return GroupRuns(FG_PROLOGUE) ? 27u : resource + 18u;
}

// Physical stream 0 is free or music's own: a preview or a streamed effect
// holding it is never purged by a song.
bool StreamFree() {
  return NSndStreamEnabled(NSND_STREAM_MUSIC) || NSndStreamGetNumQueued(NSND_STREAM_MUSIC) > 0;
}

// Jukebox mode overrides the stage rules but not the conditions for playing at all.
bool MayStart() { return _MusicShouldBePlayingAtAll() && (_MusicShouldBePlayingRightNow() || PlaylistMgrIsJukeboxMode()); }

void Queue() {
  if (!MayStart() || !StreamFree()) return;
  NSndStreamQueueFile(NSND_STREAM_MUSIC, s32(AdjustedResource(_Music_Info.currentResource)), 0);
  if (!_Music_bFadingIn) NSndStreamSetVol(NSND_STREAM_MUSIC, _Music_Info.volume);
}

bool PopupEnabled() { return KivBrellIsEnabled() && !PlaylistMgrIsModeSpecific(); }

s32 Column(s32 value) { return value < 0 ? 0 : value > 99 ? 99 : value; }

}  // namespace

u32 MusicInit() {
  Trace("MusicInit");
  MusicInfo_t& m = _Music_Info;
  // Starting twice first releases the old playlist manager state and random stream.
  if (m.active) MusicShutdown();
  m.current = PlaylistSong_t{};
  // Without this flag MusicIsPlaying would answer yes for the empty song, and the refresh below
  // would take it for one in progress.
  m.current.gameSpecific = 1;
  m.enabled = 1;
  _Music_bLoadingScreen = 0;
  m.active = 1;
  m.volume = 0;
  m.musicColumn = 0;
  SetState(kStateStopped);
  m.loading = 0;
  _Music_bLoadNearEnd = 0;
  m.initialised = 1;
  m.orderIndex = 0;
  // Music draws its own stream, so the shuffle never moves the race's.
  if (!_Music_pRandom) _Music_pRandom = MathNewRandomStream(MATH_RAND_FASTLINEAR, MathGetRandomSeed());
  // Comes after the random stream, without which MusicRand32 answers 0, and before the refresh,
  // which takes the playlist, order and song count from the manager.
  PlaylistMgrInit();
  MusicRefreshSettings();
  return 1;
}

u32 MusicShutdown() {
  Trace("MusicShutdown");
  MusicInfo_t& m = _Music_Info;
  PlaylistMgrShutdown();
  m.playlist = nullptr;
  m.order = nullptr;
  m.songCount = 0;
  m.active = 0;
  // Makes MusicOnLoadingScreen return at once, as no further frame may update this answer.
  _Music_bAtAll = 0;
  if (_Music_pRandom) MathDelRandomStream(_Music_pRandom);
  _Music_pRandom = nullptr;
  return 1;
}

void MusicColdbootDone() {
  Trace("MusicColdbootDone");
  SetState(kStateStopped);
}

void MusicEnable(u8 on) {
  Trace("MusicEnable", "%d", on ? 1 : 0);
  _Music_Info.enabled = on;
}

u8 MusicIsActive() { return _Music_Info.active; }

// A song that is not game-specific does not use the music stream, so it counts as playing for as
// long as the player is active. For the others the stream's queue decides.
u8 MusicIsPlaying() {
  const MusicInfo_t& m = _Music_Info;
  if (!m.active) return 0;
  if (!m.current.gameSpecific) return 1;
  return NSndStreamGetNumQueued(NSND_STREAM_MUSIC) > 0 ? 1 : 0;
}

// The per-frame step: it starts fades when the wanted and actual playing differ, moves on when a
// song has ended, and finishes fade-outs.
void MusicProcess() {
  Trace("MusicProcess");
  MusicInfo_t& m = _Music_Info;
  const bool atAll = _MusicShouldBePlayingAtAll();
  _Music_bAtAll = atAll ? 1 : 0;
  // With music off altogether, no fade, stop or song change is started below.
  if (!atAll) return;
  const bool now = _MusicShouldBePlayingRightNow();
  const bool playing = MusicIsPlaying() != 0;
  if (!now && playing && m.state != kStateFadingOut && !PlaylistMgrIsJukeboxMode())
    MusicFadeOut(kFadeMs);
  else if (now && !playing && m.state != kStatePlaying && NSndStreamEnabled(NSND_STREAM_MUSIC))
    MusicFadeIn(kFadeMs);

  // State playing with an empty queue means the song ended or its request was refused. MusicStop
  // moves to the next song and MusicPlay queues it.
  if (m.state == kStatePlaying && !MusicIsPlaying() && StreamFree()) {
    MusicStop();
    MusicPlay();
    _Music_bStartedNewSong = 1;
  } else if (m.state == kStateFadingOut && m.current.gameSpecific && NSndStreamGetVol(NSND_STREAM_MUSIC) == 0) {
    // The fade has reached silence. Stopping also moves on, so the next fade-in brings the
    // following song.
    MusicStop();
  }

  if (_Music_bStartedNewSong) {
    // A song whose request was not taken is tried again in place; after ten
    // tries the player waits in state 3 and moves on in a later frame.
    _Music_uStopNextSongOffset = 0;
    // With the offset at 0, MusicStop returns to the stopped state without leaving the song.
    for (s32 i = 0; i < kStartTries && !MusicIsPlaying() && StreamFree(); ++i) {
      MusicStop();
      MusicPlay();
    }
    _Music_bStartedNewSong = 0;
    // Must go back to 1, or later stops would repeat the same song.
    _Music_uStopNextSongOffset = 1;
  }
}

// The state becomes playing even if Queue could not place the request; MusicProcess notices the
// empty queue and tries again.
void MusicPlay() {
  Trace("MusicPlay");
  MusicInfo_t& m = _Music_Info;
  if (!MayStart()) return;
  // This stop also moves through the order, so playing from a paused or playing state starts the
  // next song.
  if (m.state != kStateStopped) MusicStop();
  if (m.current.gameSpecific) Queue();
  SetState(kStatePlaying);
  MusicShowKivBrellPopup();
}

// Stopping also chooses the next song, so two stops in a row skip one. With 5 songs and orderIndex
// 4, the next is (4 + 1) % 5 = 0.
void MusicStop() {
  Trace("MusicStop");
  MusicInfo_t& m = _Music_Info;
  if (m.state == kStateColdboot) return;
  if (m.current.gameSpecific && MusicIsPlaying()) NSndStreamPurge(NSND_STREAM_MUSIC);
  if (m.songCount > 0) {
    m.orderIndex = s32((u32(m.orderIndex) + _Music_uStopNextSongOffset) % u32(m.songCount));
    CopySong();
  }
  SetState(kStateStopped);
  if (PopupEnabled()) KivBrellHide();
}

void MusicFadeIn(s32 ms) {
  Trace("MusicFadeIn", "%d", int(ms));
  MusicInfo_t& m = _Music_Info;
  if (!_MusicShouldBePlayingRightNow() || MusicIsPlaying()) return;
  // The ramp is set up before MusicPlay queues the song, and the flag keeps Queue from setting the
  // volume over it.
  if (m.current.gameSpecific) NSndStreamFadeIn(NSND_STREAM_MUSIC, ms, m.volume);
  _Music_bFadingIn = m.current.gameSpecific;
  MusicPlay();
  _Music_bFadingIn = 0;
}

// Only begins the ramp; MusicProcess stops the song once the stream's volume reaches 0.
void MusicFadeOut(s32 ms) {
  Trace("MusicFadeOut", "%d", int(ms));
  MusicInfo_t& m = _Music_Info;
  if (!MusicIsPlaying()) return;
  if (m.current.gameSpecific) NSndStreamFadeOut(NSND_STREAM_MUSIC, ms);
  SetState(kStateFadingOut);
  if (PopupEnabled()) KivBrellHide();
}

void MusicPause() {
  Trace("MusicPause");
  MusicInfo_t& m = _Music_Info;
  // Only a playing song pauses: a paused stop would restart as the next song.
  if (!_MusicShouldBePlayingAtAll() || m.state != kStatePlaying) return;
  if (m.current.gameSpecific) NSndStreamPause(NSND_STREAM_MUSIC);
  SetState(kStatePaused);
}

void MusicResume() {
  Trace("MusicResume");
  MusicInfo_t& m = _Music_Info;
  if (!_MusicShouldBePlayingAtAll() || m.state != kStatePaused) return;
  if (m.current.gameSpecific) NSndStreamResume(NSND_STREAM_MUSIC);
  SetState(kStatePlaying);
}

void MusicFastForward() {
  Trace("MusicFastForward");
  // The stop has already selected the next song, so playing is all that remains.
  MusicStop();
  if (_Music_Info.songCount > 0) MusicPlay();
}

void MusicRewind() {
  Trace("MusicRewind");
  MusicInfo_t& m = _Music_Info;
  MusicStop();
  // With no songs there is nothing to step back to.
  if (m.songCount <= 0) return;
  // MusicStop has moved one forward, so two back gives the previous song. From index 0 of 5 songs:
  // 1, then -1, then 4. A single song needs the addition twice, hence the loop.
  m.orderIndex -= 2;
  while (m.orderIndex < 0) m.orderIndex += m.songCount;
  CopySong();
  MusicPlay();
}

void MusicBeginLoad() {
  Trace("MusicBeginLoad");
  // Reports from an earlier load are dropped, so this one waits for its own loading screen.
  _Music_Info.loading = 1;
  _Music_bLoadingScreen = 0;
  _Music_bLoadNearEnd = 0;
}

void MusicEndLoad() {
  Trace("MusicEndLoad");
  _Music_Info.loading = 0;
  _Music_bLoadingScreen = 0;
  _Music_bLoadNearEnd = 0;
}

void MusicOnLoadingScreen(s32 progress, s32 full) {
  // From the retrace: only the flags and the last frame's answers are read.
  if (_Music_iState == kStateColdboot || !_Music_bAtAll) return;
  if (!_Music_bLoadingScreen.exchange(1)) Trace("MusicOnLoadingScreen", "showing");
  // With full at 100, this holds from 98 on. The exchange traces the step once per load.
  if (progress > full - 3 && !_Music_bLoadNearEnd.exchange(1)) Trace("MusicOnLoadingScreen", "finishing");
}

void MusicRefreshSettings() {
  Trace("MusicRefreshSettings");
  MusicInfo_t& m = _Music_Info;
  if (!m.active) return;
  s8 vums = 0, mocs = 0;
  // A failed read may have filled one value, so both go back to 0, which turns music off.
  if (QDbCompilePerformOp(nullptr, kSqlSettings, &vums, &mocs) != QDB_ERROR_NONE) vums = mocs = 0;
  m.musicColumn = u8(Column(vums));
  const s32 allStar = AllStarType();
  if (GroupRuns(FG_SPEED_ZONE) && allStar != 6)
    m.allowedInRace = 1;
  else if (allStar == 5 || GroupRuns(FG_PROLOGUE))
    m.allowedInRace = 1;
  else
    m.allowedInRace = mocs == 2 ? 1 : 0;
  // Race and interface have separate volume settings, so this has to be read again when the race
  // group starts or ends.
  m.volume = u8(NSndGetVolume(GroupRuns(FG_RACE) ? NSND_SETTING_MUSIC_RACE : NSND_SETTING_MUSIC));

  if (MusicIsPlaying()) {
    // The new settings already count here, so a song they no longer allow is stopped at once.
    if (_MusicShouldBePlayingRightNow()) {
      SndAcquireLock();
      NSndStreamAutoVol(NSND_STREAM_MUSIC, kFadeMs, m.volume);
      SndReleaseLock();
    } else {
      MusicStop();
    }
  }
  // Asked again because the step above may have stopped the song. Its identity is saved before the
  // lists are replaced.
  const bool playing = MusicIsPlaying() != 0;
  const u32 soundtrack = m.current.soundtrackId, song = m.current.songId;
  const u8 gameSpecific = m.current.gameSpecific;

  m.playlist = PlaylistMgrGetCurrentPlaylist(1);
  m.order = PlaylistMgrGetCurrentPlayOrder(0);
  m.songCount = s32(PlaylistMgrGetCurrentPlaylistNumSongs(0));

  if (playing) {
    for (s32 i = 0; m.playlist && m.order && i < m.songCount; ++i) {
      const PlaylistSong_t& s = m.playlist[m.order[i]];
      // The song is also in the new list, so only its position is updated and it plays on without
      // a restart.
      if (s.soundtrackId == soundtrack && s.songId == song && s.gameSpecific == gameSpecific) {
        m.orderIndex = i;
        CopySong();
        return;
      }
    }
    MusicStop();
  }
  // Overrides the position MusicStop moved to.
  m.orderIndex = FirstMainMenuPosition();
  CopySong();
}

// Writes into the arrays obtained from the playlist manager, and does nothing to the stream. With
// one song, each stop wraps back to it, so it repeats.
void MusicSetPlaylistToOneSong(u32 resource, u32 songId, u32 soundtrackId, u8 gameSpecific) {
  MusicInfo_t& m = _Music_Info;
  m.orderIndex = 0;
  if (!m.playlist || !m.order) return;
  m.playlist[0] = PlaylistSong_t{};
  m.playlist[0].resource = resource;
  m.playlist[0].songId = songId;
  m.playlist[0].soundtrackId = soundtrackId;
  m.playlist[0].gameSpecific = gameSpecific;
  m.order[0] = 0;
  m.songCount = 1;
  CopySong();
}

// A song count of 0 is enough to stop new songs, since _MusicShouldBePlayingAtAll needs at least
// one. The current song's record stays.
void MusicSetPlaylistToNoSongs() {
  _Music_Info.orderIndex = 0;
  _Music_Info.songCount = 0;
}

void MusicShowKivBrellPopup() {
  const PlaylistSong_t& s = _Music_Info.current;
  if (!PopupEnabled()) return;
  char album[PLAYLIST_NAME_SIZE] = "", song[PLAYLIST_NAME_SIZE] = "", artist[PLAYLIST_NAME_SIZE] = "";
  // The name lookups take the reverse of gameSpecific.
  const u8 other = s.gameSpecific ? 0 : 1;
  PlaylistMgrGetAlbumName(album, s.soundtrackId, s.songId, other);
  PlaylistMgrGetSongName(song, s.soundtrackId, s.songId, other);
  PlaylistMgrGetArtistName(artist, s.soundtrackId, s.songId, other);
  KivBrellShow(album, song, artist);
}

// The pointer is kept, not the contents, so the object must live until it is replaced. Null goes
// back to the live answers.
void MusicSetWorld(const MusicWorld_t* world) { _Music_pWorld = world; }
u8 MusicGroupRuns(s32 group) { return GroupRuns(group) ? 1 : 0; }
s32 MusicGetState() { return _Music_Info.state; }
const PlaylistSong_t* MusicGetCurrentSong() { return &_Music_Info.current; }
s32 MusicGetOrderIndex() { return _Music_Info.orderIndex; }

s32 MusicRand32(s32 n) {
  if (!_Music_pRandom || n <= 0) return 0;
  // Gives 0 to n - 1: a draw of 0.5 with n = 5 gives 2. A draw just under 1 can round up to n, and
  // then 0 is returned.
  const s32 r = s32(MathGetRandom(_Music_pRandom) * float(n));
  return r < n ? r : 0;
}
