// Golden pictures of the shader sets: each of the 45 shaders on a lit,
// textured box through the model renderer, reference rasterizer against the
// GL back end; probe pixels of the car body, rear-view and track shaders
// worked out from their stage lists with the shared combiner arithmetic.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/tmrender/tmrender.h"
#include "game/render/shaders.h"
#include "gcmp/gcmptool.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "support/tmrender_rig.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 48, kH = 48;

const u8* At(const Pixels& p, u32 x, u32 y) { return &p[(size_t(y) * kW + x) * 4]; }

// A 16x16 image whose texel at (s, t) (0..1, t = 0 the first row) comes from fn.
texfile::Image Image16(const std::function<void(f32 s, f32 t, u8* rgba)>& fn) {
  texfile::Image img;
  img.Width = img.Height = 16;
  img.Rgba.resize(16 * 16 * 4);
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) fn((f32(x) + 0.5f) / 16.0f, (f32(y) + 0.5f) / 16.0f, &img.Rgba[(y * 16 + x) * 4]);
  return img;
}
texfile::Image Flat(u8 r, u8 g, u8 b, u8 a) {
  return Image16([=](f32, f32, u8* p) { p[0] = r, p[1] = g, p[2] = b, p[3] = a; });
}
texfile::Image Checker(u32 c0, u32 c1, u8 a0 = 255, u8 a1 = 255) {
  return Image16([=](f32 s, f32 t, u8* p) {
    const bool odd = (u32(s * 4) ^ u32(t * 4)) & 1;
    const u32 c = odd ? c1 : c0;
    p[0] = u8(c >> 16), p[1] = u8(c >> 8), p[2] = u8(c), p[3] = odd ? a1 : a0;
  });
}

// Texture names of every shader's parameters, by parameter name.
std::string TextureFor(const std::string& parm) {
  if (parm == "base" || parm == "Pass1") return "gold/base";
  if (parm == "quadshadow") return "gold/quad";
  if (parm == "curveshadow") return "gold/curve";
  if (parm == "htshearindtex") return "gold/shear";
  if (parm == "damage") return "gold/damage";
  if (parm == "tiremark") return "gold/tiremark";
  if (parm == "specular") return "gold/spec";
  if (parm == "envmap" || parm == "envmapwin" || parm == "env" || parm == "reflectance") return "gold/env";
  if (parm == "Pass2") return "gold/split2";
  return "gold/split";
}

class ShaderGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    gcmptool::Reset();
    Up(64, 64, 16);
    // The renderer's stock set comes again with the shader sets.
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    auto tex = [](const char* name, texfile::Image img, u32 fmt = GX_TF_RGBA8, u32 pal = 2) {
      texfile::Texture t;
      t.Name = name, t.Pixels = std::move(img), t.Format = fmt, t.PalFormat = pal;
      return t;
    };
    // Quad shadow on the left half (s < 0.5), curve shadow on the top half
    // (t > 0.5): the box's front face shows all four combinations.
    const std::vector<texfile::Texture> t = {
        tex("base", Checker(0x6040C8, 0xC87840)),
        tex("flatbase", Flat(100, 60, 200, 255)),
        tex("quad", Image16([](f32 s, f32, u8* p) {
              p[0] = p[1] = p[2] = 20, p[3] = s < 0.5f ? 255 : 0;
            })),
        tex("curve", Image16([](f32, f32 t, u8* p) {
              p[0] = 40, p[1] = 80, p[2] = 120, p[3] = t > 0.5f ? 255 : 0;
            })),
        tex("curve100", Image16([](f32, f32 t, u8* p) {
              p[0] = 40, p[1] = 80, p[2] = 120, p[3] = t > 0.5f ? 160 : 100;
            })),
        tex("shear", Flat(128, 128, 128, 255)),
        tex("damage", Flat(0, 0, 0, 255)),
        tex("tiremark", Flat(90, 90, 90, 0)),
        tex("spec", Checker(0x202020, 0xE0E0E0)),
        tex("env", Flat(0, 0, 0, 255)),
        tex("opaque", Flat(100, 60, 200, 255)),
        tex("half", Flat(100, 60, 200, 128)),
        tex("split", Checker(0xD02020, 0x20A0D0), GX_TF_C8, 4),
        tex("split2", Checker(0x30D030, 0xF0F0F0, 0, 200), GX_TF_C8, 4),
    };
    LoadTextures(t, "gold");
  }
  void TearDown() override {
    TMRenderReset();
    TrackShShutdown();
    CarShShutdown();
    CommonShShutdown();
    Down();
  }

  // A unit box with normals, two vertex colours and one coordinate set.
  static tmodel::Geometry Box() {
    tmodel::Geometry g;
    tmodel::Channel pos, nrm, c0, c1, uv;
    pos.Attr = GX_VA_POS, pos.Type = GX_F32;
    nrm.Attr = GX_VA_NRM, nrm.Type = GX_F32, nrm.Cnt = 0;
    c0.Attr = GX_VA_CLR0, c0.Type = GX_RGBA8;
    c1.Attr = GX_VA_CLR1, c1.Type = GX_RGBA8;
    uv.Attr = GX_VA_TEX0, uv.Type = GX_F32;
    static const f32 kN[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
      const f32* n = kN[f];
      const f32 u[3] = {n[0] != 0 ? 0.0f : 1.0f, 0.0f, n[0] != 0 ? 1.0f : 0.0f};
      const f32 v[3] = {0.0f, n[1] != 0 ? 0.0f : 1.0f, n[1] != 0 ? 1.0f : 0.0f};
      for (int k = 0; k < 4; ++k) {
        const f32 a = (k & 1) ? 0.5f : -0.5f, b = (k & 2) ? 0.5f : -0.5f;
        for (int c = 0; c < 3; ++c) pos.Values.push_back(0.5f * n[c] + a * u[c] + b * v[c]);
        nrm.Values.insert(nrm.Values.end(), {n[0], n[1], n[2]});
        c0.Values.insert(c0.Values.end(), {f32(k & 1 ? 230 : 30), f32(k & 2 ? 200 : 60), 140, 255});
        c1.Values.insert(c1.Values.end(), {f32(k & 1 ? 50 : 210), f32(k & 2 ? 255 : 120), 0, 255});
        uv.Values.insert(uv.Values.end(), {(k & 1) ? 1.0f : 0.0f, (k & 2) ? 1.0f : 0.0f});
      }
      const u16 base = u16(f * 4);
      for (u16 c : {0, 1, 2, 1, 3, 2}) g.Corners.push_back(u16(base + c));
    }
    g.Channels = {pos, nrm, c0, c1, uv};
    g.Material = 0;
    return g;
  }
  // One material of a shader named by its library path, its textures by
  // parameter (n of them for track shaders, 0: all).
  void BindShaderBox(const std::string& path, const std::vector<std::string>& textures) {
    tmodel::Model m;
    m.Materials = {{"box", path, textures, {}}};
    m.Geoms = {Box()};
    BindModel(m);
  }
  std::vector<std::string> TexturesOf(const std::string& path, u32 n = 0) {
    const TMShader_T* s = TMShaderLibGetShader(path.c_str());
    std::vector<std::string> out;
    if (!s) return out;
    for (s32 i = 0; i < s->pShaderDef->nParms; ++i)
      if (s->pShaderDef->Parms[i].ParmType == TMSHADERPARM_TEXSTATE) out.push_back(TextureFor(s->pShaderDef->Parms[i].Name));
    if (n && out.size() > n) out.resize(n);
    return out;
  }

  // Lights, konst colours and the car's texture matrices as a race sets them.
  struct Setup {
    bool lit = true;             // lights 0-2 shine; else they are black
    GXColor amb{64, 64, 64, 40};
    GXColor k0{200, 180, 160, 255}, k1{255, 60, 0, 255}, k2{120, 90, 60, 100};
    bool face = false;           // the front face straight on
    u32 blend = TMRENDER_BLEND_NONE;
  };
  std::function<void()> Scene(const Setup& st) {
    return [this, st] {
      TMRenderBeginFrame();
      f32 p[4][4];
      MTXFrustum(p, 0.5f, -0.5f, -0.5f, 0.5f, 1.0f, 100.0f);
      GXSetProjection(p, GX_PERSPECTIVE);
      f32 mv[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -3.0f}};
      if (!st.face) {
        const f32 ay = 0.6f, ax = 0.45f;
        const f32 cy = std::cos(ay), sy = std::sin(ay), cx = std::cos(ax), sx = std::sin(ax);
        const f32 r[3][4] = {{cy, 0, sy, 0}, {sx * sy, cx, -sx * cy, 0}, {-cx * sy, sx, cx * cy, -3.0f}};
        std::memcpy(mv, r, sizeof mv);
      }
      GXLoadPosMtxImm(mv, GX_PNMTX0);
      GXLoadNrmMtxImm(mv, GX_PNMTX0);
      GXSetCurrentMtx(GX_PNMTX0);
      // Lights 0 and 1 as the race binds them (specular lights of shininess
      // 16 along their directions), light 2 a plain one.
      const f32 dirs[3][3] = {{-0.577f, 0.577f, -0.577f}, {0.6f, 0.3f, -0.74f}, {0, -1000, 500}};
      const GXColor colours[3] = {{255, 240, 220, 255}, {90, 110, 160, 255}, {120, 60, 40, 255}};
      for (u32 i = 0; i < 3; ++i) {
        GXLightObj l;
        if (i < 2) {
          GXInitSpecularDir(&l, dirs[i][0], dirs[i][1], dirs[i][2]);
          GXInitLightAttn(&l, 0, 0, 1, 16.0f / 2, 0, 1 - 16.0f / 2);
        } else {
          GXInitLightPos(&l, dirs[i][0], dirs[i][1], dirs[i][2]);
          GXInitLightAttn(&l, 0, 0, 1, 1, 0, 0);
        }
        GXInitLightColor(&l, st.lit ? colours[i] : GXColor{0, 0, 0, 0});
        GXLoadLightObjImm(&l, GXLightID(1u << i));
      }
      for (GXChannelID c : {GX_COLOR0A0, GX_COLOR1A1}) {
        GXSetChanAmbColor(c, st.amb);
        GXSetChanMatColor(c, GXColor{255, 255, 255, 255});
      }
      GXSetTevKColor(GX_KCOLOR0, st.k0);
      GXSetTevKColor(GX_KCOLOR1, st.k1);
      GXSetTevKColor(GX_KCOLOR2, st.k2);
      // Car texture matrices: positions and normals of the box onto 0..1.
      const f32 tm[3][4] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 0, 1}};
      for (u32 i = 0; i < 7; ++i) GXLoadTexMtxImm(tm, GX_TEXMTX0 + 3 * i, GX_MTX3x4);
      const f32 none[2][3] = {{0, 0, 0}, {0, 0, 0}};
      GXSetIndTexMtx(GX_ITM_0, none, 0);
      TMRenderSetBlendMode(st.blend);
      TMRenderBindModel(&model_);
      TMRenderBindMaterialList(&list_);
      TMRenderGeomAll();
      TMRenderEndFrame();
    };
  }
  Pixels Draw(plat::gx::Backend* b, const std::function<void()>& scene) {
    return gxgold::DrawScene(b, fifo_, kW, kH, GXColor{20, 40, 60, 0}, scene);
  }
  Pixels Golden(const std::string& name, const std::function<void()>& scene) {
    return gxgold::GoldenScene(name, [&](plat::gx::Backend* b) { return Draw(b, scene); }, ref_.get(), gl_, kW, kH);
  }
};

size_t Distinct(const Pixels& p) {
  std::vector<u32> v;
  for (size_t i = 0; i < p.size(); i += 4) v.push_back(u32(p[i]) | u32(p[i + 1]) << 8 | u32(p[i + 2]) << 16);
  std::sort(v.begin(), v.end());
  return size_t(std::unique(v.begin(), v.end()) - v.begin());
}

TEST_F(ShaderGold, EveryShaderOnALitTexturedBox) {
  struct Lib {
    const char* alias;
    std::vector<const char*> names;
  };
  const Lib libs[] = {
      {"common",
       {"ComColorNL", "ComOnePassNL", "ComOnePassL", "ComOnePassSL", "ComOnePassVSL", "ComTVC", "ComT3L", "ComT2L",
        "ComOnePass", "ComOnePassSLA"}},
      {"car",
       {"CarUnivL", "CarTireL", "CarShadowNL", "CarFEDecal3L", "CarLowWinL", "CarWinL", "CarLowRVL", "CarRVL",
        "CarLowDecalL", "CarDecalL", "CarNtLowWinL", "CarNtWinL", "CarNtLowRVL", "CarNtRVL", "CarNtLowDecalL",
        "CarNtDecalL"}},
      {"trackshaders",
       {"FL_BT", "FL_LBT", "FL_VBT", "1P_BT", "1P_LBT", "1P_VBT", "1P_VBT_BF", "1P_BTC", "MP_BT", "MP_LBT", "MP_VBT",
        "MP_VBT_BF", "MP_SBT", "MP_DBT", "MP_DLBT", "MP_DVBT", "MP_DVBT_BF", "MP_DSBT", "MP_EBT"}},
  };
  u32 drawn = 0;
  for (const Lib& l : libs)
    for (const char* name : l.names) {
      const std::string path = std::string(l.alias) + "/" + name;
      // Two passes for the multi-pass track shaders.
      BindShaderBox(path, TexturesOf(path, path.find("/MP_") != std::string::npos ? 2 : 0));
      const Pixels p = Golden(std::string("shader_") + name, Scene({}));
      EXPECT_EQ(At(p, 0, 0)[0], 20) << name;  // the background stays in the corner
      EXPECT_NE(std::memcmp(At(p, kW / 2, kH / 2), At(p, 0, 0), 3), 0) << name;
      EXPECT_GE(Distinct(p), 2u) << name;
      ++drawn;
    }
  EXPECT_EQ(drawn, kCommonShaders + kCarShaders + kTrackShaders);
}

// The stage lists, worked with the combiner arithmetic both back ends share.
s32 Comb(s32 a, s32 b, s32 c, s32 d, u8 op = GX_TEV_ADD, u8 bias = GX_TB_ZERO, u8 scale = GX_CS_SCALE_1) {
  return plat::gx::TevCombine(a, b, c, d, op, bias, scale, 1);
}

TEST_F(ShaderGold, CarBodyShadowsCoverTheDecalAndHoldBackTheSpecular) {
  // Front face straight on, lights black: the rasterised colour is the
  // ambient (64, 64, 64) and the specular alpha its alpha.
  Setup st;
  st.lit = false, st.face = true;
  st.amb = {64, 64, 64, 40};
  std::vector<std::string> tex = TexturesOf("car/CarDecalL");
  tex[0] = "gold/flatbase";
  // Base (100, 60, 200) through an environment map of black, no damage, a
  // clear tire mark: 2 x base x ras, then the specular where no shadow is.
  auto lit = [&](s32 base) { return Comb(0, base, st.amb.r, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2); };
  const s32 base[3] = {100, 60, 200};
  // Quadrant probes (pixel, expected colour): the quad shadow on the left
  // wins, the curve shadow shows only where the quad one is empty (top
  // right), the specular is added only bottom right.
  struct Probe {
    u32 x, y;
    s32 rgb[3];
  };
  s32 open[3];
  for (int c = 0; c < 3; ++c) open[c] = std::min(255, lit(base[c]) + st.amb.a);
  const Probe probes[] = {
      {19, 19, {20, 20, 20}}, {29, 19, {40, 80, 120}}, {19, 29, {20, 20, 20}}, {29, 29, {open[0], open[1], open[2]}}};
  for (bool night : {false, true}) {
    const std::string path = night ? "car/CarNtDecalL" : "car/CarDecalL";
    BindShaderBox(path, tex);
    const Pixels p = Golden(night ? "probe_CarNtDecalL" : "probe_CarDecalL", Scene(st));
    for (const Probe& pr : probes)
      for (int c = 0; c < 3; ++c) {
        // The night body has no specular.
        const s32 want = night && pr.x == 29 && pr.y == 29 ? lit(base[c]) : pr.rgb[c];
        EXPECT_EQ(At(p, pr.x, pr.y)[c], want) << path << " at " << pr.x << "," << pr.y << " channel " << c;
      }
  }
  // A curve shadow of coverage 100/255 (0.5 or less) keeps the specular, one
  // of 160/255 holds it back.
  tex[2] = "gold/curve100";
  BindShaderBox("car/CarDecalL", tex);
  const Pixels p = Golden("probe_CarDecalL_coverage", Scene(st));
  const s32 curve[3] = {40, 80, 120};
  for (int c = 0; c < 3; ++c) {
    const s32 over100 = Comb(lit(base[c]), curve[c], 100, 0);
    const s32 over160 = Comb(lit(base[c]), curve[c], 160, 0);
    EXPECT_EQ(At(p, 29, 29)[c], std::min(255, over100 + st.amb.a)) << c;
    EXPECT_EQ(At(p, 29, 19)[c], over160) << c;
  }
}

TEST_F(ShaderGold, RearViewOpacityIsTheTexturesAlphaOnlyWhenK1AlphaIsZero) {
  // Drawn alpha-blended over the background: equal opacities give equal
  // pixels. K1 alpha 0 with an opaque texture covers; K1 alpha 0 with a
  // half-transparent texture and K1 alpha 128 with either texture all blend
  // at 128.
  Setup st;
  st.lit = false, st.face = true, st.blend = TMRENDER_BLEND_ALPHA;
  auto shot = [&](const char* texture, u8 k1a) {
    BindShaderBox("car/CarLowRVL", {texture, "gold/tiremark"});  // no quad shadow
    st.k1 = {255, 60, 0, k1a};
    // The shader's alpha is the point here: the reference alone.
    const Pixels p = Draw(ref_.get(), Scene(st));
    return std::vector<u8>(At(p, 24, 24), At(p, 24, 24) + 3);
  };
  const auto opaque0 = shot("gold/opaque", 0);
  const auto half0 = shot("gold/half", 0);
  const auto opaque128 = shot("gold/opaque", 128);
  const auto half128 = shot("gold/half", 128);
  EXPECT_EQ(half0, opaque128);
  EXPECT_EQ(half128, opaque128);
  EXPECT_NE(opaque0, opaque128);
  // Opaque: the lit texel (2 x texel x ambient) plus the specular alpha.
  const s32 texel[3] = {100, 60, 200};
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(opaque0[c], std::min(255, Comb(0, texel[c], st.amb.r, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2) + st.amb.a))
        << c;
}

TEST_F(ShaderGold, TrackSplitPalettePassesBlendByTheirAlpha) {
  // Unlit from the white register: the two passes' colours are the split
  // palettes' red, green (first) and blue, alpha (second); the second pass
  // lies over the first by its own alpha.
  Setup st;
  st.face = true;
  BindShaderBox("trackshaders/MP_BT", {"gold/split", "gold/split2"});
  const Pixels two = Golden("probe_MP_BT_two", Scene(st));
  BindShaderBox("trackshaders/MP_BT", {"gold/split"});
  const Pixels one = Golden("probe_MP_BT_one", Scene(st));
  // Where the second pass is clear (alpha 0) the base shows alone.
  bool clearSeen = false, coverSeen = false;
  for (u32 y = 16; y < 32; ++y)
    for (u32 x = 16; x < 32; ++x) {
      const bool same = std::memcmp(At(two, x, y), At(one, x, y), 3) == 0;
      clearSeen |= same;
      coverSeen |= !same;
    }
  EXPECT_TRUE(clearSeen);
  EXPECT_TRUE(coverSeen);
  // One pass reproduces the texture's own colours (the checker's red and blue).
  const u8* px = At(one, 20, 20);
  EXPECT_TRUE((px[0] == 0xD0 && px[1] == 0x20 && px[2] == 0x20) || (px[0] == 0x20 && px[1] == 0xA0 && px[2] == 0xD0))
      << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
}

}  // namespace
