// Car generator: the cars' models, textures and liveries of the sample disc.
// cardata.dat holds one livery library per paint-scheme texture id, the
// template livery (382), the body models of every car model and level of
// detail with their undersides and the pace car (383-454; 388 and 416 the
// front end's stock-car and modified bodies), the common car
// textures (457-483) and the rookie-stripe copies (484 + the rookie index of
// a scheme); a paint-scheme id keeps clear of 382-483 and of every copy's id
// (the sample's sit below 382 and past the copies, 546 on). The banner
// template (2843 of carparts.dat) comes with the car art of tools/resfile.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace cargen {

inline constexpr u32 kDecalTemplate = 382;
inline constexpr u32 kFirstModel = 383;
inline constexpr u32 kFirstTexture = 457;
inline constexpr u32 kLastTexture = 483;
inline constexpr u32 kBannerTemplate = 2843;
inline constexpr u32 kNumNodes = 39;
inline constexpr u32 kPaceModel = 17;  // the pace car's shape

// A paint scheme: its texture id, number and two team colours.
struct Scheme {
  u32 TexId = 0;
  u32 Number = 0;
  u8 Primary[3] = {200, 40, 40};
  u8 Secondary[3] = {240, 240, 240};
  bool Rookie = false;  // the rookie stripe across the tail
};
// The paint schemes of the game database's source.
std::vector<Scheme> SampleSchemes();
inline constexpr u32 kFirstRookieCopy = 484;
// The rookie-stripe copies of the database's source: paint texture id and
// rookie index (the copy stands at 484 + index).
struct RookieCopy {
  u32 TexId = 0, Index = 0;
};
std::vector<RookieCopy> SampleRookieCopies();
// The game reads decal ids as signed 16-bit numbers.
inline constexpr u32 kMaxLiveryId = 32767;
// Whether a paint-scheme texture id can hold its own livery: not a fixed id
// (382-483), not a rookie copy's, within the decal ids the game reads. A
// scheme at any other id would show whatever entry stands there.
bool LiveryIdIsFree(u32 texId, const std::vector<RookieCopy>& copies);

// The livery images: high (128 x 64) and low (32 x 16) resolution, the
// number on both doors and the roof.
texfile::Image LiveryImage(const Scheme& s, u32 width, u32 height);
// A livery library ("DECALHI", "DECALLO"); no number for the template.
bool LiveryLibrary(const Scheme& s, std::vector<u8>* out, std::string* error);
// The template livery (382): its high-resolution image is as large as a
// created car's baked texture (384 x 384, 8-bit), which replaces it.
inline constexpr u32 kBakeSide = 384;
bool TemplateLibrary(const Scheme& s, std::vector<u8>* out, std::string* error);
// Where the painted number sits in a livery image of that size: the centre
// of the left door (for probes).
void NumberCentre(u32 width, u32 height, u32* x, u32* y);

// The body model of a car model (0-16, 17 the pace car) at a level of
// detail, in the car node layout; the underside of a series class.
tmodel::Model BodyModel(u32 carModel, u32 lod);
tmodel::Model UndersideModel(u32 seriesClass, u32 lod);
// The dent targets of a series class's body (or underside) blend channels,
// in model space: channel c of the shell's (underside's) blend group is
// geometry c of the group, geometry 0 being the surface itself, so channel
// 0 has no dent of its own. Centres and radii come from the damage
// configuration's targets (dmgcfg::SampleConfig); Used is false for a
// channel no target shows.
struct DentTargets {
  s32 Channels = 0;
  std::vector<tmodel::Vec3> Centre;
  std::vector<f32> Radius;
  std::vector<bool> Used;
  // The damage-shape index a channel selects (its record is that shape's
  // whole surface, the base a car of the shape draws and blends from), -1 a dent.
  std::vector<s32> Shape;
};
// Damage-shape selector targets 0-2 (the stock series' bodies).
inline constexpr s32 kShapeSelectors = 3;
DentTargets DentTargetsOf(u32 seriesClass, bool underside);
// Which car model and level a body resource id holds; false for other ids.
bool ModelOfResource(u32 id, u32* carModel, u32* lod, bool* underside);

// The front end's own body meshes (its other meshes are the race bodies at
// level 0): the stock-car body (mesh 0, resource 388) and the modified
// series' body (mesh 2, resource 416), in the node layouts the front-end car
// renderer draws.
inline constexpr u32 kFrontEndCupMesh = 0, kFrontEndModifiedMesh = 2;
inline constexpr u32 kFrontEndCupResource = 388, kFrontEndModifiedResource = 416;
tmodel::Model FrontEndModel(u32 mesh);
bool FrontEndMeshOfResource(u32 id, u32* mesh);

// Car shadows: a shadow model ("MSDW": thirteen templates, each a strip
// round the car's footprint with stretch weights at the end the light
// throws it to) and a shadow texture library ("CARSHADOW") per series and
// production car model.
struct ShadowTemplate {
  std::string Name;
  std::vector<s32> Index;   // model vertex of each template vertex, -1 none
  std::vector<f32> Tex;     // s, t per template vertex
  std::vector<f32> Stretch; // per template vertex
};
struct ShadowModel {
  std::vector<tmodel::Vec3> Verts;  // car space (x right, y forward, z up), feet
  std::vector<ShadowTemplate> Templates;
};
ShadowModel ShadowModelOf(u32 carModel);
bool BuildShadowModel(const ShadowModel& m, std::vector<u8>* out, std::string* error);
bool ShadowLibrary(u32 carModel, std::vector<u8>* out, std::string* error);
// Which car model a shadow model or shadow texture resource id serves.
bool ShadowOfResource(u32 id, u32* carModel, bool* texture);

// The tire-mark texture (C8 over an intensity-alpha palette): entry i has
// the source alpha and intensity below; body damage raises the mark ranges.
texfile::Image TireMarkImage();
u32 TireMarkSourceAlpha(u32 entry);
u32 TireMarkIntensity(u32 entry);

// The files; false with a reason.
bool BuildCarData(std::vector<u8>* out, std::string* error);
bool WriteDiscFiles(const std::string& dir, std::string* error);
// Writes the fuzz seed corpora under Dir/fuzz_cardata/ and Dir/fuzz_msdw/.
bool WriteSeeds(const std::string& dir);
bool WriteShadowSeeds(const std::string& dir);

}  // namespace cargen
