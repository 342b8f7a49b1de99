// The scene's car object and its paint loader.
#include "ui/fe3d/fe3dcarobj.h"

#include "Source/Common/q7db/q7db_sql.h"
#include "game/modes/modesdb_local.h"
#include "ui/customcar/fecarskinmgr.h"
#include "ui/fe3d/uiscarobj.h"

namespace {
// These two queries run as a chain in InterpretResourceId: the value the first one selects is the
// key the second one searches by.
constexpr auto kSqlSkinCar = modesdb::Tokenise("select 'DIRC' into \x82 from 'KSRC' where 'DITC' = \x82");
constexpr auto kSqlCarModel = modesdb::Tokenise("select 'LDMC' into \x82 from 'SRAC' where 'DIRC' = \x82");
}  // namespace

// ---- loader ------------------------------------------------------------------------------
bool FE3DCarObj_LoadTextureC::InterpretResourceId(s32 resourceId, u16* skin, s32* carModel) {
  *skin = 0;
  *carModel = -1;
  // Both outputs already hold their neutral values here, so a caller that gets false reads skin 0
  // and model -1.
  if (resourceId >= kFE3DCustomCarResource) return false;
  *skin = u16(u32(resourceId) & 0xFFFF);
  // Only the low 16 bits name the skin, so 65541 (0x10005) gives skin 5. If either query fails the
  // model stays -1, yet the result is still true, because it only tells a stock paint from a
  // custom car.
  s32 car = -1, model = -1;
  if (modesdb::Run(kSqlSkinCar, &car, s32(*skin)) == QDB_ERROR_NONE &&
      modesdb::Run(kSqlCarModel, &model, car) == QDB_ERROR_NONE)
    *carModel = model;
  return true;
}

void FE3DCarObj_LoadTextureC::StartLoading(s32 playerId, s32 resourceId) {
  m_iPlayerId = playerId;
  u16 skin = 0;
  s32 model = -1;
  m_bCustom = InterpretResourceId(resourceId, &skin, &model) ? 0 : 1;
  m_iCarModel = model;
  // The old result is cleared before the callback is set and the bake queued, so IsLoaded answers
  // 0 until SetCustomCarBakingDone is called for this load.
  if (m_bCustom) {
    m_bBakingDone = 0;
    m_pTexture = nullptr;
    m_iTextureId = -1;
    if (BakeableCarC* car = BakeableCarC::GetByPlayerID(playerId)) {
      car->SetCallbackFE3DCarObj(this);
      car->QueueItem();
    }
    return;
  }
  m_iTextureId = -1;
  m_pTexture = nullptr;
  // The manager refuses requesters outside 0..3 and skins past its table.
  if (FECarSkinMgrC* mgr = FECarSkinMgrC::GetInstance(); mgr && playerId >= 0)
    mgr->RequestSkin(u32(playerId), skin, ResLoadCallback, this);
}

// The user pointer is the loader that StartLoading passed in. The id widens from 16 bits, so even
// 65535 differs from the -1 that IsLoaded takes as not loaded.
void FE3DCarObj_LoadTextureC::ResLoadCallback(u32, u16 textureId, TexMatTypeHdr_t* texture, void* user) {
  auto* self = static_cast<FE3DCarObj_LoadTextureC*>(user);
  if (!self) return;
  self->m_iTextureId = textureId;
  self->m_pTexture = texture;
}

// A bake that ends after Reset or after a switch to a stock paint finds m_bCustom at 0 and is
// dropped.
void FE3DCarObj_LoadTextureC::SetCustomCarBakingDone(u32 carModel, TexMatTypeHdr_t* texture) {
  if (!m_bCustom) return;
  m_iCarModel = s32(carModel);
  m_pTexture = texture;
  m_bBakingDone = 1;
}

u8 FE3DCarObj_LoadTextureC::IsLoaded() const { return m_bCustom ? m_bBakingDone : u8(m_iTextureId != -1); }

void FE3DCarObj_LoadTextureC::Reset() {
  // A player id of -2 means no load was started since the last Reset, so a repeated Reset leaves
  // the baking factory alone. Otherwise the car must let go of this loader, which may be about to
  // be destroyed.
  if (m_iPlayerId != -2) {
    if (BakeableCarC* car = BakeableCarC::GetByPlayerID(m_iPlayerId)) car->SetCallbackFE3DCarObj(nullptr);
    if (BakingFactoryC::GetInstance()) BakingFactoryC::Resume();
  }
  m_pTexture = nullptr;
  m_iTextureId = -1;
  m_iPlayerId = -2;
  m_iCarModel = -1;
  m_bCustom = 0;
  m_bBakingDone = 0;
}

// ---- object ------------------------------------------------------------------------------
FE3DCarObj::~FE3DCarObj() {
  // The request ends while the loader its callback points at still exists.
  if (FECarSkinMgrC* mgr = FECarSkinMgrC::GetInstance(); mgr && ValidSlot()) mgr->DoneRequestingSkins(m_uId);
  m_Loader.Reset();
}

void FE3DCarObj::SetId(u32 id) {
  m_uId = id;
  if (!ValidSlot()) return;
  // Scale, alpha and darkening live in the renderer's slot and not in the object, so they are set
  // back here or a new car would take over what the last user of the slot left.
  UISCarObjSetScale(s32(id), 1.0f);
  UISCarObjSetAlpha(s32(id), 255);
  UISCarObjSetDarken(s32(id), 0);
}

void FE3DCarObj::SetPosition(const Vec3_t* p) { UISCarObjSetPosition(s32(m_uId), p); }
void FE3DCarObj::SetOrientation(const Vec3_t* r) { UISCarObjSetRotation(s32(m_uId), r); }
void FE3DCarObj::SetScale(f32 scale) { UISCarObjSetScale(s32(m_uId), scale); }
void FE3DCarObj::SetModelAlpha(u8 alpha) { UISCarObjSetAlpha(s32(m_uId), alpha); }
void FE3DCarObj::GetPosition(Vec3_t* out) const { UISCarObjGetPosition(s32(m_uId), out); }
void FE3DCarObj::GetOrientation(Vec3_t* out) const { UISCarObjGetRotation(s32(m_uId), out); }
f32 FE3DCarObj::GetScale() const { return UISCarObjGetScale(s32(m_uId)); }
u8 FE3DCarObj::GetModelAlpha() const { return UISCarObjGetAlpha(s32(m_uId)); }

void FE3DCarObj::Render() {
  // A car whose paint never arrived stays unseen.
  if (!ValidSlot() || (!m_bCustom && m_iTextureId == -1)) return;
  // A custom load leaves the texture id at -1, which is why the test above exempts it.
  UISCarObjCustomDrawCar(s32(m_uId), m_bCustom);
}

void FE3DCarObj::StartLoadingModel(s32 resourceId) {
  if (!ValidSlot()) return;
  m_Loader.StartLoading(s32(m_uId), resourceId);
}

u8 FE3DCarObj::IsModelLoaded() const { return m_Loader.IsLoaded(); }

void FE3DCarObj::UseLoadedModel() {
  if (!ValidSlot() || !m_Loader.IsLoaded()) return;
  const s32 model = m_Loader.GetLoadedCarModel();
  TexMatTypeHdr_t* texture = m_Loader.GetLoadedTexture();
  m_iTextureId = m_Loader.GetLoadedTextureId();
  const bool custom = m_Loader.IsCustomTextureLoaded();
  m_bCustom = custom ? 1 : 0;
  // Custom paints go four slots above stock ones: car 2 uploads to slot 2 for a stock paint and to
  // slot 6 for a custom one.
  const s32 paintSlot = s32(m_uId) + (custom ? 4 : 0);
  UISCarObjSetModel(s32(m_uId), model);
  if (texture) UISCarObjUpLoadTexture(texture, paintSlot);
  FECarSkinMgrC* mgr = FECarSkinMgrC::GetInstance();
  if (custom) {
    if (BakeableCarC* car = BakeableCarC::GetByPlayerID(s32(m_uId))) car->SwapBuffers();
    if (mgr) mgr->DoneRequestingSkins(m_uId);
  } else if (mgr) {
    mgr->UseRequestedSkin(m_uId);
  }
  // This comes last because it wipes the values read above. It also makes IsLoaded answer 0, so a
  // second call without a new load does nothing.
  m_Loader.Reset();
}
