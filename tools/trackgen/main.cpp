// trackgen: writes generated tracks and lists track model entries.
//   trackgen [parameters] PHYS SPEEDS   one track's tk_phys and ai_spds entries
//   trackgen --disc DIR                  the sample tracks' disc files
//   trackgen --db                        the sample tracks' database block
//   trackgen --render-seeds DIR          render and shadow fuzz seeds
//   trackgen --seeds DIR                 the loader's fuzz seeds
//   trackgen --print FILE [N] [--full]   lists entry N of a resource file
//                                        (or a bare entry) and its checks
//   trackgen --camera-seeds DIR          the cameras.dat fuzzer's seeds
//   trackgen --map-seeds DIR             the track-map fuzzer's seeds
//   trackgen --cameras FILE [N]          lists the television cameras of
//                                        entry N of cameras.dat (or a bare entry)
// Parameters: --shape oval|figure8 --length MILES --turn-radius FT --bank DEG --straight-bank DEG
//   --width FT --lanes 2|3 --clockwise --no-pit-wall --pitch FT --name TEXT
//   --ids TRACK,PHYS,ENTRY,SPEEDS
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>

#include "cli/cli.h"
#include "resfile/resfile.h"
#include "trackgen/trackgen.h"

namespace {
constexpr char kUsage[] = "usage: trackgen [parameters] PHYS SPEEDS | --disc DIR | --db | --seeds DIR | --render-seeds DIR | --print FILE [N] [--full] | --cameras FILE [N] | --camera-seeds DIR | --map-seeds DIR\n";
// A whole decimal number, possibly signed or fractional; false otherwise.
bool Number(const char* text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return *text && end && *end == '\0' && std::isfinite(*out);
}

bool SampleTracks(std::vector<trackgen::Track>* out) {
  for (const trackgen::Params& p : trackgen::SampleTracks()) {
    trackgen::Track t;
    std::string error;
    if (!trackgen::Generate(p, &t, &error)) {
      std::fprintf(stderr, "trackgen: %s: %s\n", p.name.c_str(), error.c_str());
      return false;
    }
    out->push_back(std::move(t));
  }
  return true;
}
}  // namespace

int Run(int argc, char** argv) {
  if (argc < 2) return cli::Refuse();
  const std::string first = argv[1];
  // The folder or file after an option is never another option.
  if (argc > 2 && cli::IsOption(argv[2]) &&
      (first == "--disc" || first == "--seeds" || first == "--camera-seeds" || first == "--map-seeds" || first == "--print" ||
       first == "--cameras"))
    return cli::RefuseOption(argv[2]);
  if (first == "--db" || first == "--disc") {
    std::vector<trackgen::Track> tracks;
    if (!SampleTracks(&tracks)) return 1;
    if (first == "--db") {
      std::fputs(trackgen::DbSource(tracks).c_str(), stdout);
      return 0;
    }
    if (argc != 3) return cli::Refuse();
    std::string error;
    if (!trackgen::WriteDiscFiles(argv[2], tracks, &error)) {
      std::fprintf(stderr, "trackgen: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (first == "--camera-seeds") {
    // The cameras.dat fuzzer's seeds: one entry, and a whole file.
    if (argc != 3) return cli::Refuse();
    std::vector<trackgen::Track> tracks;
    if (!SampleTracks(&tracks)) return 1;
    const std::string dir = argv[2];
    std::vector<u8> entry;
    entry.reserve(3 + tracks[0].cameras.size());
    entry.push_back(0);
    entry.push_back(u8(tracks[0].phys.empty() ? 0 : 80));
    entry.push_back(0);
    entry.insert(entry.end(), tracks[0].cameras.begin(), tracks[0].cameras.end());
    std::vector<resfile::Entry> entries;
    for (const trackgen::Track& t : tracks) entries.push_back({"cams_" + std::to_string(t.params.trackId), t.cameras, 0});
    std::vector<u8> file;
    std::string error;
    if (!resfile::Build(entries, resfile::Options{}, file, &error)) {
      std::fprintf(stderr, "trackgen: %s\n", error.c_str());
      return 1;
    }
    file.insert(file.begin(), {1, 80, 0});
    if (!cli::MakeFolders(dir, &error) || !resfile::WriteFile(dir + "/seed_0", entry) ||
        !resfile::WriteFile(dir + "/seed_1", file))
      return cli::Fail(error.empty() ? "cannot write the seeds under " + dir : error);
    return 0;
  }
  if (first == "--render-seeds") {
    if (argc != 3) return cli::Refuse();
    const std::string dir = argv[2];
    std::string error;
    if (!cli::MakeFolders(dir + "/fuzz_tk_rend", &error) || !cli::MakeFolders(dir + "/fuzz_track_shadow", &error) ||
        !trackgen::WriteRenderSeeds(dir))
      return cli::Fail(error.empty() ? "cannot write the render seeds under " + dir : error);
    return 0;
  }
  if (first == "--map-seeds") {
    if (argc != 3) return cli::Refuse();
    std::vector<trackgen::Track> tracks;
    if (!SampleTracks(&tracks)) return 1;
    std::string error;
    if (!trackgen::WriteMapSeeds(argv[2], tracks, &error)) return cli::Fail(error);
    return 0;
  }
  if (first == "--seeds") {
    if (argc != 3) return cli::Refuse();
    return trackgen::WriteSeeds(argv[2]) ? 0 : cli::Fail(std::string("cannot write the seeds under ") + argv[2]);
  }
  if (first == "--print" || first == "--cameras") {
    if (argc < 3) return cli::Refuse();
    std::vector<u8> file, entry;
    if (!resfile::ReadFile(argv[2], file)) {
      std::fprintf(stderr, "trackgen: cannot read %s\n", argv[2]);
      return 1;
    }
    u32 index = 0;
    bool full = false;
    for (int i = 3; i < argc; ++i) {
      if (std::strcmp(argv[i], "--full") == 0)
        full = true;
      else {
        u64 v = 0;
        if (!cli::ParseDecimal(argv[i], 0xFFFF, &v)) return cli::Refuse();
        index = u32(v);
      }
    }
    resfile::Listing listing;
    if (resfile::List(file, listing)) {
      std::string error;
      if (!resfile::Extract(file, index, entry, &error)) {
        std::fprintf(stderr, "trackgen: entry %u: %s\n", index, error.c_str());
        return 1;
      }
    } else {
      entry = file;
    }
    const std::string text = first == "--cameras" ? trackgen::DescribeCameras(entry, 0) : trackgen::Describe(entry, full);
    std::fputs(text.c_str(), stdout);
    return text.rfind("refused", 0) == 0 ? 1 : 0;
  }

  trackgen::Params p;
  std::vector<std::string> outputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    bool bad = false;
    auto num = [&]() {
      double v = 0;
      if (!Number(value(), &v)) bad = true;
      return v;
    };
    if (a == "--shape") {
      const std::string v = value();
      if (v == "oval")
        p.shape = trackgen::Shape::Oval;
      else if (v == "figure8")
        p.shape = trackgen::Shape::FigureEight;
      else
        return cli::Refuse();
    } else if (a == "--length") {
      p.lengthMiles = num();
    } else if (a == "--turn-radius") {
      p.turnRadius = num();
    } else if (a == "--bank") {
      p.bankTurnDeg = num();
    } else if (a == "--straight-bank") {
      p.bankStraightDeg = num();
    } else if (a == "--width") {
      p.width = num();
    } else if (a == "--lanes") {
      p.lanes = int(num());
    } else if (a == "--clockwise") {
      p.clockwise = true;
    } else if (a == "--no-pit-wall") {
      p.pitWall = false;
    } else if (a == "--pitch") {
      p.stallPitch = num();
    } else if (a == "--name") {
      p.name = value();
    } else if (a == "--ids") {
      unsigned t = 0, ph = 0, e = 0, s = 0;
      if (std::sscanf(value(), "%u,%u,%u,%u", &t, &ph, &e, &s) != 4) return cli::Refuse();
      p.trackId = t;
      p.physId = ph;
      p.physEntry = e;
      p.speedsEntry = s;
    } else if (cli::IsOption(a)) {
      return cli::RefuseOption(a);
    } else {
      outputs.push_back(a);
    }
    if (bad) {
      std::fprintf(stderr, "trackgen: %s needs a number\n", a.c_str());
      return 2;
    }
  }
  if (outputs.size() != 2) return cli::Refuse();
  trackgen::Track t;
  std::string error;
  if (!trackgen::Generate(p, &t, &error) || !trackgen::SelfCheck(t, &error)) {
    std::fprintf(stderr, "trackgen: %s\n", error.c_str());
    return 1;
  }
  if (!resfile::WriteFile(outputs[0], t.phys) || !resfile::WriteFile(outputs[1], t.speeds)) {
    std::fprintf(stderr, "trackgen: cannot write the entries\n");
    return 1;
  }
  std::printf("%s: %.1f ft lap, %u slices, %u triangles, %u wall quads, %u lines, fast lap %.2f s\n", p.name.c_str(),
              t.refLengthFt, t.slices, t.triangles, t.quads, t.lines, t.lapTimeSec);
  return 0;
}

int main(int argc, char** argv) { return cli::Run("trackgen", kUsage, Run, argc, argv); }
