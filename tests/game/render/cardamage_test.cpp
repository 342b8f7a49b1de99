// Palette damage (marks raised in each car's own tire-mark palette) and
// blend damage (record pool, weights, scheduling).
#include <cstring>
#include <vector>

#include "car_fixture.h"
#include "cargen/cargen.h"
#include "tmodel/tmodel.h"
#include "dmgcfg/dmgcfg.h"
#include "game/render/carblend.h"
#include "game/render/carobj_local.h"
#include "game/render/carpdmg.h"
#include "game/render/damageconfig.h"
#include "game/world/bodydamage.h"
#include "game/world/carphys.h"

namespace {

// Checks both forms of car damage: marks raised in per-car palettes, and body blending driven by
// damage targets. The palette tests give cars 0 to 2 a palette each and read entries back as alpha
// and intensity. The blend tests load a sample damage configuration, choose a series or bind a
// generated body, assign a car a record and synthesise, then look at the weights, the channel data
// or the car's flags. A car must hold a record before it is synthesised, and a bound body must
// outlive the blend set-up that uses it.
class PalDamageTest : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    LLCarPDmgInit(3, nullptr);
    // Source entries: alpha 200 (entries 0-127), 255 (128-255); intensity = index.
    for (u32 i = 0; i < CARPDMG_ENTRIES; ++i) {
      // Alpha sits in the high byte and intensity in the low one: entry 10 becomes 200 << 8 | 10,
      // or 0xC80A.
      const u16 v = u16((i < 128 ? 200u : 255u) << 8 | (i & 0xFF));
      u8* b = reinterpret_cast<u8*>(&LLCarPDmgInfo.auSource[i]);
      // Written high byte first, so the stored order is the same whatever the host's byte order.
      b[0] = u8(v >> 8), b[1] = u8(v);
    }
    // Each palette starts as a copy of the source: 256 entries of two bytes, 512 bytes.
    for (u32 k = 0; k < 3; ++k) std::memcpy(LLCarPDmgInfo.pData + k * CARPDMG_ENTRIES, LLCarPDmgInfo.auSource, 512);
    // Car c wears slot c, so the tests can use one number as the car index for the calls and as
    // the slot for reading back.
    for (s32 c = 0; c < 3; ++c) m_cars[c].render.uPaletteSlot = u32(c);
    // Brings every alpha to 0 but leaves the intensities, so each test starts with its marks
    // hidden.
    for (s32 c = 0; c < 3; ++c) LLCarPDmgResetPaletteEntries(c);
  }
  void TearDown() override {
    LLCarPDmgShutdown();
    CarRenderTest::TearDown();
  }
  static u32 Alpha(u32 slot, u32 e) { return LLCarPDmgGetEntry(slot, e) >> 8; }
  static u32 Intensity(u32 slot, u32 e) { return LLCarPDmgGetEntry(slot, e) & 0xFF; }
};

TEST_F(PalDamageTest, GradualRaisesReachTheSourceAlphaAndStay) {
  // Each call adds a quarter of the source alpha, 0.25 x 200 = 50, and the fourth reaches 200; the
  // fifth must not go past it.
  const u32 expect[5] = {50, 100, 150, 200, 200};
  for (u32 n = 0; n < 5; ++n) {
    LLCarPDmgApplyPaletteDamage(1, 96, 127, 0.25f, 0);
    EXPECT_EQ(Alpha(1, 96), expect[n]) << n;
    EXPECT_EQ(Alpha(1, 127), expect[n]) << n;
    EXPECT_EQ(Intensity(1, 100), 100u);
  }
  // Other cars and other entries are untouched.
  EXPECT_EQ(Alpha(0, 96), 0u);
  // 95 and 128 lie just outside the range 96-127, whose two ends are both included.
  EXPECT_EQ(Alpha(1, 95), 0u);
  EXPECT_EQ(Alpha(1, 128), 0u);
  // Amount 1 shows a mark at once.
  LLCarPDmgApplyPaletteDamage(2, 0, 15, 1.0f, 0);
  EXPECT_EQ(Alpha(2, 7), 200u);
}

TEST_F(PalDamageTest, DirectLevels) {
  struct Case {
    u8 mode;
    u32 entry, alpha;
  } cases[] = {{1, 200, 1}, {255, 200, 255}, {128, 200, 128}, {1, 10, 1}, {255, 10, 200}, {64, 10, 51}};
  for (const Case& c : cases) {
    // Without the reset a case would start from the alpha the previous one left.
    LLCarPDmgResetPaletteEntries(0);
    // The amount is 0, so the level alone must produce the alpha.
    LLCarPDmgApplyPaletteDamage(0, s32(c.entry), s32(c.entry), 0.0f, c.mode);
    EXPECT_EQ(Alpha(0, c.entry), c.alpha) << int(c.mode) << " " << c.entry;
    EXPECT_EQ(Intensity(0, c.entry), c.entry & 0xFF);
  }
}

TEST_F(PalDamageTest, ResetsKeepIntensitiesSoMarksReturnWithTheirShading) {
  LLCarPDmgApplyPaletteDamage(0, 0, 255, 1.0f, 0);
  LLCarPDmgResetPaletteDamage(0, 32, 47);
  EXPECT_EQ(Alpha(0, 40), 0u);
  EXPECT_EQ(Intensity(0, 40), 40u);
  EXPECT_EQ(Alpha(0, 48), 200u);
  LLCarPDmgResetPaletteEntries(0);
  for (u32 e = 0; e < 256; ++e) {
    EXPECT_EQ(Alpha(0, e), 0u);
    EXPECT_EQ(Intensity(0, e), e);
  }
  // A raise touches alpha only, so entry 40 can read 200 and 40 again only if both resets left its
  // intensity in place.
  LLCarPDmgApplyPaletteDamage(0, 32, 47, 1.0f, 0);
  EXPECT_EQ(LLCarPDmgGetEntry(0, 40), u16(200 << 8 | 40));
}

TEST_F(PalDamageTest, RangesAreKeptInThePaletteAndCarsWithoutASlotAreSkipped) {
  // The range is cut to 250-255 and still applied, not refused as a whole.
  LLCarPDmgApplyPaletteDamage(0, 250, 400, 1.0f, 0);
  for (u32 e = 250; e < 256; ++e) EXPECT_EQ(Alpha(0, e), 255u) << e;
  // Cut at the low end to entries 0 and 1.
  LLCarPDmgApplyPaletteDamage(0, -20, 1, 1.0f, 0);
  EXPECT_EQ(Alpha(0, 0), 200u);
  LLCarPDmgResetPaletteDamage(0, 254, 9999);
  EXPECT_EQ(Alpha(0, 255), 0u);
  EXPECT_EQ(Alpha(0, 253), 255u);
  // first > last: nothing.
  LLCarPDmgApplyPaletteDamage(1, 20, 10, 1.0f, 0);
  for (u32 e = 0; e < 256; ++e) EXPECT_EQ(Alpha(1, e), 0u);
  // No decal slot, a slot past the palettes, a car index outside: nothing.
  m_cars[3].render.uPaletteSlot = CAROBJ_NO_SLOT;
  // The fixture sets up three palettes, 0 to 2, so 3 is the first slot past them.
  m_cars[4].render.uPaletteSlot = 3;
  for (s32 car : {3, 4, -1, 44, 1000}) {
    LLCarPDmgApplyPaletteDamage(car, 0, 255, 1.0f, 0);
    LLCarPDmgResetPaletteDamage(car, 0, 255);
    LLCarPDmgResetPaletteEntries(car);
  }
  for (u32 e = 0; e < 256; ++e) EXPECT_EQ(Alpha(1, e), 0u);
}

TEST_F(PalDamageTest, TheVictoryLaneKeepsTheWinnersMarksInSlotZero) {
  LLCarPDmgApplyPaletteDamage(2, 64, 95, 1.0f, 0);
  // The first argument is the source slot and the second the destination; the whole palette is
  // copied, so entry 10, unmarked in slot 2, is unmarked in slot 0 too.
  LLCarPDmgCopySlot(2, 0);
  EXPECT_EQ(Alpha(0, 70), 200u);
  EXPECT_EQ(Alpha(0, 10), 0u);
  LLCarPDmgCopySlot(2, 7);  // no such slot: nothing
  LLCarPDmgCopySlot(9, 0);
  EXPECT_EQ(Alpha(0, 70), 200u);
}

TEST_F(PalDamageTest, TheJournalNotesCallsForTests) {
  std::vector<std::string> j;
  LLCarPDmgSetJournal(&j);
  LLCarPDmgApplyPaletteDamage(0, 16, 31, 0.0f, 3);
  LLCarPDmgResetPaletteDamage(0, 16, 31);
  // The journal is a local vector, so it is detached before it goes out of scope.
  LLCarPDmgSetJournal(nullptr);
  EXPECT_EQ(j, (std::vector<std::string>{"LLCarPDmgApplyPaletteDamage 0 16 31 0.0000 3",
                                         "LLCarPDmgResetPaletteDamage 0 16 31"}));
}

// ---- blend damage ------------------------------------------------------------------------------
class BlendDamageTest : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    const std::vector<u8> cfg = DamageConfigSerialise(dmgcfg::SampleConfig());
    ASSERT_TRUE(DamageConfigC::LoadFromMemory(cfg.data(), u32(cfg.size())));
    std::memset(m_bd, 0, sizeof m_bd);
    std::memset(m_setup, 0, sizeof m_setup);
    // Every car gets damage and set-up records of its own, all zero: no target damaged, car model
    // 0.
    for (s32 i = 0; i < CAR_MAX; ++i) m_cars[i].pBodyDamage = &m_bd[i], m_cars[i].pSetup = &m_setup[i];
    _LLCarObj_RenderInfo = {};
    _LLCarObj_RenderInfo.iPool = -1;
    _LLCarObj_RenderInfo.bUp = 1;
  }
  void TearDown() override {
    LLCarBlendShutdown(false);
    DamageConfigC::Unload();
    _LLCarObj_RenderInfo = {};
    CarRenderTest::TearDown();
  }
  void Series(s32 series, u32 model) {
    // The channel counts belong to the series, so the blend damage is taken down and set up again,
    // here without body models: weights and records only.
    LLCarBlendShutdown(false);
    LLCarBlendInit({nullptr, nullptr, series}, false);
    for (CarSetup_t& s : m_setup) s.uCarModel = model;
  }
  // The car generator's level-0 body of a car model, relocated in the main
  // heap and bound, as the blend damage's body models (free *h after).
  void BlendOverBody(u32 model, TMModel_T body[3], TMHeader_t** h) {
    // The caller ends what is begun here, in this order: blend shutdown, then the freeing of *h,
    // then TMModelShutdown.
    TMModelInit(17);
    std::vector<u8> bytes;
    std::string error;
    // A failed ASSERT leaves only this helper, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(tmodel::Build(cargen::BodyModel(model, 0), &bytes, &error)) << error;
    *h = static_cast<TMHeader_t*>(MemHAllocMem(MEM_HEAP_MAIN, u32(bytes.size()), MEM_FLAG_ALIGN32, 0));
    ASSERT_NE(*h, nullptr);
    std::memcpy(*h, bytes.data(), bytes.size());
    TMModelResRelocate(*h, u32(bytes.size()));
    ASSERT_TRUE((*h)->bRelocated);
    TMModelBindModelRes(&body[0], *h);
    ASSERT_NE(body[0].pGeometry, nullptr);
    LLCarBlendShutdown(false);
    LLCarBlendInit({body, nullptr, 0}, false);
  }
  // Cars are listed in index order, and _LLCarObjBlendCars serves them in that order, so the tests
  // can tell which cars get records first.
  void Sorted(s32 n) {
    for (s32 i = 0; i < n; ++i) _LLCarObj_RenderInfo.apSorted[i] = &m_cars[i];
    _LLCarObj_RenderInfo.iNumSorted = n;
  }
  CarBodyDamage_t m_bd[CAR_MAX];
  CarSetup_t m_setup[CAR_MAX];
};

TEST_F(BlendDamageTest, NinthDamagedCarWaitsForARecord) {
  Series(0, 0);
  Field(9);
  Sorted(9);
  for (s32 i = 0; i < 9; ++i) m_cars[i].render.uFlags = CAROBJ_BLEND;
  // Three syntheses a frame: records go to cars 0-2, 3-5, then 6 and 7.
  for (s32 f = 0; f < 3; ++f) _LLCarObjBlendCars();
  for (s32 i = 0; i < 8; ++i) EXPECT_EQ(LLCarBlendRecordOf(&m_cars[i]), i) << i;
  EXPECT_EQ(LLCarBlendRecordOf(&m_cars[8]), -1);
  EXPECT_EQ(m_cars[8].render.uFlags & CAROBJ_BLEND, u32(CAROBJ_BLEND));
  // All eight records are in use, so car 8 keeps its blend flag and asks again in each frame.
  EXPECT_EQ(_LLCarBlend_Assign.iNumFree, 0);
  _LLCarObjBlendCars();
  EXPECT_EQ(m_cars[8].render.uFlags & CAROBJ_BLEND, u32(CAROBJ_BLEND));
  // A record set free goes to the waiting car in the next frame.
  LLCarBlendRemove(&m_cars[4], false);
  EXPECT_EQ(m_cars[4].render.pBlendModel, nullptr);
  _LLCarObjBlendCars();
  // Car 8 takes over record 4, the one car 4 gave up.
  EXPECT_EQ(LLCarBlendRecordOf(&m_cars[8]), 4);
  // Once synthesised, the car has the damaged flag in place of the blend flag.
  EXPECT_EQ(m_cars[8].render.uFlags, u32(CAROBJ_DAMAGED));
}

TEST_F(BlendDamageTest, TargetDamageBecomesChannelWeights) {
  Series(0, 0);
  ASSERT_EQ(_LLCarBlend_iNumChannels, 63);
  ASSERT_EQ(_LLCarBlend_iNumUnderChannels, 12);
  ASSERT_TRUE(LLCarBlendAssign(&m_cars[0]));
  // Targets run from 0 to 128 and weights from 0 to 4096, a factor of 32: 128 gives 4096, 64 gives
  // 2048, 1 gives 32 and the underside's 96 gives 3072.
  m_bd[0].aTarget[5] = 128;
  m_bd[0].aTarget[6] = 64;
  m_bd[0].aTarget[7] = 1;
  m_bd[0].aUnderside[2] = 96;
  LLCarBlendSynthesize(&m_cars[0], true);
  EXPECT_EQ(_LLCarBlend_TgtDmgBuf[5], 4096);
  EXPECT_EQ(_LLCarBlend_TgtDmgBuf[6], 2048);
  EXPECT_EQ(_LLCarBlend_TgtDmgBuf[7], 32);
  EXPECT_EQ(_LLCarBlend_TgtDmgBuf[8], 0);
  // The underside channel is looked up because the configuration maps target 2 to it; the body
  // targets above land on channels of their own number.
  EXPECT_EQ(_LLCarBlend_underTgtDmgBuf[DamageConfigC::GetSeriesBlendDamageUndersideChannel(&m_cars[0], 2)], 3072);
}

TEST_F(BlendDamageTest, TruckTargetsWithoutAChannelDoNotDeform) {
  Series(2, 4);
  ASSERT_EQ(_LLCarBlend_iNumChannels, 41);
  ASSERT_TRUE(LLCarBlendAssign(&m_cars[0]));
  for (s32 t = 0; t < 63; ++t) m_bd[0].aTarget[t] = 128;
  LLCarBlendSynthesize(&m_cars[0], true);
  // Counts the channels at full weight: 28 from targets 3-30, one from 32 and 12 from 35-46, 41 in
  // all.
  u32 full = 0;
  for (s32 c = 0; c < 41; ++c) full += _LLCarBlend_TgtDmgBuf[c] == 4096;
  // Targets 3-30, 32 and 35-46 map to channels 0-40; the others to -1.
  EXPECT_EQ(full, 41u);
  EXPECT_EQ(DamageConfigC::GetSeriesBlendDamageChannel(&m_cars[0], 0), -1);
  for (s32 t = 0; t < 63; ++t) m_bd[0].aTarget[t] = 0;
  // Only targets mapped to -1 are damaged now, so any weight that is not 0 would mean one had
  // reached a channel.
  for (s32 t : {0, 1, 2, 31, 33, 34, 47, 62}) m_bd[0].aTarget[t] = 128;
  LLCarBlendSynthesize(&m_cars[0], true);
  for (s32 c = 0; c < 41; ++c) EXPECT_EQ(_LLCarBlend_TgtDmgBuf[c], 0) << c;
}

TEST_F(BlendDamageTest, AModelWithFewerChannelsThanTheWeightsBlendsOnlyWhatItHas) {
  // The truck's shell has a blend group of 41 channels; the stock series
  // gives 63 weights, all full.
  TMModel_T body[3] = {};
  TMHeader_t* h = nullptr;
  ASSERT_NO_FATAL_FAILURE(BlendOverBody(4, body, &h));
  // The cars use stock model 0 while the bound body is the truck's, which makes the two channel
  // counts differ: 63 weights against 41 channels.
  for (CarSetup_t& st : m_setup) st.uCarModel = 0;
  ASSERT_EQ(_LLCarBlend_iNumChannels, 63);
  ASSERT_TRUE(LLCarBlendAssign(&m_cars[0]));
  for (s32 t = 0; t < 63; ++t) m_bd[0].aTarget[t] = 128;
  LLCarBlendSynthesize(&m_cars[0], false);
  const TMModel_T* copy = LLCarBlendGetBody(&m_cars[0], 0);
  ASSERT_NE(copy, nullptr);
  u32 blended = 0;
  // A channel entry that is not null carries blended data in place of the model's own.
  for (u32 c = 0; c < copy->pGeometry->nChannels; ++c) blended += copy->ppChannelData[c] != nullptr;
  EXPECT_GT(blended, 0u);
  // Removal gives the copy its own data back.
  LLCarBlendRemove(&m_cars[0], false);
  for (u32 c = 0; c < copy->pGeometry->nChannels; ++c) EXPECT_EQ(copy->ppChannelData[c], nullptr) << c;
  // The blend damage was set up over the body in h, so it is shut down before that memory is
  // freed.
  LLCarBlendShutdown(false);
  MemFree(h);
  TMModelShutdown();
}

// A car blends from the record of its damage shape and the result lands on
// that record's channels, which the draw (bound with the same base) reads.
// The paint scheme's skin byte plays no part.
TEST_F(BlendDamageTest, EachDamageShapeBlendsWhereItIsDrawn) {
  TMModel_T body[3] = {};
  TMHeader_t* h = nullptr;
  ASSERT_NO_FATAL_FAILURE(BlendOverBody(0, body, &h));
  const TMGeom_T* geoms = body[0].pGeometry->pGeom.get();
  // Looks for the first geometry with 62 targets; the three damage shapes' geometries follow one
  // another from there, so shape s is at group + s.
  u32 group = 0;
  while (group < body[0].pGeometry->nGeom && geoms[group].nTargets != 62) ++group;
  ASSERT_LT(group, body[0].pGeometry->nGeom);
  CarInfo_t info[3] = {};
  for (u32 shape = 0; shape < 3; ++shape) {
    Car_t& car = m_cars[shape];
    // The skin differs from the shape (5, 6, 7 against 0, 1, 2), so choosing by skin would give
    // the wrong variant.
    info[shape].uSkin = u8(5 + shape);
    car.pInfo = &info[shape];
    m_setup[shape].uCarModel = shape;
    m_setup[shape].uShapeIndex = shape;
    EXPECT_EQ(CarObjModelVariant(&car), s32(shape));
    BDInitCar(&car, 0);  // the shape's selector target at full
    m_bd[shape].aTarget[5] = 128;
    ASSERT_TRUE(LLCarBlendAssign(&car));
    LLCarBlendSynthesize(&car, false);
    const TMModel_T* copy = LLCarBlendGetBody(&car, 0);
    ASSERT_NE(copy, nullptr);
    for (u32 other = 0; other < 3; ++other) {
      const void* over = copy->ppChannelData[geoms[group + other].iChannel];
      // Of the three shapes' channels, only the car's own may be overridden; the other two must
      // stay null.
      EXPECT_EQ(over != nullptr, other == shape) << shape << " " << other;
    }
  }
  // The pInfo pointers lead to a local array, so they are cleared before it goes.
  for (u32 shape = 0; shape < 3; ++shape) LLCarBlendRemove(&m_cars[shape], false), m_cars[shape].pInfo = nullptr;
  LLCarBlendShutdown(false);
  MemFree(h);
  TMModelShutdown();
}

TEST_F(BlendDamageTest, ProductionAndPaceCarsNeverBlend) {
  for (u32 model : {9u, 10u, 16u, 3u}) {
    Series(4, model);
    // Assignment still succeeds for these models; it is the synthesis that refuses, which the
    // unchanged count shows.
    ASSERT_TRUE(LLCarBlendAssign(&m_cars[0]));
    m_bd[0].aTarget[5] = 128;
    const u32 before = LLCarBlendSynthCount();
    LLCarBlendSynthesize(&m_cars[0], false);
    EXPECT_EQ(LLCarBlendSynthCount(), before) << model;
  }
  Series(0, 0);
  CarInfo_t info{};
  // Model 0 of series 0 does blend in the other tests and target 5 is still at 128, so the car
  // type alone stops the synthesis here.
  info.iCarType = CAR_TYPE_PACE;
  m_cars[0].pInfo = &info;
  ASSERT_TRUE(LLCarBlendAssign(&m_cars[0]));
  const u32 before = LLCarBlendSynthCount();
  LLCarBlendSynthesize(&m_cars[0], false);
  EXPECT_EQ(LLCarBlendSynthCount(), before);
  m_cars[0].pInfo = nullptr;
}

TEST_F(BlendDamageTest, RepairedComputerCarLosesItsRecordAPlayerKeepsIt) {
  Series(0, 0);
  // Car 0 is the player's; cars 1 to 3 are the computer's.
  Field(4, 1);
  Sorted(4);
  // Car 0 holds record 0 beforehand, so the frame below gives record 1 to car 1.
  ASSERT_TRUE(LLCarBlendAssign(&m_cars[0]));
  for (s32 i = 0; i < 4; ++i) m_cars[i].render.uFlags = CAROBJ_BLEND;
  _LLCarObjBlendCars();
  EXPECT_EQ(LLCarBlendRecordOf(&m_cars[1]), 1);
  EXPECT_EQ(LLCarBlendRecordOf(&m_cars[3]), -1);  // waits: three ran
  const u32 before = LLCarBlendSynthCount();
  for (s32 i : {0, 1}) m_cars[i].render.uFlags |= CAROBJ_BLEND | CAROBJ_REPAIR;
  _LLCarObjBlendCars();
  // Both re-synthesised in this frame; the computer car's record is free again.
  EXPECT_GE(LLCarBlendSynthCount(), before + 2);
  EXPECT_EQ(LLCarBlendRecordOf(&m_cars[1]), -1);
  EXPECT_EQ(m_cars[1].render.uFlags & (CAROBJ_REPAIR | CAROBJ_DAMAGED | CAROBJ_BLEND), 0u);
  // The player's car loses its repair and damaged flags like the computer's, but its record stays
  // with it.
  EXPECT_EQ(LLCarBlendRecordOf(&m_cars[0]), 0);
  EXPECT_EQ(m_cars[0].render.uFlags & (CAROBJ_REPAIR | CAROBJ_DAMAGED), 0u);
}

}  // namespace
