// The autograph crowd's motions and locators.
#include "animfile/crowd.h"

#include <cstring>

#include "animfile/autograph.h"
#include "animfile/humanoid.h"
#include "resfile/resfile.h"
#include "platform/byteorder.h"
#include "tmodel/tmodel.h"

namespace animfile {

File CrowdMotionFile() {
  using M = Motion;
  // Waves, glad cheers, mad slumps, peers and the reach for an autograph.
  const std::vector<Motion> motions = {M::Wave,  M::Point, M::Clap,  M::ArmsUp, M::Clap,  M::Wave, M::Stand,
                                       M::Carry, M::Stand, M::Reach, M::Kneel,  M::Point, M::Reach};
  File f = MotionFile(u16(kCrowdMotionFile), motions, true, false);
  f.ModelNum = kCrowdObjectType;
  for (size_t i = 0; i < f.States.size(); ++i) f.States[i].Id = kCrowdStates[i];
  return f;
}

std::vector<u8> CrowdLocatorBody(const std::vector<CrowdLocator>& locs) {
  std::vector<u8> b(4 + 28 * locs.size());
  plat::put_be32(b.data(), u32(locs.size()));
  auto f32At = [&](size_t at, f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    plat::put_be32(b.data() + at, w);
  };
  for (size_t i = 0; i < locs.size(); ++i) {
    const size_t at = 4 + 28 * i;
    for (u32 k = 0; k < 3; ++k) {
      f32At(at + 4 * k, locs[i].Pos[k]);
      f32At(at + 12 + 4 * k, locs[i].Rot[k]);
    }
    plat::put_be32(b.data() + at + 24, locs[i].Kind);
  }
  return b;
}

bool CrowdLocatorModel(const std::vector<CrowdLocator>& locs, std::vector<u8>* out, std::string* error) {
  tmodel::Model m;
  m.Locators = CrowdLocatorBody(locs);
  return tmodel::Build(m, out, error);
}

std::vector<CrowdLocator> GarageCrowd() {
  constexpr f32 kCmPerFt = 30.48f;
  // Rows in feet along the camera's view (x; the camera stands at 7.5 and
  // the garage's back wall at -28), places across (z); each fan turned a
  // quarter turn to face the camera.
  struct Row {
    f32 X;
    std::vector<f32> Z;
    u32 Kind;  // 0 waving, 2 peering
  };
  const Row rows[] = {{-4.0f, {0, -3, 3, -6, 6}, 0}, {-7.0f, {-1.5f, 1.5f, -4.5f, 4.5f, -7.5f, 7.5f}, 2},
                      {-10.0f, {0, -3, 3, -6, 6}, 2}};
  std::vector<CrowdLocator> out;
  u32 n = 0;
  for (const Row& r : rows)
    for (f32 z : r.Z) {
      CrowdLocator l;
      l.Pos[0] = r.X * kCmPerFt;
      l.Pos[2] = z * kCmPerFt;
      l.Rot[1] = 90.0f;
      l.Kind = r.Kind + (n++ % 2);
      out.push_back(l);
    }
  return out;
}

bool CrowdCharDatImage(const std::vector<CrowdLocator>* locs, std::vector<u8>* out, std::string* error) {
  std::vector<resfile::Entry> e(kCrowdLocatorModel + 1);
  for (u32 i = 0; i < e.size(); ++i) e[i].Label = "char" + std::to_string(i);
  e[kCrowdMotionFile].Data = Build(CrowdMotionFile());
  for (u32 s = 0; s < 2; ++s) {
    e[kAutographPropSkeletons[s]].Data = BuildSkeleton(kAutographPropSkeletons[s], AutographPropSkeleton(s));
    e[kCrowdSkeletons[s]].Data = BuildSkeleton(kCrowdSkeletons[s], CrowdSkeleton(s == 1));
  }
  if (locs && !CrowdLocatorModel(*locs, &e[kCrowdLocatorModel].Data, error)) return false;
  resfile::Options opt;
  opt.HashType = 0;  // read by index only
  return resfile::Build(e, opt, *out, error);
}

}  // namespace animfile
