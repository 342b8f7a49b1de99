// Music player: the playlist on the music stream in the front end, during
// loads and in races.
#pragma once
#include "game/audio/playlistmgr.h"
#include "platform/types.h"

// Starts music (playlist manager, settings); returns 1.
u32 MusicInit();
// Stops music; returns 1.
u32 MusicShutdown();
// The player's per-frame step; also run before every flow-module start so
// music keeps playing through long loads.
void MusicProcess();
// Lets the music play (1) or keeps it silent (0).
void MusicEnable(u8 on);
// 1 between MusicInit and MusicShutdown.
u8 MusicIsActive();
// Whether a song plays; pause and resume it (the missing-controller pause).
u8 MusicIsPlaying();
void MusicPause();
void MusicResume();
// Stops the song (the play order moves on); plays the current song.
void MusicStop();
void MusicPlay();
// The next and the previous song.
void MusicFastForward();
void MusicRewind();
void MusicFadeIn(s32 ms);
void MusicFadeOut(s32 ms);
// A loading screen starts and ends.
void MusicBeginLoad();
void MusicEndLoad();
// The loading screen's progress out of full (from the retrace while it draws).
void MusicOnLoadingScreen(s32 progress, s32 full);
// Music's part of a settings refresh, and the end of the cold boot's first
// start (music may begin).
void MusicRefreshSettings();
void MusicColdbootDone();
// The jukebox's playlists: one song, or none (music then does not play).
void MusicSetPlaylistToOneSong(u32 resource, u32 songId, u32 soundtrackId, u8 gameSpecific);
void MusicSetPlaylistToNoSongs();
// Shows the now-playing popup for the current song.
void MusicShowKivBrellPopup();

// For tests and tools: the player's state (0 before the first start, 1
// stopped, 2 paused, 3 playing, 5 fading out), the current song and its
// place in the play order.
s32 MusicGetState();
const PlaylistSong_t* MusicGetCurrentSong();
s32 MusicGetOrderIndex();
// For tests and tools: the game's answers the player asks for (flow groups
// running as bits, the race and interface groups' stages, the race-stage
// code, the loading flip, the UI runtime, the special-format type); null
// asks the game itself.
struct MusicWorld_t {
  u32 groups;
  s32 raceFlowStage;
  s32 interfaceStage;
  s32 raceStage;
  u8 flipOk;
  u8 uiStarted;
  s32 allStarType;
};
void MusicSetWorld(const MusicWorld_t* world);
// Whether a flow group runs, as the player sees it.
u8 MusicGroupRuns(s32 group);
// The playlist shuffle's draw, 0..n-1 from music's own random stream.
s32 MusicRand32(s32 n);
