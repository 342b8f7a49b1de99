// The pit crew and pit props: their resources from the character file (the
// crew's palettes tinted in the team's colours), the two object types and
// what each object does with the events its sequence raises.
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/char/char.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsound.h"
#include "game/flow/gsflow.h"
#include "game/race/input.h"
#include "game/race/pitmanager.h"
#include "game/render/animintf.h"
#include "game/render/anms.h"
#include "game/render/carobj.h"
#include "game/render/dmsdw.h"
#include "game/render/pitcrew_local.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/track.h"
#include "platform/gx.h"

// Loads the models of the pit crew, the pit props and the race girl, and gives the crew and props
// their behaviour. Adding an object type registers its begin, end, process and draw functions and
// then loads the resources its objects will point to, so types come before objects. Each process
// call advances an actor's animation and then consumes the event bits raised on its character,
// turning them into visibility, node states, sounds and changes to the car. Crew and props share
// the play record PAAnms: crew events move its state on, and the props react to it.
ObjListHdr_t* pPitActionList = nullptr;
u32 PitCrew_uTexResID = 786;

CrewParm_t _CrewParm[PIT_NUM_CREW] = {
    {PitTag("CJAK"), {}, 0, 1, 0}, {PitTag("CFRA"), {}, 0, 1, 0}, {PitTag("CBKA"), {}, 0, 1, 0},
    {PitTag("CFRT"), {}, 0, 1, 0}, {PitTag("CBKT"), {}, 0, 1, 0}, {PitTag("CGAS"), {}, 2, 2, 0},
    {PitTag("CCAT"), {}, 2, 2, 0},
};
PropParm_t _PropParm[PIT_NUM_PROPS] = {
    {PitTag("PGCT"), {}, 4, 1, 0, 0x10}, {PitTag("PBKA"), {}, 2, 1, 0, 0x10}, {PitTag("PFRA"), {}, 2, 1, 0, 0x10},
    {PitTag("PGC1"), {}, 1, 1, 0, 0x10}, {PitTag("PGC2"), {}, 1, 1, 0, 0x10}, {PitTag("PGST"), {}, 5, 1, 0, 0x10},
    {PitTag("PJAK"), {}, 0, 0, 0, 0x10}, {PitTag("LFTN"), {}, 3, 1, 0, 0x10}, {PitTag("LFTO"), {}, 3, 1, 0, 0x10},
    {PitTag("LRTN"), {}, 3, 1, 0, 0x10}, {PitTag("LRTO"), {}, 3, 1, 0, 0x10}, {PitTag("RFTN"), {}, 3, 1, 0, 0x10},
    {PitTag("RFTO"), {}, 3, 1, 0, 0x10}, {PitTag("RRTN"), {}, 3, 1, 0, 0x10}, {PitTag("RRTO"), {}, 3, 1, 0, 0x10},
    {PitTag("PCAR"), {}, 1, 1, 0, 0x04}, {PitTag("PWWR"), {}, 6, 1, 0, 0x10},
};
const u32 _PitCrewHeads[4] = {0, 1, 2, 3};
const u32 _PitCrewBodyShapes[3] = {0, 1, 2};
const u32 _LLPropSkelResources[2] = {246, 247};
const u32 _LLPropModelResources[7] = {252, 249, 248, 253, 250, 251, 254};
// Indexed by model: model 0 uses skeleton 0 (resource 246), the other six share skeleton 1
// (resource 247).
const u32 _LLPropModelSkel[7] = {0, 1, 1, 1, 1, 1, 1};

namespace {
constexpr u32 kCrewSkeleton = 240, kCrewModel = 243, kSponsorCrewModel = 245;
constexpr u32 kCrewTexture = 786, kSponsorCrewTexture = 781, kPropTexture = 255;
constexpr u32 kTireModel = 3, kJackModel = 0;

// select 'PYTC' into :u8 from 'SRAC' where 'DIRC' = :u32
constexpr char kSqlCarType[] = "\x91"" 'PYTC' \x97"" \x83"" \x96"" 'SRAC' \x94"" 'DIRC' = \x85""";
// select 'DIMT' into :i32 from 'SRAC' where 'DIRC' = :u32
constexpr char kSqlCarVariant[] = "\x91"" 'DIMT' \x97"" \x82"" \x96"" 'SRAC' \x94"" 'DIRC' = \x85""";

struct Loaded_t {
  ResFileT* pFile = nullptr;
  CharSkel_t* pSkel = nullptr;
  TMModel_T Model{};
  void* pTexRes = nullptr;
  // The id really loaded, which may be the fallback texture; the shutdown unloads by it.
  u32 uTexId = 0;
  TMTexLib_t TexLib{};
  TMMaterialList_t MatList{};
  bool bLoaded = false;
};
Loaded_t _LLPitCrew;

struct Props_t {
  ResFileT* pFile = nullptr;
  CharSkel_t* apSkel[2] = {};
  TMModel_T aModel[7]{};
  bool abModel[7] = {};
  void* pTexRes = nullptr;
  TMTexLib_t TexLib{};
  TMMaterialList_t aMatList[7]{};
  bool bLoaded = false;
} _LLProp;

// A resource of the character file, loaded; null (logged) when missing.
void* Load(ResFileT* f, u32 id, u32* size) {
  *size = f ? ResGetSize(f, id) : 0;
  // Size 0 covers both a null file and a resource the file lacks.
  if (!*size) {
    GSLog("pit crew: resource %u is missing", unsigned(id));
    return nullptr;
  }
  return ResLoad(f, id, 0);
}

CharSkel_t* LoadSkeleton(ResFileT* f, u32 id) {
  u32 size = 0;
  auto* s = static_cast<CharSkel_t*>(Load(f, id, &size));
  if (s && CharRelocateSkeleton(s, size) != 0) {
    GSLog("pit crew: skeleton %u refused", unsigned(id));
    // A refused skeleton is released here, so callers see either a relocated skeleton or null.
    ResUnLoad(f, id);
    return nullptr;
  }
  return s;
}

bool LoadModel(ResFileT* f, u32 id, TMModel_T* m, const CharSkel_t* skel) {
  u32 size = 0;
  auto* h = static_cast<TMHeader_t*>(Load(f, id, &size));
  if (!h || size < sizeof(TMHeader_t)) return false;
  TMModelReset(m);
  TMModelResRelocate(h, size);
  TMModelBindModelRes(m, h);
  TMModelAllocChannels(m);
  // A null skeleton skips the remapping; the race girl's loader uses this to scale her bones first
  // and remap afterwards.
  if (skel) TMModelRemapClusters(m, skel);
  return true;
}

PitObj_t* Pit(ObjHdr_t* o) { return reinterpret_cast<PitObj_t*>(o); }

// The actor is ignored: all crew and props run on the one shared play record.
AnmsPlayInfo_t* PlayOf(const PitObj_t*) { return &PAAnms; }

// Converts ticks of 1/60 s to seconds and applies the playback speed: 2 ticks at speed 1.5 give
// 0.05.
f32 DeltaTicks(const PitObj_t* o, s32 ticks) { return f32(ticks) / 60.0f * PlayOf(o)->Speed; }

// The crew member's place for its sounds: the root translation turned by the
// local matrix's rotation (unscaled) and moved to the stall by its
// translation; without the translation the sounds would play near the
// track's origin, hundreds of feet from the stall.
Vec3_t CrewSoundPos(const PitObj_t* o) {
  const Vec3_t r = o->Mot.Def.Frame.RootTrans;
  const f32* m = o->Mot.Def.LocalMat.m;
  return {m[0] * r.vx + m[1] * r.vy + m[2] * r.vz + m[3], m[4] * r.vx + m[5] * r.vy + m[6] * r.vz + m[7],
          m[8] * r.vx + m[9] * r.vy + m[10] * r.vz + m[11]};
}

// The prop's world position: local matrix x (root translation x scale).
Vec3_t PropWorldPos(const PitObj_t* o) {
  const f32 s = o->Mot.Def.Scale;
  const Vec3_t r = {o->Mot.Def.Frame.RootTrans.vx * s, o->Mot.Def.Frame.RootTrans.vy * s,
                    o->Mot.Def.Frame.RootTrans.vz * s};
  const f32* m = o->Mot.Def.LocalMat.m;
  return {m[0] * r.vx + m[1] * r.vy + m[2] * r.vz + m[3], m[4] * r.vx + m[5] * r.vy + m[6] * r.vz + m[7],
          m[8] * r.vx + m[9] * r.vy + m[10] * r.vz + m[11]};
}

// Tests an event bit and clears it, so an event acts once. In a combined condition this call
// belongs first; behind a failing test the bit would stay set and fire in a later frame.
bool Take(Character_t* c, u32 bit) {
  if (!(c->EventBits & bit)) return false;
  c->EventBits &= ~bit;
  return true;
}

bool InsidePits(const Car_t* car) { return car && TrackPitRowHasInsidePits(u32(car->iPitRow)); }

// A sequence player of -1, the value the add functions store, means the actor has no part in the
// sequence: it is hidden and not animated.
void CommonBegin(PitObj_t* o) {
  if (o->Mot.iSeqPlayer >= 0) {
    o->Mot.uObjFlags |= PITOBJ_ANIMATING | PITOBJ_SHOWN;
    CharAnimStartState(&o->Mot.Char, 0);
  } else {
    o->Mot.uObjFlags &= ~(PITOBJ_ANIMATING | PITOBJ_SHOWN);
  }
}

// The pit team's colours; the state selectors of the three animation object types.
const AnimStSelectFuncT kCrewSel[2] = {AnmsScriptStateSel, _CharAnimStdStateSel};
const AnimStSelectFuncT kScriptSel[1] = {AnmsScriptStateSel};
// The number is the length of the selector array beside it and has to change with it.
const AnimStObjectTypeStateDef_t _PitCrew_StateDef = {2, kCrewSel};
const AnimStObjectTypeStateDef_t _TwoJointProp_StateDef = {1, kScriptSel};
const AnimStObjectTypeStateDef_t _OneJoint_StateDef = {1, kScriptSel};

// A type that is already registered belongs to someone else (the victory
// lane shares 6 and 7): refused, logged.
bool TypeFree(u32 type) {
  if (ObjTypeInUse(type)) {
    GSLog("pit crew: object type %u is already registered; not taken", unsigned(type));
    return false;
  }
  return true;
}
// Set only after this code has registered the type itself. The delete functions return without it,
// so a type refused by TypeFree is not deleted under its real owner.
u8 _bCrewType = 0, _bPropType = 0;
}  // namespace

// ---- textures and colours ---------------------------------------------------------------
u32 _PitCrewTextureFor(bool haveType, u8 type, bool haveVariant, s32 variant) {
  // An unknown car type counts as type 3, which wears the default texture.
  if (!haveType) type = 3;
  if (type == 3 || type == 4) return kCrewTexture;
  if (!haveVariant || variant < 0) return kCrewTexture;
  // Variant textures follow the default one in steps of five: variant 2 gives 786 + 10 = 796.
  return kCrewTexture + 5u * u32(variant);
}

u32 _PitCrewGetTextureID() {
  const Car_t* car = CarGetPlayerCar(0);
  const u32 id = car && car->pInfo ? u32(car->pInfo->iCarId) : 0xFFFFFFFFu;
  u8 type = 3;
  const bool haveType = QDbCompilePerformOp(nullptr, kSqlCarType, &type, id) == QDB_ERROR_NONE;
  s32 v = -1;
  // Types 3 and 4 ignore the variant, so the second query is skipped for them.
  const bool haveVariant =
      (haveType && type != 3 && type != 4) && QDbCompilePerformOp(nullptr, kSqlCarVariant, &v, id) == QDB_ERROR_NONE;
  return _PitCrewTextureFor(haveType, type, haveVariant, v);
}

// Multiplies one RGB5A3 palette entry by a colour whose components run to 255. White, 0xFFFF,
// tinted by 128 in all three channels: 31 expands to 248, 248 * 128 / 255 is cut to 124, and 124
// >> 3 is 15, giving 0xBDEF.
u16 _LLPitCrewTint(u16 v, const Vec4_t& c) {
  u32 r, g, b, a;
  // The top bit selects the layout: set means opaque with five bits per channel, clear means three
  // bits of alpha and four per channel.
  if (v & 0x8000) {
    r = ((v >> 10) & 31) << 3;
    g = ((v >> 5) & 31) << 3;
    b = (v & 31) << 3;
    a = 255;
  } else {
    r = ((v >> 8) & 15) << 4;
    g = ((v >> 4) & 15) << 4;
    b = (v & 15) << 4;
    a = ((v >> 12) & 7) << 5;
  }
  auto tint = [](u32 ch, f32 comp) {
    f32 x = f32(ch) * (comp / 255.0f);
    // The limits keep the channel within eight bits and keep a negative float away from the
    // unsigned conversion, which would be undefined.
    if (x > 255.0f) x = 255.0f;
    if (x < 0.0f) x = 0.0f;
    return u32(x);
  };
  r = tint(r, c.vx);
  g = tint(g, c.vy);
  b = tint(b, c.vz);
  // Full alpha, 7, expands to 224 and is therefore written in the opaque layout. Alpha 6 expands
  // to 192 and keeps its three bits.
  if (a < 224) return u16(((a >> 5) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
  return u16(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

void _LLPitCrewSetTeamColor(u8* pal, u32 entries, u32 first, u32 count, const Vec4_t& c) {
  if (!pal) return;
  // The range is clipped to the palette, so a short palette is not written past its end.
  for (u32 i = first; i < first + count && i < entries; ++i) {
    // Entries are stored high byte first; building them from bytes gives the same value on a host
    // of either byte order.
    const u16 v = u16(pal[i * 2] << 8 | pal[i * 2 + 1]);
    const u16 t = _LLPitCrewTint(v, c);
    pal[i * 2] = u8(t >> 8);
    pal[i * 2 + 1] = u8(t);
  }
}

void _LLPitCrewRecolourTexture(void* texRes, u32 size, const MotObjColorInfo_t& colours) {
  auto* h = static_cast<TexMatTypeHdr_t*>(texRes);
  if (!h || size < sizeof(TexMatTypeHdr_t)) return;
  // The palettes are reached through the header, so it is relocated before any of them is looked
  // up.
  TexMipmapRelocate(h, size);
  if (!(h->Flags & 1)) return;
  const u32 n = TexGetNumPalettes(h);
  for (u32 k = 0; k < 4 && k < n; ++k) {
    TexPaletteChunk_t* p = TexGetPaletteByIndex(h, k);
    if (!p || !p->pData) continue;
    // Two bytes per entry.
    const u32 entries = p->DataSize / 2;
    if (entries < 64) continue;  // no halves to tint
    // Entries 32 to 63 take ColorA and 0 to 31 take ColorB; entries from 64 on keep their colours.
    // At most the first four palettes are tinted.
    _LLPitCrewSetTeamColor(p->pData.get(), entries, 32, 32, colours.ColorA);
    _LLPitCrewSetTeamColor(p->pData.get(), entries, 0, 32, colours.ColorB);
  }
}

// ---- wheels ------------------------------------------------------------------------------
namespace {
// LF, RF, LR, RR.
s32 WheelOf(u32 tag) {
  // The upper two characters of the tag name the wheel, so LFTN and LFTO both give 0.
  const u32 w = tag >> 16;
  if (w == (PitTag("LFTN") >> 16)) return 0;
  if (w == (PitTag("RFTN") >> 16)) return 1;
  if (w == (PitTag("LRTN") >> 16)) return 2;
  if (w == (PitTag("RRTN") >> 16)) return 3;
  return -1;
}
// The third character must be T as well, which keeps other props whose tags might begin like a
// wheel from counting as tires.
bool IsTire(u32 tag) { return ((tag >> 8) & 0xFF) == 'T' && WheelOf(tag) >= 0; }
}  // namespace

bool _PitPropIsNewTire(u32 tag) { return IsTire(tag) && (tag & 0xFF) == 'N'; }
bool _PitPropIsOldTire(u32 tag) { return IsTire(tag) && (tag & 0xFF) == 'O'; }

s32 _PitPropWheelZone(u32 tag, bool inside) {
  const s32 w = IsTire(tag) ? WheelOf(tag) : -1;
  if (w < 0) return -1;
  // Left and right swap when the pits are not on the inside: LFTN maps to zone 11 inside, but to
  // zone 12 outside.
  static constexpr s32 kInside[4] = {11, 12, 13, 14}, kOutside[4] = {12, 11, 14, 13};
  return inside ? kInside[w] : kOutside[w];
}

s32 _PitPropTireStateIndex(u32 tag, bool inside) {
  const s32 w = IsTire(tag) ? WheelOf(tag) : -1;
  if (w < 0) return -1;
  // The same left-right swap as for the zones, here on indices from 0: LF becomes 1 outside.
  static constexpr s32 kOutside[4] = {1, 0, 3, 2};
  return inside ? w : kOutside[w];
}

// Not mirrored, unlike the zone and the state index: LFTO is bit 0 on either side of the track.
s32 _PitPropDamageBit(u32 tag) { return IsTire(tag) ? WheelOf(tag) : -1; }

// Event arguments 2 to 6 map to variants 1 to 5, so 4 gives 3. Everything else gives variant 0,
// including the 7 and 8 that the eye table below uses.
u8 _PitCrewItemVariant(u32 a) { return a >= 2 && a <= 6 ? u8(a - 1) : 0; }
u8 _PitCrewEyeVariant(u32 a) { return a == 7 ? 1 : a == 8 ? 2 : 0; }

// ---- loading -----------------------------------------------------------------------------
u8 LLPitCrewIsLoaded() { return _LLPitCrew.bLoaded ? 1 : 0; }
u8 LLPropIsLoaded() { return _LLProp.bLoaded ? 1 : 0; }

u32 LLPitCrewInit(const MotObjColorInfo_t* colours) {
  // A second call keeps the crew already loaded; new colours take effect only after a shutdown.
  if (_LLPitCrew.bLoaded) return 1;
  Loaded_t& l = _LLPitCrew;
  l.pFile = AnimIntf_Resource;
  l.pSkel = LoadSkeleton(l.pFile, kCrewSkeleton);
  const bool sponsor = PitManagerIsPitCrewPellow() != 0;
  if (!l.pSkel || !LoadModel(l.pFile, sponsor ? kSponsorCrewModel : kCrewModel, &l.Model, l.pSkel)) {
    GSLog("pit crew: the crew cannot be loaded");
    // The shutdown returns at once while the flag is clear, so it is raised just for that call,
    // which resets the whole record.
    l.bLoaded = true;  // what was loaded is freed by the shutdown
    LLPitCrewShutdown();
    return 0;
  }
  u32 tex = sponsor ? kSponsorCrewTexture : PitCrew_uTexResID;
  if (!l.pFile || ResGetSize(l.pFile, tex) == 0) {
    if (tex != kCrewTexture) GSLog("pit crew: texture %u is missing; the crew wears %u", unsigned(tex), kCrewTexture);
    // The fallback replaces the sponsor's texture as well as a missing variant. From here on tex
    // is the id to load and later to unload.
    tex = kCrewTexture;
  }
  u32 size = 0;
  l.pTexRes = Load(l.pFile, tex, &size);
  l.uTexId = tex;
  // Only the default texture is tinted; variants and the sponsor's keep their own colours. The
  // palettes are changed in the resource before the texture library is built from it.
  if (l.pTexRes && tex == kCrewTexture && colours) _LLPitCrewRecolourTexture(l.pTexRes, size, *colours);
  if (l.pTexRes) TMTexLibLoad(&l.TexLib, l.pTexRes, size);
  // The library is registered just for the time the material definitions are made, and taken out
  // again right after.
  TMTexLibRegister("pitcrew", &l.TexLib);
  TMMaterialListAllocDefs(&l.MatList, l.Model.pMatDefList);
  TMTexLibUnregister(&l.TexLib);
  l.bLoaded = true;
  return 1;
}

void LLPitCrewShutdown() {
  Loaded_t& l = _LLPitCrew;
  if (!l.bLoaded) return;
  TMTexLibUnload(&l.TexLib);
  TMMaterialListFree(&l.MatList);
  if (l.pTexRes) ResUnLoad(l.pFile, l.uTexId);
  // A bound model shows in pInfo; after a failed load it may be null, and then there are no
  // channels or model resource to release.
  if (l.Model.pInfo) {
    TMModelFreeChannels(&l.Model);
    ResUnLoad(l.pFile, PitManagerIsPitCrewPellow() ? kSponsorCrewModel : kCrewModel);
  }
  if (l.pSkel) ResUnLoad(l.pFile, kCrewSkeleton);
  // Clears the pointers together with the flag, so the next init starts afresh.
  l = Loaded_t{};
}

u32 LLPropInit() {
  Props_t& l = _LLProp;
  if (l.bLoaded) return 1;
  l.pFile = AnimIntf_Resource;
  // Skeletons come first because the models remap their clusters to them.
  for (u32 k = 0; k < 2; ++k) l.apSkel[k] = LoadSkeleton(l.pFile, _LLPropSkelResources[k]);
  // A missing model leaves its flag clear and the rest still load. Unlike the crew's init, this
  // one returns 1 even then.
  for (u32 m = 0; m < 7; ++m)
    l.abModel[m] = LoadModel(l.pFile, _LLPropModelResources[m], &l.aModel[m], l.apSkel[_LLPropModelSkel[m]]);
  u32 size = 0;
  l.pTexRes = Load(l.pFile, kPropTexture, &size);
  if (l.pTexRes) TMTexLibLoad(&l.TexLib, l.pTexRes, size);
  TMTexLibRegister("pitprops", &l.TexLib);
  // The cars' universal library is registered beside the props' own, so prop materials can use
  // textures from both. Both are withdrawn after the last list is made.
  LLCarObjRegisterUniversalTexLib();
  for (u32 m = 0; m < 7; ++m)
    if (l.abModel[m]) TMMaterialListAllocDefs(&l.aMatList[m], l.aModel[m].pMatDefList);
  LLCarObjUnregisterUniversalTexLib();
  TMTexLibUnregister(&l.TexLib);
  l.bLoaded = true;
  return 1;
}

void LLPropShutdown() {
  Props_t& l = _LLProp;
  if (!l.bLoaded) return;
  TMTexLibUnload(&l.TexLib);
  if (l.pTexRes) ResUnLoad(l.pFile, kPropTexture);
  for (u32 m = 0; m < 7; ++m) {
    TMMaterialListFree(&l.aMatList[m]);
    // Only models that loaded have channels and a resource to give back.
    if (l.abModel[m]) {
      TMModelFreeChannels(&l.aModel[m]);
      ResUnLoad(l.pFile, _LLPropModelResources[m]);
    }
  }
  for (u32 k = 0; k < 2; ++k)
    if (l.apSkel[k]) ResUnLoad(l.pFile, _LLPropSkelResources[k]);
  l = Props_t{};
}

// ---- objects -----------------------------------------------------------------------------
namespace {
void CreateCommon(PitObj_t* o, CharSkel_t* skel, TMModel_T* model, TMMaterialList_t* list, u32 motFlags) {
  const LLMotObjParm_t p = {motFlags, PIT_ROOT_SCALE, skel, model, list, 1};
  // Without a loaded model the object still exists but is not set up here; the process and draw
  // functions test pModel before using it.
  if (model && model->pInfo) LLMotObjAdd(&o->Mot.Def, &p);
}

void _PitCrewAddFunc(ObjHdr_t* obj, void* parm) {
  PitObj_t* o = Pit(obj);
  const CrewParm_t* c = static_cast<const CrewParm_t*>(parm);
  if (!c) return;
  CreateCommon(o, _LLPitCrew.pSkel, &_LLPitCrew.Model, &_LLPitCrew.MatList, 0);
  o->Mot.Def.Pos = c->Pos;
  obj->Pos = c->Pos;
  CharAnimInitVars(&o->Mot.Char, 0);
  LLMotGeomState_t& n = o->Mot.Def.NodeStates;
  // The reset comes before the choices, which it would otherwise undo. Node 0 is the body and node
  // 1 the head; nodes 5 to 9 start at variant 0, and events later change 5, 8 and 9.
  LLMotObjResetState(&n);
  // A body or head index out of range falls back to entry 0 of its table.
  LLMotObjSetNodeState(&n, 0, u8(_PitCrewBodyShapes[c->Body < 3 ? c->Body : 0]));
  LLMotObjSetNodeState(&n, 1, u8(_PitCrewHeads[c->Head < 4 ? c->Head : 0]));
  for (u32 k : {8u, 9u, 5u, 6u, 7u}) LLMotObjSetNodeState(&n, k, 0);
  if (o->Mot.Def.pShadow) {
    LLMotObjResetState(&o->Mot.Def.pShadow->NodeStates);
    LLMotObjSetNodeState(&o->Mot.Def.pShadow->NodeStates, 10, 0);
    DMSdwRegisterObject(&o->Mot);
  }
  o->Mot.uObjFlags = 0;
  // No part in a sequence yet; CommonBegin hides the actor as long as this stays negative.
  o->Mot.iSeqPlayer = -1;
  o->uTeam = c->Team;
  o->uTag = c->Tag;
}

void _PropAddFunc(ObjHdr_t* obj, void* parm) {
  PitObj_t* o = Pit(obj);
  const PropParm_t* p = static_cast<const PropParm_t*>(parm);
  if (!p) return;
  // An unknown model number becomes 1, so the tables below are indexed within their seven entries.
  const u32 m = p->Model < 7 ? p->Model : 1;
  const u32 s = _LLPropModelSkel[m];
  CreateCommon(o, _LLProp.apSkel[s], &_LLProp.aModel[m], &_LLProp.aMatList[m],
               m == kTireModel ? LLMOTOBJ_FLAG_ALPHATEST : 0);
  o->Mot.Def.Pos = p->Pos;
  obj->Pos = p->Pos;
  // The number selects the state definition that PropAddObjType sets up: 1 for the jack with its
  // own skeleton, 2 for the other props. The crew uses 0.
  CharAnimInitVars(&o->Mot.Char, m == kJackModel ? 1 : 2);
  if ((p->Flags & PITOBJ_SHADOW) && o->Mot.Def.pShadow) {
    LLMotObjResetState(&o->Mot.Def.NodeStates);
    LLMotObjResetState(&o->Mot.Def.pShadow->NodeStates);
    LLMotObjSetNodeState(&o->Mot.Def.pShadow->NodeStates, 1, 0);
    DMSdwRegisterObject(&o->Mot);
  }
  LLMotObjSetNodeState(&o->Mot.Def.NodeStates, 0, 0);
  // The flags from the table persist: beginning and ending a sequence change just the animating
  // and shown bits.
  o->Mot.uObjFlags = p->Flags;
  o->Mot.iSeqPlayer = -1;
  o->uTeam = p->Team;
  o->uTag = p->Tag;
}

void _PitObjDelFunc(ObjHdr_t* obj) { LLMotObjDel(&Pit(obj)->Mot.Def); }
}  // namespace

// Registered for the props too, as is _PitCrewEndAnim.
s32 _PitCrewBeginAnim(ObjHdr_t* obj, s32) {
  CommonBegin(Pit(obj));
  return 0;
}

s32 _PitCrewEndAnim(ObjHdr_t* obj, s32) {
  PitObj_t* o = Pit(obj);
  // Events not yet consumed are dropped, so they cannot fire in the next sequence.
  o->Mot.Char.EventBits = 0;
  o->Mot.uObjFlags &= ~(PITOBJ_ANIMATING | PITOBJ_SHOWN);
  AnimChanStopAnim(&o->Mot.Char.AnimHdr, o->Mot.Char.Channels, 0);
  AnimChanStopAnim(&o->Mot.Char.AnimHdr, o->Mot.Char.Channels, 1);
  return 0;
}

s32 _PitCrewProcessAnim(ObjHdr_t* obj, s32 ticks) {
  PitObj_t* o = Pit(obj);
  // A stopped actor also handles no events until a begin sets the flag again.
  if (!(o->Mot.uObjFlags & PITOBJ_ANIMATING)) return 0;
  AnmsPlayInfo_t* play = PlayOf(o);
  Character_t* c = &o->Mot.Char;
  // Advancing the character comes first: the events below and the root translation used for sound
  // positions belong to the new frame.
  const AnimMotFrameList_t* frames = CharAnimProcess(c, DeltaTicks(o, ticks));
  if (o->Mot.Def.pModel) LLMotAnimCompositeFrame(&o->Mot.Def, frames);
  // Only the crew member on sequence player 0 reports ready and stopped to the shared record;
  // otherwise each member would move the state on.
  const bool key = o->Mot.iSeqPlayer == 0;
  // The bit is consumed for every crew member, even one that is not the key. State 3 is not
  // overwritten by 4.
  if (Take(c, PITEV_READY) && key && play->State != 3) play->State = 4;
  if (Take(c, PITEV_STOP)) {
    o->Mot.uObjFlags &= ~PITOBJ_ANIMATING;
    if (key) {
      play->State = 6;
      play->Timer = 780;
    }
  }
  // Any crew member can raise this. It is handled after the stop, so when both arrive in one frame
  // state 5 replaces 6. In state 5 the props' update hides the new tires.
  if (Take(c, PITEV_RELEASED)) play->State = 5;
  if (Take(c, PITEV_NODE8)) LLMotObjSetNodeState(&o->Mot.Def.NodeStates, 8, _PitCrewItemVariant(c->Args[0][0]));
  if (Take(c, PITEV_NODE9)) LLMotObjSetNodeState(&o->Mot.Def.NodeStates, 9, _PitCrewItemVariant(c->Args[1][0]));
  if (Take(c, PITEV_NODE5)) LLMotObjSetNodeState(&o->Mot.Def.NodeStates, 5, _PitCrewEyeVariant(c->Args[2][0]));
  // Hide is handled before show, so an actor that gets both in one frame ends up shown.
  if (Take(c, PITEV_HIDE)) o->Mot.uObjFlags &= ~PITOBJ_SHOWN;
  if (Take(c, PITEV_SHOW)) o->Mot.uObjFlags |= PITOBJ_SHOWN;
  const Vec3_t at = CrewSoundPos(o);
  if (Take(c, PITEV_SHOT8)) NSndPitPlayOneShot(8, &at);
  if (Take(c, PITEV_SHOT9)) NSndPitPlayOneShot(9, &at);
  if (Take(c, PITEV_SHOT10)) NSndPitPlayOneShot(10, &at);
  if (Take(c, PITEV_LOOP2_ON)) NSndPitLoopStart(2, &at);
  if (Take(c, PITEV_LOOP2_OFF)) NSndPitLoopStop(2);
  return 0;
}

s32 _PropProcessAnim(ObjHdr_t* obj, s32 ticks) {
  PitObj_t* o = Pit(obj);
  AnmsPlayInfo_t* play = PlayOf(o);
  Character_t* c = &o->Mot.Char;
  Car_t* car = play->pCar;
  if (o->Mot.uObjFlags & PITOBJ_ANIMATING) {
    const AnimMotFrameList_t* frames = CharAnimProcess(c, DeltaTicks(o, ticks));
    if (o->Mot.Def.pModel) LLMotAnimCompositeFrame(&o->Mot.Def, frames);
    // The PCAR prop steers the real car's heading while it is animated. The car's current angles
    // are read from its physics matrix and only vy is replaced, so the other two stay as they are.
    if (o->uTag == PitTag("PCAR") && car && car->pInfo && car->pInfo->iCarType != 2 && car->ai.iMotionModel == 1 &&
        car->pPhysObj && o->Mot.Def.Frame.Src) {
      Orient3_t a;
      MatGetRotFromMatrixZYX(&a, &car->pPhysObj->mOrientation);
      // Widens a 16-bit angle to 24 bits: 0x4000 becomes 0x400000.
      a.vy = s32(o->Mot.Def.Frame.Src[0]) * 256;
      CARSetOrientation(car, &a);
    }
    const bool inside = InsidePits(car);
    if (Take(c, PITEV_STOP)) o->Mot.uObjFlags &= ~PITOBJ_ANIMATING;
    // Hiding a new tire hands the wheel over to the car: the prop disappears and the car's
    // matching zone is set to state 0. With the pits not inside, RFTN changes zone 11.
    if (Take(c, PITEV_HIDE)) {
      o->Mot.uObjFlags &= ~PITOBJ_SHOWN;
      if (car && _PitPropIsNewTire(o->uTag) && car->pBodyDamage)
        BDSetCarZoneState(car, _PitPropWheelZone(o->uTag, inside), 0);
    }
    // The reverse exchange: as the old tire appears in the crew's hands, the car's zone goes to
    // state 2. Both exchanges need a car with body damage data; without it just the prop changes.
    if (Take(c, PITEV_SHOW)) {
      o->Mot.uObjFlags |= PITOBJ_SHOWN;
      if (car && _PitPropIsOldTire(o->uTag) && car->pBodyDamage)
        BDSetCarZoneState(car, _PitPropWheelZone(o->uTag, inside), 2);
    }
    const Vec3_t at = PropWorldPos(o);
    if (Take(c, PITEV_LOOP0_ON)) NSndPitLoopStart(0, &at);
    if (Take(c, PITEV_LOOP0_OFF)) NSndPitLoopStop(0);
    if (Take(c, PITEV_LOOP1_ON)) NSndPitLoopStart(1, &at);
    if (Take(c, PITEV_LOOP1_OFF)) NSndPitLoopStop(1);
    static constexpr u32 kShots[4] = {PITEV_SHOT4, PITEV_SHOT5, PITEV_SHOT6, PITEV_SHOT7};
    // Event k plays sound 4 + k and starts rumble k, so the order of kShots matters: PITEV_SHOT6
    // is k = 2, sound 6.
    for (u32 k = 0; k < 4; ++k) {
      if (!Take(c, kShots[k])) continue;
      NSndPitPlayOneShot(s32(4 + k), &at);
      RumblePitRumbleStart(k);
      // The shadow is off from PITEV_SHOT6 until PITEV_SHOT7 brings it back.
      if (k == 2) o->Mot.uObjFlags |= PITOBJ_NOSHADOW;
      if (k == 3) o->Mot.uObjFlags &= ~PITOBJ_NOSHADOW;
    }
  }
  // Kept outside the animating branch so that new tires standing still are hidden too. Their
  // pending events are cleared, so a leftover hide cannot change the car's wheels later.
  if (play->State == 5 && _PitPropIsNewTire(o->uTag)) {
    o->Mot.uObjFlags &= ~(PITOBJ_ANIMATING | PITOBJ_SHOWN);
    c->EventBits = 0;
  }
  return 0;
}

bool _PitCrewShows(const PitObj_t* o) { return (o->Mot.uObjFlags & (PITOBJ_SHOWN | PITOBJ_WAITSHOWN)) != 0; }
// The never-drawn flag overrides both reasons to show a prop.
bool _PropShows(const PitObj_t* o) {
  return (o->Mot.uObjFlags & (PITOBJ_SHOWN | PITOBJ_WAITSHOWN)) && !(o->Mot.uObjFlags & PITOBJ_NEVERDRAWN);
}

s32 _PitCrewDraw(ObjHdr_t* obj, s32) {
  PitObj_t* o = Pit(obj);
  if (_PitCrewShows(o) && o->Mot.Def.pModel) LLMotObjDraw(&o->Mot.Def);
  return 0;
}

s32 _PropDraw(ObjHdr_t* obj, s32) {
  PitObj_t* o = Pit(obj);
  if (!_PropShows(o) || !o->Mot.Def.pModel) return 0;
  if (_PitPropIsOldTire(o->uTag)) {
    const Car_t* car = CarGetPlayerCar(0);
    // Each wheel has one bit: with flags 0b0100 the LRTO prop, bit 2, is drawn in state 1 and the
    // other old tires in state 0. Without a car or damage record all use state 0.
    const u8 bits = car && car->pDamage ? car->pDamage->uTireFlags : 0;
    LLMotObjSetNodeState(&o->Mot.Def.NodeStates, 0, u8((bits >> _PitPropDamageBit(o->uTag)) & 1));
  }
  LLMotObjDraw(&o->Mot.Def);
  return 0;
}

// ---- object types --------------------------------------------------------------------------
void PitCrewAddObjType(ObjListHdr_t* list, MotObjColorInfo_t* colours) {
  // Nothing is loaded or changed when the type is taken or cannot be created, and _bCrewType stays
  // clear.
  if (!TypeFree(PIT_OBJTYPE_CREW)) return;
  if (ObjNewType_(PIT_OBJTYPE_CREW, sizeof(PitObj_t), PIT_MAX_CREW_OBJS, _PitCrewAddFunc, _PitObjDelFunc) != 0) return;
  _bCrewType = 1;
  pPitActionList = list;
  if (list) {
    ObjSetListObjFunc(list, PIT_OBJTYPE_CREW, ANMS_FUNC_BEGIN, _PitCrewBeginAnim);
    ObjSetListObjFunc(list, PIT_OBJTYPE_CREW, ANMS_FUNC_END, _PitCrewEndAnim);
    ObjSetListObjFunc(list, PIT_OBJTYPE_CREW, ANMS_FUNC_PROCESS, _PitCrewProcessAnim);
    ObjSetListObjFunc(list, PIT_OBJTYPE_CREW, PIT_FUNC_DRAW, _PitCrewDraw);
  }
  // Must come before LLPitCrewInit, which reads this id to choose the texture.
  PitCrew_uTexResID = _PitCrewGetTextureID();
  LLPitCrewInit(colours);
  AnimStSetUpObjectType(0, &_PitCrew_StateDef);
}

void PitCrewDelObjType() {
  if (!_bCrewType) return;
  LLPitCrewShutdown();
  ObjDelType(PIT_OBJTYPE_CREW);
  _bCrewType = 0;
}

void PropAddObjType(ObjListHdr_t* list, MotObjColorInfo_t*) {
  if (!TypeFree(PIT_OBJTYPE_PROP)) return;
  if (ObjNewType_(PIT_OBJTYPE_PROP, sizeof(PitObj_t), PIT_MAX_PROP_OBJS, _PropAddFunc, _PitObjDelFunc) != 0) return;
  _bPropType = 1;
  pPitActionList = list;
  if (list) {
    ObjSetListObjFunc(list, PIT_OBJTYPE_PROP, ANMS_FUNC_BEGIN, _PitCrewBeginAnim);
    ObjSetListObjFunc(list, PIT_OBJTYPE_PROP, ANMS_FUNC_END, _PitCrewEndAnim);
    ObjSetListObjFunc(list, PIT_OBJTYPE_PROP, ANMS_FUNC_PROCESS, _PropProcessAnim);
    ObjSetListObjFunc(list, PIT_OBJTYPE_PROP, PIT_FUNC_DRAW, _PropDraw);
  }
  LLPropInit();
  // These numbers are the ones _PropAddFunc passes to CharAnimInitVars.
  AnimStSetUpObjectType(1, &_TwoJointProp_StateDef);
  AnimStSetUpObjectType(2, &_OneJoint_StateDef);
}

void PropDelObjType() {
  if (!_bPropType) return;
  LLPropShutdown();
  ObjDelType(PIT_OBJTYPE_PROP);
  _bPropType = 0;
}

// True only when both registrations succeeded here; one type alone is not enough.
u8 PitCrewOwnsObjTypes() { return _bCrewType && _bPropType ? 1 : 0; }

// ---- the race girl of the victory lane ------------------------------------------------------
namespace {
// A bone coordinate of 100 becomes 3.28.
constexpr f32 kRaceGirlSkelScale = 0.0328f;
struct RaceGirl_t {
  ResFileT* pFile = nullptr;
  // A copy of the ids, so the shutdown releases the same resources whatever happens to the
  // caller's record.
  LLRaceGirlInitParm_t Ids{};
  // Supplied by the caller; the shutdown forgets it without unloading it.
  CharSkel_t* pSkel = nullptr;
  TMModel_T Model{};
  void* pTexRes = nullptr;
  TMTexLib_t TexLib{};
  TMMaterialList_t MatList{};
  bool bLoaded = false;
} _LLRaceGirl;
}  // namespace

u32 LLRaceGirlInit(const LLRaceGirlInitParm_t* parm, CharSkel_t* skeleton) {
  RaceGirl_t& g = _LLRaceGirl;
  if (g.bLoaded) return 1;
  if (!parm) return 0;
  g.pFile = AnimIntf_Resource;
  g.Ids = *parm;
  g.pSkel = skeleton;
  // No skeleton is passed yet, because the bones still have to be scaled before the clusters are
  // remapped.
  if (!LoadModel(g.pFile, g.Ids.ModelId, &g.Model, nullptr)) {
    GSLog("race girl: model %u cannot be loaded", unsigned(g.Ids.ModelId));
    return 0;
  }
  // Her model's skeleton is in centimetres: to feet.
  if (TMSkeleton_t* s = g.Model.pSkeleton)
    for (u32 b = 0; b < s->NumBones && s->pBones; ++b) {
      Vec3_t& p = s->pBones.get()[b].Pos;
      p = {p.vx * kRaceGirlSkelScale, p.vy * kRaceGirlSkelScale, p.vz * kRaceGirlSkelScale};
    }
  if (g.pSkel) TMModelRemapClusters(&g.Model, g.pSkel);
  u32 size = 0;
  g.pTexRes = Load(g.pFile, g.Ids.TextureId, &size);
  if (g.pTexRes) TMTexLibLoad(&g.TexLib, g.pTexRes, size);
  TMTexLibRegister("racegirl", &g.TexLib);
  TMMaterialListAllocDefs(&g.MatList, g.Model.pMatDefList);
  TMTexLibUnregister(&g.TexLib);
  g.bLoaded = true;
  return 1;
}

void LLRaceGirlShutdown() {
  RaceGirl_t& g = _LLRaceGirl;
  if (!g.bLoaded) return;
  TMTexLibUnload(&g.TexLib);
  TMMaterialListFree(&g.MatList);
  if (g.pTexRes) ResUnLoad(g.pFile, g.Ids.TextureId);
  TMModelFreeChannels(&g.Model);
  ResUnLoad(g.pFile, g.Ids.ModelId);
  g = RaceGirl_t{};
}

void LLRaceGirlObjAdd(LLMotObjDef_t* def) {
  // Objects point into the loaded record, so LLRaceGirlInit has to succeed before any is added.
  if (!def || !_LLRaceGirl.bLoaded) return;
  const LLMotObjParm_t p = {0, PIT_ROOT_SCALE, _LLRaceGirl.pSkel, &_LLRaceGirl.Model, &_LLRaceGirl.MatList, 1};
  LLMotObjAdd(def, &p);
  LLMotObjResetState(&def->NodeStates);
  LLMotObjSetNodeState(&def->NodeStates, 0, 0);
}

void LLRaceGirlObjDel(LLMotObjDef_t* def) { LLMotObjDel(def); }

void LLRaceGirlDraw(LLMotObjDef_t* def) {
  if (!def || !def->pModel) return;
  // GX keeps its material colour between draws; setting white stops the colour of an earlier draw
  // from tinting her.
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  LLMotObjDraw(def);
}

u8 LLRaceGirlIsLoaded() { return _LLRaceGirl.bLoaded ? 1 : 0; }
