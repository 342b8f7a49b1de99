// Animated textures: cells of a sheet, lookups and deletion.
#include <gtest/gtest.h>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/animtexlib/animtexlib.h"
#include "partparm/partparm.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"

namespace {

class AnimTex : public ::testing::Test {
 protected:
  void SetUp() override {
    animtest::Env();
    ASSERT_EQ(TexInit(MEM_HEAP_MAIN, 8, 8), 0u);
    // Room for three animated textures. The deletion test counts on this number: it adds "a", "b"
    // and "c" and expects a fourth to be refused.
    AnimTexLibInitParms_t p{3};
    ASSERT_EQ(AnimTexLibInit(&p), 0u);
  }
  void TearDown() override {
    // The reverse of SetUp: the animated textures go while the texture library beneath them is
    // still up.
    AnimTexLibShutdown();
    TexShutdown();
  }
  // Builds a 16 x 16 texture, wraps it in a resource of the given frame grid and registers a heap
  // copy of it. The result is null when the library refuses the texture, for instance because it
  // is full, so callers check it where that matters.
  static AnimTexObj_t* Add(const char* name, u16 frames, u16 rows, u16 cols) {
    const std::vector<u8> tex = texfile::BuildRaw(16, 16, 1, 0, {{std::vector<u8>(256, 0x80), {}}});
    const std::vector<u8> res = partparm::BuildAnimTex(name, true, frames, rows, cols, tex);
    auto* p = reinterpret_cast<AnimTexParms*>(animtest::InHeap(res));
    AnimExternRes ext{};
    return AnimTexObjAddExtern(p, u32(res.size()), &ext, 0);
  }
};

TEST_F(AnimTex, FramesAreCellsOfTheSheet) {
  AnimTexObj_t* t = Add("fire", 16, 4, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isBound);
  // One cell is 1 / 4 columns = 0.25 of the sheet wide.
  EXPECT_EQ(t->offsetU, 0.25f);
  Vec2_t uv[4];
  // With speed 0 the frame is the offset, 5. In a sheet of 4 columns that is row 1, column 1, so
  // the cell runs from (0.25, 0.25) to (0.5, 0.5); uv[0] and uv[2] are its opposite corners.
  AnimTexGenUVsWithOffset(t, 0, 5, 0, uv);
  EXPECT_EQ(uv[0].vx, 0.25f);
  EXPECT_EQ(uv[0].vy, 0.25f);
  EXPECT_EQ(uv[2].vx, 0.5f);
  EXPECT_EQ(uv[2].vy, 0.5f);
  AnimTexGenUVsWithOffset(t, 1000, 5, 0, uv);
  EXPECT_EQ(uv[0].vx, 0.25f) << "speed 0 always shows frame offset";
  // Time 30 at 10 per frame gives frame 3, the last cell of the top row: 3 x 0.25 = 0.75.
  AnimTexGenUVsWithOffset(t, 30, 0, 10, uv);
  EXPECT_EQ(uv[0].vx, 0.75f) << "frame 3";
  EXPECT_EQ(t->LLTexBindInfo.pFrames[5].TopLeft.vx, 0.25f);
  AnimTexObj_t* flat = Add("empty", 4, 0, 0);
  ASSERT_NE(flat, nullptr) << "no rows or columns count as one";
  // A single column spans the full width, so the right edge is at 1.0 whichever frame is chosen.
  AnimTexGenUVsWithOffset(flat, 3, 1, 1, uv);
  EXPECT_EQ(uv[2].vx, 1.0f);
}

// The texture file is read in words: an offset or address off the word
// grid is refused like one outside the resource.
TEST_F(AnimTex, AMisalignedTextureIsRefused) {
  const std::vector<u8> tex = texfile::BuildRaw(16, 16, 1, 0, {{std::vector<u8>(256, 0x80), {}}});
  std::vector<u8> res = partparm::BuildAnimTex("odd", true, 1, 1, 1, tex);
  res.insert(res.begin() + 64, 0);  // the texture one byte further on
  res[43] = 65;                     // its offset (big-endian 64 before)
  AnimExternRes ext{};
  EXPECT_EQ(AnimTexObjAddExtern(reinterpret_cast<AnimTexParms*>(animtest::InHeap(res)), u32(res.size()), &ext, 0),
            nullptr);
  res = partparm::BuildAnimTex("late", true, 1, 1, 1, tex);
  auto* p = reinterpret_cast<AnimTexParms*>(animtest::InHeap(res));
  // With the flag set, pTexture is taken as an address instead of an offset, so this covers the
  // second way a texture can be reached.
  p->relocated = 1;  // marked relocated, with an address off the grid
  p->pTexture = u32(reinterpret_cast<uintptr_t>(p)) + 65;
  EXPECT_EQ(AnimTexObjAddExtern(p, u32(res.size()), &ext, 0), nullptr);
}

TEST_F(AnimTex, DeletingTheFirstOfThreeKeepsTheOthersFindable) {
  AnimTexObj_t* a = Add("a", 1, 1, 1);
  Add("b", 1, 1, 1);
  Add("c", 1, 1, 1);
  EXPECT_EQ(Add("d", 1, 1, 1), nullptr) << "the library is full";
  AnimTexObjDelete(a);
  ASSERT_NE(AnimTexGetByName("b"), nullptr);
  ASSERT_NE(AnimTexGetByName("c"), nullptr);
  EXPECT_EQ(AnimTexGetByName("a"), nullptr);
  // The count drops with the deletion, and the slot that came free is what lets "d" in below.
  EXPECT_EQ(AnimTexLibGetState()->numNodes, 2u);
  EXPECT_NE(Add("d", 1, 1, 1), nullptr);
}

TEST_F(AnimTex, UnloadingTheResourceKeepsTheBoundImage) {
  ASSERT_EQ(ResInit(4), 0u);
  const std::vector<u8> tex = texfile::BuildRaw(16, 16, 1, 0, {{std::vector<u8>(256, 0x80), {}}});
  const std::vector<u8> res = partparm::BuildAnimTex("smoke", true, 4, 2, 2, tex);
  std::vector<u8> img;
  ASSERT_TRUE(resfile::Build({{"smoke", res, 0}}, resfile::Options{}, img));
  ASSERT_TRUE(resfile::WriteFile(TestTempFolder("anim") + "/animtex_unload.dat", img));
  ResFileT* f = ResOpenDevice("animtex_unload.dat", 0);
  ASSERT_NE(f, nullptr);
  const AnimTexRes r{f, 0};
  AnimTexObj_t* t = AnimTexObjAddRes(&r, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(ResIsLoaded(f, 0)) << "the resource goes";
  EXPECT_TRUE(t->isBound) << "the image stays";
  // Whatever takes the resource's memory next leaves the bound image alone.
  void* over = MemHAllocMem(MEM_HEAP_MAIN, u32(res.size()), MEM_FLAG_ALIGN32, 0);
  ASSERT_NE(over, nullptr);
  // The texels were built as 0x80, so a byte of 0xEE among them can only come from this fill.
  std::memset(over, 0xEE, res.size());
  ASSERT_TRUE(t->texture.pTexData);
  const u8* texels = static_cast<const u8*>(t->texture.pTexData.get());
  const u32 n = TexImageDataSize(&t->texture);
  // An empty image would make the loop below pass without looking at a single texel.
  ASSERT_GT(n, 0u);
  u32 overwritten = 0;
  for (u32 i = 0; i < n; ++i) overwritten += texels[i] == 0xEE;
  EXPECT_EQ(overwritten, 0u);
  MemFree(over);
  // The fixture knows nothing of the resource file, so the test closes it and shuts the resource
  // system down itself, after the texture is gone.
  AnimTexObjDelete(t);
  ResClose(f);
  ResShutdown();
}

}  // namespace
