// Shared set-up of the picture back-end tests: one GL back end for the whole
// binary, a reference back end per scene, scenes drawn through the graphics
// library into a small corner of the embedded buffer, and the comparison
// with its thresholds (a failure writes reference, GL and difference PNGs).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/gx_gl.h"
#include "platform/gx_ref.h"
#include "platform/memmap.h"
#include "platform/mtx.h"

namespace gxgold {

using Pixels = std::vector<u8>;  // RGBA rows of the scene rectangle

struct Diff {
  double mean = 0;            // mean absolute difference over every channel
  double over2 = 0, over16 = 0;  // share of pixels with a channel off by more
  int worst = 0;
};
Diff Compare(const Pixels& a, const Pixels& b);
// over2: the share of pixels that may be off by more than 2.
constexpr double kOver2Share = 0.005;
bool WithinThresholds(const Diff& d, double over2 = kOver2Share);
// Writes <name>_ref.png, <name>_gl.png and <name>_diff.png; returns the folder.
std::string WriteFailurePngs(const std::string& name, const Pixels& ref, const Pixels& gl, u32 w, u32 h);

// Checks a reference picture against its stored PNG (at most pixelsOff
// pixels off by more than 2, mean difference under 0.05), or rewrites the
// file when the environment variable regenVar is "1". A failure writes the
// pictures and says where.
void ExpectMatchesFile(const std::string& name, const Pixels& ref, const std::string& path, const char* regenVar,
                       u32 w, u32 h, double pixelsOff);

// With no GL context the reference stands alone: a failure with CI set,
// else one note per binary.
void ReportNoGl(const std::string& why);
// Checks the GL picture against the reference within the thresholds; a
// failure writes the pictures and says where.
void ExpectAlike(const std::string& name, const Pixels& ref, const Pixels& gl, u32 w, u32 h,
                 double over2 = kOver2Share);

// Draws a scene into the w x h corner of a back end, cleared first, with the
// viewport and scissor on it (afterViewport runs between the two), and reads
// it back.
Pixels DrawScene(plat::gx::Backend* b, void* fifo, u32 w, u32 h, GXColor clear, const std::function<void()>& scene,
                 const std::function<void()>& afterViewport = nullptr);
// Draws with the reference twice (the same pictures), then with GL when there
// is one, within the thresholds; returns the reference. VELTRA_GOLDEN_VERBOSE
// writes the reference picture too.
Pixels GoldenScene(const std::string& name, const std::function<Pixels(plat::gx::Backend*)>& draw,
                   plat::gx::Backend* ref, plat::gx::Backend* gl, u32 w, u32 h);

// The GL back end shared by the binary; null when no context (a skip, or a
// failure with CI set).
plat::gx::GlBackend* SharedGl(std::string* why);

class SceneTest : public ::testing::Test {
 protected:
  static constexpr u32 kW = 32, kH = 32;

  void SetUp() override;
  void TearDown() override;

  // Standard state: orthographic pixels over the scene rectangle, one colour
  // channel from the vertex, one coordinate from TEX0, one pass-colour stage.
  void Reset();
  u8* Alloc(size_t n);
  // An RGBA8 texture (mip levels halved with a box, or given per level).
  GXTexObj MakeTex(u32 w, u32 h, const std::function<void(u32 x, u32 y, u8* rgba)>& fn, bool mips = false,
                   GXTexWrapMode wrap = GX_CLAMP);
  GXTexObj MakeTexLevels(const std::vector<std::vector<u8>>& levels, u32 w, u32 h);
  // Colour-index (C8) texture with palettes loaded into slots.
  GXTexObj MakeC8(u32 w, u32 h, const std::function<u8(u32 x, u32 y)>& fn, u32 tlut);
  void LoadIa8Palette(u32 slot, const std::function<void(u32 i, u8* ia)>& fn);
  // A quad from (x0, y0) to (x1, y1) at depth z (0 near .. 1 far), colours
  // and coordinates per corner (top-left, top-right, bottom-right, bottom-left).
  struct Corner {
    u8 c[4];
    f32 s, t;
  };
  void Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, const Corner q[4]);
  void FlatQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, GXColor c, f32 s0 = 0, f32 t0 = 0, f32 s1 = 1, f32 t1 = 1);
  // A quad seen in perspective, leaning away (depth and coordinates vary).
  void PerspectiveFloor(GXColor c, f32 repeat);

  // Draws a scene on a back end, the rectangle cleared first.
  Pixels Draw(plat::gx::Backend* b, const std::function<void()>& scene, GXColor clear = {20, 40, 60, 0});
  // Draws the scene on both; checks the thresholds; returns the reference.
  Pixels Golden(const std::string& name, const std::function<void()>& scene, GXColor clear = {20, 40, 60, 0});
  static const u8* At(const Pixels& p, u32 x, u32 y) { return &p[(size_t(y) * kW + x) * 4]; }

  plat::gx::GlBackend* gl_ = nullptr;
  std::unique_ptr<plat::gx::RefBackend> ref_;
  u8* fifo_ = nullptr;
  u8* mem_ = nullptr;
  size_t used_ = 0;
  static constexpr size_t kScratch = 0x400000;
};

}  // namespace gxgold
