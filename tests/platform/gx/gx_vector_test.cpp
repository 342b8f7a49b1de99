// The wide (several elements at once) vertex and texel paths give the same
// bits as the one-at-a-time paths, on random formats, lights and texels.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gx_fixture.h"
#include "platform/mtx.h"

namespace {

using namespace gxtest;
using plat::gx::Vertex;

using plat::gx::VectorLevel;

// Puts the level back to the host's widest when a test body ends, also on an early exit through
// ASSERT or GTEST_SKIP. The level is state outside the fixture, so the last one chosen would
// otherwise carry over into later tests.
struct LevelRestore {
  ~LevelRestore() { plat::gx::SetVectorLevel(plat::gx::HostVectorLevel()); }
};
// The wide levels this host has.
std::vector<VectorLevel> WideLevels() {
  std::vector<VectorLevel> l;
  // Relies on VectorLevel's values rising with width. The result is empty when the host's own
  // level is below kSse2, and the random tests then skip.
  for (VectorLevel v : {VectorLevel::kSse2, VectorLevel::kAvx2})
    if (v <= plat::gx::HostVectorLevel()) l.push_back(v);
  return l;
}

// A vertex trial runs RandomState, then RandomList, then Draw once per level on the same list.
// State and memory stay put between the Draws, so a difference in their results comes from the
// level.
class GxVector : public GxTest {
 protected:
  // The fixed seed repeats the sequence on each run, and googletest builds a fresh fixture per
  // test, so a failing trial number can be reproduced. Adding or removing one draw from rng
  // changes everything generated after it.
  std::mt19937 rng{20261214};
  u32 gens_ = 0;
  u32 Below(u32 n) { return u32(rng() % n); }
  f32 Real(f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); }
  u8 Byte() { return u8(rng()); }
  GXColor Color() { return GXColor{Byte(), Byte(), Byte(), Byte()}; }

  // Random lights, channels, matrices, projection and generators.
  void RandomState(bool common) {
    for (u32 l = 0; l < 8; ++l) {
      GXLightObj lt{};
      GXInitLightPos(&lt, Real(-50, 50), Real(-50, 50), Real(-50, 50));
      GXInitLightDir(&lt, Real(-1, 1), Real(-1, 1), Real(-1, 1));
      GXInitLightColor(&lt, Color());
      switch (Below(3)) {
        case 0: GXInitLightAttn(&lt, 1, 0, 0, 1, 0, 0); break;
        case 1:
          GXInitLightSpot(&lt, Real(1, 90), GXSpotFn(Below(7)));
          GXInitLightDistAttn(&lt, Real(1, 40), Real(0.1f, 0.9f), GXDistAttnFn(Below(4)));
          break;
        default:
          GXInitSpecularDir(&lt, Real(-1, 1), Real(-1, 1), Real(-1, 1));
          GXInitLightAttn(&lt, Real(-1, 1), Real(-1, 1), Real(-1, 1), Real(-1, 1), Real(-1, 1), Real(-1, 1));
          break;
      }
      GXLoadLightObjImm(&lt, GXLightID(1u << l));
    }
    GXSetNumChans(u8(Below(3)));
    for (GXChannelID ch : {GX_COLOR0, GX_ALPHA0, GX_COLOR1, GX_ALPHA1}) {
      GXSetChanCtrl(ch, GXBool(Below(4) != 0), GXColorSrc(Below(2)), GXColorSrc(Below(2)), Below(256),
                    GXDiffuseFn(Below(3)), GXAttnFn(Below(3)));
      GXSetChanAmbColor(ch, Color());
      GXSetChanMatColor(ch, Color());
    }
    if (common) {
      // The shape models use most: one lit channel, one coordinate generator.
      GXSetNumChans(1);
      // Must follow the loop, whose controls for channel 0 it replaces, giving colour and alpha
      // the same one. The loop's ambient and material colours stay in use.
      GXSetChanCtrl(GX_COLOR0A0, GX_ENABLE, GXColorSrc(Below(2)), GXColorSrc(Below(2)), Below(256),
                    GXDiffuseFn(Below(3)), GXAttnFn(Below(3)));
    }
    auto mtx = [&](f32 (*m)[4], u32 rows) {
      for (u32 r = 0; r < rows; ++r)
        for (u32 c = 0; c < 4; ++c) m[r][c] = Real(-2, 2);
    };
    // Matrix IDs count rows and a matrix takes three, so the ten slots are 0, 3 and so on up to
    // 27. All are filled because vertices and generators pick slots at random.
    for (u32 id = 0; id < 10; ++id) {
      f32 m[3][4];
      mtx(m, 3);
      m[2][3] = Real(-40, -5);
      GXLoadPosMtxImm(m, id * 3);
      mtx(m, 3);
      GXLoadNrmMtxImm(m, id * 3);
      mtx(m, 3);
      GXLoadTexMtxImm(m, GX_TEXMTX0 + id * 3, Below(2) ? GX_MTX3x4 : GX_MTX2x4);
      mtx(m, 3);
      GXLoadTexMtxImm(m, GX_PTTEXMTX0 + id * 3, GX_MTX3x4);
    }
    GXSetCurrentMtx(Below(10) * 3);
    f32 proj[4][4] = {};
    // The ranges of opposite planes never meet (top is at least 1, bottom at most -1), so neither
    // projection divides by a zero width, height or depth.
    if (Below(2)) {
      MTXFrustum(proj, Real(1, 3), Real(-3, -1), Real(-3, -1), Real(1, 3), Real(0.5f, 2), Real(100, 1000));
      GXSetProjection(proj, GX_PERSPECTIVE);
    } else {
      MTXOrtho(proj, Real(0, 100), Real(200, 400), Real(0, 100), Real(300, 600), Real(0, 1), Real(10, 100));
      GXSetProjection(proj, GX_ORTHOGRAPHIC);
    }
    GXSetViewport(Real(0, 20), Real(0, 20), Real(300, 640), Real(200, 448), 0, 1);
    gens_ = common ? Below(2) : Below(9);
    GXSetNumTexGens(u8(gens_));
    for (u32 t = 0; t < gens_; ++t) {
      const GXTexGenType funcs[] = {GX_TG_MTX2x4, GX_TG_MTX3x4, GX_TG_MTX2x4, GX_TG_SRTG, GX_TG_BUMP0};
      GXTexGenType func = funcs[Below(5)];
      // SRTG makes its coordinate from a lit colour and so needs a colour source. The other
      // functions take one of the first twelve sources, position through the eighth texture
      // coordinate.
      GXTexGenSrc src = func == GX_TG_SRTG ? GXTexGenSrc(GX_TG_COLOR0 + Below(2)) : GXTexGenSrc(Below(12));
      // The comma operator puts both assignments under the if. The source stays within texture
      // coordinates 0 to 2, the only ones RandomList can put in a vertex.
      if (common) func = Below(2) ? GX_TG_MTX2x4 : GX_TG_MTX3x4, src = GXTexGenSrc(GX_TG_TEX0 + Below(3));
      u32 m = Below(3) == 0 ? u32(GX_IDENTITY) : GX_TEXMTX0 + Below(10) * 3;
      u32 post = Below(3) == 0 ? GX_PTTEXMTX0 + Below(10) * 3 : u32(GX_PTIDENTITY);
      if (common) post = GX_PTIDENTITY;
      GXSetTexCoordGen2(GXTexCoordID(t), func, src, m, GXBool(!common && Below(4) == 0), post);
    }
  }

  // A random vertex format with its arrays, and a list drawing count
  // vertices of it; returns the list's size.
  u32 RandomList(u32 count, u8*& list) {
    GXClearVtxDesc();
    Stream s;
    struct Attr {
      GXAttr attr;
      GXAttrType mode;
      u32 size;  // bytes of one element
      u8* array;
    };
    // Kept in the order GX reads a vertex: position, normal, colours, texture coordinates. The
    // calls to add must follow it, since the vertex loop writes its bytes in this order.
    std::vector<Attr> attrs;
    auto add = [&](GXAttr a, u32 size) {
      GXAttrType mode = GXAttrType(1 + Below(3));
      GXSetVtxDesc(a, mode);
      u8* arr = nullptr;
      if (mode != GX_DIRECT) {
        // 300 elements hold every 8-bit index and also the 16-bit ones, which are drawn below 300.
        arr = Alloc(size * 300);
        GXSetArray(a, arr, u8(size));
      }
      attrs.push_back({a, mode, size, arr});
    };
    const u32 compSize[5] = {1, 1, 2, 2, 4};
    std::vector<u8> pnmtx;
    if (Below(3) == 0) GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    bool texIdx = Below(4) == 0;
    if (texIdx) GXSetVtxDesc(GX_VA_TEX0MTXIDX, GX_DIRECT);
    {
      GXCompType t = GXCompType(Below(5));
      GXCompCnt c = Below(4) ? GX_POS_XYZ : GX_POS_XY;
      GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, c, t, u8(Below(16)));
      add(GX_VA_POS, compSize[t] * (c == GX_POS_XYZ ? 3 : 2));
    }
    if (Below(4)) {
      GXCompType t = GXCompType(Below(5));
      GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, t, 0);
      add(GX_VA_NRM, compSize[t] * 3);
    }
    const u32 colorSize[6] = {2, 3, 4, 2, 3, 4};
    for (GXAttr a : {GX_VA_CLR0, GX_VA_CLR1}) {
      if (Below(3) == 0) continue;
      GXCompType t = GXCompType(Below(6));
      GXSetVtxAttrFmt(GX_VTXFMT0, a, GX_CLR_RGBA, t, 0);
      add(a, colorSize[t]);
    }
    for (u32 k = 0; k < 3; ++k) {
      if (Below(2)) continue;
      GXCompType t = GXCompType(Below(5));
      GXCompCnt c = Below(4) ? GX_TEX_ST : GX_TEX_S;
      GXAttr a = GXAttr(GX_VA_TEX0 + k);
      GXSetVtxAttrFmt(GX_VTXFMT0, a, c, t, u8(Below(12)));
      add(a, compSize[t] * (c == GX_TEX_ST ? 2 : 1));
    }
    // Element bytes: floats stay finite and moderate, other types any bits.
    auto fill = [&](u8* p, const Attr& at, bool big) {
      GXCompCnt cnt;
      GXCompType type;
      u8 frac;
      GXGetVtxAttrFmt(GX_VTXFMT0, at.attr, &cnt, &type, &frac);
      // Colour types have their own numbering, in which RGBA6 equals GX_F32. Without the attribute
      // test a 3-byte colour would be filled as a float, writing four bytes into three.
      bool isFloat = at.attr != GX_VA_CLR0 && at.attr != GX_VA_CLR1 && type == GX_F32;
      for (u32 i = 0; i < at.size; i += isFloat ? 4 : 1) {
        if (!isFloat) {
          p[i] = Byte();
          continue;
        }
        f32 f = Real(-8, 8);
        u32 bits;
        std::memcpy(&bits, &f, 4);
        // Lists are big-endian while arrays are in host order, so only floats bound for the list
        // are swapped. Random bytes are as random either way.
        if (big) bits = __builtin_bswap32(bits);
        std::memcpy(p + i, &bits, 4);
      }
    };
    for (const Attr& at : attrs)
      if (at.array)
        for (u32 i = 0; i < 300; ++i) fill(at.array + i * at.size, at, false);
    const u32 prims[] = {GX_POINTS, GX_TRIANGLES, GX_QUADS, GX_TRIANGLESTRIP, GX_LINES};
    s.Prim(count < 4 ? GX_POINTS : prims[Below(5)], count);
    for (u32 v = 0; v < count; ++v) {
      GXAttrType d;
      GXGetVtxDesc(GX_VA_PNMTXIDX, &d);
      // Matrix indices lead the vertex, position before texture. The byte is a matrix ID, so slot
      // 4 is written as 12.
      if (d != GX_NONE) s.U8(Below(10) * 3);
      if (texIdx) s.U8(GX_TEXMTX0 + Below(10) * 3);
      for (const Attr& at : attrs) {
        if (at.mode == GX_INDEX8) {
          s.U8(Below(256));
        } else if (at.mode == GX_INDEX16) {
          s.U16(Below(300));
        } else {
          std::vector<u8> e(at.size);
          fill(e.data(), at, true);
          for (u8 b : e) s.U8(b);
        }
      }
    }
    s.Pad32();
    list = Place(s);
    return u32(s.b.size());
  }

  // Returns a copy, since the next call's ClearJournal drops the recorded vertices. EXPECT is used
  // because ASSERT can't return from a function that has a result; with no draw recorded the
  // caller gets an empty vector to fail on.
  std::vector<Vertex> Draw(const u8* list, u32 size, VectorLevel level) {
    plat::gx::SetVectorLevel(level);
    Rec().ClearJournal();
    GXCallDisplayList(list, size);
    EXPECT_EQ(Rec().draws.size(), 1u);
    return Rec().draws.empty() ? std::vector<Vertex>{} : Rec().draws[0].vertices;
  }
};

TEST_F(GxVector, VerticesMatchTheScalarPath) {
  LevelRestore restore;
  if (WideLevels().empty()) GTEST_SKIP() << "no wide paths on this host";
  // Counts cover partial groups of four and several runs of a primitive.
  const u32 counts[] = {1, 2, 3, 4, 5, 7, 12, 64, 131, 260};
  for (u32 trial = 0; trial < 120; ++trial) {
    SCOPED_TRACE(trial);
    used_ = 0;
    // Even trials use the common shape. The table of counts has ten entries, so these trials get
    // the ones at even places: 1, 3, 5, 12 and 131.
    RandomState(trial % 2 == 0);
    u8* list = nullptr;
    // Each further ten trials add four vertices, up to 12, then start over: trial 37 draws 64 + 12
    // = 76.
    u32 size = RandomList(counts[trial % 10] + (trial / 10) % 4 * 4, list);
    std::vector<Vertex> one = Draw(list, size, VectorLevel::kScalar);
    ASSERT_FALSE(one.empty());
    for (VectorLevel level : WideLevels()) {
    SCOPED_TRACE(int(level));
    std::vector<Vertex> wide = Draw(list, size, level);
    ASSERT_EQ(one.size(), wide.size());
    for (size_t v = 0; v < one.size(); ++v) {
      SCOPED_TRACE(v);
      // Compares bits, not values: 0 and -0 count as different and identical NaNs as equal, the
      // reverse of what == would say.
      ASSERT_EQ(std::memcmp(one[v].clip, wide[v].clip, sizeof one[v].clip), 0);
      ASSERT_EQ(std::memcmp(one[v].win, wide[v].win, sizeof one[v].win), 0);
      ASSERT_EQ(std::memcmp(one[v].color, wide[v].color, sizeof one[v].color), 0);
      // Covers only the coordinates RandomState switched on. With gens_ at 0 the length is 0 and
      // memcmp reports equality.
      ASSERT_EQ(std::memcmp(one[v].tex, wide[v].tex, gens_ * sizeof one[v].tex[0]), 0);
    }
    }
  }
}

TEST_F(GxVector, TexelsMatchTheScalarPath) {
  LevelRestore restore;
  if (WideLevels().empty()) GTEST_SKIP() << "no wide paths on this host";
  const u32 formats[] = {GX_TF_I4,  GX_TF_I8,    GX_TF_IA4, GX_TF_IA8, GX_TF_RGB565,
                         GX_TF_RGB5A3, GX_TF_RGBA8, GX_TF_C4,  GX_TF_C8,  GX_TF_CMPR};
  // 13x7 and 3x5 don't fill whole texture blocks, so the decoder has to drop the texels of a block
  // that lie outside the image.
  const u32 sizes[][2] = {{64, 32}, {13, 7}, {8, 8}, {40, 20}, {3, 5}};
  for (u32 format : formats)
    for (const auto& wh : sizes)
      for (u32 tlutFormat : {GX_TL_IA8, GX_TL_RGB565, GX_TL_RGB5A3}) {
        SCOPED_TRACE(testing::Message() << format << " " << wh[0] << "x" << wh[1] << " tlut " << tlutFormat);
        u32 size = GXGetTexBufferSize(u16(wh[0]), u16(wh[1]), format, GX_FALSE, 0);
        std::vector<u8> texels(size);
        for (u8& b : texels) b = Byte();
        u16 tlut[256];
        for (u16& e : tlut) e = u16(rng());
        // The outputs start with different bytes, 0xAB here and 0xCD for the wide path, so a byte
        // that neither path writes shows up as a difference.
        std::vector<u8> one(size_t(wh[0]) * wh[1] * 4, 0xAB);
        plat::gx::SetVectorLevel(VectorLevel::kScalar);
        ASSERT_TRUE(plat::gx::DecodeTexels(texels.data(), size, wh[0], wh[1], format, tlut, tlutFormat, one.data()));
        for (VectorLevel level : WideLevels()) {
          std::vector<u8> wide(one.size(), 0xCD);
          plat::gx::SetVectorLevel(level);
          ASSERT_TRUE(
              plat::gx::DecodeTexels(texels.data(), size, wh[0], wh[1], format, tlut, tlutFormat, wide.data()));
          ASSERT_EQ(one, wide) << "level " << int(level);
        }
      }
}

// Elements that end at the last byte of memory are read without the
// whole-word loads, and read the same.
TEST_F(GxVector, ElementsAtTheEndOfMemory) {
  LevelRestore restore;
  // With 8 fraction bits the second position is (-4, 5, -6). Normals have 6, which makes the
  // second one (0.5, -0.5, 0.25).
  const s16 p[6] = {256, -512, 768, -1024, 1280, -1536};
  const s8 q[6] = {64, 0, -64, 32, -32, 16};
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxDesc(GX_VA_NRM, GX_INDEX8);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 8);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_S8, 0);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_NRM, GX_IDENTITY);
  GXSetNumTexGens(1);
  GXSetNumChans(0);
  const f32 id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(id, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  f32 ortho[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  Stream s;
  // The first vertex takes element 1 of both arrays, the one that can end at the last byte of
  // memory; the second takes element 0.
  s.Prim(GX_POINTS, 2).U16(1).U8(1).U16(0).U8(0).Pad32();
  u8* list = Place(s);
  // Positions last in memory, then normals last.
  for (bool posLast : {true, false}) {
    // The arrays lie back to back in the last 18 bytes, 12 of positions and 6 of normals, and swap
    // places between the two passes.
    u8* pos = posLast ? RamEnd() - 12 : RamEnd() - 18;
    u8* nrm = posLast ? RamEnd() - 18 : RamEnd() - 6;
    std::memcpy(pos, p, sizeof p);
    std::memcpy(nrm, q, sizeof q);
    GXSetArray(GX_VA_POS, pos, 6);
    GXSetArray(GX_VA_NRM, nrm, 3);
    for (VectorLevel level : {VectorLevel::kScalar, VectorLevel::kSse2, VectorLevel::kAvx2}) {
      SCOPED_TRACE(testing::Message() << posLast << " " << int(level));
      GXResetStats();
      std::vector<Vertex> v = Draw(list, u32(s.b.size()), level);
      ASSERT_EQ(v.size(), 2u);
      EXPECT_EQ(GXGetStats().refusedFetches, 0u);
      EXPECT_EQ(v[0].clip[0], -4.0f);
      EXPECT_EQ(v[0].clip[2], -6.0f);
      EXPECT_EQ(v[0].tex[0][2], 0.25f);  // the second normal's z, 16 / 64
      EXPECT_EQ(v[1].clip[1], -2.0f);
      EXPECT_EQ(v[1].tex[0][0], 1.0f);
    }
  }
}

}  // namespace
