// Shared set-up of the model-renderer tests: a fresh heap, the model layer
// started, and images copied into the heap (files are relocated in place
// inside the console map).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "gcmp/gcmptool.h"
#include "tmodel/tmodel.h"

namespace tmtest {

class TmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gcmptool::Reset();
    TMModelInit(17);
  }
  void TearDown() override { TMModelShutdown(); }

  // A copy of the bytes in the main heap, 32-byte aligned.
  static u8* InHeap(const std::vector<u8>& bytes) {
    u8* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(std::max<size_t>(bytes.size(), 1)), MEM_FLAG_ALIGN32, 0));
    EXPECT_NE(p, nullptr);
    if (p) std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }
  // Builds, copies and relocates a model; the header, or null.
  TMHeader_t* Load(const tmodel::Model& m, u32* size = nullptr) {
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
    auto* h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
    if (size) *size = u32(bytes.size());
    if (h) TMModelResRelocate(h, u32(bytes.size()));
    return h;
  }
};

}  // namespace tmtest
