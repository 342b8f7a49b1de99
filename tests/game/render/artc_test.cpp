// The auxiliary-RAM texture cache: residency by priority, one transfer at a
// time, restarts of a stuck transfer, and what the pool refuses.
#include <cstring>
#include <vector>

#include "car_fixture.h"
#include "game/render/artc.h"
#include "platform/ar.h"
#include "platform/interrupt.h"
#include "platform/os.h"

namespace {

// Drives the auxiliary-RAM texture cache through its public calls with textures whose texels all
// hold one byte, so a single texel read back tells which texture a pool hands out. Tex and Clut
// record their copies in m_tex and m_clut, and TearDown frees them after the pools. Most tests
// create a pool, add textures with priorities and run Step, which makes one scheduling pass and
// drains the transfer queue; the held-transfer test calls ARTCProcess alone so that its transfer
// stays in flight.
class ArtcTest : public CarRenderTest {
 protected:
  void TearDown() override {
    // The hold outlives a test's own objects, so it is lifted here before the pools and copies go.
    ARQSetHold(false);
    while (ARTCGetNumPools() > 0) ARTCReleasePool(ARTCGetNumPools() - 1);
    for (TMTexture_t* t : m_tex) ARTCFreeCopiedTexture(t);
    for (TMClut_t* c : m_clut) ARTCFreeCopiedClut(c);
    CarRenderTest::TearDown();
  }
  // An 8x8 I8 texture filled with `fill`, and a 16-entry palette.
  TMTexture_t* Tex(u8 fill, u32 side = 8) {
    TMTexture_t src{};
    std::vector<u8> bytes(side * side, fill);
    void* data = MemHAllocMem(MEM_HEAP_MAIN, u32(bytes.size()), MEM_FLAG_ALIGN32, 0);
    std::memcpy(data, bytes.data(), bytes.size());
    // I8 takes one byte a texel: side 8 gives 64 bytes, exactly the slot size the pools are made
    // with, and side 16 gives 256, too large for them.
    TMTextureTexNew(&src, data, u16(side), u16(side), GX_TF_I8, 1, u32(bytes.size()), nullptr);
    TMTexture_t* copy = ARTCMakeCopyOfTexture(&src);
    MemFree(data);
    m_tex.push_back(copy);
    return copy;
  }
  TMClut_t* Clut(u8 fill) {
    TMClut_t src{};
    void* data = MemHAllocMem(MEM_HEAP_MAIN, 32, MEM_FLAG_ALIGN32, 0);
    std::memset(data, fill, 32);
    // Sixteen RGB5A3 entries of two bytes each make the 32 bytes.
    TMTextureClutNew(&src, data, GX_TL_RGB5A3, 16, 32);
    TMClut_t* copy = ARTCMakeCopyOfClut(&src);
    MemFree(data);
    m_clut.push_back(copy);
    return copy;
  }
  static u8 FirstTexel(const TMTexture_t* t) {
    return *static_cast<const u8*>(TMTextureGetRawTexData(t, nullptr, nullptr, nullptr));
  }
  // Runs the step and lets the transfer queue finish.
  static void Step() {
    ARTCProcess();
    Settle();
  }
  // Lets the transfer queue run until nothing is in flight and every
  // completion has run (a completion may start the next transfer).
  static void Settle() {
    do PlatDrainInterrupts();
    while (ARQPending());
  }
  std::vector<TMTexture_t*> m_tex;
  std::vector<TMClut_t*> m_clut;
};

TEST_F(ArtcTest, TenSlotsTenTexturesAllResidentNoTransfer) {
  const s32 pool = ARTCCreatePool(64, 10, 10);
  ASSERT_EQ(pool, 0);
  // Indices are handed out in the order of adding; every later call names a texture by that index.
  for (u8 i = 0; i < 10; ++i) EXPECT_EQ(ARTCAddTex(pool, Tex(u8(i + 1)), Clut(i), 5 * i), i);
  for (int f = 0; f < 5; ++f) Step();
  for (s32 i = 0; i < 10; ++i) {
    TMTexture_t* t = nullptr;
    TMClut_t* c = nullptr;
    ASSERT_TRUE(ARTCGetTexAndClut(pool, i, &t, &c));
    EXPECT_EQ(FirstTexel(t), u8(i + 1));
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(ARTCGetSlotState(pool, i), u32(ARTC_SLOT_RESIDENT));
  }
  EXPECT_EQ(ARQPending(), 0u);
}

TEST_F(ArtcTest, HigherPrioritySwapsInOneTransferPerStep) {
  const s32 pool = ARTCCreatePool(64, 4, 2);
  // All four have priority 0, so the first two added take the two slots and textures 2 and 3 stay
  // out.
  for (u8 i = 0; i < 4; ++i) ARTCAddTex(pool, Tex(u8(10 + i)), Clut(i), 0);
  EXPECT_TRUE(ARTCGetTexAndClut(pool, 0, nullptr, nullptr));
  EXPECT_FALSE(ARTCGetTexAndClut(pool, 2, nullptr, nullptr));
  // Equal priority never replaces a resident texture.
  ARTCSetTexPriority(pool, 2, 0);
  Step();
  EXPECT_FALSE(ARTCGetTexAndClut(pool, 2, nullptr, nullptr));
  EXPECT_TRUE(ARTCGetTexAndClut(pool, 0, nullptr, nullptr));
  // Two wanted textures: the strongest first, the weakest resident goes
  // (the first found on ties).
  ARTCSetTexPriority(pool, 2, 50);
  ARTCSetTexPriority(pool, 3, 60);
  ARTCSetTexPriority(pool, 1, 1);
  // Residents 0 and 1 have priorities 0 and 1. This step puts texture 3 (60) in place of 0; the
  // next puts texture 2 (50) in place of 1.
  Step();
  TMTexture_t* t = nullptr;
  ASSERT_TRUE(ARTCGetTexAndClut(pool, 3, &t, nullptr));
  EXPECT_EQ(FirstTexel(t), 13);
  EXPECT_FALSE(ARTCGetTexAndClut(pool, 0, nullptr, nullptr));
  EXPECT_TRUE(ARTCGetTexAndClut(pool, 1, nullptr, nullptr));
  Step();
  ASSERT_TRUE(ARTCGetTexAndClut(pool, 2, &t, nullptr));
  EXPECT_EQ(FirstTexel(t), 12);
  EXPECT_FALSE(ARTCGetTexAndClut(pool, 1, nullptr, nullptr));
}

TEST_F(ArtcTest, HeldTransferIsNotResidentAndRestartsAfter121Steps) {
  const s32 pool = ARTCCreatePool(64, 3, 1);
  for (u8 i = 0; i < 3; ++i) ARTCAddTex(pool, Tex(u8(20 + i)), Clut(i), 0);
  ARQSetHold(true);
  ARTCSetTexPriority(pool, 1, 100);
  ARTCProcess();
  EXPECT_EQ(ARTCGetSlotState(pool, 0), u32(ARTC_SLOT_TRANSFERRING));
  EXPECT_FALSE(ARTCGetTexAndClut(pool, 1, nullptr, nullptr));
  // Texture 0 is lost as soon as the transfer into its slot starts, so for now neither texture can
  // be had.
  EXPECT_FALSE(ARTCGetTexAndClut(pool, 0, nullptr, nullptr));
  const u32 before = ARTCGetRestarts();
  // While one transfer is in flight nothing else is scheduled.
  ARTCSetTexPriority(pool, 2, 500);
  for (u32 f = 0; f < ARTC_TRANSFER_PATIENCE; ++f) ARTCProcess();
  EXPECT_EQ(ARTCGetRestarts(), before);
  ARTCProcess();
  EXPECT_EQ(ARTCGetRestarts(), before + 1);
  // Texture 2 now has priority 500, yet the restart repeats the transfer of texture 1 and does not
  // choose again.
  EXPECT_EQ(ARTCGetSlotTexture(pool, 0), 1);
  // The wait is counted afresh after a restart, so the second needs the full patience plus one
  // step again.
  for (u32 f = 0; f < ARTC_TRANSFER_PATIENCE + 1; ++f) ARTCProcess();
  EXPECT_EQ(ARTCGetRestarts(), before + 2);
  ARQSetHold(false);
  // No ARTCProcess runs here: the completion alone makes texture 1 resident, and texture 2 gets no
  // chance to replace it.
  Settle();
  TMTexture_t* t = nullptr;
  ASSERT_TRUE(ARTCGetTexAndClut(pool, 1, &t, nullptr));
  EXPECT_EQ(FirstTexel(t), 21);
}

TEST_F(ArtcTest, RefusesSecondPoolFullPoolAndOversizeTexture) {
  EXPECT_EQ(ARTCCreatePool(0, 4, 2), -1);
  EXPECT_EQ(ARTCCreatePool(64, 0, 2), -1);
  const s32 pool = ARTCCreatePool(64, 2, 2);
  ASSERT_EQ(pool, 0);
  EXPECT_EQ(ARTCCreatePool(64, 2, 2), -1);
  EXPECT_EQ(ARTCGetNumPools(), 1);
  EXPECT_EQ(ARTCAddTex(pool, Tex(1, 16), Clut(0), 0), -1);  // 256 bytes > 64
  EXPECT_EQ(ARTCAddTex(pool, nullptr, nullptr, 0), -1);
  EXPECT_EQ(ARTCAddTex(pool, Tex(1), Clut(0), 0), 0);
  EXPECT_EQ(ARTCAddTex(pool, Tex(2), Clut(0), 0), 1);
  EXPECT_EQ(ARTCAddTex(pool, Tex(3), Clut(0), 0), -1);
  EXPECT_EQ(ARTCAddTex(pool + 1, Tex(3), Clut(0), 0), -1);
  EXPECT_FALSE(ARTCGetTexAndClut(pool, 5, nullptr, nullptr));
  ARTCReleasePool(pool);
  EXPECT_EQ(ARTCGetNumPools(), 0);
  // The released pool's index 0 is handed out again.
  EXPECT_EQ(ARTCCreatePool(64, 2, 2), 0);
}

}  // namespace
