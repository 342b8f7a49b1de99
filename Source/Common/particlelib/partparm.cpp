// Particle parameter files: a flat run of little-endian fields.
#include <cstring>

#include "Source/Common/particlelib/particlelib.h"
#include "platform/byteorder.h"

namespace {
// A cursor that never reads past the file: bytes beyond it read as zero.
struct Cursor {
  const u8* p;
  u32 size;
  u32 at;
  void Read(void* dst, u32 n) {
    u8* d = static_cast<u8*>(dst);
    for (u32 i = 0; i < n; ++i) d[i] = at + i < size ? p[at + i] : 0;
    at += n;
  }
  u8 U8() {
    u8 v;
    Read(&v, 1);
    return v;
  }
  u16 U16() {
    u8 b[2];
    Read(b, 2);
    return plat::le16(b);
  }
  u32 U32() {
    u8 b[4];
    Read(b, 4);
    return plat::le32(b);
  }
  f32 F32() {
    const u32 v = U32();
    f32 f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  Vec3_t V3() {
    const f32 x = F32(), y = F32(), z = F32();
    return {x, y, z};
  }
  Vec4_t V4() {
    const f32 x = F32(), y = F32(), z = F32(), w = F32();
    return {x, y, z, w};
  }
};

void ReadEmitter(Cursor& c, ParticleSysObjT& d) {
  const u32 start = c.at;
  u8* out = d.emitterData;
  auto put3 = [&](u32 off) {
    const Vec3_t v = c.V3();
    std::memcpy(out + off, &v, 12);
  };
  auto put1 = [&](u32 off) {
    const f32 v = c.F32();
    std::memcpy(out + off, &v, 4);
  };
  switch (d.emitterType) {
    case PET_POINT: put3(0); break;
    case PET_DIRECTED: put3(0); put3(12); break;
    case PET_CONE: put3(0); put1(12); break;
    case PET_LINESEG:
      put3(0); put3(12); put3(24); put1(36); put1(40); put3(44); put3(56); put1(68);
      break;
    default: break;
  }
  c.at = start + 256;
}
void ReadCollision(Cursor& c, ParticleSysObjT& d) {
  const u32 start = c.at;
  if (d.collisionType == PCOL_GROUNDPLANE) {
    const f32 h = c.F32();
    std::memcpy(d.collisionData, &h, 4);
  } else if (d.collisionType == PCOL_PLANE) {
    for (u32 i = 0; i < 9; ++i) {
      const f32 v = c.F32();
      std::memcpy(d.collisionData + i * 4, &v, 4);
    }
  }
  c.at = start + 128;
}
}  // namespace

void ParticleParmLoad(ParticleSysParmT* dst, const void* file, u32 size, u8) {
  if (!dst) return;
  *dst = ParticleSysParmT{};
  Cursor c{static_cast<const u8*>(file), file ? size : 0, 0};
  ParticleSysObjT& d = dst->SysDef;
  c.Read(d.version, 8);
  c.Read(d.name, 32);
  d.version[7] = 0;
  d.name[31] = 0;
  d.controllerType = PControllerTypeT(c.U32());
  d.termCond = PSelfTermTypeT(c.U32());
  d.termVal = c.F32();
  d.motionType = PMotionTypeT(c.U32());
  d.renderType = PRenderTypeT(c.U32());
  d.blendType = PBlendTypeT(c.U32());
  d.useLocalXform = c.U8();
  d.localTrans = c.V3();
  d.localRot = c.V3();
  d.color = c.V4();
  d.useColorRamp = c.U8();
  ColorRampParmT ramp{};
  ramp.interpType = ColorInterpTypeT(c.U32());
  u32 n = c.U16();
  if (n > COLOR_RAMP_MAX_NODES) n = COLOR_RAMP_MAX_NODES;  // a ramp holds 32 nodes
  ramp.numColors = u16(n);
  const bool old = std::strncmp(d.version, PARTICLE_PARM_VERSION, 8) < 0;
  if (old) {
    c.U16();
    c.at += 128;
  }
  const u32 stored = old ? COLOR_RAMP_MAX_NODES : n;
  for (u32 i = 0; i < stored; ++i) {
    ramp.colorArray[i].parm = c.F32();
    ramp.colorArray[i].color = c.V3();
  }
  ColorRampInitParms(&dst->colorRamp, &ramp);
  d.mass = c.F32();
  d.bouyancy = c.F32();
  d.gravMul = c.F32();
  d.useRoll = c.U8();
  d.rollStartRange = c.F32();
  d.rollBaseSpeed = c.F32();
  d.rollSpeedRange = c.F32();
  d.sizeBase = c.F32();
  d.sizeRange = c.F32();
  d.particlesPerSec = c.F32();
  d.useParticleLimit = c.U8();
  d.particleLimit = c.U32();
  d.speed = c.F32();
  d.speedRange = c.F32();
  d.useMotionBlur = c.U8();
  d.motionBlurLength = c.F32();
  d.motionBlurSamples = c.U16();
  d.motionSampleFade = c.F32();
  d.dPPS = c.F32();
  d.minPPS = c.F32();
  d.maxPPS = c.F32();
  d.minSpeed = c.F32();
  d.maxSpeed = c.F32();
  d.lifespanMin = c.U32();
  d.lifespanMax = c.U32();
  d.diffusion = c.U8();
  d.diffusionGrowth = c.F32();
  d.useFade = c.U8();
  d.fadeIn = c.F32();
  d.fadeOut = c.F32();
  d.emitterType = PEmitterTypeT(c.U32());
  ReadEmitter(c, d);
  d.randEmitVel = c.U8();
  d.randEVVec = c.V3();
  d.useSpeedComp = c.U8();
  d.speedCompCoef = c.F32();
  d.collisionType = PCollisionTypeT(c.U32());
  ReadCollision(c, d);
  d.elasticity = c.F32();
  c.Read(d.texName, 32);
  d.texName[31] = 0;
  d.playSpeed = c.U16();
}
