// The frame driver started on the recording back end under the virtual
// clock, with a main heap and the matrix stacks, for the driver, viewport and
// font tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/system/sys.h"
#include "platform/gx_backend.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/vi.h"

namespace glibtest {

inline plat::gx::RecordingBackend& Rec() { return plat::gx::DefaultRecorder(); }

inline GlibInitBlock_t GameBlock() {
  GlibInitBlock_t b{};
  b.LLGlibInfo = {640, 448, 0, 0, 0, GLIB_RENDERMODE_480_INT_DF, 1, 0, {0, 0, 0, 0}, 0x100000};
  return b;
}

class GlibTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    Rec().journalCalls = true;
    Rec().recordDraws = true;
    Rec().ClearJournal();
    if (StartDriver()) {
      const GlibInitBlock_t block = GameBlock();
      ASSERT_EQ(GlibInit(&block), 0u);
    }
    Rec().ClearJournal();
  }
  void TearDown() override {
    if (GlibIsActive()) GlibShutdown();
    MatShutdown();
    MemShutdown();
    Rec().journalCalls = false;
    Rec().recordDraws = false;
    Rec().ClearJournal();
    PlatReset();
  }
  virtual bool StartDriver() const { return true; }

  // The journal's lines that start with a call name, in order.
  static std::vector<std::string> Calls(const char* prefix = "GX") {
    std::vector<std::string> out;
    for (const std::string& c : Rec().calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  static bool Has(const std::string& call) {
    const auto& c = Rec().calls;
    return std::any_of(c.begin(), c.end(), [&](const std::string& s) { return s.rfind(call, 0) == 0; });
  }
  // Position of the first line starting with call, or -1.
  static long IndexOf(const std::string& call) {
    const auto& c = Rec().calls;
    for (size_t i = 0; i < c.size(); ++i)
      if (c[i].rfind(call, 0) == 0) return long(i);
    return -1;
  }
};

}  // namespace glibtest
