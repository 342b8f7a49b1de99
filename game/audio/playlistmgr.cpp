// Playlist manager: the soundtrack, song and playlist tables turned into the
// songs the music player cycles through in a random order; the names and
// enabled flags of the music screens; the jukebox.
#include "game/audio/playlistmgr.h"

#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/db/dbutil.h"
#include "game/flow/gsflow.h"

namespace {

struct PlaylistMgrDef_t {
  u32 numSongs;
  PlaylistSong_t* songs;
  u32* order;
  u8 jukebox;
  u8 modeSpecific;
  u32 jukeboxSoundtrack;
  u32 jukeboxSong;
  u8 jukeboxNotGameSpecific;
};
PlaylistMgrDef_t _PlaylistMgr_Def{0, nullptr, nullptr, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
u8 _PlaylistMgr_bInit;

// Soundtracks, songs, playlist: one id per 4 characters, replaced by a
// mode's own tables.
char _PlaylistMgr_Tables[13] = "KTSMNOSMALPM";

constexpr char kError[] = "ERROR";
// Room for any name column a read may fill; a wider column reads "ERROR".
constexpr u32 kNameScratch = 256;

const char* Table(u32 which, char (&out)[5]) {
  std::memcpy(out, _PlaylistMgr_Tables + 4 * which, 4);
  out[4] = 0;
  return out;
}
u32 TableRef(u32 which) {
  const char* t = _PlaylistMgr_Tables + 4 * which;
  return (u32(u8(t[0])) << 24) | (u32(u8(t[1])) << 16) | (u32(u8(t[2])) << 8) | u32(u8(t[3]));
}
enum : u32 { kSoundtracks = 0, kSongs = 1, kPlaylist = 2 };

// A statement over one of the three tables: %s in the text is its id.
struct Sql {
  char text[200];
  Sql(const char* fmt, u32 which) {
    char t[5];
    std::snprintf(text, sizeof text, fmt, Table(which, t));
  }
  operator const char*() const { return text; }
};

// select count(*) into :u32 from T
constexpr char kSqlCount[] = "\x91 \xAB(*) \x97 \x85 \x96 '%s'";
// declare :cursor cursor for select * from T
constexpr char kSqlRows[] = "\xA4 \x8A \xA7 \xA9 \x91 * \x96 '%s'";
// fetch next :cursor 'DISM' into :i32 and 'IKSM' into :i32 and 'PSGM' into :i32
constexpr char kSqlFetchRow[] = "\x93 next \x8A 'DISM' \x97 \x82 \xB8 'IKSM' \x97 \x82 \xB8 'PSGM' \x97 \x82";
// delete from T where 'IKSM' = :i32 and 'PSGM' = 0
constexpr char kSqlRemoveOthers[] = "\x95 \x96 '%s' \x94 'IKSM' = \x82 \xB8 'PSGM' = 0";
// select 'NKSM' into :string from T where 'IKSM' = :i32
constexpr char kSqlSoundtrackName[] = "\x91 'NKSM' \x97 \x88 \x96 '%s' \x94 'IKSM' = \x82";
// select 'DIRM' into :i32 from T where 'DISM' = :i32 and 'IKSM' = :i32
constexpr char kSqlResource[] = "\x91 'DIRM' \x97 \x82 \x96 '%s' \x94 'DISM' = \x82 \xB8 'IKSM' = \x82";
// fetch next :cursor 'DISM' into :i32 and 'IKSM' into :i32 and 'DIRM' into :i32 and 'NOSM' into :string and
// 'ITRA' into :string
constexpr char kSqlFetchSong[] =
    "\x93 next \x8A 'DISM' \x97 \x82 \xB8 'IKSM' \x97 \x82 \xB8 'DIRM' \x97 \x82 \xB8 'NOSM' \x97 \x88 \xB8 'ITRA' \x97 \x88";
// select count(*) into :u32 from T where 'IKSM' = :i32
constexpr char kSqlSongsIn[] = "\x91 \xAB(*) \x97 \x85 \x96 '%s' \x94 'IKSM' = \x82";
// select C into :string from T where 'IKSM' = :i32 and 'DISM' = :i32 (C: 'NOSM', 'ITRA', 'NTAM')
constexpr char kSqlSongText[] = "\x91 '%%s' \x97 \x88 \x96 '%s' \x94 'IKSM' = \x82 \xB8 'DISM' = \x82";
// select count(*) into :u32 from T where 'IKSM' = :i32 and 'DISM' = :i32 and 'PSGM' = :i32
constexpr char kSqlEnabled[] = "\x91 \xAB(*) \x97 \x85 \x96 '%s' \x94 'IKSM' = \x82 \xB8 'DISM' = \x82 \xB8 'PSGM' = \x82";
// insert into T set 'IKSM' = :i32 and 'DISM' = :i32 and 'PSGM' = :i32
constexpr char kSqlEnable[] = "\x92 \x97 '%s' \x9E 'IKSM' = \x82 \xB8 'DISM' = \x82 \xB8 'PSGM' = \x82";
// delete from T where 'IKSM' = :i32 and 'DISM' = :i32 and 'PSGM' = :i32
constexpr char kSqlDisable[] = "\x95 \x96 '%s' \x94 'IKSM' = \x82 \xB8 'DISM' = \x82 \xB8 'PSGM' = \x82";

u32 ColumnRef(const char* c) {
  return (u32(u8(c[0])) << 24) | (u32(u8(c[1])) << 16) | (u32(u8(c[2])) << 8) | u32(u8(c[3]));
}

// Whether a text column of the table fits the scratch a read fills (its
// width plus the end mark).
bool TextColumnFits(u32 which, const char* column) {
  QDbColDef_t defs[32];
  u32 n = 32;
  if (QDbTblColEnum(DB_VRDB, TableRef(which), defs, &n) != QDB_ERROR_NONE) return false;
  const u32 ref = ColumnRef(column);
  for (u32 i = 0; i < n && i < 32; ++i)
    if (defs[i].ref == ref) return defs[i].eType == QDB_COLTYPE_STRING && defs[i].size / 8 + 1 <= kNameScratch;
  return false;
}

void CopyName(char* out, const char* text) {
  const size_t n = strnlen(text, PLAYLIST_NAME_SIZE - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// A name of the song table, bounded to the 32-character field; "ERROR" when
// no row matches or the column cannot be read.
void ReadSongText(char* out, const char* column, u32 soundtrackId, u32 songId, bool fits) {
  char scratch[kNameScratch] = {};
  bool ok = false;
  if (fits) {
    char sql[220];
    std::snprintf(sql, sizeof sql, Sql(kSqlSongText, kSongs), column);
    ok = QDbCompilePerformOp(nullptr, sql, scratch, s32(soundtrackId), s32(songId)) == QDB_ERROR_NONE;
  }
  CopyName(out, ok ? scratch : kError);
}

bool ReadSoundtrackName(char* out, u32 soundtrackId, bool fits) {
  char scratch[kNameScratch] = {};
  const bool ok = fits &&
                  QDbCompilePerformOp(nullptr, Sql(kSqlSoundtrackName, kSoundtracks), scratch, s32(soundtrackId)) ==
                      QDB_ERROR_NONE;
  CopyName(out, ok ? scratch : kError);
  return ok;
}

bool ReadResource(u32 soundtrackId, u32 songId, u32* resource) {
  s32 r = 0;
  if (QDbCompilePerformOp(nullptr, Sql(kSqlResource, kSongs), &r, s32(songId), s32(soundtrackId)) != QDB_ERROR_NONE)
    return false;
  *resource = u32(r);
  return true;
}

void _PlaylistMgrRandomizePlayOrder() {
  PlaylistMgrDef_t& d = _PlaylistMgr_Def;
  for (u32 i = d.numSongs > 0 ? d.numSongs - 1 : 0; i >= 1; --i) {
    const u32 j = u32(MusicRand32(s32(i)));
    const u32 t = d.order[i];
    d.order[i] = d.order[j];
    d.order[j] = t;
  }
}

void _PlaylistMgrDBRefresh() {
  PlaylistMgrDef_t& d = _PlaylistMgr_Def;
  if (!d.songs || !d.order) return;
  struct Row {
    s32 song, soundtrack, kind;
  } rows[PLAYLIST_MAX_SONGS];
  u32 numRows = 0;
  {
    QDbExprCursor_t cursor{};
    QDbReturn_t ret{};
    const QDbErrorE e = QDbCompilePerformOp(&ret, Sql(kSqlRows, kPlaylist), &cursor);
    if (e == QDB_ERROR_NONE) {
      while (numRows < PLAYLIST_MAX_SONGS) {
        Row& r = rows[numRows];
        if (QDbCompilePerformOp(nullptr, kSqlFetchRow, &cursor, &r.song, &r.soundtrack, &r.kind) != QDB_ERROR_NONE)
          break;
        ++numRows;
      }
    }
    if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&cursor);
  }
  d.numSongs = 0;
  // The name columns' widths hold for the whole rebuild.
  const bool trackFits = TextColumnFits(kSoundtracks, "NKSM"), songFits = TextColumnFits(kSongs, "NOSM"),
             artistFits = TextColumnFits(kSongs, "ITRA");
  // The game's songs of the rows, found in one pass over the song table
  // (the first row of a song, as a lookup by song would find) rather than a
  // statement a song.
  struct Details {
    bool found;
    s32 resource;
    char song[PLAYLIST_NAME_SIZE], artist[PLAYLIST_NAME_SIZE];
  } details[PLAYLIST_MAX_SONGS] = {};
  const bool onePass = songFits && artistFits;
  if (onePass) {
    u32 wanted = 0;
    for (u32 i = 0; i < numRows; ++i) wanted += rows[i].kind == 1;
    QDbExprCursor_t cursor{};
    QDbReturn_t ret{};
    const QDbErrorE e = QDbCompilePerformOp(&ret, Sql(kSqlRows, kSongs), &cursor);
    if (e == QDB_ERROR_NONE) {
      char song[kNameScratch], artist[kNameScratch];
      s32 songId = 0, soundtrackId = 0, resource = 0;
      while (wanted > 0 && QDbCompilePerformOp(nullptr, kSqlFetchSong, &cursor, &songId, &soundtrackId, &resource,
                                               song, artist) == QDB_ERROR_NONE) {
        for (u32 i = 0; i < numRows; ++i) {
          Details& k = details[i];
          if (k.found || rows[i].kind != 1 || rows[i].song != songId || rows[i].soundtrack != soundtrackId) continue;
          k.found = true;
          k.resource = resource;
          CopyName(k.song, song);
          CopyName(k.artist, artist);
          --wanted;
        }
      }
    }
    if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&cursor);
  }
  for (u32 i = 0; i < numRows; ++i) {
    const Row& r = rows[i];
    if (r.kind == 0) {
      QDbCompilePerformOp(nullptr, Sql(kSqlRemoveOthers, kPlaylist), r.soundtrack);
      continue;
    }
    const u8 gameSpecific = r.kind == 1;
    // A repeated row would play its song twice in a round.
    bool seen = false;
    for (u32 k = 0; k < d.numSongs; ++k)
      seen |= d.songs[k].songId == u32(r.song) && d.songs[k].soundtrackId == u32(r.soundtrack) &&
              d.songs[k].gameSpecific == gameSpecific;
    if (seen) continue;
    PlaylistSong_t& s = d.songs[d.numSongs];
    std::memset(&s, 0, sizeof s);
    s.songId = u32(r.song);
    s.soundtrackId = u32(r.soundtrack);
    s.gameSpecific = gameSpecific;
    if (gameSpecific) {
      // A row without its song has no resource to play: it is left out.
      bool found;
      if (onePass) {
        found = details[i].found;
        s.resource = u32(details[i].resource);
        CopyName(s.songName, details[i].song);
        CopyName(s.artistName, details[i].artist);
      } else {
        found = ReadResource(s.soundtrackId, s.songId, &s.resource);
        ReadSongText(s.songName, "NOSM", s.soundtrackId, s.songId, songFits);
        ReadSongText(s.artistName, "ITRA", s.soundtrackId, s.songId, artistFits);
      }
      if (!found) {
        std::fprintf(stderr, "Playlist: song %d of soundtrack %d has no row; skipped\n", r.song, r.soundtrack);
        continue;
      }
      // Songs of one soundtrack share its name: read once a rebuild.
      s32 same = -1;
      for (u32 k = 0; k < d.numSongs && same < 0; ++k)
        if (d.songs[k].gameSpecific && d.songs[k].soundtrackId == s.soundtrackId) same = s32(k);
      if (same >= 0)
        std::memcpy(s.soundtrackName, d.songs[same].soundtrackName, PLAYLIST_NAME_SIZE);
      else
        ReadSoundtrackName(s.soundtrackName, s.soundtrackId, trackFits);
    }
    d.order[d.numSongs] = d.numSongs;
    ++d.numSongs;
  }
  _PlaylistMgrRandomizePlayOrder();
}


}  // namespace

void PlaylistMgrInit() {
  PlaylistMgrDef_t& d = _PlaylistMgr_Def;
  if (_PlaylistMgr_bInit) PlaylistMgrShutdown();
  _PlaylistMgr_bInit = 1;
  d.jukebox = 0;
  d.modeSpecific = 0;
  d.numSongs = 0;
  d.songs = static_cast<PlaylistSong_t*>(MemAllocMem(sizeof(PlaylistSong_t) * PLAYLIST_MAX_SONGS, 0, 0));
  d.order = static_cast<u32*>(MemAllocMem(sizeof(u32) * PLAYLIST_MAX_SONGS, 0, 0));
  if (d.songs) std::memset(d.songs, 0, sizeof(PlaylistSong_t) * PLAYLIST_MAX_SONGS);
  if (d.order) std::memset(d.order, 0, sizeof(u32) * PLAYLIST_MAX_SONGS);
  d.jukeboxSoundtrack = d.jukeboxSong = 0xFFFFFFFFu;
  d.jukeboxNotGameSpecific = 0;
}

void PlaylistMgrShutdown() {
  PlaylistMgrDef_t& d = _PlaylistMgr_Def;
  if (d.songs) MemFree(d.songs);
  if (d.order) MemFree(d.order);
  d.songs = nullptr;
  d.order = nullptr;
  d.numSongs = 0;
  _PlaylistMgr_bInit = 0;
}

PlaylistSong_t* PlaylistMgrGetCurrentPlaylist(u8 refresh) {
  if (refresh) _PlaylistMgrDBRefresh();
  return _PlaylistMgr_Def.songs;
}
u32* PlaylistMgrGetCurrentPlayOrder(u8 refresh) {
  if (refresh) _PlaylistMgrDBRefresh();
  return _PlaylistMgr_Def.order;
}
u32 PlaylistMgrGetCurrentPlaylistNumSongs(u8 refresh) {
  if (refresh) _PlaylistMgrDBRefresh();
  return _PlaylistMgr_Def.numSongs;
}

u32 PlaylistMgrGetSoundtrackNum() {
  u32 n = 0;
  if (QDbCompilePerformOp(nullptr, Sql(kSqlCount, kSoundtracks), &n) != QDB_ERROR_NONE) return 0;
  return n;
}

void PlaylistMgrGetSoundtrackName(char* out, u32 soundtrackId, u8 notGameSpecific) {
  if (notGameSpecific || !out) return;
  ReadSoundtrackName(out, soundtrackId, TextColumnFits(kSoundtracks, "NKSM"));
}
void PlaylistMgrGetSongName(char* out, u32 soundtrackId, u32 songId, u8 notGameSpecific) {
  if (notGameSpecific || !out) return;
  ReadSongText(out, "NOSM", soundtrackId, songId, TextColumnFits(kSongs, "NOSM"));
}
void PlaylistMgrGetArtistName(char* out, u32 soundtrackId, u32 songId, u8 notGameSpecific) {
  if (notGameSpecific || !out) return;
  ReadSongText(out, "ITRA", soundtrackId, songId, TextColumnFits(kSongs, "ITRA"));
}
void PlaylistMgrGetAlbumName(char* out, u32 soundtrackId, u32 songId, u8 notGameSpecific) {
  if (notGameSpecific || !out) return;
  ReadSongText(out, "NTAM", soundtrackId, songId, TextColumnFits(kSongs, "NTAM"));
}

u32 PlaylistMgrGetSongsInSoundtrackNum(u32 soundtrackId, u8 notGameSpecific) {
  if (notGameSpecific) return 0;
  u32 n = 0;
  if (QDbCompilePerformOp(nullptr, Sql(kSqlSongsIn, kSongs), &n, s32(soundtrackId)) != QDB_ERROR_NONE) return 0;
  return n;
}

u8 PlaylistMgrGetEnabled(u32 soundtrackId, u32 songId, u8 notGameSpecific) {
  u32 n = 0;
  const s32 kind = notGameSpecific ? 0 : 1;
  if (QDbCompilePerformOp(nullptr, Sql(kSqlEnabled, kPlaylist), &n, s32(soundtrackId), s32(songId), kind) !=
      QDB_ERROR_NONE)
    return 0;
  return n > 0 ? 1 : 0;
}

void PlaylistMgrSetEnabled(u8 enable, u32 soundtrackId, u32 songId, u8 notGameSpecific) {
  const s32 kind = notGameSpecific ? 0 : 1;
  const u8 enabled = PlaylistMgrGetEnabled(soundtrackId, songId, notGameSpecific);
  if (enable && !enabled)
    QDbCompilePerformOp(nullptr, Sql(kSqlEnable, kPlaylist), s32(soundtrackId), s32(songId), kind);
  else if (!enable && enabled)
    QDbCompilePerformOp(nullptr, Sql(kSqlDisable, kPlaylist), s32(soundtrackId), s32(songId), kind);
}

u32 PlaylistMgrConvertSoundtrackID(s32 index, u8* notGameSpecific) {
  const bool game = index >= 0 && u32(index) < PlaylistMgrGetSoundtrackNum();
  if (notGameSpecific) *notGameSpecific = game ? 0 : 1;
  return game ? u32(index) : 0;
}

u32 PlaylistMgrConvertSongID(s32 soundtrackIndex, s32 songIndex, u8* notGameSpecific) {
  u8 other = 1;
  PlaylistMgrConvertSoundtrackID(soundtrackIndex, &other);
  if (notGameSpecific) *notGameSpecific = other;
  return other ? 0 : u32(songIndex);
}

// ---- jukebox

void PlaylistMgrJukeboxModeBegin() {
  PlaylistMgrDef_t& d = _PlaylistMgr_Def;
  d.jukebox = 1;
  d.jukeboxSoundtrack = d.jukeboxSong = 0xFFFFFFFFu;
  d.jukeboxNotGameSpecific = 0;
  MusicStop();
  MusicSetPlaylistToNoSongs();
}

void PlaylistMgrJukeboxPlaySong(u32 soundtrackId, u32 songId, u8 notGameSpecific) {
  PlaylistMgrDef_t& d = _PlaylistMgr_Def;
  if (!d.jukebox) return;
  u32 resource = 0;
  // A song without its row has no resource: nothing to queue.
  if (!notGameSpecific && !ReadResource(soundtrackId, songId, &resource)) return;
  if (d.jukeboxSoundtrack == soundtrackId && d.jukeboxSong == songId && d.jukeboxNotGameSpecific == notGameSpecific)
    return;
  MusicStop();
  MusicSetPlaylistToOneSong(resource, songId, soundtrackId, notGameSpecific ? 0 : 1);
  MusicFadeIn(250);
  d.jukeboxSoundtrack = soundtrackId;
  d.jukeboxSong = songId;
  d.jukeboxNotGameSpecific = notGameSpecific;
}

void PlaylistMgrJukeboxStopSong() {
  PlaylistMgrDef_t& d = _PlaylistMgr_Def;
  MusicStop();
  MusicSetPlaylistToNoSongs();
  d.jukeboxSoundtrack = d.jukeboxSong = 0xFFFFFFFFu;
  d.jukeboxNotGameSpecific = 0;
}

void PlaylistMgrJukeboxModeEnd() {
  if (const NSndTraceFuncT trace = NSndGetTrace()) trace("PlaylistMgrJukeboxModeEnd", "");
  _PlaylistMgr_Def.jukebox = 0;
  MusicStop();
  MusicRefreshSettings();
  MusicFadeIn(500);
}

u8 PlaylistMgrIsJukeboxMode() { return _PlaylistMgr_Def.jukebox; }

// ---- mode-specific tables

u8 PlaylistMgrIsModeSpecific() { return MusicGroupRuns(FG_PROLOGUE) ? 1 : _PlaylistMgr_Def.modeSpecific; }

void PlaylistMgrSetModeSpecific(const char* soundtracks, const char* songs, const char* playlist) {
  const char* ids[3] = {soundtracks, songs, playlist};
  for (u32 i = 0; i < 3; ++i) {
    u32 c = 0;
    for (; ids[i] && c < 4 && ids[i][c]; ++c) _PlaylistMgr_Tables[4 * i + c] = ids[i][c];
    for (; c < 4; ++c) _PlaylistMgr_Tables[4 * i + c] = ' ';
  }
  _PlaylistMgrDBRefresh();
  _PlaylistMgr_Def.modeSpecific = 1;
}

void PlaylistMgrResetTables() {
  std::memcpy(_PlaylistMgr_Tables, "KTSMNOSMALPM", 12);
  _PlaylistMgrDBRefresh();
  _PlaylistMgr_Def.modeSpecific = 0;
}
