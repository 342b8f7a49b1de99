// Shared set-up of the track presentation tests: a fresh heap, the model
// renderer's registries and pools, GX on the recording back end and one
// matrix stack.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tm_fixture.h"
#include "platform/gx_backend.h"

namespace rendertest {

inline plat::gx::RecordingBackend& Rec() { return plat::gx::DefaultRecorder(); }

class RenderTest : public tmtest::TmTest {
 protected:
  void SetUp() override {
    TmTest::SetUp();
    fifo_ = InHeap(std::vector<u8>(0x10000));
    GXInit(fifo_, 0x10000);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    TMMaterialListInit(64);
    const u32 pools[9] = {0, 0, 0, 0, 64, 0, 0, 0, 8};
    TMMaterialInit(pools);
    ASSERT_EQ(MatInit(1), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 32), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    Rec().journalCalls = true;
    Rec().ClearJournal();
  }
  void TearDown() override {
    Rec().journalCalls = false;
    Rec().ClearJournal();
    MatShutdown();
    TMRenderShutdown();
    TMMaterialShutdown();
    TMMaterialListShutdown();
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    TMTexLibRegistryShutdown();
    TmTest::TearDown();
  }
  // Journal lines that start with the call's name.
  static int Count(const char* call) {
    int n = 0;
    const std::string c = std::string(call) + " ";
    for (const std::string& l : Rec().calls)
      if (l.rfind(c, 0) == 0) ++n;
    return n;
  }
  static std::vector<std::string> Lines(const char* call) {
    std::vector<std::string> out;
    const std::string c = std::string(call) + " ";
    for (const std::string& l : Rec().calls)
      if (l.rfind(c, 0) == 0) out.push_back(l);
    return out;
  }
  u8* fifo_ = nullptr;
};

// A one-triangle geometry of the given material and flags.
inline tmodel::Geometry Tri(s16 extent, u8 flags = 0) {
  tmodel::Geometry g;
  tmodel::Channel pos;
  pos.Attr = GX_VA_POS, pos.Type = GX_F32, pos.Values = {0, 0, 0, 100, 0, 0, 0, 100, 0};
  g.Channels = {pos};
  g.Corners = {0, 1, 2};
  g.Extent = extent;
  g.Flags = flags;
  return g;
}

}  // namespace rendertest
