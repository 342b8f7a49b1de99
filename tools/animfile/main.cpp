// animfile seeds DIR : writes the seed corpora of the animation fuzz targets
// (animation files, big files, sequence files, skeletons, played streams,
// particle parameter files, animated textures)
// under DIR/fuzz_<target>/.
#include <cstdio>
#include <cstring>
#include <string>

#include "animfile/animfile.h"
#include "animfile/humanoid.h"
#include "cli/cli.h"
#include "partparm/partparm.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"

using namespace animfile;

namespace {
// Fills small structures by hand, turns them into bytes with the library's Build functions and
// stores each result as a seed file. Sample supplies the basic animation file: its format argument
// goes into the header field, and bit 4 also adds two frame groups. Main makes the seeds in order,
// and several reuse or alter an object made for an earlier one, so the order of the blocks
// matters. Some seeds start with extra bytes ahead of the built file, which are part of the seed's
// own layout.
File Sample(u16 model, u16 num, u16 format) {
  File f;
  f.ModelNum = model;
  f.FileNum = num;
  f.FileFormat = format;
  Animation a;
  a.Words = {0x8002, 0, 1, 0x8003, 2, 0xC001, 5, 2, 0x8004, 3, 3, 0x8000};
  Animation b;
  b.FrameTime = 8;
  b.Words = {3, 2, 1, 0x8001};
  f.Anims = {a, b};
  State s;
  s.Id = 1;
  s.Anims = {{0, true, {1, 2, 3, 4}}, {1, false, {}}};
  s.Transitions.push_back({0, 2, 0xFFFF, 0, 0xFFFF, true, {1, 4, 0.5f, num, 1}});
  State t;
  t.Id = 2;
  t.Anims = {{1, false, {}}};
  t.HasPlugin = true;
  t.StatePlugin.Data = {9, 9, 9, 9};
  State x;
  x.Id = 0x4001;
  f.States = {s, t, x};
  for (u8 i = 0; i < 4; ++i) f.Frames.push_back({i, i, i, i});
  if (format & 4) {
    f.Groups.resize(2);
    f.Groups[0].Frames = {{1}, {2}};
    f.Groups[1].Frames = {{3}};
  }
  return f;
}
// Gives false when the folder can't be made, without trying the write, or when the write fails.
// The text in error is dropped, so the caller's message names the root folder alone.
bool Put(const std::string& dir, const char* target, const char* name, const std::vector<u8>& b) {
  const std::string d = dir + "/" + target;
  std::string error;
  return cli::MakeFolders(d, &error) && resfile::WriteFile(d + "/" + name, b);
}

constexpr const char* kUsage =
    "usage: animfile seeds DIR\n"
    "Writes the seeds of the animation fuzz targets under DIR/fuzz_<target>/ (made if missing).\n";

int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  if (argc != 3 || std::strcmp(argv[1], "seeds") != 0) return cli::Refuse();
  const std::string dir = argv[2];
  // ok chains the writes: after the first failure the && skips the later Put calls, and the single
  // check at the end reports it.
  bool ok = Put(dir, "fuzz_animfile", "current", Build(Sample(3, 1, 0x8)));
  ok = ok && Put(dir, "fuzz_animfile", "older", Build(Sample(3, 1, 0x0)));
  ok = ok && Put(dir, "fuzz_animfile", "grouped", Build(Sample(3, 1, 0xD)));
  // Both entries have the key 0x10002, so the seed covers a repeated key; the first holds two
  // files, the second one file and an empty slot.
  std::vector<BigEntry> e = {{0x10002, Build(Sample(0, 1, 0x8)), Build(Sample(0, 2, 0x8))},
                             {0x10002, Build(Sample(0, 3, 0xC)), {}}};
  for (u8 layout = 0; layout < 3; ++layout) {
    // The seed's first byte is the layout number given to BuildBig, with the big file after it.
    // Layout 1 alone is passed a block, of 252 zero bytes.
    std::vector<u8> b = {u8(layout == 0 ? 0 : layout == 1 ? 1 : 2)};
    const std::vector<u8> big = BuildBig(layout, e, layout == 1 ? std::vector<std::vector<u8>>{std::vector<u8>(252, 0)}
                                                                 : std::vector<std::vector<u8>>{});
    b.insert(b.end(), big.begin(), big.end());
    ok = ok && Put(dir, "fuzz_bigfile", ("layout" + std::to_string(layout)).c_str(), b);
  }
  Sequence s;
  s.Players.resize(2);
  s.Players[0].Attach = {{0.5f, 1}};
  s.Statics.resize(1);
  s.Locators.push_back({1, {1, 2, 3}, {4, 5}});
  s.AICams.push_back({1, 2, 3, 4, 5, 0.5f});
  CamGroup g;
  g.Id = 1;
  SubGroup sub;
  Camera cam;
  cam.Lists[0].Curves.push_back({0, 0, {1, 2, 3, 4, 5, 6}});
  cam.Lists[3].Type = 1;
  // The curve marked 1 carries eleven values, where the one marked 0 in list 0 carries six.
  cam.Lists[3].Curves.push_back({0, 1, std::vector<f32>(11, 1.0f)});
  sub.Cameras = {cam};
  g.Subs = {sub};
  s.Groups = {g};
  Sequence none;
  none.HasKey = false;
  std::vector<u8> seq = {1};
  const std::vector<u8> body = BuildSeq(2, {s, none}, true);
  seq.insert(seq.end(), body.begin(), body.end());
  ok = ok && Put(dir, "fuzz_seqfile", "scene", seq);
  std::vector<Joint> j = {{"root", -1, {0, 0, 0}, {0, 0, 0}},
                          {"spine", 0, {0, 1, 0}, {10, 0, 0}},
                          {"arm", 1, {1, 0, 0}, {0, 20, 0}},
                          {"leg", 0, {0, -1, 0}, {0, 0, 30}}};
  ok = ok && Put(dir, "fuzz_charskel", "body", BuildSkeleton(1, j));
  std::vector<u8> play = {16, 0, 6, 0, 0, 0, 1, 0x80, 0x02, 0, 2, 0x80, 0x03, 0, 2, 0x80, 0x00, 32, 1, 3, 0, 4, 0, 5,
                          0x80, 0x01, 8, 0, 2, 0xC0, 0x03, 0, 7, 0x80, 0};
  // Filler that is the same on each run; the cast keeps the low 8 bits, so i = 7 gives 259 - 256 =
  // 3.
  for (u8 i = 0; i < 40; ++i) play.push_back(u8(i * 37));
  ok = ok && Put(dir, "fuzz_animplay", "script", play);
  partparm::Parms pp = partparm::Default();
  ok = ok && Put(dir, "fuzz_partparm", "current", partparm::Build(pp));
  // Alters the same pp that was written as "current", so these lines must stay after that Put.
  pp.def.emitterType = PET_LINESEG;
  pp.def.collisionType = PCOL_PLANE;
  pp.def.termCond = PTERM_EMISSION;
  pp.def.useFade = pp.def.diffusion = pp.def.useColorRamp = 1;
  pp.def.fadeIn = 0.1f;
  pp.def.fadeOut = 0.8f;
  pp.version = "1.0a";
  pp.oldLayout = true;
  ok = ok && Put(dir, "fuzz_partparm", "older", partparm::Build(pp));
  // The race's own particle files, through the custom behaviours and the drawing.
  for (const auto& [index, file] : partparm::RaceParticleFiles())
    ok = ok && Put(dir, "fuzz_particle_custom", ("effect" + std::to_string(index)).c_str(), file);
  const std::vector<u8> tex = texfile::BuildRaw(16, 16, 1, 0, {{std::vector<u8>(256, 0x40), {}}});
  ok = ok && Put(dir, "fuzz_animtex", "sheet", partparm::BuildAnimTex("smoke", true, 16, 4, 4, tex));
  // The game's relocation hook and the sequence player: motions of the rig.
  auto flagged = [](u8 first, const std::vector<u8>& body) {
    // The lead byte goes ahead of the built file: 4 for the "global" seed, 0 for the other two.
    std::vector<u8> b = {first};
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  ok = ok && Put(dir, "fuzz_animextn", "global", flagged(4, Build(MotionFile(1, {Motion::Run}, true, false))));
  ok = ok && Put(dir, "fuzz_animextn", "perstate", flagged(0, Build(MotionFile(2, {Motion::Clap}, true, true))));
  ok = ok && Put(dir, "fuzz_animextn", "raw", flagged(0, Build(MotionFile(3, {Motion::Kneel}, false, false))));
  Sequence stop;
  stop.Key.IFF = 0x43484946;  // "CHIF"
  stop.Key.Minor = 0;
  Player jack;
  jack.IFF = 0x4A41434B;  // "JACK"
  jack.Minor = 1;
  stop.Players = {jack};
  Player gun;
  gun.IFF = 0x47554E31;  // "GUN1"
  gun.Minor = 0;
  stop.Statics = {gun};
  stop.Groups = {g};
  // Subs[0] exists because g was given one sub above; the "scene" seed is already built and
  // doesn't change.
  stop.Groups[0].Subs[0].Id = 1;
  const std::vector<u8> seqFile = BuildSeq(2, {stop}, true);
  std::vector<BigEntry> motions;
  for (u16 n = 0; n < 2; ++n) {
    // n = 0 gives a compressed Wave and n = 1 a raw Carry, so one big file holds both encodings.
    File m = MotionFile(n, {n ? Motion::Carry : Motion::Wave}, n == 0, false);
    m.ModelNum = 4;
    motions.push_back({0x10004, Build(m), {}});
  }
  const std::vector<u8> bigFile = BuildBig(2, motions);
  for (u8 buffer = 0; buffer < 3; ++buffer) {
    // The seed is the buffer number, the sequence's size in two bytes with the high one first, the
    // sequence, then the big file. A size of 0x0123 is stored as 0x01, 0x23. Two bytes hold sizes
    // up to 65535, so the sequence must stay within that for the big file's start to be found.
    std::vector<u8> b = {buffer, u8(seqFile.size() >> 8), u8(seqFile.size())};
    b.insert(b.end(), seqFile.begin(), seqFile.end());
    b.insert(b.end(), bigFile.begin(), bigFile.end());
    ok = ok && Put(dir, "fuzz_anmsseq", ("buffer" + std::to_string(buffer)).c_str(), b);
  }
  if (!ok) return cli::Fail("cannot write the seeds under " + dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("animfile", kUsage, Main, argc, argv); }
