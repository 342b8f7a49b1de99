// Particle parameter files of any length made into race systems: one run
// through the distance emitter and growth stunt, one through the flames,
// their parent moving by steps the input picks, and both drawn as quads.
// Counts stay within the systems' storage and every vertex announced is sent.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_anim_common.h"
#include "game/render/particles.h"
#include "game/render/shaders.h"
#include "partparm/partparm.h"
#include "platform/gx.h"
#include "fuzz_render_setup.h"

namespace {
void SetUpOnce() {
  static bool up = [] {
    VELTRA_LSAN_DISABLE();
    animfuzz::Up();
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    DSInit();
    ObjInit(17);
    FuzzRenderUp();
    TexInit(MEM_HEAP_MAIN, 8, 8);
    AnimTexLibInitParms_t tp{8};
    AnimTexLibInit(&tp);
    // The race's seven textures, found by the files' texture names.
    for (const auto& [name, res] : partparm::RaceParticleTextures()) {
      u8* p = animfuzz::Copy(res.data(), res.size());
      AnimExternRes ext{};
      AnimTexObjAddExtern(reinterpret_cast<AnimTexParms*>(p), u32(res.size()), &ext, 0);
    }
    PartSysInitParmsT p{};
    p.ObjTypeID = 8;
    p.maxNumSystems = 4;
    p.maxNumPariclesPerSys = PARTICLES_MAX_PER_SYSTEM;
    p.updatesPerSecond = 60;
    p.accGrav = 32.0f;
    p.iMaxNumPools = 1;
    p.orientType = PLIB_SPACE_Z_UP;
    ParticleLibInit(&p);
    LLParticlesInit();
    VELTRA_LSAN_ENABLE();
    return true;
  }();
  (void)up;
}

void Check(const ParticleSysObjT* s) {
  if (s->numParticles > s->maxNumParticles) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size > 4096) return 0;
  static ParticleSysParmT parms;
  if (!ParticleParmLoad(&parms, data, u32(size), 0)) return 0;
  ParticleLibSeed(u32(size));
  ParticleSysObjT* sys[2] = {};
  for (ParticleSysObjT*& s : sys) {
    s = reinterpret_cast<ParticleSysObjT*>(ParticleObjAddSys(&parms));
    if (!s) break;
  }
  Mat_t parent;
  MatMakeUnitMatrix(&parent);
  const f32 T = 1.0f / 60.0f;
  for (u32 k = 0; k < 2; ++k) {
    ParticleSysObjT* s = sys[k];
    if (!s) continue;
    s->pParentXform = &parent;
    s->hasParentXform = 1;
    s->uUserFlags = size > 0 ? data[0] & 1 : 0;
    if (k == 0) ParticlesInitDistEmit(s);
    else ParticlesInitEmitPos(s);
  }
  for (u32 step = 0; step < 12; ++step) {
    // Steps from standing to 7 ft, and the odd huge one.
    const u8 b = size ? data[step % size] : 0;
    parent.m[3] += (b & 0x80) ? 1e6f : f32(b & 0x1F) * 0.25f;
    parent.m[11] += f32((b >> 5) & 3) * 0.1f;
    if (sys[0]) {
      _ParticlesDistEmitGenNew(sys[0], T);
      Check(sys[0]);
      _ParticlesGrowthStuntUpdate(sys[0], T);
      Check(sys[0]);
    }
    if (sys[1]) {
      _ParticlesFlamesGenNew(sys[1], T);
      Check(sys[1]);
      _ParticlesFlamesUpdate(sys[1], T);
      Check(sys[1]);
    }
    LLParticlesDrawSetup();
    for (ParticleSysObjT* s : sys) {
      if (!s) continue;
      LLParticlesDraw(&s->header, 1);
      u32 live = 0;
      for (u32 i = 0; i < s->numParticles; ++i) live += s->pArray[i]->active;
      if (LLParticlesLastVertexCount() != 4 * live) std::abort();
    }
  }
  for (ParticleSysObjT* s : sys)
    if (s) ObjDelFromList(ParticleLibGetSysList(), &s->header);
  return 0;
}
