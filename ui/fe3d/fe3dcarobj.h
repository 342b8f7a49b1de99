// The scene's car object (kinds 1 and 2): a stock paint (skin) loaded by the
// front-end skin manager or the player's custom car baked for it, drawn by
// the front-end car renderer in the renderer's slot of the object's id.
#pragma once
#include "ui/customcar/bakeable.h"
#include "ui/fe3d/fe3dscene.h"

// Resource ids from this one on mean the player's custom car.
inline constexpr s32 kFE3DCustomCarResource = 300000000;

class FE3DCarObj_LoadTextureC final : public FE3DCarObj_LoadTexture {
 public:
  FE3DCarObj_LoadTextureC() = default;
  ~FE3DCarObj_LoadTextureC() { Reset(); }
  void StartLoading(s32 playerId, s32 resourceId);
  static void ResLoadCallback(u32 playerId, u16 textureId, TexMatTypeHdr_t* texture, void* user);
  void SetCustomCarBakingDone(u32 carModel, TexMatTypeHdr_t* texture) override;
  u8 IsLoaded() const;
  u8 IsCustomTextureLoaded() const { return m_bCustom; }
  s32 GetLoadedCarModel() const { return m_iCarModel; }
  s32 GetLoadedTextureId() const { return m_iTextureId; }
  TexMatTypeHdr_t* GetLoadedTexture() const { return m_pTexture; }
  s32 GetPlayerId() const { return m_iPlayerId; }
  void Reset();
  // The skin id and car model a resource id names; false for the custom car.
  static bool InterpretResourceId(s32 resourceId, u16* skin, s32* carModel);

 private:
  TexMatTypeHdr_t* m_pTexture = nullptr;
  s32 m_iTextureId = -1;
  s32 m_iPlayerId = -2;
  s32 m_iCarModel = -1;
  u8 m_bCustom = 0;
  u8 m_bBakingDone = 0;
};

class FE3DCarObj final : public FE3DObject {
 public:
  FE3DCarObj() = default;
  ~FE3DCarObj() override;
  // Ids are car slots 0..3; an object of another id draws and loads nothing.
  void SetId(u32 id) override;
  void SetPosition(const Vec3_t* p) override;
  void SetOrientation(const Vec3_t* degrees) override;
  void SetScale(f32 scale) override;
  void SetModelAlpha(u8 alpha) override;
  void GetPosition(Vec3_t* out) const override;
  void GetOrientation(Vec3_t* out) const override;
  f32 GetScale() const override;
  u8 GetModelAlpha() const override;
  void Render() override;
  void StartLoadingModel(s32 resourceId) override;
  u8 IsModelLoaded() const override;
  void UseLoadedModel() override;

  s32 GetTextureIdInUse() const { return m_iTextureId; }
  u8 IsCustomInUse() const { return m_bCustom; }
  const FE3DCarObj_LoadTextureC& Loader() const { return m_Loader; }

 private:
  bool ValidSlot() const { return m_uId < 4; }
  FE3DCarObj_LoadTextureC m_Loader;
  s32 m_iTextureId = -1;
  u8 m_bCustom = 0;
};
