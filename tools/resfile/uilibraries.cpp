// Placeholder pictures: a tile in the library's colour with a shape that
// changes per item (a bar count for the driver numbers), few enough colours
// for the palette formats. The number plates of the track map are readable:
// the item's number in white on a dark plate, 32 x 16.
#include "resfile/uilibraries.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "Source/Common/Resource/res.h"

#include "resfile/resfile.h"
#include "resfile/uiart.h"
#include "texfile/texfile.h"

namespace resfile {
namespace {

constexpr u32 kSide = 16;
constexpr u32 kStorageRgb5a3 = 5, kStorageC4 = 8, kStorageC8 = 9;
// The in-race plates of the created cars' skins: the game bakes each car's
// own number into them when they load, into 8-bit indices under a 256-entry
// palette, in a cell 32 texels tall.
constexpr u32 kCustomPlateFirst = 207, kCustomPlateLast = 211, kCustomPlateH = 32;
// The respect markers' pictures, drawn white and tinted by the game: the
// tile under a car's number, the badge round it and the draft partner's
// glow.
constexpr u32 kMarkerTile = 204, kMarkerBadge = 205, kMarkerGlow = 206;

// Driver numbers run to 211 (the custom cars' numbers end there).
constexpr u32 kNumberItems = 212;
constexpr u32 kPictureItems = 8;

void Put(texfile::Image& img, u32 x, u32 y, const u8 c[4]) {
  u8* p = &img.Rgba[(y * img.Width + x) * 4];
  for (int i = 0; i < 4; ++i) p[i] = c[i];
}

texfile::Image Picture(u32 seed, u32 item, bool number) {
  texfile::Image img;
  img.Width = img.Height = kSide;
  img.Rgba.resize(kSide * kSide * 4);
  const u8 tile[4] = {u8(40 + seed * 53 % 160), u8(60 + seed * 97 % 150), u8(80 + seed * 31 % 140), 255};
  const u8 ink[4] = {255, 255, 255, 255};
  const u8 edge[4] = {16, 16, 24, 255};
  const u32 shape = item % 4;
  for (u32 y = 0; y < kSide; ++y)
    for (u32 x = 0; x < kSide; ++x) {
      const u8* c = tile;
      if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1) c = edge;
      else if (number) {
        // Bar count and height follow the number, so neighbouring numbers differ.
        const u32 bars = 1 + item % 6, col = (x - 2) / 2;
        if (x >= 2 && (x - 2) % 2 == 0 && col < bars && y >= 3 && y < 3 + (item / 6) % 10 + 1) c = ink;
      } else {
        const int dx = int(2 * x) - int(kSide - 1), dy = int(2 * y) - int(kSide - 1);
        const bool in = shape == 0   ? dx * dx + dy * dy <= 80                                 // disc
                        : shape == 1 ? (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= 11  // diamond
                        : shape == 2 ? (x >= 4 && x < 12 && y >= 4 && y < 12)                   // square
                                     : (y >= 4 && y < 12 && (x + y) % 4 < 2);                   // stripes
        if (in) c = ink;
      }
      Put(img, x, y, c);
    }
  return img;
}

// Digits 0-9 of a 3 x 5 font, a row of three bits per line, top first.
constexpr u8 kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
                               {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
constexpr u32 kPlateW = 32, kPlateH = 16;

// A number plate: the item's number, each digit's cells 2 x 2 texels,
// centred on a dark plate with a light rim.
texfile::Image Plate(u32 item) {
  texfile::Image img;
  img.Width = kPlateW;
  img.Height = kPlateH;
  img.Rgba.resize(kPlateW * kPlateH * 4);
  const u8 plate[4] = {24, 28, 40, 255}, rim[4] = {200, 200, 210, 255}, ink[4] = {255, 255, 255, 255};
  for (u32 y = 0; y < kPlateH; ++y)
    for (u32 x = 0; x < kPlateW; ++x)
      Put(img, x, y, x == 0 || y == 0 || x == kPlateW - 1 || y == kPlateH - 1 ? rim : plate);
  const std::string text = std::to_string(item);
  const u32 w = u32(text.size()) * 8 - 2;  // 6 texels a digit, 2 between
  const u32 x0 = (kPlateW - w) / 2, y0 = (kPlateH - 10) / 2;
  for (size_t d = 0; d < text.size(); ++d) {
    const u8* rows = kDigits[text[d] - '0'];
    for (u32 r = 0; r < 5; ++r)
      for (u32 c = 0; c < 3; ++c)
        if (rows[r] & (4 >> c))
          for (u32 k = 0; k < 4; ++k) Put(img, x0 + u32(d) * 8 + 2 * c + k % 2, y0 + 2 * r + k / 2, ink);
  }
  return img;
}

// A created car's plate before its number is baked in: the plate alone.
texfile::Image BlankPlate() {
  texfile::Image img;
  img.Width = kPlateW;
  img.Height = kCustomPlateH;
  img.Rgba.resize(size_t(kPlateW) * kCustomPlateH * 4);
  const u8 plate[4] = {24, 28, 40, 255};
  for (u32 y = 0; y < kCustomPlateH; ++y)
    for (u32 x = 0; x < kPlateW; ++x) Put(img, x, y, plate);
  return img;
}

// A respect marker's picture, 32 x 16: the tile a white plate with a grey
// rim, the badge a white plate with rounded corners, the glow a white rim
// fading inward.
texfile::Image Marker(u32 item) {
  texfile::Image img;
  img.Width = kPlateW;
  img.Height = kPlateH;
  img.Rgba.resize(kPlateW * kPlateH * 4);
  for (u32 y = 0; y < kPlateH; ++y)
    for (u32 x = 0; x < kPlateW; ++x) {
      const u32 edge = std::min(std::min(x, kPlateW - 1 - x), std::min(y, kPlateH - 1 - y));
      const bool corner = (x < 2 || x >= kPlateW - 2) && (y < 2 || y >= kPlateH - 2);
      u8 c[4] = {255, 255, 255, 255};
      if (item == kMarkerTile) {
        if (edge == 0) c[0] = c[1] = c[2] = 160;
      } else if (item == kMarkerBadge) {
        if (corner && edge == 0) c[3] = 0;
      } else {
        c[3] = edge >= 4 ? 0 : u8(255 - edge * 60);
      }
      Put(img, x, y, c);
    }
  return img;
}

}  // namespace

const std::vector<UiLibrary>& UiLibraries() {
  static std::vector<UiLibrary> kLibraries = {
      {"DRIVNUMB.DAT", kNumberItems},  {"TRCKLOGO.DAT", kPictureItems}, {"TRCKPICT.DAT", kPictureItems},
      {"SPONLOGO.DAT", kPictureItems}, {"PLATSLRG.DAT", kPictureItems}, {"PLATSSML.DAT", kPictureItems},
      {"EVSELART.DAT", kPictureItems}, {"HOCIMG.DAT", kPictureItems},   {"RACELOGO.DAT", kPictureItems},
      {"UI_CARS.DAT", kPictureItems},  {"TROPHIES.DAT", kPictureItems}, {"BACKPICT.DAT", kPictureItems},
      {"TROPHYBG.DAT", kPictureItems}, {"CHALSTIL.DAT", kPictureItems}, {"MERCHIMG.DAT", kPictureItems},
      {"DRIVSNUM.DAT", kNumberItems},
  };
  // The front end's libraries hold as many items as their art draws.
  static const bool counted = [] {
    for (UiLibrary& lib : kLibraries)
      if (const u32 n = FrontEndArtItems(lib.File)) lib.Items = n;
    return true;
  }();
  (void)counted;
  return kLibraries;
}

bool BuildUiLibrary(const UiLibrary& lib, u32 seed, std::vector<u8>* out, std::string* error) {
  const std::string file = lib.File;
  const bool number = file == "DRIVNUMB.DAT" || file == "DRIVSNUM.DAT";
  // Numbers and merchandise are recoloured through their palettes.
  const bool paletted = number || file == "MERCHIMG.DAT";
  std::vector<Entry> entries;
  entries.reserve(lib.Items);
  std::set<u32> hashes;
  for (u32 i = 0; i < lib.Items; ++i) {
    texfile::Texture t;
    char name[16];
    std::snprintf(name, sizeof name, "item%03u", unsigned(i));
    if (!FrontEndArt(file, i, &t)) {
      const bool custom = file == "DRIVSNUM.DAT" && i >= kCustomPlateFirst && i <= kCustomPlateLast;
      const bool marker = file == "DRIVSNUM.DAT" && i >= kMarkerTile && i <= kMarkerGlow;
      t.Pixels = custom   ? BlankPlate()
                 : marker ? Marker(i)
                 : file == "DRIVSNUM.DAT" ? Plate(i)
                                          : Picture(seed, i, number);
      t.Format = custom ? kStorageC8 : marker ? kStorageRgb5a3 : paletted ? kStorageC4 : kStorageRgb5a3;
    }
    // The host finds an item's texture and palette under the empty name.
    t.Name = "";
    Entry e;
    e.Label = name;
    // Labels are hashed to 16 bits; a clash takes a suffix (items are read by number).
    while (!hashes.insert(ProcHashHSH2(e.Label.c_str(), u32(e.Label.size()), nullptr)).second) e.Label += '_';
    if (!texfile::BuildMaterialFile({t}, {}, &e.Data, error)) return false;
    entries.push_back(std::move(e));
  }
  return Build(entries, Options{}, *out, error);
}

bool WriteUiLibraries(const std::string& Dir, std::string* error) {
  u32 seed = 1;
  for (const UiLibrary& lib : UiLibraries()) {
    std::vector<u8> image;
    if (!BuildUiLibrary(lib, seed++, &image, error)) {
      if (error) *error = std::string(lib.File) + ": " + *error;
      return false;
    }
    if (!WriteFile(Dir + "/" + lib.File, image)) {
      if (error) *error = "cannot write " + Dir + "/" + lib.File;
      return false;
    }
  }
  return true;
}

}  // namespace resfile
