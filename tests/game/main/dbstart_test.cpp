// Database start-up: the program loads veltra.db before anything reads it,
// stops in order with a message naming the file when it cannot, and the
// database module's stop and a second start give the same database; a
// reset reloads the listed tables from the file.
#include <gtest/gtest.h>

#include "support/engine_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "platform/dvd.h"
#include "Source/NGC/main/veltra_main.h"
#include "game/db/dbutil.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gsmain.h"

namespace {
namespace fs = std::filesystem;

std::string SampleDb() {
  return std::string(TestDiscRoot()) + "/veltra.db";
}

// A disc folder holding veltra.db with these bytes (none when empty).
fs::path Disc(const std::string& name, const std::vector<char>& db, bool withDb = true) {
  fs::path dir = fs::path(TestTempFolder("dbstart")) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (withDb) std::ofstream(dir / "veltra.db", std::ios::binary).write(db.data(), std::streamsize(db.size()));
  return dir;
}

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

int RunOn(const fs::path& disc, std::string* err) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = disc.string();
  o.virtualClock = true;
  o.frames = 3;
  testing::internal::CaptureStderr();
  const int rc = VeltraRun(o, nullptr);
  *err = testing::internal::GetCapturedStderr();
  return rc;
}

TEST(DbStart, MissingOrDamagedDatabaseStopsStartUpWithTheFileNamed) {
  std::vector<char> good = ReadFile(SampleDb());
  ASSERT_GT(good.size(), 64u);
  std::vector<char> damaged = good;
  damaged[damaged.size() / 2] ^= 0x5A;
  std::vector<char> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 3));
  struct Case {
    const char* what;
    std::vector<char> bytes;
    bool present;
  };
  const Case cases[] = {{"missing", {}, false}, {"damaged", damaged, true}, {"cut", cut, true}, {"empty", {}, true}};
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(RunOn(Disc(c.what, c.bytes, c.present), &err), 1) << c.what;
    EXPECT_NE(err.find("veltra: veltra.db: "), std::string::npos) << c.what << ": " << err;
  }
  std::string err;
  EXPECT_EQ(RunOn(Disc("good", good), &err), 0) << err;
  EXPECT_EQ(FMDBGetStartError(), nullptr);
}

// Starts and stops single modules the way a stage list does.
class Runner : public GSFlowManagerC {
 public:
  void Start(FlowModuleC* m) {
    const FlowModuleListEntryT list[] = {{m}, {nullptr}};
    PreStartModuleList(list);
    StartModuleList(list);
  }
  void Stop(FlowModuleC* m) {
    const FlowModuleListEntryT list[] = {{m}, {nullptr}};
    StopModuleList(list);
  }
};

template <class... A>
QDbErrorE Perform(const char* stored, A... args) {
  return QDbCompilePerformOp(nullptr, stored, args...);
}

// Checksum of every table of vrdb, with the table count.
u32 WholeCrc(u32* tables) {
  u32 ids[256];
  u32 n = 256;
  EXPECT_EQ(QDbTblEnum(DB_VRDB, ids, &n), QDB_ERROR_NONE);
  *tables = n;
  u32 crc = 0;
  EXPECT_EQ(QDbInfoGetDataEquivalenceCRC(DB_VRDB, ids, n, 0, &crc), QDB_ERROR_NONE);
  return crc;
}

TEST(DbStart, ModuleStartSetsTablesUpAndStopStartGivesTheSameDatabase) {
  AbsentResetAll();
  fs::path disc = Disc("module", ReadFile(SampleDb()));
  PlatDvdSetRoot(disc.c_str());
  VeltraMainInit();
  Runner runner;
  flowManager.Init();
  runner.Start(&FMFileIO);
  runner.Start(&FMDB);
  ASSERT_EQ(FMDBGetStartError(), nullptr);
  EXPECT_EQ(QDbTblDefaultDbGet(), DB_VRDB);

  // TSCC holds TSCD's rows once for each of the four local players (a
  // quick race seats up to four) and nothing else.
  u32 all = 0, src = 0;
  // select count(*) into :u32 from 'TSCC' where 'DILP' = :i32
  const char kCount[] = "\x91 \xAB(*) \x97 \x85 \x96 'TSCC' \x94 'DILP' = \x82";
  // select count(*) into :u32 from :ref
  const char kCountAll[] = "\x91 \xAB(*) \x97 \x85 \x96 \x8C";
  ASSERT_EQ(Perform(kCountAll, &all, 0x54534343u /*TSCC*/), QDB_ERROR_NONE);
  ASSERT_EQ(Perform(kCountAll, &src, 0x54534344u /*TSCD*/), QDB_ERROR_NONE);
  EXPECT_GT(src, 0u);
  for (s32 player = 0; player < 4; ++player) {
    u32 n = 0;
    ASSERT_EQ(Perform(kCount, &n, player), QDB_ERROR_NONE);
    EXPECT_EQ(n, src) << "player " << player;
  }
  EXPECT_EQ(all, 4 * src);
  // Every backup holds its source's rows.
  for (const DbUtilTablePair_t* const* list = aDbUtilBackupLists; *list; ++list)
    for (const DbUtilTablePair_t* p = *list; p->backup; ++p) {
      u32 b = 0, s = 0;
      // Working tables whose columns no built mode names yet are left out, backups with them.
      if (QDbTblExists(DB_VRDB, p->source) != QDB_ERROR_NONE) {
        EXPECT_NE(QDbTblExists(DB_VRDB, p->backup), QDB_ERROR_NONE);
        continue;
      }
      ASSERT_EQ(Perform(kCountAll, &b, p->backup), QDB_ERROR_NONE);
      ASSERT_EQ(Perform(kCountAll, &s, p->source), QDB_ERROR_NONE);
      EXPECT_EQ(b, s);
    }

  u32 tables1 = 0, tables2 = 0;
  const u32 crc1 = WholeCrc(&tables1);
  runner.Stop(&FMDB);
  EXPECT_EQ(QDbTblDefaultDbGet(), 0u);  // the engine and its default-database entry are gone
  runner.Start(&FMDB);
  ASSERT_EQ(FMDBGetStartError(), nullptr);
  const u32 crc2 = WholeCrc(&tables2);
  EXPECT_EQ(tables1, tables2);
  EXPECT_EQ(crc1, crc2);

  // The reset list names PMRC: its shipped rows come back from veltra.db.
  u32 before = 0, after = 0, changed = 0;
  ASSERT_EQ(Perform(kCountAll, &before, 0x504D5243u /*PMRC*/), QDB_ERROR_NONE);
  ASSERT_EQ(Perform("\x9C 'PMRC' \x9E 'DILP' = 7"), QDB_ERROR_NONE);
  ASSERT_EQ(Perform("\x91 \xAB(*) \x97 \x85 \x96 'PMRC' \x94 'DILP' = 7", &changed), QDB_ERROR_NONE);
  EXPECT_EQ(changed, before);
  DbUtilResetDB();
  changed = 0;
  Perform("\x91 \xAB(*) \x97 \x85 \x96 'PMRC' \x94 'DILP' = 7", &changed);
  ASSERT_EQ(Perform(kCountAll, &after, 0x504D5243u), QDB_ERROR_NONE);
  EXPECT_EQ(changed, 0u);
  EXPECT_EQ(after, before);
  // So does SRAC, whose popularity the career moves between cars.
  u32 cars = 0, moved = 0;
  ASSERT_EQ(Perform(kCountAll, &cars, 0x53524143u /*SRAC*/), QDB_ERROR_NONE);
  ASSERT_EQ(Perform("\x9C 'SRAC' \x9E 'POPD' = 777"), QDB_ERROR_NONE);
  DbUtilResetDB();
  Perform("\x91 \xAB(*) \x97 \x85 \x96 'SRAC' \x94 'POPD' = 777", &moved);
  ASSERT_EQ(Perform(kCountAll, &after, 0x53524143u), QDB_ERROR_NONE);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(after, cars);
  runner.Stop(&FMDB);
  runner.Stop(&FMFileIO);
  flowManager.Shutdown();
  VeltraMainShutdown();
  fs::remove_all(disc);
}
}  // namespace
