// Shared set-up of the graphics library tests: the library started on the
// recording back end, scratch memory inside the console map, and a small
// writer of big-endian command streams.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/memmap.h"

namespace gxtest {

inline plat::gx::RecordingBackend& Rec() { return plat::gx::DefaultRecorder(); }

// Command-stream writer (display lists are big-endian).
struct Stream {
  std::vector<u8> b;
  Stream& U8(u32 v) {
    b.push_back(u8(v));
    return *this;
  }
  Stream& U16(u32 v) { return U8(v >> 8).U8(v); }
  Stream& F32(f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    return U16(v >> 16).U16(v);
  }
  Stream& Prim(u32 op, u32 count) { return U8(op).U16(count); }
  Stream& Pad32() {
    while (b.size() % 32) b.push_back(0);
    return *this;
  }
};

class GxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::MemMapInit();
    fifo_ = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x100000));
    mem_ = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x200000));
    std::memset(mem_, 0, kScratch);
    used_ = 0;
    GXInit(fifo_, 0x10000);
    Rec().recordDraws = true;
    Rec().journalCalls = false;
    Rec().ClearJournal();
    GXResetStats();
    // Clip position = eye position = model position.
    f32 ortho[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_DISABLE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
  }
  void TearDown() override {
    Rec().recordDraws = false;
    Rec().ClearJournal();
  }

  // 32-byte aligned scratch inside main RAM.
  u8* Alloc(size_t n) {
    u8* p = mem_ + used_;
    used_ += (n + 31) & ~size_t(31);
    EXPECT_LE(used_, kScratch);
    return p;
  }
  u8* Place(const Stream& s) {
    u8* p = Alloc(s.b.size());
    std::memcpy(p, s.b.data(), s.b.size());
    return p;
  }
  // The last end of scratch memory: main RAM ends there.
  u8* RamEnd() { return static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + plat::kMainRamSize)); }

  static constexpr size_t kScratch = 0x100000;
  u8* fifo_ = nullptr;
  u8* mem_ = nullptr;
  size_t used_ = 0;
};

}  // namespace gxtest
