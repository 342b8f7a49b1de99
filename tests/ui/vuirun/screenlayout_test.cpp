// Every front-end screen the tours reach, looked at as a player reads it:
// each frame's texts as the interface drew them (box, lines, where the lines
// go) must stay inside their boxes and on the stage, must not run into
// another text unless a solid fill drawn between them hides the lower one,
// and must not show a raw value where the screen has words (a colour's
// code, a number with six decimals, an id in place of a name, a check box
// of brackets, an unformatted sum of money).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "platform/hostalloc.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"
#include "ui/host/fenra.h"
#include "ui/host/vui.h"

namespace {

constexpr float kStageW = 854.0f, kStageH = 480.0f;
// A pixel either way is the fonts' rounding, not a fault.
constexpr float kSlack = 1.0f;

struct DrawnT {
  bool text = false;
  std::string words;
  float box[4] = {}, ink[4] = {};
  int shown = 0, all = 0;
};

// What this frame drew, in order (host memory: the engine's heaps are not
// for the test's own records).
std::vector<DrawnT>* g_drawn = nullptr;
std::map<std::string, std::string>* g_faults = nullptr;  // fault -> first frame it was seen
s64 g_frame = 0;

void Observe(const FenraDrawnItemT& item) {
  if (!g_drawn) return;
  plat::HostAllocScope host;
  DrawnT d;
  d.text = item.kind == FenraDrawnItemT::TEXT;
  for (int i = 0; i < 4; ++i) d.box[i] = item.box[i], d.ink[i] = item.ink[i];
  if (d.text) {
    for (u16 i = 0; i < item.shownLines; ++i) {
      if (i) d.words += " / ";
      if (item.lines[i]) d.words += item.lines[i];
    }
    d.shown = item.shownLines;
    d.all = item.allLines;
    if (d.words.find_first_not_of(" /") == std::string::npos) return;
  }
  g_drawn->push_back(d);
}

bool Covers(const float* outer, const float* inner) {
  return outer[0] <= inner[0] + kSlack && outer[1] <= inner[1] + kSlack && outer[2] >= inner[2] - kSlack &&
         outer[3] >= inner[3] - kSlack;
}
bool Meet(const float* a, const float* b) {
  const float w = std::min(a[2], b[2]) - std::max(a[0], b[0]);
  const float h = std::min(a[3], b[3]) - std::max(a[1], b[1]);
  return w > 2.0f && h > 2.0f;
}

// A text showing a value the player should see in words. Each pattern
// names what it catches.
struct RawPatternT {
  const char* what;
  std::regex pattern;
};
const std::vector<RawPatternT>& RawPatterns() {
  static const std::vector<RawPatternT> all = {
      {"a colour's code", std::regex("#[0-9A-Fa-f]{6}\\b")},
      {"a number with its decimals run on", std::regex("\\d\\.\\d{3,}")},
      // A label with its number and a value after it ("Sponsor 1: ...") is no id.
      {"an id for a name",
       std::regex("(^|  )(Card|Trophy|Video|Contract|Sponsor|Race|Driver|Track) \\d+(\\.\\d+)?($|  )")},
      {"a check box of brackets", std::regex("\\[[ x*]\\]")},
      {"a number of five digits or more without separators", std::regex("(^|[^\\d,.])\\d{5,}")},
      {"an unset date", std::regex("\\bsince 0\\b")},
      {"a placeholder word", std::regex("\\b(Invalid|undefined|NaN|null)\\b")},
  };
  return all;
}

void Fault(const std::string& what) {
  if (g_faults->count(what) == 0) (*g_faults)[what] = std::to_string(g_frame);
}

void CheckFrame() {
  const std::vector<DrawnT>& d = *g_drawn;
  for (size_t i = 0; i < d.size(); ++i) {
    if (!d[i].text) continue;
    // A text a solid fill drawn after it covers is out of sight.
    bool hidden = false;
    for (size_t k = i + 1; k < d.size() && !hidden; ++k) hidden = !d[k].text && Covers(d[k].box, d[i].ink);
    if (hidden) continue;
    const std::string& w = d[i].words;
    const float* b = d[i].box;
    const float* k = d[i].ink;
    if (k[0] < b[0] - kSlack || k[2] > b[2] + kSlack) Fault("\"" + w + "\" leaves its box");
    if (d[i].all > d[i].shown) Fault("\"" + w + "\" is cut off after " + std::to_string(d[i].shown) + " lines");
    if (k[0] < -kSlack || k[1] < -kSlack || k[2] > kStageW + kSlack || k[3] > kStageH + kSlack)
      Fault("\"" + w + "\" leaves the stage");
    for (const RawPatternT& p : RawPatterns())
      if (std::regex_search(w, p.pattern)) Fault("\"" + w + "\" shows " + p.what);
    for (size_t j = i + 1; j < d.size(); ++j) {
      if (!d[j].text || !Meet(k, d[j].ink)) continue;
      // A solid fill drawn between them over where they meet keeps them apart.
      const float meet[4] = {std::max(k[0], d[j].ink[0]), std::max(k[1], d[j].ink[1]), std::min(k[2], d[j].ink[2]),
                             std::min(k[3], d[j].ink[3])};
      bool between = false;
      for (size_t f = i + 1; f < j && !between; ++f) between = !d[f].text && Covers(d[f].box, meet);
      if (!between) Fault("\"" + w + "\" and \"" + d[j].words + "\" overlap");
    }
  }
}

void EachFrame(s64 frame) {
  plat::HostAllocScope host;
  // The boot's and the front end's screens (the race's are looked at elsewhere).
  const s32 mode = VuiStartedMode();
  if (frame > 0 && (mode == 0 || mode == 1)) CheckFrame();
  g_drawn->clear();
  g_frame = frame;
}

struct TourT {
  const char* name;
  s64 frames;
};
void PrintTo(const TourT& t, std::ostream* os) { *os << t.name; }

std::string WalkTour(const TourT& t) {
  const std::string file = TestTempFolder("screenlayout") + "/" + t.name + ".txt";
  std::remove(file.c_str());
  TestInChild([&] {
    AbsentResetAll();
    std::vector<DrawnT> drawn;
    std::map<std::string, std::string> faults;
    g_drawn = &drawn;
    g_faults = &faults;
    FenraSetDrawObserver(Observe);
    const std::string card = TestTempFolder("screenlayout") + "/" + t.name + ".img";
    std::remove(card.c_str());
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = t.frames;
    o.cardA = card;
    o.frameHook = EachFrame;
    std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/" + t.name);
    const std::string script((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    int rc = -1;
    const std::string log = TestRunVeltra(o, script, &rc);
    FenraSetDrawObserver(nullptr);
    std::ofstream out(file);
    out << "rc " << rc << "\n";
    for (const auto& [what, frame] : faults) out << "frame " << frame << ": " << what << "\n";
    g_drawn = nullptr;
    g_faults = nullptr;
    return true;
  });
  std::ifstream i(file);
  return std::string((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
}

class ScreenLayout : public ::testing::TestWithParam<TourT> {};

TEST_P(ScreenLayout, EveryTextStaysInItsBoxClearOfTheOthersAndInWords) {
  const std::string report = WalkTour(GetParam());
  EXPECT_EQ(report.substr(0, 5), "rc 0\n") << report;
  EXPECT_EQ(report.find("frame "), std::string::npos) << report;
}

// The tours and the frames their tests run.
INSTANTIATE_TEST_SUITE_P(Tours, ScreenLayout,
                         ::testing::Values(TourT{"frontend", 2100}, TourT{"setup", 1490}, TourT{"rewards", 880},
                                           TourT{"createacar", 1300}, TourT{"createadriver", 1680},
                                           TourT{"modes_career", 980}, TourT{"modes_season", 1420}),
                         [](const ::testing::TestParamInfo<TourT>& i) { return std::string(i.param.name); });

}  // namespace
