// Block arrows: in blocking challenges a translucent arrow beside the player
// for every car trying to get by, red while it is close and green while the
// player holds it back. One textured quad per car, drawn after the cars with
// depth testing off.
#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/modes/blockarrow_local.h"
#include "game/modes/speedzone.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "platform/gx.h"

namespace {
constexpr u32 kEffectFile = 3;  // effect.dat
constexpr u32 kArrowRes = 56;
// SZBlockArrowAddBlockee drops further cars once this many are listed, so the entries array cannot
// be overrun.
constexpr s32 kMaxBlockees = 44;

struct Blockee_t {
  Car_t* car;
  u8 beingBlocked;
};
// Created by SZBlockArrowInit; entries below count are valid. The car pointers are borrowed, so
// each listed car must outlive its stay in the list.
struct SZBlockArrowState_t {
  Car_t* player;
  Blockee_t entries[kMaxBlockees];
  s32 count;
};
SZBlockArrowState_t* g_state = nullptr;

// The GPU side of the arrows, kept apart from the list of cars. loaded is 1 only after the texture
// image was read, and the shader stays null until the first PreDraw.
struct LLState_t {
  TMTexLib_t lib;
  u8 loaded;
  TMShader_T* shader;
  f32* texCoords;
};
LLState_t* g_ll = nullptr;

// The corners hang from y = 0 down to -1, and Draw scales x by 8 and y by the height: a height of
// 10 gives a quad from x -4 to 4 and y -10 to 0.
constexpr f32 kQuad[4][3] = {{0.5f, -1.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}, {-0.5f, -1.0f, 0.0f}};
// One s, t pair per corner, in the order of kQuad, because Draw sends the corner's number as the
// texture index.
constexpr f32 kTexCoords[8] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

const SZBlockArrowColor_t kSZBlockArrowDefault = {255, 64, 64, 128};
const SZBlockArrowColor_t kSZBlockArrowInProgress = {64, 255, 64, 128};

namespace blockarrow {
// Worked example: with the player at the origin, x axis (1, 0, 0) and the car at (30, 40, 0), the
// distance is 50 and dot is 0.6. That gives height 10, -24 degrees and offset (18, 10, 0).
ArrowPose_t Pose(const PhysObj_t* player, const PhysObj_t* car) {
  ArrowPose_t p{};
  const Vec4_t& pp = player->vPosition;
  const Vec4_t& bp = car->vPosition;
  // The direction is the record's vector after its orientation matrix: the
  // x axis, the car's side.
  const Vec4_t& direction = player->vXAxis;
  const f32 vx = bp.vx - pp.vx, vy = bp.vy - pp.vy, vz = bp.vz - pp.vz;
  const f32 dist = std::sqrt(vx * vx + vy * vy + vz * vz);
  // Rejecting a zero distance here keeps the divisions below from producing infinities or NaN;
  // callers must check valid before using the rest.
  p.valid = dist > 0.0f ? 1 : 0;
  if (!p.valid) return p;
  const f32 ux = vx / dist, uy = vy / dist, uz = vz / dist;
  // A fifth of the distance, held to 10..20: cars nearer than 50 all get 10, and cars beyond 100
  // all get 20.
  f32 h = dist * 0.2f;
  p.height = h < 10.0f ? 10.0f : h > 20.0f ? 20.0f : h;
  const f32 dot = ux * direction.vx + uy * direction.vy + uz * direction.vz;
  f32 deg = -dot * 40.0f;
  // With a unit x axis dot stays within -1..1, so the turn stays within 40 degrees either way; the
  // clamp matters only for a longer axis.
  p.degrees = deg < -45.0f ? -45.0f : deg > 45.0f ? 45.0f : deg;
  // The factor makes 360 degrees about 2 to the 24th units, so 45 degrees becomes 2097152.
  p.angle = s32(p.degrees * 46603.38f);
  // The arrow slides up to 30 toward the car's side and its y runs from -2, with the car straight
  // ahead or behind, to 18 with the car fully to the side.
  p.offset = {dot * 30.0f, std::fabs(dot) * 20.0f - 2.0f, 0.0f};
  return p;
}

void Frame(const PhysObj_t* player, const PhysObj_t* car, Mat_t* out) {
  *out = car->mOrientation;
  // The third column becomes (0, 0, 1), so the arrow's z axis follows the world's and not the
  // car's pitch or roll.
  out->m[2] = 0.0f;
  out->m[6] = 0.0f;
  out->m[8] = 0.0f;
  out->m[10] = 1.0f;
  out->m[3] = player->vPosition.vx;
  out->m[7] = player->vPosition.vy;
  // The lower of the two heights is taken.
  out->m[11] = car->vPosition.vz < player->vPosition.vz ? car->vPosition.vz : player->vPosition.vz;
  // Overwriting elements leaves the axes neither unit length nor square to each other, which would
  // stretch the quad.
  PhyMatOrthoNormalize(out);
}

s32 Count() { return g_state ? g_state->count : 0; }
Car_t* PlayerCar() { return g_state ? g_state->player : nullptr; }
}  // namespace blockarrow

// ---- low level --------------------------------------------------------------------------
void LLSZBlockArrowInit() {
  // A repeated call must not replace the live state, or its texture and buffer would leak.
  if (g_ll) return;
  g_ll = new LLState_t{};
  ResFileT* f = ResManGetResource(kEffectFile);
  // A missing file or too small a file gives size 0, which skips the load; the arrows are then
  // drawn without a texture bound by PreDraw.
  const u32 size = f && kArrowRes < ResGetNumResources(f) ? ResGetSize(f, kArrowRes) : 0;
  void* img = size ? ResLoad(f, kArrowRes, MEM_HEAP_MAIN) : nullptr;
  if (img) {
    TMTexLibLoad(&g_ll->lib, img, size);
    const TMTexWrap_t wrap = {0, 0};
    TMTexLibSetWrapParm(&g_ll->lib, &wrap);
    g_ll->loaded = 1;
  }
  // GX fetches indexed coordinates from this memory while drawing, so the buffer has to live until
  // shutdown.
  g_ll->texCoords = static_cast<f32*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof kTexCoords, MEM_FLAG_ALIGN32, 0));
  if (g_ll->texCoords) std::memcpy(g_ll->texCoords, kTexCoords, sizeof kTexCoords);
}

void LLSZBlockArrowShutdown() {
  if (!g_ll) return;
  // The library is unloaded before the image it was loaded from is given back.
  if (g_ll->loaded) {
    TMTexLibUnload(&g_ll->lib);
    if (ResFileT* f = ResManGetResource(kEffectFile)) ResUnLoad(f, kArrowRes);
  }
  if (g_ll->texCoords) MemFree(g_ll->texCoords);
  delete g_ll;
  g_ll = nullptr;
}

void LLSZBlockArrowPreDraw() {
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_INDEX8);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  // The stride of 8 bytes is one pair of f32 coordinates.
  if (g_ll && g_ll->texCoords) GXSetArray(GX_VA_TEX0, g_ll->texCoords, 8);
  // Looked up at the first draw and kept; a failed lookup is tried again at the next.
  if (g_ll && !g_ll->shader) g_ll->shader = TMShaderLibGetShader("ComOnePassNL");
  TMRenderBindShader(g_ll ? g_ll->shader : nullptr);
  // The shader's own state is bound afresh: earlier passes leave texture
  // matrices and blending behind.
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetCullMode(GX_CULL_NONE);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  if (g_ll && g_ll->loaded && g_ll->lib.nTextures > 0) {
    TMClut_t* clut = g_ll->lib.nTexNodes > 0 ? TMTexLibGetClutByTexNode(&g_ll->lib.pTexNodes[0], 0) : nullptr;
    TMRenderBindTexture(0, &g_ll->lib.pTextures[0], clut);
  }
}

// Undoes the depth mode and texture only; blending, culling and the vertex layout stay as PreDraw
// set them.
void LLSZBlockArrowPostDraw() {
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  TMRenderBindTexture(0, nullptr, nullptr);
}

void LLSZBlockArrowDraw(Mat_t* frame, f32 height, Vec3_t* offset, s32 angle, const SZBlockArrowColor_t* colour) {
  Mat_t m;
  // Push and pop bracket the composition, so one arrow's transform does not carry over into the
  // next.
  MatPush();
  MatCat(frame);
  MatTranslate(offset);
  MatRotY(angle);
  MatStore(&m);
  MatPop();
  f32 rows[3][4];
  std::memcpy(rows, m.m, sizeof rows);
  GXLoadPosMtxImm(rows, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  // GX expects exactly the four vertices announced here, each sent as position, colour and texture
  // index in the order of the descriptor.
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (u8 i = 0; i < 4; ++i) {
    GXPosition3f32(kQuad[i][0] * 8.0f, kQuad[i][1] * height, kQuad[i][2]);
    GXColor4u8(colour->r, colour->g, colour->b, colour->a);
    GXTexCoord1x8(i);
  }
  GXEnd();
}

// ---- the overlay --------------------------------------------------------------------------
void SZBlockArrowInit() {
  if (!g_state) g_state = new SZBlockArrowState_t{};
  LLSZBlockArrowInit();
}

void SZBlockArrowShutdown() {
  LLSZBlockArrowShutdown();
  delete g_state;
  g_state = nullptr;
}

void SZBlockArrowSetPlayerCar(Car_t* car) {
  if (g_state) g_state->player = car;
}

// Duplicates are not filtered: a car added twice gets two arrows.
void SZBlockArrowAddBlockee(Car_t* car, u8 beingBlocked) {
  if (!g_state || !car || g_state->count >= kMaxBlockees) return;
  g_state->entries[g_state->count++] = {car, beingBlocked};
}

void SZBlockArrowClearAllBlockees() {
  if (g_state) g_state->count = 0;
}

// Drawing leaves the list as it is, so the caller clears and refills it when the cars change.
void SZBlockArrowDrawAll() {
  // These exits come before PreDraw, so with nothing to draw the GX state is untouched.
  if (!g_state || !g_state->player || g_state->count == 0 || !g_state->player->pPhysObj) return;
  const PhysObj_t* P = g_state->player->pPhysObj;
  LLSZBlockArrowPreDraw();
  for (s32 i = 0; i < g_state->count; ++i) {
    const Blockee_t& e = g_state->entries[i];
    const PhysObj_t* B = e.car ? e.car->pPhysObj : nullptr;
    if (!B) continue;
    blockarrow::ArrowPose_t pose = blockarrow::Pose(P, B);
    if (!pose.valid) continue;  // a car at the player's own position has no direction
    Mat_t frame;
    blockarrow::Frame(P, B, &frame);
    LLSZBlockArrowDraw(&frame, pose.height, &pose.offset, pose.angle,
                       e.beingBlocked ? &kSZBlockArrowInProgress : &kSZBlockArrowDefault);
  }
  LLSZBlockArrowPostDraw();
}
