// chardat.dat of the sample disc: the pit stop's sequences (0-239), the
// tracks' intro sequences (256 + 2 x 'CRPT'), the pit crew's and the pit
// props' skeletons, models and textures (240-255, 781, 786), the resident
// animation files (769-772), the autograph crowd's motions (773) and
// locators (778), the autograph scene's prop and crowd skeletons (774-777),
// fans (779, 780) and garage (482, 484), the front end's driver figure
// (747, 758), and the victory lane's figures, props and scenes.
#include "animfile/animfile.h"
#include "animfile/autograph.h"
#include "animfile/crowd.h"
#include "animfile/fefigure.h"
#include "animfile/figures.h"
#include "animfile/humanoid.h"
#include "animfile/pitchoreo.h"
#include "animfile/vldisc.h"
#include "resfile/resfile.h"

namespace animfile {
namespace {
// The resident motions: both frame layouts, raw and compressed.
File Resident(u16 fileNum) {
  using M = Motion;
  File f;
  switch (fileNum) {
    case 769: f = MotionFile(769, {M::Stand, M::Walk, M::Run}, true, false); break;
    case 770: f = MotionFile(770, {M::Kneel, M::Reach, M::Carry}, false, false); break;
    case 771: f = MotionFile(771, {M::Wave, M::Point, M::Clap}, true, true); break;
    default: f = MotionFile(fileNum, {M::ArmsUp, M::Stand}, false, true); break;
  }
  f.ModelNum = u16(fileNum - 769);
  return f;
}

bool Model(const tmodel::Figure& fig, std::vector<u8>* out, std::string* error) {
  tmodel::Model m;
  return tmodel::BuildFigure(fig, &m, error) && tmodel::Build(m, out, error);
}
}  // namespace

bool CharDatEntries(std::vector<std::vector<u8>>* entries, std::string* error, const IntroCameras& intros) {
  std::vector<std::vector<u8>>& e = *entries;
  e.assign(787, {});
  if (!PitChoreographies(&e, error) || !IntroSequences(&e, intros, error)) return false;
  e[kCrewSkeleton] = BuildSkeleton(kCrewSkeleton, HumanoidSkeleton());
  if (!Model(CrewFigure(false), &e[kCrewModel], error) || !Model(CrewFigure(true), &e[kCrewSponsorModel], error))
    return false;
  for (u32 s = 0; s < 2; ++s) e[kPropSkeletons[s]] = BuildSkeleton(kPropSkeletons[s], PropSkeleton(s));
  for (u32 k = 0; k < 7; ++k)
    if (!Model(PropFigure(k), &e[kPropModels[k]], error)) return false;
  if (!texfile::BuildMaterialFile(PropTextures(), {}, &e[kPropTextures], error) ||
      !texfile::BuildMaterialFile(CrewTextures(false), {}, &e[kCrewTextures], error) ||
      !texfile::BuildMaterialFile(CrewTextures(true), {}, &e[kCrewSponsorTextures], error))
    return false;
  for (u16 n = 769; n <= 772; ++n) e[n] = Build(Resident(n));
  e[kCrowdMotionFile] = Build(CrowdMotionFile());
  if (!CrowdLocatorModel(GarageCrowd(), &e[kCrowdLocatorModel], error)) return false;
  if (!AddAutographCharDat(entries, error)) return false;
  if (!AddFEFigureCharDat(entries, error)) return false;
  if (!VLCharDatEntries(entries, error)) return false;
  // The sample racing teams' crews: their uniforms at 786 + 5v.
  for (u32 v = 1; v <= kCrewTextureVariants; ++v) {
    const u32 id = kCrewTextures + 5 * v;
    if (e.size() <= id) e.resize(id + 1);
    if (!e[id].empty()) {
      if (error) *error = "crew texture " + std::to_string(id) + " would replace entry " + std::to_string(id);
      return false;
    }
    TeamColours colours;
    if (!SampleTeamColours(v, &colours)) {
      if (error) *error = "sample team " + std::to_string(v) + " has no car colours in the game database";
      return false;
    }
    if (!texfile::BuildMaterialFile(CrewTextures(false, v, &colours), {}, &e[id], error)) return false;
  }
  // Everything the victory lane may name is on the disc.
  return VLCheckNamedEntries(e, error);
}

bool WriteCharDat(const std::string& dir, std::string* error, const IntroCameras& intros) {
  std::vector<std::vector<u8>> data;
  if (!CharDatEntries(&data, error, intros)) return false;
  std::vector<resfile::Entry> e(data.size());
  for (u32 i = 0; i < e.size(); ++i) {
    e[i].Label = "char" + std::to_string(i);
    e[i].Data = std::move(data[i]);
  }
  std::vector<u8> img;
  resfile::Options opt;
  opt.HashType = 0;  // read by index only
  if (!resfile::Build(e, opt, img, error)) return false;
  if (!resfile::WriteFile(dir + "/chardat.dat", img)) {
    if (error) *error = "cannot write chardat.dat";
    return false;
  }
  return true;
}

}  // namespace animfile
