// The sample disc's effect.dat: every particle file loads into a pool and
// every particle texture is added.
#include <gtest/gtest.h>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/animtexlib/animtexlib.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/particlelib/particlelib.h"

namespace {

TEST(ParticleDisc, EveryEntryOfEffectDatLoads) {
  animtest::Env();
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  DSInit();
  ASSERT_EQ(ObjInit(4), 0u);
  ASSERT_EQ(TexInit(MEM_HEAP_MAIN, 8, 8), 0u);
  AnimTexLibInitParms_t tp{15};
  ASSERT_EQ(AnimTexLibInit(&tp), 0u);
  PartSysInitParmsT pp{};
  pp.ObjTypeID = 1;
  pp.maxNumSystems = 200;
  pp.maxNumPariclesPerSys = 64;
  pp.updatesPerSecond = 60;
  pp.accGrav = 32.0f;
  // The loop below creates a pool for each of 25 files and none is given up before
  // ParticleLibShutdown, so all of them must fit at once.
  pp.iMaxNumPools = 26;
  pp.usePoolHeap = 1;
  pp.poolHeapSize = 0x40000;
  ASSERT_EQ(ParticleLibInit(&pp), 0u);
  std::vector<u8> img;
  ASSERT_TRUE(resfile::ReadFile(std::string(TestDiscRoot()) + "/effect.dat", img));
  std::vector<std::vector<u8>> data(34);
  for (u32 i = 0; i < 34; ++i) ASSERT_TRUE(resfile::Extract(img, i, data[i])) << i;
  for (u32 i : {26u, 27u, 29u, 30u, 31u, 32u, 33u}) {
    u8* p = animtest::InHeap(data[i]);
    AnimExternRes ext{};
    EXPECT_NE(AnimTexObjAddExtern(reinterpret_cast<AnimTexParms*>(p), u32(data[i].size()), &ext, 0), nullptr) << i;
  }
  // The race's 25 particle types have files at 0-8 and 10-25; 9 is empty.
  EXPECT_TRUE(data[9].empty());
  for (u32 i = 0; i < 26; ++i) {
    if (i == 9) continue;
    ParticleSysParmT parms;
    ParticleParmLoad(&parms, data[i].data(), u32(data[i].size()), 0);
    EXPECT_STREQ(parms.SysDef.version, "1.0b");
    // The file is a fixed 112 bytes, 16 for each ramp colour, then 551 more; three colours would
    // make 711. An exact match shows that the colour count read agrees with the file's length.
    EXPECT_EQ(data[i].size(), 112u + 16u * parms.colorRamp.numColors + 551u) << i;
    const u16 id = ParticlePoolCreate(4, &parms);
    ASSERT_NE(id, PPOOL_NONE) << i;
    ParticleSysObjT* s = ParticlePoolBorrow(id);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_TRUE(s->useTexture) << i;
    // The tyre smokes emit by distance (a rate under one a second here).
    for (int t = 0; t < 30; ++t) ParticleObjUpdate(&s->header, 2);
    // 30 updates of 2 ticks at 60 a second cover one second, so a rate of at least 1 must have
    // emitted something by now.
    if (parms.SysDef.particlesPerSec >= 1.0f) {
      EXPECT_GT(s->numParticles, 0u) << i;
    }
    ParticlePoolReturn(s);
  }
  // The reverse of the start order, so that each library goes before those that were started ahead
  // of it.
  ParticleLibShutdown();
  AnimTexLibShutdown();
  TexShutdown();
  ObjShutdown();
  DSShutdown();
}

}  // namespace
