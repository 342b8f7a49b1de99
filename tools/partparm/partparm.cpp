// Particle parameter files and animated-texture resources.
#include "partparm/partparm.h"

#include <algorithm>
#include <cstring>

#include "platform/byteorder.h"

namespace partparm {
namespace {
// Turns parameter structs into file images in memory, through a writer that appends each value to
// one growing byte vector in little-endian order. Nothing is patched afterwards, so the sequence
// of writer calls in Build is the file layout, and moving or dropping one shifts all the bytes
// after it. Default supplies a filled-in Parms that a caller can change and pass to Build.
// BuildAnimTex works apart from the writer: it sizes its buffer up front and stores big-endian
// numbers at fixed offsets.
struct W {
  std::vector<u8> b;
  void U8(u8 v) { b.push_back(v); }
  void U16(u16 v) {
    b.resize(b.size() + 2);
    plat::put_le16(&b[b.size() - 2], v);
  }
  void U32(u32 v) {
    b.resize(b.size() + 4);
    plat::put_le32(&b[b.size() - 4], v);
  }
  void F32(f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void V3(const Vec3_t& v) {
    F32(v.vx);
    F32(v.vy);
    F32(v.vz);
  }
  void Str(const std::string& s, u32 n) {
    for (u32 i = 0; i < n; ++i) U8(i < s.size() ? u8(s[i]) : 0);
  }
  void Raw(const u8* p, u32 n) { b.insert(b.end(), p, p + n); }
};
}  // namespace

Parms Default() {
  Parms p;
  ParticleSysObjT& d = p.def;
  d.controllerType = PCT_SELF;
  d.color = {1, 1, 1, 1};
  d.mass = 1.0f;
  d.gravMul = 1.0f;
  d.sizeBase = 1.0f;
  d.particlesPerSec = 30.0f;
  d.speed = 10.0f;
  d.lifespanMin = 30;
  d.lifespanMax = 60;
  d.emitterType = PET_POINT;
  d.elasticity = 0.5f;
  p.ramp = {{0.0f, {1, 0, 0}}, {0.5f, {0, 1, 0}}, {1.0f, {0, 0, 1}}};
  return p;
}

std::vector<u8> Build(const Parms& p) {
  const ParticleSysObjT& d = p.def;
  W w;
  // Str cuts or zero-pads to the exact width: "1.0b" becomes four characters and four zero bytes,
  // while a string that fills its field gets no terminator.
  w.Str(p.version, 8);
  w.Str(p.name, 32);
  w.U32(d.controllerType);
  w.U32(d.termCond);
  w.F32(d.termVal);
  w.U32(d.motionType);
  w.U32(d.renderType);
  w.U32(d.blendType);
  w.U8(d.useLocalXform);
  w.V3(d.localTrans);
  w.V3(d.localRot);
  w.F32(d.color.vx);
  w.F32(d.color.vy);
  w.F32(d.color.vz);
  w.F32(d.color.vw);
  w.U8(d.useColorRamp);
  w.U32(p.interp);
  w.U16(u16(p.ramp.size()));
  // The count just written is the real one in both layouts. With three ramp nodes the new layout
  // stores 3 x 16 bytes; the old one stores 130 zero bytes, then 32 nodes of which 29 are empty.
  const u32 nodes = p.oldLayout ? COLOR_RAMP_MAX_NODES : u32(p.ramp.size());
  if (p.oldLayout) {
    w.U16(0);
    w.Str("", 128);
  }
  for (u32 i = 0; i < nodes; ++i) {
    const ColorNodeT n = i < p.ramp.size() ? p.ramp[i] : ColorNodeT{};
    w.F32(n.parm);
    w.V3(n.color);
  }
  w.F32(d.mass);
  w.F32(d.bouyancy);
  w.F32(d.gravMul);
  w.U8(d.useRoll);
  w.F32(d.rollStartRange);
  w.F32(d.rollBaseSpeed);
  w.F32(d.rollSpeedRange);
  w.F32(d.sizeBase);
  w.F32(d.sizeRange);
  w.F32(d.particlesPerSec);
  w.U8(d.useParticleLimit);
  w.U32(d.particleLimit);
  w.F32(d.speed);
  w.F32(d.speedRange);
  w.U8(d.useMotionBlur);
  w.F32(d.motionBlurLength);
  w.U16(d.motionBlurSamples);
  w.F32(d.motionSampleFade);
  w.F32(d.dPPS);
  w.F32(d.minPPS);
  w.F32(d.maxPPS);
  w.F32(d.minSpeed);
  w.F32(d.maxSpeed);
  w.U32(d.lifespanMin);
  w.U32(d.lifespanMax);
  w.U8(d.diffusion);
  w.F32(d.diffusionGrowth);
  w.U8(d.useFade);
  w.F32(d.fadeIn);
  w.F32(d.fadeOut);
  w.U32(d.emitterType);
  // The emitter and collision blocks are written in the file's order (floats,
  // little-endian); the host layout of the definition is the same sequence.
  for (u32 i = 0; i < 64; ++i) {
    f32 f;
    std::memcpy(&f, d.emitterData + i * 4, 4);
    w.F32(f);
  }
  w.U8(d.randEmitVel);
  w.V3(d.randEVVec);
  w.U8(d.useSpeedComp);
  w.F32(d.speedCompCoef);
  w.U32(d.collisionType);
  for (u32 i = 0; i < 32; ++i) {
    f32 f;
    std::memcpy(&f, d.collisionData + i * 4, 4);
    w.F32(f);
  }
  w.F32(d.elasticity);
  w.Str(d.texName, 32);
  w.U16(d.playSpeed);
  return w.b;
}

std::vector<u8> BuildAnimTex(const std::string& name, bool animated, u16 frames, u16 rows, u16 cols,
                             const std::vector<u8>& tex) {
  std::vector<u8> b(64 + tex.size(), 0);  // the texture starts 32-byte aligned
  // At most 31 characters go into a zeroed buffer, so byte 31 stays zero and ends even a cut name.
  std::strncpy(reinterpret_cast<char*>(b.data()), name.c_str(), 31);
  b[32] = animated ? 1 : 0;
  plat::put_be16(&b[34], frames);
  plat::put_be16(&b[36], rows);
  plat::put_be16(&b[38], cols);
  // The texture's offset, which must agree with the buffer size and the copy target.
  plat::put_be32(&b[40], 64);
  std::copy(tex.begin(), tex.end(), b.begin() + 64);
  return b;
}

}  // namespace partparm
