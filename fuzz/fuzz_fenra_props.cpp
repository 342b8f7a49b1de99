// Fuzzes what scripts hand the layer's two custom controls: custom
// properties of swappable images (any bytes), and extern-variable names and
// values and commands of both controls, on a layer with two image slots and
// two library slots and a video table with one library (whose file does not
// exist: items are refused).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Source/Common/Resource/res.h"
#include "fuzz_setup.h"
#include "ui/host/fenracontrols.h"

namespace {
struct Itf : FenraInterface {
  Itf() {
    m_uMaxLibraries = 2;
    m_uMaxSwappables = 2;
  }
  void SendMessage(u32, const FenraMessage&, FenraMessage*) override {}
  const char* GetExternVariable(const char*) override { return nullptr; }
  void SetExternVariable(const char*, const char*) override {}
  void SendCommand(const char*, const char*) override {}
  char* LoadVariables(const char*) override { return nullptr; }
  void CustomRender(const IvoxCXForm&, const char*, const char*, const char*, f32, f32, f32, f32) override {}
};

Fenra* g_fenra = nullptr;
Itf g_itf;
UIGLibraryInfo_t* g_table = nullptr;

std::string Take(const uint8_t*& p, const uint8_t* end) {
  std::string s;
  const size_t n = p < end ? size_t(*p++ % 48) : 0;
  for (size_t i = 0; i < n && p < end; ++i) s += char(*p++ ? p[-1] : '=');
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static bool up = [] {
    FuzzMemUp(0x800000);
    FuzzDiscUp("/tmp/fuzz_fenra_props_XXXXXX");
    ResInit(8);
    g_fenra = new Fenra();
    g_fenra->Init(&g_itf);
    const UIGLibrariesInitParms_t p = {1, 0, 1};
    g_table = UIGLibraryInit(&p);
    UIGLibrarySetGlobal(UIGLIBRARY_GLOBAL_ITEMS, g_table);
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size > 4096) return 0;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  static const char* const kPrefixes[] = {"fenraImage", "fenraFmv"};
  IvoxCXForm cx = {{1, 1, 1, 1}, {0, 0, 0, 0}};
  while (p < end) {
    const u8 op = *p++;
    const std::string a = Take(p, end), b = Take(p, end);
    const std::string name = std::string(kPrefixes[op & 1]) + a;
    switch ((op >> 1) % 4) {
      case 0:
        if (op & 1) FenraFmv::GetInstance()->SetExternVariable(name.c_str(), b.c_str());
        else FenraSwappableC::GetInstance()->SetExternVariable(name.c_str(), b.c_str());
        break;
      case 1:
        if (op & 1) (void)FenraFmv::GetInstance()->GetExternVariable(name.c_str());
        else (void)FenraSwappableC::GetInstance()->GetExternVariable(name.c_str());
        break;
      case 2:
        if (op & 1) FenraFmv::GetInstance()->ProcessAction(b.c_str());
        else FenraSwappableC::GetInstance()->ProcessAction(b.c_str());
        break;
      default:
        if (op & 1) FenraFmv::GetInstance()->CustomRender(cx, nullptr, "fenraFmv", "/t", b.c_str());
        else FenraSwappableC::GetInstance()->CustomRender(cx, nullptr, "fenraImage", "/t", (a + b).c_str());
        break;
    }
  }
  // Every slot goes back to its start for the next input.
  FenraFmv::GetInstance()->Reset();
  for (u32 i = 0; i < 2; ++i) FenraSwappableC::GetInstance()->Slot(i)->SetUnused();
  FenraSwappableC::GetInstance()->Init(2, g_fenra->m_pOpaque);
  if (MemCheckSentinelAll(MEM_HEAP_MAIN)) std::abort();
  return 0;
}
