// The victory lane's characters: their records, their loading from the
// character file (missing pieces logged and left undrawn), the object type
// they share with the pit crew, and their opcode events.
#include "game/render/vlcrew.h"

#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/char/char.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/flow/gsflow.h"
#include "game/render/animintf.h"
#include "game/render/anms.h"
#include "game/render/dmsdw.h"
#include "game/render/victorylane.h"
#include "game/render/vlanim.h"
#include "game/render/vllight.h"
#include "game/render/vlprop.h"
#include "platform/gx.h"
#include "ui/screens/createadriver.h"

// Loads the ceremony's characters, makes an object for each and runs them through a segment.
// VLCrewAddObjType registers the type, opens the texture file and has LLVLCrewInit fill g_crew
// with four figures, three uniforms and the crew heads. CrewAdd then builds an object on one of
// those shared figures, so g_crew has to outlive the objects' use of it. In a segment VLCrewBegin
// starts an object that has a sequence player, VLCrewProcess animates it and applies its events,
// and VLCrewDraw puts its own head on the shared materials just before drawing.
const VLCrewParm_t _VL_CrewParms[VLCREW_NUM] = {
    {VLTag("CDRV"), {0, 0, 0}, 8, 3, 1},  {VLTag("CCHF"), {0, 0, 0}, 7, 3, 2}, {VLTag("CJAK"), {0, 0, 0}, 0, 3, 1},
    {VLTag("CBKA"), {0, 0, 0}, 2, 3, 1},  {VLTag("CGAS"), {0, 0, 0}, 5, 3, 2}, {VLTag("CBKT"), {0, 0, 0}, 4, 3, 1},
    {VLTag("CCAT"), {0, 0, 0}, 6, 3, 2},  {VLTag("CFRA"), {0, 0, 0}, 1, 3, 1}, {VLTag("CFRT"), {0, 0, 0}, 3, 3, 1},
    {VLTag("CGNC"), {0, 0, 0}, 11, 3, 1}, {VLTag("CPTF"), {0, 0, 0}, 9, 3, 1}, {VLTag("COTH"), {0, 0, 0}, 10, 3, 1},
};
const u8 _VLCrewBodyTypes[3] = {0, 1, 2};
const u8 _VLCrewHatTypes[4] = {0, 1, 2, 3};

// Types 8 to 10 give 0, as does a type out of range, and LLVLCrewInit loads no head for a 0.
u32 VLCrewHeadTexture(u32 type) {
  static const u32 kHeads[12] = {12, 7, 6, 14, 13, 11, 9, 8, 0, 0, 0, 10};
  return type < 12 ? kHeads[type] : 0;
}

// LoadUniform passes who as 0 for the crew, 1 for the rival and 2 for the other driver. The
// generic sets' uniforms, 980 and 975, are among the ids accepted, while a rival's 979 or 1026
// keeps its own colours.
u8 VLCrewUniformRecoloured(u32 who, u32 id) {
  switch (who) {
    case 0: return id == VLCREW_UNIFORM_RECOLOURED;
    case 1: return id >= 980 && id <= 1025;
    default: return id == 975;
  }
}

// Arguments 2 to 6 become variants 1 to 5, so 4 gives 3; other values give 0.
u8 VLCrewHandItemVariant(u32 arg) { return arg >= 2 && arg <= 6 ? u8(arg - 1) : 0; }
u8 VLCrewHatVariant(u32 arg) { return arg == 7 ? 1 : arg == 8 ? 2 : 0; }

// ---- recolouring --------------------------------------------------------------------------
namespace {
// Palette entries are stored high byte first, so they are read and written by bytes whatever the
// host's order.
u16 BE16(const u8* p) { return u16((p[0] << 8) | p[1]); }
void PutBE16(u8* p, u16 v) { p[0] = u8(v >> 8), p[1] = u8(v); }
f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// One entry takes the colour, shaded by its own brightness.
u16 Shade(u16 e, u32 format, const f32* c) {
  f32 r, g, b;
  u16 alphaBits = 0;
  if (format == GX_TL_RGB565) {
    r = f32((e >> 11) & 31) / 31.0f, g = f32((e >> 5) & 63) / 63.0f, b = f32(e & 31) / 31.0f;
  } else if (e & 0x8000) {
    r = f32((e >> 10) & 31) / 31.0f, g = f32((e >> 5) & 31) / 31.0f, b = f32(e & 31) / 31.0f;
  } else {
    alphaBits = e & 0x7000;
    r = f32((e >> 8) & 15) / 15.0f, g = f32((e >> 4) & 15) / 15.0f, b = f32(e & 15) / 15.0f;
  }
  // The weights add up to 1, so a white entry takes the full team colour and a black one stays
  // black. The RGB565 grey 0x7BEF has a brightness of about 0.489; with pure red it gives 15.15,
  // rounded to 15, and so 0x7800.
  const f32 lum = Clamp01(0.299f * r + 0.587f * g + 0.114f * b);
  const f32 nr = Clamp01(c[0]) * lum, ng = Clamp01(c[1]) * lum, nb = Clamp01(c[2]) * lum;
  // Adding 0.5 rounds to nearest. The clamps above keep each product at or below its field's
  // maximum, so 31.5 truncates to 31 and cannot spill into the next channel.
  if (format == GX_TL_RGB565)
    return u16((u16(nr * 31.0f + 0.5f) << 11) | (u16(ng * 63.0f + 0.5f) << 5) | u16(nb * 31.0f + 0.5f));
  if (e & 0x8000)
    return u16(0x8000 | (u16(nr * 31.0f + 0.5f) << 10) | (u16(ng * 31.0f + 0.5f) << 5) | u16(nb * 31.0f + 0.5f));
  // The alpha taken from the old entry goes back unchanged, so soft edges survive the recolouring.
  return u16(alphaBits | (u16(nr * 15.0f + 0.5f) << 8) | (u16(ng * 15.0f + 0.5f) << 4) | u16(nb * 15.0f + 0.5f));
}
}  // namespace

// Rewrites the palettes in the loaded texture data itself and returns how many it changed. Run it
// once per load: a second pass would take its brightness from entries already tinted. Colours are
// expected as 0 to 1.
u32 LLVLCrewSetTeamPaletteColors(void* texLib, const f32* color1, const f32* color2) {
  TMTexLib_t* lib = static_cast<TMTexLib_t*>(texLib);
  if (!lib || !color1 || !color2) return 0;
  u32 done = 0;
  // Palettes 0 to 4, only those the library has, only 16-bit ones.
  for (s32 i = 0; i < 5 && i < lib->nCluts && lib->pCluts; ++i) {
    TMClut_t& clut = lib->pCluts[i];
    if (clut.Type != TMCLUTTYPE_CLUT16 || !clut.Clut16Obj.lut) continue;
    const u32 fmt = clut.Clut16Obj.format;
    if (fmt != GX_TL_RGB565 && fmt != GX_TL_RGB5A3) continue;
    u8* lut = static_cast<u8*>(const_cast<void*>(clut.Clut16Obj.lut));
    const u32 n = clut.Clut16Obj.numEntries < 64 ? clut.Clut16Obj.numEntries : 64;
    // Entries 0 to 31 take the second colour and 32 to 63 the first. Anything past 64 is left
    // alone.
    for (u32 e = 0; e < n; ++e) PutBE16(lut + 2 * e, Shade(BE16(lut + 2 * e), fmt, e >= 32 ? color1 : color2));
    ++done;
  }
  return done;
}

// ---- loading -------------------------------------------------------------------------------------
bool VLLoadTexLib(VLTexLib_t& t, ResFileT* file, u32 id) {
  // The old contents are overwritten, not released, so a library in use has to go through
  // VLFreeTexLib first.
  t = VLTexLib_t{};
  const u32 size = file && id ? ResGetSize(file, id) : 0;
  // Id 0 means no texture was asked for and fails without a log line.
  if (!size) {
    if (id) GSLog("victory lane: texture %u is not on the disc", unsigned(id));
    return false;
  }
  void* res = ResLoad(file, id, 1);
  if (!res) return false;
  t.pFile = file, t.uId = id;
  TMTexLibLoad(&t.Lib, res, size);
  // An entry without texture nodes is undone completely, leaving t empty, so callers need to test
  // nothing but bLoaded.
  if (t.Lib.nTexNodes == 0) {
    GSLog("victory lane: entry %u is no texture file", unsigned(id));
    TMTexLibUnload(&t.Lib);
    ResUnLoad(file, id);
    t = VLTexLib_t{};
    return false;
  }
  t.bLoaded = true;
  return true;
}

void VLFreeTexLib(VLTexLib_t& t) {
  if (t.bLoaded) {
    TMTexLibUnload(&t.Lib);
    // The entry is released through the file it came from, which therefore has to be open still.
    // Clearing t afterwards makes a second call harmless.
    if (t.pFile && ResIsLoaded(t.pFile, t.uId)) ResUnLoad(t.pFile, t.uId);
  }
  t = VLTexLib_t{};
}

namespace {
using TexLib = VLTexLib_t;
bool LoadTexLib(TexLib& t, ResFileT* file, u32 id) { return VLLoadTexLib(t, file, id); }
void FreeTexLib(TexLib& t) { VLFreeTexLib(t); }

// The materials a head dresses: face, hair, shades, visor.
enum { kMatFace, kMatHair, kMatShades, kMatVisor, kHeadMats };

// The three flags record which loading steps succeeded, so FreeFigure undoes just those. An
// aHeadMat of -1 means the model has no such material.
struct Figure {
  CharSkel_t* pSkel = nullptr;
  TMModel_T Model{};
  TMMaterialList_t MatList{};
  bool bModel = false;
  bool bSkel = false;
  bool bMatList = false;
  u32 uSkelId = 0, uModelId = 0;
  s32 aHeadMat[kHeadMats] = {-1, -1, -1, -1};
  TexLib Head;  // the driver's, rival's and other driver's own head
};
// Holds what the crew objects share. The figures' material lists use textures of the uniform
// libraries, so the two have to live equally long.
struct CrewLoad {
  bool bOwner = false;
  ObjListHdr_t* pList = nullptr;
  ResFileT* pTexFile = nullptr;
  Figure Crew, Driver, Rival, Other;
  TexLib CrewUniform, RivalUniform, OtherUniform;
  TexLib aTypeHeads[12];  // the crew's heads by type, from the texture file
  u32 uRecoloured = 0;    // palettes recoloured over the three uniforms
  VLCrewInitParm_t Parm{};
};
CrewLoad g_crew;

// On failure pSkel stays null, which makes LoadModel refuse the model that would need it.
bool LoadSkel(Figure& f, u32 id) {
  f.uSkelId = id;
  ResFileT* r = AnimIntf_Resource;
  const u32 size = r ? ResGetSize(r, id) : 0;
  if (!size) {
    GSLog("victory lane: skeleton %u is not on the disc", unsigned(id));
    return false;
  }
  f.pSkel = static_cast<CharSkel_t*>(ResLoad(r, id, 1));
  if (!f.pSkel || CharRelocateSkeleton(f.pSkel, size) != 0) {
    GSLog("victory lane: skeleton %u refused", unsigned(id));
    if (f.pSkel) ResUnLoad(r, id);
    f.pSkel = nullptr;
    return false;
  }
  f.bSkel = true;
  return true;
}

// Material names end alike whatever their prefix ("old_helmets_visorM").
bool NameEnds(const char* name, const char* end) {
  if (!name) return false;
  const size_t n = std::strlen(name), e = std::strlen(end);
  if (n < e) return false;
  for (size_t i = 0; i < e; ++i) {
    char a = name[n - e + i], b = end[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  // The ending must be the whole name or follow an underscore: "old_helmets_visorM" matches
  // "visorM", but "advisorM" does not.
  return n == e || name[n - e - 1] == '_';
}

// The first match wins for each part. The index found here in the definitions is used later as an
// index into the material list, so both must keep the same order.
void FindHeadMaterials(Figure& f) {
  static const char* const kNames[kHeadMats] = {"faceM", "hairM", "shadesM", "visorM"};
  const TMMaterialDefList_T* l = f.Model.pMatDefList;
  for (u32 i = 0; l && i < l->nMaterialDefs; ++i)
    for (u32 k = 0; k < kHeadMats; ++k)
      if (f.aHeadMat[k] < 0 && NameEnds(l->pMaterialDefs.get()[i].pName.get(), kNames[k])) f.aHeadMat[k] = s32(i);
}

// The skeleton has to be loaded first, because the model's clusters are remapped onto it. The
// resource is relocated before it is bound, and bModel is set once the model is ready to use.
bool LoadModel(Figure& f, u32 id) {
  f.uModelId = id;
  ResFileT* r = AnimIntf_Resource;
  const u32 size = r ? ResGetSize(r, id) : 0;
  if (!size || !f.pSkel) {
    GSLog("victory lane: model %u %s", unsigned(id), size ? "has no skeleton" : "is not on the disc");
    return false;
  }
  auto* h = static_cast<TMHeader_t*>(ResLoad(r, id, 1));
  if (!h) return false;
  TMModelResRelocate(h, size);
  TMModelBindModelRes(&f.Model, h);
  TMModelAllocChannels(&f.Model);
  TMModelRemapClusters(&f.Model, f.pSkel);
  FindHeadMaterials(f);
  f.bModel = true;
  return true;
}

// The material list resolves its textures while the uniform library is
// registered under the figure's name, so uniform parts come from it.
void BuildMaterials(Figure& f, TexLib& uniform, const char* alias) {
  // Without a model or its definitions bMatList stays false; CrewAdd then passes no material list
  // and BindHead leaves the figure alone.
  if (!f.bModel || !f.Model.pMatDefList) return;
  if (uniform.bLoaded) TMTexLibRegister(alias, &uniform.Lib);
  TMMaterialListAllocDefs(&f.MatList, f.Model.pMatDefList);
  if (uniform.bLoaded) TMTexLibUnregister(&uniform.Lib);
  f.bMatList = true;
}

void LoadUniform(TexLib& t, u32 id, u32 who, const MotObjColorInfo_t& colours) {
  if (!LoadTexLib(t, AnimIntf_Resource, id) || !VLCrewUniformRecoloured(who, id)) return;
  // Colours come as 0 to 255 and the recolouring wants 0 to 1, so 51 becomes 0.2.
  const f32 a[3] = {colours.ColorA.vx / 255.0f, colours.ColorA.vy / 255.0f, colours.ColorA.vz / 255.0f};
  const f32 b[3] = {colours.ColorB.vx / 255.0f, colours.ColorB.vy / 255.0f, colours.ColorB.vz / 255.0f};
  g_crew.uRecoloured += LLVLCrewSetTeamPaletteColors(&t.Lib, a, b);
}

// Releases in reverse order of loading: the material list and channels before the model, and the
// model before its skeleton. The reset at the end clears the flags, so a repeated call releases
// nothing twice.
void FreeFigure(Figure& f) {
  ResFileT* r = AnimIntf_Resource;
  FreeTexLib(f.Head);
  if (f.bMatList) TMMaterialListFree(&f.MatList);
  if (f.bModel) {
    TMModelFreeChannels(&f.Model);
    if (r) ResUnLoad(r, f.uModelId);
  }
  if (f.bSkel && r) ResUnLoad(r, f.uSkelId);
  f = Figure{};
}

// The created driver's suit, painted in his colours by the create-a-driver
// module on the texture file's base; the library holds the loaded base entry.
void LoadCreatedUniform(TexLib& t, u32 id) {
  t = TexLib{};
  ResFileT* file = g_crew.pTexFile;
  u32 res = id;
  // The call is given the address of res and may change it, so the size and the id kept for
  // unloading use res and not the id asked for.
  TexMatTypeHdr_t* built = file ? CreateADriverUpdateUniform(file, &res) : nullptr;
  if (!built) {
    GSLog("victory lane: the created driver's suit %u cannot be built", unsigned(id));
    return;
  }
  t.pFile = file, t.uId = res;
  TMTexLibLoad(&t.Lib, built, ResGetSize(file, res));
  t.bLoaded = t.Lib.nTexNodes > 0;
  if (!t.bLoaded) FreeTexLib(t);
}

void LLVLCrewInit(const VLCrewInitParm_t* p) {
  g_crew.Parm = *p;
  if (LoadSkel(g_crew.Crew, VLCREW_SKELETON)) LoadModel(g_crew.Crew, VLCREW_MODEL);
  // The order matters: row 0 is the shown driver for the created-driver tests, and row k takes its
  // skeleton from VictoryLaneSkeleton(2 + k).
  struct {
    Figure* f;
    u32 model, head;
  } rows[3] = {{&g_crew.Driver, p->uDriverModel, p->uDriverHead},
               {&g_crew.Rival, p->uRivalModel, p->uRivalHead},
               {&g_crew.Other, p->uOtherModel, p->uOtherHead}};
  // The created driver's face and suit are in the texture file.
  const bool created = p->bCreated != 0;
  // A set's skeleton is the id before its model, except the created driver's.
  for (u32 k = 0; k < 3; ++k) {
    const u32 skel = k == 0 && created ? VL_CAD_SKELETON : VictoryLaneSkeleton(2 + k);
    if (LoadSkel(*rows[k].f, skel ? skel : rows[k].model - 1)) LoadModel(*rows[k].f, rows[k].model);
    // The head is loaded even when the skeleton or model failed, and a missing one does not stop
    // the rest of the loading.
    LoadTexLib(rows[k].f->Head, k == 0 && created ? g_crew.pTexFile : AnimIntf_Resource, rows[k].head);
  }
  // The crew and the shown driver wear the winning team's uniform; the rival
  // and the other driver their own.
  g_crew.uRecoloured = 0;
  // The created driver's suit arrives already painted, so it skips the palette recolouring and
  // adds nothing to uRecoloured.
  if (created)
    LoadCreatedUniform(g_crew.CrewUniform, p->uCrewUniform);
  else
    LoadUniform(g_crew.CrewUniform, p->uCrewUniform, 0, p->CrewColors);
  LoadUniform(g_crew.RivalUniform, p->uRivalUniform, 1, p->RivalColors);
  LoadUniform(g_crew.OtherUniform, p->uOtherUniform, 2, p->OtherColors);
  // The uniforms have to be loaded by now, since the material lists resolve their textures here.
  // The crew and the shown driver both draw on CrewUniform.
  BuildMaterials(g_crew.Crew, g_crew.CrewUniform, "VLpitcrewCREW");
  BuildMaterials(g_crew.Driver, g_crew.CrewUniform, "VLpitcrewCREW");
  BuildMaterials(g_crew.Rival, g_crew.RivalUniform, "VLpitcrewRIVAL");
  BuildMaterials(g_crew.Other, g_crew.OtherUniform, "VLpitcrewOTHERDRIVER");
  // The crew's heads by type from the texture file.
  for (u32 t = 0; t < 12; ++t)
    if (const u32 id = VLCrewHeadTexture(t)) LoadTexLib(g_crew.aTypeHeads[t], g_crew.pTexFile, id);
}

void LLVLCrewShutdown() {
  // Figures go before the uniforms because their material lists refer to textures in those
  // libraries.
  for (Figure* f : {&g_crew.Crew, &g_crew.Driver, &g_crew.Rival, &g_crew.Other}) FreeFigure(*f);
  for (TexLib* t : {&g_crew.CrewUniform, &g_crew.RivalUniform, &g_crew.OtherUniform}) FreeTexLib(*t);
  for (TexLib& t : g_crew.aTypeHeads) FreeTexLib(t);
}

// Rows 0, 10 and 11 of _VL_CrewParms are fixed as the driver, the rival and the other driver, so
// reordering the table would hand out the wrong figures. Any other tag gets the shared crew
// figure.
Figure* FigureOf(u32 tag) {
  if (tag == _VL_CrewParms[0].uTag) return &g_crew.Driver;
  if (tag == _VL_CrewParms[10].uTag) return &g_crew.Rival;
  if (tag == _VL_CrewParms[11].uTag) return &g_crew.Other;
  return &g_crew.Crew;
}

// The object's new function: the parameter is the record's index.
void CrewAdd(ObjHdr_t* obj, void* parms) {
  auto* o = reinterpret_cast<VLCrewObj_t*>(obj);
  // No parameter means record 0, and an index past the table also takes record 0's values on the
  // next line.
  const u32 i = parms ? *static_cast<const u32*>(parms) : 0;
  const VLCrewParm_t& rec = _VL_CrewParms[i < VLCREW_NUM ? i : 0];
  Figure* f = FigureOf(rec.uTag);
  // A figure that failed to load passes null for its missing pieces, so the object exists without
  // them.
  const LLMotObjParm_t parm = {0, VLCREW_SKEL_SCALE, f->pSkel, f->bModel ? &f->Model : nullptr,
                               f->bMatList ? &f->MatList : nullptr, 1};
  LLMotObjAdd(&o->Mot.Def, &parm);
  LLMotObjResetState(&o->Mot.Def.NodeStates);
  LLMotGeomState_t* nodes = &o->Mot.Def.NodeStates;
  // Just the driver's record wears the created looks; the other characters keep the table's body
  // and hat.
  const VLCreatedLooks_t* looks = i == 0 && g_crew.Parm.bCreated ? &g_crew.Parm.Created : nullptr;
  if (looks) {
    // The created driver as the player made him.
    LLMotObjSetNodeState(nodes, 0, looks->uBody);
    LLMotObjSetNodeState(nodes, 1, looks->uHat);
    LLMotObjSetNodeState(nodes, 2, looks->uHead);
    LLMotObjSetNodeState(nodes, 3, looks->uHead);
    LLMotObjSetNodeState(nodes, 4, looks->uShades);
  } else {
    LLMotObjSetNodeState(nodes, 0, _VLCrewBodyTypes[rec.uBody < 3 ? rec.uBody : 0]);
    LLMotObjSetNodeState(nodes, 1, _VLCrewHatTypes[rec.uHat < 4 ? rec.uHat : 0]);
  }
  // Nodes 5, 8 and 9 are the hat and hand items VLProcessCrewOpcodes switches, so a new object
  // starts with their variant 0.
  for (u32 n = 5; n <= 9; ++n) LLMotObjSetNodeState(nodes, n, 0);
  o->Mot.Def.Pos = rec.Pos;
  o->Mot.Hdr.Pos = rec.Pos;
  CharAnimInitVars(&o->Mot.Char, 0);
  // With no flags and no sequence player the object is neither animated nor drawn until it is
  // given a player and begun.
  o->Mot.uObjFlags = 0;
  o->Mot.iSeqPlayer = -1;
  o->uTag = rec.uTag;
  o->uType = rec.uType;
  if (o->Mot.Def.pShadow) {
    LLMotObjSetNodeState(&o->Mot.Def.pShadow->NodeStates, 10, 0);
    DMSdwRegisterObject(&o->Mot);
  }
}

void CrewDel(ObjHdr_t* obj) {
  auto* o = reinterpret_cast<VLCrewObj_t*>(obj);
  DMSdwUnRegisterObject(&o->Mot);
  LLMotObjDel(&o->Mot.Def);
}

// The 2 in _VLCrew_StateDef is this array's length; change them together.
const AnimStSelectFuncT kCrewSel[2] = {AnmsScriptStateSel, _CharAnimStdStateSel};
const AnimStObjectTypeStateDef_t _VLCrew_StateDef = {2, kCrewSel};
}  // namespace

u8 VLCrewOwnsType() { return g_crew.bOwner; }

u8 VLCrewAddObjType(ObjListHdr_t* list, const VLCrewInitParm_t* parm) {
  // The pit crew registers the same type: one owner at a time.
  if (ObjTypeInUse(VLCREW_OBJTYPE)) {
    GSLog("victory lane: object type %u is taken, the crew is not registered", unsigned(VLCREW_OBJTYPE));
    return 0;
  }
  if (ObjNewType_(VLCREW_OBJTYPE, sizeof(VLCrewObj_t), VLCREW_NUM, CrewAdd, CrewDel) != 0) return 0;
  g_crew.bOwner = true;
  g_crew.pList = list;
  if (list) {
    ObjSetListObjFunc(list, VLCREW_OBJTYPE, 0, VLCrewBegin);
    ObjSetListObjFunc(list, VLCREW_OBJTYPE, 1, VLCrewEnd);
    ObjSetListObjFunc(list, VLCREW_OBJTYPE, 2, VLCrewProcess);
    ObjSetListObjFunc(list, VLCREW_OBJTYPE, 3, VLCrewDraw);
  }
  // Opened before LLVLCrewInit, which reads the crew's heads and the created driver's face and
  // suit from it.
  g_crew.pTexFile = ResOpenDevice("chartex.dat", 44);
  if (parm) LLVLCrewInit(parm);
  AnimStSetUpObjectType(0, &_VLCrew_StateDef);
  return 1;
}

void VLCrewDelObjType() {
  if (!g_crew.bOwner) return;
  // The libraries loaded from the texture file are released before it is closed, because
  // VLFreeTexLib still uses the file. The final reset also gives up ownership.
  LLVLCrewShutdown();
  if (g_crew.pTexFile) ResClose(g_crew.pTexFile);
  g_crew.pTexFile = nullptr;
  ObjDelType(VLCREW_OBJTYPE);
  g_crew = CrewLoad{};
}

// ---- object functions -------------------------------------------------------------------------
void VLProcessCrewOpcodes(VLCrewObj_t* o) {
  Character_t& c = o->Mot.Char;
  LLMotGeomState_t* s = &o->Mot.Def.NodeStates;
  if (c.EventBits & 0x10) LLMotObjSetNodeState(s, 8, VLCrewHandItemVariant(c.Args[0][0]));
  if (c.EventBits & 0x20) LLMotObjSetNodeState(s, 9, VLCrewHandItemVariant(c.Args[1][0]));
  if (c.EventBits & 0x40) LLMotObjSetNodeState(s, 5, VLCrewHatVariant(c.Args[2][0]));
  // Events 0x2 and 0x4 hide and show through flag 0x2. If both arrive in one frame, showing wins
  // because it is applied last.
  if (c.EventBits & 0x2) o->Mot.uObjFlags &= ~0x2u;
  if (c.EventBits & 0x4) o->Mot.uObjFlags |= 0x2u;
  // 0x76 is the sum of the six-event group's handled bits 0x2, 0x4, 0x10, 0x20 and 0x40; the end
  // event 0x1 is left to VLCrewProcess.
  c.EventBits &= ~0x76u;
}

void VLMotBegin(MotObj_t* m) {
  CharAnimStartState(&m->Char, 0);
  // Flag 0x1 lets the object animate and 0x2 lets it draw. A negative player means the object is
  // not in this segment's sequence, so both are cleared.
  if (m->iSeqPlayer >= 0)
    m->uObjFlags |= 0x3u;
  else
    m->uObjFlags &= ~0x3u;
}

void VLMotEnd(MotObj_t* m) {
  // Dropping pending events keeps an end event of this segment from ending the next one at once.
  m->Char.EventBits = 0;
  m->uObjFlags &= ~0x3u;
  for (u32 ch = 0; ch < 2; ++ch) AnimChanStopAnim(&m->Char.AnimHdr, m->Char.Channels, ch);
}

bool VLMotAnimate(MotObj_t* m, s32 ticks) {
  if (!(m->uObjFlags & 0x1)) return false;
  // With no frame list the last pose stays, yet the result is still true, so the caller goes on to
  // handle events.
  if (AnimMotFrameList_t* l = CharAnimProcess(&m->Char, f32(ticks))) LLMotAnimCompositeFrame(&m->Def, l);
  return true;
}

s32 VLCrewBegin(ObjHdr_t* obj, s32) {
  VLMotBegin(&reinterpret_cast<VLCrewObj_t*>(obj)->Mot);
  return 0;
}

s32 VLCrewEnd(ObjHdr_t* obj, s32) {
  VLMotEnd(&reinterpret_cast<VLCrewObj_t*>(obj)->Mot);
  return 0;
}

s32 VLCrewProcess(ObjHdr_t* obj, s32 ticks) {
  auto* o = reinterpret_cast<VLCrewObj_t*>(obj);
  if (!VLMotAnimate(&o->Mot, ticks)) return 0;
  // Clearing flag 0x1 stops the animation but leaves 0x2, so the character stays on view in its
  // last pose. Several characters may finish, but just the one with player 0 marks the sequence
  // done.
  if (o->Mot.Char.EventBits & 0x1) {
    o->Mot.Char.EventBits &= ~0x1u;
    o->Mot.uObjFlags &= ~0x1u;
    if (o->Mot.iSeqPlayer == 0) VLAnimSetScriptDone();
  }
  VLProcessCrewOpcodes(o);
  return 0;
}

namespace {
// Has to name the same three table rows as FigureOf, as it decides whether the head comes from the
// figure or from the crew's heads by type.
bool IsDriverTag(u32 tag) {
  return tag == _VL_CrewParms[0].uTag || tag == _VL_CrewParms[10].uTag || tag == _VL_CrewParms[11].uTag;
}

// The member's face and hair (and shades and visor when its head has them)
// from its own head library: the crew share one material list, so each
// member dresses it as it draws.
void BindHead(const VLCrewObj_t* o) {
  Figure* f = FigureOf(o->uTag);
  if (!f->bMatList) return;
  const bool driver = IsDriverTag(o->uTag);
  const TexLib* head = driver ? &f->Head : o->uType < 12 ? &g_crew.aTypeHeads[o->uType] : nullptr;
  if (!head || !head->bLoaded) return;
  static const char* const kCrew[kHeadMats] = {"FACE", "HAIR", "SHADES", "VISOR"};
  static const char* const kDriver[kHeadMats] = {"DRIVERFACE", "DRIVERHAIR", "SHADES", "VISOR"};
  for (u32 k = 0; k < kHeadMats; ++k) {
    if (f->aHeadMat[k] < 0) continue;
    // Driver heads name their face and hair textures differently from crew heads, while shades and
    // visor share one name. A texture the head lacks is skipped.
    const TMTexNode_t* node = TMTexLibGetTexNode(const_cast<TMTexLib_t*>(&head->Lib), (driver ? kDriver : kCrew)[k]);
    TMTexture_t* tex = TMTexLibGetTextureByTexNode(node);
    if (!tex) continue;
    // The bind acts on the selected material, so the selection comes first and is dropped after
    // the loop.
    TMMaterialListSelect(&f->MatList, f->aHeadMat[k]);
    TMMaterialStateBindTextureClut(0, tex, TMTexLibGetClutByTexNode(node, 0));
  }
  TMMaterialSelect(nullptr);
}
}  // namespace

// The pointer leads into g_crew and is good until LLVLCrewShutdown frees the uniform.
TMTexLib_t* LLVLCrewObjGetCrewHatTexInfo() { return g_crew.CrewUniform.bLoaded ? &g_crew.CrewUniform.Lib : nullptr; }

VLCrewLoadInfo_t VLCrewGetLoadInfo() {
  VLCrewLoadInfo_t i{};
  i.bCrewUniform = g_crew.CrewUniform.bLoaded, i.bRivalUniform = g_crew.RivalUniform.bLoaded;
  i.bOtherUniform = g_crew.OtherUniform.bLoaded;
  i.uRecoloured = g_crew.uRecoloured;
  // At most 9 of the 12 can count, since types 8 to 10 have no head id.
  for (const TexLib& t : g_crew.aTypeHeads) i.uTypeHeads += t.bLoaded ? 1 : 0;
  i.bDriverHead = g_crew.Driver.Head.bLoaded, i.bRivalHead = g_crew.Rival.Head.bLoaded;
  i.bOtherHead = g_crew.Other.Head.bLoaded;
  i.bCrewMaterials = g_crew.Crew.bMatList;
  return i;
}

const TMTexture_t* VLCrewBoundTexture(const VLCrewObj_t* o, u32 which) {
  if (!o || which >= kHeadMats) return nullptr;
  // Dresses the shared material list for this member first, so asking has the same side effect as
  // drawing and the answer is this member's own texture.
  BindHead(o);
  Figure* f = FigureOf(o->uTag);
  const s32 m = f->aHeadMat[which];
  if (!f->bMatList || m < 0 || u32(m) >= f->MatList.nMaterials || !f->MatList.ppMaterials[m]) return nullptr;
  const TMMaterial_t* mat = f->MatList.ppMaterials[m];
  return mat->iNumTexStates > 0 ? mat->TexState[0].pTexture : nullptr;
}

s32 VLCrewDraw(ObjHdr_t* obj, s32) {
  auto* o = reinterpret_cast<VLCrewObj_t*>(obj);
  // Either 0x2 or 0x8 is enough to draw. The hide event and VLMotEnd clear 0x2 but not 0x8.
  if (!(o->Mot.uObjFlags & 0xA)) return 0;
  // Has to come right before the draw, because another member using the same material list may
  // have bound its own head since.
  BindHead(o);
  VLLightSetMotObjLightMode(0xFFFFFFFFu);
  LLMotObjDraw(&o->Mot.Def);
  return 0;
}
