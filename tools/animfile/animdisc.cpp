// chardat.dat of the sample disc: the resident animation files (769-773)
// and the character skeletons (774-777): the humanoid rig and its motions.
#include "animfile/animfile.h"
#include "animfile/humanoid.h"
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
    case 772: f = MotionFile(772, {M::ArmsUp, M::Stand}, false, true); break;
    default: f = MotionFile(fileNum, {M::Stand, M::Wave}, false, false); break;
  }
  f.ModelNum = u16(fileNum == 773 ? 3 : fileNum - 769);
  return f;
}
}  // namespace

bool WriteCharDat(const std::string& dir, std::string* error) {
  std::vector<resfile::Entry> e(778);
  for (u32 i = 0; i < e.size(); ++i) e[i].Label = "char" + std::to_string(i);
  for (u16 n = 769; n <= 773; ++n) e[n].Data = Build(Resident(n));
  for (u32 n = 774; n <= 777; ++n) e[n].Data = BuildSkeleton(n, HumanoidSkeleton());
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
