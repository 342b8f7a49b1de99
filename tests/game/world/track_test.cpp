// The current-track record from the database, the pit-road queries, start
// positions on a clockwise track and the whole load of a sample track.
#include <gtest/gtest.h>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sort/sort.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "game/world/line.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "trackgen/trackgen.h"

namespace {

// The sample tracks' block plus the current-game table naming one of them.
std::string Source(int track, const char* extraKcrt = nullptr) {
  static const std::string block = [] {
    std::vector<trackgen::Track> tracks;
    for (const trackgen::Params& p : trackgen::SampleTracks()) {
      trackgen::Track t;
      EXPECT_TRUE(trackgen::Generate(p, &t, nullptr));
      tracks.push_back(std::move(t));
    }
    return trackgen::DbSource(tracks);
  }();
  std::string s = block;
  if (extraKcrt) {
    // Replace the KCRT rows by the test's own.
    const size_t at = s.find("row ", s.find("table KCRT"));
    const size_t end = s.find("index XTRD");
    s = s.substr(0, at) + extraKcrt + s.substr(end);
  }
  s += "table FNIG 1\ncol DIRT uint 8\nrow " + std::to_string(track) + "\n";
  return s;
}

class TrackRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0xC00000));
    SortInit();
  }
  void TearDown() override {
    PTrackUnload();
    TrackShutdown();
    SortShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    TestFlowLeftoversDown();
    MemShutdown();
  }
  void Load(const std::string& source) {
    ASSERT_TRUE(TestDbLoadSource(source));
  }
};

TEST_F(TrackRecord, InitReadsTheCurrentTrackAndItsPoleTimeAndSpeech) {
  Load(Source(2));
  TrackInit();
  EXPECT_EQ(TrackIsInitialized(), 1u);
  EXPECT_EQ(TrackGetTrackID(), 2u);
  EXPECT_EQ(TrackGetTrackPhysicalID(), 2u);
  EXPECT_EQ(TrackIsClockwise(), 1u);
  EXPECT_EQ(TrackGetTrackType(), 2);
  EXPECT_EQ(TrackGetConfiguration(), 3u);
  EXPECT_NEAR(TrackGetTrackLength(), 2.0f, 0.01f);
  EXPECT_GT(TrackGetPoleTime(), 30.0f);
  EXPECT_EQ(TrackGetSpeechId(), 2);
  EXPECT_EQ(TrackGetFuelCellSize(), 22.0f);
  EXPECT_EQ(TrackPitRowHasInsidePits(0), 1u);
  TrackShutdown();
  EXPECT_EQ(TrackIsInitialized(), 0u);
  // Nothing of this track outlives it: a later race without a record (the
  // drafting's lap length) must not read this one's values.
  EXPECT_EQ(TrackGetTrackLength(), 0.0f);
  EXPECT_EQ(TrackGetTrackID(), 0u);
}

TEST_F(TrackRecord, PitRoadQueriesFollowTheFirstRowAndTheNearCounts) {
  // Columns as the track block: DIRT DHPT DIPT EMAN NELT KLCT LPRT TINT PIOR
  // PITR WORP WTRP PYTT MFTT 1PNT PUFT FODQ OSQT 1TPE 2TPE GFCT SSRF CBRF
  // CIIA COIA LDIA DAPA CRPT XOCH ZOCH, then the render columns XDIR RCPS
  // GCPS BCPS LCSS WPPS NLBS HCRS THSS GLFS CSFS XDSS, then sky and fog
  // AYKS BYKS EBKS EDMF TSGF DNGF RGOF GGOF BGOF NEGF, simple objects BTTS OBNB,
  // LEST, the time-of-day window and sun TSNE PSNE DANE, the shimmer MIHS, the
  // track select's MNST YFIT ZSRF ROST MNRT YTIC TATS KNBT TRQT DIRD PSMC and
  // the map MTDI.
  const char* rows =
      "row 0 0 0 \"One Road\" 1.0 0 1 0 1 0 0 0 1 1.0 44 0 0.0 30.0 0 0 0 0 0 3.0 3.0 2.0 6.25 -1 150.0 100.0 "
      "0 200 190 170 1.0 20.0 40.0 25.0 2.0 0 0.5 0 -1 -1 0 5 0.0 0.0 0 0 0 0 0 0 0 0 0 0.0 0 \"\" 0 0 0 \"\" \"\" \"\" \"\" 0.0 -1 0 0\n"
      "row 1 1 1 \"Two Roads\" 1.0 0 0 0 1 1 0 0 1 1.0 30 0 0.0 0.0 6 0 0 0 0 3.0 3.0 2.0 6.25 -1 150.0 100.0 "
      "1 200 190 170 1.0 20.0 40.0 25.0 2.0 0 0.5 1 -1 -1 0 5 0.0 0.0 0 0 0 0 0 0 0 0 0 0.0 0 \"\" 0 0 0 \"\" \"\" \"\" \"\" 0.0 -1 0 0\n";
  struct Case {
    int track;
    u32 roads;
    s32 stall;
    u32 road, near, far;
  } cases[] = {
      {0, 1, 43, 0, 1, 0}, {0, 1, 40, 0, 1, 0}, {0, 1, 39, 0, 0, 0}, {0, 1, 28, 0, 0, 1}, {0, 1, 29, 0, 0, 0},
      {1, 2, 30, 0, 1, 0}, {1, 2, 31, 1, 0, 0}, {1, 2, 25, 0, 1, 0}, {1, 2, 24, 0, 0, 0}, {1, 2, 40, 1, 1, 0},
      {1, 2, 39, 1, 0, 0}, {1, 2, 28, 0, 1, 0},
  };
  for (int track : {0, 1}) {
    Load(Source(track, rows));
    TrackInit();
    EXPECT_EQ(TrackHasRestrictorPlates(), track == 0 ? 1u : 0u);
    EXPECT_EQ(TrackGetFuelCellSize(), track == 0 ? 13.5f : 22.0f);
    if (track == 0) {
      EXPECT_FLOAT_EQ(TrackGetQualifySpeedOffset(), 44.0f);  // 30 mph
      EXPECT_EQ(TrackGetLastPitStall(0), 43);
    } else {
      EXPECT_EQ(TrackGetLastPitStall(0), 30);
      EXPECT_EQ(TrackGetLastPitStall(1), 43);
    }
    for (const Case& c : cases) {
      if (c.track != track) continue;
      EXPECT_EQ(TrackGetNumPitRoads(), c.roads) << track;
      EXPECT_EQ(TrackGetPitRoadIndex(c.stall), c.road) << track << " stall " << c.stall;
      EXPECT_EQ(TrackPitStallIsNearPitRoadEntrance(c.stall), c.near) << track << " stall " << c.stall;
      EXPECT_EQ(TrackPitStallIsFarFromPitRoadEntrance(c.stall), c.far) << track << " stall " << c.stall;
    }
    QDbDestroy(DB_VRDB);
  }
}

TEST_F(TrackRecord, SampleTrackLoadsFromTheDiscAndClockwiseColumnsSwap) {
  PlatDvdSetRoot(TestDiscRoot());
  ASSERT_EQ(TestFilesUp(8), 0u);
  ASSERT_EQ(ResInit(8), 0u);
  Load(Source(2));
  TrackInit();
  ASSERT_EQ(PTrackLoad(), 1u);
  ASSERT_NE(PTrack_pHdr, nullptr);
  EXPECT_EQ(PTrack_pHdr->numSlices, 250u);
  // The pit-now query closes 8.1 ft before the start of pit entry (5, 0).
  EXPECT_NEAR((PtkGetStartLapPct(5, 0) - TrackGetPitQueryEnd()) * TrackGetTrackLength() * 5280.0f, 8.1f, 0.01f);
  // Lap position of a point: the nearest point of the reference line.
  Vec3_t p;
  const LineLocId_t at = {{0, 0}, 100, 0.5f};
  LineGetPos(&at, &p);
  EXPECT_NEAR(TrackGetLapPosition(0, &p), PtkGetLapPos(100, 0.5f), 1e-3f);
  // Clockwise: the two columns swap, single placements and the
  // single-file finish line-up do not, and the last entry keeps its place.
  PtkStartPos_t got{}, want{};
  ASSERT_TRUE(PtkGetInitPos(0, 2, 0, &got));
  want = PTrack_pHdr->startPos[2][1];
  EXPECT_EQ(got.pos.vx, want.pos.vx);
  ASSERT_TRUE(PtkGetInitPos(1, 2, 0, &got));
  EXPECT_EQ(got.pos.vx, PTrack_pHdr->startPos[2][0].pos.vx);
  ASSERT_TRUE(PtkGetInitPos(0, 6, 0, &got));
  EXPECT_EQ(got.pos.vx, PTrack_pHdr->startPos[6][0].pos.vx);
  ASSERT_TRUE(PtkGetInitPos(0, 3, 1, &got));
  EXPECT_EQ(got.pos.vx, PTrack_pHdr->startPos[3][86].pos.vx);
  EXPECT_FALSE(PtkGetInitPos(44, 2, 0, &got));
  PTrackUnload();
  EXPECT_EQ(PTrack_pHdr, nullptr);
  ResShutdown();
}

}  // namespace
