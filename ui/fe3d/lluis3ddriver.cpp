// The front-end driver figure.
//
// [SECTION] renderer  [SECTION] states  [SECTION] object
#include "ui/fe3d/lluis3ddriver.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/char/char.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/render/animintf.h"
#include "game/modes/career.h"
#include "platform/gx.h"
#include "ui/fe3d/uislight.h"
#include "ui/screens/createadriver.h"

// ---- [SECTION] renderer --------------------------------------------------------------------------
const LLUIS3DMatDef_t _LLUIS3DDriver_aMatDefs[kLLUIS3DMaterials] = {
    {"armM", "ARM"},   {"pantsM", "PANTS"},      {"hatM", "HAT"},     {"torsoM", "TORSO"},   {"helmetM", "HELMET"},
    {"faceM", "DRIVERFACE"}, {"hairM", "DRIVERHAIR"}, {"shadowM", nullptr}, {"shadesM", "SHADES"}, {"visorM", "VISOR"},
};

namespace {
constexpr const char* kShader = "ComOnePassSLA";
constexpr const char* kSuitLibName = "VLpitcrewCREW";
constexpr const char* kFaceLibName = "VLpitcrewFACE";
constexpr u32 kResFlagSet = 1, kResFlagClear = 2;

// The definitions as one block in the main heap (the model's 32-bit fields
// reach it): the list, its records, then the texts.
TMMaterialDefList_T* NewDefs() {
  // The texts are measured before the block is allocated, so this sum has to count the same
  // strings that put copies below, each with its terminator. The shader name is stored once and
  // shared; the pair "armM" and "ARM" adds 5 + 4 = 9 bytes.
  u32 text = u32(std::strlen(kShader) + 1);
  for (const LLUIS3DMatDef_t& d : _LLUIS3DDriver_aMatDefs)
    text += u32(std::strlen(d.pName) + 1 + (d.pTexture ? std::strlen(d.pTexture) + 1 : 0));
  const u32 head = u32(sizeof(TMMaterialDefList_T) + kLLUIS3DMaterials * sizeof(TMMaterialDef_T));
  auto* block = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, head + text, MEM_FLAG_ALIGN32, 0));
  if (!block) return nullptr;
  std::memset(block, 0, head + text);
  auto* list = reinterpret_cast<TMMaterialDefList_T*>(block);
  auto* d = reinterpret_cast<TMMaterialDef_T*>(block + sizeof(TMMaterialDefList_T));
  char* t = reinterpret_cast<char*>(block + head);
  auto put = [&t](const char* s) {
    char* at = t;
    std::strcpy(t, s);
    t += std::strlen(s) + 1;
    return at;
  };
  const char* shader = put(kShader);
  for (u32 i = 0; i < kLLUIS3DMaterials; ++i) {
    d[i].pName = put(_LLUIS3DDriver_aMatDefs[i].pName);
    // A material without a texture, such as shadowM, gets only its name. The memset above left its
    // shader null and its texture count 0.
    if (!_LLUIS3DDriver_aMatDefs[i].pTexture) continue;
    d[i].pShaderName = shader;
    d[i].nTextureNames = 1;
    d[i].pTextureNames[0] = put(_LLUIS3DDriver_aMatDefs[i].pTexture);
  }
  list->nMaterialDefs = kLLUIS3DMaterials;
  list->pMaterialDefs = d;
  return list;
}

// Gives 0 for a null file, an id past the end and an empty entry alike, so callers need one test
// for all three.
u32 SizeOf(ResFileT* f, u32 id) { return f && id < ResGetNumResources(f) ? ResGetSize(f, id) : 0; }

// A copy of a resource the figure owns: another figure loading the same
// entry gets its own, and freeing one never frees what the other draws.
void* LoadOwned(ResFileT* f, u32 id, u32* size) {
  // *size is written only on success. The caller owns the returned buffer and frees it with
  // MemFree.
  const u32 n = SizeOf(f, id);
  if (!n) return nullptr;
  void* buf = MemHAllocMem(MEM_HEAP_MAIN, n, MEM_FLAG_ALIGN32, 0);
  if (!buf) return nullptr;
  if (ResCopyToBuffer(f, id, buf) != 0) {
    MemFree(buf);
    return nullptr;
  }
  *size = n;
  return buf;
}

// The buffer goes into the figure before it is relocated, so that ReleaseAll frees it even when
// relocation fails.
bool LoadSkeleton(LLUIS3DFigure_t* f, u32 id) {
  u32 size = 0;
  auto* s = static_cast<CharSkel_t*>(LoadOwned(f->pCharDat, id, &size));
  if (!s) return false;
  f->pSkel = s;
  f->Res.uSkeleton = id;
  return CharRelocateSkeleton(s, size) == 0;
}

// Needs the skeleton loaded first, since the model's clusters are remapped against f->pSkel. As in
// LoadSkeleton, the buffer is stored before the checks, so a false return leaves the cleanup to
// ReleaseAll.
bool LoadModel(LLUIS3DFigure_t* f, u32 id) {
  u32 size = 0;
  auto* h = static_cast<TMHeader_t*>(LoadOwned(f->pCharDat, id, &size));
  if (!h) return false;
  f->pModelRes = h;
  f->Res.uModel = id;
  if (size < sizeof(TMHeader_t)) return false;
  TMModelResRelocate(h, size);
  TMModelReset(&f->Model);
  TMModelBindModelRes(&f->Model, h);
  f->bModel = 1;
  // A figure needs all four parts: BindTextures later reads pMatDefList, and the remapping below
  // works on the clusters. If NewDefs fails after this, the model keeps its own definitions and
  // loading goes on.
  if (!f->Model.pGeometry || !f->Model.pSkeleton || !f->Model.pClusterList || !f->Model.pMatDefList) return false;
  TMModelAllocChannels(&f->Model);
  TMModelRemapClusters(&f->Model, f->pSkel);
  f->pMatDefs = NewDefs();
  if (f->pMatDefs) TMModelRemapMaterials(&f->Model, f->pMatDefs);
  return true;
}

// On failure the library stays as the caller left it, which is why LoadFace and LoadSuit empty it
// first.
void* LoadTexture(ResFileT* file, u32 id, TMTexLib_t* lib) {
  u32 size = 0;
  void* data = LoadOwned(file, id, &size);
  if (data) TMTexLibLoad(lib, data, size);
  return data;
}

// The library is unloaded before the data it was loaded from is freed. Clearing the pointer makes
// a second call do nothing.
void UnloadFace(LLUIS3DFigure_t* f) {
  if (!f->pFaceRes) return;
  TMTexLibUnload(&f->FaceLib);
  MemFree(f->pFaceRes);
  f->pFaceRes = nullptr;
}
void UnloadSuit(LLUIS3DFigure_t* f) {
  if (!f->pSuitRes) return;
  TMTexLibUnload(&f->SuitLib);
  MemFree(f->pSuitRes);
  f->pSuitRes = nullptr;
}

// The id is recorded even if the texture cannot be read, so asking for the same face again returns
// early in LLUIS3DDriverObjUpdateTexture instead of trying once more. The old face has to be
// unloaded before this, because its pointer and library are overwritten.
void LoadFace(LLUIS3DFigure_t* f, u32 id) {
  f->Res.uFace = id;
  f->FaceLib = TMTexLib_t{};
  f->pFaceRes = LoadTexture(f->pTexFile, id, &f->FaceLib);
}

void LoadSuit(LLUIS3DFigure_t* f, u32 id) {
  f->Res.uSuit = id;
  f->SuitLib = TMTexLib_t{};
  if (f->bCreated) {
    u32 res = id;
    TexMatTypeHdr_t* built = CreateADriverUpdateUniform(f->pTexFile, &res);
    f->uSuitLoaded = res;
    if (!built) return;
    // The built uniform is the file's entry: the figure keeps a copy.
    const u32 size = SizeOf(f->pTexFile, res);
    void* own = MemHAllocMem(MEM_HEAP_MAIN, size, MEM_FLAG_ALIGN32, 0);
    if (own) TexMipmapDuplicate(static_cast<TexMatTypeHdr_t*>(own), built, size);
    // The copy has to be made before this, since built points at the entry being unloaded. The
    // unload happens even when no buffer could be had, and the figure is then left without a suit
    // texture.
    ResUnLoad(f->pTexFile, res);
    f->pSuitRes = own;
    if (own) TMTexLibLoad(&f->SuitLib, own, size);
    return;
  }
  f->uSuitLoaded = id;
  f->pSuitRes = LoadTexture(f->pTexFile, id, &f->SuitLib);
  // Only the generic suit takes the team colours; other suits keep the palette they were loaded
  // with.
  if (f->pSuitRes && id == kLLUIS3DGenericSuit) LLVLCrewSetTeamPaletteColors(&f->SuitLib, f->afTeam1, f->afTeam2);
}

// The materials resolve their textures in the face and suit libraries.
void BindTextures(LLUIS3DFigure_t* f) {
  // Frees the previous list first, so the function can run again after a face or suit change.
  TMMaterialListFree(&f->MatList);
  f->MatList = TMMaterialList_t{};
  // All figures use the same two library names. Registering them just for this lookup lets each
  // figure resolve its names in its own textures.
  TMTexLibRegister(kSuitLibName, &f->SuitLib);
  TMTexLibRegister(kFaceLibName, &f->FaceLib);
  TMMaterialListAllocDefs(&f->MatList, f->Model.pMatDefList);
  TMTexLibUnregister(&f->FaceLib);
  TMTexLibUnregister(&f->SuitLib);
}

// Works on a partly loaded figure, since it frees only what was stored. The final memset also
// wipes the team colours, the resource ids and bLoaded, so a caller that wants to keep something
// has to save it first.
void ReleaseAll(LLUIS3DFigure_t* f) {
  UnloadSuit(f);
  UnloadFace(f);
  TMMaterialListFree(&f->MatList);
  if (f->bModel) TMModelFreeChannels(&f->Model);
  TMModelReset(&f->Model);
  if (f->pModelRes) MemFree(f->pModelRes);
  if (f->pMatDefs) MemFree(f->pMatDefs);
  if (f->pSkel) MemFree(f->pSkel);
  if (f->pCharDat) ResClose(f->pCharDat);
  if (f->pCharTex) ResClose(f->pCharTex);
  std::memset(static_cast<void*>(f), 0, sizeof *f);
}

// The skeleton comes before the model that is remapped to it, and the textures before the
// materials that look them up. Only a missing skeleton or model fails the figure; a missing face
// or suit does not. On false the caller has to run ReleaseAll.
bool LoadFigure(LLUIS3DFigure_t* f, const LLUIS3DDriverRes_t& r, u8 created) {
  f->bCreated = created;
  // The created model takes its textures from chartex.dat, while other figures have theirs in
  // chardat.dat beside the model.
  f->pTexFile = r.uModel == kLLUIS3DCreatedModel ? f->pCharTex : f->pCharDat;
  if (!LoadSkeleton(f, r.uSkeleton) || !LoadModel(f, r.uModel)) return false;
  LoadFace(f, r.uFace);
  LoadSuit(f, r.uSuit);
  BindTextures(f);
  return true;
}
}  // namespace

// A created driver ignores resourceId and takes its face and suit from the create-a-driver
// choices. Other figures have four entries in a row: skeleton, model, face, suit. Figure 0
// therefore uses kLLUIS3DFigureBase and the three ids after it, and figure 1 starts
// kLLUIS3DFigureStride later.
LLUIS3DDriverRes_t LLUIS3DDriverResources(u32 resourceId, u8 created) {
  if (created)
    return {kLLUIS3DCreatedSkeleton, kLLUIS3DCreatedModel, u32(CreateADriverGetFaceID()) + kLLUIS3DFirstFace,
            u32(CreateADriverGetUniformID()) + kLLUIS3DFirstSuit};
  const u32 b = kLLUIS3DFigureStride * resourceId + kLLUIS3DFigureBase;
  return {b, b + 1, b + 2, b + 3};
}

u8 LLUIS3DDriverInit(LLUIS3DFigure_t* f, const LLUIS3DDriverParm_t* parm) {
  if (!f || !parm) return 0;
  // Releases what an earlier call loaded. This reads the figure's fields, so its memory has to be
  // initialised before the first call.
  LLUIS3DDriverShutdown(f);
  // Colours go from 0..255 to 0..1, so 100 becomes about 0.39 and 255 becomes 1. The fourth
  // component is not used.
  for (u32 k = 0; k < 3; ++k) {
    f->afTeam1[k] = parm->afTeam1[k] / 255.0f;
    f->afTeam2[k] = parm->afTeam2[k] / 255.0f;
  }
  f->pCharDat = ResOpenDevice("chardat.dat", kLLUIS3DDefaultDevice);
  f->pCharTex = ResOpenDevice("chartex.dat", kLLUIS3DDefaultDevice);
  for (ResFileT* file : {f->pCharDat, f->pCharTex}) {
    if (!file) continue;
    ResSetFlags(file, kResFlagSet);
    ResClearFlags(file, kResFlagClear);
  }
  // Kept aside because ReleaseAll zeroes the figure before the second attempt, which needs the
  // same colours.
  const f32 t1[3] = {f->afTeam1[0], f->afTeam1[1], f->afTeam1[2]}, t2[3] = {f->afTeam2[0], f->afTeam2[1], f->afTeam2[2]};
  if (LoadFigure(f, LLUIS3DDriverResources(parm->uResourceId, parm->bCreatedDriver), parm->bCreatedDriver)) {
    f->bLoaded = 1;
    return 1;
  }
  // A figure whose resources are missing stands in as the generic crew figure.
  GSLog("front end: driver figure %u%s is missing; figure 0 stands in", unsigned(parm->uResourceId),
        parm->bCreatedDriver ? " (created)" : "");
  ResFileT* dat = f->pCharDat;
  ResFileT* tex = f->pCharTex;
  // Taken out of the figure so that ReleaseAll does not close them; the second attempt reads from
  // the same open files.
  f->pCharDat = f->pCharTex = nullptr;
  ReleaseAll(f);
  f->pCharDat = dat;
  f->pCharTex = tex;
  std::memcpy(f->afTeam1, t1, sizeof t1);
  std::memcpy(f->afTeam2, t2, sizeof t2);
  // When figure 0 was itself the one that failed, it is not tried again.
  if (!(parm->uResourceId == 0 && !parm->bCreatedDriver) && LoadFigure(f, LLUIS3DDriverResources(0, 0), 0)) {
    f->bLoaded = 1;
    return 1;
  }
  GSLog("front end: figure 0 is missing too; the driver draws nothing");
  ReleaseAll(f);
  return 0;
}

void LLUIS3DDriverShutdown(LLUIS3DFigure_t* f) {
  if (!f || (!f->bLoaded && !f->pCharDat && !f->pCharTex)) return;
  // A loaded figure may have been drawn this frame, so the sync has to come before its model and
  // textures are freed.
  if (f->bLoaded) GlibSyncFrame();
  ReleaseAll(f);
}

// Without a skeleton the motion object is not added and does not get its created flag.
// LLUIS3DDriverDraw and LLUIS3DDriverObjDel test that flag, so a figure that failed to load can
// still pass through here. The position is written after the add.
void LLUIS3DDriverObjAdd(LLUIS3DFigure_t* f, MotObj_t* m, const Vec3_t* pos) {
  if (!f || !m) return;
  LLMotObjParm_t p{};
  p.Scale = kLLUIS3DRootScale;
  p.pSkel = f->pSkel;
  p.pModel = f->bLoaded ? &f->Model : nullptr;
  p.pMatList = f->bLoaded ? &f->MatList : nullptr;
  if (p.pSkel) LLMotObjAdd(&m->Def, &p);
  if (pos) m->Def.Pos = *pos;
}

void LLUIS3DDriverObjDel(LLUIS3DFigure_t*, MotObj_t* m) {
  if (m && (m->Def.Flags & LLMOTOBJ_FLAG_CREATED)) LLMotObjDel(&m->Def);
}

// Swaps the face (which 0) or the suit (which 1) of a figure with the created model; value counts
// from the first face or suit entry. The current id is left alone, which saves a sync and a
// reload. The materials still refer to the freed texture until BindTextures rebuilds the whole
// list, so that call has to follow either swap.
void LLUIS3DDriverObjUpdateTexture(LLUIS3DFigure_t* f, MotObj_t*, u32 which, u32 value) {
  if (!f || !f->bLoaded || f->Res.uModel != kLLUIS3DCreatedModel || which > 1) return;
  if (which == 1) {
    const u32 id = value + kLLUIS3DFirstSuit;
    if (id == f->Res.uSuit) return;
    GlibSyncFrame();
    UnloadSuit(f);
    LoadSuit(f, id);
  } else {
    const u32 id = value + kLLUIS3DFirstFace;
    if (id == f->Res.uFace) return;
    GlibSyncFrame();
    UnloadFace(f);
    LoadFace(f, id);
  }
  BindTextures(f);
}

void LLUIS3DDriverDraw(LLUIS3DFigure_t* f, MotObj_t* m, u8 alpha) {
  if (!f || !f->bLoaded || !m || !(m->Def.Flags & LLMOTOBJ_FLAG_CREATED)) return;
  TMMaterialSelect(nullptr);
  // The figure's alpha reaches the shader through this constant colour. It is set back to 255
  // after the draw, so that later users of the register do not inherit the fade.
  GXSetTevKColor(GX_KCOLOR1, GXColor{0, 0, 0, alpha});
  UISLightBindClusterShader();
  LLMotObjDraw_OptionallySetLights(&m->Def, 0);
  GXSetTevKColor(GX_KCOLOR1, GXColor{0, 0, 0, 255});
}

// ---- [SECTION] states ----------------------------------------------------------------------------
s32 FE3DDriverNextState(u32 state) {
  // Tells which state follows when a clip ends. Even states from 2 to 18 go back to the odd state
  // just below, so 6 leads to 5, and 21 to 24 go back to 20. -1 means that no other state follows,
  // as for 5 or 20.
  switch (state) {
    case 0: case 2: return 1;
    case 4: return 3;
    case 6: return 5;
    case 8: return 7;
    case 10: return 9;
    case 12: return 11;
    case 14: return 13;
    case 16: return 15;
    case 18: return 17;
    case 19: case 21: case 22: case 23: case 24: return 20;
    default: return -1;
  }
}

// Turns a request into a state. Request 1 picks the state by level: 2 gives 7, -2 gives 13, and 0
// or anything outside -3..3 gives 3. Request 3 switches between 19 and 20. Requests 4 to 7 play a
// clip that suits the current state: from 5 they give 6, and from 20 request 6 gives 23.
// FE3DDriverNextState later leads back to 5 or 20. While such a clip is playing, the current state
// is returned, so it is not cut short.
u32 FE3DDriverRequestedState(s32 request, u32 current, s32 level) {
  switch (request) {
    case 0: return 0;
    case 1:
      switch (level) {
        case 1: return 5;
        case 2: return 7;
        case 3: return 9;
        case -1: return 11;
        case -2: return 13;
        case -3: return 15;
        default: return 3;
      }
    case 2: return 17;
    case 3: return current == 19 ? 20 : 19;
    case 4: case 5: case 6: case 7:
      switch (current) {
        case 0: return 1;
        case 1: return 2;
        case 3: case 5: case 7: case 9: case 11: case 13: case 15: case 17: case 19: return current + 1;
        case 20: return u32(21 + (request - 4));
        default: return current;
      }
    default: return current;
  }
}

namespace {
// Finds the figure ('DOMV') of a driver ('DIRD'). kSqlFigureDriver goes the other way over the
// same join, and both accept only rows with 'SRES' 0, so the two have to be changed together.
constexpr char kSqlDriverFigure[] =
    "select 'SRAC'.'DOMV' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = 0";
constexpr char kSqlFigureDriver[] =
    "select 'PMRC'.'DIRD' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'SRAC'.'DOMV' = \x82 and 'SRAC'.'SRES' = 0";

// The database home of a part or texture: column and whether it is the
// per-series table.
struct Column {
  const char* select;
  const char* update;
  // Has to match the statements: when true, both hold one more \x82 for 'SRES', and Read and Write
  // pass the series as an extra argument.
  bool series;
};
// Indexed by part. Parts 2 and 3 share the column 'SFDC', so saving one changes what both load.
constexpr Column kPartColumns[kFE3DDriverParts] = {
    {"select 'BDAC' into \x82 from 'TDAC'", "update 'TDAC' set 'BDAC' = \x82", false},
    {"select 'THDC' into \x82 from 'GDAC' where 'SRES' = \x82", "update 'GDAC' set 'THDC' = \x82 where 'SRES' = \x82",
     true},
    {"select 'SFDC' into \x82 from 'TDAC'", "update 'TDAC' set 'SFDC' = \x82", false},
    {"select 'SFDC' into \x82 from 'TDAC'", "update 'TDAC' set 'SFDC' = \x82", false},
    {"select 'GSDC' into \x82 from 'GDAC' where 'SRES' = \x82", "update 'GDAC' set 'GSDC' = \x82 where 'SRES' = \x82",
     true},
};
constexpr Column kTextureColumns[2] = {
    {"select 'FDAC' into \x82 from 'TDAC'", "update 'TDAC' set 'FDAC' = \x82", false},
    {"select 'DDAC' into \x82 from 'GDAC' where 'SRES' = \x82", "update 'GDAC' set 'DDAC' = \x82 where 'SRES' = \x82",
     true},
};

// A failed query reads as state 0, which a caller cannot tell from a stored 0.
u32 Read(const Column& c) {
  s32 v = 0;
  const QDbErrorE e = c.series ? QDbCompilePerformOp(nullptr, c.select, &v, CreateADriverGetSeries())
                               : QDbCompilePerformOp(nullptr, c.select, &v);
  return e == QDB_ERROR_NONE ? u32(v) : 0;
}
void Write(const Column& c, u32 state) {
  if (c.series)
    QDbCompilePerformOp(nullptr, c.update, s32(state), CreateADriverGetSeries());
  else
    QDbCompilePerformOp(nullptr, c.update, s32(state));
  // The created driver's record holds the look the next figure loads with:
  // read it again, or a page opened later shows the look from before.
  CreateADriverSetSeries(CreateADriverGetSeries());
}

// State selection of the figure's object type: the standard choice, and a
// finished report when a state's clip ends.
u32 SelectState(AnimFileStateAnimList_t* cands, u32 state, AnimObjHdr_t* h, AnimChannel_t* ch, void* user,
                u32 phase) {
  _CharAnimStdStateSel(cands, state, h, ch, user, phase);
  // The bit is only noted here; FE3DDriverObj::Update clears it and starts the next state once the
  // animation step is over.
  if (phase == ANIMST_CALLBACKTYPE_ENDOFANIM && user) static_cast<Character_t*>(user)->EventBits |= kFE3DDriverClipDone;
  return 0;
}
AnimStSelectFuncT s_aSelect[kFE3DDriverStates] = {};
AnimStObjectTypeStateDef_t s_TypeDef = {};

// Runs for each new figure and sets up the same type again. The table and the definition are
// static, so the pointers handed over stay valid after the return.
void SetUpObjectType() {
  CharAnimInitStateSel(s_aSelect, kFE3DDriverStates);
  for (AnimStSelectFuncT& f : s_aSelect) f = SelectState;
  s_TypeDef = {u16(kFE3DDriverStates), s_aSelect};
  AnimStSetUpObjectType(kFE3DDriverObjType, &s_TypeDef);
}
}  // namespace

// A failed query or a negative value gives figure 0.
u32 FE3DDriverResourceOfDriver(s32 driverId) {
  s32 r = 0;
  if (QDbCompilePerformOp(nullptr, kSqlDriverFigure, &r, driverId) != QDB_ERROR_NONE || r < 0) return 0;
  return u32(r);
}

// ---- [SECTION] object ----------------------------------------------------------------------------
FE3DObject* FE3DDriverObjNew() { return new (std::nothrow) FE3DDriverObj(); }

namespace {
// The front end has no scene that starts the animation system: the first
// figure starts it (unless someone has) and the last one stops it.
AnimFileSetup_t s_FESetup = {nullptr, 1, 2, 0, 0, 0, 2, nullptr};
// Counts the living figures. With two of them, the first to go leaves 1 and nothing stops; the
// second leaves 0 and FigureAnimDown goes on to the shutdown test.
u32 s_uFigures = 0;
bool s_bStartedAnim = false;

void FigureAnimUp() {
  if (s_uFigures++ == 0 && !_bAnimIntfInited) {
    AnimIntfSetupForGame("chardat.dat", &s_FESetup, nullptr, nullptr, AnimExtnRelocateFile);
    s_bStartedAnim = true;
  }
  SetUpObjectType();
  // Tested for every new figure, not just the first, so the motions are loaded again if they have
  // gone in the meantime.
  if (_bAnimIntfInited && AnimFileGetResidentLoadStatus(kFE3DDriverMotions) != ANIMFILE_STATUS_LOADED)
    AnimIntfLoadResident(kFE3DDriverMotions);
}
void FigureAnimDown() {
  if (s_uFigures == 0 || --s_uFigures != 0) return;
  // Someone who set the system up again since owns it now.
  if (s_bStartedAnim && _bAnimIntfInited && AnimIntf_Resource == s_FESetup.ResFile) AnimIntfShutdownAfterGame();
  s_bStartedAnim = false;
}
}  // namespace

FE3DDriverObj::FE3DDriverObj() {
  m_pCrew = new (std::nothrow) VLCrewObj_t{};
  FigureAnimUp();
  for (u32 p = 0; p < kFE3DDriverParts; ++p) m_auParts[p] = u8(LoadSwappablePartStateFromDB(p));
  m_aiTexture[1] = s32(LoadTextureStateFromDB(1));
}

// The motion object lives inside m_pCrew, so it is stopped and deleted before the crew object is.
// FigureAnimDown comes last, because it may stop the animation system that the channels belong to.
FE3DDriverObj::~FE3DDriverObj() {
  EndAnimation();
  if (m_bLoaded) {
    LLUIS3DDriverShutdown(&m_Figure);
    LLUIS3DDriverObjDel(&m_Figure, GetMotionObject());
  }
  delete m_pCrew;
  FigureAnimDown();
}

void FE3DDriverObj::EndAnimation() {
  MotObj_t* m = GetMotionObject();
  if (!m) return;
  // Drops a pending end-of-clip report, so Update does not start another state from it. Clearing
  // the flags stops Update from advancing the animation until ReloadModel sets them again.
  m->Char.EventBits &= ~kFE3DDriverClipDone;
  m->uObjFlags &= ~0x3u;
  for (u32 ch = 0; ch < 2; ++ch) AnimChanStopAnim(&m->Char.AnimHdr, m->Char.Channels, ch);
}

// Nodes outside the figure's twelve are refused.
void FE3DDriverObj::SetSwappablePartState(u32 part, u32 state) {
  MotObj_t* m = GetMotionObject();
  // Changes only the figure on show. Neither m_auParts nor the database follows, and ReloadModel
  // sets the node states afresh.
  if (m && part < LLMOT_MAX_NODES) LLMotObjSetNodeState(&m->Def.NodeStates, part, u8(state));
}
u32 FE3DDriverObj::GetSwappablePartState(u32 part) const {
  return m_pCrew && part < LLMOT_MAX_NODES ? LLMotObjGetNodeState(&m_pCrew->Mot.Def.NodeStates, part) : 0;
}

void FE3DDriverObj::SaveSwappablePartStateToDB(u32 part, u32 state) {
  if (part < kFE3DDriverParts) Write(kPartColumns[part], state);
}
u32 FE3DDriverObj::LoadSwappablePartStateFromDB(u32 part) const {
  return part < kFE3DDriverParts ? Read(kPartColumns[part]) : 0;
}
void FE3DDriverObj::SaveTextureStateToDB(u32 which, u32 state) {
  if (which <= 1) Write(kTextureColumns[which], state);
}
u32 FE3DDriverObj::LoadTextureStateFromDB(u32 which) const { return which <= 1 ? Read(kTextureColumns[which]) : 0; }

// The state is remembered even when the figure turns the change down, as one without the created
// model does.
void FE3DDriverObj::SetTextureState(u32 which, u32 state) {
  if (which > 1) return;
  LLUIS3DDriverObjUpdateTexture(&m_Figure, GetMotionObject(), which, state);
  m_aiTexture[which] = s32(state);
}

// Steps from the current figure to a neighbour and returns the driver who uses it, so the result
// is a driver id and not a resource. With figure 5 and delta -1 it looks for the driver of figure
// 4. A failed query gives 0.
s32 FE3DDriverObj::GetShiftedResourceId(s32 delta) const {
  s32 driver = 0;
  if (QDbCompilePerformOp(nullptr, kSqlFigureDriver, &driver, s32(m_uResourceId) + delta) != QDB_ERROR_NONE) return 0;
  return driver;
}

// Asking for the state already playing does not restart it. Before the model is loaded the state
// is only stored, and ReloadModel starts it.
void FE3DDriverObj::SelectNextAnimation(s32 request) {
  const u32 next = FE3DDriverRequestedState(request, m_uAnimState, CareerPlayerLevelGetHvsV());
  if (next == m_uAnimState) return;
  m_uAnimState = u16(next);
  if (m_bLoaded) CharAnimStartState(&m_pCrew->Mot.Char, next);
}

void FE3DDriverObj::StartLoadingModel(s32 driverId) {
  u32 resource = 0;
  if (driverId == kFE3DCreatedDriverId) {
    m_StartPos = {0, 0, 0};
    m_auParts[0] = CreateADriverGetBodySize();
    m_auParts[2] = m_auParts[3] = CreateADriverGetHead();
    m_auParts[1] = CreateADriverGetFrontendHat();
    m_auParts[4] = CreateADriverGetShades();
    // The face it is given is the one its texture state reports.
    m_aiTexture[0] = CreateADriverGetFaceID();
    resource = CreateADriverGetUniformID();
    CreateADriverRefreshColors();
    m_bCreated = 1;
    // A created driver is rebuilt on each call, since its parts and colours can change while the
    // uniform id stays the same.
    m_bForceUpdate = 1;
  } else {
    resource = FE3DDriverResourceOfDriver(driverId);
    m_bCreated = 0;
  }
  if (m_bLoaded && resource == m_uResourceId && !m_bForceUpdate) return;
  m_uResourceId = resource;
  ReloadModel();
  m_bForceUpdate = 0;
}

void FE3DDriverObj::ReloadModel() {
  u16 frames = 0;
  if (m_bLoaded) {
    frames = m_uFrameCounter;
    LLUIS3DDriverShutdown(&m_Figure);
    LLUIS3DDriverObjDel(&m_Figure, GetMotionObject());
    delete m_pCrew;
    m_pCrew = nullptr;
    m_bLoaded = 0;
  }
  LLUIS3DDriverParm_t parm = {{100, 100, 255, 255}, {75, 85, 128, 128}, m_uResourceId, m_bCreated};
  if (!m_pCrew) m_pCrew = new (std::nothrow) VLCrewObj_t{};
  if (!m_pCrew) return;
  m_uReserved = 0;
  ++m_uLoads;
  // The result is not needed here: with an empty figure LLUIS3DDriverDraw returns without drawing.
  LLUIS3DDriverInit(&m_Figure, &parm);
  MotObj_t* m = &m_pCrew->Mot;
  LLUIS3DDriverObjAdd(&m_Figure, m, &m_StartPos);
  CharAnimInitVars(&m->Char, u16(kFE3DDriverObjType));
  LLMotGeomState_t& n = m->Def.NodeStates;
  LLMotObjResetState(&n);
  // Only a created driver takes its node states from m_auParts; other figures get fixed states for
  // nodes 0 and 1. The nodes from 5 up are set alike for both.
  if (m_bCreated) {
    LLMotObjSetNodeState(&n, 0, m_auParts[0]);
    LLMotObjSetNodeState(&n, 2, m_auParts[2]);
    LLMotObjSetNodeState(&n, 3, m_auParts[3]);
    LLMotObjSetNodeState(&n, 1, m_auParts[1]);
    LLMotObjSetNodeState(&n, 4, m_auParts[4]);
  } else {
    LLMotObjSetNodeState(&n, 0, 1);
    LLMotObjSetNodeState(&n, 1, 3);
  }
  for (u32 k : {5u, 6u, 7u}) LLMotObjSetNodeState(&n, k, 0);
  LLMotObjSetNodeState(&n, 8, 3);
  LLMotObjSetNodeState(&n, 9, 3);
  LLMotObjSetNodeState(&n, 10, 255);
  m_uFrameCounter = frames;
  m->uObjFlags |= 0x3u;
  CharAnimStartState(&m->Char, m_uAnimState);
  // The new figure picks up where the old one's animation was.
  if (AnimMotFrameList_t* l = CharAnimProcess(&m->Char, 2.0f * f32(frames) * m_fAnimSpeed))
    LLMotAnimCompositeFrame(&m->Def, l);
  m_bLoaded = 1;
}

void FE3DDriverObj::Update() {
  if (!m_bLoaded || !m_pCrew) return;
  MotObj_t* m = &m_pCrew->Mot;
  // With the flag clear the figure holds its pose, but its matrix below is still refreshed.
  if (m->uObjFlags & 0x1u) {
    if (AnimMotFrameList_t* l = CharAnimProcess(&m->Char, 1.0f * m_fAnimSpeed)) LLMotAnimCompositeFrame(&m->Def, l);
    ++m_uFrameCounter;
    VLProcessCrewOpcodes(m_pCrew);
  }
  // Builds the placement from a unit matrix on a pushed level, so the caller's current matrix
  // neither affects it nor is changed. Position, scale and orientation reach the motion object
  // here, so a change made after this shows only once Update has run again.
  MatPushUnit();
  MatTranslate(&m_Pos);
  MatScale(m_fScale);
  MatRotZ(AngleT(m_Orient.vz * FE3DScene::kDegreesToAngle));
  MatRotY(AngleT(m_Orient.vy * FE3DScene::kDegreesToAngle));
  MatRotX(AngleT(m_Orient.vx * FE3DScene::kDegreesToAngle));
  MatStore(&m->Def.LocalMat);
  MatPop();
  if (m->Char.EventBits & kFE3DDriverClipDone) {
    // Cleared before the next state starts, so that one finished clip causes one change and the
    // end of the new clip can be reported in turn.
    m->Char.EventBits &= ~kFE3DDriverClipDone;
    const s32 next = FE3DDriverNextState(m_uAnimState);
    if (next >= 0) {
      m_uAnimState = u16(next);
      CharAnimStartState(&m->Char, u32(next));
    }
  }
}

void FE3DDriverObj::Render() {
  if (m_bLoaded) LLUIS3DDriverDraw(&m_Figure, GetMotionObject(), m_uAlpha);
}
