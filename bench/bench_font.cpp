// Text layout: laying a 354-character line out into glyph maps (lookup,
// kerning, alignment) against only summing the glyphs' advances. Goal:
// layout costs no more than about three times the plain sum (ratio >= 0.3).
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Font/font.h"
#include "Source/Common/Memory/mem.h"
#include "bench_ratio.h"
#include "fontfile/fontfile.h"
#include "platform/memmap.h"

namespace {

Font_t* g_font = nullptr;
std::string g_line;

// Runs once for both benchmarks, with g_font as the mark that it is done. Memory has to be up
// before the font layer, which takes its storage from the main heap.
void Up() {
  if (g_font) return;
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {{'M', 'A', 'I', 'N'}, MEM_HEAP_MAIN, plat::kMainRamBase, 0x400000u, 32, 0};
  MemInitParms_t parms{};
  parms.pMainHeapDef = &kMain;
  MemInit(&parms);
  const FontInitParms_t fp = {2, 1, MEM_HEAP_MAIN, 640, 480};
  FontInit(&fp);
  // The font is given a 32-byte aligned heap copy, so the built-in data itself is not handed out.
  u8* image = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, kSystemFontSize, MEM_FLAG_ALIGN32, 0));
  std::memcpy(image, _SystemFontData, kSystemFontSize);
  FontAddFontFromBuffer(nullptr, 0, image, kSystemFontSize);
  g_font = FontCreateFont(0);
  const char* words = "The Disc Cover is open. Please insert the Game Disc. ";
  while (g_line.size() < FONT_MAX_CHARS) g_line += words;
  // The loop overshoots and this cuts to the exact length: seven copies of the 53-character text
  // make 371, cut to 354.
  g_line.resize(FONT_MAX_CHARS);
}

void BM_LayoutLine(benchmark::State& state) {
  Up();
  // One map per character, so the whole line fits.
  static FontRenderMap_t maps[FONT_MAX_CHARS];
  for (auto _ : state) {
    u32 n = FontDrawText(g_font, g_line.c_str(), FONT_LAYOUT_CENTER, maps, FONT_MAX_CHARS, 0);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(maps);
  }
}

void BM_SumAdvances(benchmark::State& state) {
  Up();
  for (auto _ : state) {
    s32 sum = 0;
    // The cast keeps codes above 127 from turning negative where char is signed.
    for (char c : g_line) sum += FontGetCharWidth(g_font, u8(c));
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(BM_LayoutLine);
BENCHMARK(BM_SumAdvances);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double layout = reporter.Best("BM_LayoutLine");
  const double sum = reporter.Best("BM_SumAdvances");
  // Higher is better: 1 us for the sum against 3 us for the layout gives 0.333.
  if (layout > 0 && sum > 0)
    std::printf("\nsum of advances / layout of a 354-character line: %.3f (goal >= 0.3)\n", sum / layout);
  benchmark::Shutdown();
  return 0;
}
