// Small but well-formed stand-ins for the game's fixed resource files: each
// holds a few named entries, some compressed, and cardata.dat carries a
// nested resource file as its first entry.
#include "resfile/discfiles.h"

#include "gcmp/gcmptool.h"
#include "resfile/resfile.h"

namespace resfile {
namespace {

std::vector<u8> Text(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

bool Write(const std::string& path, const std::vector<Entry>& entries, const Options& opt, std::string* error) {
  std::vector<u8> img;
  if (!Build(entries, opt, img, error)) return false;
  if (!WriteFile(path, img)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteDiscFiles(const std::string& Dir, std::string* error) {
  Options opt;
  std::vector<Entry> nested = {
      {"body", gcmptool::Sample(1, 2048, 11), 5},
      {"wheel", gcmptool::Sample(1, 512, 12), 3},
  };
  std::vector<u8> nestedImage;
  if (!Build(nested, opt, nestedImage, error)) return false;
  const struct {
    const char* name;
    std::vector<Entry> entries;
  } files[] = {
      {"carparts.dat",
       {{"parts_index", Text("hood spoiler bumper_front bumper_rear mirror_l mirror_r"), 0},
        {"oven_layers", gcmptool::Sample(1, 4096, 1), 5},
        {"decal_template", gcmptool::Sample(0, 1024, 2), 1}}},
      {"carresFE.dat",
       {{"fe_skins", gcmptool::Sample(1, 4096, 3), 5}, {"fe_bake_target", gcmptool::Sample(0, 2048, 4), 2}}},
      {"cardata.dat",
       {{"car_models", nestedImage, 0},
        {"car_physics", gcmptool::Sample(1, 1024, 5), 3},
        {"decal_template", gcmptool::Sample(0, 512, 6), 0}}},
      {"effect.dat",
       {{"sparks", gcmptool::Sample(1, 2048, 7), 5}, {"smoke", gcmptool::Sample(1, 1024, 8), 1},
        {"flame", gcmptool::Sample(0, 512, 9), 0}}},
      {"tk_sky.dat", {{"sky_model", gcmptool::Sample(1, 3072, 10), 5}, {"clouds", gcmptool::Sample(0, 256, 13), 0}}},
  };
  for (const auto& f : files)
    if (!Write(Dir + "/" + f.name, f.entries, opt, error)) return false;
  return true;
}

}  // namespace resfile
