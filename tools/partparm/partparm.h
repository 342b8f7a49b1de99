// Writer of particle parameter files (both colour layouts, little-endian) and
// of animated-texture resources (AnimTexParms and a texture sheet).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Source/Common/particlelib/particlelib.h"

namespace partparm {

// The fields of a file, as ParticleParmLoad fills them. `ramp` gives the
// nodes in file order; `oldLayout` writes the older 32-node block (and needs a
// version that sorts before "1.0b").
struct Parms {
  std::string version = "1.0b";
  std::string name = "smoke";
  ParticleSysObjT def{};
  ColorInterpTypeT interp = COLOR_INTERP_LINEAR;
  std::vector<ColorNodeT> ramp;
  bool oldLayout = false;
};
Parms Default();
std::vector<u8> Build(const Parms& p);

// An animated-texture resource: the 44-byte head, then the texture file.
std::vector<u8> BuildAnimTex(const std::string& name, bool animated, u16 frames, u16 rows, u16 cols,
                             const std::vector<u8>& textureFile);

}  // namespace partparm

namespace partparm {
// effect.dat: the 25 race particle parameter files (0-8, 10-25) and particle
// textures 26, 27, 29-33, the light glow 39, the marks 49-53 and the
// environment maps 54 and 55.
bool WriteEffectDat(const std::string& dir, std::string* error);
// The race's particle parameter files in particle-type order, each with its
// resource index; the seven particle textures with their names, in file order.
std::vector<std::pair<u32, std::vector<u8>>> RaceParticleFiles();
std::vector<std::pair<std::string, std::vector<u8>>> RaceParticleTextures();
// The marks' texture libraries: 49 "ASPHALT", 50 "DIRT", 51 "SAND",
// 52 "SCRAPE", 53 "PAINTSCRAPE".
inline constexpr u32 kMarkTexFirst = 49;
bool MarkTexture(u32 entry, std::vector<u8>* out, std::string* error);
// The block arrow's texture library (56, one texture "ARROW"): a white arrow
// pointing along t, tinted by the arrow's colour.
inline constexpr u32 kArrowTexEntry = 56;
bool ArrowTexture(std::vector<u8>* out, std::string* error);
}  // namespace partparm
