/*
 * Brings the engine up on the recording graphics back end, feeds it scenes compiled on the spot
 * and turns what was drawn into text that tests can compare. A test runs between SetUp and
 * TearDown: Project writes and opens the data, Frame advances and renders, then Lines and Draws
 * read the recorder that Frame filled. DrawCustom skips the movie path and calls the custom
 * control hook directly, with a shape from MakeRect. The recorder and the temp folder "fenradraw"
 * are shared state, so flags and files outlive a single call.
 */
#include "fenradraw_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Source/Common/Font/font.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "platform/byteorder.h"
#include "platform/dvd.h"
#include "platform/gx.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/mtx.h"
#include "platform/os.h"
#include "platform/vi.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"
#include "ui/runtime/IvoxRender.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

namespace fenradraw {

// Order matters: the heap comes up before the matrix, graphics, font, file and resource layers,
// and the Fenra object comes last. TearDown undoes these in exact reverse.
void FenraDraw::SetUp() {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  VIInit();
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {{'M', 'A', 'I', 'N'}, MEM_HEAP_MAIN, plat::kMainRamBase, 0xC00000u, 32, 0};
  MemInitParms_t parms{};
  parms.pMainHeapDef = &kMain;
  ASSERT_EQ(MemInit(&parms), 0u);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  ASSERT_EQ(MatInit(3), 0u);
  ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
  MatSetStack(MAT_NUM_RESERVED_STACKS);
  MatResetStack();
  GlibInitBlock_t b{};
  b.LLGlibInfo = {640, 448, 0, 0, 0, GLIB_RENDERMODE_480_INT_DF, 1, 0, {0, 0, 0, 0}, 0x100000};
  ASSERT_EQ(GlibInit(&b), 0u);
  const FontInitParms_t fp = {4, 1, MEM_HEAP_MAIN, 640, 448};
  ASSERT_EQ(FontInit(&fp), 0u);
  const std::string& root = TestTempFolder("fenradraw");
  // The folder name is the same for each test, so a copy from an earlier test may be there;
  // without overwrite_existing copy_file would fail on it.
  std::filesystem::copy_file(std::string(TestDiscRoot()) + "/FONTS.DAT", root + "/FONTS.DAT",
                             std::filesystem::copy_options::overwrite_existing);
  PlatDvdSetRoot(root.c_str());
  ASSERT_EQ(TestFilesUp(16), 0u);
  ASSERT_EQ(ResInit(32), 0u);
  Rec().journalCalls = true;
  Rec().recordDraws = true;
  Rec().ClearJournal();
  fenra = new Fenra();
  fenra->Init(&itf);
}

// The Fenra object goes first, while the resource, file and heap layers under it still run. The
// recorder is shared, so its flags are switched off again for later tests.
void FenraDraw::TearDown() {
  fenra->Exit();
  delete fenra;
  ResShutdown();
  FileShutdown();
  FontShutdown();
  GlibShutdown();
  MatShutdown();
  MemShutdown();
  Rec().journalCalls = false;
  Rec().recordDraws = false;
  Rec().ClearJournal();
  PlatReset();
}

void FenraDraw::Project(const std::vector<std::string>& scenes, const std::string& groupFile) {
  vuiproj::Group g{groupFile, {}};
  for (const std::string& s : scenes) {
    vmvc::Image image;
    std::string error;
    ASSERT_TRUE(vmvc::Compile(s, &image, &error)) << error;
    // The movie name is the text between the scene's first two quotes: for movie "tests/draw", q
    // is 6 and e is 17, giving the 10 characters from position 7.
    const size_t q = s.find('"'), e = s.find('"', q + 1);
    vuiproj::Movie m{s.substr(q + 1, e - q - 1), {}};
    ASSERT_TRUE(vmvc::WriteMovieFile(image, &m.file, &error)) << error;
    g.movies.push_back(std::move(m));
  }
  std::vector<u8> proj;
  std::vector<std::vector<u8>> files;
  std::string error;
  ASSERT_TRUE(vuiproj::Build({g}, &proj, &files, &error)) << error;
  const std::string& root = TestTempFolder("fenradraw");
  ASSERT_TRUE(resfile::WriteFile(root + "/UI_PROJ.DAT", proj));
  // One group is built, so files holds its data at index 0. UI_PROJ.DAT is overwritten by each
  // call, while the group file keeps the name the caller chose.
  ASSERT_TRUE(resfile::WriteFile(root + "/" + groupFile, files[0]));
  ASSERT_TRUE(fenra->LoadProject("UI_PROJ.DAT"));
}

void FenraDraw::Frame(u32 ms) {
  fenra->Process(ms);
  f32 ortho[4][4];
  // Top 0 and bottom 448 make y grow downwards, so stage units equal window pixels.
  MTXOrtho(ortho, 0, 448, 0, 640, 0, 1000);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXSetViewport(0, 0, 640, 448, 0, 1);
  Mat_t unit;
  MatMakeUnitMatrix(&unit);
  MatSetSlot(3, &unit);
  // Cleared after Process, so the journal holds only this render; calls made during the update can
  // be seen only by running Process without Frame.
  Rec().ClearJournal();
  IvoxRender();
}

std::vector<std::string> FenraDraw::Lines(const std::vector<std::string>& prefixes) {
  std::vector<std::string> out;
  for (const std::string& c : Rec().calls)
    for (const std::string& p : prefixes)
      if (c.rfind(p, 0) == 0) {
        out.push_back(c);
        // A call matching several prefixes is listed once.
        break;
      }
  return out;
}

std::vector<std::string> FenraDraw::Draws() {
  std::vector<std::string> out;
  for (const auto& d : Rec().draws) {
    if (d.vertices.empty()) continue;
    // The bounds start inverted, so the first vertex replaces all four.
    f32 x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& v : d.vertices) {
      x0 = std::min(x0, v.win[0]), x1 = std::max(x1, v.win[0]);
      y0 = std::min(y0, v.win[1]), y1 = std::max(y1, v.win[1]);
    }
    const u8* c = d.vertices[0].color[0];
    char line[160];
    std::snprintf(line, sizeof line, "n%zu rgba %u %u %u %u box %.1f %.1f %.1f %.1f", d.vertices.size(), c[0], c[1],
                  c[2], c[3], x0, y0, x1, y1);
    out.push_back(line);
  }
  return out;
}

FenraRenderUnit* FenraDraw::MakeRect(f32 x0, f32 y0, f32 x1, f32 y1, const u8 rgba[4]) {
  // 96 bytes: two 16-bit fields, a 44-byte style record at offset 4, then from offset 48 two
  // triangles of three x, y float pairs, 24 bytes each. All numbers are stored big-endian.
  std::vector<u8> d(2 + 2 + 44 + 2 * 24, 0);
  plat::put_be16(&d[0], 1);
  plat::put_be16(&d[2], 1);
  u8* st = &d[4];
  plat::put_be16(st, 2);
  plat::put_be32(st + 4, FenraRenderUnit::STYLE_TYPE_SOLID);
  std::memcpy(st + 12, rgba, 4);
  const f32 pts[12] = {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1};
  for (int i = 0; i < 12; ++i) {
    u32 bits;
    std::memcpy(&bits, &pts[i], 4);
    plat::put_be32(&d[48 + 4 * i], bits);
  }
  return FenraRenderUnit::Create(7, d.data(), u32(d.size()));
}

// Does not clear the recorder, so draws add up over calls unless the caller empties it first.
void FenraDraw::DrawCustom(const char* type, FenraRenderUnit* unit, const char* props, const f32 colourMul[4]) {
  f32 ortho[4][4];
  MTXOrtho(ortho, 0, 448, 0, 640, 0, 1000);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXSetViewport(0, 0, 640, 448, 0, 1);
  Mat_t m;
  MatMakeUnitMatrix(&m);
  MatSetSlot(3, &m);
  ASSERT_TRUE(IvoxMath::ClipStackPushUnit());
  // Changes only the entry just pushed, which the pop below discards, so the multipliers do not
  // reach later draws.
  if (colourMul) std::memcpy(IvoxMath::ClipStackGetTop()->colorMul, colourMul, 16);
  gIvoxFuncs.pfnCustomControlRender(const_cast<char*>(type), const_cast<char*>("/control"), unit, props);
  IvoxMath::ClipStackPop();
}

void PutLibrary(const std::string& name, u32 n) {
  std::vector<resfile::Entry> entries;
  for (u32 i = 0; i < n; ++i) {
    texfile::Texture t;
    t.Name = "", t.Format = GX_TF_RGBA8;
    t.Pixels.Width = t.Pixels.Height = 4;
    // Each byte of item i is 40 + i, so item 3 is filled with 43 and items can be told apart by
    // colour; the value wraps to 0 at i = 216.
    t.Pixels.Rgba.assign(4 * 4 * 4, u8(40 + i));
    resfile::Entry e;
    e.Label = "item" + std::to_string(i);
    std::string error;
    ASSERT_TRUE(texfile::BuildMaterialFile({t}, {}, &e.Data, &error)) << error;
    entries.push_back(std::move(e));
  }
  std::vector<u8> file;
  ASSERT_TRUE(resfile::Build(entries, resfile::Options{}, file));
  ASSERT_TRUE(resfile::WriteFile(TestTempFolder("fenradraw") + "/" + name, file));
}

}  // namespace fenradraw
