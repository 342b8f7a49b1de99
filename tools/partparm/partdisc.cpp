// effect.dat of the sample disc: the 26 particle parameter files (0-25) and
// the seven particle textures (26, 27, 29-33). Other indexes stay empty for
// the effects that own them.
#include "partparm/partparm.h"

#include <cstring>
#include "resfile/resfile.h"
#include "texfile/texfile.h"

namespace partparm {
namespace {
constexpr const char* kTextures[7] = {"smoke", "fire", "spark", "dust", "debris", "flame", "rubber"};
constexpr u32 kTexIndex[7] = {26, 27, 29, 30, 31, 32, 33};

std::vector<u8> Sheet(u32 seed) {
  texfile::Image img;
  img.Width = img.Height = 32;
  img.Rgba.resize(32 * 32 * 4);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      u8* px = &img.Rgba[(y * 32 + x) * 4];
      const u32 cx = x % 8, cy = y % 8;
      const u32 d = (cx > 3 ? cx - 4 : 3 - cx) + (cy > 3 ? cy - 4 : 3 - cy);
      px[0] = u8(200 + seed * 7);
      px[1] = u8(120 + seed * 13);
      px[2] = u8(60 + seed * 19);
      px[3] = u8(d < 4 ? 255 - d * 60 : 0);
    }
  return texfile::BuildRaw(32, 32, 6, 0, {{texfile::EncodeLevel(img, 6), {}}});
}

Parms ForType(u32 index) {
  Parms p = Default();
  p.name = "ptype" + std::to_string(index);
  ParticleSysObjT& d = p.def;
  const bool fire = index == 1 || index == 20 || index == 21 || index == 22;
  const bool sparks = index >= 2 && index <= 7;
  d.renderType = PRT_BITMAP;
  d.motionType = sparks ? PMT_SOLID : PMT_GAS;
  d.blendType = fire || sparks ? PBT_ADDITIVE : PBT_ALPHA;
  d.mass = sparks ? 1.0f : 0.2f;
  d.bouyancy = sparks ? 0.0f : 0.5f;
  d.particlesPerSec = sparks ? 120.0f : 40.0f;
  d.speed = sparks ? 30.0f : 4.0f;
  d.speedRange = d.speed * 0.25f;
  d.sizeBase = sparks ? 0.1f : 1.5f;
  d.sizeRange = d.sizeBase * 0.3f;
  d.lifespanMin = sparks ? 10 : 40;
  d.lifespanMax = sparks ? 20 : 90;
  d.useFade = 1;
  d.fadeIn = 0.1f;
  d.fadeOut = 0.6f;
  d.useColorRamp = 1;
  d.diffusion = !sparks;
  d.diffusionGrowth = 1.5f;
  d.useRoll = 1;
  d.rollBaseSpeed = 30.0f;
  d.rollSpeedRange = 20.0f;
  d.emitterType = sparks ? PET_CONE : PET_POINT;
  if (sparks) {
    const PEmitConeTypeT cone{{0, 0, 0}, 0.5f};
    std::memcpy(d.emitterData, &cone, sizeof cone);
    d.collisionType = PCOL_GROUNDPLANE;
    d.elasticity = 0.4f;
  }
  const char* tex = fire ? "fire" : sparks ? "spark" : index == 15 ? "debris" : index == 22 ? "flame" : "smoke";
  std::strncpy(d.texName, tex, sizeof d.texName - 1);
  d.playSpeed = 4;
  return p;
}
}  // namespace

// The track's environment maps: a sky-and-ground gradient by day (54) and
// at night (55), one palette texture each.
static bool EnvMap(bool night, std::vector<u8>* out, std::string* error) {
  texfile::Texture t;
  t.Name = night ? "EnvNight" : "EnvDay";
  t.Pixels.Width = t.Pixels.Height = 32;
  t.Pixels.Rgba.resize(32 * 32 * 4);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      u8* p = &t.Pixels.Rgba[(y * 32 + x) * 4];
      const bool sky = y < 18;
      const u32 k = sky ? 18 - y : y - 18;
      if (night) p[0] = u8(10 + k), p[1] = u8(12 + k), p[2] = u8(30 + 2 * k);
      else if (sky) p[0] = u8(120 + 4 * k), p[1] = u8(160 + 3 * k), p[2] = u8(230);
      else p[0] = u8(90 + 2 * k), p[1] = u8(100 + 2 * k), p[2] = u8(80 + k);
      p[3] = 255;
    }
  t.Format = 9;
  t.PalFormat = 2;
  return texfile::BuildMaterialFile({t}, {}, out, error);
}

// The light glow (39): a soft white disc whose alpha falls off to the rim,
// for the track lamps' glows.
static bool LightGlow(std::vector<u8>* out, std::string* error) {
  texfile::Texture t;
  t.Name = "LightGlow";
  t.Pixels.Width = t.Pixels.Height = 32;
  t.Pixels.Rgba.resize(32 * 32 * 4);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      u8* p = &t.Pixels.Rgba[(y * 32 + x) * 4];
      const f32 dx = (f32(x) - 15.5f) / 16.0f, dy = (f32(y) - 15.5f) / 16.0f;
      const f32 r2 = dx * dx + dy * dy, k = r2 >= 1.0f ? 0.0f : (1.0f - r2) * (1.0f - r2);
      p[0] = p[1] = 255;
      p[2] = 235;
      p[3] = u8(255.0f * k);
    }
  t.Format = 6;
  return texfile::BuildMaterialFile({t}, {}, out, error);
}

bool WriteEffectDat(const std::string& dir, std::string* error) {
  std::vector<resfile::Entry> e(56);
  for (u32 i = 0; i < e.size(); ++i) e[i].Label = "effect" + std::to_string(i);
  for (u32 i = 0; i < 26; ++i) e[i].Data = Build(ForType(i));
  for (u32 t = 0; t < 7; ++t) e[kTexIndex[t]].Data = BuildAnimTex(kTextures[t], true, 16, 4, 4, Sheet(t));
  if (!EnvMap(false, &e[54].Data, error) || !EnvMap(true, &e[55].Data, error)) return false;
  if (!LightGlow(&e[39].Data, error)) return false;
  std::vector<u8> img;
  resfile::Options opt;
  opt.HashType = 0;  // read by index only
  if (!resfile::Build(e, opt, img, error)) return false;
  if (!resfile::WriteFile(dir + "/effect.dat", img)) {
    if (error) *error = "cannot write effect.dat";
    return false;
  }
  return true;
}

}  // namespace partparm
