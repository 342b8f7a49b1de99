// Particle parameter files: a flat run of little-endian fields.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/particlelib/particlelib.h"
#include "platform/byteorder.h"

namespace {
// Goes through PartRead, so a short file gives zero bytes here instead of an error. Float fields
// take this route too, as raw bits.
u32 ReadLE32(PartReadCursorT* c) {
  u8 b[4];
  PartRead(c, b, 4, 1);
  return plat::le32(b);
}
// Stores v in host byte order; memcpy puts no alignment demand on dst.
void Put32(u8* dst, u32 v) { std::memcpy(dst, &v, 4); }

// Why a loaded definition cannot be used: the field and what is wrong with
// it, written into why; false when it can.
bool Unusable(const ParticleSysObjT& d, const ColorRampParmT& ramp, char* why, size_t cap) {
  // The limit is judged only when it is switched on; with useParticleLimit zero, a huge stored
  // particleLimit does not refuse the file.
  if (d.useParticleLimit && d.particleLimit > PSYS_MAX_PARTICLE_LIMIT) {
    std::snprintf(why, cap, "particleLimit %u above %u", d.particleLimit, PSYS_MAX_PARTICLE_LIMIT);
    return true;
  }
  // A run of n floats starting at v. Vectors are walked from vx, so this relies on their members
  // lying next to each other in memory.
  struct Field {
    const char* name;
    const f32* v;
    u32 n;
  };
  const Field fields[] = {
      {"termVal", &d.termVal, 1},
      {"localTrans", &d.localTrans.vx, 3},
      {"localRot", &d.localRot.vx, 3},
      {"color", &d.color.vx, 4},
      {"mass", &d.mass, 1},
      {"bouyancy", &d.bouyancy, 1},
      {"gravMul", &d.gravMul, 1},
      {"rollStartRange", &d.rollStartRange, 1},
      {"rollBaseSpeed", &d.rollBaseSpeed, 1},
      {"rollSpeedRange", &d.rollSpeedRange, 1},
      {"sizeBase", &d.sizeBase, 1},
      {"sizeRange", &d.sizeRange, 1},
      {"particlesPerSec", &d.particlesPerSec, 1},
      {"speed", &d.speed, 1},
      {"speedRange", &d.speedRange, 1},
      {"motionBlurLength", &d.motionBlurLength, 1},
      {"motionSampleFade", &d.motionSampleFade, 1},
      {"dPPS", &d.dPPS, 1},
      {"minPPS", &d.minPPS, 1},
      {"maxPPS", &d.maxPPS, 1},
      {"minSpeed", &d.minSpeed, 1},
      {"maxSpeed", &d.maxSpeed, 1},
      {"diffusionGrowth", &d.diffusionGrowth, 1},
      {"fadeIn", &d.fadeIn, 1},
      {"fadeOut", &d.fadeOut, 1},
      {"randEVVec", &d.randEVVec.vx, 3},
      {"speedCompCoef", &d.speedCompCoef, 1},
      {"elasticity", &d.elasticity, 1},
  };
  // Writes the reason itself, so the first bad value found is the one reported. A NaN in the
  // second component of color gives: color (value 1) is not a finite number.
  auto finite = [&](const char* name, u32 index, f32 v) {
    if (std::isfinite(v)) return true;
    std::snprintf(why, cap, "%s (value %u) is not a finite number", name, index);
    return false;
  };
  for (const Field& f : fields)
    for (u32 i = 0; i < f.n; ++i)
      if (!finite(f.name, i, f.v[i])) return true;
  // Looks only at the nodes in use. An older file carries 32 stored nodes, and those past
  // numColors cannot cause a refusal.
  for (u32 i = 0; i < ramp.numColors; ++i) {
    const ColorNodeT& c = ramp.colorArray[i];
    if (!finite("colour node", i, c.parm) || !finite("colour node", i, c.color.vx) ||
        !finite("colour node", i, c.color.vy) || !finite("colour node", i, c.color.vz))
      return true;
  }
  // The emitter's own fields (the line segment's derived ones are recomputed).
  static constexpr u32 kEmitterWords[PET_NUM_TYPES] = {3, 6, 4, 11};
  // A type out of range must not index kEmitterWords; it counts as zero words, just as
  // PartReadEmitter reads none for it.
  const u32 emit = d.emitterType < PET_NUM_TYPES ? kEmitterWords[d.emitterType] : 0;
  for (u32 i = 0; i < emit; ++i) {
    f32 v;
    std::memcpy(&v, d.emitterData + 4 * i, 4);
    if (!finite("emitter", i, v)) return true;
  }
  // A plane's normal and point; its constant is recomputed.
  const u32 col = d.collisionType == PCOL_GROUNDPLANE ? 1 : d.collisionType == PCOL_PLANE ? 6 : 0;
  // PartReadCollision loads nine words for a plane, but only the first six are tested.
  for (u32 i = 0; i < col; ++i) {
    f32 v;
    std::memcpy(&v, d.collisionData + 4 * i, 4);
    if (!finite("collision", i, v)) return true;
  }
  return false;
}
}  // namespace

// Bytes at or past the end of the data come back as zero, and the cursor still advances by the
// full Size. With 10 bytes of data and Offset 8, a four-byte read yields two real bytes and two
// zeros and leaves Offset at 12. The u64 sum keeps Offset + i from wrapping.
void PartRead(PartReadCursorT* c, void* pDest, u32 Size, u8) {
  u8* d = static_cast<u8*>(pDest);
  for (u32 i = 0; i < Size; ++i) d[i] = u64(c->Offset) + i < c->Size ? c->pData[c->Offset + i] : 0;
  c->Offset += Size;
}
void PartRead8(PartReadCursorT* c, void* pDest, u8 isLilEnd) { PartRead(c, pDest, 1, isLilEnd); }
// The two bytes are decoded as little-endian whatever isLilEnd says; PartRead ignores the flag as
// well.
void PartRead16(PartReadCursorT* c, void* pDest, u8 isLilEnd) {
  u8 b[2];
  PartRead(c, b, 2, isLilEnd);
  const u16 v = plat::le16(b);
  std::memcpy(pDest, &v, 2);
}
void PartRead32(PartReadCursorT* c, void* pDest, u8) {
  const u32 v = ReadLE32(c);
  std::memcpy(pDest, &v, 4);
}
void PartReadVec3(PartReadCursorT* c, Vec3_t* pDest, u8 isLilEnd) {
  PartRead32(c, &pDest->vx, isLilEnd);
  PartRead32(c, &pDest->vy, isLilEnd);
  PartRead32(c, &pDest->vz, isLilEnd);
}
void PartReadVec4(PartReadCursorT* c, Vec4_t* pDest, u8 isLilEnd) {
  PartRead32(c, &pDest->vx, isLilEnd);
  PartRead32(c, &pDest->vy, isLilEnd);
  PartRead32(c, &pDest->vz, isLilEnd);
  PartRead32(c, &pDest->vw, isLilEnd);
}

// Needs emitterType to be read already, since it picks the number of floats. The block takes 256
// bytes in the file for any type, so the cursor is set from start, not from what was read: a
// three-float emitter uses 12 bytes and steps over 244. An unknown type reads nothing but still
// skips the block.
void PartReadEmitter(PartReadCursorT* c, ParticleSysObjT* pDest, u8) {
  const u32 start = c->Offset;
  // Every field of an emitter is a four-byte float: read as many as its type holds.
  u32 words = 0;
  switch (pDest->emitterType) {
    case PET_POINT: words = sizeof(PEmitPointTypeT) / 4; break;
    case PET_DIRECTED: words = sizeof(PEmitDirectedTypeT) / 4; break;
    case PET_CONE: words = sizeof(PEmitConeTypeT) / 4; break;
    case PET_LINESEG: words = sizeof(PEmitLinesegTypeT) / 4; break;
    default: break;
  }
  for (u32 i = 0; i < words; ++i) Put32(pDest->emitterData + i * 4, ReadLE32(c));
  c->Offset = start + 256;
}
// Works like PartReadEmitter with a 128-byte block, and needs collisionType first. A plane takes
// 36 bytes and skips 92.
void PartReadCollision(PartReadCursorT* c, ParticleSysObjT* pDest, u8) {
  const u32 start = c->Offset;
  // A ground plane is one float; a plane its normal, point and three more words.
  const u32 words = pDest->collisionType == PCOL_GROUNDPLANE ? 1 : pDest->collisionType == PCOL_PLANE ? 9 : 0;
  for (u32 i = 0; i < words; ++i) Put32(pDest->collisionData + i * 4, ReadLE32(c));
  c->Offset = start + 128;
}

// The order of the reads is the file layout, so moving, adding or dropping one shifts the fields
// after it. The definition is filled in place and then checked; a refused file leaves dst in its
// default state.
bool ParticleParmLoad(ParticleSysParmT* dst, const void* file, u32 size, u8 isLilEnd) {
  if (!dst) return false;
  *dst = ParticleSysParmT{};
  // A null file counts as zero bytes long, so PartRead does not touch the pointer.
  PartReadCursorT cur{static_cast<const u8*>(file), file ? size : 0, 0};
  PartReadCursorT* c = &cur;
  const u8 e = isLilEnd;
  ParticleSysObjT& d = dst->SysDef;
  PartRead(c, d.version, 8, e);
  PartRead(c, d.name, 32, e);
  // The file may fill all the bytes of both strings, so the terminators are forced before they are
  // used as C strings.
  d.version[7] = 0;
  d.name[31] = 0;
  PartRead32(c, &d.controllerType, e);
  PartRead32(c, &d.termCond, e);
  PartRead32(c, &d.termVal, e);
  PartRead32(c, &d.motionType, e);
  PartRead32(c, &d.renderType, e);
  PartRead32(c, &d.blendType, e);
  PartRead8(c, &d.useLocalXform, e);
  PartReadVec3(c, &d.localTrans, e);
  PartReadVec3(c, &d.localRot, e);
  PartReadVec4(c, &d.color, e);
  PartRead8(c, &d.useColorRamp, e);
  ColorRampParmT ramp{};
  PartRead32(c, &ramp.interpType, e);
  PartRead16(c, &ramp.numColors, e);
  if (ramp.numColors > COLOR_RAMP_MAX_NODES) ramp.numColors = COLOR_RAMP_MAX_NODES;  // a ramp holds 32 nodes
  // Versions are compared as text: one that sorts before the current version is old. This decides
  // both the skip and the node count below.
  const bool old = std::strncmp(d.version, PARTICLE_PARM_VERSION, 8) < 0;
  if (old) c->Offset += 2 + 128;  // a u16 and 32 node pointers, not used
  // Older files store all 32 nodes whatever numColors says, 512 bytes at 16 a node; newer ones
  // store just numColors of them.
  const u32 stored = old ? COLOR_RAMP_MAX_NODES : ramp.numColors;
  for (u32 i = 0; i < stored; ++i) {
    PartRead32(c, &ramp.colorArray[i].parm, e);
    PartReadVec3(c, &ramp.colorArray[i].color, e);
  }
  PartRead32(c, &d.mass, e);
  PartRead32(c, &d.bouyancy, e);
  PartRead32(c, &d.gravMul, e);
  PartRead8(c, &d.useRoll, e);
  PartRead32(c, &d.rollStartRange, e);
  PartRead32(c, &d.rollBaseSpeed, e);
  PartRead32(c, &d.rollSpeedRange, e);
  PartRead32(c, &d.sizeBase, e);
  PartRead32(c, &d.sizeRange, e);
  PartRead32(c, &d.particlesPerSec, e);
  PartRead8(c, &d.useParticleLimit, e);
  PartRead32(c, &d.particleLimit, e);
  PartRead32(c, &d.speed, e);
  PartRead32(c, &d.speedRange, e);
  PartRead8(c, &d.useMotionBlur, e);
  PartRead32(c, &d.motionBlurLength, e);
  PartRead16(c, &d.motionBlurSamples, e);
  PartRead32(c, &d.motionSampleFade, e);
  PartRead32(c, &d.dPPS, e);
  PartRead32(c, &d.minPPS, e);
  PartRead32(c, &d.maxPPS, e);
  PartRead32(c, &d.minSpeed, e);
  PartRead32(c, &d.maxSpeed, e);
  PartRead32(c, &d.lifespanMin, e);
  PartRead32(c, &d.lifespanMax, e);
  PartRead8(c, &d.diffusion, e);
  PartRead32(c, &d.diffusionGrowth, e);
  PartRead8(c, &d.useFade, e);
  PartRead32(c, &d.fadeIn, e);
  PartRead32(c, &d.fadeOut, e);
  PartRead32(c, &d.emitterType, e);
  PartReadEmitter(c, &d, e);
  PartRead8(c, &d.randEmitVel, e);
  PartReadVec3(c, &d.randEVVec, e);
  PartRead8(c, &d.useSpeedComp, e);
  PartRead32(c, &d.speedCompCoef, e);
  PartRead32(c, &d.collisionType, e);
  PartReadCollision(c, &d, e);
  PartRead32(c, &d.elasticity, e);
  PartRead(c, d.texName, 32, e);
  d.texName[31] = 0;
  PartRead16(c, &d.playSpeed, e);
  char why[96];
  if (Unusable(d, ramp, why, sizeof why)) {
    char name[sizeof d.name];
    // Bytes outside printable ASCII become question marks in the message; NUL is kept so that the
    // string still ends.
    for (u32 i = 0; i < sizeof name; ++i) name[i] = d.name[i] && (d.name[i] < ' ' || d.name[i] > '~') ? '?' : d.name[i];
    std::fprintf(stderr, "particle file \"%s\": %s; refused\n", name, why);
    *dst = ParticleSysParmT{};
    return false;
  }
  ColorRampInitParms(&dst->colorRamp, &ramp);
  return true;
}
