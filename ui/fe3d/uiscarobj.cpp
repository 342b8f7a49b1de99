// The front-end car renderer.
#include "ui/fe3d/uiscarobj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "game/render/llcshadow.h"
#include "game/world/car.h"
#include "platform/gx.h"
#include "ui/fe3d/uislight.h"

// Draws front-end cars from one shared renderer state, g_R. UISCarObjInitModel loads the meshes,
// materials and shadows and resets the slots, so it comes before the paint uploads and the slot
// setters. A slot holds only pose, alpha and model number and borrows a mesh that several slots
// may share. UISCarObjCustomDrawCar then lights one slot, draws its shadow, loads the body and
// tyre matrices and hands over to one of three routines that know the node order of their kind of
// car. Each step also writes a journal line when a journal is set.
const UISCarMeshRes_t kUISCarMeshRes[kUISCarMeshes] = {
    {388, 458, 397, 396}, {398, 471, 405, 406}, {416, 473, 414, 415}, {417, 475, 420, 421},
    {422, 477, 425, 426}, {427, 478, 430, 431}, {432, 479, 435, 436}, {437, 480, 440, 441},
    {442, 481, 445, 446}, {447, 482, 445, 451}, {452, 483, 445, 456},
};

namespace {
constexpr u32 kCarFile = 2;
// Angle units per degree: a full turn is 0x1000000 units, so 16777216 / 360 is about 46603.38, and
// 180 degrees come out as 0x800000.
constexpr f32 kDegreesToAngle = 46603.38f;
constexpr u32 kTyreMatrices[4] = {GX_PNMTX1, GX_PNMTX2, GX_PNMTX3, GX_PNMTX4};

// One car's pose and look. The rotation is in degrees; mesh and shape are derived from model in
// UISCarObjSetModel, so the three must change together.
struct Slot_t {
  Vec3_t pos, rot;
  f32 scale;
  u32 mesh;
  s32 model;
  s32 shape;
  u8 alpha, darken;
};
// One body mesh with its shadow. pModelRes and pShadow point into resources of the car file and
// are released through aLoaded, not here; either may be null while the rest of the mesh works.
struct Mesh_t {
  TMModel_T model;
  void* pModelRes;
  TMTexLib_t lib;
  TMMaterial_t* pMat;
  SdwModel_t* pShadow;
  CarSdwDraw_t shadowInfo;
  bool bShadowInfo;
  TMTexLib_t shadowLib;
  TMMaterial_t* pShadowMat;
};
struct Paint_t {
  TMTexLib_t lib;
  bool bLoaded;
};
struct Renderer_t {
  bool bUp;
  Slot_t aSlots[kUISCarSlots];
  Mesh_t aMeshes[kUISCarMeshes];
  Paint_t aPaint[kUISCarPaintSlots];
  TMMaterialList_t Materials;  // meshes' base, meshes' shadow, paint slots
  TMMaterialDef_T* pDefs;      // "Universal", "CarDecal", "CarSdw"
  LightParms_t aLights[kUISLightCount];
  GXLightObj aGXLights[kUISLightCount];
  // Holds each id once, though meshes 8, 9 and 10 all use shadow model 445, so shutdown unloads a
  // shared resource a single time.
  u32 aLoaded[4 * kUISCarMeshes];  // resources this renderer loaded
  u32 uLoaded;
};
Renderer_t g_R{};
std::vector<std::string>* g_pJournal = nullptr;

// Does nothing without a journal. Lines are cut at 63 characters, and arguments the format does
// not use are ignored.
void Note(const char* fmt, int a = 0, int b = 0) {
  if (!g_pJournal) return;
  char line[64];
  std::snprintf(line, sizeof line, fmt, a, b);
  g_pJournal->emplace_back(line);
}

bool ValidSlot(s32 s) { return s >= 0 && s < s32(kUISCarSlots); }

// The model is 0 but the mesh is kUISCarNoMesh, so a fresh slot draws nothing until
// UISCarObjSetModel gives it a mesh.
Slot_t DefaultSlot() { return Slot_t{{0, 0, 0}, {0, 0, 0}, 1.0f, kUISCarNoMesh, 0, 0, 255, 0}; }

// Copies the text to the main heap so that FreeDefs can release each name with MemFree, which a
// string literal would not allow. Null when the allocation fails.
char* HeapText(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* p = static_cast<char*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), 0, 0));
  if (p) std::memcpy(p, s, n);
  return p;
}

// The order of the rows matters: DefineMat picks a definition by index, 0 for bodies, 1 for paint
// and 2 for shadows.
void MakeDefs() {
  static const char* const kDefs[3][3] = {
      {"Universal", "CarUnivL", "UNIVERSAL"}, {"CarDecal", "CarFEDecal3L", "DECAL"}, {"CarSdw", "CarShadowNL", "CARSHADOW"}};
  g_R.pDefs = static_cast<TMMaterialDef_T*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(TMMaterialDef_T) * 3, 0, 0));
  if (!g_R.pDefs) return;
  for (u32 i = 0; i < 3; ++i) {
    TMMaterialDef_T& d = g_R.pDefs[i];
    d = {};
    d.pName = HeapText(kDefs[i][0]);
    d.pShaderName = HeapText(kDefs[i][1]);
    d.pTextureNames[0] = HeapText(kDefs[i][2]);
    d.nTextureNames = 1;
  }
}

void FreeDefs() {
  if (!g_R.pDefs) return;
  for (u32 i = 0; i < 3; ++i) {
    MemFree(const_cast<char*>(g_R.pDefs[i].pName.get()));
    MemFree(const_cast<char*>(g_R.pDefs[i].pShaderName.get()));
    MemFree(const_cast<char*>(g_R.pDefs[i].pTextureNames[0].get()));
  }
  MemFree(g_R.pDefs);
  g_R.pDefs = nullptr;
}

// Material k of the list, selected; null without one.
TMMaterial_t* SelectMat(u32 k) {
  TMMaterialListSelect(&g_R.Materials, s32(k));
  return TMMaterialGetSelected();
}
// Gives the selected material a definition while the library is registered.
TMMaterial_t* DefineMat(u32 k, u32 def, const char* alias, TMTexLib_t* lib) {
  // The definition names its texture by text, so the library has to be registered before
  // TMMaterialSetMatDef and can go again right after it. The selection is cleared too, so later
  // calls do not change this material by accident.
  TMTexLibRegister(alias, lib);
  TMMaterial_t* m = SelectMat(k);
  if (m && g_R.pDefs) TMMaterialSetMatDef(&g_R.pDefs[def]);
  TMMaterialSelect(nullptr);
  TMTexLibUnregister(lib);
  return m;
}
// The three helpers split one list of 30 materials: 0-10 for bodies, 11-21 for shadows and 22-29
// for paint. Paint slot 4, for example, is material 22 + 4 = 26. UISCarObjInitModel must allocate
// the same total.
u32 BaseMat(u32 mesh) { return mesh; }
u32 ShadowMat(u32 mesh) { return kUISCarMeshes + mesh; }
u32 PaintMat(u32 paint) { return 2 * kUISCarMeshes + paint; }

// Gives the resource and its size, or null when the car file is missing, the id is out of range,
// the resource is empty or the load fails. Test the pointer, not the size, which may be set even
// when the load failed.
void* Load(u32 id, u32* size) {
  *size = 0;
  ResFileT* f = ResManGetResource(kCarFile);
  if (!f || id >= ResGetNumResources(f)) return nullptr;
  *size = ResGetSize(f, id);
  if (*size == 0) return nullptr;
  void* p = ResLoad(f, id, MEM_HEAP_MAIN);
  // An id asked for again, as LoadMesh does after the first pass of UISCarObjInitModel, is not
  // recorded a second time.
  if (p && std::find(g_R.aLoaded, g_R.aLoaded + g_R.uLoaded, id) == g_R.aLoaded + g_R.uLoaded &&
      g_R.uLoaded < 4 * kUISCarMeshes)
    g_R.aLoaded[g_R.uLoaded++] = id;
  return p;
}

// The body, its texture, the shadow model and the shadow texture load independently, so a missing
// one leaves the others usable. Both materials are defined in any case.
void LoadMesh(u32 m) {
  Mesh_t& mesh = g_R.aMeshes[m];
  const UISCarMeshRes_t& r = kUISCarMeshRes[m];
  u32 size = 0;
  if (void* p = Load(r.uBase, &size); p && size >= sizeof(TMHeader_t)) {
    auto* h = static_cast<TMHeader_t*>(p);
    TMModelResRelocate(h, size);
    // The body is attached only when relocation marked the header. Otherwise pModelRes stays null
    // and UISCarObjMeshLoaded answers false.
    if (h->bRelocated) {
      mesh.pModelRes = p;
      TMModelBindModelRes(&mesh.model, h);
    }
  }
  if (void* p = Load(r.uTexture, &size)) TMTexLibLoad(&mesh.lib, p, size);
  mesh.pMat = DefineMat(BaseMat(m), 0, "Universal", &mesh.lib);
  if (void* p = Load(r.uShadowModel, &size); p && SdwRelocateShadow(p, size)) {
    mesh.pShadow = static_cast<SdwModel_t*>(p);
    mesh.bShadowInfo = CarSdwInitDrawInfo(&mesh.shadowInfo, mesh.pShadow);
    const LightParms_t* l0 = UISLightGetLightParm(0);
    // Only a starting direction, taken from light 0: Shadow sets its own fixed direction before
    // each draw.
    if (mesh.bShadowInfo) CarSdwSetDrawInfoLightDir(&mesh.shadowInfo, &l0->Dir, kUISCarShadowIntensity);
  }
  if (void* p = Load(r.uShadowTexture, &size)) TMTexLibLoad(&mesh.shadowLib, p, size);
  mesh.pShadowMat = DefineMat(ShadowMat(m), 2, "Shadow", &mesh.shadowLib);
}

u32 MeshOfSlot(s32 s) { return ValidSlot(s) ? g_R.aSlots[s].mesh : kUISCarNoMesh; }

// The bytes a relocated texture file spans (its tables and image data), so
// the library reads it with its true size; 0 when something lies before it
// or the file is not relocated. Skins and bakes arrive relocated, without
// their sizes.
u32 RelocatedExtent(const TexMatTypeHdr_t* h) {
  if (!h || !(h->Flags & 1)) return 0;
  const uintptr_t lo = reinterpret_cast<uintptr_t>(h);
  uintptr_t hi = lo + sizeof(TexMatTypeHdr_t);
  bool before = false;
  // Widens the range to cover one table or data block. A raw address of 0 means the part is absent
  // and is skipped; overlapping parts do no harm, since only the furthest end counts.
  auto span = [&](u32 raw, u64 len) {
    if (raw == 0) return;
    if (raw < lo) before = true;
    hi = std::max<uintptr_t>(hi, uintptr_t(raw + len));
  };
  span(h->pMaterials.raw, u64(h->NumMaterials) * sizeof(TexMaterial_t));
  span(h->pTextures.raw, u64(h->NumTextures) * sizeof(TexTextureChunk_t));
  span(h->pPalettes.raw, u64(h->NumPalettes) * sizeof(TexPaletteChunk_t));
  span(h->pMaterialNames.raw, u64(h->NumMaterials) * sizeof(TexMaterialName_t));
  if (h->pBlindData) {
    span(h->pBlindData.raw, sizeof(TexBlindData_t));
    span(h->pBlindData->Data.raw, h->pBlindData->Size);
  }
  const bool cmmp = std::memcmp(h->FileType, "CMMP", 4) == 0;
  for (u32 i = 0; h->pTextures && i < h->NumTextures; ++i) {
    const TexTextureChunk_t& t = h->pTextures.get()[i];
    span(t.pData.raw, t.DataSize);
    // In a CMMP file a texture with a DataSize of 0 points to an extension instead of an image: 8
    // bytes, then a table of blocks. Both the table and the data of each block must be counted, or
    // the size would come out too short.
    if (cmmp && t.DataSize == 0 && t.pData) {
      const auto* ext = reinterpret_cast<const TexTextureChunkExt_t*>(t.pData.get());
      span(t.pData.raw, 8 + u64(ext->NumBlocks) * sizeof(TexTexChunkBlock_t));
      for (u32 k = 0; k < ext->NumBlocks; ++k) span(ext->Blocks[k].pData.raw, ext->Blocks[k].DataSize);
    }
  }
  for (u32 i = 0; h->pPalettes && i < h->NumPalettes; ++i) span(h->pPalettes.get()[i].pData.raw, h->pPalettes.get()[i].DataSize);
  // A header at 0x80001000 whose furthest block ends at 0x80009000 gives 0x8000. Data below the
  // header cannot be described by a start and a size, hence the 0.
  return before ? 0 : u32(hi - lo);
}

// ---- drawing ---------------------------------------------------------------------------
void LoadPN(u32 slot, const Mat_t& m) {
  f32 r[3][4];
  std::memcpy(r, m.m, sizeof r);
  GXLoadPosMtxImm(r, slot);
  GXLoadNrmMtxImm(r, slot);
}

// What the draw routines pass along. bound is null when the mesh has no geometry; nodes are then
// journalled but not drawn.
struct DrawCtx {
  Mesh_t* mesh;
  s32 shape;
  TMModel_T* bound;
  TMShader_T* tyreShader;
};

void Bind(DrawCtx& c) {
  c.bound = c.mesh->model.pGeometry ? &c.mesh->model : nullptr;
  if (c.bound) TMRenderBindModelBase(c.bound, u32(c.shape));
  Note("bind v%d", c.shape);
}
// A shaped node is drawn in the slot's shape variant, the others in variant 0, the same for each
// shape.
void Node(DrawCtx& c, s32 node, bool shaped = false) {
  const s32 v = shaped ? c.shape : 0;
  if (c.bound) TMRenderGeomNode(u32(node), u32(v));
  Note("node %d v%d", node, v);
}
// Draws the one tyre node four times, once under each wheel matrix from Transforms, then makes
// matrix 0 current again for the body nodes. The tyre shader stays bound, so the callers bind the
// paint material next.
void Tyre(DrawCtx& c, s32 node) {
  if (c.tyreShader) TMRenderBindShader(c.tyreShader);
  for (u32 k = 0; k < 4; ++k) {
    GXSetCurrentMtx(kTyreMatrices[k]);
    if (c.bound) TMRenderGeomNode(u32(node), 0);
  }
  GXSetCurrentMtx(GX_PNMTX0);
  Note("tyre %d", node);
}
// A null material leaves the previous binding in force, so a car without paint goes on with what
// was bound before. The journal line is written either way.
void Material(TMMaterial_t* m, const char* what, u32 k) {
  if (m) TMRenderBindMaterial(m);
  Note(what, int(k));
}
void Nodes(DrawCtx& c, std::initializer_list<s32> nodes) {
  for (s32 n : nodes) Node(c, n);
}
void K1Alpha(u8 a) {
  GXSetTevKColor(GX_KCOLOR1, {0, 0, 0, a});
  Note("k1 %d", a);
}
void Matrix(u32 slot, const char* what) {
  GXSetCurrentMtx(slot);
  Note(what);
}

// Builds on the matrix that is current at the call and restores it at the end. Matrix 0 gets the
// body, matrices 1 to 4 the wheels; body is also handed back because InnerScale overwrites matrix
// 0.
void Transforms(const Slot_t& s, Mat_t* body) {
  MatPush();
  MatTranslate(&s.pos);
  MatRotZYX(AngleT(s32(s.rot.vz * kDegreesToAngle)), AngleT(s32(s.rot.vy * kDegreesToAngle)),
            AngleT(s32(s.rot.vx * kDegreesToAngle)));
  MatScale(s.scale);
  MatStore(body);
  LoadPN(GX_PNMTX0, *body);
  const CarConfig::TirePos_t* tp = CarConfig::GetTirePositions(s.model);
  for (u32 k = 0; k < 4; ++k) {
    // Starting again from the body keeps the wheel offsets from adding up, and they take on the
    // slot's rotation and scale.
    MatLoad(body);
    const Vec3_t at = {tp[k].x, tp[k].y, tp[k].z};
    MatTranslate(&at);
    // Wheels 1 and 3 are turned half a turn about Y, so the same node serves both sides of the
    // car.
    MatRotY(AngleT(k % 2 ? 0x800000 : 0));
    LoadPN(kTyreMatrices[k], *MatGetCurMatrixPtr());
  }
  MatPop();
}
// Replaces matrix 0 with the body shrunk to 0.998, so a point 1000 units from the origin moves in
// to 998. The caller must load the body matrix again before drawing outer parts.
void InnerScale(const Mat_t& body) {
  MatPush();
  MatLoad(&body);
  MatScale(kUISCarInnerScale);
  LoadPN(GX_PNMTX0, *MatGetCurMatrixPtr());
  MatPop();
  Note("scale inner");
}

void CupCar(DrawCtx& c, const Mat_t& body, TMMaterial_t* paint, u32 paintSlot) {
  Material(c.mesh->pMat, "mat base", 0);
  Bind(c);
  Nodes(c, {3, 4, 25, 5, 6});
  InnerScale(body);
  Node(c, 0, true), Node(c, 1, true), Node(c, 2, true);
  // May come before matrix 0 is put back, because the wheels use matrices 1 to 4.
  Tyre(c, 7);
  LoadPN(GX_PNMTX0, body);
  Matrix(GX_PNMTX0, "matrix 0");
  Material(paint, "mat paint %d", paintSlot);
  Nodes(c, {12, 17, 13, 14, 15, 16, 18, 19, 11, 20, 21, 22, 26});
  // Nodes 24 and 23 are drawn with only their back faces. Culling then returns to none, the mode
  // UISCarObjCustomDrawCar set at the start.
  GXSetCullMode(GX_CULL_FRONT);
  Note("cull front");
  Nodes(c, {24, 23});
  GXSetCullMode(GX_CULL_NONE);
  Note("cull none");
  Node(c, 8, true), Node(c, 9, true);
}

void Production(DrawCtx& c, const Mat_t& body, TMMaterial_t* paint, u32 paintSlot, const Slot_t& s, bool black,
                bool halfAlpha, const LightParms_t& l0) {
  Material(c.mesh->pMat, "mat base", 0);
  Bind(c);
  const u8 ref = UISCarObjAlphaRef(s.alpha);
  // Moves the depth test behind texturing. Otherwise pixels that the alpha test rejects would
  // still write depth and hide what is drawn later behind them.
  GXSetZCompLoc(GX_FALSE);
  GXSetAlphaCompare(GX_GREATER, ref, GX_AOP_AND, GX_GREATER, ref);
  Note("alpharef %d", ref);
  InnerScale(body);
  Node(c, 9, true);
  LoadPN(GX_PNMTX0, body);
  Matrix(GX_PNMTX0, "matrix 0");
  Node(c, 37, true);
  Node(c, 14);
  Tyre(c, 0);
  Material(paint, "mat paint %d", paintSlot);
  Nodes(c, {1, 17, 22, 19, 24, 25, 18, 21, 16, 15, 20, 23, 26});
  if (black) {
    // Constant colour 0 normally carries the light's specular colour. It is black for node 38
    // alone and must be restored before nodes 31 and 32.
    GXSetTevKColor(GX_KCOLOR0, {0, 0, 0, 0});
    Note("k0 black");
    Node(c, 38);
    GXSetTevKColor(GX_KCOLOR0, LightColor(l0.Specular));
    Note("k0 light");
  }
  Nodes(c, {31, 32});
  // Nodes 28 and 29 come last with the alpha test off, so that low alpha values are not rejected.
  // With halfAlpha a slot alpha of 200 becomes 100 for them; the caller sets constant colour 1
  // back to 255 after the car.
  GXSetCullMode(GX_CULL_NONE);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZCompLoc(GX_TRUE);
  Note("alpha test off");
  if (halfAlpha) K1Alpha(u8(s.alpha >> 1));
  Node(c, 28, true), Node(c, 29, true);
}

// Needs no InnerScale, so matrix 0 still holds the body that Transforms loaded.
void Modified(DrawCtx& c, TMMaterial_t* paint, u32 paintSlot) {
  Material(c.mesh->pMat, "mat base", 0);
  Bind(c);
  Node(c, 1);
  Tyre(c, 3);
  Material(paint, "mat paint %d", paintSlot);
  Node(c, 0), Node(c, 2);
}

void Shadow(const Slot_t& s, Mesh_t& mesh, u32 m) {
  Note("shadow %d", int(m));
  if (!mesh.bShadowInfo) return;
  Mat_t sm;
  MatPush();
  // Starts from the unit matrix, so the shadow's car matrix holds only the slot's own placement
  // and not the matrix current at the call.
  MatMakeUnit();
  MatTranslate(&s.pos);
  MatRotZYX(AngleT(s32((s.rot.vy + 180.0f) * kDegreesToAngle)), AngleT(s32(s.rot.vz * kDegreesToAngle)),
            AngleT(s32(s.rot.vx * kDegreesToAngle)));
  MatScale(s.scale);
  MatStore(&sm);
  MatPop();
  Vec3_t dir = {0.0f, 0.7071f, 0.7071f};
  Vec3Normalize(&dir, &dir);
  CarSdwSetDrawInfoLightDir(&mesh.shadowInfo, &dir, kUISCarShadowIntensity);
  // A level plane at the car's own height, as ax + by + cz + d = 0: with the car at height 2, a
  // point at height 2 gives -2 + 2 = 0.
  const f32 plane[4] = {0.0f, -1.0f, 0.0f, s.pos.vy};
  CarSdwParm_t p{};
  // Packed with red in the top byte and alpha in the lowest: 2, 2, 4, 240 become 0x020204F0.
  p.uColour = u32(kUISCarShadowRgba[0]) << 24 | u32(kUISCarShadowRgba[1]) << 16 | u32(kUISCarShadowRgba[2]) << 8 |
              kUISCarShadowRgba[3];
  p.pPlane = plane;
  p.pLightDir = &dir;
  p.pCarMatrix = &sm;
  p.fAmount = 0.0f;
  p.uTemplate = 0;
  llCShadowPreDraw();
  if (mesh.pShadowMat) TMRenderBindMaterial(mesh.pShadowMat);
  // The shadow is tested against depth but does not write it, so it cannot cut into the car drawn
  // after it. Depth writes must be back on for the body.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
  llCShadowDraw(&mesh.shadowInfo, &p);
  llCShadowPostDraw();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}
}  // namespace

// Models 0-2 share mesh 0 and 4-7 share mesh 1; from 8 on each has its own, 8 - 6 = 2 up to 16 - 6
// = 10, the last mesh.
u32 _GetMeshIDFromCarModel(s32 model) {
  if (model < 0 || model > 16 || model == 3) return kUISCarNoMesh;
  if (model <= 2) return 0;
  if (model <= 7) return 1;
  return u32(model - 6);
}

// Alpha 100 gives 99 and 255 gives 160. Zero is handled apart because 0 - 1u would wrap round to a
// huge number and end up as 160.
u8 UISCarObjAlphaRef(u8 alpha) { return alpha == 0 ? 0 : u8(std::min<u32>(alpha - 1u, kUISCarMaxAlphaRef)); }

// Safe to repeat: a running renderer is shut down first. Without the car file it still comes up,
// with empty meshes. Slots go back to their defaults, so models and poses have to be set again.
void UISCarObjInitModel() {
  UISCarObjShutdownModel();
  TMMaterialListAlloc(&g_R.Materials, 2 * kUISCarMeshes + kUISCarPaintSlots);
  MakeDefs();
  u32 ids[4 * kUISCarMeshes];
  for (u32 m = 0; m < kUISCarMeshes; ++m) {
    const UISCarMeshRes_t& r = kUISCarMeshRes[m];
    ids[4 * m] = r.uBase, ids[4 * m + 1] = r.uTexture, ids[4 * m + 2] = r.uShadowModel, ids[4 * m + 3] = r.uShadowTexture;
  }
  // All resources are loaded once in ascending id order; LoadMesh then asks for the same ids mesh
  // by mesh.
  std::sort(ids, ids + 4 * kUISCarMeshes);
  u32 size = 0;
  for (u32 id : ids) Load(id, &size);
  for (u32 m = 0; m < kUISCarMeshes; ++m) LoadMesh(m);
  for (Slot_t& s : g_R.aSlots) s = DefaultSlot();
  g_R.bUp = true;
}

// Takes things down from user to used: paint and texture libraries before the resources they were
// loaded from, and the materials before their definitions.
void UISCarObjShutdownModel() {
  if (!g_R.bUp) return;
  for (u32 p = 0; p < kUISCarPaintSlots; ++p) UISCarObjShutdownTexture(s32(p));
  for (Mesh_t& m : g_R.aMeshes) {
    TMTexLibUnload(&m.lib);
    TMTexLibUnload(&m.shadowLib);
    if (m.bShadowInfo) CarSdwShutdownDrawInfo(&m.shadowInfo);
    m = Mesh_t{};
  }
  if (ResFileT* f = ResManGetResource(kCarFile))
    for (u32 i = 0; i < g_R.uLoaded; ++i)
      if (ResIsLoaded(f, g_R.aLoaded[i])) ResUnLoad(f, g_R.aLoaded[i]);
  g_R.uLoaded = 0;
  TMMaterialListFree(&g_R.Materials);
  g_R.Materials = {};
  FreeDefs();
  g_R.bUp = false;
}

bool UISCarObjMeshLoaded(u32 m) { return m < kUISCarMeshes && g_R.aMeshes[m].pModelRes; }
bool UISCarObjShadowLoaded(u32 m) { return m < kUISCarMeshes && g_R.aMeshes[m].bShadowInfo; }

// Fills only the texture library; UISCarObjUpLoadTexture is what sets up the paint material. A
// slot already in use is emptied first, so a texture that cannot be measured leaves it without
// paint.
void UISCarObjInitTexture(TexMatTypeHdr_t* texture, s32 slot) {
  if (slot < 0 || slot >= s32(kUISCarPaintSlots) || !g_R.bUp) return;
  Paint_t& p = g_R.aPaint[slot];
  if (p.bLoaded) UISCarObjShutdownTexture(slot);
  if (const u32 size = RelocatedExtent(texture)) TMTexLibLoad(&p.lib, texture, size);
  p.bLoaded = p.lib.nTextures > 0;
}

void UISCarObjShutdownTexture(s32 slot) {
  if (slot < 0 || slot >= s32(kUISCarPaintSlots)) return;
  Paint_t& p = g_R.aPaint[slot];
  if (p.bLoaded) TMTexLibUnload(&p.lib);
  p = Paint_t{};
}

// Unlike UISCarObjInitTexture, a texture that cannot be measured leaves the old paint in place. A
// loaded library is swapped where possible and otherwise unloaded and loaded afresh.
void UISCarObjUpLoadTexture(TexMatTypeHdr_t* texture, s32 paintSlot) {
  const u32 size = RelocatedExtent(texture);
  if (paintSlot < 0 || paintSlot >= s32(kUISCarPaintSlots) || !size || !g_R.bUp) return;
  Paint_t& p = g_R.aPaint[paintSlot];
  if (!p.bLoaded || !TMTexLibSwap(&p.lib, texture, size)) {
    if (p.bLoaded) TMTexLibUnload(&p.lib);
    TMTexLibLoad(&p.lib, texture, size);
    p.bLoaded = p.lib.nTextures > 0;
  }
  if (!p.bLoaded) return;
  TMTextureSetWrap(&p.lib.pTextures[0], GX_CLAMP, GX_CLAMP);
  // Must come before the direct binding below, which replaces whatever texture the definition
  // found by name.
  DefineMat(PaintMat(u32(paintSlot)), 1, "cardecal", &p.lib);
  // Skins and bakes name their image each their own way: the paint is the
  // library's first texture whatever its name.
  if (SelectMat(PaintMat(u32(paintSlot))))
    TMMaterialStateBindTextureClut(0, &p.lib.pTextures[0], p.lib.nCluts > 0 ? &p.lib.pCluts[0] : nullptr);
  TMMaterialSelect(nullptr);
}

void UISCarObjSetModel(s32 slot, s32 model) {
  if (!ValidSlot(slot)) return;
  Slot_t& s = g_R.aSlots[slot];
  s.model = model;
  s.mesh = _GetMeshIDFromCarModel(model);
  // Models without a mesh are not looked up in CarConfig and get shape 0.
  s.shape = s.mesh == kUISCarNoMesh ? 0 : CarConfig::GetShapeIndex(model);
}
s32 UISCarObjGetModel(s32 slot) { return ValidSlot(slot) ? g_R.aSlots[slot].model : -1; }
u32 UISCarObjGetMesh(s32 slot) { return MeshOfSlot(slot); }
void UISCarObjSetPosition(s32 slot, const Vec3_t* p) {
  if (ValidSlot(slot) && p) g_R.aSlots[slot].pos = *p;
}
void UISCarObjGetPosition(s32 slot, Vec3_t* out) {
  if (out) *out = ValidSlot(slot) ? g_R.aSlots[slot].pos : Vec3_t{0, 0, 0};
}
void UISCarObjSetRotation(s32 slot, const Vec3_t* r) {
  if (ValidSlot(slot) && r) g_R.aSlots[slot].rot = *r;
}
void UISCarObjGetRotation(s32 slot, Vec3_t* out) {
  if (out) *out = ValidSlot(slot) ? g_R.aSlots[slot].rot : Vec3_t{0, 0, 0};
}
void UISCarObjSetScale(s32 slot, f32 scale) {
  if (ValidSlot(slot)) g_R.aSlots[slot].scale = scale;
}
f32 UISCarObjGetScale(s32 slot) { return ValidSlot(slot) ? g_R.aSlots[slot].scale : 1.0f; }
void UISCarObjSetAlpha(s32 slot, u8 alpha) {
  if (ValidSlot(slot)) g_R.aSlots[slot].alpha = alpha;
}
u8 UISCarObjGetAlpha(s32 slot) { return ValidSlot(slot) ? g_R.aSlots[slot].alpha : 255; }
void UISCarObjSetDarken(s32 slot, u8 on) {
  if (ValidSlot(slot)) g_R.aSlots[slot].darken = on;
}
u8 UISCarObjGetDarken(s32 slot) { return ValidSlot(slot) ? g_R.aSlots[slot].darken : 0; }

// Works on a copy, so darkening one slot leaves the shared light unchanged for the others.
void UISCarObjSlotLight(s32 slot, u32 light, LightParms_t* out) {
  if (!out) return;
  *out = *UISLightGetLightParm(light);
  if (ValidSlot(slot) && g_R.aSlots[slot].darken) {
    std::memset(out->Specular, 0, 4);
    for (u32 k = 0; k < 3; ++k) {
      // A channel of 255 becomes 33. The limit of 255 matters only if kUISCarDarken is raised to 1
      // or more.
      const f32 v = f32(out->Color[k]) * kUISCarDarken;
      out->Color[k] = v >= 255.0f ? 255 : u8(v);
    }
    std::memcpy(out->Ambient, out->Color, 4);
  }
  const Vec3_t d = out->Dir;
  const f32 len2 = d.vx * d.vx + d.vy * d.vy + d.vz * d.vz;
  // A zero direction is left as it is, since it has no length to divide by.
  if (len2 > 0.0f) Vec3Normalize(&out->Dir, &d);
}

void UISCarObjCustomDrawCar(s32 slot, u8 custom) {
  if (!ValidSlot(slot)) return;
  const Slot_t& s = g_R.aSlots[slot];
  GlibSetZBufferEnable(1);
  GXSetCullMode(GX_CULL_NONE);
  TMRenderBindMaterialList(nullptr);
  for (u32 i = 0; i < kUISLightCount; ++i) UISCarObjSlotLight(slot, i, &g_R.aLights[i]);
  const LightParms_t& l0 = g_R.aLights[0];
  Note("light k%d a%d", l0.Color[0], l0.Ambient[0]);
  GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
  // The lights turned into view space by the camera.
  Mat_t camera;
  MatGetSlot(VPT_SLOT_CAMERA, &camera);
  // The camera matrix is current only while the light directions are turned; the pop brings back
  // the matrix that Transforms builds on.
  MatPush();
  MatLoad(&camera);
  static constexpr GXLightID kIds[kUISLightCount] = {GX_LIGHT0, GX_LIGHT1, GX_LIGHT2};
  for (u32 i = 0; i < kUISLightCount; ++i) {
    Vec3Mat33Mul(&g_R.aLights[i].ViewDir, &g_R.aLights[i].Dir);
    LightBindDirParm(kIds[i], &g_R.aGXLights[i], &g_R.aLights[i]);
  }
  MatPop();
  GXSetChanAmbColor(GX_COLOR0A0, LightColor(l0.Ambient));
  GXSetTevKColor(GX_KCOLOR0, LightColor(l0.Specular));
  K1Alpha(s.alpha);
  // One texture coordinate, from the meshes' first.
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  // kUISCarNoMesh equals the mesh count, so this one test also skips slots without a model.
  if (s.mesh < kUISCarMeshes) {
    Mesh_t& mesh = g_R.aMeshes[s.mesh];
    Shadow(s, mesh, s.mesh);
    // Slot 2 uses paint 2 for its skin and paint 6 for its custom paint.
    const u32 paintSlot = u32(slot) + (custom ? 4u : 0u);
    // Paint that is not loaded gives null, and Material then keeps the binding it finds.
    TMMaterial_t* paint = g_R.aPaint[paintSlot].bLoaded ? SelectMat(PaintMat(paintSlot)) : nullptr;
    TMMaterialSelect(nullptr);
    DrawCtx c{&mesh, s.shape, nullptr, TMShaderLibGetShader("CarTireL")};
    const s32 model = s.model;
    // Chooses the routine by model: 0-2 CupCar, 8 Modified, 4 and 9-16 Production.
    const bool cup = model >= 0 && model <= 2, production = model == 4 || (model >= 9 && model <= 16);
    if (cup || production || model == 8) {
      Mat_t body;
      Transforms(s, &body);
      if (cup) CupCar(c, body, paint, paintSlot);
      else if (model == 8) Modified(c, paint, paintSlot);
      else {
        const bool black = model >= 9, half = model == 10 || model == 11 || model == 13 || model == 14 || model == 16;
        Production(c, body, paint, paintSlot, s, black, half, l0);
      }
    }
  }
  // The slot's alpha, or half of it, is still in constant colour 1 here; it goes back to opaque
  // for whatever is drawn next.
  K1Alpha(255);
  GlibSetZBufferEnable(0);
}

// The vector stays the caller's and must live until another one or null is set.
void UISCarObjSetJournal(std::vector<std::string>* journal) { g_pJournal = journal; }
