// The branding movies at boot under the virtual clock: the frame at which the
// front end appears depends on the script alone, never on how fast the host
// runs or how busy it is.
#include <gtest/gtest.h>

#include "support/engine_state.h"
#include "support/veltra_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "kmvenc/kmvenc.h"
#include "texfile/texfile.h"

#include "Source/Common/absent/absent.h"
#include "game/flow/fggroups.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/flow/movie.h"
#include "platform/vi.h"

namespace {

struct Seen {
  s64 frontEndFrame = -1;
  u32 frontEndRetrace = 0;
  std::vector<u32> movies;
  std::vector<u32> movieRetraces;
};
Seen g_seen;
bool g_slowMovies = false;

void Hook(s64 frame) {
  if (g_seen.frontEndFrame < 0 && GSStageOf(FG_INTERFACE) == FS_INTERFACE_FRONTEND) {
    g_seen.frontEndFrame = frame;
    g_seen.frontEndRetrace = VIGetRetraceCount();
  }
}

void Trace(u32 index, const char*, u8) {
  g_seen.movies.push_back(index);
  g_seen.movieRetraces.push_back(VIGetRetraceCount());
  // A host that stalls as a movie starts: the virtual clock stands still.
  if (g_slowMovies) std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

// Boots to the front end (answering the card popup), with busy host threads
// competing for the processor when load is set.
Seen Boot(bool load, bool slowMovies, const std::string& disc = TestDiscRoot(), const std::string& script = "20 popup 0\n",
          const std::string& dump = "") {
  g_seen = Seen{};
  g_slowMovies = slowMovies;
  std::atomic<bool> stop{false};
  std::vector<std::thread> hogs;
  if (load)
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency() / 2); ++i)
      hogs.emplace_back([&stop] {
        volatile u64 x = 0;
        while (!stop.load(std::memory_order_relaxed)) x = x + 1;
      });
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = disc;
  o.virtualClock = true;
  o.frames = 40;  // the front end is up by then
  o.video.dumpDir = dump;
  o.frameHook = Hook;
  MovieSetPlayTrace(Trace);
  int rc = -1;
  TestRunVeltra(o, script, &rc);
  MovieSetPlayTrace(nullptr);
  stop = true;
  for (std::thread& t : hogs) t.join();
  EXPECT_EQ(rc, 0);
  return g_seen;
}

TEST(MoviePace, FrontEndFrameDependsOnTheScriptAloneNotOnTheHost) {
  const Seen quiet = Boot(false, false);
  ASSERT_GE(quiet.frontEndFrame, 0);
  ASSERT_EQ(quiet.movies.size(), 2u);
  EXPECT_EQ(quiet.movies[0], 0u);
  EXPECT_GE(quiet.movies[1], 3u);
  EXPECT_LE(quiet.movies[1], 5u);
  std::printf("front end at frame %lld, retrace %u; movies at retraces %u, %u\n", (long long)quiet.frontEndFrame,
              quiet.frontEndRetrace, quiet.movieRetraces[0], quiet.movieRetraces[1]);
  // A busy host that also stalls as each movie starts.
  const Seen busy = Boot(true, true);
  EXPECT_EQ(busy.frontEndFrame, quiet.frontEndFrame);
  EXPECT_EQ(busy.frontEndRetrace, quiet.frontEndRetrace);
  EXPECT_EQ(busy.movies, quiet.movies);
  EXPECT_EQ(busy.movieRetraces, quiet.movieRetraces);
}

// The sample disc with longer movies (24 frames, about 48 retraces each), in
// a temporary folder that links every other file of the sample disc.
struct LongMovieDisc {
  std::filesystem::path dir;
  LongMovieDisc() {
    char name[] = "/tmp/veltra-moviedisc.XXXXXX";
    dir = mkdtemp(name) ? name : "";
    for (const auto& e : std::filesystem::directory_iterator(TestDiscRoot()))
      if (e.path().filename() != "movies.dat") std::filesystem::create_symlink(e.path(), dir / e.path().filename());
    // Written in a child: the writer's engine state stays there.
    const std::string d = dir.string();
    EXPECT_TRUE(TestInChild([&d] {
      std::string error;
      return kmvenc::WriteMoviesDat(d, &error, 24);
    }));
  }
  ~LongMovieDisc() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Distinct colours along the middle line of a dumped frame (the movies show
// colour bars; a cleared screen shows one colour).
size_t MiddleLineColours(const std::string& png) {
  texfile::Image img;
  std::string error;
  if (!texfile::ReadPng(png, &img, &error)) return 0;
  std::set<u32> colours;
  const u8* row = img.Rgba.data() + size_t(img.Height / 2) * img.Width * 4;
  for (u32 x = 0; x < img.Width; ++x) colours.insert(u32(row[4 * x]) << 16 | u32(row[4 * x + 1]) << 8 | row[4 * x + 2]);
  return colours.size();
}

std::string At(u32 retrace, const char* what) { return std::to_string(retrace) + " " + what + "\n"; }

// Movie 0 cannot be skipped; the second branding movie can, by A or START,
// but only with a press that starts after the movie did: one held from before
// it started never skips it. The dumped frames show the movies.
TEST(MoviePace, ScriptedPressesSkipOnlyWhereTheRulesAllowAndTheDumpShowsTheMovies) {
  LongMovieDisc disc;
  const std::string base = "1 plug 0 pad\n20 popup 0\n";
  const Seen plain = Boot(false, false, disc.dir.string(), base);
  ASSERT_EQ(plain.movies.size(), 2u);
  ASSERT_GE(plain.frontEndFrame, 0);
  const u32 r0 = plain.movieRetraces[0], r1 = plain.movieRetraces[1];
  EXPECT_GE(r1 - r0, 44u);  // movie 0 runs its 24 frames at 29.97 a second
  EXPECT_LE(r1 - r0, 60u);
  EXPECT_GE(plain.frontEndRetrace - r1, 44u);

  // Presses during movie 0 do nothing; A held from before movie 3-5 starts
  // and never released does nothing either.
  const std::string held = base + At(r0 + 6, "pad 0 a down") + At(r0 + 10, "pad 0 a up") +
                           At(r0 + 14, "pad 0 start down") + At(r0 + 18, "pad 0 start up") +
                           At(r1 - 2, "pad 0 a down") + At(r1 + 40, "pad 0 a up");
  const Seen kept = Boot(false, false, disc.dir.string(), held);
  EXPECT_EQ(kept.movieRetraces, plain.movieRetraces);
  EXPECT_EQ(kept.frontEndRetrace, plain.frontEndRetrace);

  // Released and pressed again, A skips movie 3-5 at once.
  const std::filesystem::path dump = disc.dir / "dump";
  std::filesystem::create_directory(dump);
  const std::string skip = base + At(r0 + 6, "pad 0 a down") + At(r0 + 10, "pad 0 a up") +
                           At(r1 - 2, "pad 0 a down") + At(r1 + 8, "pad 0 a up") + At(r1 + 14, "pad 0 a down") +
                           At(r1 + 18, "pad 0 a up");
  const Seen skipped = Boot(false, false, disc.dir.string(), skip, dump.string());
  EXPECT_EQ(skipped.movieRetraces, plain.movieRetraces);
  EXPECT_LE(skipped.frontEndRetrace + 24, plain.frontEndRetrace);
  EXPECT_GE(skipped.frontEndRetrace, r1 + 14);

  // Movie 0 and movie 3-5 on screen in the dump.
  std::vector<u32> shown;
  for (const auto& e : std::filesystem::directory_iterator(dump)) {
    const std::string n = e.path().stem().string();
    if (n.rfind("frame_", 0) == 0) shown.push_back(u32(std::stoul(n.substr(6))));
  }
  std::sort(shown.begin(), shown.end());
  auto colourfulBetween = [&](u32 from, u32 to) {
    size_t n = 0;
    for (u32 r : shown)
      if (r >= from && r < to && MiddleLineColours((dump / ("frame_" + std::to_string(r) + ".png")).string()) >= 6)
        ++n;
    return n;
  };
  EXPECT_GE(colourfulBetween(r0, r1), 20u) << "movie 0";
  EXPECT_GE(colourfulBetween(r1, r1 + 14), 3u) << "movie " << skipped.movies[1];
}

// A caller's stream buffer is the caller's: playback frees only the one it
// allocated itself.
u32 g_freeResult = 1;
bool g_played = false;
void PlayWithOwnBuffer(s64) {
  if (g_played || GSStageOf(FG_INTERFACE) != FS_INTERFACE_FRONTEND) return;
  g_played = true;
  void* buf = MemAllocMem(1048576, 0, 0);
  ASSERT_NE(buf, nullptr);
  MoviePlayMPC(0, "movies.dat", 0, 1, buf);
  g_freeResult = MemFree(buf);  // 0: it was still allocated
}

TEST(MoviePace, PlaybackLeavesTheCallersBuffer) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 40;
  o.frameHook = PlayWithOwnBuffer;
  int rc = -1;
  TestRunVeltra(o, "20 popup 0\n", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(g_played);
  EXPECT_EQ(g_freeResult, 0u);
}

}  // namespace
