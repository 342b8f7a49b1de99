// Car shadows: shadow models (relocation, matching, damaged files), one
// shadow's projection, the day and night records and the database rules.
#include <cmath>
#include <cstring>
#include <vector>

#include "car_fixture.h"
#include "cargen/cargen.h"
#include "game/render/carsdw.h"
#include "platform/byteorder.h"

namespace {

class CarSdwTest : public CarRenderTest {
 protected:
  void TearDown() override {
    CarSdwShutdownDrawInfo(&m_info);
    for (void* p : m_blocks) MemFree(p);
    CarRenderTest::TearDown();
  }
  // The bytes in the console map, as a load puts them.
  u8* Place(const std::vector<u8>& bytes) {
    auto* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(bytes.size()), MEM_FLAG_ALIGN32, 0));
    std::memcpy(p, bytes.data(), bytes.size());
    m_blocks.push_back(p);
    return p;
  }
  static std::vector<u8> Bytes(const cargen::ShadowModel& m) {
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(cargen::BuildShadowModel(m, &out, &error)) << error;
    return out;
  }
  const SdwModel_t* Load(const std::vector<u8>& bytes) {
    u8* p = Place(bytes);
    if (!SdwRelocateShadow(p, u32(bytes.size()))) return nullptr;
    return reinterpret_cast<const SdwModel_t*>(p);
  }
  CarSdwDraw_t m_info{};
  std::vector<void*> m_blocks;
};

TEST_F(CarSdwTest, AGeneratedModelRelocatesAndMatchesAllThirteenTemplates) {
  for (u32 model : {0u, 4u, 8u, 9u, 16u}) {
    const std::vector<u8> bytes = Bytes(cargen::ShadowModelOf(model));
    const SdwModel_t* m = Load(bytes);
    ASSERT_NE(m, nullptr) << model;
    EXPECT_EQ(std::memcmp(m->acMagic, "RSDW", 4), 0);
    // A relocated model is taken as it is when its arrays lie inside it; a
    // block too short for them (or a file forging the mark) is refused.
    EXPECT_TRUE(SdwRelocateShadow(const_cast<SdwModel_t*>(m), u32(bytes.size())));
    EXPECT_FALSE(SdwRelocateShadow(const_cast<SdwModel_t*>(m), 32));
    ASSERT_TRUE(CarSdwInitDrawInfo(&m_info, m));
    for (s32 t = 0; t < SDW_NUM_TEMPLATES; ++t) {
      const CarSdwTemplate_t& ct = m_info.aTemplates[t];
      ASSERT_NE(ct.pRecord, nullptr) << t;
      EXPECT_STREQ(ct.pRecord->acName, _CarSdw_strTemplateNames[t]);
      EXPECT_EQ(ct.pRecord->uNumVerts, 8u);
      for (u32 k = 0; k < 8; ++k) EXPECT_EQ(ct.ppVerts[k], &m_info.pWork[ct.piIndex[k]]);
    }
    CarSdwShutdownDrawInfo(&m_info);
  }
}

TEST_F(CarSdwTest, DamagedFilesEndTemplatesInsteadOfReadingPastTheirArrays) {
  cargen::ShadowModel m;
  m.Verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  auto tmpl = [](const char* name, std::vector<s32> idx) {
    cargen::ShadowTemplate t;
    t.Name = name;
    t.Index = idx;
    t.Tex.assign(idx.size() * 2, 0.5f);
    t.Stretch.assign(idx.size(), 0.0f);
    return t;
  };
  m.Templates = {tmpl("carSdwRF", {0, 1, 2, 3}), tmpl("carSdwLF", {0, 1, 90, 3}), tmpl("carSdwLR", {0, -1, 2, 3}),
                 tmpl("unknown", {0, 1})};
  std::vector<u8> bytes = Bytes(m);
  const SdwModel_t* s = Load(bytes);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(CarSdwInitDrawInfo(&m_info, s));
  EXPECT_EQ(m_info.aTemplates[0].pRecord->uNumVerts, 4u);
  EXPECT_EQ(m_info.aTemplates[1].pRecord->uNumVerts, 2u);  // vertex 90 of 4 ends it
  EXPECT_EQ(m_info.aTemplates[2].pRecord->uNumVerts, 4u);  // -1 is no vertex, not an end
  EXPECT_EQ(m_info.aTemplates[2].ppVerts[1], nullptr);
  EXPECT_EQ(m_info.aTemplates[2].piIndex[1], -1);
  EXPECT_EQ(m_info.aTemplates[3].pRecord, nullptr);
  CarSdwShutdownDrawInfo(&m_info);

  // The index list cut short by the file's end; a vertex offset past the
  // file (no vertices); a header alone; another magic.
  const u32 offIndex = plat::be32(&bytes[20]);
  std::vector<u8> cut(bytes.begin(), bytes.begin() + offIndex + 5);
  s = Load(cut);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pTemplates.get()[0].uNumVerts, 4u);
  EXPECT_EQ(s->pTemplates.get()[1].uNumVerts, 1u);
  std::vector<u8> far = bytes;
  plat::put_be32(&far[8], 0x7FFFFFF0u);
  s = Load(far);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->uNumVerts, 0u);
  EXPECT_EQ(s->pVerts.get(), nullptr);
  for (u32 t = 0; t < s->uNumTemplates; ++t) EXPECT_EQ(s->pTemplates.get()[t].uNumVerts, 0u);
  std::vector<u8> header(bytes.begin(), bytes.begin() + 32);
  s = Load(header);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->uNumTemplates, 0u);
  std::vector<u8> other = bytes;
  other[0] = 'X';
  EXPECT_EQ(Load(other), nullptr);
  EXPECT_FALSE(SdwRelocateShadow(Place(bytes), 31));
}

TEST_F(CarSdwTest, AShadowIsStretchedMovedWithTheCarAndLaidOnThePlane) {
  const SdwModel_t* s = Load(Bytes(cargen::ShadowModelOf(0)));
  ASSERT_TRUE(CarSdwInitDrawInfo(&m_info, s));
  Mat_t car;
  MatMakeUnitMatrix(&car);
  car.m[3] = 100.0f, car.m[7] = 50.0f, car.m[11] = 3.0f;
  const f32 plane[4] = {0.0f, 0.0f, 1.0f, -1.0f};  // z = 1
  const Vec3_t light{0.0f, 0.6f, 0.8f};
  CarSdwParm_t p{0x010104D2, plane, &light, &car, 0.0f, 2, 0};
  const Vec3_t* v = nullptr;
  ASSERT_TRUE(llCShadowDraw(&m_info, &p));
  ASSERT_EQ(llCShadowLastStrip(&v), 8u);
  std::vector<Vec3_t> plain(v, v + 8);
  for (const Vec3_t& q : plain) {
    EXPECT_NEAR(q.vz, 1.0f, 1e-4f);
    // Moved with the car, then 2 ft down along the light: 1.5 ft back in y.
    EXPECT_GT(q.vx, 90.0f);
    EXPECT_LT(q.vx, 110.0f);
  }
  const f32 shiftY = plain[0].vy - (50.0f + cargen::ShadowModelOf(0).Verts[16][1]);
  EXPECT_NEAR(shiftY, -1.5f, 1e-3f);
  // The rear shadow's far rows move back with the amount; the near row stays.
  p.fAmount = 1.0f;
  ASSERT_TRUE(llCShadowDraw(&m_info, &p));
  llCShadowLastStrip(&v);
  EXPECT_NEAR(v[0].vy, plain[0].vy, 1e-4f);
  EXPECT_LT(v[7].vy, plain[7].vy - 4.0f);
  // A light along the ground plane casts nothing; no such template either.
  const Vec3_t flat{1.0f, 0.0f, 0.0f};
  p.pLightDir = &flat;
  EXPECT_FALSE(llCShadowDraw(&m_info, &p));
  EXPECT_EQ(llCShadowLastStrip(nullptr), 0u);
  p.pLightDir = &light;
  p.uTemplate = 13;
  EXPECT_FALSE(llCShadowDraw(&m_info, &p));
}

TEST_F(CarSdwTest, LightDirectionAndDepthRange) {
  const Vec3_t dir{3.0f, 4.0f, -7.0f};
  CarSdwSetDrawInfoLightDir(&m_info, &dir, 0.6f);
  EXPECT_NEAR(m_info.HorzDir.vx, 0.6f, 1e-6f);
  EXPECT_NEAR(m_info.HorzDir.vy, 0.8f, 1e-6f);
  EXPECT_NEAR(m_info.LightDir.vx, 0.48f, 1e-6f);
  EXPECT_NEAR(m_info.LightDir.vy, 0.64f, 1e-6f);
  EXPECT_NEAR(m_info.LightDir.vz, 0.6f, 1e-6f);
  EXPECT_FLOAT_EQ(llCShadowDepthEnd(10.0f), 1.0f - 10.0f * 0.00023325f);
  EXPECT_FLOAT_EQ(llCShadowDepthEnd(41.0f), 1.0f - 40.0f * 0.00023325f);
  EXPECT_FLOAT_EQ(llCShadowDepthEnd(-2.0f), 1.0f);
}

// ---- day and night records -------------------------------------------------------------------
CarSdwDayIn_t Day(Vec3_t x, Vec3_t y, Vec3_t z, f32 height, f32 elevation) {
  CarSdwDayIn_t in{};
  in.X = x, in.Y = y, in.Z = z;
  in.P = {0.0f, 0.0f, height + 0.25f};
  in.afPlane[2] = 1.0f;
  in.H = {0.0f, 1.0f};
  const f32 k = std::sqrt(1.0f - elevation * elevation);
  in.D = {0.0f, k, elevation};
  return in;
}

TEST(CarSdwDay, Records) {
  const Vec3_t up{0, 0, 1}, down{0, 0, -1};
  struct Case {
    const char* name;
    Vec3_t x, y, z;
    f32 height, elevation;
    u16 main, fade, bot;
    u32 mainAlpha, fadeAlpha, botAlpha;
    f32 amount;
  } cases[] = {
      // Along the light (b = 0), light high: no main shadow, the fade at 210.
      {"along", {1, 0, 0}, {0, 1, 0}, up, 0.0f, 0.6f, 2, 6, 5, 0, 210, 240, 1.0f},
      {"along, 2 ft up", {1, 0, 0}, {0, 1, 0}, up, 2.0f, 0.6f, 2, 6, 5, 0, 105, 240, 1.0f},
      {"along, 4 ft up", {1, 0, 0}, {0, 1, 0}, up, 4.0f, 0.6f, 2, 6, 5, 0, 0, 240, 1.0f},
      {"away from the light", {-1, 0, 0}, {0, -1, 0}, up, 0.0f, 0.6f, 1, 4, 5, 0, 210, 240, 1.0f},
      // Across the light (|b| = 1): the main shadow at 210 x (s + 1 - g) = 210.
      {"across, light right", {0, 1, 0}, {-1, 0, 0}, up, 0.0f, 0.6f, 2, 6, 5, 210, 0, 240, 0.0f},
      {"across, light left", {0, -1, 0}, {1, 0, 0}, up, 0.0f, 0.6f, 3, 6, 5, 210, 0, 240, 0.0f},
      // Low light (g = 0.5): 315 is held to 255 before the fade: (210 - 255) x g gives 0.
      {"low light", {0, 1, 0}, {-1, 0, 0}, up, 0.0f, 0.075f, 2, 6, 5, 255, 0, 240, 0.0f},
      // Rolled: only the flipped bottom shadow, by how far.
      {"rolled left", {0.1f, 0, 0.995f}, {0, 1, 0}, down, 0.0f, 0.6f, 2, 6, 7, 0, 0, 240, 1.0f},
      {"rolled a little", {0.995f, 0, -0.1f}, {0, 1, 0}, down, 0.0f, 0.6f, 2, 6, 8, 0, 0, 120, 1.0f},
  };
  for (const Case& c : cases) {
    CarSdwDayRec_t r;
    _CarSdwSetDayCarInfo(Day(c.x, c.y, c.z, c.height, c.elevation), &r);
    EXPECT_EQ(r.uMainTemplate, c.main) << c.name;
    EXPECT_EQ(r.uFadeTemplate, c.fade) << c.name;
    EXPECT_EQ(r.uBotTemplate, c.bot) << c.name;
    EXPECT_EQ(r.uMainAlpha, c.mainAlpha) << c.name;
    EXPECT_EQ(r.uFadeAlpha, c.fadeAlpha) << c.name;
    EXPECT_EQ(r.uBotAlpha, c.botAlpha) << c.name;
    EXPECT_NEAR(r.fAmount, c.amount, 1e-6f) << c.name;
    EXPECT_FLOAT_EQ(r.afPlane[3], -0.25f) << c.name;
  }
}

TEST(CarSdwNight, HalfwayBetweenPolesBothShadowsOfTheRowShareTheStrength) {
  CarSdwNightIn_t in{};
  in.X = {1, 0, 0}, in.Y = {0, 1, 0}, in.P = {0, 0, 0.25f};
  in.afPlane[2] = 1.0f;
  in.T = {0.0f, 1.0f};
  in.aRows[0] = {8, 30.0f};
  in.aRows[1] = {6, 20.0f};
  in.fLap = 3.28125f;  // row 1: 26.25 poles, u = 0.25
  CarSdwNightRec_t r;
  _CarSdwSetNightCarInfo(in, &r);
  const u8 half = CarSdwNightAlpha(0.5f);
  EXPECT_EQ(half, 30);
  EXPECT_EQ(r.auAlpha[1], half);
  EXPECT_EQ(r.auAlpha[2], half);
  // Row 2: 19.6875 poles, w = 0.6875 - 0.5 = 0.1875, q2 = 0.375.
  EXPECT_EQ(r.auAlpha[0], CarSdwNightAlpha(0.375f));
  EXPECT_EQ(r.auAlpha[3], CarSdwNightAlpha(0.625f));
  // Two feet up: f = 0.5.
  in.P.vz = 2.25f;
  _CarSdwSetNightCarInfo(in, &r);
  EXPECT_EQ(r.auAlpha[1], CarSdwNightAlpha(0.25f));
  EXPECT_EQ(r.auAlpha[2], CarSdwNightAlpha(0.25f));
  // Directions: the row's height, the tangent turned by A (u x half a turn
  // of 8388608 units) and a quarter turn more.
  in.P.vz = 0.25f;
  _CarSdwSetNightCarInfo(in, &r);
  EXPECT_FLOAT_EQ(r.aLightDir[1].vz, 30.0f);
  EXPECT_FLOAT_EQ(r.aLightDir[0].vz, 20.0f);
  const f32 n = 1.0f / std::sqrt(1.0f + 900.0f);
  const f32 a = 0.25f * 3.14159265f;  // 2097152 of 16777216 units a turn
  EXPECT_NEAR(r.aLightDir[1].vx, -n * std::sin(a), 1e-5f);
  EXPECT_NEAR(r.aLightDir[1].vy, n * std::cos(a), 1e-5f);
  EXPECT_NEAR(r.aLightDir[2].vx, -n * std::sin(a + 1.5707963f), 1e-5f);
  for (s32 k = 0; k < 4; ++k) {
    const Vec3_t& d = r.aLightDir[k];
    const u8 expect = d.vy < 0 ? (d.vx < 0 ? 9 : 10) : (d.vx < 0 ? 12 : 11);
    EXPECT_EQ(r.auTemplate[k], expect) << k;
    EXPECT_FLOAT_EQ(r.afAmount[k], std::fabs(d.vy)) << k;
  }
}

TEST(CarSdwNight, StrengthFunction) {
  EXPECT_FLOAT_EQ(CarSdwNightStrength(0.6f), 0.3f);
  EXPECT_FLOAT_EQ(CarSdwNightStrength(1.0f), 0.9f);
  EXPECT_NEAR(CarSdwNightAlpha(1.0f), 108, 1);
  EXPECT_EQ(CarSdwNightAlpha(3.0f), 255);
  EXPECT_EQ(CarSdwNightAlpha(-1.0f), 0);
}

TEST(CarSdwDB, RowsAndElevation) {
  const CarSdwRow_t stored[2] = {{3, 0.0f}, {12, 40.0f}};
  CarSdwRow_t r[2];
  _SdwNightRows(stored, false, r);
  EXPECT_EQ(r[0].iCount, 5);
  EXPECT_FLOAT_EQ(r[0].fHeight, 0.01f);
  EXPECT_EQ(r[1].iCount, 12);
  EXPECT_FLOAT_EQ(r[1].fHeight, 40.0f);
  _SdwNightRows(stored, true, r);
  EXPECT_EQ(r[0].iCount, 12);
  EXPECT_EQ(r[1].iCount, 5);
  const CarSdwRow_t negative[2] = {{5, -3.0f}, {4, 1.0f}};
  _SdwNightRows(negative, false, r);
  EXPECT_FLOAT_EQ(r[0].fHeight, 0.01f);
  EXPECT_EQ(r[1].iCount, 5);
  EXPECT_FLOAT_EQ(_SdwDayElevation(1.5f), 1.0f);
  EXPECT_FLOAT_EQ(_SdwDayElevation(-0.5f), 0.0f);
  EXPECT_FLOAT_EQ(_SdwDayElevation(0.4f), 0.4f);
}

TEST(CarSdwRes, ResourcesBySeriesAndModel) {
  EXPECT_EQ(CarSdwModelRes(0, 0), 397u);
  EXPECT_EQ(CarSdwModelRes(1, 0), 397u);
  EXPECT_EQ(CarSdwModelRes(2, 4), 405u);
  EXPECT_EQ(CarSdwModelRes(3, 8), 414u);
  const u32 prodModels[] = {420, 425, 430, 435, 440, 445, 445, 445};
  const u32 prodTex[] = {421, 426, 431, 436, 441, 446, 451, 456};
  for (s32 m = 9; m <= 16; ++m) {
    EXPECT_EQ(CarSdwModelRes(4, m), prodModels[m - 9]) << m;
    EXPECT_EQ(CarSdwTexRes(4, m), prodTex[m - 9]) << m;
  }
  EXPECT_EQ(CarSdwModelRes(4, 2), 420u);
  EXPECT_EQ(CarSdwTexRes(0, 0), 396u);
  EXPECT_EQ(CarSdwTexRes(2, 4), 406u);
  EXPECT_EQ(CarSdwTexRes(3, 8), 415u);
}

}  // namespace
