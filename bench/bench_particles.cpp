// The race particles: one update and one drawing of every pool full (the
// sample disc's 25 parameter files, four systems of each, every system at its
// capacity, the custom behaviours on their types) against the rendering
// engine's plain Euler loop over as many particles plus a copy of a vertex
// stream of four vertices each (position, colour, coordinate).
// Goal: <= 4x the plain loop's time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "bench/bench_ratio.h"
#include "game/render/particles.h"
#include "game/render/shaders.h"
#include "partparm/partparm.h"
#include "platform/gx.h"
#include "platform/memmap.h"

namespace {
// Systems taken from each type's pool. The same constant sizes the library's setup, the pools and
// g_parents, so the borrowing loop in Up takes exactly as many systems as were created.
constexpr u16 kPerPool = 4;
std::vector<ParticleSysObjT*> g_systems;
// Each system keeps a raw pointer to its element here, so the vector must not grow or move once
// the systems are borrowed.
std::vector<Mat_t> g_parents;
// Particles alive after Up has filled the systems. It also sizes the plain loop, so every
// benchmark calls Up before reading it.
u32 g_particles = 0;

// Copies a resource into a 32-byte aligned block of the main heap. The block is never freed here,
// so it outlives the source vector.
u8* InHeap(const std::vector<u8>& b) {
  auto* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(b.size()), MEM_FLAG_ALIGN32, 0));
  std::memcpy(p, b.data(), b.size());
  return p;
}

// The lambda initialises a static, so the setup runs once and later calls return at once. The
// benchmarks therefore share the same systems, and one continues from the state the previous one
// left.
void Up() {
  static bool up = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x1000000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    DSInit();
    ObjInit(17);
    MathInit();
    MatInit(1);
    MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    // The 64 KiB graphics buffer comes from the main heap, so this has to follow MemInit.
    GXInit(static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0)), 0x10000);
    TMModelInit(17);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    ShadersInit();
    TexInit(MEM_HEAP_MAIN, 8, 8);
    AnimTexLibInitParms_t tp{PARTICLE_NUM_TEXTURES};
    AnimTexLibInit(&tp);
    for (const auto& [name, res] : partparm::RaceParticleTextures()) {
      AnimExternRes ext{};
      AnimTexObjAddExtern(reinterpret_cast<AnimTexParms*>(InHeap(res)), u32(res.size()), &ext, 0);
    }
    // As the module starts the library, with every system's own storage.
    PartSysInitParmsT p{8, u16(PARTICLE_NUM_TYPES * kPerPool), PARTICLES_MAX_PER_SYSTEM, 60, 32.0f, 0, 0, 25,
                        PLIB_SPACE_Z_UP, LLParticlesDraw, 0};
    ParticleLibInit(&p);
    // A fixed seed gives the same random sequence on each run, so timings can be compared between
    // runs.
    ParticleLibSeed(91);
    // Static because each pool is given a pointer to its entry, and the systems are used long
    // after the lambda returns.
    static ParticleSysParmT parms[PARTICLE_NUM_TYPES];
    const auto files = partparm::RaceParticleFiles();
    for (u32 t = 0; t < PARTICLE_NUM_TYPES; ++t) {
      ParticleParmLoad(&parms[t], files[t].second.data(), u32(files[t].second.size()), 0);
      // Long lives: the pools stay full.
      parms[t].SysDef.lifespanMin = parms[t].SysDef.lifespanMax = 1000000;
      ParticlePoolCreate(kPerPool, &parms[t]);
    }
    ParticleLibInitCustomBehavior(25);
    // Both hooks are set before any system generates, so even the first particles of these types
    // go through the custom code.
    for (u16 t : {19, 21, 22, 23}) {
      ParticleLibCustomSetGenNewFunc(_ParticlesDistEmitGenNew, t);
      ParticleLibCustomSetUpdateFunc(_ParticlesGrowthStuntUpdate, t);
    }
    for (u16 t : {5, 10, 12}) {
      ParticleLibCustomSetGenNewFunc(_ParticlesFlamesGenNew, t);
      ParticleLibCustomSetUpdateFunc(_ParticlesFlamesUpdate, t);
    }
    LLParticlesInit();
    // Sized in full before any address is taken: 25 types of 4 systems need 100 matrices.
    g_parents.resize(PARTICLE_NUM_TYPES * kPerPool);
    for (u16 t = 0; t < PARTICLE_NUM_TYPES; ++t)
      for (u16 k = 0; k < kPerPool; ++k) {
        ParticleSysObjT* s = ParticlePoolBorrow(t);
        // The system is pushed at the end of the loop body, so the current size is its index: type
        // 2, system 1 gets matrix 9.
        Mat_t& m = g_parents[g_systems.size()];
        MatMakeUnitMatrix(&m);
        // Elements 3, 7 and 11 are the translation. Type 3, system 2 stands at (30, 20, -50),
        // which keeps the systems apart.
        m.m[3] = f32(t) * 10.0f, m.m[7] = f32(k) * 10.0f, m.m[11] = -50.0f;
        s->pParentXform = &m;
        s->hasParentXform = 1;
        // Asks for the whole capacity in one call instead of letting the system fill up over many
        // frames.
        ParticleObjGenerate(s, s->maxNumParticles, 1.0f / 60.0f);
        // Counts what was really generated, not what was asked for.
        g_particles += s->numParticles;
        g_systems.push_back(s);
      }
    return true;
  }();
  (void)up;
}

void BM_RaceParticles(benchmark::State& st) {
  Up();
  for (auto _ : st) {
    for (ParticleSysObjT* s : g_systems) ParticleObjUpdate(&s->header, 1);
    LLParticlesDrawSetup();
    for (ParticleSysObjT* s : g_systems) LLParticlesDraw(&s->header, 1);
  }
  st.SetItemsProcessed(st.iterations() * g_particles);
  st.counters["particles"] = g_particles;
}

// The update alone, to show the share of the drawing (which includes the
// graphics layer's decoding and transforming of the quads).
void BM_RaceParticlesUpdateOnly(benchmark::State& st) {
  Up();
  for (auto _ : st)
    for (ParticleSysObjT* s : g_systems) ParticleObjUpdate(&s->header, 1);
  st.SetItemsProcessed(st.iterations() * g_particles);
}

void BM_PlainEulerAndCopy(benchmark::State& st) {
  Up();
  struct P {
    f32 pos[3], vel[3], age;
  };
  struct V {
    f32 pos[3];
    u8 rgba[4];
    f32 st[2];
  };
  std::vector<P> ps(g_particles, P{{0, 0, 0}, {1, 2, 3}, 0});
  std::vector<V> stream(size_t(g_particles) * 4, V{{1, 2, 3}, {1, 2, 3, 4}, {0.5f, 0.5f}}), sent(stream.size());
  const f32 dt = 1.0f / 60.0f, g = -32.0f;
  for (auto _ : st) {
    for (P& q : ps) {
      // Velocity is stepped before position, so the position uses the new value: in the first step
      // z velocity goes from 3 to about 2.467.
      q.vel[2] += g * dt;
      for (int k = 0; k < 3; ++k) q.pos[k] += q.vel[k] * dt;
      q.age += dt;
    }
    std::memcpy(sent.data(), stream.data(), stream.size() * sizeof(V));
    // Without these two calls the compiler could drop the work, as nothing else reads the results.
    benchmark::DoNotOptimize(ps.data());
    benchmark::DoNotOptimize(sent.data());
  }
  st.SetItemsProcessed(st.iterations() * g_particles);
}

// The function names are also the keys main looks up in the reporter, so renaming one means
// changing both places.
BENCHMARK(BM_RaceParticles);
BENCHMARK(BM_RaceParticlesUpdateOnly);
BENCHMARK(BM_PlainEulerAndCopy);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("plain");
  benchratio::PrintRatio("race particles (goal <= 4.0)", reporter.Best("BM_RaceParticles"),
                         reporter.Best("BM_PlainEulerAndCopy"), "plain");
  benchratio::PrintRatio("race particles, update only", reporter.Best("BM_RaceParticlesUpdateOnly"),
                         reporter.Best("BM_PlainEulerAndCopy"), "plain");
  benchmark::Shutdown();
  return 0;
}
