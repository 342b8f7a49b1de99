// Track maps and the driving-line colours, reference rasterizer against GL,
// from the sample disc's tmapdat.dat: every sample track's map for one to
// four players with a field on it, a pixel check that a car on the
// reference line is drawn on the drawn line, and the ribbon in green,
// yellow and red.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/glib/glib_local.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/camera/camneeds.h"
#include "game/camera/vptmanager.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "game/render/carobj.h"
#include "game/render/ibl.h"
#include "game/render/shaders.h"
#include "game/render/trackmap.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/sample_tracks.h"
#include "support/tmrender_rig.h"
#include "trackgen/trackgen.h"

namespace {

using gxgold::Pixels;
// Red 20 and green 40 lie far below the road test's limit of 150, and blue at exactly 150 fails
// its strict comparison, so background never counts as road.
constexpr GXColor kBack = {20, 40, 150, 255};

const std::vector<trackgen::Track>& Tracks() { return TestSampleTracks(); }

// Rig for the tests below. A test calls Screen first, since Draw and Golden take the picture size
// from it; map tests then call Track to load the database and start the map, and Field when cars
// are wanted.
class TMapGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0x1000000), 0u);
    Up(16, 16, 16);
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    ASSERT_EQ(MatInit(2), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    PlatDvdSetRoot(TestDiscRoot());
    ASSERT_EQ(TestFilesUp(8), 0u);
    ASSERT_EQ(ResInit(8), 0u);
    // Screen, Track and Field overwrite parts of both globals, so whole copies are kept here and
    // TearDown puts them back for the next test.
    saved_ = _Glib_LLInfo;
    savedGm_ = _gmData;
    VptManagerSetAspectRatio(4.0f / 3.0f);
  }
  void TearDown() override {
    TrackMapShutdown();
    TrackMap3PlayerDisplayMap(0);
    for (s32 i = 0; i < 8; ++i) RMOUpdatePositionForLeaderboard(nullptr, u8(i));
    RSSetFlowStageQuery(nullptr);
    _rsInit = 0;
    // These globals point into garage_, which dies with the fixture after TearDown; left set, they
    // would dangle into the next test.
    for (Car_t*& c : gPlayerCars) c = nullptr;
    cars = nullptr;
    CarLeader = CarPace = nullptr;
    _gmData = savedGm_;
    _Glib_LLInfo = saved_;
    ResShutdown();
    FileShutdown();
    QDbDestroy(DB_VRDB);
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    TestFlowLeftoversDown();
    TestUseEmptyDisc();
    MatShutdown();
    ShadersShutdown();
    Down();
    // The heap goes last, after the modules brought up on top of it have shut down.
    MemShutdown();
  }
  void Screen(u32 w, u32 h) {
    w_ = w;
    h_ = h;
    _Glib_LLInfo.ScreenWidth = w;
    _Glib_LLInfo.ScreenHeight = h;
  }
  // The sample's track rows with the game naming track.
  void Track(u32 track, s32 players) {
    // Track runs several times in one test, so the previous track's database is dropped before the
    // new source is loaded.
    QDbDestroy(DB_VRDB);
    ASSERT_TRUE(TestDbLoadSource(trackgen::DbSource(Tracks()) + "table FNIG 1\ncol DIRT uint 8\nrow " +
                                 std::to_string(track) + "\n"));
    _gmData.numPlayers = _gmData.numPlayersLocal = s8(players);
    // Shutting down before the init makes the map start afresh from the new row and player count
    // instead of keeping the last pair's state.
    TrackMapShutdown();
    TrackMapInit();
    ASSERT_EQ(TrackMapIsActive(), 1) << track << " " << players;
  }
  using Scene = std::function<void()>;
  // Sets up the same starting state on either backend (GX, viewport, scissor, cleared colour and
  // depth), so a difference between two pictures comes from how the backend draws the scene. The
  // result holds four bytes a pixel, row by row from the top.
  Pixels Draw(plat::gx::Backend* b, const Scene& scene) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, w_, h_};
    b->Clear(rect, kBack, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, f32(w_), f32(h_), 0, 1);
    GXSetScissor(0, 0, w_, h_);
    TMRenderReset();
    TMRenderBeginViewport();
    scene();
    Pixels px(size_t(w_) * h_ * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  // The scene runs once per backend, so it must draw the same thing the second time. The reference
  // picture is returned even without GL, which lets the caller's own pixel checks run either way;
  // both paths leave no backend set.
  Pixels Golden(const std::string& name, const Scene& scene) {
    Pixels ref = Draw(ref_.get(), scene);
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, w_, h_);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      plat::gx::SetBackend(nullptr);
      return ref;
    }
    Pixels gl = Draw(gl_, scene);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, w_, h_);
    return ref;
  }
  // A field on the reference line of the loaded model: the player first,
  // the leader, computer cars and the pace car, spread over the lap.
  void Field(const trackgen::Track& t, s32 players) {
    ptrack_t m{};
    ASSERT_EQ(PtkParseBlob(t.phys.data(), u32(t.phys.size()), &m), 0u);
    const PtkLine_t& ref = m.lines[m.firstLine[0]];
    // Seven racers and one more car: the last index gets no leaderboard position and is not
    // counted in numRacers.
    const s32 n = 8;
    // Sized before the loop, because the cars and the globals keep pointers into these vectors;
    // growing one later would break them.
    garage_.assign(n, Car_t{});
    infos_.assign(n, CarInfo_t{});
    bodies_.assign(n, PhysObj_t{});
    cars = garage_.data();
    for (s32 i = 0; i < n; ++i) {
      Car_t& c = garage_[i];
      c.iCarIndex = i;
      c.cPlayerIndex = i < players ? s8(i) : -1;
      c.pInfo = &infos_[i];
      const u8 paint[4][3] = {{230, 40, 40}, {40, 120, 240}, {250, 200, 30}, {200, 60, 220}};
      for (u32 k = 0; k < 3; ++k) infos_[i].aColors[k] = i < 4 ? paint[i][k] : 128;
      c.pPhysObj = &bodies_[i];
      // Cars start on segment boundaries an eighth of the line apart. Segments advance two control
      // points each, so with 40 segments car 3 is at segment 15, control point 30 of the line.
      const Vec3_t& p = m.cvs[ref.firstCV + 2 * (u32(i) * ref.numSegs / u32(n))];
      bodies_[i].vPosition = {p.vx, p.vy, p.vz, 0.0f};
      c.render.uFlags = CAROBJ_VISIBLE;
      if (i < players) gPlayerCars[i] = &c;
      if (i < n - 1) RMOUpdatePositionForLeaderboard(&c, u8(i));
    }
    _gmData.numRacers = s8(n - 1);
    // The leader is the first computer car: index 1 with one player, painted from the table, but
    // index 4 with four players, which has the plain 128 grey.
    CarLeader = &garage_[players < n - 1 ? players : 0];
    _rsRaceState.raceType = 3;
    // Static, so the lambda can read it without a capture and it outlives this call.
    static int stage = FS_RACE_RACE;
    _rsInit = 1;
    RSSetFlowStageQuery([] { return stage; });
  }
  u32 w_ = 0, h_ = 0;
  GlibLLInitBlock_t saved_{};
  GameManagerData_t savedGm_{};
  std::vector<Car_t> garage_;
  std::vector<CarInfo_t> infos_;
  std::vector<PhysObj_t> bodies_;
};

// 64 points of each sample track's reference line, put through the map
// matrix as a car would be, land within 2 pixels of a drawn road texel, for
// every player count.
TEST_F(TMapGold, MarkersOnTheReferenceLineLandOnTheDrawnLine) {
  Screen(640, 480);
  for (u32 track = 0; track < Tracks().size(); ++track)
    for (s32 players = 1; players <= 4; ++players) {
      SCOPED_TRACE("track " + std::to_string(track) + ", " + std::to_string(players) + " players");
      Track(track, players);
      // One and two players use slots 0 and 1; three and four both use slot 3.
      const s32 slot = players == 3 ? 3 : players - 1;
      // Only the track is drawn, without cars, so a marker cannot pass for road in the check
      // below.
      const Pixels px = Draw(ref_.get(), [&] { LLTrackMapDrawTrack(slot); });
      plat::gx::SetBackend(nullptr);
      if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v)
        gxgold::WriteFailurePngs("trackmap_check_" + std::to_string(track) + "_" + std::to_string(players), px, px, w_,
                                 h_);
      // Positions off the screen count as no road, which lets the search below run past the edges
      // without reading outside the picture.
      auto road = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= int(w_) || y >= int(h_)) return false;
        const u8* p = &px[(size_t(y) * w_ + size_t(x)) * 4];
        return p[0] > 150 && p[1] > 150 && p[2] > 150;
      };
      ptrack_t m{};
      ASSERT_EQ(PtkParseBlob(Tracks()[track].phys.data(), u32(Tracks()[track].phys.size()), &m), 0u);
      const PtkLine_t& ref = m.lines[m.firstLine[0]];
      u32 missed = 0;
      for (u32 k = 0; k < 64; ++k) {
        // The whole part picks the segment and the fraction the place in it: with 40 segments, k =
        // 5 gives 3.125, segment 3 at t = 0.125. As k stops at 63, the segment index stays below
        // numSegs.
        const f32 pos = f32(k) * f32(ref.numSegs) / 64.0f;
        const u32 s = u32(pos);
        const f32 t = pos - f32(s), u = 1 - t;
        const Vec3_t* cv = &m.cvs[ref.firstCV + 2 * s];
        // Quadratic Bezier weights over three control points, the third being the next segment's
        // first. Height is passed as zero.
        const f32 at[3] = {u * u * cv[0].vx + 2 * t * u * cv[1].vx + t * t * cv[2].vx,
                           u * u * cv[0].vy + 2 * t * u * cv[1].vy + t * t * cv[2].vy, 0.0f};
        f32 x, y;
        ASSERT_TRUE(LLTrackMapMarkerAt(players, slot, at, &x, &y));
        // Maps -1..1 to pixels, with y flipped because rows count downward; (0, 0) becomes 320,
        // 240. Floor matters just off the left or top edge, where a plain cast would round -0.3 to
        // 0 and put the point on screen.
        const int cx = int(std::floor((x + 1) / 2 * f32(w_))), cy = int(std::floor((1 - y) / 2 * f32(h_)));
        bool hit = false;
        // Searches a disc of radius 2, 13 pixels: an offset of (2, 0) counts, (2, 1) does not, as
        // 5 exceeds 4.
        for (int dy = -2; dy <= 2 && !hit; ++dy)
          for (int dx = -2; dx <= 2 && !hit; ++dx) hit = dx * dx + dy * dy <= 4 && road(cx + dx, cy + dy);
        if (!hit) ++missed;
        EXPECT_TRUE(hit) << "point " << k << " at pixel " << cx << "," << cy;
      }
      EXPECT_EQ(missed, 0u);
    }
}

// The maps of one to four players over a field: computer cars in green,
// the leader and the players in their colours with plates where pictures
// exist, the pace car yellow, the own car at full blink.
TEST_F(TMapGold, MapsForOneToFourPlayersWithAField) {
  Screen(320, 240);
  for (s32 players = 1; players <= 4; ++players) {
    SCOPED_TRACE(players);
    // The remainder keeps the index valid when there are fewer than four sample tracks.
    const u32 track = u32(players - 1) % u32(Tracks().size());
    Track(track, players);
    Field(Tracks()[track], players);
    if (players == 3) TrackMap3PlayerDisplayMap(1);
    for (s32 s = 0; s < players; ++s) TrackMapDisplayMap(1, s);
    const Pixels px = Golden("trackmap_" + std::to_string(players), [] { TrackMapDraw(); });
    u32 changed = 0;
    for (size_t i = 0; i < px.size(); i += 4) changed += px[i] != kBack.r || px[i + 2] != kBack.b;
    EXPECT_GT(changed, 200u);
    // Turned off again so the three-player switch does not carry into the four-player picture.
    TrackMap3PlayerDisplayMap(0);
  }
}

// The ribbon at the three settled colour values: green below the recorded
// speed, yellow 5 ft/s over it, red well over it.
TEST_F(TMapGold, RibbonGreenYellowRed) {
  Screen(64, 48);
  static IBLPair_t ring[30];
  for (u32 i = 0; i < 30; ++i) {
    // Pairs run along x from -30 to 28 in steps of 2, each 3 units wide in y.
    const f32 x = -30.0f + 2.0f * f32(i);
    ring[i] = {{x, 1.5f, 0}, {x, -1.5f, 0}};
  }
  LLIBLSetRing(ring, 30);
  VptManagerSetSlotTypeForTest(0, VPT_FULL);
  VptParmSetVpt(0);
  struct Case {
    const char* name;
    f32 value;
    u8 r, g;
  };
  for (const Case& c : {Case{"ribbon_green", -1.0f, 0, 255}, Case{"ribbon_yellow", 0.0f, 255, 255},
                        Case{"ribbon_red", 1.0f, 255, 0}}) {
    u8 rgba[4];
    IBLSetEnable(0, 1);
    // Repeated with the same value so that the colour has settled before it is checked, whatever
    // the previous case left.
    for (int i = 0; i < 300; ++i) _IBLConvertColor(0, c.value, rgba);
    EXPECT_EQ(rgba[0], c.r) << c.name;
    EXPECT_NEAR(rgba[1], c.g, 1) << c.name;
    LLIBLSetColor(0, rgba);
    const Pixels px = Golden(c.name, [] {
      Mat_t cam;
      MatMakeUnitMatrix(&cam);
      const f32 rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -40}};
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) cam.m[r * 4 + k] = rows[r][k];
      f32 p[4][4];
      // The ring lies 40 units ahead, where the view reaches about 23 to each side and 17 up and
      // down. The ribbon therefore crosses the full width and covers about two pixels above and
      // below the middle, which the sample at (32, 24) relies on.
      MTXFrustum(p, 0.43f, -0.43f, -0.577f, 0.577f, 1.0f, 500.0f);
      GXSetProjection(p, GX_PERSPECTIVE);
      MatLoad(&cam);
      TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
      LLIBLRender(0, 0, 29);
    });
    const u8* mid = &px[(size_t(24) * 64 + 32) * 4];
    // A quarter of the colour over the background.
    EXPECT_NEAR(mid[0], kBack.r + (c.r - kBack.r) * 64 / 255, 3) << c.name;
    // For the red ribbon the sums give red 20 + 58 = 78 and green 40 - 10 = 30.
    EXPECT_NEAR(mid[1], kBack.g + (c.g - kBack.g) * 64 / 255, 3) << c.name;
  }
  // Detaches the ring so that later tests do not start with this one set.
  LLIBLSetRing(nullptr, 0);
}

}  // namespace
