// chardat.dat of the sample disc: the resident animation files (769-773)
// and the character skeletons (774-777).
#include "animfile/animfile.h"
#include "resfile/resfile.h"

namespace animfile {
namespace {
File Resident(u16 fileNum) {
  File f;
  f.ModelNum = u16(fileNum == 773 ? 3 : fileNum - 769);
  f.FileNum = fileNum;
  Animation idle;
  idle.FrameTime = 32;
  idle.Words = {0, 1, 2, 3, 2, 1, 0x8001};
  Animation wave;
  wave.Words = {0x8002, 4, 5, 6, 0x8003, 2, 7, 0x8000};
  Animation step;
  step.FrameTime = 8;
  step.Words = {8, 9, 10, 11, 0x8000};
  f.Anims = {idle, wave, step};
  State s1;
  s1.Id = 1;
  s1.Anims = {{0, false, {}}};
  s1.Transitions.push_back({0, 2, 0xFFFF, 0, 0xFFFF, true, {1, 6, 0.5f, fileNum, 2}});
  State s2;
  s2.Id = 2;
  s2.Anims = {{1, false, {}}};
  s2.Transitions.push_back({0, 1, 0xFFFF, 0, 0xFFFF, true, {0, 0, 0.0f, fileNum, 0}});
  State t;
  t.Id = 0x4001;
  t.Anims = {{2, false, {}}};
  t.HasTransitions = false;
  f.States = {s1, s2, t};
  // Frames: three angles per joint of the sample skeleton (big-endian s16).
  for (u8 i = 0; i < 12; ++i) {
    std::vector<u8> frame;
    for (u32 j = 0; j < 5 * 3; ++j) {
      const s16 a = s16((i * 800 + j * 300) % 8000 - 4000);
      frame.push_back(u8(u16(a) >> 8));
      frame.push_back(u8(a));
    }
    f.Frames.push_back(frame);
  }
  return f;
}
}  // namespace

std::vector<Joint> SampleSkeleton() {
  return {{"hips", -1, {0, 3, 0}, {0, 0, 0}},
          {"spine", 0, {0, 0.8f, 0}, {512, 0, 0}},
          {"head", 1, {0, 1.2f, 0}, {0, 0, 0}},
          {"arm_l", 1, {0.7f, 0.9f, 0}, {0, 0, 8192}},
          {"arm_r", 1, {-0.7f, 0.9f, 0}, {0, 0, -8192}}};
}

bool WriteCharDat(const std::string& dir, std::string* error) {
  std::vector<resfile::Entry> e(778);
  for (u32 i = 0; i < e.size(); ++i) e[i].Label = "char" + std::to_string(i);
  for (u16 n = 769; n <= 773; ++n) e[n].Data = Build(Resident(n));
  for (u32 n = 774; n <= 777; ++n) e[n].Data = BuildSkeleton(n, SampleSkeleton());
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
