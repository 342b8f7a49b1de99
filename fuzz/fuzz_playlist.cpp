// Fuzzes the playlist manager over random music tables: the input writes
// soundtrack, song and playlist rows (names up to 63 characters, songs that
// are missing, more than 20 playlist rows, repeated rows, any kind), switches
// between the default and the mode's tables, runs the jukebox and asks for
// names. After every rebuild at most 20 records stand, the play order is a
// permutation, every name ends inside its 32-character field, and every
// game-specific record's resource is the 'DIRM' of a song row.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "game/audio/music.h"
#include "game/db/dbutil.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace {

// KTSM, NOSM and ALPM are the default soundtrack, song and playlist tables; SSMM, GSMM and PSMM
// are the mode's, with the same columns. The playlist tables hold 96 rows, well over the 20
// records a playlist may have.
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
table KTSM 16
col IKSM int 32
col NKSM string 512
table NOSM 64
col IKSM int 32
col DISM int 32
col NOSM string 512
col ITRA string 512
col NTAM string 512
col DIRM int 32
table ALPM 96
col IKSM int 32
col DISM int 32
col PSGM int 32
table SSMM 16
col IKSM int 32
col NKSM string 512
table GSMM 64
col IKSM int 32
col DISM int 32
col NOSM string 512
col ITRA string 512
col NTAM string 512
col DIRM int 32
table PSMM 96
col IKSM int 32
col DISM int 32
col PSGM int 32
)DB";

// Brings up the clock, memory, database and music in that order, each resting on the one before. A
// false result lasts for the whole process and makes every input return at once.
bool Up() {
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase, 0x1000000u, 64, 0};
  MemInitParms_t mp{};
  mp.pMainHeapDef = &kMain;
  if (MemInit(&mp)) return false;
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, 0xB4000, 0, 0};
  MemInitHeap(&db);
  QDbExtInit(&db);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = 0xB4000;
  if (QDbInit(&p) != QDB_ERROR_NONE || QDbSQLInit(5, 1270, 400, 30, 150) != QDB_ERROR_NONE) return false;
  std::vector<u8> image;
  std::string error;
  // The chain stops at the first failure: the image is built, the database created, the image
  // loaded into it and the database made the default. MusicInit comes only after that, when the
  // tables exist.
  if (!dbbuild::BuildImage(kSource, &image, &error) || QDbCreate(DB_VRDB, 0xB4000) != QDB_ERROR_NONE ||
      QDbExtLoadFromMemory(DB_VRDB, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE) != QDB_ERROR_NONE ||
      QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr) != QDB_ERROR_NONE)
    return false;
  MusicInit();
  return true;
}

void Fail(const char* what, u32 a) {
  std::fprintf(stderr, "fuzz_playlist: %s (%u)\n", what, unsigned(a));
  std::abort();
}

// For statements whose values are already in the text. The result is ignored, so a refused
// statement does not end the run.
void Exec(const std::string& sql) { QDbCompilePerformOp(nullptr, sql.c_str()); }

// Looks for the terminator within the 32 bytes of the field, which leaves at most 31 characters
// for the name.
bool NameBounded(const char* name) { return std::memchr(name, 0, PLAYLIST_NAME_SIZE) != nullptr; }

// Verifies the current playlist against the tables it was built from. mode must say which set the
// manager is using, or the resource query would look in the wrong song table.
void Check(bool mode) {
  const u32 n = PlaylistMgrGetCurrentPlaylistNumSongs(0);
  const PlaylistSong_t* songs = PlaylistMgrGetCurrentPlaylist(0);
  const u32* order = PlaylistMgrGetCurrentPlayOrder(0);
  if (n > PLAYLIST_MAX_SONGS) Fail("more than 20 records", n);
  bool used[PLAYLIST_MAX_SONGS] = {};
  for (u32 i = 0; i < n; ++i) {
    // The range test comes first and keeps the index into used in bounds. n different values below
    // n make a permutation: for three songs 2, 0, 1 passes, while 2, 0, 2 aborts at the third.
    if (order[i] >= n || used[order[i]]) Fail("the play order is no permutation", order[i]);
    used[order[i]] = true;
    const PlaylistSong_t& s = songs[i];
    if (!NameBounded(s.songName) || !NameBounded(s.artistName) || !NameBounded(s.soundtrackName))
      Fail("a name runs past its field", i);
    if (!s.gameSpecific) continue;
    // Starts at zero, so a query that delivers no result aborts just like one that finds no
    // matching row.
    u32 rows = 0;
    const std::string sql = std::string("\x91 \xAB(*) \x97 \x85 \x96 '") + (mode ? "GSMM" : "NOSM") +
                            "' \x94 'DIRM' = \x82 \xB8 'IKSM' = \x82 \xB8 'DISM' = \x82";
    QDbCompilePerformOp(nullptr, sql.c_str(), &rows, s32(s.resource), s32(s.soundtrackId), s32(s.songId));
    if (rows == 0) Fail("a resource from no row", s.resource);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool up = Up();
  if (!up) return 0;
  // Database and playlist state outlive an input, so all six tables and the manager's table choice
  // are dealt with before the first step.
  for (const char* t : {"KTSM", "NOSM", "ALPM", "SSMM", "GSMM", "PSMM"}) Exec(std::string("\x95 \x96 '") + t + "'");
  PlaylistMgrResetTables();
  bool mode = false;
  size_t i = 0;
  auto byte = [&]() -> u8 { return i < size ? data[i++] : 0; };
  // Up to 63 letters, so lengths of 32 and more have to be cut to fit a record's field.
  auto name = [&]() {
    const u32 len = byte() % 64;
    std::string s;
    for (u32 k = 0; k < len; ++k) s += char('a' + (byte() % 26));
    return s;
  };
  for (int steps = 0; i < size && steps < 96; ++steps) {
    const u8 op = byte() % 8;
    // Read on every step, even for ops that ignore it. Rows go to the set it picks, whether or not
    // the manager is using that set.
    const bool other = byte() & 1;
    const std::string songs = (other ? "GSMM" : "NOSM"), tracks = (other ? "SSMM" : "KTSM"),
                      list = (other ? "PSMM" : "ALPM");
    switch (op) {
      // Two of the eight ops write playlist rows, which helps a list grow past 20. With only 4
      // tracks and 8 songs there are 32 pairs, so repeats are common, and nothing ensures that a
      // song row exists for a pair.
      case 0:
      case 1: {
        const s32 track = byte() % 4, song = byte() % 8, kind = byte() % 4;
        Exec("\x92 \x97 '" + list + "' \x9E 'IKSM' = " + std::to_string(track) + " \xB8 'DISM' = " +
             std::to_string(song) + " \xB8 'PSGM' = " + std::to_string(kind));
        break;
      }
      case 2: {
        const s32 track = byte() % 4, song = byte() % 8, res = byte() % 28;
        const std::string a = name(), b = name(), c = name();
        const std::string sql = "\x92 \x97 '" + songs +
                                "' \x9E 'IKSM' = \x82 \xB8 'DISM' = \x82 \xB8 'NOSM' = \x88 \xB8 'ITRA' = \x88 \xB8 "
                                "'NTAM' = \x88 \xB8 'DIRM' = \x82";
        // The names travel as arguments instead of being joined into the text as the numbers in
        // the playlist case are.
        QDbCompilePerformOp(nullptr, sql.c_str(), track, song, a.c_str(), b.c_str(), c.c_str(), res);
        break;
      }
      case 3:
      {
        const s32 track = byte() % 4;
        const std::string a = name();
        const std::string sql = "\x92 \x97 '" + tracks + "' \x9E 'IKSM' = \x82 \xB8 'NKSM' = \x88";
        QDbCompilePerformOp(nullptr, sql.c_str(), track, a.c_str());
        break;
      }
      case 4:
        // Rows written since the last rebuild are taken in here. The writing cases run no check,
        // as the records standing then still reflect the older rows.
        MusicRefreshSettings();
        Check(mode);
        break;
      case 5:
        // Remembered beyond this step, since later checks must query the same set of tables.
        mode = other;
        if (mode)
          PlaylistMgrSetModeSpecific("SSMM", "GSMM", "PSMM");
        else
          PlaylistMgrResetTables();
        Check(mode);
        break;
      case 6: {
        // The four jukebox calls come in any order, so a stop or an end may arrive without a
        // begin.
        const u8 sub = byte() % 4;
        if (sub == 0) PlaylistMgrJukeboxModeBegin();
        if (sub == 1) PlaylistMgrJukeboxPlaySong(byte() % 4, byte() % 8, byte() & 1);
        if (sub == 2) PlaylistMgrJukeboxStopSong();
        if (sub == 3) PlaylistMgrJukeboxModeEnd();
        // Read after every jukebox call, even if no song was started, so there must be a record to
        // return at all times.
        const PlaylistSong_t* s = MusicGetCurrentSong();
        if (!NameBounded(s->songName)) Fail("the current song's name runs past its field", 0);
        break;
      }
      default: {
        // Eight guard bytes follow the 32 that a name may fill. A name that wrote a 33rd character
        // would change out[32] from 0x5A and be caught below.
        char out[PLAYLIST_NAME_SIZE + 8];
        std::memset(out, 0x5A, sizeof out);
        const u32 track = byte() % 4, song = byte() % 8;
        PlaylistMgrGetSongName(out, track, song, 0);
        PlaylistMgrGetAlbumName(out, track, song, 0);
        PlaylistMgrGetArtistName(out, track, song, 0);
        PlaylistMgrGetSoundtrackName(out, track, 0);
        for (u32 k = PLAYLIST_NAME_SIZE; k < sizeof out; ++k)
          if (out[k] != 0x5A) Fail("a name was written past 32 characters", k);
        // The four calls share one buffer, so this sees what stands after the last of them, while
        // the guard bytes cover all four.
        if (!NameBounded(out)) Fail("a name has no end", 0);
        PlaylistMgrSetEnabled(byte() & 1, track, song, byte() & 1);
        break;
      }
    }
  }
  // Takes in the rows written by the last steps, which would otherwise go unchecked.
  MusicRefreshSettings();
  Check(mode);
  return 0;
}
