// The front-end car renderer: four car slots (one per scene car object),
// eleven body meshes with their flat shadows from cardata.dat, and eight
// paint textures (0-3 skins, 4-7 custom cars of slots 0-3).
#pragma once
#include <string>
#include <vector>

#include "Source/Common/vector/vector.h"
#include "game/render/light.h"
#include "platform/types.h"

struct TexMatTypeHdr_t;

inline constexpr u32 kUISCarSlots = 4;
inline constexpr u32 kUISCarMeshes = 11;
inline constexpr u32 kUISCarNoMesh = 11;
inline constexpr u32 kUISCarPaintSlots = 8;
// Darkened slots are lit by this share of the diffuse colour.
inline constexpr f32 kUISCarDarken = 0.13f;
// The production body's alpha test passes alpha above min(alpha - 1, this).
inline constexpr u32 kUISCarMaxAlphaRef = 160;
// The inner parts drawn under this extra scale (they would show through).
inline constexpr f32 kUISCarInnerScale = 0.998f;
// Shadow draw: colour and alpha, the light's strength, the fixed direction.
inline constexpr u8 kUISCarShadowRgba[4] = {2, 2, 4, 240};
inline constexpr f32 kUISCarShadowIntensity = 0.7f;

// Resource ids of a mesh in cardata.dat: base mesh, "Universal" texture,
// shadow model, shadow texture.
struct UISCarMeshRes_t {
  u32 uBase, uTexture, uShadowModel, uShadowTexture;
};
extern const UISCarMeshRes_t kUISCarMeshRes[kUISCarMeshes];
// The mesh of a car model (kUISCarNoMesh for model 3, negative ones and
// those above 16).
u32 _GetMeshIDFromCarModel(s32 carModel);
// The production body's alpha test reference for a slot alpha.
u8 UISCarObjAlphaRef(u8 alpha);

void UISCarObjInitModel();
void UISCarObjShutdownModel();
// Whether mesh m's body, and its shadow, are loaded.
bool UISCarObjMeshLoaded(u32 mesh);
bool UISCarObjShadowLoaded(u32 mesh);
// A relocated texture file into paint slot 0..7; nothing for others.
void UISCarObjInitTexture(TexMatTypeHdr_t* texture, s32 slot);
void UISCarObjShutdownTexture(s32 slot);
void UISCarObjUpLoadTexture(TexMatTypeHdr_t* texture, s32 paintSlot);

// Slot 0..3; others are refused (setters do nothing, getters answer the
// neutral value).
void UISCarObjSetModel(s32 slot, s32 carModel);
s32 UISCarObjGetModel(s32 slot);
u32 UISCarObjGetMesh(s32 slot);
void UISCarObjSetPosition(s32 slot, const Vec3_t* p);
void UISCarObjGetPosition(s32 slot, Vec3_t* out);
void UISCarObjSetRotation(s32 slot, const Vec3_t* degrees);
void UISCarObjGetRotation(s32 slot, Vec3_t* out);
void UISCarObjSetScale(s32 slot, f32 scale);
f32 UISCarObjGetScale(s32 slot);
void UISCarObjSetAlpha(s32 slot, u8 alpha);
u8 UISCarObjGetAlpha(s32 slot);
void UISCarObjSetDarken(s32 slot, u8 on);
u8 UISCarObjGetDarken(s32 slot);

// Light 0..2 as slot s is lit by it (darkened or not), direction normalised.
void UISCarObjSlotLight(s32 slot, u32 light, LightParms_t* out);
// Draws slot s with its skin, or its custom paint when custom is set.
void UISCarObjCustomDrawCar(s32 slot, u8 custom);

// Tests: every material, model bind, node, matrix and state the drawing
// issues, as text lines ("mat paint 4", "bind 1 v0", "node 12 v0",
// "tyre 7", "alpharef 99", "shadow 1"); null stops it.
void UISCarObjSetJournal(std::vector<std::string>* journal);
