// Car art of the create-a-car bake: carparts.dat (the layer images a custom
// car is baked from: paint schemes, detail and highlight maps, templates,
// number fonts in 15 styles, sponsor decals, stickers, rookie stripes,
// pit-banner images and buffers) and carresFE.dat (the front end's
// ready-made skins, the five 32-bit bake targets and the 8-bit result).
// Every image is drawn here; layer images are 8-bit, stored row by row, with
// RGB5A3 palettes.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "texfile/texfile.h"

namespace carart {

inline constexpr u32 kSide = 384;  // the bake canvas
inline constexpr u32 kSeries = 4;
inline constexpr u32 kStyles = 15;
inline constexpr u32 kStickerSets = 4;
inline constexpr u32 kSkins = 382;        // carresFE.dat 0..381; 382..386 the targets
inline constexpr u32 kFirstTarget = 382;
inline constexpr u32 kResult8 = 387;
inline constexpr u32 kPitBanner8 = 2843;  // carparts.dat
inline constexpr u32 kPitBanner32 = 2844;

// Layer ids of the bake.
enum Layer : u32 {
  kScheme = 0, kDetail = 1, kHighlight = 2, kTemplate = 3, kLargeFont = 4, kSmallFont = 5, kUIFont = 6,
  kPrimary = 7, kStickers = 16, kStickers2 = 17, kStripes = 18, kPitSponsor = 19,
};

// The resource number of a layer image in carparts.dat: layer, parameter
// (scheme, number style, sticker set or logo), body offset (0..2, -1 for
// font loads), whether the in-game oven loads it, series 0..3. -1 outside
// the tables.
s32 ResourceId(u32 layer, s32 parameter, s32 bodyOffset, bool inOven, u32 series);

// Schemes per series and the colour count of a scheme, as the database's
// scheme table holds them.
u32 SchemeCount(u32 series);
u32 SchemeColours(u32 scheme);
// Body offsets a series has art for (series 3 only the first).
u32 BodyOffsets(u32 series);

// A sponsor of the database: logo index and name.
struct Sponsor {
  s32 Id = 0, Logo = 0;
  std::string Name;
};
std::vector<Sponsor> Sponsors();

// The images, as 8-bit layers (indices and palette).
struct Layer8 {
  u32 Width = 0, Height = 0;
  std::vector<u8> Indices;
  texfile::Palette Palette;  // 256 entries, 0xRRGGBBAA
};
Layer8 SchemeImage(u32 series, u32 scheme, u32 bodyOffset);
Layer8 DetailImage(u32 bodyOffset);
Layer8 HighlightImage(u32 bodyOffset);
Layer8 TemplateImage(u32 bodyOffset);
// A number font: 11 cells of the layer's cell size side by side (digits
// 0..9, the eleventh blank).
Layer8 FontImage(u32 layer, u32 style);
// A sponsor's decal for layers 7..15 (sized for its place), or its pit
// banner image (layer 19).
Layer8 DecalImage(u32 layer, const Sponsor& s);
Layer8 StickerImage(u32 layer, u32 set);
Layer8 StripesImage();

// The texture file of an 8-bit layer (untiled, RGB5A3 palette, or the
// split palette when palStorage is 3).
bool LayerFile(const Layer8& l, std::vector<u8>* out, std::string* error, u32 palStorage = 2);

// An empty 32-bit bake target of that size.
// The bake targets carry smaller levels the bake fills (the preview's car
// is drawn far smaller than the target).
inline constexpr u32 kTargetMips = 5;
texfile::Texture Target32(u32 w, u32 h, u32 mips = 1);

bool BuildCarParts(std::vector<u8>* out, std::string* error);
bool BuildCarResFE(std::vector<u8>* out, std::string* error);
// Writes both into dir.
bool WriteDiscFiles(const std::string& dir, std::string* error);

// The review: bakes one description with the game's compositing on these
// images, 32-bit (after every front-end step) and the 8-bit result.
struct Description {
  u32 Series = 0, Model = 0, Scheme = 0, Style = 0, Number = 7, Stickers = 0;
  s32 Sponsors[5] = {1, -1, -1, -1, -1};
  u8 Colours[9][3] = {};
  bool Stripes = false, TestCar = false;
};
struct Baked {
  std::vector<texfile::Image> Steps;  // the canvas after each step
  texfile::Image Result8;             // the 8-bit result through its palette
};
// Needs the game heap up (the quantiser's working set is about 5.5 MB).
bool Bake(const Description& d, Baked* out, std::string* error);
// The pit banner of the description (128 x 32, its 8-bit result untiled
// through its split palette) over its UI numbers (large in a 138 x 64
// texture, small in 27 x 32), in one 138 x 128 picture.
bool BakeBannerAndNumbers(const Description& d, texfile::Image* out, std::string* error);
// One picture of a bake: its steps and the 8-bit result in rows of `across`.
texfile::Image Sheet(const Baked& b, u32 across);

}  // namespace carart
