// The scene's trophy object and the trophy renderer.
#include "ui/fe3d/fe3dtrophy.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/flow/gsflow.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/trophymgr.h"
#include "platform/gx.h"
#include "ui/fe3d/uislight.h"

namespace {
// The first \x82 receives the result and the second takes the trophy id, so Run is given the
// pointer before the id.
constexpr auto kSqlTrophyModel = modesdb::Tokenise("select 'MURT' into \x82 from 'KLMT' where 'DIHT' = \x82");
// A full turn is about 2^24 angle units (360 * 46603.38), so 90 degrees becomes about 4194304.
constexpr f32 kDegreesToAngle = 46603.38f;
constexpr char kModelFile[] = "uis_modl.dat";
constexpr char kTextureFile[] = "uis_text.dat";
constexpr u32 kTrophyMats = 3;
u32 g_uLoaded = 0;

// Each trophy reads its own copy, so one object going frees nothing another draws.
void* LoadCopy(ResFileT* f, u32 id, u32* size) {
  *size = f && id < ResGetNumResources(f) ? ResGetSize(f, id) : 0;
  // When the allocation or the copy below fails, *size keeps the entry's size, so a caller has to
  // test the returned pointer and not the size.
  if (*size == 0) return nullptr;
  void* buffer = MemHAllocMem(MEM_HEAP_MAIN, *size, MEM_FLAG_ALIGN32, 0);
  if (!buffer) return nullptr;
  // A copy the resource file does not keep: loading into the buffer would
  // make it the file's resident copy, handed (relocated) to the next trophy
  // of the same id and left dangling when this one is freed.
  if (ResCopyToBuffer(f, id, buffer) != 0) {
    MemFree(buffer);
    return nullptr;
  }
  return buffer;
}

// Builds the list, its records and their texts in one zeroed block. The list is the start of that
// block, so one MemFree of the returned pointer releases everything.
TMMaterialDefList_T* TrophyDefs() {
  static const char* const kNames[kTrophyMats] = {"TrophyM", "TransM", "shadowM"};
  const u32 head = u32(sizeof(TMMaterialDefList_T) + kTrophyMats * sizeof(TMMaterialDef_T));
  // The 64 bytes take all five texts with their terminators: 7 + 11 + 8 + 7 + 8 = 41. Longer names
  // have to fit in the remaining 23, or this size has to grow with them.
  const u32 size = head + 64;
  auto* block = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, size, MEM_FLAG_ALIGN32, 0));
  if (!block) return nullptr;
  std::memset(block, 0, size);
  auto* list = reinterpret_cast<TMMaterialDefList_T*>(block);
  auto* d = reinterpret_cast<TMMaterialDef_T*>(block + sizeof(TMMaterialDefList_T));
  char* t = reinterpret_cast<char*>(block + head);
  auto put = [&t](const char* s) {
    char* at = t;
    std::strcpy(t, s);
    t += std::strlen(s) + 1;
    return at;
  };
  const char* shader = put("ComT3L");
  const char* texture = put("GENERICTEX");
  for (u32 i = 0; i < kTrophyMats; ++i) {
    d[i].pName = put(kNames[i]);
    d[i].pShaderName = shader;
    d[i].nTextureNames = i < 2 ? 1 : 0;
    if (i < 2) d[i].pTextureNames[0] = texture;
  }
  list->nMaterialDefs = kTrophyMats;
  list->pMaterialDefs = d;
  return list;
}
}  // namespace

// Owns the two open files, the two copied resources and the definitions. Model and TexLib are set
// up over the copied bytes, so those buffers have to outlive them.
struct UISTrophy_t {
  ResFileT* pModelFile;
  ResFileT* pTextureFile;
  void* pModelRes;
  void* pTextureRes;
  TMModel_T Model;
  TMTexLib_t TexLib;
  TMMaterialDefList_T* pDefs;
  TMMaterialList_t MatList;
  u32 uResource;
};

// A negative value falls back to 0 as well, so the result is below kUISTrophyCount: 71 is kept, 72
// and -1 become 0.
u32 UISTrophyResourceOf(s32 trophyId) {
  s32 resource = 0;
  if (modesdb::Run(kSqlTrophyModel, &resource, trophyId) != QDB_ERROR_NONE) return 0;
  return resource >= 0 && resource < s32(kUISTrophyCount) ? u32(resource) : 0;
}

UISTrophy_t* UISTrophyInit(u32 resource) {
  auto* t = static_cast<UISTrophy_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(UISTrophy_t), 0, 0));
  if (!t) return nullptr;
  // Zeroed first, since UISTrophyShutdown also cleans up a half-finished trophy and tells by null
  // pointers what was not loaded.
  std::memset(t, 0, sizeof *t);
  t->uResource = resource;
  t->pModelFile = ResOpenDevice(kModelFile, FILE_DEVICE_DEFAULT);
  t->pTextureFile = ResOpenDevice(kTextureFile, FILE_DEVICE_DEFAULT);
  u32 size = 0;
  if (t->pModelFile) t->pModelRes = LoadCopy(t->pModelFile, resource, &size);
  if (t->pModelRes && size >= sizeof(TMHeader_t)) {
    auto* h = static_cast<TMHeader_t*>(t->pModelRes);
    TMModelResRelocate(h, size);
    if (h->bRelocated) TMModelBindModelRes(&t->Model, h);
  }
  if (!t->Model.pGeometry) {
    GSLog("trophies: model %u could not be read", unsigned(resource));
    UISTrophyShutdown(t);
    return nullptr;
  }
  t->pDefs = TrophyDefs();
  if (t->pDefs) TMModelRemapMaterials(&t->Model, t->pDefs);
  if (t->pTextureFile) t->pTextureRes = LoadCopy(t->pTextureFile, resource, &size);
  if (t->pTextureRes) TMTexLibLoad(&t->TexLib, t->pTextureRes, size);
  // The library is registered only while the material list is made, so that texture names can be
  // found in it. A missing texture does not fail the trophy; missing geometry does.
  TMTexLibRegister("Trophy", &t->TexLib);
  if (t->pDefs) TMMaterialListAllocDefs(&t->MatList, t->pDefs);
  TMTexLibUnregister(&t->TexLib);
  ++g_uLoaded;
  return t;
}

void UISTrophyShutdown(UISTrophy_t* t) {
  if (!t) return;
  // Tested before TMModelReset below. Bound geometry marks a trophy that UISTrophyInit counted;
  // its failure path arrives here without any, so the count stays balanced.
  if (t->Model.pGeometry) --g_uLoaded;
  TMMaterialListFree(&t->MatList);
  TMTexLibUnload(&t->TexLib);
  TMModelReset(&t->Model);
  if (t->pModelRes) MemFree(t->pModelRes);
  if (t->pTextureRes) MemFree(t->pTextureRes);
  if (t->pDefs) MemFree(t->pDefs);
  if (t->pModelFile) ResClose(t->pModelFile);
  if (t->pTextureFile) ResClose(t->pTextureFile);
  MemFree(t);
}

u32 UISTrophyLoadedCount() { return g_uLoaded; }

void UISTrophyDraw(UISTrophy_t* t, const Vec3_t* position, const Vec3_t* angles, f32 scale) {
  if (!t || !t->Model.pGeometry) return;
  GlibSetZBufferEnable(1);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  GXSetCullMode(GX_CULL_NONE);
  GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
  UISLightBindClusterShader();
  MatPush();
  MatTranslate(position);
  MatRotZYX(AngleT(s32(angles->vz * kDegreesToAngle)), AngleT(s32(angles->vy * kDegreesToAngle)),
            AngleT(s32(angles->vx * kDegreesToAngle)));
  MatScaleRow(scale, scale, scale);
  f32 r[3][4];
  // Copied out before MatPop, because the pointer refers to the current matrix, which the pop
  // replaces.
  std::memcpy(r, MatGetCurMatrixPtr()->m, sizeof r);
  MatPop();
  GXLoadPosMtxImm(r, GX_PNMTX0);
  GXLoadNrmMtxImm(r, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  TMRenderBindModel(&t->Model);
  TMRenderBindMaterialList(&t->MatList);
  TMRenderGeomAll();
  TMRenderBindMaterialList(nullptr);
  GlibSetZBufferEnable(0);
}

// ---- object ------------------------------------------------------------------------------
FE3DTrophyObj::~FE3DTrophyObj() { UISTrophyShutdown(m_pTrophy); }

// Placing the trophy at x 2 stores and draws 3, and GetPosition then returns 4.
void FE3DTrophyObj::SetPosition(const Vec3_t* p) { m_Pos = Vec3_t{p->vx + kFE3DTrophyXOffset, p->vy, p->vz}; }

void FE3DTrophyObj::GetPosition(Vec3_t* out) const {
  *out = Vec3_t{m_Pos.vx + kFE3DTrophyXOffset, m_Pos.vy, m_Pos.vz};
}

// The old trophy is released before the new one is read. m_bLoaded turns 1 even when UISTrophyInit
// returned null; UISTrophyDraw then returns at once and nothing shows. The scale comes from the
// trophy id and replaces one set earlier.
void FE3DTrophyObj::StartLoadingModel(s32 trophyId) {
  m_uResource = UISTrophyResourceOf(trophyId);
  if (m_pTrophy) UISTrophyShutdown(m_pTrophy);
  m_pTrophy = UISTrophyInit(m_uResource);
  SetScale(TrophyMgrGetUIScale(trophyId));
  m_bLoaded = 1;
}

void FE3DTrophyObj::Render() {
  if (m_bLoaded) UISTrophyDraw(m_pTrophy, &m_Pos, &m_Orient, m_fScale);
}
