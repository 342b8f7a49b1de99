// Music player: the playlist on the music stream in the front end, during
// loads and in races.
#pragma once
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
// Whether a song plays; pause and resume it (the missing-controller pause).
u8 MusicIsPlaying();
void MusicPause();
void MusicResume();
// Stops the song for a movie; starts music again after it.
void MusicStop();
void MusicPlay();
// A loading screen starts and ends.
void MusicBeginLoad();
void MusicEndLoad();
// The loading screen's progress out of full (from the retrace while it draws).
void MusicOnLoadingScreen(s32 progress, s32 full);
// Music's part of a settings refresh, and the end of the cold boot's first
// start (music may begin).
void MusicRefreshSettings();
void MusicColdbootDone();
// The now-playing popup's skip buttons: the next and the previous song.
void MusicFastForward();
void MusicRewind();
// Leaves jukebox mode with the database's music settings.
void PlaylistMgrJukeboxModeEnd();
