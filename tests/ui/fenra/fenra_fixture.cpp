/*
 * Sets up a small engine once per test binary and writes project files, compiled from scene text,
 * into a temporary folder that serves as the disc. The heap comes first, then the disc root, the
 * file module and the resource manager, which are closed in reverse at exit. Tests call
 * FenraTestEnv before they open anything.
 */
#include "fenra_fixture.h"

#include <cstdlib>

#include "Source/Common/fileio/file.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

const std::string& FenraTestDisc() { return TestTempFolder("vui"); }

void FenraTestEnv() {
  static bool done = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0xE00000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    PlatDvdSetRoot(FenraTestDisc().c_str());
    TestFilesUp(32);
    ResInit(64);
    // The file module's locks are host objects: put it down at exit.
    std::atexit([] {
      ResShutdown();
      FileShutdown();
    });
    return true;
  }();
  (void)done;
}

void FenraPutFile(const std::string& name, const std::vector<u8>& bytes) {
  resfile::WriteFile(FenraTestDisc() + "/" + name, bytes);
}

bool FenraPutProject(const std::string& groupFile, const std::vector<std::string>& scenes, const std::string& project) {
  vuiproj::Group g;
  g.fileName = groupFile;
  for (const std::string& s : scenes) {
    vmvc::Image image;
    std::string error;
    if (!vmvc::Compile(s, &image, &error)) return false;
    vuiproj::Movie m;
    // The movie's name is the text between the first two quotes: movie "tests/a" gives tests/a.
    const size_t q = s.find('"'), e = s.find('"', q + 1);
    m.name = s.substr(q + 1, e - q - 1);
    if (!vmvc::WriteMovieFile(image, &m.file, &error)) return false;
    g.movies.push_back(std::move(m));
  }
  std::vector<u8> proj;
  std::vector<std::vector<u8>> files;
  std::string error;
  if (!vuiproj::Build({g}, &proj, &files, &error)) return false;
  FenraPutFile(project, proj);
  // One group went in, so its file is the first one out.
  FenraPutFile(groupFile, files[0]);
  return true;
}
