// Car shadows, low level: shadow models, template matching and the draw of
// one shadow (stretch, car transform, projection, strip).
#include "game/render/llcshadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/byteorder.h"
#include "platform/gx.h"

// Prepares car shadow models in place and draws their named templates as strips flattened onto a
// ground plane. SdwRelocateShadow checks and converts the loaded block, CarSdwInitDrawInfo links
// each name below to its record and working vertices, and llCShadowDraw stretches, places and
// projects one template. Drawing needs llCShadowInit once, with llCShadowPreDraw before the
// shadows and llCShadowPostDraw after them. The draw info points into the model block, so the
// block must outlive it. A name's position in this table is the number passed in uTemplate.
const char* const _CarSdw_strTemplateNames[SDW_NUM_TEMPLATES] = {
    "carSdwRF",    "carSdwLF",  "carSdwLR",       "carSdwRR",       "carSdwFadeF", "carSdwBot", "carSdwFadeB",
    "carSdwBotFlipL", "carSdwBotFlipR", "carNSdwRF", "carNSdwLF", "carNSdwLR", "carNSdwRR"};

llCShadowInfo_t llCShadow_Info = {1.0f};

namespace {
// ---- relocation -------------------------------------------------------------------------------
constexpr u32 kOffsets = 6;  // vertices, texture pairs, further, index list, stretch weights, templates

// The end of the array at offset o: the next array's start or the file's end.
u32 EndOf(u32 o, const u32* offs, u32 size) {
  // With arrays at 100 and 400 in a file of 900 bytes, the first ends at 400 and the last at 900;
  // the arrays may come in any order.
  u32 end = size;
  for (u32 i = 0; i < kOffsets; ++i)
    if (offs[i] > o && offs[i] < end) end = offs[i];
  return end;
}

void SwapFloats(u8* p, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    const u32 v = plat::be32(p + 4 * i);
    std::memcpy(p + 4 * i, &v, 4);
  }
}

template <typename T>
T* At(u8* base, u32 off) {
  return off ? reinterpret_cast<T*>(base + off) : nullptr;
}

TMMaterialList_t _llCShadow_Mats{};
TMMaterialDef_T* _llCShadow_MatDef = nullptr;
TMTexLib_t _llCShadow_TexLib{};
bool _llCShadow_bUp = false;

// SdwRelocateShadow stores a template's vertex count through a byte, at most 255, so one strip
// fits.
Vec3_t _llCShadow_aStrip[256];
u32 _llCShadow_uStrip = 0;

char* HeapText(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* p = static_cast<char*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), 0, 0));
  if (p) std::memcpy(p, s, n);
  return p;
}
}  // namespace

// Refuses a block with an unknown magic or, when already relocated, a pointer outside it; a bad
// file offset or count only drops an array or shrinks the count. The block is rewritten in place
// and its new pointers lead into itself, so it must stay where it is afterwards.
bool SdwRelocateShadow(void* data, u32 size) {
  if (!data || size < SDW_HEADER_BYTES) return false;
  auto* b = static_cast<u8*>(data);
  // A block relocated already (a resource loaded again) is checked as a
  // file would be: its counts and arrays must lie inside it.
  const bool relocated = std::memcmp(b, "RSDW", 4) == 0;
  if (!relocated && std::memcmp(b, "MSDW", 4) != 0) return false;
  if (!Ptr32<u8>::fits(b + size)) return false;
  u16 nTemplates = 0, nVerts = 0;
  u32 offs[kOffsets];
  if (relocated) {
    const auto* m = static_cast<const SdwModel_t*>(data);
    const void* ptrs[kOffsets] = {m->pVerts.get(),     m->pTexCoords.get(), m->pFurther.get(),
                                  m->pIndexList.get(), m->pStretch.get(),   m->pTemplates.get()};
    for (u32 i = 0; i < kOffsets; ++i) {
      const auto* q = static_cast<const u8*>(ptrs[i]);
      if (q && (q < b + SDW_HEADER_BYTES || q >= b + size)) return false;
      offs[i] = q ? u32(q - b) : 0;
    }
    nTemplates = m->uNumTemplates;
    nVerts = m->uNumVerts;
  } else {
    nTemplates = plat::be16(b + 4);
    nVerts = plat::be16(b + 6);
    for (u32 i = 0; i < kOffsets; ++i) {
      offs[i] = plat::be32(b + 8 + 4 * i);
      // Outside the file or inside the header: none.
      if (offs[i] < SDW_HEADER_BYTES || offs[i] >= size) offs[i] = 0;
    }
  }
  // The float arrays and the records must be aligned.
  for (u32 i : {0u, 1u, 4u, 5u})
    if (offs[i] & 3u) offs[i] = 0;
  // Three floats a vertex: an array from 64 to 184 has room for 120 / 12 = 10 vertices, whatever
  // the header claims.
  const u32 vertCap = offs[0] ? (EndOf(offs[0], offs, size) - offs[0]) / 12 : 0;
  if (nVerts > vertCap) nVerts = u16(vertCap);
  const u32 texPairs = offs[1] ? (EndOf(offs[1], offs, size) - offs[1]) / 8 : 0;
  const u32 indexCap = offs[3] ? EndOf(offs[3], offs, size) - offs[3] : 0;
  const u32 stretchCap = offs[4] ? (EndOf(offs[4], offs, size) - offs[4]) / 4 : 0;
  const u32 tmplCap = offs[5] ? (EndOf(offs[5], offs, size) - offs[5]) / sizeof(SdwTemplate_t) : 0;
  if (nTemplates > tmplCap) nTemplates = u16(tmplCap);
  // Only a block fresh from the file is swapped; a second swap would turn the floats back to file
  // order. nVerts is clamped by now, so the swap stays inside the array.
  if (!relocated && offs[0]) SwapFloats(b + offs[0], nVerts * 3u);
  if (!relocated && offs[1]) SwapFloats(b + offs[1], texPairs * 2u);
  if (!relocated && offs[4]) SwapFloats(b + offs[4], stretchCap);
  auto* tmpl = At<SdwTemplate_t>(b, offs[5]);
  const s8* index = At<s8>(b, offs[3]);
  for (u32 t = 0; t < nTemplates; ++t) {
    SdwTemplate_t& r = tmpl[t];
    r.acName[15] = '\0';
    u32 k = 0;
    // A template ends at its first vertex that reaches outside an array: if the sixth of eight is
    // bad, five remain. An index of -1 is valid and means no vertex, and as indices are signed
    // bytes only vertices 0 to 127 can be named.
    for (; k < r.uNumVerts; ++k) {
      const u32 ii = u32(r.uFirstIndex) + k;
      if (ii >= indexCap || u32(r.uFirstTex) + k >= texPairs || u32(r.uFirstStretch) + k >= stretchCap) break;
      const s32 v = index[ii];
      if (v != -1 && (v < 0 || v >= s32(nVerts))) break;
    }
    r.uNumVerts = u8(k);
  }
  auto* m = static_cast<SdwModel_t*>(data);
  std::memcpy(m->acMagic, "RSDW", 4);
  m->uNumTemplates = nTemplates;
  m->uNumVerts = nVerts;
  m->pVerts = At<f32>(b, offs[0]);
  m->pTexCoords = At<f32>(b, offs[1]);
  m->pFurther = At<u8>(b, offs[2]);
  m->pIndexList = At<s8>(b, offs[3]);
  m->pStretch = At<f32>(b, offs[4]);
  m->pTemplates = tmpl;
  return true;
}

// Expects a model SdwRelocateShadow has passed, since the indices are used unchecked here. The
// info is cleared without freeing anything, so one already set up goes through
// CarSdwShutdownDrawInfo first.
bool CarSdwInitDrawInfo(CarSdwDraw_t* info, const SdwModel_t* model) {
  *info = {};
  info->pModel = model;
  if (!model || std::memcmp(model->acMagic, "RSDW", 4) != 0) return false;
  if (model->uNumVerts) {
    info->pWork = static_cast<Vec3_t*>(MemHAllocMem(MEM_HEAP_MAIN, model->uNumVerts * u32(sizeof(Vec3_t)), 0, 0));
    if (!info->pWork) return false;
  }
  const SdwTemplate_t* recs = model->pTemplates.get();
  for (u32 t = 0; recs && t < model->uNumTemplates; ++t) {
    for (s32 n = 0; n < SDW_NUM_TEMPLATES; ++n) {
      CarSdwTemplate_t& ct = info->aTemplates[n];
      if (ct.pRecord || std::strncmp(recs[t].acName, _CarSdw_strTemplateNames[n], 16) != 0) continue;
      ct.pRecord = &recs[t];
      const u32 nv = recs[t].uNumVerts;
      if (!nv) break;
      ct.ppVerts = static_cast<Vec3_t**>(MemHAllocMem(MEM_HEAP_MAIN, nv * u32(sizeof(Vec3_t*)), 0, 0));
      ct.piIndex = static_cast<s32*>(MemHAllocMem(MEM_HEAP_MAIN, nv * u32(sizeof(s32)), 0, 0));
      if (!ct.ppVerts || !ct.piIndex) {
        CarSdwShutdownDrawInfo(info);
        return false;
      }
      for (u32 k = 0; k < nv; ++k) {
        const s32 i = model->pIndexList.get()[recs[t].uFirstIndex + k];
        ct.ppVerts[k] = i == -1 ? nullptr : &info->pWork[i];
        ct.piIndex[k] = i;
      }
      break;
    }
  }
  return true;
}

void CarSdwShutdownDrawInfo(CarSdwDraw_t* info) {
  if (!info) return;
  for (CarSdwTemplate_t& t : info->aTemplates) {
    MemFree(t.ppVerts);
    MemFree(t.piIndex);
  }
  MemFree(info->pWork);
  *info = {};
}

// Takes only the heading from dir and the vertical part from e, then scales the heading to keep
// unit length: e = 0.6 gives sqrt(1 - 0.36) = 0.8. The max keeps the root from going negative when
// e is beyond 1.
void CarSdwSetDrawInfoLightDir(CarSdwDraw_t* info, const Vec3_t* dir, f32 e) {
  Vec2_t h{dir->vx, dir->vy};
  Vec2Normalize(&info->HorzDir, &h);
  const f32 k = std::sqrt(std::max(1.0f - e * e, 0.0f));
  Vec3_t d{info->HorzDir.vx * k, info->HorzDir.vy * k, e};
  Vec3Normalize(&info->LightDir, &d);
  info->fElevation = e;
}

f32 llCShadowDepthEnd(f32 v) {
  // Also turns a NaN into 0. The result runs from 1 at v = 0 down to 1 - 40 x 0.00023325 = 0.99067
  // from v = 40 on.
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 40.0f) v = 40.0f;
  return 1.0f - v * 0.00023325f;
}

void llCShadowInit(void* texLibRes, u32 size) {
  llCShadowShutdown();
  TMTexLibLoad(&_llCShadow_TexLib, texLibRes, texLibRes ? size : 0);
  _llCShadow_MatDef = static_cast<TMMaterialDef_T*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(TMMaterialDef_T), 0, 0));
  TMMaterialListAlloc(&_llCShadow_Mats, 1);
  if (_llCShadow_MatDef) {
    TMMaterialDef_T& d = *_llCShadow_MatDef;
    d = {};
    d.pName = HeapText("CarSdw");
    d.pShaderName = HeapText("ComOnePassNL");
    d.pTextureNames[0] = HeapText("CARSHADOW");
    d.nTextureNames = 1;
    // The library is registered just while the material is set up, so that the texture name can be
    // found in it.
    TMTexLibRegister("ShadowTex", &_llCShadow_TexLib);
    TMMaterialListSelect(&_llCShadow_Mats, 0);
    TMMaterialSetMatDef(&d);
    TMMaterialSelect(nullptr);
    TMTexLibUnregister(&_llCShadow_TexLib);
  }
  _llCShadow_bUp = true;
}

void llCShadowShutdown() {
  if (!_llCShadow_bUp) return;
  TMMaterialListFree(&_llCShadow_Mats);
  _llCShadow_Mats = {};
  if (_llCShadow_MatDef) {
    MemFree(const_cast<char*>(_llCShadow_MatDef->pName.get()));
    MemFree(const_cast<char*>(_llCShadow_MatDef->pShaderName.get()));
    MemFree(const_cast<char*>(_llCShadow_MatDef->pTextureNames[0].get()));
    MemFree(_llCShadow_MatDef);
  }
  _llCShadow_MatDef = nullptr;
  TMTexLibUnload(&_llCShadow_TexLib);
  _llCShadow_TexLib = {};
  _llCShadow_bUp = false;
}

void llCShadowLogicalInit(s32) {}
void llCShadowLogicalShutdown() {}

void llCShadowPreDraw() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  TMMaterialListSelect(&_llCShadow_Mats, 0);
  if (TMMaterial_t* m = TMMaterialGetSelected()) TMRenderBindMaterial(m);
  TMMaterialSelect(nullptr);
  // The camera matrix is loaded alone because llCShadowDraw applies the car's matrix to the
  // vertices itself.
  if (const Mat_t* cam = MatGetCurMatrixPtr()) {
    f32 r[3][4];
    std::memcpy(r, cam->m, sizeof r);
    GXLoadPosMtxImm(r, GX_PNMTX0);
  }
  GXSetCurrentMtx(GX_PNMTX0);
  // Tested against depth but not written, so a shadow hides nothing drawn after it.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
  // Strips of either winding, blended over the track.
  GXSetCullMode(GX_CULL_NONE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  f32 vp[6];
  GXGetViewportv(vp);
  // A far end below 1 pulls the strips slightly towards the viewer, so they can pass the depth
  // test against the ground they lie on.
  GXSetViewport(vp[0], vp[1], vp[2], vp[3], 0.0f, llCShadow_Info.fDepthEnd);
}

void llCShadowPostDraw() {
  f32 vp[6];
  GXGetViewportv(vp);
  GXSetViewport(vp[0], vp[1], vp[2], vp[3], 0.0f, 1.0f);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

bool llCShadowDraw(CarSdwDraw_t* info, const CarSdwParm_t* parm) {
  // Cleared first, so llCShadowLastStrip reports an empty strip after an early return.
  _llCShadow_uStrip = 0;
  if (!info || !parm || !info->pModel || parm->uTemplate >= u32(SDW_NUM_TEMPLATES) || !parm->pPlane ||
      !parm->pLightDir || !parm->pCarMatrix)
    return false;
  const CarSdwTemplate_t& t = info->aTemplates[parm->uTemplate];
  if (!t.pRecord || !t.pRecord->uNumVerts) return false;
  const f32* pl = parm->pPlane;
  const Vec3_t L{-parm->pLightDir->vx, -parm->pLightDir->vy, -parm->pLightDir->vz};
  const f32 den = L.vx * pl[0] + L.vy * pl[1] + L.vz * pl[2];
  // A light along the ground plane casts no shadow on it.
  if (den == 0.0f || !(den == den)) return false;
  const SdwModel_t& m = *info->pModel;
  if (info->pWork && m.pVerts) std::memcpy(info->pWork, m.pVerts.get(), m.uNumVerts * sizeof(Vec3_t));
  const f32* w = m.pStretch.get() + t.pRecord->uFirstStretch;
  const f32* tex = m.pTexCoords.get() + 2u * t.pRecord->uFirstTex;
  const f32* a = parm->pCarMatrix->m;
  // Red is in the top byte and alpha in the lowest: 0x00000080 is black at alpha 128.
  const u8 c[4] = {u8(parm->uColour >> 24), u8(parm->uColour >> 16), u8(parm->uColour >> 8), u8(parm->uColour)};
  u16 sent = 0;
  f32 st[256][2];
  for (u32 k = 0; k < t.pRecord->uNumVerts; ++k) {
    // A skipped vertex still uses up its weight and texture slot: k indexes the file's arrays,
    // sent the packed strip.
    if (!t.ppVerts[k]) continue;
    // The template's own copy, so a vertex used twice moves once.
    Vec3_t v = *t.ppVerts[k];
    v.vy += w[k] * parm->fAmount;
    const Vec3_t p{a[0] * v.vx + a[1] * v.vy + a[2] * v.vz + a[3], a[4] * v.vx + a[5] * v.vy + a[6] * v.vz + a[7],
                   a[8] * v.vx + a[9] * v.vy + a[10] * v.vz + a[11]};
    // Solves for the step along L that reaches the plane. With the plane 0, 0, 1, 0, a point at
    // height 2 and L = (0.6, 0, 0.8), s is -2 / 0.8 = -2.5, which moves x by -1.5 and brings z to
    // 0.
    const f32 s = -(p.vx * pl[0] + p.vy * pl[1] + p.vz * pl[2] + pl[3]) / den;
    _llCShadow_aStrip[sent] = {p.vx + L.vx * s, p.vy + L.vy * s, p.vz + L.vz * s};
    st[sent][0] = tex[2 * k];
    st[sent][1] = 1.0f - tex[2 * k + 1];
    ++sent;
  }
  if (!sent) return false;
  GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, sent);
  for (u32 k = 0; k < sent; ++k) {
    GXPosition3f32(_llCShadow_aStrip[k].vx, _llCShadow_aStrip[k].vy, _llCShadow_aStrip[k].vz);
    GXColor4u8(c[0], c[1], c[2], c[3]);
    GXTexCoord2f32(st[k][0], st[k][1]);
  }
  GXEnd();
  _llCShadow_uStrip = sent;
  return true;
}

u32 llCShadowLastStrip(const Vec3_t** verts) {
  // The buffer is shared and the next draw overwrites it, so a caller that needs the strip for
  // longer must copy it.
  if (verts) *verts = _llCShadow_aStrip;
  return _llCShadow_uStrip;
}
