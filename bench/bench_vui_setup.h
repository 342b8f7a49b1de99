// Shared by the benchmarks that draw a UI movie through the host layer: the
// engine pieces a UI frame needs, the screen's mapping, and a project of
// compiled scene sources mounted as the disc.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Source/Common/Font/font.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/matrix/matrix.h"
#include "platform/dvd.h"
#include "platform/gx.h"
#include "platform/memmap.h"
#include "platform/mtx.h"
#include "resfile/resfile.h"
#include "ui/host/fenra.h"
#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

namespace benchvui {

// Answers nothing; a bench overrides the messages its movie asks for.
class QuietInterface : public FenraInterface {
 public:
  void SendMessage(u32, const FenraMessage&, FenraMessage*) override {}
  const char* GetExternVariable(const char*) override { return nullptr; }
  void SetExternVariable(const char*, const char*) override {}
  void SendCommand(const char*, const char*) override {}
  char* LoadVariables(const char*) override { return nullptr; }
  void CustomRender(const IvoxCXForm&, const char*, const char*, const char*, f32, f32, f32, f32) override {}
};

// Main heap, graphics, matrix stacks and fonts at the front end's size.
inline void EngineUp() {
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {{'M', 'A', 'I', 'N'}, MEM_HEAP_MAIN, plat::kMainRamBase, 0xC00000u, 32, 0};
  MemInitParms_t parms{};
  parms.pMainHeapDef = &kMain;
  MemInit(&parms);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  GXInit(plat::MemMapPtr(plat::kMainRamBase + 0xE00000), 0x10000);
  MatInit(3);
  MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
  MatSetStack(MAT_NUM_RESERVED_STACKS);
  MatResetStack();
  const FontInitParms_t fp = {4, 1, MEM_HEAP_MAIN, 640, 448};
  FontInit(&fp);
}

// The 640 x 448 screen in pixels, the UI's matrix slot a unit matrix.
inline void ScreenMapping() {
  f32 ortho[4][4];
  MTXOrtho(ortho, 0, 448, 0, 640, 0, 1000);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXSetViewport(0, 0, 640, 448, 0, 1);
  Mat_t unit;
  MatMakeUnitMatrix(&unit);
  MatSetSlot(3, &unit);
}

// One group file of scene sources ("movie \"name\" ..." each), compiled.
inline bool CompileGroup(const std::string& file, const std::vector<std::string>& scenes, vuiproj::Group* out,
                         std::string* error) {
  vuiproj::Group g{file, {}};
  for (const std::string& s : scenes) {
    vmvc::Image image;
    if (!vmvc::Compile(s, &image, error)) return false;
    const size_t q = s.find('"'), e = s.find('"', q + 1);
    vuiproj::Movie m{s.substr(q + 1, e - q - 1), {}};
    if (!vmvc::WriteMovieFile(image, &m.file, error)) return false;
    g.movies.push_back(std::move(m));
  }
  *out = std::move(g);
  return true;
}

// Writes the project and its group files into a new folder under /tmp
// (beside copies of `extra` files), mounts it as the disc and starts files
// and resources.
inline bool MountProject(const char* prefix, const std::vector<vuiproj::Group>& groups,
                         const std::vector<std::string>& extra, u32 resources, std::string* error) {
  std::string root = std::string("/tmp/") + prefix + "_XXXXXX";
  if (!mkdtemp(root.data())) return *error = "no temporary folder", false;
  std::vector<u8> proj;
  std::vector<std::vector<u8>> files;
  if (!vuiproj::Build(groups, &proj, &files, error)) return false;
  resfile::WriteFile(root + "/UI_PROJ.DAT", proj);
  for (size_t i = 0; i < groups.size(); ++i) resfile::WriteFile(root + "/" + groups[i].fileName, files[i]);
  for (const std::string& f : extra)
    std::filesystem::copy_file(f, root + "/" + std::filesystem::path(f).filename().string());
  PlatDvdSetRoot(root.c_str());
  static FilevDevice_t device = {{FILE_DEVICE_CD}, {""}, 1};
  static FilevDeviceList_t list = {{&device}, 1};
  FileSetDeviceList(&list);
  FileSetDefaultDevice(0);
  FileInitParmT p{};
  p.uMaxFiles = p.uMaxOpenFiles = 8;
  FileInit(&p);
  ResInit(resources);
  return true;
}

}  // namespace benchvui
