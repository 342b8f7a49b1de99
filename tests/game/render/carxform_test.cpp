// Car transforms: the scrolling band's segment, width and lateral shift, the
// window reflection by level, and which matrix slots a car loads.
#include <algorithm>
#include <string>

#include "car_fixture.h"
#include "game/ai/ai.h"
#include "game/render/carxform.h"
#include "game/world/bodydamage.h"
#include "game/world/carphys.h"
#include "platform/gx_backend.h"

namespace {

class CarXformTest : public CarRenderTest {};

TEST_F(CarXformTest, ScrollSegmentFromTrackLength) {
  // 15,840 ft with an interval value of 5 (n = 10): k = 264, S = 15840 / 2650.
  EXPECT_NEAR(LLCarXformScrollSegment(15840.0f, 10), 5.9774f, 1e-3f);
  EXPECT_FLOAT_EQ(LLCarXformScrollSegment(15840.0f, 10), 15840.0f / 2650.0f);
  EXPECT_FLOAT_EQ(LLCarXformScrollSegment(600.0f, 10), 600.0f / 110.0f);
  // No track or no intervals: no scroll rather than a division by zero.
  EXPECT_EQ(LLCarXformScrollSegment(0.0f, 10), 0.0f);
  EXPECT_EQ(LLCarXformScrollSegment(15840.0f, 0), 0.0f);
}

TEST_F(CarXformTest, BandWidthAlongAndAcross) {
  EXPECT_FLOAT_EQ(LLCarXformBandWidth(1.0f, 0.0f, 1.0f, 0.0f), 12.0f);
  EXPECT_FLOAT_EQ(LLCarXformBandWidth(0.0f, 1.0f, 1.0f, 0.0f), 52.0f);
  EXPECT_FLOAT_EQ(LLCarXformBandWidth(1.0f, 0.0f, -1.0f, 0.0f), 92.0f);
}

TEST_F(CarXformTest, LateralShiftTable) {
  struct Case {
    f32 offset, inside, outside, shift;
  } const cases[] = {
      {0.0f, -20.0f, 30.0f, 0.0f},    // on the reference line
      {30.0f, -20.0f, 30.0f, 0.2f},   // at the outside wall
      {-20.0f, -20.0f, 30.0f, -0.2f}, // at the inside wall: the ratio's sign
      {60.0f, -20.0f, 30.0f, 0.2f},   // beyond the walls the magnitude stays
      {-40.0f, -20.0f, 30.0f, -0.2f},
      {15.0f, -20.0f, 30.0f, 0.1f},
      {15.0f, -20.0f, 0.0f, 0.0f},    // no wall offset: no shift
      {-5.0f, 0.0f, 30.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(LLCarXformLateralShift(c.offset, c.inside, c.outside), c.shift, 1e-6f)
        << c.offset << " " << c.inside << " " << c.outside;
}

TEST_F(CarXformTest, ScrollRowsFollowTheLine) {
  LLCarXformInit(CAR_MAX);
  LLCarXform_Info.fScrollLength = 6.0f;
  AILine_t line{};
  line.afTangent[0] = 1.0f;
  Car_t& car = m_cars[0];
  car.ai.pRefLine = &line;
  m_phys[0].vYAxis = {1.0f, 0.0f, 0.0f, 0.0f};
  m_phys[0].vPosition = {100.0f, 50.0f, 0.0f, 0.0f};
  f32 rows[2][4];
  ASSERT_TRUE(LLCarXformScrollRows(&car, rows));
  // Across the line: b = (0, -1) over w = 12; along it: -a / S.
  EXPECT_FLOAT_EQ(rows[0][1], -1.0f / 12.0f);
  EXPECT_FLOAT_EQ(rows[1][0], -1.0f / 6.0f);
  // The band's corner q sits at the car minus half the width across.
  EXPECT_NEAR(rows[0][0] * 100.0f + rows[0][1] * 50.0f + rows[0][3], 0.5f, 1e-5f);
  LLCarXform_Info.fScrollLength = 0.0f;
  EXPECT_FALSE(LLCarXformScrollRows(&car, rows));
  car.ai.pRefLine = nullptr;
  LLCarXformShutdown();
}

TEST_F(CarXformTest, WindowReflectionFlattensFromLevelTwo) {
  Mat_t v;
  MatMakeUnitMatrix(&v);
  v.m[5] = 2.0f;
  f32 env[3][4], win[2][4];
  for (u32 lod = 0; lod < 5; ++lod) {
    LLCarXformEnvRows(v, 0.2f, -0.4f, lod, env, win);
    EXPECT_FLOAT_EQ(win[1][1], (lod <= 1 ? -0.866f : -0.1f) * 2.0f) << "lod " << lod;
    EXPECT_FLOAT_EQ(env[1][1], -0.866f * 2.0f);
    EXPECT_FLOAT_EQ(env[0][3], 0.5f + 0.5f * 0.2f);
    EXPECT_FLOAT_EQ(env[1][3], 0.92f + 0.5f * 0.4f);
  }
}

TEST_F(CarXformTest, AxisMatrixIsHalfTurnZQuarterTurnX) {
  LLCarXformInit(4);
  MatPushUnit();
  MatRotZYX(0x800000, 0, 0x400000);
  const Mat_t& want = *MatGetCurMatrixPtr();
  for (s32 i = 0; i < 16; ++i) EXPECT_NEAR(LLCarXform_Info.mAxis.m[i], want.m[i], 1e-6f) << i;
  MatPop();
  LLCarXformShutdown();
}

TEST_F(CarXformTest, GoneTyreAndFlapsPickTheirSlots) {
  LLCarXformInit(CAR_MAX);
  CarBodyDamage_t bd{};
  CarSetup_t setup{};
  Car_t& car = m_cars[2];
  car.pBodyDamage = &bd;
  car.pSetup = &setup;
  bd.aiZoneState[11 + 2] = 2;  // tyre 2 gone
  car.render.uFlags = CAROBJ_FLAP1 | CAROBJ_FLAP2;
  Car_t* list[1] = {&car};
  LLCarXformUpdateList(list, 1);
  auto& rec = plat::gx::DefaultRecorder();
  rec.ClearJournal();
  rec.journalCalls = true;
  LLCarXformBindPosNrm(&car);
  rec.journalCalls = false;
  std::vector<u32> slots;
  for (const std::string& l : rec.calls)
    if (l.rfind("GXLoadPosMtxImm ", 0) == 0) slots.push_back(u32(std::stoul(l.substr(16))));
  EXPECT_EQ(slots, (std::vector<u32>{0, 3, 6, 12, 15, 21, 18, 24}));
  LLCarXformShutdown();
}

}  // namespace
