// Car shadows: 43 cars' day shadows (main, fade and bottom strips, each draw
// copying the model's vertices, stretching, moving and projecting its
// template's) next to the same strips sent from vertices worked out
// beforehand (goal: ours/precomputed <= 3).
#include <cstdio>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "bench_ratio.h"
#include "cargen/cargen.h"
#include "game/render/carsdw.h"
#include "gcmp/gcmptool.h"
#include "platform/gx.h"

namespace {

constexpr s32 kCars = 43;

// The shared scene: the draw info with the light, one matrix and one day record per car, and for
// each car the three recorded strips that the reference benchmark sends.
struct Scene {
  CarSdwDraw_t info{};
  Mat_t cars[kCars];
  CarSdwDayRec_t recs[kCars];
  std::vector<Vec3_t> strips[kCars][3];
  std::vector<u32> colours[kCars];
};

Scene& GetScene() {
  static Scene s = [] {
    Scene sc;
    // Must come first, as the FIFO and the model file below are both allocated from the heap it
    // sets up.
    gcmptool::SetUp();  // the main heap
    GXInit(MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0), 0x10000);
    MathInit();
    std::vector<u8> bytes;
    std::string error;
    cargen::BuildShadowModel(cargen::ShadowModelOf(0), &bytes, &error);
    auto* file = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(bytes.size()), MEM_FLAG_ALIGN32, 0));
    std::memcpy(file, bytes.data(), bytes.size());
    // Relocation works on the heap copy, which outlives the local byte vector, and has to be done
    // before the draw info is built from the model.
    SdwRelocateShadow(file, u32(bytes.size()));
    CarSdwInitDrawInfo(&sc.info, reinterpret_cast<const SdwModel_t*>(file));
    const Vec3_t light{0.4f, 0.7f, -0.6f};
    // Has to precede the car loop, which copies HorzDir and LightDir out of the info into each
    // car's input.
    CarSdwSetDrawInfoLightDir(&sc.info, &light, 0.6f);
    for (s32 i = 0; i < kCars; ++i) {
      // Cars round a banked oval: headings and positions spread.
      const AngleT heading = AngleT(i) * (MATH_ANGLE_ONETURN / kCars);
      f32 sn, cs;
      MathSinCos(heading, &sn, &cs);
      Mat_t& m = sc.cars[i];
      MatMakeUnitMatrix(&m);
      m.m[0] = cs, m.m[1] = -sn, m.m[4] = sn, m.m[5] = cs;
      // Cars sit on a circle of radius 300, raised by 1.5: car 0 has sine 0 and cosine 1, so it
      // stands at (0, 300, 1.5).
      m.m[3] = 300.0f * sn, m.m[7] = 300.0f * cs, m.m[11] = 1.5f;
      CarSdwDayIn_t in{};
      // X and Y repeat the first two columns of the matrix and P its translation, so the record
      // and the matrix describe one pose. Change them together.
      in.X = {cs, sn, 0}, in.Y = {-sn, cs, 0}, in.Z = {0, 0, 1}, in.P = {m.m[3], m.m[7], 1.5f};
      // The ground normal (0.1, 0, 0.995) has nearly unit length and leans about 6 degrees from
      // the vertical.
      in.afPlane[0] = 0.1f, in.afPlane[2] = 0.995f;
      in.H = sc.info.HorzDir, in.D = sc.info.LightDir;
      _CarSdwSetDayCarInfo(in, &sc.recs[i]);
      sc.recs[i].pCarMatrix = &m;
    }
    return sc;
  }();
  return s;
}

// The three draws of a record, as the day pass makes them.
void DrawRecord(Scene& s, s32 i, bool keep) {
  const CarSdwDayRec_t& r = s.recs[i];
  // The two arrays run in parallel with k: 0 is the main strip, 1 the fade and 2 the bottom one,
  // which alone takes the other base colour.
  const u16 tmpl[3] = {r.uMainTemplate, r.uFadeTemplate, r.uBotTemplate};
  const u8 alpha[3] = {r.uMainAlpha, r.uFadeAlpha, r.uBotAlpha};
  for (s32 k = 0; k < 3; ++k) {
    // The record's alpha replaces the low byte of the base colour: 0x11223344 with alpha 0x80
    // becomes 0x11223380.
    CarSdwParm_t p{((k == 2 ? _CarSdw_BotClr : _CarSdw_MainClr) & 0xFFFFFF00u) | alpha[k], r.afPlane,
                   &s.info.LightDir, r.pCarMatrix, r.fAmount, tmpl[k], 1};
    llCShadowDraw(&s.info, &p);
    if (keep) {
      const Vec3_t* v = nullptr;
      // Read straight after its own draw, since the next draw makes a new last strip. A count of
      // zero leaves an empty vector, which the replay skips.
      const u32 n = llCShadowLastStrip(&v);
      s.strips[i][k].assign(v, v + n);
    }
  }
}

void BM_DayShadows(benchmark::State& state) {
  Scene& s = GetScene();
  for (auto _ : state)
    for (s32 i = 0; i < kCars; ++i) DrawRecord(s, i, false);
}

void BM_PrecomputedStrips(benchmark::State& state) {
  Scene& s = GetScene();
  // Records every strip before the timed loop starts, so the reference pays only for sending
  // vertices.
  for (s32 i = 0; i < kCars; ++i) DrawRecord(s, i, true);
  for (auto _ : state)
    for (s32 i = 0; i < kCars; ++i)
      for (s32 k = 0; k < 3; ++k) {
        const std::vector<Vec3_t>& v = s.strips[i][k];
        if (v.empty()) continue;
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(v.size()));
        for (u32 j = 0; j < v.size(); ++j) {
          GXPosition3f32(v[j].vx, v[j].vy, v[j].vz);
          GXColor4u8(1, 1, 4, 210);
          // The strip's two edges alternate in the first coordinate while the second rises a
          // quarter per pair: vertex 5 gets (1, 0.5).
          GXTexCoord2f32(f32(j & 1), f32(j >> 1) * 0.25f);
        }
        GXEnd();
      }
}

BENCHMARK(BM_DayShadows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrecomputedStrips)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("precomputed");
  const double ours = reporter.Best("BM_DayShadows"), ref = reporter.Best("BM_PrecomputedStrips");
  benchratio::PrintRatio("43 day shadows", ours, ref, "precomputed");
  // Here the measured time is on top, so lower is better.
  if (ref > 0) std::printf("  %-34s ours/precomputed %.3f (goal <= 3)\n", "", ours / ref);
  return 0;
}
