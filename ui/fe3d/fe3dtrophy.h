// The scene's trophy object (kind 4), drawn by the trophy renderer, which
// holds one trophy model per object from uis_modl.dat and uis_text.dat.
#pragma once
#include "ui/fe3d/fe3dscene.h"

// Trophy resources of the disc files; ids past them show trophy 0.
inline constexpr u32 kUISTrophyCount = 72;
// The trophy is drawn this far right of where it is placed (and reports
// as much again).
inline constexpr f32 kFE3DTrophyXOffset = 1.0f;

struct UISTrophy_t;
// A trophy model and texture; null when the files or the entry are missing.
UISTrophy_t* UISTrophyInit(u32 resource);
void UISTrophyShutdown(UISTrophy_t* trophy);
void UISTrophyDraw(UISTrophy_t* trophy, const Vec3_t* position, const Vec3_t* angles, f32 scale);
// The resource of a trophy id ('KLMT'.'MURT'; 0 without a row or past 71).
u32 UISTrophyResourceOf(s32 trophyId);
// Trophies loaded now (tests).
u32 UISTrophyLoadedCount();

class FE3DTrophyObj final : public FE3DObject {
 public:
  FE3DTrophyObj() = default;
  ~FE3DTrophyObj() override;
  void SetPosition(const Vec3_t* p) override;
  void SetOrientation(const Vec3_t* degrees) override { m_Orient = *degrees; }
  void SetScale(f32 scale) override { m_fScale = scale; }
  void GetPosition(Vec3_t* out) const override;
  void GetOrientation(Vec3_t* out) const override { *out = m_Orient; }
  f32 GetScale() const override { return m_fScale; }
  void Render() override;
  void StartLoadingModel(s32 trophyId) override;
  u8 IsModelLoaded() const override { return m_bLoaded; }
  void UseLoadedModel() override {}
  u32 GetResource() const { return m_uResource; }

 private:
  Vec3_t m_Pos = {0, 0, 0};
  Vec3_t m_Orient = {0, 0, 0};
  f32 m_fScale = 1.0f;
  u8 m_bLoaded = 0;
  u32 m_uResource = 0;
  UISTrophy_t* m_pTrophy = nullptr;
};
