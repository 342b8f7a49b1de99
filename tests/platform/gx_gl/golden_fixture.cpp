/*
 * Draws the same graphics library scene with the reference rasterizer and with GL, reads both
 * pictures back and compares them channel by channel, writing PNGs when they differ too much.
 * SceneTest gives each test its own reference back end and scratch memory, and every Draw selects
 * a back end, restores the standard state, clears, runs the scene and reads the pixels. DrawScene
 * and GoldenScene do the like for callers that bring their own FIFO and back ends. The selected
 * back end is global to the library, so it has to be deselected before its object goes away. The
 * GL back end is created once and shared by all tests.
 */
#include "platform/gx_gl/golden_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "texfile/texfile.h"

namespace gxgold {

using namespace plat::gx;

// A pixel counts once by its worst channel, while the mean runs over all four. In a 32 x 32
// picture, one channel off by 3 gives over2 = 1 / 1024 and mean = 3 / 4096. b must be at least as
// long as a; empty pictures give zeros.
Diff Compare(const Pixels& a, const Pixels& b) {
  Diff d;
  const size_t n = a.size() / 4;
  size_t over2 = 0, over16 = 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    for (int k = 0; k < 4; ++k) {
      int e = std::abs(int(a[i * 4 + k]) - int(b[i * 4 + k]));
      sum += e;
      worst = std::max(worst, e);
    }
    over2 += worst > 2;
    over16 += worst > 16;
    d.worst = std::max(d.worst, worst);
  }
  d.mean = n ? sum / double(n * 4) : 0;
  d.over2 = n ? double(over2) / double(n) : 0;
  d.over16 = n ? double(over16) / double(n) : 0;
  return d;
}

// In a build without VELTRA_HAVE_PNG this checks nothing and the test goes on.
void ExpectMatchesFile(const std::string& name, const Pixels& ref, const std::string& path, const char* regenVar,
                       u32 w, u32 h, double pixelsOff) {
#if VELTRA_HAVE_PNG
  texfile::Image img;
  // Only the exact value "1" rewrites the file. Such a run returns before the comparison, so it
  // says nothing about the old picture.
  if (const char* regen = std::getenv(regenVar); regen && std::string(regen) == "1") {
    img.Width = w, img.Height = h, img.Rgba = ref;
    std::vector<u8> bytes;
    EXPECT_TRUE(texfile::EncodePng(img, &bytes));
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    std::printf("golden picture rewritten: %s\n", path.c_str());
    return;
  }
  std::string error;
  EXPECT_TRUE(texfile::ReadPng(path, &img, &error)) << path << ": " << error;
  // Compare walks both pictures by the same index, so a size mismatch has to stop here.
  if (img.Width != w || img.Height != h) {
    ADD_FAILURE() << path << " is " << img.Width << " x " << img.Height;
    return;
  }
  // The reference rasterizer repeats itself; a handful of edge pixels may
  // move between compilers.
  const Diff d = Compare(ref, img.Rgba);
  // over2 is a share, so multiplying by w * h turns it back into a pixel count to hold against
  // pixelsOff.
  if (!(d.over2 * w * h <= pixelsOff && d.mean < 0.05)) {
    const std::string dir = WriteFailurePngs(name + "_file", ref, img.Rgba, w, h);
    ADD_FAILURE() << name << " differs from " << path << ": " << d.over2 * w * h << " pixels off by more than 2, mean "
                  << d.mean << "; pictures in " << dir;
  }
#else
  (void)name, (void)ref, (void)path, (void)regenVar, (void)w, (void)h, (void)pixelsOff;
#endif
}

bool WithinThresholds(const Diff& d, double over2) { return d.over2 <= over2 && d.over16 <= 0.002 && d.mean < 0.5; }

std::string WriteFailurePngs(const std::string& name, const Pixels& ref, const Pixels& gl, u32 w, u32 h) {
  const char* env = std::getenv("VELTRA_GOLDEN_OUT");
  // An unset or empty variable falls back to the test framework's temporary folder. The error code
  // overload below keeps a failed creation from throwing.
  std::filesystem::path dir = env && *env ? env : (std::filesystem::path(::testing::TempDir()) / "veltra_golden");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  auto write = [&](const std::string& suffix, const Pixels& px) {
    texfile::Image img;
    img.Width = w, img.Height = h, img.Rgba = px;
    std::vector<u8> bytes;
    if (!texfile::EncodePng(img, &bytes)) return;
    std::string path = (dir / (name + "_" + suffix + ".png")).string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  };
  Pixels diff(ref.size());
  for (size_t i = 0; i < ref.size(); i += 4) {
    // Differences are multiplied by 16 to be visible: 3 shows as 48, and 16 or more as full 255.
    // Alpha is left out of the picture and set opaque, so a difference in alpha alone shows black.
    for (int k = 0; k < 3; ++k) diff[i + k] = u8(std::min(255, std::abs(int(ref[i + k]) - int(gl[i + k])) * 16));
    diff[i + 3] = 255;
  }
  write("ref", ref), write("gl", gl), write("diff", diff);
  return dir.string();
}

// Creation is attempted once per process. After a failure later calls return null with the stored
// reason and do not try again. The static keeps ownership, so callers must not delete the pointer.
GlBackend* SharedGl(std::string* why) {
  static std::unique_ptr<GlBackend> gl;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    gl = CreateGlBackend(&reason);
  }
  *why = reason;
  return gl.get();
}

void SceneTest::SetUp() {
  plat::MemMapInit();
  // The FIFO takes 0x10000 bytes from here and the texture scratch starts at 0x200000, so the two
  // cannot overlap.
  fifo_ = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x100000));
  mem_ = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x200000));
  used_ = 0;
  ref_ = std::make_unique<RefBackend>();
  std::string why;
  gl_ = SharedGl(&why);
  Reset();
}

// The reference back end dies with the fixture, and the library must not keep pointing at it.
void SceneTest::TearDown() { SetBackend(nullptr); }

void SceneTest::Reset() {
  GXInit(fifo_, 0x10000);
  f32 m[4][4];
  // One unit is one pixel with y growing downwards, and near 0 to far 1 matches the depths Quad
  // takes.
  MTXOrtho(m, 0, f32(kH), 0, f32(kW), 0, 1);
  GXSetProjection(m, GX_ORTHOGRAPHIC);
  f32 id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(id, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
  GXSetScissor(0, 0, kW, kH);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_DISABLE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumTevStages(1);
  // No texture map is bound and the stage passes the vertex colour, so a textured scene has to set
  // its own order and operation.
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetCullMode(GX_CULL_NONE);
}

// Rounds each block up to 32 bytes, so 100 takes 128 and the next block stays aligned. used_ goes
// back to 0 only in SetUp. Golden can run a scene twice, so textures made inside the scene count
// twice against kScratch.
u8* SceneTest::Alloc(size_t n) {
  u8* p = mem_ + used_;
  used_ += (n + 31) & ~size_t(31);
  EXPECT_LE(used_, kScratch);
  return p;
}

// Levels go base first, each half the size before it but at least 1, and are packed back to back
// as the hardware reads them. A base of 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1. Each entry
// must hold RGBA bytes for its own level size.
GXTexObj SceneTest::MakeTexLevels(const std::vector<std::vector<u8>>& levels, u32 w, u32 h) {
  std::vector<u8> bytes;
  u32 lw = w, lh = h;
  for (const auto& l : levels) {
    texfile::Image img;
    img.Width = lw, img.Height = lh, img.Rgba = l;
    std::vector<u8> e = texfile::EncodeLevel(img, GX_TF_RGBA8);
    bytes.insert(bytes.end(), e.begin(), e.end());
    lw = std::max(1u, lw / 2), lh = std::max(1u, lh / 2);
  }
  u8* p = Alloc(bytes.size());
  std::memcpy(p, bytes.data(), bytes.size());
  GXTexObj obj;
  GXInitTexObj(&obj, p, u16(w), u16(h), GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, levels.size() > 1 ? GX_TRUE : GX_FALSE);
  if (levels.size() > 1)
    GXInitTexObjLOD(&obj, GX_LIN_MIP_LIN, GX_LINEAR, 0, f32(levels.size() - 1), 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  return obj;
}

GXTexObj SceneTest::MakeTex(u32 w, u32 h, const std::function<void(u32, u32, u8*)>& fn, bool mips,
                            GXTexWrapMode wrap) {
  texfile::Image img;
  img.Width = w, img.Height = h, img.Rgba.resize(size_t(w) * h * 4);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) fn(x, y, &img.Rgba[(size_t(y) * w + x) * 4]);
  std::vector<std::vector<u8>> levels{img.Rgba};
  // Halves until both sides are 1, so a 32 x 32 base ends with six levels.
  while (mips && (img.Width > 1 || img.Height > 1)) {
    img = texfile::Halve(img);
    levels.push_back(img.Rgba);
  }
  GXTexObj obj = MakeTexLevels(levels, w, h);
  // MakeTexLevels sets clamping, so the wanted wrap mode has to be applied afterwards.
  GXInitTexObjWrapMode(&obj, wrap, wrap);
  return obj;
}

GXTexObj SceneTest::MakeC8(u32 w, u32 h, const std::function<u8(u32, u32)>& fn, u32 tlut) {
  std::vector<u8> idx(size_t(w) * h);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) idx[size_t(y) * w + x] = fn(x, y);
  std::vector<u8> e = texfile::EncodeIndices(idx, w, h, GX_TF_C8);
  u8* p = Alloc(e.size());
  std::memcpy(p, e.data(), e.size());
  GXTexObj obj;
  GXInitTexObjCI(&obj, p, u16(w), u16(h), GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, tlut);
  // Nearest filtering makes each pixel show a single palette entry instead of a blend of
  // neighbours.
  GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
  return obj;
}

// fn fills ia[0] with intensity and ia[1] with alpha. Intensity 200 and alpha 64 are stored as the
// bytes 64, 200. The slot has to match the tlut given to MakeC8.
void SceneTest::LoadIa8Palette(u32 slot, const std::function<void(u32, u8*)>& fn) {
  u8* p = Alloc(512);
  for (u32 i = 0; i < 256; ++i) {
    u8 ia[2];
    fn(i, ia);
    p[i * 2] = ia[1];  // big-endian entry: alpha in the high byte, intensity low
    p[i * 2 + 1] = ia[0];
  }
  GXTlutObj t;
  GXInitTlutObj(&t, p, GX_TL_IA8, 256);
  GXLoadTlut(&t, slot);
}

void SceneTest::Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, const Corner q[4]) {
  const f32 xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (int i = 0; i < 4; ++i) {
    // The view looks down negative z, so depth z lies at -z. Position, colour and coordinate must
    // follow the vertex layout set in Reset.
    GXPosition3f32(xs[i], ys[i], -z);
    GXColor4u8(q[i].c[0], q[i].c[1], q[i].c[2], q[i].c[3]);
    GXTexCoord2f32(q[i].s, q[i].t);
  }
  GXEnd();
}

void SceneTest::FlatQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, GXColor c, f32 s0, f32 t0, f32 s1, f32 t1) {
  const Corner q[4] = {{{c.r, c.g, c.b, c.a}, s0, t0},
                       {{c.r, c.g, c.b, c.a}, s1, t0},
                       {{c.r, c.g, c.b, c.a}, s1, t1},
                       {{c.r, c.g, c.b, c.a}, s0, t1}};
  Quad(x0, y0, x1, y1, z, q);
}

// The plane lies at y = -0.53. In the 32 pixel viewport its far edge lands near row 16.4 and its
// near edge near row 30.1, wider than the picture. The perspective projection stays for the rest
// of the scene, until the next Reset.
void SceneTest::PerspectiveFloor(GXColor c, f32 repeat) {
  f32 m[4][4];
  MTXFrustum(m, 0.5f, -0.5f, -0.5f, 0.5f, 1.0f, 100.0f);
  GXSetProjection(m, GX_PERSPECTIVE);
  // A floor one unit below the eye from 1.2 to 40 units ahead.
  const f32 xs[4] = {-2.1f, 2.1f, 2.1f, -2.1f}, zs[4] = {-40.0f, -40.0f, -1.2f, -1.2f};
  const f32 ss[4] = {0, repeat, repeat, 0}, ts[4] = {0, 0, repeat, repeat};
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (int i = 0; i < 4; ++i) {
    GXPosition3f32(xs[i], -0.53f, zs[i]);
    // Green rises by 20 per corner, so c.g must be at most 195 or the last corner wraps around.
    GXColor4u8(c.r, u8(c.g + i * 20), c.b, c.a);
    GXTexCoord2f32(ss[i], ts[i]);
  }
  GXEnd();
}

Pixels SceneTest::Draw(Backend* b, const std::function<void()>& scene, GXColor clear) {
  // The back end is selected first so that the state Reset sets goes to it. The clear puts depth
  // at 0xFFFFFF, the far end.
  SetBackend(b);
  Reset();
  const u32 rect[4] = {0, 0, kW, kH};
  b->Clear(rect, clear, 0xFFFFFF, true, true, true);
  scene();
  Pixels px(size_t(kW) * kH * 4);
  b->ReadColor(rect, px.data());
  return px;
}

// The scene runs once per back end, so it must draw the same thing each time and not depend on
// values it changed before. The reference is returned even without GL, for further checks on
// single pixels.
Pixels SceneTest::Golden(const std::string& name, const std::function<void()>& scene, GXColor clear) {
  Pixels ref = Draw(ref_.get(), scene, clear);
  if (!gl_) {
    std::string why;
    // Asks again only for the stored reason; no new context is tried.
    SharedGl(&why);
    ReportNoGl(why);
    return ref;
  }
  Pixels gl = Draw(gl_, scene, clear);
  SetBackend(nullptr);
  ExpectAlike(name, ref, gl, kW, kH);
  return ref;
}

void ReportNoGl(const std::string& why) {
  if (const char* ci = std::getenv("CI"); ci && *ci) {
    ADD_FAILURE() << "CI is set and there is no GL context: " << why;
    return;
  }
  static bool told = false;
  if (!told) std::fprintf(stderr, "golden: no GL context (%s): the reference is drawn alone\n", why.c_str());
  told = true;
}

void ExpectAlike(const std::string& name, const Pixels& ref, const Pixels& gl, u32 w, u32 h, double over2) {
  const Diff d = Compare(ref, gl);
  // Printed before the threshold check, so passing scenes show their numbers as well.
  if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v)
    std::printf("golden %-24s mean %.3f  >2 %.2f %%  >16 %.2f %%  worst %d\n", name.c_str(), d.mean, d.over2 * 100,
                d.over16 * 100, d.worst);
  if (WithinThresholds(d, over2)) return;
  const std::string dir = WriteFailurePngs(name, ref, gl, w, h);
  ADD_FAILURE() << name << ": mean " << d.mean << ", pixels off by more than 2: " << d.over2 * 100
                << " %, by more than 16: " << d.over16 * 100 << " %, worst " << d.worst << "; pictures in " << dir;
}

// Unlike SceneTest::Draw this sets no projection, vertex layout or stages, so the scene has to.
// fifo must offer 0x10000 bytes. afterViewport can replace the viewport, but a scissor it sets is
// overwritten.
Pixels DrawScene(plat::gx::Backend* b, void* fifo, u32 w, u32 h, GXColor clear, const std::function<void()>& scene,
                 const std::function<void()>& afterViewport) {
  plat::gx::SetBackend(b);
  GXInit(fifo, 0x10000);
  const u32 rect[4] = {0, 0, w, h};
  b->Clear(rect, clear, 0xFFFFFF, true, true, true);
  GXSetViewport(0, 0, f32(w), f32(h), 0, 1);
  if (afterViewport) afterViewport();
  GXSetScissor(0, 0, w, h);
  scene();
  Pixels px(size_t(w) * h * 4);
  b->ReadColor(rect, px.data());
  return px;
}

Pixels GoldenScene(const std::string& name, const std::function<Pixels(plat::gx::Backend*)>& draw,
                   plat::gx::Backend* ref, plat::gx::Backend* gl, u32 w, u32 h) {
  Pixels r = draw(ref);
  // Two reference draws must agree to the byte; the tolerances apply only against GL.
  EXPECT_EQ(r, draw(ref)) << name;  // the reference is the same on every run
  // The reference stands in for both pictures, so the difference comes out black. A later mismatch
  // overwrites these files with the real ones under the same name.
  if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) WriteFailurePngs(name, r, r, w, h);
  if (!gl) {
    ReportNoGl("no context");
    return r;
  }
  Pixels g = draw(gl);
  plat::gx::SetBackend(nullptr);
  ExpectAlike(name, r, g, w, h);
  return r;
}

}  // namespace gxgold
