// mkdisc DIR: builds the sample disc into DIR from the data writers.
#include <cstdio>
#include <filesystem>
#include <vector>
#include <string>

#include "cli/cli.h"
#include "dbbuild/dbbuild.h"
#include "dmgcfg/dmgcfg.h"
#include "fontfile/fontfile.h"
#include "kmvenc/kmvenc.h"
#include "loaddata/loaddata.h"
#include "qkl/qkl.h"
#include "resfile/discfiles.h"
#include "animfile/animfile.h"
#include "animfile/autograph.h"
#include "animfile/seqcompile.h"
#include "partparm/partparm.h"
#include "resfile/resfile.h"
#include "resfile/uilibraries.h"
#include "sndbank/nsound.h"
#include "sndstream/sndstream.h"
#include "spchdb/spchdb.h"
#include "trackgen/trackgen.h"
#include "vuiproj/vuiproj.h"

namespace {
// veltra.db from the game database's source and gmodedb.dat from the mode
// databases' sources, built with the engine itself.
bool WriteDatabases(const std::filesystem::path& dir) {
  std::vector<u8> image;
  std::vector<u8> modes;
  std::string error;
  const char* failed = "veltra.db";
  bool ok = dbbuild::WithEngine([&] {
    if (!dbbuild::BuildImage(dbbuild::kVeltraSource, &image, &error)) return false;
    failed = "gmodedb.dat";
    return dbbuild::BuildGameModeFile(&modes, &error);
  });
  if (!ok) {
    std::fprintf(stderr, "mkdisc: %s: %s\n", failed, error.c_str());
    return false;
  }
  if (!cli::WriteFile((dir / "veltra.db").string(), image, &error) ||
      !cli::WriteFile((dir / "gmodedb.dat").string(), modes, &error)) {
    std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
    return false;
  }
  return true;
}

constexpr const char* kUsage =
    "usage: mkdisc [--speech formant|program] DIR\n"
    "Builds the sample disc into the folder DIR (made if missing): the databases, the resource\n"
    "files and the quick-load indexes. Speech is spoken by the text-to-speech program when it is\n"
    "installed, else by the formant voice; --speech formant uses the formant voice always, --speech\n"
    "program the program only (the build's disc: without the program, mkdisc fails).\n";

int Main(int argc, char** argv) {
  spchdb::DiscVoice voice = spchdb::kAnyVoice;
  if (argc == 4 && std::string(argv[1]) == "--speech") {
    const std::string v = argv[2];
    if (v != "formant" && v != "program") {
      std::fprintf(stderr, "mkdisc: --speech takes \"formant\" or \"program\"\n");
      return 2;
    }
    voice = v == "formant" ? spchdb::kFormantVoice : spchdb::kProgramVoice;
    argv += 2;
    argc -= 2;
  }
  if (argc != 2) {
    return cli::Refuse();
  }
  if (cli::IsOption(argv[1])) {
    std::fprintf(stderr, "mkdisc: unknown option \"%s\"\n", argv[1]);
    return 2;
  }
  // Asked for words, refuse at once rather than minutes into the build.
  if (voice == spchdb::kProgramVoice && !spchdb::SpeechProgramPresent()) {
    std::fprintf(stderr, "mkdisc: espeak-ng is not installed (scripts/deps.sh installs it): --speech program "
                         "cannot speak the phrases\n");
    return 1;
  }
  std::string error;
  if (!cli::MakeFolders(argv[1], &error)) {
    std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
    return 1;
  }
  if (!WriteDatabases(argv[1])) return 1;
  if (!resfile::WriteDiscFiles(argv[1], &error) || !sndbank::WriteNsound(argv[1], &error) ||
      !sndstream::WriteNmusic(argv[1], &error) ||
      !dmgcfg::WriteDiscFile(argv[1], &error)) {
    std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
    return 1;
  }
  // Character animation (with the sample tracks' intro cameras) and
  // textures, and the particles' effects file.
  {
    std::vector<std::pair<u32, animfile::ScriptCamera>> cams;
    for (const trackgen::Params& p : trackgen::SampleTracks()) {
      if (p.introSeq < 0) continue;
      animfile::ScriptCamera c;
      if (!trackgen::IntroCamera(p, &c, &error)) {
        std::fprintf(stderr, "mkdisc: intro of %s: %s\n", p.name.c_str(), error.c_str());
        return 1;
      }
      cams.emplace_back(u32(p.introSeq), c);
    }
    animfile::IntroCameras intros;
    for (const auto& [id, c] : cams) intros.emplace_back(id, &c);
    if (!animfile::WriteCharDat(argv[1], &error, intros) || !animfile::WriteCharTex(argv[1], &error) ||
        !partparm::WriteEffectDat(argv[1], &error)) {
      std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
      return 1;
    }
  }
  {  // the speech phrases (their databases are in nsound.dat)
    std::vector<u8> db, banks, phrases;
    if (!spchdb::DiscSpeech(&db, &banks, &phrases, &error, voice) ||
        !cli::WriteFile(std::string(argv[1]) + "/nspchdat.dat", phrases, &error)) {
      std::fprintf(stderr, "mkdisc: nspchdat.dat: %s\n", error.c_str());
      return 1;
    }
  }
  if (!kmvenc::WriteMoviesDat(argv[1], &error) || !kmvenc::WriteInterfaceVideos(argv[1], &error)) {
    std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
    return 1;
  }
  if (!loaddata::WriteDiscFile(argv[1], &error)) {
    std::fprintf(stderr, "mkdisc: loaddata.dat: %s\n", error.c_str());
    return 1;
  }
  // The interface fonts: a body font and an outline font.
  std::vector<vuiproj::FontSize> fontSizes;
  {
    std::vector<fontfile::ListedFont> fonts;
    std::vector<u8> image;
    if (!fontfile::SampleFonts(&fonts, &error) || !fontfile::BuildFontsDat(fonts, &image, &error) ||
        !cli::WriteFile(std::string(argv[1]) + "/FONTS.DAT", image, &error) ||
        !vuiproj::ReadFontList(image, &fontSizes, &error)) {
      std::fprintf(stderr, "mkdisc: FONTS.DAT: %s\n", error.c_str());
      return 1;
    }
  }
  // The interface's image libraries (placeholder pictures).
  if (!resfile::WriteUiLibraries(argv[1], &error)) {
    std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
    return 1;
  }
  // The interface movies: UI_PROJ.DAT and its group files.
  if (!vuiproj::WriteProject(argv[1], vuiproj::SampleGroups(), &error, &fontSizes)) {
    std::fprintf(stderr, "mkdisc: UI_PROJ.DAT: %s\n", error.c_str());
    return 1;
  }
  // The sample tracks: physics models, line speeds and camera sets. Their
  // database rows are in the game database's source.
  std::vector<trackgen::Track> tracks;
  for (const trackgen::Params& p : trackgen::SampleTracks()) {
    trackgen::Track t;
    if (!trackgen::Generate(p, &t, &error) || !trackgen::SelfCheck(t, &error)) {
      std::fprintf(stderr, "mkdisc: track %s: %s\n", p.name.c_str(), error.c_str());
      return 1;
    }
    tracks.push_back(std::move(t));
  }
  if (!trackgen::WriteDiscFiles(argv[1], tracks, &error)) {
    std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
    return 1;
  }
  // Quick-load indexes: the front end's files in the order it reads them (the
  // header blocks, then the data). Nothing opens game.qkl; it stays empty.
  const std::string disc = argv[1];
  qkl::Writer fe;
  for (const char* name : {"carresFE.dat", "carparts.dat"}) {
    std::vector<u8> image;
    if (!cli::ReadFile(disc + "/" + name, &image, &error)) {
      std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
      return 1;
    }
    if (!fe.AddFile(name, std::move(image)) || !fe.Add({0, name, 0}) || !fe.Add({2, name, 0})) {
      std::fprintf(stderr, "mkdisc: fe.qkl: %s is not a resource file\n", name);
      return 1;
    }
  }
  if (!qkl::WriteIndexFile(disc + "/fe.qkl", fe) || !qkl::WriteIndexFile(disc + "/game.qkl", qkl::Writer())) {
    std::fprintf(stderr, "mkdisc: cannot write the quick-load indexes\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("mkdisc", kUsage, Main, argc, argv); }
