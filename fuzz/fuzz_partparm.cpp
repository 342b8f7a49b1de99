// Particle parameter files of any length, then a system made from them and
// run for a while.
#include "Source/Common/ds/ds.h"
#include "Source/Common/particlelib/particlelib.h"
#include "fuzz_anim_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  animfuzz::Up();
  static bool up = [] {
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    DSInit();
    ObjInit(4);
    PartSysInitParmsT p{};
    p.ObjTypeID = 1;
    p.maxNumSystems = 8;
    p.maxNumPariclesPerSys = 64;
    p.updatesPerSecond = 60;
    p.accGrav = 32.0f;
    p.iMaxNumPools = 1;
    ParticleLibInit(&p);
    return true;
  }();
  (void)up;
  if (size > 4096) return 0;
  static ParticleSysParmT parms;
  // The result is not tested: a refused file goes on with whatever parms then holds, which can
  // include values from an earlier input.
  ParticleParmLoad(&parms, data, u32(size), 0);
  if (parms.colorRamp.numColors > COLOR_RAMP_MAX_NODES) std::abort();
  // A fixed seed restarts the random sequence for each input.
  ParticleLibSeed(7);
  if (auto* s = reinterpret_cast<ParticleSysObjT*>(ParticleObjAddSys(&parms))) {
    for (int i = 0; i < 20; ++i) {
      // Steps cycle through 1, 2 and 3, so updates of different lengths are mixed.
      ParticleObjUpdate(&s->header, 1 + i % 3);
      for (u32 k = 0; k < s->numParticles; ++k) {
        Vec4_t c;
        PSysRenderCalcParticleColor(&c, s, s->pArray[k]);
      }
      if (s->numParticles > s->maxNumParticles) std::abort();
    }
    // The library outlives the input, so systems left in the list would soon use up the eight
    // allowed at setup.
    ObjDelFromList(ParticleLibGetSysList(), &s->header);
  }
  return 0;
}
