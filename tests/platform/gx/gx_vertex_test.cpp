// Vertex decoding, primitives and display lists.
#include <gtest/gtest.h>

#include <cstring>

#include "gx_fixture.h"
#include "platform/mtx.h"

namespace {

using namespace gxtest;
using Vertex = plat::gx::Vertex;

class GxVertex : public GxTest {};

// Positions s16 with 8 fraction bits, normals s8 (6 bits), colour 0 RGBA4
// and colour 1 RGB565 decode alike whether direct, 8-bit or 16-bit indexed.
TEST_F(GxVertex, TypesDecodeAlikeDirectAndIndexed) {
  // Raw values over 256 give the wanted positions: 0x0180 is 384 / 256 = 1.5. Normals divide by
  // 64, so -32 gives -0.5.
  const s16 pos[2][3] = {{0x0180, -0x0040, 0x0200}, {-0x0100, 0x0080, 0}};
  const s8 nrm[2][3] = {{64, -32, 0}, {0, 0, -64}};
  // RGBA4 repeats each nibble: 0xF804 becomes FF 88 00 44. RGB565 widens full red or green to 0xFF
  // and, having no alpha, gets 0xFF there.
  const u16 c0[2] = {0xF804, 0x1234};
  const u16 c1[2] = {0xF800, 0x07E0};
  const f32 wantPos[2][3] = {{1.5f, -0.25f, 2.0f}, {-1.0f, 0.5f, 0.0f}};
  const f32 wantNrm[2][3] = {{1.0f, -0.5f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  const u8 wantC0[2][4] = {{0xFF, 0x88, 0x00, 0x44}, {0x11, 0x22, 0x33, 0x44}};
  const u8 wantC1[2][4] = {{0xFF, 0, 0, 0xFF}, {0, 0xFF, 0, 0xFF}};

  // Arrays in host order; the second vertex sits at index 300 for 16-bit indices.
  u8* posArr = Alloc(6 * 301);
  u8* nrmArr = Alloc(3 * 301);
  u8* c0Arr = Alloc(2 * 301);
  u8* c1Arr = Alloc(2 * 301);
  // Row 0 serves 8-bit indices and row 1 16-bit ones. 300 doesn't fit a byte: cut to 8 bits it
  // would be 44, an element this test never fills.
  const u32 idx[2][2] = {{0, 1}, {2, 300}};
  for (u32 m = 0; m < 2; ++m)
    for (u32 v = 0; v < 2; ++v) {
      u32 i = idx[m][v];
      std::memcpy(posArr + 6 * i, pos[v], 6);
      std::memcpy(nrmArr + 3 * i, nrm[v], 3);
      std::memcpy(c0Arr + 2 * i, &c0[v], 2);
      std::memcpy(c1Arr + 2 * i, &c1[v], 2);
    }
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 8);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_S8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA4, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGB, GX_RGB565, 0);
  GXSetArray(GX_VA_POS, posArr, 6);
  GXSetArray(GX_VA_NRM, nrmArr, 3);
  GXSetArray(GX_VA_CLR0, c0Arr, 2);
  GXSetArray(GX_VA_CLR1, c1Arr, 2);
  // Channel 1 passes colour 1; the normal comes out through a generator.
  GXSetNumChans(2);
  GXSetChanCtrl(GX_COLOR1A1, GX_DISABLE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_NRM, GX_IDENTITY);

  const GXAttrType modes[3] = {GX_DIRECT, GX_INDEX8, GX_INDEX16};
  for (GXAttrType mode : modes) {
    SCOPED_TRACE(mode);
    // Only the descriptor changes from mode to mode. The formats and array addresses set above
    // must survive GXClearVtxDesc for the indexed passes to work.
    GXClearVtxDesc();
    for (GXAttr a : {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_CLR1}) GXSetVtxDesc(a, mode);
    Stream s;
    s.Prim(GX_POINTS, 2);
    for (u32 v = 0; v < 2; ++v) {
      if (mode == GX_DIRECT) {
        for (s16 c : pos[v]) s.U16(u16(c));
        for (s8 c : nrm[v]) s.U8(u8(c));
        s.U16(c0[v]).U16(c1[v]);
      } else {
        u32 i = idx[mode == GX_INDEX8 ? 0 : 1][v];
        // One index for each of the four attributes; they share the value because element i of
        // every array belongs to the same vertex.
        for (u32 k = 0; k < 4; ++k) mode == GX_INDEX8 ? s.U8(i) : s.U16(i);
      }
    }
    s.Pad32();
    Rec().ClearJournal();
    GXCallDisplayList(Place(s), u32(s.b.size()));
    ASSERT_EQ(Rec().draws.size(), 1u);
    const auto& d = Rec().draws[0];
    ASSERT_EQ(d.vertices.size(), 2u);
    for (u32 v = 0; v < 2; ++v) {
      const Vertex& o = d.vertices[v];
      for (u32 k = 0; k < 3; ++k) {
        // Holds because the fixture's matrices leave a position unchanged on its way to clip
        // space.
        EXPECT_FLOAT_EQ(o.clip[k], wantPos[v][k]) << v << " " << k;
        EXPECT_FLOAT_EQ(o.tex[0][k], wantNrm[v][k]) << v << " " << k;
      }
      EXPECT_EQ(0, std::memcmp(o.color[0], wantC0[v], 4)) << v;
      EXPECT_EQ(0, std::memcmp(o.color[1], wantC1[v], 4)) << v;
    }
  }
  EXPECT_EQ(GXGetStats().refusedFetches, 0u);
}

TEST_F(GxVertex, EachPrimitiveNopPaddingAndListEnd) {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_S8, 0);
  const u32 prims[] = {GX_QUADS, GX_TRIANGLES, GX_TRIANGLESTRIP, GX_TRIANGLEFAN, GX_LINES, GX_LINESTRIP, GX_POINTS};
  Stream s;
  for (u32 p : prims) {
    s.U8(GX_NOP).U8(GX_NOP);
    s.Prim(p, 4);
    // Vertex v is (v, v + 1), so the fourth has y = 4, which proves that the whole primitive was
    // consumed. The triangle list keeps all four vertices too, though 4 is no multiple of 3.
    for (u32 v = 0; v < 4; ++v) s.U8(v).U8(v + 1);
  }
  s.Pad32();
  GXCallDisplayList(Place(s), u32(s.b.size()));
  ASSERT_EQ(Rec().draws.size(), 7u);
  for (u32 i = 0; i < 7; ++i) {
    EXPECT_EQ(Rec().draws[i].primitive, prims[i]);
    ASSERT_EQ(Rec().draws[i].vertices.size(), 4u);
    EXPECT_FLOAT_EQ(Rec().draws[i].vertices[3].clip[1], 4.0f);
  }
  // Neither the NOPs between primitives nor the padding at the end may count as unknown commands.
  EXPECT_EQ(GXGetStats().unknownCommands, 0u);
}

TEST_F(GxVertex, ListIsReadOnlyUpToItsLength) {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  Stream s;
  s.Prim(GX_TRIANGLES, 1 * 3);  // 3 + 36 bytes: runs past the first 32
  for (u32 v = 0; v < 3; ++v) s.F32(1).F32(2).F32(3);
  s.Pad32();
  Stream two;
  two.Prim(GX_POINTS, 1).F32(0).F32(0).F32(0).Pad32();
  // The point fills bytes 0 to 31 once padded, and the triangle's 39 bytes take 32 to 95. That
  // puts the cuts below exactly between the two and inside the triangle.
  two.b.insert(two.b.end(), s.b.begin(), s.b.end());
  u8* list = Place(two);
  // Cut after the first 32 bytes: only the point is drawn.
  GXCallDisplayList(list, 32);
  ASSERT_EQ(Rec().draws.size(), 1u);
  EXPECT_EQ(Rec().draws[0].primitive, GX_POINTS);
  // Whole: both.
  Rec().ClearJournal();
  GXCallDisplayList(list, u32(two.b.size()));
  EXPECT_EQ(Rec().draws.size(), 2u);
  // A triangle cut in the middle is refused, never read past the cut.
  Rec().ClearJournal();
  GXResetStats();
  // After the 3-byte header 29 bytes remain, enough for two vertices of 12 bytes but not the
  // third. The primitive is dropped as a whole and counted as one refusal.
  GXCallDisplayList(list + 32, 32);
  EXPECT_EQ(Rec().draws.size(), 0u);
  EXPECT_EQ(GXGetStats().refusedFetches, 1u);
}

TEST_F(GxVertex, UnknownCommandEndsTheListAndIsCounted) {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_U8, 0);
  Stream s;
  s.Prim(GX_POINTS, 1).U8(1).U8(2);
  s.U8(0x61).U8(0x12).U8(0x34).U8(0x56).U8(0x78);  // a register load
  s.Prim(GX_POINTS, 1).U8(3).U8(4);
  s.Pad32();
  GXCallDisplayList(Place(s), u32(s.b.size()));
  // The reader can't know how long an unknown command is, so it can't find the next one and gives
  // up. The second point is therefore lost, and the bytes after 0x61 add nothing to the count.
  EXPECT_EQ(Rec().draws.size(), 1u);
  EXPECT_EQ(GXGetStats().unknownCommands, 1u);
}

TEST_F(GxVertex, FetchesStayInsideTheMemoryMap) {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  // The array's last element ends where main RAM ends.
  u8* arr = RamEnd() - 12 * 4;
  std::memset(arr, 0, 48);
  GXSetArray(GX_VA_POS, arr, 12);
  Stream ok, bad;
  // Element 3 ends on the last byte of RAM and is allowed; element 4 would start just past it.
  // Each list is 5 bytes, padded to the 32 passed below.
  ok.Prim(GX_POINTS, 1).U16(3).Pad32();
  bad.Prim(GX_POINTS, 1).U16(4).Pad32();
  GXCallDisplayList(Place(ok), 32);
  EXPECT_EQ(Rec().draws.size(), 1u);
  GXCallDisplayList(Place(bad), 32);
  EXPECT_EQ(Rec().draws.size(), 1u);
  EXPECT_EQ(GXGetStats().refusedFetches, 1u);
  // A list outside the map is not read at all; one running out of it is cut.
  static u8 hostList[32] = {GX_POINTS, 0, 1, 0, 3};
  // The bytes are a valid one-point list using index 3, so it can only be refused for its address,
  // which is program memory and not emulated RAM.
  GXCallDisplayList(hostList, 32);
  EXPECT_EQ(GXGetStats().refusedFetches, 2u);
  // The list now overlies the end of arr, index 3 included. Of the 64 bytes asked for, the 32
  // inside RAM still draw their point, and the part outside counts as one refusal.
  u8* tail = RamEnd() - 32;
  std::memcpy(tail, ok.b.data(), 32);
  GXCallDisplayList(tail, 64);
  EXPECT_EQ(Rec().draws.size(), 2u);
  EXPECT_EQ(GXGetStats().refusedFetches, 3u);
  // Long primitives decode in runs: one bad index far in drops the whole of
  // it, and a good one keeps every vertex.
  for (u32 i = 0; i < 4; ++i) {
    // Gives the four elements x = 1 to 4, so that a vertex taken from the wrong one can be told
    // apart.
    f32 x = f32(i + 1);
    std::memcpy(arr + i * 12, &x, 4);
  }
  Stream longBad, longOk;
  longBad.Prim(GX_POINTS, 300);
  longOk.Prim(GX_POINTS, 300);
  // Vertex 250 of the bad list takes index 4, just outside RAM. The 249 or so good vertices before
  // it must not leave a partial draw, and the refusal is counted once.
  for (u32 i = 0; i < 300; ++i) longBad.U16(i == 250 ? 4 : i % 4), longOk.U16(i % 4);
  longBad.Pad32();
  longOk.Pad32();
  GXCallDisplayList(Place(longBad), u32(longBad.b.size()));
  EXPECT_EQ(Rec().draws.size(), 2u);
  EXPECT_EQ(GXGetStats().refusedFetches, 4u);
  GXCallDisplayList(Place(longOk), u32(longOk.b.size()));
  ASSERT_EQ(Rec().draws.size(), 3u);
  const std::vector<Vertex>& v = Rec().draws[2].vertices;
  ASSERT_EQ(v.size(), 300u);
  // Guards the loop below: if all elements landed on the same spot, its comparisons would prove
  // nothing.
  EXPECT_NE(v[0].win[0], v[1].win[0]);
  for (u32 i = 4; i < 300; ++i) {
    EXPECT_EQ(std::memcmp(v[i].clip, v[i % 4].clip, sizeof v[i].clip), 0) << i;
    EXPECT_EQ(std::memcmp(v[i].win, v[i % 4].win, sizeof v[i].win), 0) << i;
    EXPECT_EQ(std::memcmp(v[i].color, v[i % 4].color, sizeof v[i].color), 0) << i;
  }
}

TEST_F(GxVertex, IndexedMatrixLoadsSkinVertices) {
  // Two position matrices in an array: identity and a translation by (10, 0, 0).
  f32* mtx = reinterpret_cast<f32*>(Alloc(2 * 48));
  const f32 m0[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const f32 m1[12] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0};
  std::memcpy(mtx, m0, 48);
  std::memcpy(mtx + 12, m1, 48);
  GXSetArray(GX_POS_MTX_ARRAY, mtx, 48);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  Stream s;
  // Loads array element 1 into PNMTX1. The last word holds the number of floats less one in its
  // top four bits and the target address, in floats, below: 11 and 3 * 4 = 12 make 0xB00C. The
  // load has to come before the primitive that uses it.
  s.U8(GX_LOAD_INDX_A).U16(1).U16((11 << 12) | (GX_PNMTX1 * 4));
  s.Prim(GX_POINTS, 2);
  // The same point goes through both matrices. PNMTX0 is not loaded by the list and still holds
  // the fixture's matrix, so x stays 1; PNMTX1 adds 10 and gives 11.
  s.U8(GX_PNMTX0).F32(1).F32(2).F32(3);
  s.U8(GX_PNMTX1).F32(1).F32(2).F32(3);
  s.Pad32();
  GXCallDisplayList(Place(s), u32(s.b.size()));
  ASSERT_EQ(Rec().draws.size(), 1u);
  EXPECT_FLOAT_EQ(Rec().draws[0].vertices[0].clip[0], 1.0f);
  EXPECT_FLOAT_EQ(Rec().draws[0].vertices[1].clip[0], 11.0f);
}

TEST_F(GxVertex, ImmediateModeAndRecordedListsDrawAlike) {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  auto emit = [] {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(0, 0, 0);
    GXColor4u8(1, 2, 3, 4);
    GXPosition3f32(1, 0, 0);
    GXColor1u32(0x05060708);
    GXPosition3f32(0, 1, 0);
    GXColor4u8(9, 10, 11, 12);
    GXEnd();
  };
  emit();
  u8* buf = Alloc(128);
  GXBeginDisplayList(buf, 128);
  emit();
  u32 n = GXEndDisplayList();
  // A 3-byte header and three vertices of 12 + 4 bytes make 51, which is padded to 64.
  EXPECT_EQ(n, 64u);
  ASSERT_EQ(Rec().draws.size(), 1u);  // recording draws nothing
  GXCallDisplayList(buf, n);
  ASSERT_EQ(Rec().draws.size(), 2u);
  // Compares whole Vertex structs, so fields this test doesn't set must match as well.
  for (u32 v = 0; v < 3; ++v)
    EXPECT_EQ(0, std::memcmp(&Rec().draws[0].vertices[v], &Rec().draws[1].vertices[v], sizeof(Vertex)));
  EXPECT_EQ(Rec().draws[1].vertices[1].color[0][3], 8);
  // An overflowing recording reports 0.
  GXBeginDisplayList(buf, 32);
  emit();
  EXPECT_EQ(GXEndDisplayList(), 0u);
}

TEST_F(GxVertex, PerspectiveDepthRunsFromNearToFar) {
  f32 p[4][4];
  MTXFrustum(p, 1, -1, -1, 1, 1, 100);
  GXSetProjection(p, GX_PERSPECTIVE);
  GXSetViewport(0, 0, 640, 448, 0, 1);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXBegin(GX_POINTS, GX_VTXFMT0, 3);
  GXPosition3f32(0, 0, -1);
  GXPosition3f32(0, 0, -100);
  GXPosition3f32(1, 1, -1);
  GXEnd();
  const auto& v = Rec().draws.at(0).vertices;
  // GX clip depth runs from -w at the near plane to 0 at the far plane, and the viewport maps that
  // to 0 to 1. With near 1 and far 100, z = -1 gives -1 and z = -100 gives 0.
  EXPECT_FLOAT_EQ(v[0].clip[2] / v[0].clip[3], -1.0f);
  EXPECT_NEAR(v[1].clip[2] / v[1].clip[3], 0.0f, 1e-6);
  EXPECT_NEAR(v[0].win[2], 0.0f, 1e-6);
  EXPECT_NEAR(v[1].win[2], 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(v[0].win[0], 320.0f);
  EXPECT_FLOAT_EQ(v[0].win[1], 224.0f);
  EXPECT_FLOAT_EQ(v[2].win[0], 640.0f);  // top right corner of the near plane
  EXPECT_FLOAT_EQ(v[2].win[1], 0.0f);
}

}  // namespace

namespace {

using namespace gxtest;

class GxJournal : public GxTest {};

TEST_F(GxJournal, RecordsCallsInOrderAndTheFragmentStateOfEachDraw) {
  // Switched on just before the calls under test, so that calls[0] is the blend mode and not
  // earlier setup.
  Rec().journalCalls = true;
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  GXSetNumTevStages(2);
  GXSetTevOp(GX_TEVSTAGE1, GX_MODULATE);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_U8, 0);
  GXBegin(GX_POINTS, GX_VTXFMT0, 1);
  GXPosition2u8(1, 1);
  GXEnd();
  Rec().journalCalls = false;
  const auto& calls = Rec().calls;
  ASSERT_GE(calls.size(), 5u);
  // An entry is the call's name and its arguments as decimal numbers, so these strings depend on
  // the GX enum values: GX_BM_BLEND is 1 and GX_BL_SRCALPHA is 4.
  EXPECT_EQ(calls[0], "GXSetBlendMode 1 4 5 5");
  EXPECT_EQ(calls[1], "GXSetNumTevStages 2");
  // The convenience mode expands into the four stage calls; the second stage
  // reads the previous stage where the first reads the rasterised colour.
  EXPECT_EQ(calls[2], "GXSetTevColorIn 1 15 8 0 15");
  // 184 is GX_POINTS, 0xB8. GXBegin stays the last entry although a position and GXEnd follow,
  // since those are not journalled.
  EXPECT_EQ(calls.back(), "GXBegin 184 0 1");
  ASSERT_EQ(Rec().draws.size(), 1u);
  // The draw carries its own copy of the stage count in force when it was made.
  EXPECT_EQ(Rec().draws[0].numTevStages, 2);
  EXPECT_EQ(GXGetStats().draws, 1u);
}

}  // namespace

// A back end that only counts draws (a run without pictures) gets nothing
// transformed, yet the same draws and refusals are counted as when each
// vertex is decoded: 8- and 16-bit indices, the first and the last of a run.
TEST_F(GxVertex, CountedDrawsRefuseTheSameIndicesAsDrawnOnes) {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  // Arrays at the end of main RAM: ten positions and five colours readable.
  u8* pos = RamEnd() - 12 * 10;
  // The colours share the last 20 bytes with the positions. That doesn't matter here, as only
  // counts and refusals are checked, never vertex values.
  u8* clr = RamEnd() - 4 * 5;
  std::memset(pos, 0, 12 * 10);
  GXSetArray(GX_VA_POS, pos, 12);
  GXSetArray(GX_VA_CLR0, clr, 4);
  struct CaseT {
    u16 posIdx[3];
    u8 clrIdx[3];
    bool refused;
  };
  // Position 9 and colour 4 are the last elements that fit, so 10 and 5 are the first to be
  // refused. The bad index sits in the first vertex once and in the last vertex twice, to cover
  // both ends of a run.
  const CaseT cases[] = {
      {{0, 1, 2}, {0, 1, 4}, false},
      {{9, 9, 9}, {4, 4, 4}, false},
      {{10, 1, 2}, {0, 1, 2}, true},
      {{0, 1, 2}, {0, 1, 5}, true},
      {{0, 1, 0xFFFF}, {0, 0, 0}, true},
  };
  for (bool counted : {false, true}) {
    SCOPED_TRACE(counted ? "counted" : "drawn");
    // With recordDraws off the back end stops asking for vertices, which the next two checks
    // confirm before the counts are compared.
    Rec().recordDraws = !counted;
    EXPECT_EQ(plat::gx::GetBackend()->WantsVertices(), !counted);
    EXPECT_EQ(PlatGXDrawsPictures(), counted ? GX_FALSE : GX_TRUE);
    Rec().ClearJournal();
    GXResetStats();
    u32 refused = 0;
    for (const CaseT& c : cases) {
      Stream s;
      s.Prim(GX_TRIANGLES, 3);
      for (u32 v = 0; v < 3; ++v) s.U16(c.posIdx[v]).U8(c.clrIdx[v]);
      s.Pad32();
      // Uses the running drawCount, which also rises when draws are only counted; the difference
      // gives this list's share.
      const u64 before = Rec().drawCount;
      GXCallDisplayList(Place(s), u32(s.b.size()));
      EXPECT_EQ(Rec().drawCount - before, c.refused ? 0u : 1u) << c.posIdx[2] << " " << int(c.clrIdx[2]);
      refused += c.refused;
    }
    // Both passes must end at the same totals: three of the five cases refused and two drawn.
    EXPECT_EQ(GXGetStats().refusedFetches, refused);
    EXPECT_EQ(GXGetStats().draws, u32(std::size(cases)) - refused);
  }
}
