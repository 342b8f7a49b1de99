// Particle drawing: every live particle of a system becomes one quad facing
// the camera, rolled about the view axis, coloured by the system's colour,
// ramp and fades and textured with a frame of its animated texture. The
// vertices are computed in camera space here; GX position matrix 0 is unit.
// The quads are written as display-list commands into a buffer of the
// module's and sent in batches, not vertex call by vertex call.
#include <cmath>
#include <cstring>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/particles.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "Source/Common/Memory/mem.h"
#include "platform/byteorder.h"
#include "platform/cache.h"
#include "platform/gx.h"

namespace {
constexpr Vec3_t _LLParticle_UnitQuad[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
constexpr Mat_t kUnit = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
// Angle units per degree of roll.
constexpr f32 kUnitsPerDegree = 16777216.0f / 360.0f;
// Quads per display-list batch (the count of one begin is a u16 of vertices).
constexpr u32 kQuadsPerBatch = 256;
constexpr u32 kTexVertexBytes = 24;  // position, colour, coordinate
constexpr u32 kBatchBytes = 3 + kQuadsPerBatch * 4 * kTexVertexBytes + 32;

u8 _LLParticle_bInitialized;
TMShader_T* _LLParticle_pTexShader;
TMShader_T* _LLParticle_pColorShader;
u32 _LLParticle_uLastVerts;
u8* _LLParticle_pBatch;

// A batch being written: the begin command, then each vertex's position,
// colour and (textured) coordinate, big-endian as the command stream holds them.
struct Batch {
  u8* p = nullptr;
  u32 quads = 0;
  bool textured = false;
  void Open() {
    p = _LLParticle_pBatch + 3;
    quads = 0;
  }
  void F(f32 v) {
    u32 u;
    std::memcpy(&u, &v, 4);
    plat::put_be32(p, u);
    p += 4;
  }
  void Vertex(f32 x, f32 y, f32 z, const u8 rgba[4], const Vec2_t* uv) {
    F(x), F(y), F(z);
    std::memcpy(p, rgba, 4);
    p += 4;
    if (uv) F(uv->vx), F(uv->vy);
  }
  // Announces the quads written (four vertices each) and sends them.
  void Send() {
    if (!quads) return;
    _LLParticle_pBatch[0] = u8(u32(GX_QUADS) | u32(GX_VTXFMT0));
    plat::put_be16(_LLParticle_pBatch + 1, u16(quads * 4));
    u32 n = u32(p - _LLParticle_pBatch);
    while (n % 32) _LLParticle_pBatch[n++] = GX_NOP;
    DCFlushRange(_LLParticle_pBatch, n);
    GXCallDisplayList(_LLParticle_pBatch, n);
    Open();
  }
};

// Each component x 255, cut to a whole number, its low eight bits; a value
// that is not a number gives 0.
u8 ColorByte(f32 c) {
  const f32 v = c * 255.0f;
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return 0;
  return u8(u32(s32(v)) & 0xFF);
}

void Fade(const ParticleSysObjT* s, f32 t, Vec4_t* c) {
  if (!s->useFade) return;
  f32 f = 1.0f;
  if (t >= s->fadeOut) f = 1.0f - s->fadeOut > 0.0f ? (1.0f - t) / (1.0f - s->fadeOut) : 0.0f;
  if (t < s->fadeIn) f = s->fadeIn > 0.0f ? t / s->fadeIn : 1.0f;
  if (s->blendType == PBT_BLEND) {
    c->vx *= f, c->vy *= f, c->vz *= f;
  } else {
    c->vw *= f;
  }
}

// The renderer's blend mode, set afresh (other passes set GX behind it).
void Blend(u32 mode) {
  TMRenderSetBlendMode(TMRENDER_BLEND_CUSTOM);
  TMRenderSetBlendMode(mode);
}

void BindShader(TMShader_T* sh) {
  TMRenderBindShader(nullptr);
  TMRenderBindShader(sh);
}

u32 LiveCount(const ParticleSysObjT* s) {
  u32 n = 0;
  for (u32 i = 0; i < s->numParticles; ++i) n += s->pArray[i] && s->pArray[i]->active;
  return n;
}
}  // namespace

void LLParticlesInit() {
  if (!_LLParticle_pBatch) _LLParticle_pBatch = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, kBatchBytes, MEM_FLAG_ALIGN32, 0));
  _LLParticle_pTexShader = TMShaderLibGetShader("ComOnePassNL");
  _LLParticle_pColorShader = TMShaderLibGetShader("ComColorNL");
  _LLParticle_bInitialized = 1;
}

void LLParticlesShutdown() {
  if (_LLParticle_pBatch) MemFree(_LLParticle_pBatch);
  _LLParticle_pBatch = nullptr;
  _LLParticle_pTexShader = _LLParticle_pColorShader = nullptr;
  _LLParticle_bInitialized = 0;
}

void LLParticlesDrawSetup() { TMXform(GX_PNMTX0, &kUnit); }
void LLParticlesDrawDone() {}
void LLParticlesResetBuffer() {}
u32 LLParticlesLastVertexCount() { return _LLParticle_uLastVerts; }

void LLParticlesLoadAnimTexLib(AnimTexRes* res, AnimTexObj_t** out, ResFileT* file) {
  if (!res || !out) return;
  for (u32 i = 0; i < PARTICLE_NUM_TEXTURES; ++i) {
    res[i].resFile = file;
    out[i] = AnimTexObjAddRes(&res[i], 1);
  }
}

void LLParticlesUnLoadAnimTexLib(AnimTexObj_t** tex) {
  if (!tex) return;
  for (u32 i = 0; i < PARTICLE_NUM_TEXTURES; ++i) {
    if (tex[i]) AnimTexObjDelete(tex[i]);
    tex[i] = nullptr;
  }
}

Vec3_t LLParticlesSmoothRamp(const Vec3_t c[3], f32 t) {
  const f32 a = (1.0f - t) * (1.0f - t), b = 2.0f * t * (1.0f - t), d = t * t;
  return {c[0].vx * a + c[1].vx * b + c[2].vx * d, c[0].vy * a + c[1].vy * b + c[2].vy * d,
          c[0].vz * a + c[1].vz * b + c[2].vz * d};
}

s32 LLParticlesDraw(ObjHdr_t* obj, s32) {
  auto* s = reinterpret_cast<ParticleSysObjT*>(obj);
  _LLParticle_uLastVerts = 0;
  if (!s || !s->active || !s->numParticles || !s->pArray || !_LLParticle_pBatch) return 1;
  const u32 live = LiveCount(s);
  if (!live) return 1;
  MatPush();
  if ((s->uUserFlags & 1) && s->hasParentXform && s->pParentXform) MatCat(s->pParentXform);
  if (std::strncmp(s->name, "BotOutSm", sizeof s->name) == 0) {
    Car_t* car = CarGetByIndex(s->pad0);
    if (car && car->pPhysObj) MatCat(&car->pPhysObj->mOrientation);
  }
  const Mat_t cur = *MatGetCurMatrixPtr();
  const bool ramp = s->useColorRamp && s->pColorRamp && s->pColorRamp->numColors;
  const bool smooth = ramp && s->pColorRamp->numColors == 3 && s->pColorRamp->interpType == COLOR_INTERP_SMOOTH;
  Vec3_t c3[3] = {};
  if (smooth) {
    ColorRampEval(s->pColorRamp, 0.0f, &c3[0], 0);
    ColorRampEval(s->pColorRamp, 0.5f, &c3[1], 0);
    ColorRampEval(s->pColorRamp, 1.0f, &c3[2], 0);
  }
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
  GXSetCullMode(GX_CULL_NONE);
  switch (s->blendType) {
    case PBT_ALPHA: Blend(TMRENDER_BLEND_ALPHA); break;
    case PBT_BLEND:
      // Darkens what lies behind by the particle's colour; faded to black it
      // leaves the background as it was.
      Blend(TMRENDER_BLEND_CUSTOM);
      GXSetBlendMode(GX_BM_BLEND, GX_BL_ZERO, GX_BL_INVSRCCLR, GX_LO_NOOP);
      break;
    default: Blend(TMRENDER_BLEND_ADDALPHA); break;
  }
  AnimTexObj_t* tex = s->useTexture ? s->pAnimDat : nullptr;
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  if (tex) {
    AnimTexBindTexture(tex);
    BindShader(_LLParticle_pTexShader);
    if (tex->texture.pPaletteData) GXLoadTlut(&tex->LLTexBindInfo.TlutObj, GX_TLUT0);
    GXLoadTexObj(&tex->LLTexBindInfo.TexObj, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  } else {
    BindShader(_LLParticle_pColorShader);
  }
  GXSetCurrentMtx(GX_PNMTX0);
  // Four vertices for each live particle, and only those are announced.
  Batch b;
  b.Open();
  for (u32 i = 0; i < s->numParticles; ++i) {
    ParticleT* p = s->pArray[i];
    if (!p || !p->active) continue;
    const Vec3_t& w = p->pos[1];
    const Vec3_t V = {cur.m[0] * w.vx + cur.m[1] * w.vy + cur.m[2] * w.vz + cur.m[3],
                      cur.m[4] * w.vx + cur.m[5] * w.vy + cur.m[6] * w.vz + cur.m[7],
                      cur.m[8] * w.vx + cur.m[9] * w.vy + cur.m[10] * w.vz + cur.m[11]};
    Vec4_t col;
    Vec2_t uv[4] = {};
    if (tex) {
      col = s->color;
      if (ramp) {
        Vec3_t rgb;
        if (smooth) {
          rgb = LLParticlesSmoothRamp(c3, p->percentLife);
        } else {
          rgb = {col.vx, col.vy, col.vz};
          p->uColorIndex = u8(ColorRampEval(s->pColorRamp, p->percentLife, &rgb, p->uColorIndex));
        }
        col.vx = rgb.vx, col.vy = rgb.vy, col.vz = rgb.vz;
      }
      Fade(s, p->percentLife, &col);
      AnimTexGenUVsWithOffset(tex, p->age, p->startFrame, s->playSpeed, uv);
    } else {
      PSysRenderCalcParticleColor(&col, s, p);
    }
    const u8 rgba[4] = {ColorByte(col.vx), ColorByte(col.vy), ColorByte(col.vz), ColorByte(col.vw)};
    const f32 size = PSysRenderCalcParticleScale(s, p);
    f32 sn, cs;
    MathSinCos(ParticleAngle(p->currRoll * kUnitsPerDegree), &sn, &cs);
    for (u32 k = 0; k < 4; ++k) {
      const f32 x = _LLParticle_UnitQuad[k].vx * size, y = _LLParticle_UnitQuad[k].vy * size;
      b.Vertex(V.vx + cs * x - sn * y, V.vy + sn * x + cs * y, V.vz, rgba, tex ? &uv[k] : nullptr);
    }
    _LLParticle_uLastVerts += 4;
    if (++b.quads == kQuadsPerBatch) b.Send();
  }
  b.Send();
  MatPop();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  Blend(TMRENDER_BLEND_ALPHA);
  return 1;
}
