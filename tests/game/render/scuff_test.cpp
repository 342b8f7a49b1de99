// Wall scuffs: strips scraped along a wall by a human car, their start
// smear, event paint marks, the pools recycled out of sight, the dust of
// loose ground and the draw.
#include <cmath>

#include "carparticles_fixture.h"
#include "game/render/markpool.h"
#include "game/render/scuff.h"
#include "render_fixture.h"

namespace {

using namespace carfx;

// A wall along y = 5 from x = -500 to 500 (its face towards -y) over a flat
// ground; car 0, a human's, runs along it at the wall's side.
class Scuff : public CarFxTest {
 public:
  void SetUp() override {
    CarFxTest::SetUp();
    if (HasFatalFailure()) return;
    TrackFixture f;
    f.Tri(0, 0, f.Vert(-1000, -1000), f.Vert(1000, -1000), f.Vert(-1000, 1000));
    f.Quad(0, 5, -500, 5, 500, 5);
    const std::vector<u8> blob = f.Blob();
    ASSERT_EQ(PtkLoadFromMemory(blob.data(), u32(blob.size())), 0u);
    track_ = true;
    PtkSliceQuad(PtkGetSlice(0), 5, 0)->surface = 8;
    for (s32 i = 0; i < CAR_MAX; ++i) {
      Car_t& c = cars[i];
      PTrackLoc_t& g = c.pTrackLoc->ground;
      PtkLocSetSlice(&g, PtkGetSlice(0));
      g.kind = PTK_POLY_GROUND0;
      g.index = 0;
      PTrackLoc_t& w = c.pTrackLoc->wall;
      PtkLocSetSlice(&w, PtkGetSlice(0));
      w.kind = PTK_POLY_WALL5;
      w.index = 0;
      c.pBB = reinterpret_cast<PhysBB_t*>(Heap(sizeof(PhysBB_t)));
      c.pInfo = reinterpret_cast<CarInfo_t*>(Heap(sizeof(CarInfo_t)));
      c.pInfo->aColors[0] = 200, c.pInfo->aColors[1] = 30, c.pInfo->aColors[2] = 40;
      c.pSetup->uCarModel = 3;  // takes no wall-scrape damage
    }
    cars[0].cPlayerIndex = 0;
    ScuffClearScuffs();
    MarkSetCameraPositions(nullptr, 0);
  }
  void TearDown() override {
    ScuffClearScuffs();
    MarkSetCameraPositions(nullptr, 0);
    CarFxTest::TearDown();
  }
  // Car i heading along x at (x, y) at speed ft/s, turned by yaw degrees;
  // its box 16 ft long and 6 ft wide.
  static void Drive(s32 i, f32 x, f32 y, f32 speed, f32 yawDeg = 0.0f) {
    Place(i, x, y);
    const f32 r = yawDeg * 0.017453292f, cs = std::cos(r), sn = std::sin(r);
    PhysObj_t& b = *cars[i].pPhysObj;
    b.vVelocity = {cs * speed / 60.0f, sn * speed / 60.0f, 0, 0};
    for (s32 k = 0; k < 8; ++k) {
      const f32 along = k >= 4 ? 8.0f : -8.0f, side = (k & 2) ? 3.0f : -3.0f;
      cars[i].pBB->aCorners[k] = {x + along * cs - side * sn, y + along * sn + side * cs, (k & 1) ? 0.0f : 4.0f, 0};
    }
  }
  // The car's wall-side front corner 0.1 ft off the wall.
  static void Scrape(f32 x, f32 speed = 80.0f) {
    Drive(0, x, 1.9f, speed);
    ScuffUpdate();
  }
  static void Hit(s32 car, f32 x) {
    alignas(4) u8 buf[EQ_HEADER_BYTES + sizeof(RaceEventScuff_T)] = {};
    auto* e = reinterpret_cast<_VeltraEvent_t*>(buf);
    e->type = EQ_Scuff;
    e->payloadBytes = sizeof(RaceEventScuff_T);
    RaceEventScuff_T p;
    p.carIndex = u8(car);
    p.wall = 1;
    p.position[0] = x, p.position[1] = 5.0f, p.position[2] = 2.0f;
    std::memcpy(EQPayload(e), &p, sizeof p);
    HandleRaceEventScuff(e);
  }
  static f32 Len(const Vec3_t& a, const Vec3_t& b) {
    return std::sqrt((a.vx - b.vx) * (a.vx - b.vx) + (a.vy - b.vy) * (a.vy - b.vy) + (a.vz - b.vz) * (a.vz - b.vz));
  }
  int Posted(s32 type, u8 on) const {
    int n = 0;
    for (const RaceEventCarParticles_T& p : events.posted) n += p.particleType == type && p.on == on;
    return n;
  }
};

// A scrape starts with a pair either side of the contact, the start smear
// in the car's colour and the sparks; the strip stands 2.5 ft up the wall.
TEST_F(Scuff, AScrapeStartsWithItsSmearSparksAndTheCarsColour) {
  Scrape(0.0f);
  EQProcessEvents();
  ScrapeChunk_t* c = ScuffGetCarScrape(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count, 1);
  EXPECT_EQ(c->colour, 0xC81E2800u);
  EXPECT_EQ(c->alpha[0], 0);
  EXPECT_GE(c->alpha[1], 63);
  EXPECT_LE(c->alpha[1], 254);
  EXPECT_FLOAT_EQ(c->top[0].vz - c->bottom[0].vz, 2.5f);
  EXPECT_FLOAT_EQ(c->bottom[0].vy, 5.0f);
  EXPECT_FLOAT_EQ(c->bottom[0].vz, -1.0f + 0.2f);  // on the wall's base, lifted
  EXPECT_FLOAT_EQ(c->bottom[0].vx - c->bottom[1].vx, 2.0f);  // ahead, then behind
  ASSERT_EQ(c->paintMark, 0);
  const PaintMark_t* m = ScuffGetPaintMark(0);
  EXPECT_EQ(m->kind, 1);
  EXPECT_EQ(m->colour, 0xC81E2800u);
  EXPECT_FLOAT_EQ(m->corner[2].vx, c->top[1].vx);
  EXPECT_EQ(Posted(13, 1), 1);
  EXPECT_FLOAT_EQ(events.posted.back().point[2], 2.19f);
  // Off the wall the sparks go off once, not every frame.
  events.posted.clear();
  Drive(0, 3.0f, -20.0f, 80.0f);
  ScuffUpdate();
  ScuffUpdate();
  EQProcessEvents();
  EXPECT_EQ(Posted(13, 0), 1);
}

// Laid in 3-ft steps, the last pair sliding; the 15th pair opens a new
// chunk repeating the last pair.
TEST_F(Scuff, StripsStretchInThreeFootStepsAndContinueWithoutAGap) {
  f32 x = 0.0f;
  Scrape(x);
  ScrapeChunk_t* first = ScuffGetCarScrape(0);
  for (int i = 0; i < 5; ++i) Scrape(x += 1.0f);
  // Pair 1 moves with the car until 3 ft are laid, then pair 2 starts.
  EXPECT_EQ(first->count, 2);
  while (first->count < 14) Scrape(x += 1.0f);
  EXPECT_EQ(ScuffGetCarScrape(0), first);
  for (int i = 0; i < 3 && ScuffGetCarScrape(0) == first; ++i) Scrape(x += 1.0f);
  ScrapeChunk_t* next = ScuffGetCarScrape(0);
  ASSERT_NE(next, first);
  EXPECT_EQ(first->inUse, 0);
  EXPECT_EQ(next->count, 1);
  EXPECT_FLOAT_EQ(next->top[0].vx, first->top[14].vx);
  EXPECT_EQ(next->alpha[0], first->alpha[14]);
  EXPECT_EQ(first->alpha[14], first->alpha[13]);  // the 14th pair keeps the alpha before it
  for (u32 k = 2; k <= 13; ++k) EXPECT_NEAR(first->top[k].vx - first->top[k - 1].vx, 3.0f, 1.01f) << k;
}

// Alignment below 0.995 starts no strip; a strip running goes on at any
// angle; below speed squared 2000 it ends and fades.
TEST_F(Scuff, AngleAndSpeedGateTheStrip) {
  struct Case {
    f32 yaw, speed;
    bool starts;
  };
  // cos 5.7 deg = 0.99506, cos 5.8 deg = 0.99488; 44.71^2 = 1999, 44.73^2 = 2001.
  for (const Case& k : {Case{5.7f, 80.0f, true}, Case{5.8f, 80.0f, false}, Case{0.0f, 44.73f, true},
                        Case{0.0f, 44.71f, false}}) {
    ScuffClearScuffs();
    Drive(0, 0.0f, 1.5f, k.speed, k.yaw);
    // Keep the wall-side front corner 0.1 ft off the wall.
    const f32 lift = 4.9f - std::max(cars[0].pBB->aCorners[6].vy, cars[0].pBB->aCorners[4].vy);
    for (auto& c : cars[0].pBB->aCorners) c.vy += lift;
    ScuffUpdate();
    EXPECT_EQ(ScuffGetCarScrape(0) != nullptr, k.starts) << k.yaw << " " << k.speed;
  }
  ScuffClearScuffs();
  Scrape(0.0f);
  Drive(0, 1.0f, 1.5f, 80.0f, 20.0f);
  const f32 lift = 4.9f - cars[0].pBB->aCorners[6].vy;
  for (auto& c : cars[0].pBB->aCorners) c.vy += lift;
  ScuffUpdate();
  ScrapeChunk_t* c = ScuffGetCarScrape(0);
  ASSERT_NE(c, nullptr) << "a running strip ignores the angle";
  Scrape(2.0f, 44.0f);
  EXPECT_EQ(ScuffGetCarScrape(0), nullptr);
  EXPECT_EQ(c->inUse, 0);
  EXPECT_EQ(c->alpha[c->count], 0);
}

// Off the wall, or on a wall surface that takes no scuffs, a strip ends
// and can be recycled.
TEST_F(Scuff, LeavingTheWallEndsTheStrip) {
  for (u16 surface : {u16(8), u16(11)}) {
    ScuffClearScuffs();
    PtkSliceQuad(PtkGetSlice(0), 5, 0)->surface = 8;
    Scrape(0.0f);
    ScrapeChunk_t* c = ScuffGetCarScrape(0);
    ASSERT_NE(c, nullptr);
    PtkSliceQuad(PtkGetSlice(0), 5, 0)->surface = surface;
    if (surface == 8) Drive(0, 3.0f, 0.0f, 80.0f);  // 2 ft off
    ScuffUpdate();
    EXPECT_EQ(ScuffGetCarScrape(0), nullptr) << surface;
    EXPECT_EQ(c->inUse, 0) << surface;
  }
  PtkSliceQuad(PtkGetSlice(0), 5, 0)->surface = 8;
  // Past the wall's end by more than 9.72 ft: no contact.
  Drive(0, 500.0f + 9.8f - 8.0f, 1.9f, 80.0f);
  ScuffUpdate();
  EXPECT_EQ(ScuffGetCarScrape(0), nullptr);
  Drive(0, 500.0f + 9.6f - 8.0f, 1.9f, 80.0f);
  ScuffUpdate();
  EXPECT_NE(ScuffGetCarScrape(0), nullptr);
}

// Event marks: 2 ft long for a glancing hit or a car at rest, 6 ft for a
// square one; none for a car past the field or without a wall.
TEST_F(Scuff, EventPaintMarksTakeTheirLengthFromTheHitsAngle) {
  struct Case {
    f32 vx, vy, length;
  };
  for (const Case& k : {Case{80, 0, 2}, Case{0, 80, 6}, Case{0, 0, 2}, Case{60, 60, 6 - 4 * 0.70710677f}}) {
    ScuffClearScuffs();
    cars[2].pPhysObj->vVelocity = {k.vx, k.vy, 0, 0};
    Hit(2, 10.0f);
    ASSERT_EQ(ScuffGetNumPaintMarks(), 1u);
    const PaintMark_t* m = ScuffGetPaintMark(0);
    EXPECT_EQ(m->kind, 0);
    EXPECT_NEAR(Len(m->corner[1], m->corner[3]), k.length, 1e-4f) << k.vx << " " << k.vy;
    EXPECT_FLOAT_EQ(m->corner[0].vz - m->corner[1].vz, 2.5f);
    EXPECT_FLOAT_EQ(m->corner[1].vy, 5.0f);
  }
  ScuffClearScuffs();
  Hit(4, 0.0f);  // four racers: car 4 is past the field
  cars[3].pTrackLoc->wall.kind = PTK_POLY_NONE;
  Hit(3, 0.0f);
  EXPECT_EQ(ScuffGetNumPaintMarks(), 0u);
}

// The eleventh mark replaces one out of view, even the smear of a strip
// still running; with every slice in view, the farthest from the cameras
// or the first past 150 ft.
TEST_F(Scuff, TheEleventhMarkReplacesOneOutOfView) {
  // No view has been clipped yet: every slice is out of view.
  Scrape(-100.0f);
  ScrapeChunk_t* strip = ScuffGetCarScrape(0);
  ASSERT_EQ(strip->paintMark, 0);
  for (int i = 1; i < 10; ++i) Hit(1, 10.0f * f32(i));
  EXPECT_EQ(ScuffGetNumPaintMarks(), 10u);
  Hit(1, 0.0f);
  EXPECT_EQ(ScuffGetPaintMark(0)->kind, 0);
  EXPECT_NEAR(ScuffGetPaintMark(0)->corner[1].vx, -1.0f, 1e-4f);
  EXPECT_EQ(strip->paintMark, -1) << "the strip lets go of its smear";
  Scrape(-99.0f);  // stretching no longer moves the replaced mark
  EXPECT_NEAR(ScuffGetPaintMark(0)->corner[1].vx, -1.0f, 1e-4f);
  // Every slice in view: mark 9 (89 ft off) is the farthest from the camera.
  const PtkVisClipper_t clipper = {[]() -> u32 { return 1; },
                                   [](u32, const Vec4_t*, f32* depth) {
                                     *depth = 0.0f;
                                     return true;
                                   }};
  PtkSetVisClipper(&clipper);
  PtkUpdateSliceVisInfo();
  PtkSetVisClipper(nullptr);
  ASSERT_EQ(PtkIsSliceVisible(PtkGetSlice(0)), 0u);
  const Vec3_t cam[1] = {{0, 0, 10}};
  MarkSetCameraPositions(cam, 1);
  Hit(1, 30.0f);
  EXPECT_NEAR(ScuffGetPaintMark(9)->corner[1].vx, 29.0f, 1e-4f);
  // A mark past 150 ft is taken as soon as it is found.
  ScuffGetPaintMark(5)->corner[0] = {400, 0, 0};
  ScuffGetPaintMark(7)->corner[0] = {500, 0, 0};
  Hit(1, 40.0f);
  EXPECT_NEAR(ScuffGetPaintMark(5)->corner[1].vx, 39.0f, 1e-4f);
}

// Computer cars scrape no strips and raise no dust; a human car fast on
// loose ground raises it from the side of the tyres on it, and puts it out
// when off.
TEST_F(Scuff, OnlyHumanCarsScrapeAndRaiseDust) {
  Drive(1, 0.0f, 1.9f, 200.0f);
  cars[1].pTires[1].uSurface = 5;
  ScuffUpdate();
  EQProcessEvents();
  EXPECT_EQ(ScuffGetCarScrape(1), nullptr);
  EXPECT_EQ(Posted(20, 1), 0);
  struct Case {
    u32 surface[4];
    f32 speed;
    int index;  // -1 none
  };
  // 126.49^2 = 16000 (not above it), 126.5^2 = 16002.
  for (const Case& k : {Case{{0, 0, 0, 6}, 126.5f, 1}, Case{{2, 0, 0, 0}, 126.5f, 0}, Case{{0, 1, 1, 0}, 126.5f, 1},
                        Case{{0, 0, 0, 1}, 126.49f, -1}, Case{{0, 3, 0, 0}, 200.0f, -1}}) {
    events.posted.clear();
    Drive(0, 0.0f, -50.0f, k.speed);
    for (int t = 0; t < 4; ++t) cars[0].pTires[t].uSurface = k.surface[t];
    ScuffUpdate();
    EQProcessEvents();
    ASSERT_EQ(Posted(20, 1), k.index < 0 ? 0 : 1) << k.speed;
    if (k.index >= 0) {
      EXPECT_EQ(events.posted[0].tire, k.index);
    }
  }
  // Dust running and none raised this frame: put out.
  events.posted.clear();
  cars[0].pParticles->pDamageSmoke = reinterpret_cast<ParticleEmitter_t*>(cars[0].pParticles);
  ScuffUpdate();
  EQProcessEvents();
  EXPECT_EQ(Posted(20, 0), 1);
  cars[0].pParticles->pDamageSmoke = nullptr;
}

// Drawing: the strip as one triangle strip, then the start smear and the
// event marks as quads.
TEST_F(Scuff, StripsAndMarksDraw) {
  ScuffInitScuffs();
  f32 x = 0.0f;
  Scrape(x);
  for (int i = 0; i < 8; ++i) Scrape(x += 1.0f);
  Hit(1, 50.0f);
  Hit(1, 60.0f);
  rendertest::Rec().journalCalls = true;
  rendertest::Rec().ClearJournal();
  LLScuffRenderMarks();
  rendertest::Rec().journalCalls = false;
  std::vector<std::string> begins;
  for (const std::string& l : rendertest::Rec().calls)
    if (l.rfind("GXBegin ", 0) == 0) begins.push_back(l);
  rendertest::Rec().ClearJournal();
  ASSERT_EQ(begins.size(), 3u);
  const std::string strip = "GXBegin " + std::to_string(GX_TRIANGLESTRIP) + " 0 ";
  const std::string quads = "GXBegin " + std::to_string(GX_QUADS) + " 0 ";
  EXPECT_EQ(begins[0], strip + "8");  // 4 pairs
  EXPECT_EQ(begins[1], quads + "4");  // one smear
  EXPECT_EQ(begins[2], quads + "8");  // two event marks
  ScuffDestroyScuffs();
}

}  // namespace
