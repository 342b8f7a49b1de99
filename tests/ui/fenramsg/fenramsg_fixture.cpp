/*
 * Brings up the emulated platform, a main heap and an auxiliary-RAM heap for two test fixtures.
 * The smaller one stops there; the larger goes on through matrices, graphics, fonts, files,
 * resources and the service registry to a front-end UI object. Tear-down destroys the UI objects
 * first, then the modules under them, with memory and the platform last. Script output is routed
 * through a hook into one static list that set-up empties for each test. Sample movies are
 * compiled and packed while the test runs.
 */
#include "fenramsg_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>

#include "Source/Common/Font/font.h"
#include "Source/Common/AuxRam/auxram.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/vi.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uiservice.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

namespace fenramsg {

std::vector<std::string> FenraMsg::trace;

namespace {
// Formats into a fixed buffer, so text beyond 511 characters is cut. Trailing newlines are removed
// so that tests can compare the bare line.
void Trace(const char* fmt, ...) {
  char line[512];
  va_list a;
  va_start(a, fmt);
  std::vsnprintf(line, sizeof line, fmt, a);
  va_end(a);
  std::string s(line);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  FenraMsg::trace.push_back(s);
}

void MemoryUp() {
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
  // The interface keeps movie files in auxiliary RAM.
  const u32 aram = AuxRamInit();
  MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, aram + 256, 0x400000, 128, 32);
}
}  // namespace

void MemoryOnly::SetUp() { MemoryUp(); }
void MemoryOnly::TearDown() {
  FenraExtMessage::Reset();
  // Set-up creates no registry here, but a test may create one itself, so it is dropped while the
  // heap still exists.
  Service::ManagerConcreteC::DestroyInstance();
  MemShutdown();
  PlatReset();
}

void FenraMsg::SetUp() {
  MemoryUp();
  ASSERT_EQ(MatInit(3), 0u);
  ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
  MatSetStack(MAT_NUM_RESERVED_STACKS);
  MatResetStack();
  GlibInitBlock_t b{};
  b.LLGlibInfo = {640, 448, 0, 0, 0, GLIB_RENDERMODE_480_INT_DF, 1, 0, {0, 0, 0, 0}, 0x100000};
  ASSERT_EQ(GlibInit(&b), 0u);
  const FontInitParms_t fp = {4, 1, MEM_HEAP_MAIN, 640, 448};
  ASSERT_EQ(FontInit(&fp), 0u);
  const std::string& root = TestTempFolder("fenramsg");
  // The disc root moves to the temporary folder below, so the font file has to be copied there.
  // Overwriting lets the next test reuse the same folder.
  std::filesystem::copy_file(std::string(TestDiscRoot()) + "/FONTS.DAT", root + "/FONTS.DAT",
                             std::filesystem::copy_options::overwrite_existing);
  PlatDvdSetRoot(root.c_str());
  ASSERT_EQ(TestFilesUp(16), 0u);
  ASSERT_EQ(ResInit(32), 0u);
  Service::ManagerConcreteC::CreateInstance(200);
  trace.clear();
  itf = new FenraVeltra(1);
  fenra = new Fenra();
  fenra->Init(itf);
  gIvoxFuncs.pfnDebugPrint = Trace;
}

void FenraMsg::TearDown() {
  fenra->Exit();
  delete fenra;
  delete itf;
  Service::ManagerConcreteC::DestroyInstance();
  ResShutdown();
  FileShutdown();
  FontShutdown();
  GlibShutdown();
  MatShutdown();
  MemShutdown();
  PlatReset();
}

void FenraMsg::SampleProject() {
  vuiproj::Group g{"UIMSG.DAT", {}};
  const auto groups = vuiproj::SampleGroups();
  for (const std::string& s : groups[1].second) {
    vmvc::Image image;
    std::string error;
    ASSERT_TRUE(vmvc::Compile(s, &image, &error)) << error;
    // The movie's name is the text between the first two quotes: in x "Menu" they sit at 2 and 7,
    // so four characters are taken from 3.
    const size_t q = s.find('"'), e = s.find('"', q + 1);
    vuiproj::Movie m{s.substr(q + 1, e - q - 1), {}};
    ASSERT_TRUE(vmvc::WriteMovieFile(image, &m.file, &error)) << error;
    g.movies.push_back(std::move(m));
  }
  std::vector<u8> proj;
  std::vector<std::vector<u8>> files;
  std::string error;
  ASSERT_TRUE(vuiproj::Build({g}, &proj, &files, &error)) << error;
  const std::string& root = TestTempFolder("fenramsg");
  ASSERT_TRUE(resfile::WriteFile(root + "/UI_PROJ.DAT", proj));
  // One group was built, so its file is the first, written under the name the group gave it. Both
  // files must be on disk before the project is loaded.
  ASSERT_TRUE(resfile::WriteFile(root + "/UIMSG.DAT", files[0]));
  ASSERT_TRUE(fenra->LoadProject("UI_PROJ.DAT"));
}

void FenraMsg::Frame(u32 ms) { fenra->Process(ms); }

}  // namespace fenramsg
