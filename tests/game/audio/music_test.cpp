// The music player, the playlist manager and the effects list over the sample
// disc's sound data, on the host voice engine in the virtual clock, with the
// settings and music tables in a database of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sound/snd.h"
#include "Source/Common/vector/vector.h"
#include "game/audio/music.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/flow/gsflow.h"
#include "platform/axsink.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/soundstage.h"
#include "game/audio/soundtrace.h"

namespace {

using soundtrace::g_trace;
using soundtrace::OnTrace;
using soundtrace::Traced;

// The tests play music and effects through the real layers, from the small tables below to the
// streams. The playlist manager turns the ALPM rows into a song list and a play order, the player
// walks that order, and the effects list queues on streams that can take the place of the player's
// song. Each test builds the whole engine afresh, changes a table row or a field of the shared
// world, and lets virtual time pass with RunMs. After a direct change to a table the list must be
// rebuilt, by MusicRefreshSettings or by asking for the song count with 1, before the change
// counts.
const char* const kSource = R"DB(
table DNSC 1
col LOVM int 8
col MOCS int 8
col VFSS int 8
col VOCS int 8
col VGNS int 8
col VUMS int 8
col NHCS int 32
col VPSF int 8
row 99 0 80 99 80 60 1 80
table KTSM 8
col IKSM int 32
col NKSM string 256
row 0 "First Soundtrack"
row 1 "Second Soundtrack"
table NOSM 40
col IKSM int 32
col DISM int 32
col NOSM string 512
col ITRA string 256
col NTAM string 256
col DIRM int 32
row 0 0 "Menu Song" "Artist A" "Album A" 0
row 0 1 "Second Song" "Artist B" "Album A" 1
row 1 0 "Third Song" "Artist C" "Album B" 2
row 1 1 "A Title Far Longer Than The Thirty-One Characters" "Artist D" "Album B" 3
table ALPM 64
col IKSM int 32
col DISM int 32
col PSGM int 32
row 0 0 1
row 0 1 1
row 1 0 1
table SSMM 4
col IKSM int 32
col NKSM string 256
row 0 "Mode Soundtrack"
table GSMM 8
col IKSM int 32
col DISM int 32
col NOSM string 256
col ITRA string 256
col NTAM string 256
col DIRM int 32
row 0 0 "Mode Song" "Artist M" "Album M" 0
table PSMM 8
col IKSM int 32
col DISM int 32
col PSGM int 32
row 0 0 1
)DB";

// The front end with its loading flip allowed and the UI runtime running.
constexpr MusicWorld_t kFrontEnd = {0, -1, 5, -1, 1, 1, 0};

class Music : public ::testing::Test {
 protected:
  // The database and engine come first, as the layers above read their settings from them. The
  // world is set before MusicInit so that the player starts with the front end's values, and the
  // trace is emptied and hooked up before NSndInit so that no line of an earlier test is counted.
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(soundstage::SoundEngineUp(kSource, &why)) << why;
    world = kFrontEnd;
    MusicSetWorld(&world);
    g_trace.clear();
    NSndSetTrace(OnTrace);
    NSndInitMinimal();
    ASSERT_EQ(SndEnabled(), 1);
    NSndInit();
    MusicInit();
    NSndFXInit();
  }
  // Takes the layers down from the top, the effects and the player before the stream layer they
  // play on, and memory after everything that was allocated from it. The world pointer must be
  // cleared because it points into this fixture, which is destroyed after each test.
  void TearDown() override {
    NSndFXShutdown();
    MusicShutdown();
    NSndShutdown();
    NSndShutdownMinimal();
    NSndSetTrace(nullptr);
    MusicSetWorld(nullptr);
    ResShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    TestFlowLeftoversDown();
    MemShutdown();
    PlatAudioStop();
    PlatReset();
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the test goes on and is
  // reported as failed.
  static void Exec(const std::string& sql) { ASSERT_EQ(QDbCompilePerformOp(nullptr, sql.c_str()), QDB_ERROR_NONE) << sql; }
  static void SetColumn(const char* column, s32 value) {
    Exec(std::string("\x9C 'DNSC' \x9E '") + column + "' = " + std::to_string(value));
  }
  static u32 PlaylistRows() {
    u32 n = 0;
    EXPECT_EQ(QDbCompilePerformOp(nullptr, "\x91 \xAB(*) \x97 \x85 \x96 'ALPM'", &n), QDB_ERROR_NONE);
    return n;
  }
  // Frames of the layer and the player for ms milliseconds of virtual time.
  void RunMs(u32 ms) {
    // The cast makes the product 64 bits wide before it is added to the clock. The time is checked
    // before each frame, so the last frame may run a little past the end, and 0 ms runs no frame
    // at all.
    const s64 end = OSGetTime() + s64(ms) * (OS_TIMER_CLOCK / 1000);
    while (OSGetTime() < end) {
      NSndProcess();
      MusicProcess();
      NSndFXUpdate();
      OSYieldThread();
    }
  }
  // The player holds a pointer to this, so a test changes the game's situation just by writing a
  // field.
  MusicWorld_t world{};
};

// ---- playlist manager

TEST_F(Music, RefreshTakesOnlyGameRowsOnceAndDropsTheOthers) {
  // A row of another kind (0) goes, with every such row of its soundtrack; a
  // repeated row and a row without its song are left out.
  Exec("\x92 \x97 'ALPM' \x9E 'IKSM' = 1 \xB8 'DISM' = 5 \xB8 'PSGM' = 0");
  Exec("\x92 \x97 'ALPM' \x9E 'IKSM' = 1 \xB8 'DISM' = 6 \xB8 'PSGM' = 0");
  // The source already has this row for soundtrack 0, song 1, so the list must show it once.
  Exec("\x92 \x97 'ALPM' \x9E 'IKSM' = 0 \xB8 'DISM' = 1 \xB8 'PSGM' = 1");
  Exec("\x92 \x97 'ALPM' \x9E 'IKSM' = 7 \xB8 'DISM' = 9 \xB8 'PSGM' = 1");
  Exec("\x92 \x97 'ALPM' \x9E 'IKSM' = 3 \xB8 'DISM' = 3 \xB8 'PSGM' = 2");
  EXPECT_EQ(PlaylistRows(), 8u);
  // The argument 1 rebuilds the list from the tables; the calls with 0 read the list as it is.
  const u32 n = PlaylistMgrGetCurrentPlaylistNumSongs(1);
  const PlaylistSong_t* songs = PlaylistMgrGetCurrentPlaylist(0);
  const u32* order = PlaylistMgrGetCurrentPlayOrder(0);
  // The three rows of the source and the five added make 8. The two of kind 0 are deleted, which
  // leaves 6 in the table; the repeated row and the one without a song are only passed over, which
  // leaves 4 in the list.
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(PlaylistRows(), 6u);  // the two rows of kind 0 are gone
  std::set<std::string> seen;
  std::set<u32> positions;
  for (u32 i = 0; i < n; ++i) {
    const PlaylistSong_t& s = songs[i];
    seen.insert(std::to_string(s.soundtrackId) + "/" + std::to_string(s.songId) + "/" + std::to_string(s.gameSpecific));
    // Gathered in a set so that a position given twice would show as a missing one: the play order
    // must hold each index of the list exactly once.
    positions.insert(order[i]);
    if (s.gameSpecific) {
      EXPECT_NE(std::string(s.songName), "ERROR");
      EXPECT_LT(std::strlen(s.songName), size_t(PLAYLIST_NAME_SIZE));
    } else {
      EXPECT_STREQ(s.songName, "");  // another kind's names are never read
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"0/0/1", "0/1/1", "1/0/1", "3/3/0"}));
  EXPECT_EQ(positions, (std::set<u32>{0, 1, 2, 3}));
}

TEST_F(Music, RefreshKeepsTwentyRowsAndBoundsNames) {
  Exec("\x95 \x96 'ALPM'");
  Exec("\x92 \x97 'ALPM' \x9E 'IKSM' = 1 \xB8 'DISM' = 1 \xB8 'PSGM' = 1");
  for (s32 i = 0; i < 30; ++i)
    Exec("\x92 \x97 'ALPM' \x9E 'IKSM' = 9 \xB8 'DISM' = " + std::to_string(i) + " \xB8 'PSGM' = 2");
  // The table now holds 1 + 30 rows, and the list stops at 20.
  ASSERT_EQ(PlaylistMgrGetCurrentPlaylistNumSongs(1), 20u);
  const PlaylistSong_t* songs = PlaylistMgrGetCurrentPlaylist(0);
  // The title is cut to 31 characters, which leaves room for the terminating zero.
  EXPECT_STREQ(songs[0].songName, "A Title Far Longer Than The Thi");
  EXPECT_EQ(songs[0].resource, 3u);
  EXPECT_STREQ(songs[0].soundtrackName, "Second Soundtrack");
  EXPECT_STREQ(songs[0].artistName, "Artist D");
}

TEST_F(Music, NamesCountsAndConversions) {
  char out[PLAYLIST_NAME_SIZE];
  PlaylistMgrGetSongName(out, 0, 1, 0);
  EXPECT_STREQ(out, "Second Song");
  PlaylistMgrGetAlbumName(out, 1, 0, 0);
  EXPECT_STREQ(out, "Album B");
  PlaylistMgrGetArtistName(out, 5, 5, 0);
  EXPECT_STREQ(out, "ERROR");
  PlaylistMgrGetSoundtrackName(out, 4, 0);
  EXPECT_STREQ(out, "ERROR");
  // Known text in the buffer tells "nothing written" from an empty name.
  std::strcpy(out, "kept");
  PlaylistMgrGetSongName(out, 0, 1, 1);  // not game-specific: nothing written
  EXPECT_STREQ(out, "kept");
  EXPECT_EQ(PlaylistMgrGetSoundtrackNum(), 2u);
  EXPECT_EQ(PlaylistMgrGetSongsInSoundtrackNum(1, 0), 2u);
  EXPECT_EQ(PlaylistMgrGetSongsInSoundtrackNum(1, 1), 0u);
  // Starts at a value the call never gives, so the 0 below must have been written.
  u8 other = 9;
  EXPECT_EQ(PlaylistMgrConvertSoundtrackID(1, &other), 1u);
  EXPECT_EQ(other, 0);
  // The game has two soundtracks, 0 and 1. Index 2 is past them, so it becomes number 0 of the
  // other kind (2 - 2) and the flag is set.
  EXPECT_EQ(PlaylistMgrConvertSoundtrackID(2, &other), 0u);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(PlaylistMgrConvertSongID(1, 3, &other), 3u);
  EXPECT_EQ(PlaylistMgrConvertSongID(2, 3, &other), 0u);
  EXPECT_EQ(other, 1);
}

TEST_F(Music, EnablingAddsOneRowAndDisablingRemovesIt) {
  EXPECT_EQ(PlaylistMgrGetEnabled(1, 1, 0), 0);
  PlaylistMgrSetEnabled(1, 1, 1, 0);
  PlaylistMgrSetEnabled(1, 1, 1, 0);
  // Three rows from the source and one new one: the second call finds the row there and adds
  // nothing.
  EXPECT_EQ(PlaylistRows(), 4u);
  EXPECT_EQ(PlaylistMgrGetEnabled(1, 1, 0), 1);
  EXPECT_EQ(PlaylistMgrGetEnabled(1, 1, 1), 0);  // a row of the other kind is another row
  PlaylistMgrSetEnabled(0, 1, 1, 0);
  PlaylistMgrSetEnabled(0, 1, 1, 0);
  EXPECT_EQ(PlaylistRows(), 3u);
}

TEST_F(Music, ModeTablesTakeTheirOwnSongsAndComeBack) {
  PlaylistMgrSetModeSpecific("SSMM", "GSMM", "PSMM");
  EXPECT_EQ(PlaylistMgrIsModeSpecific(), 1);
  // The count is read without asking for a rebuild, so the change of tables must itself have
  // brought in the new list.
  ASSERT_EQ(PlaylistMgrGetCurrentPlaylistNumSongs(0), 1u);
  EXPECT_STREQ(PlaylistMgrGetCurrentPlaylist(0)[0].songName, "Mode Song");
  EXPECT_EQ(PlaylistMgrGetSoundtrackNum(), 1u);
  PlaylistMgrResetTables();
  EXPECT_EQ(PlaylistMgrIsModeSpecific(), 0);
  EXPECT_EQ(PlaylistMgrGetCurrentPlaylistNumSongs(0), 3u);
  // No mode table is set at this point; the group bit alone decides the answer.
  world.groups = 1u << FG_PROLOGUE;  // the prologue's tables are always the mode's
  EXPECT_EQ(PlaylistMgrIsModeSpecific(), 1);
}

// ---- music player

TEST_F(Music, FrontEndFadesTheMainMenuSongInAndTheNextFollows) {
  EXPECT_EQ(MusicGetCurrentSong()->resource, 0u);  // the main-menu song comes first
  RunMs(50);
  EXPECT_EQ(MusicGetState(), 3);
  EXPECT_EQ(MusicIsPlaying(), 1);
  EXPECT_EQ(Traced("MusicFadeIn 250"), 1);
  EXPECT_GT(NSndStreamGetVol(NSND_STREAM_MUSIC), 0);
  // The sample disc's songs are short: the next one follows when it ends.
  const s32 first = MusicGetOrderIndex();
  // Waits at most 400 times 50 ms, 20 seconds of virtual time, so a song that never ends fails the
  // test instead of hanging it.
  for (int i = 0; i < 400 && MusicGetOrderIndex() == first; ++i) RunMs(50);
  // The playlist has three songs, and after the last one the order starts again at 0.
  EXPECT_EQ(MusicGetOrderIndex(), (first + 1) % 3);
  EXPECT_EQ(MusicGetState(), 3);
  EXPECT_EQ(MusicIsPlaying(), 1);
}

// The fade-in is a ramp: the song starts near silence and reaches the
// player's volume 250 ms later, rising on the way.
TEST_F(Music, TheFadeInRampsOverItsTime) {
  std::vector<s32> vols;
  // Twenty samples 20 ms apart cover 400 ms, enough for the whole fade and some steady time after
  // it.
  for (int i = 0; i < 20; ++i) {
    RunMs(20);
    vols.push_back(NSndStreamGetVol(NSND_STREAM_MUSIC));
  }
  ASSERT_EQ(Traced("MusicFadeIn 250"), 1);
  const s32 full = vols.back();
  ASSERT_GT(full, 0);
  size_t first = 0;
  while (first < vols.size() && vols[first] == 0) ++first;
  // 250 ms is 12.5 samples, so the full volume is due 13 samples after the first audible one. That
  // sample must still lie within the 20 taken.
  ASSERT_LT(first + 13, vols.size());
  // The first audible frame is a small part of the volume, then it rises
  // steadily and holds once there: not all at once.
  EXPECT_LT(vols[first], full / 4) << first;
  EXPECT_LT(vols[first + 5], full);
  for (size_t i = first + 1; i < vols.size(); ++i) EXPECT_GE(vols[i], vols[i - 1]) << i;
  EXPECT_EQ(vols[first + 13], full);
}

TEST_F(Music, ColumnZeroNeverPlaysJukeboxToo) {
  SetColumn("VUMS", 0);
  MusicRefreshSettings();
  RunMs(100);
  EXPECT_EQ(MusicIsPlaying(), 0);
  PlaylistMgrJukeboxModeBegin();
  PlaylistMgrJukeboxPlaySong(0, 1, 0);
  MusicPlay();
  RunMs(100);
  EXPECT_EQ(MusicIsPlaying(), 0);
  // Nothing may be queued either: a song playing at volume 0 would still hold the stream.
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_MUSIC), 0);
  PlaylistMgrJukeboxModeEnd();
}

TEST_F(Music, RaceStagesFollowTheCommentaryMode) {
  struct Case {
    s32 mocs;
    s32 raceStage;
    bool plays;
  } const cases[] = {
      {2, 3, true}, {0, 3, false}, {1, 3, false}, {2, 15, false}, {2, 16, false},
  };
  for (const Case& c : cases) {
    // Each case goes back to the front end and waits for music there, so that silence in the race
    // is a real stop and not left over from the case before.
    world = kFrontEnd;
    SetColumn("MOCS", c.mocs);
    MusicRefreshSettings();
    RunMs(300);
    ASSERT_EQ(MusicIsPlaying(), 1) << c.mocs;
    world.groups = 1u << FG_RACE;
    world.raceFlowStage = 3;
    world.raceStage = c.raceStage;
    MusicRefreshSettings();
    // Long enough for a song to fade out before the state is read.
    RunMs(600);
    EXPECT_EQ(MusicIsPlaying() == 1, c.plays) << c.mocs << " " << c.raceStage;
    EXPECT_EQ(MusicGetState(), c.plays ? 3 : 1) << c.mocs << " " << c.raceStage;
  }
  // The weekend and the transition to the race are silent whatever the mode.
  for (s32 stage : {17, 19}) {
    // The mode is still 2 from the last case and race stage 3 is the one that plays with it, so
    // only the flow stage can be what keeps the music off.
    world.raceFlowStage = stage;
    world.raceStage = 3;
    RunMs(600);
    EXPECT_EQ(MusicIsPlaying(), 0) << stage;
  }
}

// A main load with its loading screen: silent until the progress comes
// within three steps of the end (and the frame may flip).
TEST_F(Music, ALoadingScreenHoldsMusicUntilNearItsEnd) {
  world.interfaceStage = 4;
  MusicBeginLoad();
  RunMs(100);  // no screen reported: the state is kept (silent)
  EXPECT_EQ(MusicIsPlaying(), 0);
  // Only the lines of this load may be counted at the end.
  g_trace.clear();
  MusicOnLoadingScreen(10, 100);
  MusicOnLoadingScreen(20, 100);
  RunMs(100);
  EXPECT_EQ(MusicIsPlaying(), 0);
  MusicOnLoadingScreen(97, 100);  // not yet: 97 is not above 100 - 3
  RunMs(100);
  EXPECT_EQ(MusicIsPlaying(), 0);
  MusicOnLoadingScreen(98, 100);
  // A second report past the limit must not raise the finishing flag again.
  MusicOnLoadingScreen(99, 100);
  RunMs(100);
  EXPECT_EQ(MusicIsPlaying(), 1);
  std::vector<std::string> flags;  // each flag is raised once
  for (const std::string& t : g_trace)
    if (t.rfind("MusicOnLoadingScreen", 0) == 0) flags.push_back(t);
  EXPECT_EQ(flags, (std::vector<std::string>{"MusicOnLoadingScreen showing", "MusicOnLoadingScreen finishing"}));
  MusicEndLoad();
}

TEST_F(Music, TheRaceIntroKeepsTheState) {
  // With this mode race stage 3 is silent. If the intro were judged by the mode, the song would
  // stop in the first part; it must go on until a real stage is reached.
  SetColumn("MOCS", 0);
  MusicRefreshSettings();
  RunMs(300);
  ASSERT_EQ(MusicIsPlaying(), 1);
  world.groups = 1u << FG_RACE;
  world.raceFlowStage = 3;
  world.raceStage = -1;
  RunMs(600);
  EXPECT_EQ(MusicIsPlaying(), 1);  // playing goes on
  world.raceStage = 3;
  RunMs(600);
  ASSERT_EQ(MusicIsPlaying(), 0);
  world.raceStage = -1;
  RunMs(600);
  EXPECT_EQ(MusicIsPlaying(), 0);  // silent stays silent
}

TEST_F(Music, APreviewHoldsMusicOff) {
  // Queued before the first frame, so the player finds the stream taken before it has started any
  // song.
  NSndStreamQueueFile(NSND_STREAM_PREVIEW, 44, 0);
  RunMs(300);
  EXPECT_EQ(MusicGetState(), 1);
  EXPECT_EQ(MusicIsPlaying(), 0);
  NSndStreamPurge(NSND_STREAM_PREVIEW);
  RunMs(300);
  EXPECT_EQ(MusicIsPlaying(), 1);
}

// A preview taking the stream from a playing song keeps it: the player
// waits and plays on once the preview is purged.
TEST_F(Music, APreviewTakingTheStreamFromASongKeepsIt) {
  RunMs(100);
  ASSERT_EQ(MusicIsPlaying(), 1);
  NSndStreamQueueFile(NSND_STREAM_PREVIEW, 45, 0);
  RunMs(500);
  EXPECT_EQ(NSndStreamGetPreview(), 45);
  EXPECT_GE(NSndStreamGetNumQueued(NSND_STREAM_PREVIEW), 1);
  // The preview took the place of the queued song, so the player has to queue a song again once
  // the stream is free.
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_MUSIC), 0);
  NSndStreamPurge(NSND_STREAM_PREVIEW);
  RunMs(300);
  EXPECT_EQ(MusicIsPlaying(), 1);
  EXPECT_EQ(MusicGetState(), 3);
}

TEST_F(Music, RewindAndForwardWrapAroundThePlayOrder) {
  RunMs(50);
  const s32 count = s32(PlaylistMgrGetCurrentPlaylistNumSongs(0));
  ASSERT_EQ(count, 3);
  // The order gives for each play position an index into the song list, so the song at a position
  // is songs[order[position]].
  const u32* order = PlaylistMgrGetCurrentPlayOrder(0);
  const PlaylistSong_t* songs = PlaylistMgrGetCurrentPlaylist(0);
  while (MusicGetOrderIndex() != 0) MusicFastForward();
  // From position 0 a step back goes to the last position, 2, and the step forward below returns
  // to 0.
  MusicRewind();
  EXPECT_EQ(MusicGetOrderIndex(), count - 1);
  EXPECT_EQ(MusicGetCurrentSong()->songId, songs[order[count - 1]].songId);
  MusicFastForward();
  EXPECT_EQ(MusicGetOrderIndex(), 0);
  EXPECT_EQ(MusicGetState(), 3);
}

TEST_F(Music, WithNoSongsRewindAndForwardOnlyStop) {
  RunMs(50);
  MusicSetPlaylistToNoSongs();
  MusicRewind();
  // A second step back shows that the position is not counted down below 0 when there is nothing
  // to wrap round.
  MusicRewind();
  MusicFastForward();
  EXPECT_EQ(MusicGetOrderIndex(), 0);
  EXPECT_EQ(MusicGetState(), 1);
  RunMs(100);
  EXPECT_EQ(MusicIsPlaying(), 0);  // an empty playlist is silent
}

TEST_F(Music, AnEmptyPlaylistIsSilent) {
  Exec("\x95 \x96 'ALPM'");
  MusicRefreshSettings();
  RunMs(200);
  EXPECT_EQ(MusicIsPlaying(), 0);
  EXPECT_EQ(MusicGetState(), 1);
}

TEST_F(Music, ARefreshKeepsThePlayingSong) {
  RunMs(50);
  MusicFastForward();
  // The main-menu song, resource 0, is what the player falls back to. The song tested must be
  // another one, or keeping it could not be told from falling back. Only one of the three songs
  // has resource 0, so one more step is enough.
  if (MusicGetCurrentSong()->resource == 0) MusicFastForward();
  // A copy and not the pointer, since the refresh rebuilds the list the pointer leads into.
  const PlaylistSong_t playing = *MusicGetCurrentSong();
  ASSERT_NE(playing.resource, 0u);
  MusicRefreshSettings();
  EXPECT_EQ(MusicGetCurrentSong()->songId, playing.songId);
  EXPECT_EQ(MusicGetCurrentSong()->soundtrackId, playing.soundtrackId);
  EXPECT_EQ(MusicGetState(), 3);
  // Once the song leaves the playlist, the main-menu song is current again.
  Exec("\x95 \x96 'ALPM' \x94 'IKSM' = " + std::to_string(playing.soundtrackId) +
       " \xB8 'DISM' = " + std::to_string(playing.songId));
  MusicRefreshSettings();
  EXPECT_EQ(MusicGetCurrentSong()->resource, 0u);
}

TEST_F(Music, JukeboxPlaysOneSongIgnoresTheSameSongAndSkipsAMissingOne) {
  RunMs(50);
  PlaylistMgrJukeboxModeBegin();
  // No frame has run since, so entering the mode must stop the song at once.
  EXPECT_EQ(MusicIsPlaying(), 0);
  PlaylistMgrJukeboxPlaySong(0, 1, 0);
  EXPECT_EQ(MusicIsPlaying(), 1);
  EXPECT_EQ(MusicGetCurrentSong()->resource, 1u);
  const int fades = Traced("MusicFadeIn 250");
  PlaylistMgrJukeboxPlaySong(0, 1, 0);
  EXPECT_EQ(Traced("MusicFadeIn 250"), fades);  // neither restarted nor faded
  PlaylistMgrJukeboxPlaySong(7, 7, 0);          // no such row: nothing queued
  // A request that can't be met leaves the current song as it was.
  EXPECT_EQ(MusicGetCurrentSong()->resource, 1u);
  PlaylistMgrJukeboxStopSong();
  RunMs(100);
  EXPECT_EQ(MusicIsPlaying(), 0);
  PlaylistMgrJukeboxModeEnd();
  RunMs(100);
  EXPECT_EQ(PlaylistMgrIsJukeboxMode(), 0);
  EXPECT_EQ(MusicIsPlaying(), 1);
}

TEST_F(Music, PauseAndResumeTheSong) {
  RunMs(50);
  MusicPause();
  EXPECT_EQ(MusicGetState(), 2);
  // Frames go by to show that the player does not start the song again by itself.
  RunMs(100);
  EXPECT_EQ(MusicGetState(), 2);
  MusicResume();
  EXPECT_EQ(MusicGetState(), 3);
  EXPECT_EQ(MusicIsPlaying(), 1);
}

// ---- effects list

TEST_F(Music, SlotTwentyFourHeldRefusesEveryRequest) {
  ASSERT_NE(NSndLoadPatchBank(NSND_PATCHBANK_CRASH, 38), nullptr);
  s32 slots[NSND_FX_SLOTS];
  // With all slots free the starts fill the table from 0 up to the last slot, 24, so the next
  // start finds no place and returns -1.
  for (s32& s : slots) s = NSndFXLoopStart(18);
  EXPECT_EQ(slots[24], 24);
  EXPECT_EQ(NSndFXLoopStart(18), -1);
  NSndFXUpdate();
  for (s32 i = 0; i < 24; ++i) NSndFXLoopStop(i);
  // A stopped loop gives up its slot here, in the update, not in the stop call.
  NSndFXUpdate();
  EXPECT_EQ(NSndFXGetSlotState(0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(NSndFXGetLastInstance(), 24);
  // A new effect goes in the slot after the last one in use. That would be 25, outside the table,
  // so the start is refused although slots 0 to 23 are free. Once 24 is given up the last is -1
  // and the next start gets 0.
  EXPECT_EQ(NSndFXLoopStart(18), -1);
  EXPECT_EQ(NSndFXStreamStart(19), -1);
  NSndFXLoopStop(24);
  NSndFXUpdate();
  EXPECT_EQ(NSndFXGetLastInstance(), -1);
  EXPECT_EQ(NSndFXLoopStart(18), 0);
  // A failed start's -1 and slots and ids outside the table are ignored.
  NSndFXLoopStop(-1);
  NSndFXStreamStop(-1);
  NSndFXLoopStop(25);
  NSndFXStreamStop(1000);
  NSndFXPlayOneShot(-3);
  NSndFXPlayOneShot(30);
  // The loop in slot 0 is still the last one in use, so none of the calls above touched it.
  EXPECT_EQ(NSndFXGetLastInstance(), 0);
}

TEST_F(Music, CelebrationPlaysItsStartThenLoopsTheRest) {
  const s32 slot = NSndFXStreamStart(19);
  ASSERT_EQ(slot, 0);
  NSndFXUpdate();
  s32 resource = -1;
  EXPECT_EQ(NSndFXGetSlotState(slot, nullptr, &resource, nullptr), 2);
  EXPECT_EQ(resource, 49);
  std::vector<std::string> queued;
  // Further updates must not queue the looping part again each time, or the count below would be
  // above 2.
  for (int i = 0; i < 3; ++i) NSndFXUpdate();
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_FX), 2);  // 49, then 50 once
  RunMs(3000);
  EXPECT_GE(NSndStreamGetNumQueued(NSND_STREAM_FX), 1);  // 50 goes on
  NSndFXStreamStop(slot);
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_FX), 0);
}

TEST_F(Music, AThemeStopsTheSongAndItsStopPurgesOnlyWhileItOwnsTheStream) {
  RunMs(50);
  ASSERT_EQ(MusicIsPlaying(), 1);
  NSndFXStartThemeMusic();
  // The song stops within the start call; the theme itself is queued only by the next update.
  EXPECT_EQ(MusicGetState(), 1);
  NSndFXUpdate();
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_FX_MUSIC), 1);
  EXPECT_EQ(NSndFXGetThemeSlot(), 0);
  NSndFXStopThemeMusic();
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_FX_MUSIC), 0);
  EXPECT_EQ(NSndFXGetThemeSlot(), -1);
  // A preview took the stream: stopping the theme leaves the preview alone.
  NSndFXStartThemeMusic();
  NSndFXUpdate();
  NSndStreamQueueFile(NSND_STREAM_PREVIEW, 44, 0);
  NSndFXStopThemeMusic();
  // The stream now belongs to the preview, so a purge at this point would cut off a sound the
  // theme did not start.
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_PREVIEW), 1);
}

TEST_F(Music, AVictoryLaneSongPausesAndResumes) {
  const s32 slot = NSndFXStreamStart(20);
  NSndFXUpdate();
  s32 resource = -1;
  ASSERT_EQ(NSndFXGetSlotState(slot, nullptr, &resource, nullptr), 2);
  // The request stands for a group of songs, one of which is picked, so the test can check only
  // the range.
  EXPECT_GE(resource, 51);
  EXPECT_LE(resource, 58);
  PhysicalSoundStreamC* p = NSndStreamGetPhysical(0);
  ASSERT_NE(p, nullptr);
  NSndFXPause();
  EXPECT_EQ(p->m_iState, PhysicalSoundStreamC::kPaused);
  NSndFXUpdate();  // nothing while paused
  NSndFXResume();
  EXPECT_EQ(p->m_iState, PhysicalSoundStreamC::kPlaying);
  // Still the one entry: resuming plays on with the same song and queues no second one.
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_FX_MUSIC), 1);
}

TEST_F(Music, ShutdownStopsALoopBeforeFreeingItsSlot) {
  ASSERT_NE(NSndLoadPatchBank(NSND_PATCHBANK_CRASH, 38), nullptr);
  const s32 slot = NSndFXLoopStart(18);
  NSndFXUpdate();
  s32 voice = -1;
  ASSERT_EQ(NSndFXGetSlotState(slot, &voice, nullptr, nullptr), 2);
  ASSERT_GE(voice, 0);
  // The loop is still sounding, so the check after the shutdown can't pass just because it had
  // already ended.
  EXPECT_EQ(SndPatchOver(voice), 0);
  // The voice number is kept in the slot. If the slot were freed first, nothing could stop the
  // loop any more and it would sound on.
  NSndFXShutdown();
  EXPECT_NE(SndPatchOver(voice), 0);
  // TearDown shuts the effects list down once more, so it has to be up again.
  NSndFXInit();
}

TEST_F(Music, SeriesThemes) {
  const s32 themes[] = {28, 27, 26, 25, 29, 28, 28};
  // The seventh pass asks for series -1, which gets the same theme, 28, as series 0 and 5.
  for (s32 series = 0; series < 7; ++series) EXPECT_EQ(NSndFXGetSeriesTheme(series == 6 ? -1 : series), themes[series]);
}

}  // namespace
