// Movie images: validate, resolve and link a 1 MiB compiled movie against a
// memcpy of the same bytes (goal: ours at least 0.1x as fast, that is a
// ratio ours/memcpy of at most 10).
#include <cstring>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "bench_ivox_runtime.h"
#include "bench_ratio.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxValidate.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace {
using benchivox::RuntimeUp;

// Many shapes, sprites with timelines and frame scripts: about 1 MiB.
std::string BigScene() {
  // Builds the source text that vmvc compiles. The counts in the loops set the image's size, and
  // the text is the same on every call, so all the benchmarks work on the same movie.
  std::string s = "rate 60\n";
  for (int i = 0; i < 1500; ++i) s += "shape s" + std::to_string(i) + " rect 0 0 " + std::to_string(i % 90 + 5) + " 20\n";
  for (int i = 0; i < 600; ++i) {
    s += "sprite p" + std::to_string(i) + " {\n";
    for (int f = 0; f < 6; ++f) {
      // The modulo keeps each reference inside the 1500 shapes: sprite 599, frame 5 asks for 4198
      // and gets s1198. With 600 sprites of 6 frames there are 3600 placements, labels and action
      // blocks to walk.
      s += " frame { place s" + std::to_string((i * 7 + f) % 1500) + " depth " + std::to_string(f) +
           " name \"part\" at 3 4; label \"f" + std::to_string(f) + "\"; actions { Push \"speed\" " + std::to_string(f) +
           " 1.5 true; SetVariable; PushString \"lap\"; GetVariable; BranchIfFalse e; Push r1; Pop; e: Stop } }\n";
    }
    s += "}\n";
  }
  s += "frame {";
  // The main frame places every sprite at a depth of its own, 0 to 599, so none shares a depth
  // with another.
  for (int i = 0; i < 600; ++i) s += " place p" + std::to_string(i) + " depth " + std::to_string(i) + ";";
  s += " }\n";
  return s;
}

// The loading hooks create nothing and return null, so the matching free hooks have nothing to
// release and asset work stays out of the timing.
void* Handle(void*, int) { return nullptr; }
void* Sound(void*, int, const char*) { return nullptr; }
void FreeHandle(void*) {}
void Bind(void*, int, void*) {}
// A request for 0 bytes is raised to 1, and ScratchFree has to raise the size in the same way so
// that a block is released with the size it was allocated with.
void* ScratchAlloc(u32 n) { return IvoxMemAlloc(n ? n : 1); }
void ScratchFree(void* p, u32 n) { IvoxMemFreeSize(p, n ? n : 1); }

// Keeps the compiled image untouched in img and gives the loader copies in runtime memory, which
// resolve may change in place. It needs the runtime up, so the benchmarks declare it after
// RuntimeUp; it is then also destroyed first, while its blocks can still be freed.
struct Movie {
  vmvc::Image img;
  u8* movie = nullptr;
  u8* constants = nullptr;
  Movie() {
    std::string error;
    // A scene that does not compile is a mistake in the text above, so the program stops instead
    // of timing an empty movie.
    if (!vmvc::Compile(BigScene(), &img, &error)) std::abort();
    movie = static_cast<u8*>(IvoxMemAlloc(u32(img.movie.size())));
    constants = static_cast<u8*>(IvoxMemAlloc(u32(img.constants.size())));
    std::memcpy(movie, img.movie.data(), img.movie.size());
    std::memcpy(constants, img.constants.data(), img.constants.size());
  }
  ~Movie() {
    IvoxMemFree(movie);
    IvoxMemFree(constants);
  }
};

// Assets load as counted handles the host never draws.
void AssetHooks() {
  // These are global hooks, so they are set before the first resolve, and they stay set for later
  // benchmarks.
  gIvoxFuncs.pfnLoadRenderingUnit = Handle;
  gIvoxFuncs.pfnLoadTexture = Handle;
  gIvoxFuncs.pfnLoadSound = Sound;
  gIvoxFuncs.pfnFreeRenderingUnit = FreeHandle;
  gIvoxFuncs.pfnFreeTexture = FreeHandle;
  gIvoxFuncs.pfnFreeSound = FreeHandle;
  gIvoxFuncs.pfnBindTexture = Bind;
}

void BM_ValidateResolveLink(benchmark::State& state) {
  RuntimeUp up;
  AssetHooks();
  Movie m;
  const IvoxValidateScratch scratch{ScratchAlloc, ScratchFree};
  // The constants hold the root character's offset from the start of the movie. Adding the movie's
  // address, as a 32-bit value, gives its place; the movie stays at that address, so this is
  // worked out once.
  auto* root = IvoxCharacter::At(u32(reinterpret_cast<uintptr_t>(m.movie)) + ivoximg::W(m.constants + ivoximg::kConstRoot));
  for (auto _ : state) {
    // As the loader does: the validator's plan goes to resolve.
    char why[160];
    // Made anew for each pass, so the cost of building the plan and its scratch memory counts
    // towards the load.
    IvoxLoadPlan plan(scratch);
    if (!IvoxValidateImage(m.movie, u32(m.img.movie.size()), m.constants, u32(m.img.constants.size()), scratch, why,
                           sizeof why, nullptr, &plan))
      state.SkipWithError(why);
    // Order matters: resolve uses the plan the validator has just filled, and link runs on the
    // resolved movie.
    IvoxCharacterAnimation::resolve(root, m.movie, m.constants, nullptr, plan);
    IvoxCharacterAnimation::link(root, nullptr);
    state.PauseTiming();
    // Puts the movie back to its image form, so the next pass validates and resolves the same
    // bytes as the first. A real load does not do this, so it is kept off the clock.
    IvoxCharacterAnimation::unresolve(root, m.movie);
    state.ResumeTiming();
  }
  // Checks that the unresolve calls really restored the image; otherwise later passes would have
  // timed something else, and the result is turned into an error.
  if (std::memcmp(m.movie, m.img.movie.data(), m.img.movie.size()) != 0) state.SkipWithError("bytes not restored");
  // Counts the movie bytes only, not the constants, to match what the memcpy benchmark copies.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(m.img.movie.size()));
  state.counters["movie_bytes"] = double(m.img.movie.size());
}
BENCHMARK(BM_ValidateResolveLink)->Unit(benchmark::kMicrosecond);

// Resolve and link alone (the validator's plan made once), for the breakdown.
void BM_ResolveLinkOnly(benchmark::State& state) {
  RuntimeUp up;
  AssetHooks();
  Movie m;
  const IvoxValidateScratch scratch{ScratchAlloc, ScratchFree};
  // One plan serves all passes because the movie keeps its address and unresolve restores its
  // contents after each of them.
  IvoxLoadPlan plan(scratch);
  char why[160];
  if (!IvoxValidateImage(m.movie, u32(m.img.movie.size()), m.constants, u32(m.img.constants.size()), scratch, why,
                         sizeof why, nullptr, &plan))
    state.SkipWithError(why);
  auto* root = IvoxCharacter::At(u32(reinterpret_cast<uintptr_t>(m.movie)) + ivoximg::W(m.constants + ivoximg::kConstRoot));
  for (auto _ : state) {
    IvoxCharacterAnimation::resolve(root, m.movie, m.constants, nullptr, plan);
    IvoxCharacterAnimation::link(root, nullptr);
    state.PauseTiming();
    IvoxCharacterAnimation::unresolve(root, m.movie);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ResolveLinkOnly)->Unit(benchmark::kMicrosecond);

// The validator alone (with the plan it hands resolve), for the breakdown.
void BM_ValidateOnly(benchmark::State& state) {
  RuntimeUp up;
  Movie m;
  const IvoxValidateScratch scratch{ScratchAlloc, ScratchFree};
  for (auto _ : state) {
    char why[160];
    // The plan is built inside the loop as in the full load, so the two timings cover the same
    // validation work. Nothing is resolved here, so no asset hooks are set and nothing has to be
    // put back.
    IvoxLoadPlan plan(scratch);
    if (!IvoxValidateImage(m.movie, u32(m.img.movie.size()), m.constants, u32(m.img.constants.size()), scratch, why,
                           sizeof why, nullptr, &plan))
      state.SkipWithError(why);
  }
}
BENCHMARK(BM_ValidateOnly)->Unit(benchmark::kMicrosecond);

void BM_MemcpyMovie(benchmark::State& state) {
  vmvc::Image img;
  std::string error;
  if (!vmvc::Compile(BigScene(), &img, &error)) std::abort();
  // Plain vectors are enough here, as the copy needs neither the runtime nor its memory.
  std::vector<u8> dst(img.movie.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), img.movie.data(), img.movie.size());
    // Without these two the compiler could see that the copy is never read and remove it.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img.movie.size()));
}
BENCHMARK(BM_MemcpyMovie)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("memcpy");
  benchratio::PrintRatio("1 MiB movie loaded (goal <= 10)", reporter.Best("BM_ValidateResolveLink"),
                         reporter.Best("BM_MemcpyMovie"), "memcpy");
  // Both parts are divided by the same memcpy time as the whole, so the rows can be compared
  // directly. They come from separate runs and need not add up exactly to the first row.
  benchratio::PrintRatio("of which validation", reporter.Best("BM_ValidateOnly"), reporter.Best("BM_MemcpyMovie"),
                         "memcpy");
  benchratio::PrintRatio("of which resolve and link", reporter.Best("BM_ResolveLinkOnly"),
                         reporter.Best("BM_MemcpyMovie"), "memcpy");
  benchmark::Shutdown();
  return 0;
}
