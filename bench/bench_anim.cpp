// Particle systems against a plain Euler loop over the same particles, and
// cluster-matrix synthesis against plain 3x4 products; prints both ratios.
// Goals: particles >= 0.25x the plain loop's speed, clusters >= 0.5x.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/char/char.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/particlelib/particlelib.h"
#include "bench/bench_ratio.h"
#include "platform/memmap.h"

namespace {
// Both sides of each comparison share these counts, so one iteration covers 32 x 256 = 8192
// particles or 64 clusters and the times can be divided directly.
constexpr u32 kSystems = 32, kParticles = 256, kClusters = 64;

// The static's initialiser runs once per process, so each benchmark can call this first whatever
// the filter or order. The heap comes up and is made the default before the services that follow
// it.
void Up() {
  static bool up = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0xC00000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    DSInit();
    ObjInit(4);
    MathInit();
    return true;
  }();
  (void)up;
}

void BM_ParticleSystems(benchmark::State& st) {
  Up();
  PartSysInitParmsT p{};
  p.ObjTypeID = 1;
  p.maxNumSystems = kSystems;
  p.maxNumPariclesPerSys = kParticles;
  p.updatesPerSecond = 60;
  p.accGrav = 32.0f;
  p.iMaxNumPools = 1;
  ParticleLibInit(&p);
  ParticleSysParmT parms{};
  ParticleSysObjT& d = parms.SysDef;
  d.mass = 1.0f;
  d.gravMul = 1.0f;
  d.speed = 10.0f;
  d.lifespanMin = d.lifespanMax = 1000000;
  // With no continuous emission, the load is just the burst of kParticles that ParticleObjGenerate
  // makes for each system below.
  d.particlesPerSec = 0.0f;
  ColorRampInit(&parms.colorRamp);
  std::vector<ParticleSysObjT*> systems;
  for (u32 i = 0; i < kSystems; ++i) {
    auto* s = reinterpret_cast<ParticleSysObjT*>(ParticleObjAddSys(&parms));
    ParticleObjGenerate(s, kParticles, 1.0f / 60.0f);
    systems.push_back(s);
  }
  for (auto _ : st)
    for (ParticleSysObjT* s : systems) ParticleObjUpdate(&s->header, 1);
  st.SetItemsProcessed(st.iterations() * kSystems * kParticles);
  // The benchmark library may call this function several times while it settles the iteration
  // count, so each call ends by undoing its own ParticleLibInit.
  ParticleLibShutdown();
}

void BM_PlainEuler(benchmark::State& st) {
  struct P {
    f32 pos[3], vel[3], age;
  };
  std::vector<P> ps(kSystems * kParticles, P{{0, 0, 0}, {1, 2, 3}, 0});
  const f32 dt = 1.0f / 60.0f, g = -32.0f;
  for (auto _ : st) {
    for (P& q : ps) {
      // Velocity is stepped before position, so the position uses the new value: the first step
      // takes vel[1] from 2 to about 1.467 and pos[1] from 0 to about 0.0244.
      q.vel[1] += g * dt;
      for (int k = 0; k < 3; ++k) q.pos[k] += q.vel[k] * dt;
      q.age += dt;
    }
    benchmark::DoNotOptimize(ps.data());
  }
  st.SetItemsProcessed(st.iterations() * kSystems * kParticles);
}

void BM_ClusterMatrices(benchmark::State& st) {
  Up();
  MatInit(1);
  MatNewStack(0, 8);
  MatSetStack(0);
  MatMakeUnit();
  TMClusterObjInit(kClusters, TMCLUSTEROBJ_SINGLEBUFFERED);
  // One zeroed block holds the skeleton and its tables: bones at 64 with 16 bytes each, reference
  // angles at 1088 with 6 bytes each, cluster definitions at 1504. A change to kClusters or to a
  // struct's size must keep these ranges apart and inside 4096 bytes.
  auto* mem = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, 4096, MEM_FLAG_ALIGN32, 0));
  std::memset(mem, 0, 4096);
  auto* skel = reinterpret_cast<TMSkeleton_t*>(mem);
  auto* bones = reinterpret_cast<CharBone_t*>(mem + 64);
  auto* refs = reinterpret_cast<CharRefAngle_t*>(mem + 64 + kClusters * 16);
  auto* defs = reinterpret_cast<TMClusterDef_t*>(mem + 64 + kClusters * 22 + 32);
  skel->NumBones = kClusters;
  skel->pBones = bones;
  skel->pRefAngles = refs;
  static CharRefAngle_t motion[kClusters];
  for (u32 i = 0; i < kClusters; ++i) {
    bones[i].Pos = {0.1f * f32(i), 0.5f, 0.0f};
    refs[i] = {s16(i * 100), s16(i * 50), s16(i * 25)};
    // The cast to s32 comes before the minus because i is unsigned; the last cluster gets -63 * 40
    // = -2520.
    motion[i] = {s16(i * 90), s16(-s32(i) * 40), s16(i * 30)};
    // The parents form a binary tree, the same one BM_Plain3x4 walks: cluster 5 hangs from 2, and
    // cluster 0 names itself.
    defs[i] = {u8(i), u8(i ? (i - 1) / 2 : 0), 2048};
  }
  TMClusterList_t list{defs, kClusters};
  TMClusterObj_t o;
  TMClusterObjInitObj(&o);
  TMClusterObjAllocMatrices(&o, kClusters);
  for (auto _ : st) {
    TMClusterObjSynthesizeMatrices(&o, skel, &list, motion);
    benchmark::DoNotOptimize(o.pMatrices);
  }
  st.SetItemsProcessed(st.iterations() * kClusters);
  TMClusterObjShutdown();
  MemFree(mem);
  MatDelStack(0);
  MatShutdown();
}

void BM_Plain3x4(benchmark::State& st) {
  static f32 m[kClusters][3][4], l[kClusters][3][4];
  for (u32 i = 0; i < kClusters; ++i)
    for (u32 r = 0; r < 3; ++r)
      for (u32 c = 0; c < 4; ++c) m[i][r][c] = l[i][r][c] = f32(r == c) + 0.01f * f32(i + c);
  for (auto _ : st) {
    // The root m[0] is never rewritten, and a parent's index is below its child's, so each product
    // reads a parent already rebuilt in this pass. Results therefore stay the same from pass to
    // pass instead of growing.
    for (u32 i = 1; i < kClusters; ++i) {
      const u32 p = (i - 1) / 2;
      for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c)
          m[i][r][c] = m[p][r][0] * l[i][0][c] + m[p][r][1] * l[i][1][c] + m[p][r][2] * l[i][2][c] +
                       (c == 3 ? m[p][r][3] : 0.0f);
    }
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * kClusters);
}

BENCHMARK(BM_ParticleSystems);
BENCHMARK(BM_PlainEuler);
BENCHMARK(BM_ClusterMatrices);
BENCHMARK(BM_Plain3x4);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("plain");
  // The label bounds time rather than speed: 0.25x the speed is 4.0 times the time.
  benchratio::PrintRatio("particle systems (goal <= 4.0)", reporter.Best("BM_ParticleSystems"),
                         reporter.Best("BM_PlainEuler"), "plain");
  benchratio::PrintRatio("cluster matrices (goal <= 2.0)", reporter.Best("BM_ClusterMatrices"),
                         reporter.Best("BM_Plain3x4"), "plain");
  benchmark::Shutdown();
  return 0;
}
