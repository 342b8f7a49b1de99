// Golden pictures of the model renderer: models and textures from the file
// writers drawn through materials, shaders and blend shapes on the reference
// rasterizer and the GL back end, compared with the harness's thresholds;
// probe pixels checked against the texture-environment formulas.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/char/char.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "gcmp/gcmptool.h"
#include "platform/gx_gl/golden_fixture.h"
#include "support/tmrender_rig.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 48, kH = 48;

// Counts the different RGB colours, leaving alpha out. Sorting comes first because std::unique
// removes only neighbouring duplicates.
size_t Distinct(const Pixels& p) {
  std::vector<u32> v;
  for (size_t i = 0; i < p.size(); i += 4) v.push_back(u32(p[i]) | u32(p[i + 1]) << 8 | u32(p[i + 2]) << 16);
  std::sort(v.begin(), v.end());
  return size_t(std::unique(v.begin(), v.end()) - v.begin());
}
// Row 0 is the top of the picture, so a larger y lies lower on the screen. Both coordinates must
// be below 48, since nothing is checked here.
const u8* At(const Pixels& p, u32 x, u32 y) { return &p[(size_t(y) * kW + x) * 4]; }

texfile::Image Checker(u32 side, u32 a, u32 b, u8 alphaA = 255, u8 alphaB = 255) {
  texfile::Image img;
  img.Width = img.Height = side;
  img.Rgba.resize(size_t(side) * side * 4);
  for (u32 y = 0; y < side; ++y)
    for (u32 x = 0; x < side; ++x) {
      // Cells are two texels wide and high. Texel (0, 0) gets colour a, (2, 0) gets b, and (2, 2)
      // gets a again because both cell indices are odd and cancel out.
      const bool odd = ((x / 2) ^ (y / 2)) & 1;
      const u32 c = odd ? b : a;
      u8* p = &img.Rgba[(size_t(y) * side + x) * 4];
      p[0] = u8(c >> 16), p[1] = u8(c >> 8), p[2] = u8(c), p[3] = odd ? alphaB : alphaA;
    }
  return img;
}
texfile::Image Flat(u32 side, u8 r, u8 g, u8 b, u8 a) {
  texfile::Image img;
  img.Width = img.Height = side;
  for (u32 i = 0; i < side * side; ++i) img.Rgba.insert(img.Rgba.end(), {r, g, b, a});
  return img;
}
// Eight colours in a ramp of blocks, for palette textures.
texfile::Image Blocks(u32 side) {
  static const u32 kCols[8] = {0xD02020, 0x20D020, 0x2020D0, 0xD0D020, 0x20D0D0, 0xD020D0, 0xF0F0F0, 0x404040};
  texfile::Image img;
  img.Width = img.Height = side;
  for (u32 y = 0; y < side; ++y)
    for (u32 x = 0; x < side; ++x) {
      // Each block is four texels wide and high, and each block row starts two colours further on.
      // With side 16 the rows use colours 0-3, 2-5, 4-7 and 6, 7, 0, 1, so all eight appear and
      // still fit the 16 entries of a C4 palette.
      const u32 c = kCols[(x / 4 + y / 4 * 2) % 8];
      img.Rgba.insert(img.Rgba.end(), {u8(c >> 16), u8(c >> 8), u8(c), 255});
    }
  return img;
}

class TmGolden : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    gcmptool::Reset();
    Up(64, 64, 8);
    // The texture library every material names.
    auto tex = [](const char* name, texfile::Image img, u32 fmt, u32 pal = 2) {
      texfile::Texture t;
      t.Name = name, t.Pixels = std::move(img), t.Format = fmt, t.PalFormat = pal;
      return t;
    };
    // The last number picks the palette format: 0, 1 and 2 are the 16-bit kinds IA8, RGB565 and
    // RGB5A3, 6 gives 32-bit entries and 4 the split pair of tables. "half" differs from "flat" in
    // alpha alone.
    std::vector<texfile::Texture> t = {
        tex("checker", Checker(16, 0xE0A040, 0x3050C0), GX_TF_RGBA8),
        tex("over", Checker(16, 0xFFFFFF, 0x10E010, 0, 255), GX_TF_RGBA8),
        tex("flat", Flat(8, 100, 60, 200, 255), GX_TF_RGBA8),
        tex("half", Flat(8, 100, 60, 200, 128), GX_TF_RGBA8),
        tex("c4ia8", Blocks(16), GX_TF_C4, 0),   tex("c8ia8", Blocks(16), GX_TF_C8, 0),
        tex("c4565", Blocks(16), GX_TF_C4, 1),   tex("c8565", Blocks(16), GX_TF_C8, 1),
        tex("c45a3", Blocks(16), GX_TF_C4, 2),   tex("c85a3", Blocks(16), GX_TF_C8, 2),
        tex("c4rgba", Blocks(16), GX_TF_C4, 6),  tex("c8rgba", Blocks(16), GX_TF_C8, 6),
        tex("c8split", Blocks(16), GX_TF_C8, 4),
    };
    // The alias given here is the prefix in the materials' texture names, as in "gold/checker".
    LoadTextures(t, "gold");
  }
  void TearDown() override { Down(); }

  // A unit box: positions, normals and coordinates per face.
  static tmodel::Geometry Box(s16 material) {
    tmodel::Geometry g;
    tmodel::Channel pos, nrm, uv;
    pos.Attr = GX_VA_POS, pos.Type = GX_F32;
    // For a normal, component count 0 is GX_NRM_XYZ, a plain three-component normal.
    nrm.Attr = GX_VA_NRM, nrm.Type = GX_F32, nrm.Cnt = 0;
    uv.Attr = GX_VA_TEX0, uv.Type = GX_F32;
    static const f32 kN[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
      const f32* n = kN[f];
      // Two axes across the face.
      const f32 u[3] = {n[1] != 0 || n[2] != 0 ? 1.0f : 0.0f, 0, n[0] != 0 ? 1.0f : 0.0f};
      // With u this spans the face: X faces use Z and Y, Y faces use X and Z, and Z faces use X
      // and Y. The first component comes out as 0 on every face.
      const f32 v[3] = {n[1] * n[1] * 0 + (n[1] != 0 ? 0.0f : 0.0f), n[1] != 0 ? 0.0f : 1.0f, n[1] != 0 ? 1.0f : 0.0f};
      // Bit 0 of k picks the side along u and bit 1 the side along v. Corner 3 of the +X face is
      // therefore (0.5, 0.5, 0.5), with texture coordinates (1, 1).
      for (int k = 0; k < 4; ++k) {
        const f32 a = (k & 1) ? 0.5f : -0.5f, b = (k & 2) ? 0.5f : -0.5f;
        for (int c = 0; c < 3; ++c) pos.Values.push_back(0.5f * n[c] + a * u[c] + b * v[c]);
        nrm.Values.insert(nrm.Values.end(), {n[0], n[1], n[2]});
        uv.Values.insert(uv.Values.end(), {(k & 1) ? 1.0f : 0.0f, (k & 2) ? 1.0f : 0.0f});
      }
      // Faces share no vertices, as each corner needs its own face's normal and coordinates. That
      // makes 24 vertices, with the last face starting at 20.
      const u16 base = u16(f * 4);
      for (u16 c : {0, 1, 2, 1, 3, 2}) g.Corners.push_back(u16(base + c));
    }
    g.Channels = {pos, nrm, uv};
    g.Material = material;
    return g;
  }
  void Bind(const tmodel::Model& m) { BindModel(m); }
  // Perspective camera on the box turned towards it, one directional light.
  static void Camera(bool lit) {
    f32 p[4][4];
    // The view is one unit wide and high at distance 1, so at distance 3 it spans 3 units over 48
    // pixels, or 16 pixels a unit.
    MTXFrustum(p, 0.5f, -0.5f, -0.5f, 0.5f, 1.0f, 100.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    const f32 ay = 0.6f, ax = 0.45f;
    const f32 cy = std::cos(ay), sy = std::sin(ay), cx = std::cos(ax), sx = std::sin(ax);
    // Rx * Ry, then pushed 3 units ahead.
    const f32 m[3][4] = {{cy, 0, sy, 0}, {sx * sy, cx, -sx * cy, 0}, {-cx * sy, sx, cx * cy, -3.0f}};
    GXLoadPosMtxImm(m, GX_PNMTX0);
    // The matrix is a rotation plus a shift, so its upper 3x3 part serves for normals without an
    // inverse transpose.
    GXLoadNrmMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    if (!lit) return;
    GXLightObj light;
    // The light is a point in view space, up, left and behind the camera. It is so far from a box
    // of unit size that its direction hardly changes across a face, which makes it act as
    // directional.
    GXInitLightPos(&light, -1000.0f, 1000.0f, 1000.0f);
    GXInitLightColor(&light, GXColor{255, 255, 255, 255});
    GXLoadLightObjImm(&light, GX_LIGHT0);
    // Faces turned away from the light clamp to zero diffuse and keep only the ambient 64, so they
    // stay visible instead of going black.
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{64, 64, 64, 255});
  }
  // The model drawn through the renderer into the scene rectangle.
  Pixels Draw(plat::gx::Backend* b, const std::function<void()>& scene) {
    // The back end is chosen before GXInit, so that the initial state and all the drawing after it
    // go to the one being tested.
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, kW, kH};
    // The red value 20 is what the tests look for to tell background from model. Depth is cleared
    // to the largest 24-bit value, the far end, so that anything nearer can draw.
    b->Clear(rect, GXColor{20, 40, 60, 0}, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    scene();
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  // The scene runs once per back end, so it must set up everything it needs on each call. The
  // result is the reference picture in both cases; the GL picture is only compared with it.
  Pixels Golden(const std::string& name, const std::function<void()>& scene) {
    Pixels ref = Draw(ref_.get(), scene);
    // The reference is passed for both pictures, since the GL one hasn't been drawn yet.
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      return ref;
    }
    Pixels gl = Draw(gl_, scene);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }
  // The scene reads model_ and list_ when it is drawn and not when it is built, so changes made in
  // between show up in the picture.
  std::function<void()> ModelScene(bool lit = true, u32 base = 0) {
    return [this, lit, base] {
      TMRenderBeginFrame();
      Camera(lit);
      TMRenderBindModelBase(&model_, base);
      TMRenderBindMaterialList(&list_);
      TMRenderGeomAll();
      TMRenderEndFrame();
    };
  }

};

TEST_F(TmGolden, EachStockShaderOnALitTexturedBox) {
  struct Case {
    const char* shader;
    std::vector<std::string> textures;
    std::vector<u32> constants;
    // The background counts as one of these colours, so 2 asks only that the box shows at least
    // one colour of its own.
    size_t minColours;
  } cases[] = {
      {"stock/NULL", {}, {}, 2},
      {"stock/Flat", {}, {}, 2},
      {"stock/OnePass", {"gold/checker"}, {}, 6},
      {"stock/TwoPass", {"gold/checker", "gold/over"}, {}, 6},
      {"stock/SpecularEnvMap", {"gold/checker"}, {}, 6},
      {"stock/Replace", {"gold/checker"}, {}, 2},
      {"stock/OnePassTX", {"gold/checker"}, {}, 6},
  };
  for (const Case& c : cases) {
    tmodel::Model m;
    m.Materials = {{"box", c.shader, c.textures, c.constants}};
    m.Geoms = {Box(0)};
    Bind(m);
    if (std::string(c.shader) == "stock/SpecularEnvMap") {
      // Constants are written to the selected material, so the selection has to come before the
      // write, and both after Bind has set up the list.
      TMMaterialListSelect(&list_, 0);
      TMMaterialSetConst1u32("scale", 0xFFFFFF80u);  // halfway toward the texture
    }
    if (std::string(c.shader) == "stock/OnePassTX") {
      TMMaterialListSelect(&list_, 0);
      const f32 xf[4] = {2.0f, 1.0f, 0.0f, 0.5f};  // scale S, scale T, offset S, offset T
      std::memcpy(TMMaterialGetSelected()->ConstData, xf, sizeof xf);
    }
    // Skips the six characters of "stock/", so "stock/Flat" becomes "shader_Flat" and the name has
    // no slash in it.
    const Pixels p = Golden(std::string("shader_") + (c.shader + 6), ModelScene());
    EXPECT_GE(Distinct(p), c.minColours) << c.shader;
    // The background stays in the corner; the box covers the centre.
    EXPECT_EQ(At(p, 0, 0)[0], 20) << c.shader;
    EXPECT_NE(At(p, kW / 2, kH / 2)[0], 20) << c.shader;
  }
}

TEST_F(TmGolden, PaletteFormatsSplitPaletteAndDefaultTexture) {
  // "missing" is not in the library. Its material must still draw the box, with the default
  // texture.
  for (const char* t : {"c4ia8", "c8ia8", "c4565", "c8565", "c45a3", "c85a3", "c4rgba", "c8rgba", "c8split", "missing"}) {
    tmodel::Model m;
    m.Materials = {{"box", "stock/OnePass", {std::string("gold/") + t}, {}}};
    m.Geoms = {Box(0)};
    Bind(m);
    const Pixels p = Golden(std::string("palette_") + t, ModelScene());
    EXPECT_NE(At(p, kW / 2, kH / 2)[0], 20) << t;
  }
}

TEST_F(TmGolden, TextureTransformOfOnePassTX) {
  tmodel::Model m;
  m.Materials = {{"box", "stock/OnePassTX", {"gold/checker"}, {}}};
  m.Geoms = {Box(0)};
  Bind(m);
  TMMaterialListSelect(&list_, 0);
  TMMaterial_t* mat = TMMaterialGetSelected();
  const f32 xf[4] = {3.0f, 2.0f, 0.25f, 0.0f};
  std::memcpy(mat->ConstData, xf, sizeof xf);
  const Pixels tiled = Golden("onepasstx_tiled", ModelScene());
  // The pointer from the first selection is written again. No Bind comes between the two pictures,
  // and nothing but the transform differs, so unequal pictures show that the constants reach the
  // coordinates.
  TMMaterialListSelect(&list_, 0);
  const f32 id[4] = {1, 1, 0, 0};
  std::memcpy(mat->ConstData, id, sizeof id);
  const Pixels plain = Golden("onepasstx_plain", ModelScene());
  EXPECT_NE(tiled, plain);
}

TEST_F(TmGolden, MorphAtZeroHalfAndOne) {
  // A quad whose target pulls its right edge up and out.
  tmodel::Model m;
  m.Materials = {{"q", "stock/OnePass", {"gold/checker"}, {}}};
  tmodel::Geometry base, target;
  tmodel::Channel pos, uv, delta;
  // Positions are 16-bit fixed point with 12 fraction bits: 0.5 is stored as 2048. The deltas copy
  // this format.
  pos.Attr = GX_VA_POS, pos.Type = GX_S16, pos.Frac = 12;
  pos.Values = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
  uv.Attr = GX_VA_TEX0, uv.Type = GX_F32, uv.Values = {0, 1, 1, 1, 0, 0, 1, 0};
  delta = pos;
  // Offsets from the base, not positions. The lower right corner (0.5, -0.5) goes to (0.65, -0.6)
  // at half weight and to (0.8, -0.7) at full weight; the left edge stays put.
  delta.Values = {0, 0, 0, 0.3f, -0.2f, 0, 0, 0, 0, 0.3f, 0.4f, 0};
  base.Channels = {pos, uv};
  base.Corners = {0, 1, 2, 1, 3, 2};
  base.Material = 0;
  // Marks the next geometry in the list as this one's target, so the base has to come directly
  // before it.
  base.Targets = 1;
  target.Channels = {delta, uv};
  target.Corners = base.Corners;
  target.Material = 0;
  m.Geoms = {base, target};
  Bind(m);
  TMBuffer_T buf;
  TMBufferNew(&buf, 4096, 32);
  std::vector<Pixels> shots;
  for (u16 w : {u16(0), u16(2048), u16(4096)}) {
    // Both resets are needed on each pass: the blend must start from the model's own positions and
    // not from the last result, and the buffer's 4096 bytes are used again.
    TMModelResetChannels(&model_);
    TMBufferReset(&buf);
    // Weights are in 4096ths. The first stays at one and only the target's changes, to 0, a half
    // and one.
    const u16 weights[2] = {4096, w};
    TMBlendBegin(&buf);
    TMBlendBindModel(&model_);
    TMBlendSetWeights(weights, 2);
    EXPECT_EQ(TMBlendGeomAll(), 1u);
    TMBlendEnd();
    // Only the base record draws: the target is drawn by nobody.
    model_.pGeometry->nGeom = 1;
    shots.push_back(Golden("morph_" + std::to_string(w), ModelScene(false)));
    // The count goes back to 2 because the next pass needs the target record for its blend.
    model_.pGeometry->nGeom = 2;
  }
  EXPECT_NE(shots[0], shots[1]);
  EXPECT_NE(shots[1], shots[2]);
  TMBufferDelete(&buf);
}

TEST_F(TmGolden, ProbePixelsFollowTheStageFormulas) {
  // Unlit (material colour 255), facing the camera: every formula reduces
  // to the texel. Flat texel (100, 60, 200, 255) and (100, 60, 200, 128).
  struct Case {
    const char* shader;
    const char* texture;
    u8 rgb[3];
  } cases[] = {
      {"stock/NULL", "gold/flat", {255, 255, 255}},      // rasterised 255, doubled, clamped
      {"stock/OnePass", "gold/flat", {200, 120, 255}},   // texel x 255 x 2
      {"stock/Replace", "gold/flat", {100, 60, 200}},    // texel
      {"stock/OnePassTX", "gold/flat", {200, 120, 255}},
      {"stock/SpecularEnvMap", "gold/flat", {255, 255, 255}},  // konst 0: the rasterised colour
  };
  for (const Case& c : cases) {
    tmodel::Model m;
    m.Materials = {{"q", c.shader, {c.texture}, {}}};
    tmodel::Geometry g = Box(0);
    m.Geoms = {g};
    Bind(m);
    const Pixels p = Golden(std::string("probe_") + (c.shader + 6), [this] {
      TMRenderBeginFrame();
      f32 p[4][4];
      MTXFrustum(p, 0.5f, -0.5f, -0.5f, 0.5f, 1.0f, 100.0f);
      GXSetProjection(p, GX_PERSPECTIVE);
      // The box's front face is 2.5 units away, where half the view is 1.25 units. It reaches 24 *
      // 0.5 / 1.25 = 9.6 pixels to each side, so the centre pixel lies well inside it.
      const f32 mv[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -3}};
      GXLoadPosMtxImm(mv, GX_PNMTX0);
      TMRenderBindModel(&model_);
      TMRenderBindMaterialList(&list_);
      TMRenderGeomAll();
    });
    const u8* px = At(p, kW / 2, kH / 2);
    // Exact values are asked of the reference picture alone. For OnePass the texel is doubled: 100
    // gives 200, 60 gives 120, and 200 would give 400 and clamps to 255.
    EXPECT_EQ(px[0], c.rgb[0]) << c.shader;
    EXPECT_EQ(px[1], c.rgb[1]) << c.shader;
    EXPECT_EQ(px[2], c.rgb[2]) << c.shader;
  }
}

TEST_F(TmGolden, SkinnedTwoBoneModel) {
  // A strip of two quads: the lower on the root bone, the upper joining the
  // root's middle row to a top row on the second bone (its own space, joint
  // at the origin), so turning that bone bends the upper quad.
  tmodel::Model m;
  m.Materials = {{"skin", "stock/OnePass", {"gold/checker"}, {}}};
  m.HasSkeleton = true;
  m.Skel.Bones = {{"root", {0, 0, 0}, -1, 0, {0, 0, 0}}, {"tip", {0, 0, 0}, 0, 0, {0, 0, 0}}};
  m.Clusters = {{0, 0, 4096}, {1, 0, 4096}};
  tmodel::Geometry g;
  tmodel::Channel pos, uv;
  pos.Attr = GX_VA_POS, pos.Type = GX_F32;
  pos.Values = {-0.25f, -0.6f, 0, 0.25f, -0.6f, 0, -0.25f, 0, 0, 0.25f, 0, 0, -0.25f, 0.6f, 0, 0.25f, 0.6f, 0};
  uv.Attr = GX_VA_TEX0, uv.Type = GX_F32;
  uv.Values = {0, 1, 1, 1, 0, 0.5f, 1, 0.5f, 0, 0, 1, 0};
  g.Channels = {pos, uv};
  g.Corners = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
  // One matrix index per vertex: the lower four follow the root and the top two the tip. The upper
  // quad's triangles mix both, which is what makes it bend instead of coming apart.
  g.Matrices = {0, 0, 0, 0, 1, 1};
  g.Material = 0;
  m.Geoms = {g};
  Bind(m);
  ASSERT_NE(model_.pSkeleton, nullptr);
  ASSERT_NE(model_.pClusterList, nullptr);
  ASSERT_EQ(model_.pGeometry->pGeom.get()[0].Flags & TMGEOM_FLAG_SKINNED, TMGEOM_FLAG_SKINNED);

  // MatInit returns 0 when this call did the starting. Only then does the test shut the matrix
  // layer down at the end.
  const bool ownMat = MatInit(1) == 0;
  ASSERT_EQ(MatNewStack(0, 4), 0u);
  MatSetStack(0);
  // Room for one object's matrices a frame: only the frame start's reset
  // lets the second picture allocate them again.
  ASSERT_EQ(TMClusterObjInit(2, TMCLUSTEROBJ_DOUBLEBUFFERED), 0u);
  // Makes a scene for one pose. The motion is held by pointer, so the angles must live until the
  // picture is drawn; null stands for the pose without motion.
  auto scene = [this](const CharRefAngle_t* motion) {
    return [this, motion] {
      TMRenderBeginFrame();
      f32 p[4][4];
      MTXFrustum(p, 0.5f, -0.5f, -0.5f, 0.5f, 1.0f, 100.0f);
      GXSetProjection(p, GX_PERSPECTIVE);
      Mat_t cam{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -3, 0, 0, 0, 1}};
      // The camera goes onto the matrix stack and not straight to GX. The synthesis takes no view
      // matrix as an argument, so it has to find the current one here first.
      MatLoad(&cam);
      // The object must last until TMRenderGeomAll, as binding it comes before the drawing that
      // uses its matrices.
      TMClusterObj_t obj;
      TMClusterObjInitObj(&obj);
      TMClusterObjAllocMatrices(&obj, 2);
      ASSERT_EQ(obj.nMatrices, 2);
      TMClusterObjSynthesizeMatrices(&obj, model_.pSkeleton, model_.pClusterList, motion);
      TMRenderBindModel(&model_);
      TMRenderBindMaterialList(&list_);
      TMRenderBindClusterObj(&obj);
      TMRenderGeomAll();
      TMRenderEndFrame();
    };
  };
  // A full turn is 65536, so 8192 is 45 degrees.
  const CharRefAngle_t bent[2] = {{0, 0, 0}, {0, 0, 8192}};  // the tip turned an eighth
  const Pixels straight = Golden("skinned_straight", scene(nullptr));
  const Pixels turned = Golden("skinned_bent", scene(bent));
  TMClusterObjShutdown();
  MatDelStack(0);
  if (ownMat) MatShutdown();

  EXPECT_NE(straight, turned);
  // 16 pixels a unit at the strip's depth: the lower quad stays, the top of
  // the upper one leaves the centre line when the tip turns.
  EXPECT_NE(At(straight, kW / 2, kH / 2 + 9)[0], 20);
  EXPECT_NE(At(turned, kW / 2, kH / 2 + 9)[0], 20);
  EXPECT_NE(At(straight, kW / 2, kH / 2 - 9)[0], 20);
  // Nine pixels are about 0.56 units. The turned quad's right edge runs from (0.25, 0) to about
  // (-0.25, 0.6) and crosses the centre line near 0.3, so this point is now background.
  EXPECT_EQ(At(turned, kW / 2, kH / 2 - 9)[0], 20);
  // The turned top lies up and to the left.
  EXPECT_NE(At(turned, kW / 2 - 6, kH / 2 - 6)[0], 20);
  // Six pixels left is -0.375, outside the straight strip's edge at -0.25 but inside the turned
  // quad.
  EXPECT_EQ(At(straight, kW / 2 - 6, kH / 2 - 6)[0], 20);
}

}  // namespace
