// Playlist manager: the soundtrack, song and playlist tables of the database
// turned into the songs the music player cycles through, the names the music
// screens show, and the jukebox.
#pragma once
#include "platform/types.h"

inline constexpr u32 PLAYLIST_MAX_SONGS = 20;
inline constexpr u32 PLAYLIST_NAME_SIZE = 32;

struct PlaylistSong_t {
  u32 resource;      // 'DIRM': the song's resource in nmusic.dat (0 is the main-menu song)
  u32 songId;        // 'DISM'
  u32 soundtrackId;  // 'IKSM'
  u8 gameSpecific;   // the playlist row's 'PSGM' is 1
  char soundtrackName[PLAYLIST_NAME_SIZE];
  char songName[PLAYLIST_NAME_SIZE];
  char artistName[PLAYLIST_NAME_SIZE];
};

void PlaylistMgrInit();
void PlaylistMgrShutdown();
// The records, the play order and the count; refresh nonzero rebuilds the
// playlist from the database first.
PlaylistSong_t* PlaylistMgrGetCurrentPlaylist(u8 refresh);
u32* PlaylistMgrGetCurrentPlayOrder(u8 refresh);
u32 PlaylistMgrGetCurrentPlaylistNumSongs(u8 refresh);
// Rows of the soundtrack table.
u32 PlaylistMgrGetSoundtrackNum();
// Names: nothing is written for a song that is not game-specific; "ERROR"
// when no row matches. out holds at least PLAYLIST_NAME_SIZE characters.
void PlaylistMgrGetSoundtrackName(char* out, u32 soundtrackId, u8 notGameSpecific);
void PlaylistMgrGetSongName(char* out, u32 soundtrackId, u32 songId, u8 notGameSpecific);
void PlaylistMgrGetArtistName(char* out, u32 soundtrackId, u32 songId, u8 notGameSpecific);
void PlaylistMgrGetAlbumName(char* out, u32 soundtrackId, u32 songId, u8 notGameSpecific);
u32 PlaylistMgrGetSongsInSoundtrackNum(u32 soundtrackId, u8 notGameSpecific);
u8 PlaylistMgrGetEnabled(u32 soundtrackId, u32 songId, u8 notGameSpecific);
void PlaylistMgrSetEnabled(u8 enable, u32 soundtrackId, u32 songId, u8 notGameSpecific);
u32 PlaylistMgrConvertSoundtrackID(s32 index, u8* notGameSpecific);
u32 PlaylistMgrConvertSongID(s32 soundtrackIndex, s32 songIndex, u8* notGameSpecific);
// Jukebox mode: one chosen song plays.
void PlaylistMgrJukeboxModeBegin();
void PlaylistMgrJukeboxModeEnd();
void PlaylistMgrJukeboxPlaySong(u32 soundtrackId, u32 songId, u8 notGameSpecific);
void PlaylistMgrJukeboxStopSong();
u8 PlaylistMgrIsJukeboxMode();
// A game mode's own three tables (soundtracks, songs, playlist) and back.
u8 PlaylistMgrIsModeSpecific();
void PlaylistMgrSetModeSpecific(const char* soundtracks, const char* songs, const char* playlist);
void PlaylistMgrResetTables();
