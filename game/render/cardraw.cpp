// Car drawing: universal parts, tyres, driver, body decal and windows,
// damaged and hanging parts, the pace car and the flying parts.
#include "game/render/cardraw.h"

#include <cmath>
#include <cstdio>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate.h"
#include "game/render/carblend.h"
#include "game/render/carobj_local.h"
#include "game/render/carxform.h"
#include "game/render/light.h"
#include "game/render/vllight.h"
#include "game/world/bodydamage.h"
#include "game/world/cardamage.h"
#include "game/world/car.h"
#include "game/world/caranim.h"
#include "game/world/carphys.h"
#include "platform/gx.h"

namespace {
// A car without a damage record has every part on.
s32 ZoneState(const Car_t* car, s32 zone) { return car && car->pBodyDamage ? BDGetCarZoneState(car, zone) : 0; }
}  // namespace

namespace {
LLCarObjRenderInfo_t& R() { return _LLCarObj_RenderInfo; }

// Not owned here. While it is null, the helpers below skip all journal text, so the caller must
// keep the vector alive until it passes null.
std::vector<std::string>* _CarDraw_pJournal = nullptr;
s32 _CarDraw_iFlyingBatches = 0;

constexpr u32 _LLCarObj_EnvAlphaClr = 0x2D5A19A0;
constexpr u32 _LLCarObj_NightEnvAlphaClr = 0x64FF64FF;
// The highest part type still drawn: the check is "greater than", so 20 passes and 21 is skipped.
constexpr u32 kMaxFlyingPartType = 20;

void Note(const char* fmt, int a, int b = 0, int c = 0) {
  if (!_CarDraw_pJournal) return;
  char line[64];
  std::snprintf(line, sizeof line, fmt, a, b, c);
  _CarDraw_pJournal->emplace_back(line);
}

// Splits the packed colour from the top byte down: 0x2D5A19A0 gives red 0x2D, green 0x5A, blue
// 0x19, alpha 0xA0.
GXColor Rgba(u32 c) { return {u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)}; }

// K1 and K1Damage write the same constant register, so the later call wins: K1 also clears the
// damage strength in red. The clamp comes before the cast because 256 would wrap to 0.
void K1(u32 alpha) {
  if (alpha > 255) alpha = 255;
  GXSetTevKColor(GX_KCOLOR1, {0, 0, 0, u8(alpha)});
  Note("k1 %d", int(alpha));
}
// The damage fade: the damage map's strength (K1 red) follows the zone's
// damage. The car keeps its opacity (alpha 255: the fade is never used for
// a ghost); the race frame draws the cars under alpha blending, where an
// alpha of 0 would leave the panels and the shell unseen.
void K1Damage(u32 strength) {
  if (strength > 255) strength = 255;
  GXSetTevKColor(GX_KCOLOR1, {u8(strength), 0, 0, 255});
  Note("k1 damage %d", int(strength));
}
void K2Env() { GXSetTevKColor(GX_KCOLOR2, Rgba(R().bNight ? _LLCarObj_NightEnvAlphaClr : _LLCarObj_EnvAlphaClr)); }

// Slots count in steps of three because a position matrix takes three rows of matrix memory; the
// ten slots are 0, 3, 6 up to 27.
void Slot(u32 slot) {
  GXSetCurrentMtx(slot);
  Note("slot %d", int(slot));
}

// The model variant is the base: blend groups draw (and blend) from the
// variant's own record.
void BindModel(const char* kind, TMModel_T* m, s32 lod, s32 variant) {
  if (m && m->pGeometry) TMRenderBindModelBase(m, u32(variant < 0 ? 0 : variant));
  if (_CarDraw_pJournal) {
    char line[64];
    std::snprintf(line, sizeof line, "model %s %d v%d", kind, lod, variant);
    _CarDraw_pJournal->emplace_back(line);
  }
}

// Set by Bind and read by Node. A model without geometry leaves it null, so the nodes that follow
// are only journalled and never drawn from the model bound before.
TMModel_T* _CarDraw_pBound = nullptr;
void Bind(const char* kind, TMModel_T* m, s32 lod, s32 variant) {
  _CarDraw_pBound = m && m->pGeometry ? m : nullptr;
  BindModel(kind, m, lod, variant);
}

void Node(s32 node, s32 variant) {
  if (_CarDraw_pBound) TMRenderGeomNode(u32(node), u32(variant < 0 ? 0 : variant));
  Note("node %d v%d", node, variant);
}

void Mat(const char* name, TMMaterial_t* m) {
  if (m) TMRenderBindMaterial(m);
  if (_CarDraw_pJournal) _CarDraw_pJournal->emplace_back(std::string("mat ") + name);
}

s32 Variant(const Car_t* car) { return CarObjModelVariant(car); }
bool Ghost(const Car_t* car) { return car->render.uFlags & CAROBJ_GHOST; }
bool IsPaceCar(const Car_t* car) {
  return (car->pSetup && car->pSetup->uCarModel == 3) || (car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE);
}

}  // namespace

// The shaders are written into the cars' own materials and stay there, so each pass must assign
// them again, or a normal view would keep the mirror's. The mirror has two shaders for four
// materials: 0 and 2 share one, 1 and 3 the other.
void _LLCarObjAssignShaders(bool mirror) {
  LLCarObjRenderInfo_t& r = R();
  TMShader_T* s[4];
  if (mirror) s[0] = s[2] = r.apShaders[4], s[1] = s[3] = r.apShaders[5];
  else s[0] = r.apShaders[0], s[1] = r.apShaders[1], s[2] = r.apShaders[2], s[3] = r.apShaders[3];
  for (s32 i = 0; i < r.iNumSorted; ++i) {
    CarObjDecalSlot_t* slot = _LLCarObjSlotOf(r.apSorted[i]);
    for (s32 m = 0; m < 4; ++m)
      if (slot->apMat[m] && s[m]) slot->apMat[m]->pShader = s[m];
  }
  if (_CarDraw_pJournal) _CarDraw_pJournal->emplace_back(mirror ? "shaders mirror" : "shaders normal");
}

namespace {

// Draws the tyres in two rounds from node 0 of the bound model: first the tyre itself (variant 0,
// or 2 when blown), then a layer whose opacity grows with the car's momentum (variant 1, or 3 when
// blown). Body and pace models must both keep their tyres at node 0.
void _LLCarObjRenderTires(Car_t* car, s32 lod) {
  static constexpr u32 kSlots[4] = {3, 6, 9, 12};
  const u8 blownBits = car->pDamage ? car->pDamage->uTireFlags : 0;
  bool blown[4];
  for (s32 t = 0; t < 4; ++t) blown[t] = (blownBits >> t) & 1;
  bool present[4];
  // Zones 11 to 14 are the four tyres, in the same order as the blown bits and the matrix slots. A
  // tyre whose zone state is 2 is left out of both rounds.
  for (s32 t = 0; t < 4; ++t) present[t] = ZoneState(car, 11 + t) != 2;
  for (s32 t = 0; t < 4; ++t) {
    if (!present[t]) continue;
    Slot(kSlots[t]);
    Node(0, blown[t] ? 2 : 0);
  }
  // Ghosts skip this round, which also keeps the see-through alpha that DrawCar put in K1; the
  // K1(255) at the end would overwrite it.
  if (lod <= 2 && !Ghost(car)) {
    f32 a = 0.0f;
    if (car->pPhysObj) {
      const Vec4_t& v = car->pPhysObj->vMomentum;
      // Squared length, so no root is needed: a squared momentum of 100 gives alpha 30, and from
      // 850 upward the layer is fully opaque.
      a = (v.vx * v.vx + v.vy * v.vy + v.vz * v.vz) * 0.3f;
    }
    // The limit is applied while the value is still a float, since converting one too large for
    // u32 is undefined.
    K1(a >= 255.0f ? 255u : u32(a));
    for (s32 t = 0; t < 4; ++t) {
      if (!present[t]) continue;
      Slot(kSlots[t]);
      Node(0, blown[t] ? 3 : 1);
    }
    K1(255);
  }
  Slot(0);
}

// Draws the raised flaps whatever depth is already there and still writes their own depth. The
// usual depth test must be put back at the end, or later nodes would draw through everything. Each
// flap has two nodes on two matrix slots; the second slot (21 or 24) is used again by the decal
// side.
void _LLCarObjRenderFlapsUniversal(Car_t* car) {
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  if (car->render.uFlags & CAROBJ_FLAP1) Slot(15), Node(4, 0), Slot(21), Node(5, 0);
  if (car->render.uFlags & CAROBJ_FLAP2) Slot(18), Node(7, 0), Slot(24), Node(8, 0);
  Slot(0);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

// The driver material with the car's own driver palette.
void DriverMat(const Car_t* car) {
  // The driver material is shared by the cars, so the palette is put on its first texture anew for
  // each car. This must come before the material is bound and node 2 is drawn, or the driver would
  // wear the previous car's colours.
  LLCarObjRenderInfo_t& r = R();
  if (r.pDriverMat) {
    TMMaterialSelect(r.pDriverMat);
    TMMaterialStateBindTextureClut(0, r.pDriverMat->TexState ? r.pDriverMat->TexState[0].pTexture : nullptr,
                                   _LLCarObjDriverClutOf(car));
    TMMaterialSelect(nullptr);
  }
  Mat("Driver", r.pDriverMat);
}

void _LLCarObjRenderHiUniversal(Car_t* car, s32 lod) {
  LLCarObjRenderInfo_t& r = R();
  const s32 v = Variant(car);
  // The alpha test below rejects clear pixels. Depth is therefore compared after texturing, as
  // otherwise a rejected pixel would already have written its depth and hidden what lies behind
  // it. Both settings are undone before the driver is drawn.
  GXSetZCompLoc(GX_FALSE);
  GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_GREATER, 0);
  Mat("Universal", r.pUniversalMat);
  // Levels 0 and 1 have an underside model of their own, replaced by the dented copy when the car
  // holds a blend record. Level 2 takes node 13 of the body model instead.
  if (_SeriesRenderOpts.uOptions & CAROBJ_OPT_UNDERSIDE) {
    if (lod <= 1) {
      TMModel_T* dented = LLCarBlendGetUnderside(car, lod);
      Bind(dented ? "blendunder" : "underside", dented ? dented : &r.aUnderside[lod], lod, v);
      Node(0, 0);
    } else {
      Bind("body", &r.aBody[2], 2, v);
      Node(13, 0);
    }
  }
  GXSetCullMode(GX_CULL_FRONT);
  // Bound again even at level 2, because the underside step may have left another model bound and
  // Node draws from whichever was bound last.
  Bind("body", &r.aBody[lod], lod, v);
  _LLCarObjRenderFlapsUniversal(car);
  Node(9, v);
  for (u32 i = 0; i < car->render.uNumTrunkParts; ++i)
    Node(car->render.aTrunkParts[i].cNode, car->render.aTrunkParts[i].cVariant);
  GXSetCullMode(GX_CULL_NONE);
  if (r.bDrawSeatDetail) Node(37, v);
  Node(14, 0);
  Node(14, 0);
  // Bound after the universal material so that it replaces that material's shader for the tyres.
  if (r.pTireShader) TMRenderBindShader(r.pTireShader);
  _LLCarObjRenderTires(car, lod);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZCompLoc(GX_TRUE);
  if (r.bDrawDriver) {
    DriverMat(car);
    Node(2, 0);
  }
}

// Beyond level 2 a single node is drawn here, without separate underside, flaps, tyres or driver.
void _LLCarObjRenderLowUniversal(Car_t* car, s32 lod) {
  LLCarObjRenderInfo_t& r = R();
  GXSetZCompLoc(GX_FALSE);
  GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_GREATER, 0);
  Mat("Universal", r.pUniversalMat);
  Bind("body", &r.aBody[lod], lod, Variant(car));
  Node(35, 0);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZCompLoc(GX_TRUE);
}

void OpenPanels(Car_t* car, s32 lod, bool fade) {
  if (!car->render.uNumOpenParts) return;
  const bool cull = !(_SeriesRenderOpts.uOptions & CAROBJ_OPT_NOCULL_OPEN);
  if (cull) GXSetCullMode(GX_CULL_FRONT);
  for (u32 i = 0; i < car->render.uNumOpenParts; ++i) {
    const CarRender_t::Part_t& p = car->render.aOpenParts[i];
    // The low seven bits of the zone value are the damage, doubled to fill the colour range: 50
    // gives 100 and the highest, 127, gives 254. The top bit is masked off so that it cannot count
    // as damage.
    if (fade) K1Damage(car->pBodyDamage ? 2u * (car->pBodyDamage->aZone[p.uZone] & 127) : 0u);
    Node(p.cNode, lod > 2 ? 0 : p.cVariant);
  }
  GXSetCullMode(GX_CULL_NONE);
}

// Takes highlight and environment reflection away by zeroing K0 and K2 for this one node. Both
// must be set again afterwards, because the nodes and cars that follow rely on them without
// setting them.
void _LLCarObjRenderMatteParts() {
  GXSetTevKColor(GX_KCOLOR0, {0, 0, 0, 0});
  GXSetTevKColor(GX_KCOLOR2, {0, 0, 0, 0});
  Node(38, 0);
  GXSetTevKColor(GX_KCOLOR0, LightColor(Light_CurParms[0].Specular));
  K2Env();
}

void _LLCarObjRenderFlapsDecal(const Car_t* car) {
  GXSetCullMode(GX_CULL_FRONT);
  if (car->render.uFlags & CAROBJ_FLAP1) Slot(21), Node(3, 0);
  if (car->render.uFlags & CAROBJ_FLAP2) Slot(24), Node(6, 0);
  Slot(0);
  GXSetCullMode(GX_CULL_NONE);
}

// Each part sets its own zone's damage strength in K1 before it is drawn. Ghosts are left out
// because K1Damage forces alpha to 255 and would make them solid.
void _LLCarObjRenderDmgParts(Car_t* car, s32 lod) {
  const bool fade = lod <= 2 && !Ghost(car);
  for (u32 i = 0; i < car->render.uNumBodyParts; ++i) {
    const CarRender_t::Part_t& p = car->render.aBodyParts[i];
    if (fade) K1Damage(car->pBodyDamage ? 2u * (car->pBodyDamage->aZone[p.uZone] & 127) : 0u);
    Node(p.cNode, lod > 2 ? 0 : p.cVariant);
  }
  OpenPanels(car, lod, fade);
  // Back to no damage, or the last panel's strength would carry over to the nodes drawn next.
  if (fade) K1Damage(0);
}

void _LLCarObjRenderBody(Car_t* car, s32 lod) {
  LLCarObjRenderInfo_t& r = R();
  CarObjDecalSlot_t* slot = _LLCarObjSlotOf(car);
  const s32 v = Variant(car);
  // Level 1 has no body of its own in this step: it draws the level 0 model, dented or not, so
  // only levels 0 and 2 are asked for here.
  const s32 ml = lod == 1 ? 0 : lod;
  if (lod <= 2) {
    TMModel_T* dented = LLCarBlendGetBody(car, ml);
    Bind(dented ? "blend" : "body", dented ? dented : &r.aBody[ml], ml, v);
    // The shadow textures go onto the materials before Mat binds them, so the bind picks up this
    // car's shadow.
    _LLCarObjBindShadowTex(slot->apMat[CAROBJ_MAT_DECALHI], car, true);
    _LLCarObjBindShadowTex(slot->apMat[CAROBJ_MAT_WINHI], car, true);
    Mat("DecalHi", slot->apMat[CAROBJ_MAT_DECALHI]);
    _LLCarObjRenderDmgParts(car, lod);
    if (_SeriesRenderOpts.uOptions & CAROBJ_OPT_MATTE) _LLCarObjRenderMatteParts();
    if (car->render.uFlags & CAROBJ_HANGING) LLCarAnimDrawHIDPsForCar(car, 0);
    Node(33, 0);
    _LLCarObjRenderFlapsDecal(car);
    // The window material reads its strength from K1 alpha, here the slot's detail value; the far
    // level uses a fixed 128.
    K1(slot->uDetail);
    Mat("WinHi", slot->apMat[CAROBJ_MAT_WINHI]);
    Node(28, 0);
    Node(29, 0);
  } else {
    Bind("body", &r.aBody[lod], lod, v);
    _LLCarObjBindShadowTex(slot->apMat[CAROBJ_MAT_DECALLO], car, false);
    _LLCarObjBindShadowTex(slot->apMat[CAROBJ_MAT_WINLO], car, false);
    Mat("DecalLo", slot->apMat[CAROBJ_MAT_DECALLO]);
    Node(1, 0);
    K1(128);
    Mat("WinLo", slot->apMat[CAROBJ_MAT_WINLO]);
    Node(36, 0);
  }
}

// The pace models number their nodes differently from the body models: 3 and 4 are universal
// parts, 5 the tyres of the far levels, 2 the driver and 1 the decal. There is no damage, flap or
// window step, and the variant is 0 apart from the tyres.
void _LLCarObjRenderPaceCar(Car_t* car, s32 lod) {
  LLCarObjRenderInfo_t& r = R();
  CarObjDecalSlot_t* slot = _LLCarObjSlotOf(car);
  Bind("pace", &r.aPace[lod], lod, 0);
  GXSetZCompLoc(GX_FALSE);
  GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_GREATER, 0);
  Mat("Universal", r.pUniversalMat);
  Node(3, 0);
  Node(4, 0);
  if (lod <= 2) _LLCarObjRenderTires(car, lod);
  else Node(5, 0);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZCompLoc(GX_TRUE);
  DriverMat(car);
  Node(2, 0);
  if (lod <= 2) {
    _LLCarObjBindShadowTex(slot->apMat[CAROBJ_MAT_DECALHI], car, true);
    Mat("DecalHi", slot->apMat[CAROBJ_MAT_DECALHI]);
  } else {
    _LLCarObjBindShadowTex(slot->apMat[CAROBJ_MAT_DECALLO], car, false);
    Mat("DecalLo", slot->apMat[CAROBJ_MAT_DECALLO]);
  }
  Node(1, 0);
}

void _LLCarObjRenderUniversal(Car_t* car, s32 lod) {
  if (lod <= 2) _LLCarObjRenderHiUniversal(car, lod);
  else _LLCarObjRenderLowUniversal(car, lod);
}

// Sets up what the draw steps take for granted: texture transforms, the car's matrices, white
// material colour and the base opacity in K1. The caller must have checked that vpt is below 4,
// since it indexes the level array directly.
void DrawCar(Car_t* car, u32 vpt) {
  const s32 lod = s32(car->render.auLod[vpt] > 4 ? 4 : car->render.auLod[vpt]);
  Note("car %d lod %d", car->iCarIndex, lod);
  LLCarXformBindTex(car, u32(lod));
  LLCarXformBindPosNrm(car);
  GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
  K1(Ghost(car) ? 96u : 255u);
  if (IsPaceCar(car)) {
    _LLCarObjRenderPaceCar(car, lod);
    return;
  }
  _LLCarObjRenderUniversal(car, lod);
  _LLCarObjRenderBody(car, lod);
}

void _LLCarObjRenderModeDefault(u32 vpt) {
  LLCarObjRenderInfo_t& r = R();
  for (s32 i = 0; i < r.iNumSorted; ++i) {
    Car_t* car = r.apSorted[i];
    if (vpt < 4 && car->render.auVis[vpt]) DrawCar(car, vpt);
  }
}

void _LLCarObjRenderModeMultiPlayerQualify(u32 vpt) {
  LLCarObjRenderInfo_t& r = R();
  const s32 player = VptManagerGetPlayerIdFromVptType(VptManagerGetVptTypeIdx(vpt));
  for (s32 i = 0; i < r.iNumSorted; ++i) {
    Car_t* car = r.apSorted[i];
    if (vpt >= 4 || !car->render.auVis[vpt]) continue;
    // Other players' cars become ghosts just for this draw. The flag is cleared only where it was
    // set here, so a car that was a ghost already stays one.
    const bool other = car->cPlayerIndex != player && !Ghost(car);
    if (other) car->render.uFlags |= CAROBJ_GHOST;
    DrawCar(car, vpt);
    if (other) car->render.uFlags &= ~CAROBJ_GHOST;
  }
}

// Gives each flying part its own matrix slot and draws in batches of up to ten, as many as there
// are slots. Loading overwrites the slots the cars use, so this has to run after the cars. With 13
// drawable parts there are two batches, of ten and three.
void _LLCarObjRenderFlyingParts() {
  LLCarObjRenderInfo_t& r = R();
  _CarDraw_iFlyingBatches = 0;
  const s32 n = FP_NumFlyingParts();
  if (n <= 0) return;
  Bind("body", &r.aBody[0], 0, 0);
  s32 batch[10];
  s32 inBatch = 0;
  auto flush = [&]() {
    if (!inBatch) return;
    ++_CarDraw_iFlyingBatches;
    for (s32 b = 0; b < inBatch; ++b) {
      // The batch holds indices into the part list, and the position b in the batch is also the
      // matrix slot divided by three. The material is chosen per part, as each may come from a
      // different car.
      const FlyingPart_t& p = FP_asFlyingParts[batch[b]];
      u16 node = 0, variant = 0;
      f32 ang[3], off[3];
      FPGetPartTypeDraw(p.uPartType, &node, &variant, ang, off);
      Slot(u32(b) * 3);
      Mat("DecalHi", _LLCarObjSlotOf(CarGetByIndex(p.uCarIndex))->apMat[CAROBJ_MAT_DECALHI]);
      K1(255);
      Node(node, variant);
    }
    inBatch = 0;
  };
  for (s32 i = 0; i < n && i < FP_MAX_FLYING_PARTS; ++i) {
    const FlyingPart_t& p = FP_asFlyingParts[i];
    // Part types past the table have nothing to draw.
    if (p.uPartType > kMaxFlyingPartType) continue;
    u16 node = 0, variant = 0;
    f32 ang[3], off[3];
    if (!FPGetPartTypeDraw(p.uPartType, &node, &variant, ang, off)) continue;
    // The part's matrix is built on top of the current one: its orientation, the axis change
    // shared with the cars, the type's own rotation and last its offset. The pop gives the next
    // part the same starting matrix.
    MatPush();
    MatCat(&p.body.mOrientation);
    MatCat(&LLCarXform_Info.mAxis);
    MatRotZYX(AngleT(s32((ang[0] + 180.0f) * CARXFORM_UNITS_PER_DEGREE)), AngleT(s32(ang[1] * CARXFORM_UNITS_PER_DEGREE)),
              AngleT(s32((ang[2] + 90.0f) * CARXFORM_UNITS_PER_DEGREE)));
    const Vec3_t o = {off[0], off[1], off[2]};
    MatTranslate(&o);
    f32 m34[3][4];
    const Mat_t* top = MatGetCurMatrixPtr();
    for (s32 rr = 0; rr < 3; ++rr)
      for (s32 c = 0; c < 4; ++c) m34[rr][c] = top->m[rr * 4 + c];
    // Uses inBatch before it is raised below, so slot and batch position agree.
    GXLoadPosMtxImm(m34, u32(inBatch) * 3);
    GXLoadNrmMtxImm(m34, u32(inBatch) * 3);
    MatPop();
    batch[inBatch++] = i;
    if (inBatch == 10) flush();
  }
  flush();
  Slot(0);
}

// One viewport's drawing. The shaders are assigned before any material is bound, and lights and K2
// are set once for all cars, which is why steps that change K2 have to restore it.
void Pass(bool vicLane) {
  LLCarObjRenderInfo_t& r = R();
  if (!r.bUp) return;
  TMRenderBindMaterialList(nullptr);
  _LLCarObjAssignShaders(VptManagerGetVptTypeIdx(VptParmGetVpt()) == VPT_MIRROR);
  // The body shaders' highlight reads the lit alpha: the lights (and their
  // ambient, alpha 0) are bound here with the cars' own specular power.
  if (vicLane) {
    LLVLLightRenderSetupCar();
  } else {
    LightBind(150.0f);
  }
  K2Env();
  const u32 vpt = VptParmGetVpt();
  if (vicLane) {
    // Driver and seat detail are switched off for this view only. They are then set to 1, not to
    // their earlier values, so a caller that had turned them off must do so again.
    r.bDrawDriver = r.bDrawSeatDetail = 0;
    _LLCarObjRenderModeDefault(vpt);
    r.bDrawDriver = r.bDrawSeatDetail = 1;
  } else if (GameGetNumPlayers() > 1 && RSGetRaceType() == 1) {
    _LLCarObjRenderModeMultiPlayerQualify(vpt);
  } else {
    _LLCarObjRenderModeDefault(vpt);
  }
  if (!vicLane) _LLCarObjRenderFlyingParts();
  TMRenderBindTexXformList(nullptr);
  Slot(0);
}
}  // namespace

void CarDrawSetJournal(std::vector<std::string>* journal) { _CarDraw_pJournal = journal; }
// Counts batches, not parts. It starts again from 0 in each race pass that draws; the victory lane
// pass leaves it alone.
s32 CarDrawGetFlyingBatches() { return _CarDraw_iFlyingBatches; }

void LLCarObjRenderAll() { Pass(false); }
void LLCarObjVicLaneRenderAll() { Pass(true); }
