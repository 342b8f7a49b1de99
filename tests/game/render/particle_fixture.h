// Shared set-up of the race particle tests: heaps, maths, objects, the
// shader sets, the matrix stack, the game database from a readable source,
// the sample disc's effects file, and the particle module started for a
// number of local players.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "game/render/effects.h"
#include "game/render/particles.h"
#include "game/render/shaders.h"
#include "partparm/partparm.h"
#include "platform/dvd.h"
#include "platform/gx_backend.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/gx_ref.h"
#include "texfile/texfile.h"

namespace parttest {

inline plat::gx::RecordingBackend& Rec() { return plat::gx::DefaultRecorder(); }

// A 'YSCP' table: the given pool size for every type, for player counts 1
// and 2 (the second count's size is `two`).
inline std::string PoolTable(s32 one, s32 two) {
  std::string s = "table YSCP 100\ncol YTRP int 32\ncol LPMN int 32\ncol RAPN int 32\n";
  for (s32 players = 1; players <= 2; ++players)
    for (u32 t = 0; t < PARTICLE_NUM_TYPES; ++t)
      s += "row " + std::to_string(t) + " " + std::to_string(players) + " " + std::to_string(players == 1 ? one : two) +
           "\n";
  return s;
}

class ParticleTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0xC00000), 0u);
    MathInit();
    DSInit();
    ASSERT_EQ(ObjInit(17), 0u);
    TMModelInit(17);
    fifo_ = Heap(0x10000);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMMaterialListInit(64);
    const u32 pools[9] = {0, 0, 0, 0, 64, 0, 0, 0, 16};
    TMMaterialInit(pools);
    ShadersInit();
    ref_ = std::make_unique<plat::gx::RefBackend>();
    ASSERT_EQ(MatInit(1), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    ASSERT_EQ(TexInit(MEM_HEAP_MAIN, 8, 8), 0u);
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    PlatDvdSetRoot(TestDiscRoot());
    ASSERT_EQ(TestFilesUp(8), 0u);
    ASSERT_EQ(ResInit(8), 0u);
    ResManInit();
    ResManOpenResource(3);
    ASSERT_NE(ResManGetResource(3), nullptr) << "the sample disc's effect.dat";
    plat::gx::SetBackend(nullptr);
    GXInit(fifo_, 0x10000);
    up_ = true;
  }
  void TearDown() override {
    if (!up_) return;
    ParticleLimitsShutdown();
    ParticlesShutdown();
    ParticleLibShutdown();
    AnimTexLibShutdown();
    LLParticlesShutdown();
    ResManCloseResource(3);
    ResShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    TexShutdown();
    MatShutdown();
    plat::gx::SetBackend(nullptr);
    ref_.reset();
    TMRenderReset();
    ShadersShutdown();
    TMRenderShutdown();
    TMMaterialShutdown();
    TMMaterialListShutdown();
    TMTexLibRegistryShutdown();
    TMModelShutdown();
    ObjShutdown();
    DSShutdown();
    MathShutdown();
    TestFlowLeftoversDown();
    TestUseEmptyDisc();
  }
  // The database from the source, then the module for that many players.
  void Start(const std::string& source, s32 players = 1) {
    ASSERT_TRUE(TestDbLoadSource(source));
    ParticlesInit(players);
    ParticleLimitsInit();
    if (ParticleLibIsInit()) ParticleLibSeed(5);
  }
  // The particle library alone, as the module starts it (Z up, 60 updates a
  // second), with room for 8 systems of `perSystem` particles.
  void LibOnly(u16 perSystem = 100) {
    PartSysInitParmsT p{};
    p.ObjTypeID = 8;
    p.maxNumSystems = 8;
    p.maxNumPariclesPerSys = perSystem;
    p.updatesPerSecond = 60;
    p.accGrav = 32.0f;
    p.iMaxNumPools = 4;
    p.orientType = PLIB_SPACE_Z_UP;
    ASSERT_EQ(ParticleLibInit(&p), 0u);
    ParticleLibSeed(5);
  }
  // A system of the library made from a parameter file the writer builds.
  ParticleSysObjT* MakeSystem(const partparm::Parms& p) {
    parms_.push_back(std::make_unique<ParticleSysParmT>());
    const std::vector<u8> file = partparm::Build(p);
    if (!ParticleParmLoad(parms_.back().get(), file.data(), u32(file.size()), 0)) return nullptr;
    return reinterpret_cast<ParticleSysObjT*>(ParticleObjAddSys(parms_.back().get()));
  }
  static u8* Heap(size_t n) {
    auto* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), MEM_FLAG_ALIGN32, 0));
    std::memset(p, 0, n);
    return p;
  }
  u8* fifo_ = nullptr;
  std::unique_ptr<plat::gx::RefBackend> ref_;
  bool up_ = false;
  std::vector<std::unique_ptr<ParticleSysParmT>> parms_;
};

inline Mat_t Translation(f32 x, f32 y, f32 z) {
  Mat_t m;
  MatMakeUnitMatrix(&m);
  m.m[3] = x, m.m[7] = y, m.m[11] = z;
  return m;
}

}  // namespace parttest
