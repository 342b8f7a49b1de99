// The sample disc's body-damage configuration. Every class shares one set of
// target centres around a 16-foot body (x right, y forward, z up); the
// classes differ in which targets their zones list and which blend channels
// show them.
#include "dmgcfg/dmgcfg.h"

#include <initializer_list>

#include "resfile/resfile.h"

namespace dmgcfg {
namespace {

struct TargetRow {
  s32 index;
  f32 x, y, z, radius;
  u8 zone3, zone9;
  s8 underside;
};
// Dent targets 3..38 sit where the zones that list them are; the broken-panel
// targets 39..62 are driven by zone state, not by hits, and sit at their
// zone's centre (zones 8, 7, 0, 6, 1, 5, 2, 4 for each shape).
constexpr TargetRow kTargets[] = {
    {3, 0.0f, 7.8f, 1.2f, 2.0f, 0, 0, 3},     {4, 0.0f, 8.0f, 0.6f, 1.5f, 0, 0, -1},
    {5, -1.2f, 7.8f, 1.2f, 1.5f, 0, 0, -1},   {6, 0.0f, 7.5f, 2.0f, 1.5f, 0, 0, 3},
    {7, -2.0f, 7.9f, 0.6f, 1.5f, 0, 0, -1},   {8, 1.2f, 7.8f, 1.2f, 1.5f, 0, 0, -1},
    {9, 0.0f, 5.5f, 2.6f, 2.0f, 0, 1, -1},    {10, -3.0f, 5.5f, 1.5f, 2.0f, 0, 0, -1},
    {11, -3.0f, 3.0f, 1.6f, 2.0f, 0, 0, 4},   {12, -2.4f, 0.0f, 3.8f, 2.0f, 0, 0, -1},
    {13, -3.1f, 0.0f, 1.6f, 2.5f, 0, 0, 4},   {14, -1.5f, 4.5f, 2.6f, 2.0f, 0, 1, -1},
    {15, 2.6f, 7.4f, 1.3f, 1.5f, 0, 0, -1},   {16, 3.0f, 5.5f, 1.5f, 2.0f, 0, 0, -1},
    {17, 2.4f, 0.0f, 3.8f, 2.0f, 0, 0, -1},   {18, 3.1f, 0.0f, 1.6f, 2.5f, 0, 0, 5},
    {19, 1.5f, 4.5f, 2.6f, 2.0f, 0, 1, -1},   {20, -3.1f, -3.0f, 1.6f, 2.0f, 0, 0, -1},
    {21, -3.0f, -5.5f, 1.5f, 2.0f, 0, 0, 6},  {22, 0.0f, 0.0f, 4.2f, 2.5f, 0, 0, -1},
    {23, 3.1f, 3.0f, 1.6f, 2.0f, 0, 0, -1},   {24, 3.1f, -3.0f, 1.6f, 2.0f, 0, 0, -1},
    {25, 0.0f, 2.5f, 3.6f, 2.0f, 0, 0, -1},   {26, 0.0f, 3.5f, 2.8f, 2.0f, 0, 1, -1},
    {27, -2.6f, -7.4f, 1.3f, 1.5f, 0, 0, -1}, {28, 0.0f, -6.0f, 2.8f, 2.0f, 1, 0, -1},
    {29, 0.0f, -3.0f, 3.6f, 2.0f, 0, 0, -1},  {30, -1.2f, -7.8f, 1.2f, 1.5f, 0, 0, 10},
    {31, -1.5f, -5.5f, 2.6f, 2.0f, 1, 0, -1}, {32, 3.0f, -5.5f, 1.5f, 2.0f, 0, 0, 7},
    {33, 0.0f, 0.0f, 3.0f, 2.0f, 0, 1, -1},   {34, 1.2f, -7.8f, 1.2f, 1.5f, 0, 0, 11},
    {35, 2.6f, -7.4f, 1.3f, 1.5f, 0, 0, -1},  {36, 0.0f, -7.9f, 1.2f, 2.0f, 0, 0, 9},
    {37, 0.0f, -6.8f, 2.4f, 2.0f, 1, 0, -1},  {38, 1.5f, -5.5f, 2.6f, 2.0f, 1, 0, -1},
};
// Centres of the zones whose broken panels targets 39..62 draw.
constexpr f32 kPanelCentres[8][2] = {{0.0f, 7.0f},  {-2.6f, 7.0f}, {2.6f, 7.0f},   {-3.0f, 0.0f},
                                     {3.0f, 0.0f},  {-2.6f, -7.0f}, {2.6f, -7.0f}, {0.0f, -7.0f}};
// Weights by shape index: the lighter bodies dent a little less.
constexpr f32 kWeights[4] = {1.0f, 0.9f, 0.8f, 1.0f};

using Lists = std::initializer_list<std::initializer_list<u8>>;
void SetZones(DamageClass_t* k, Lists lists) {
  s32 z = 0;
  for (const auto& list : lists) {
    DamageZone_t& zone = k->aZone[z++];
    zone.uNumTargets = u8(list.size());
    s32 i = 0;
    for (u8 t : list) zone.auTargets[i++] = t;
  }
}

}  // namespace

DamageConfig_t SampleConfig() {
  DamageConfig_t c{};
  DamageClass_t shared{};
  for (s32 t = 0; t < DC_NUM_TARGETS; ++t) {
    DamageTarget_t& r = shared.aTarget[t];
    r = {{0.0f, 0.0f, 1.5f}, 2.0f, 0, 0, -1, {kWeights[0], kWeights[1], kWeights[2], kWeights[3]}};
    if (t >= 39) {
      const f32* p = kPanelCentres[(t - 39) % 8];
      r.afCentre[0] = p[0];
      r.afCentre[1] = p[1];
    }
  }
  for (const TargetRow& row : kTargets) {
    DamageTarget_t& r = shared.aTarget[row.index];
    r.afCentre[0] = row.x;
    r.afCentre[1] = row.y;
    r.afCentre[2] = row.z;
    r.fRadius = row.radius;
    r.uAddsZone3 = row.zone3;
    r.uAddsZone9 = row.zone9;
    r.cUnderside = row.underside;
  }
  for (DamageZone_t& z : shared.aZone) z = {0, {255, 255, 255, 255, 255, 255, 255}};
  for (DamageClass_t& k : c.aClass) {
    k = shared;
    for (s8& ch : k.acTargetChannel) ch = -1;
    for (s8& ch : k.acUndersideChannel) ch = -1;
  }

  // Stock cars: every target has its own channel.
  DamageClass_t& stock = c.aClass[0];
  stock.uChannels = 63;
  stock.uUndersideChannels = 12;
  for (s32 t = 0; t < DC_NUM_TARGETS; ++t) stock.acTargetChannel[t] = s8(t);
  for (s32 t = 0; t < DC_NUM_UNDERSIDE; ++t) stock.acUndersideChannel[t] = s8(t);
  SetZones(&stock, {{15, 3, 8, 8, 16, 19, 23},
                    {23, 18, 16, 24, 15, 32},
                    {32, 24, 35, 34, 34, 23},
                    {38, 37, 36, 35, 31, 28},
                    {36, 37, 34, 30, 38, 28},
                    {27, 21, 31, 30, 30, 20},
                    {20, 13, 11, 21, 10, 27},
                    {10, 3, 5, 5, 11, 14, 20},
                    {3, 5, 8, 9, 5, 8, 6},
                    {26, 9, 19, 14}});

  // Trucks: 41 channels, their own lists.
  DamageClass_t& truck = c.aClass[1];
  truck.uChannels = 41;
  truck.uUndersideChannels = 9;
  for (s32 t = 3; t <= 30; ++t) truck.acTargetChannel[t] = s8(t - 3);
  truck.acTargetChannel[32] = 28;
  for (s32 t = 35; t <= 46; ++t) truck.acTargetChannel[t] = s8(t - 6);
  for (s32 t = 3; t <= 11; ++t) truck.acUndersideChannel[t] = s8(t - 3);
  SetZones(&truck, {{15, 3, 8, 16, 19},
                    {23, 18, 16, 24},
                    {32, 24, 35, 36},
                    {38, 37, 36, 28},
                    {36, 37, 30, 28},
                    {27, 21, 30, 20},
                    {20, 13, 11, 21},
                    {10, 3, 5, 11, 14},
                    {3, 5, 8, 9, 6},
                    {26, 9, 19, 14}});

  // Modifieds: ten channels and short lists.
  DamageClass_t& modified = c.aClass[2];
  modified.uChannels = 10;
  modified.uUndersideChannels = 1;
  const s8 modifiedMap[][2] = {{3, 0}, {4, 2}, {7, 1}, {20, 3}, {23, 4}, {27, 5}, {28, 9}, {29, 6}, {32, 7}, {33, 8}};
  for (const auto& m : modifiedMap) modified.acTargetChannel[m[0]] = m[1];
  modified.acUndersideChannel[3] = 0;
  SetZones(&modified, {{3, 23}, {23}, {32}, {28}, {28, 29}, {27}, {20}, {3, 7}, {3, 4}, {33}});

  // Production cars show no body damage: no channels, no lists.
  DamageClass_t& production = c.aClass[3];
  production.uChannels = 0;
  production.uUndersideChannels = 0;
  return c;
}

std::vector<u8> SampleEntry() { return DamageConfigSerialise(SampleConfig()); }

bool BuildFile(const DamageConfig_t& config, std::vector<u8>* out, std::string* error) {
  const std::vector<resfile::Entry> entries = {{"damage_config", DamageConfigSerialise(config), 0}};
  return resfile::Build(entries, resfile::Options(), *out, error);
}

bool WriteDiscFile(const std::string& dir, std::string* error) {
  std::vector<u8> image;
  if (!BuildFile(SampleConfig(), &image, error)) return false;
  if (!resfile::WriteFile(dir + "/dmgcfg.dat", image)) {
    if (error) *error = "cannot write " + dir + "/dmgcfg.dat";
    return false;
  }
  return true;
}

}  // namespace dmgcfg
