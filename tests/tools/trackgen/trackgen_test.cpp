#include "trackgen/trackgen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "dbbuild/dbbuild.h"
#include "game/world/ptrack.h"
#include "trackgen/trackgen_local.h"
#include "trackgen/trackgen_render.h"

namespace {

const std::vector<trackgen::Track>& Samples() {
  static const std::vector<trackgen::Track> tracks = [] {
    std::vector<trackgen::Track> out;
    for (const trackgen::Params& p : trackgen::SampleTracks()) {
      trackgen::Track t;
      std::string error;
      EXPECT_TRUE(trackgen::Generate(p, &t, &error)) << p.name << ": " << error;
      out.push_back(std::move(t));
    }
    return out;
  }();
  return tracks;
}

TEST(TrackGen, SampleTracksPassTheirSelfCheckAndWriteBackByteForByte) {
  for (const trackgen::Track& t : Samples()) {
    std::string error;
    EXPECT_TRUE(trackgen::SelfCheck(t, &error)) << error;
    ptrack_t m;
    ASSERT_EQ(PtkParseBlob(t.phys.data(), u32(t.phys.size()), &m), 0u) << t.params.name;
    EXPECT_EQ(PtkSerialiseBlob(m), t.phys) << t.params.name;
  }
}

TEST(TrackGen, SampleTracksHaveTheShapesTheDiscNeeds) {
  const auto tracks = Samples();
  ASSERT_EQ(tracks.size(), 3u);
  ptrack_t flat, banked, road;
  ASSERT_EQ(PtkParseBlob(tracks[0].phys.data(), u32(tracks[0].phys.size()), &flat), 0u);
  ASSERT_EQ(PtkParseBlob(tracks[1].phys.data(), u32(tracks[1].phys.size()), &banked), 0u);
  ASSERT_EQ(PtkParseBlob(tracks[2].phys.data(), u32(tracks[2].phys.size()), &road), 0u);
  // The short oval is flat, the long one banked.
  float flatRise = 0, bankRise = 0;
  for (const Vec4_t& p : flat.vertPlanes) flatRise = std::max(flatRise, std::sqrt(p.vx * p.vx + p.vy * p.vy));
  for (const Vec4_t& p : banked.vertPlanes) bankRise = std::max(bankRise, std::sqrt(p.vx * p.vx + p.vy * p.vy));
  EXPECT_LT(flatRise, 1e-4f);
  EXPECT_GT(bankRise, 0.45f);  // about 31 degrees
  EXPECT_LT(tracks[0].refLengthFt, tracks[1].refLengthFt / 3);
  // The road course has an upper layer and priority patches; only the long
  // oval has a pit wall.
  EXPECT_GT(road.tris[1].size(), 0u);
  EXPECT_GT(road.tris[2].size(), 0u);
  EXPECT_EQ(flat.tris[1].size() + flat.tris[2].size(), 0u);
  EXPECT_EQ(flat.quads[0].size(), 0u);
  EXPECT_GT(banked.quads[0].size(), 0u);
  EXPECT_TRUE(tracks[2].params.clockwise);
  // Every line type the race needs is there, with a stall line per stall.
  for (const ptrack_t* m : {&flat, &banked, &road}) {
    for (u32 type : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u, 18u}) EXPECT_GE(m->numLines[type], 1u) << type;
    EXPECT_GE(m->numLines[1], 3u);
    EXPECT_EQ(m->numLines[9], 88u);
    EXPECT_EQ(m->numLines[10], 88u);
  }
}

// The engine reads the in-out tables as left (inside) below right (outside)
// whichever way the track runs: on a clockwise track the infield edges are
// the outside tables, else its computer cars aim off the road.
TEST(TrackGen, InsideEdgesLieLeftOfOutsideEdgesOnEveryTrack) {
  for (const trackgen::Track& t : Samples()) {
    ptrack_t m;
    ASSERT_EQ(PtkParseBlob(t.phys.data(), u32(t.phys.size()), &m), 0u) << t.params.name;
    const size_t n = m.inOut[1].size();
    ASSERT_GT(n, 0u);
    size_t bad[3] = {0, 0, 0};
    for (size_t e = 0; e < n; ++e)
      for (int k = 0; k < 3; ++k)
        if (!(m.inOut[1 + 2 * k][e] < m.inOut[2 + 2 * k][e])) ++bad[k];
    EXPECT_EQ(bad[0], 0u) << t.params.name << ": curb";
    EXPECT_EQ(bad[1], 0u) << t.params.name << ": apron";
    EXPECT_EQ(bad[2], 0u) << t.params.name << ": wall";
    // The reference line's own tables: the racing surface lies between the curbs.
    EXPECT_LT(m.inOut[1][0], 0) << t.params.name;
    EXPECT_GT(m.inOut[2][0], 0) << t.params.name;
  }
}

// Everything a run produces: the track records, the database rows, the
// listing and the three disc files.
struct RunOutput {
  std::vector<trackgen::Track> tracks;
  std::string db, listing;
  std::vector<std::vector<u8>> files;
};

RunOutput Collect(std::vector<trackgen::Track> tracks) {
  RunOutput out;
  out.tracks = std::move(tracks);
  for (const trackgen::Track& t : out.tracks) out.listing += trackgen::Describe(t.phys, true);
  out.db = trackgen::DbSource(out.tracks);
  char tmpl[] = "/tmp/trackgen_runXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::string error;
  EXPECT_TRUE(trackgen::WriteDiscFiles(dir, out.tracks, &error)) << error;
  for (const char* name : {"tk_phys.dat", "ai_spds.dat", "cameras.dat"}) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << name;
    std::vector<u8> bytes;
    if (f) {
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(u8(c));
      std::fclose(f);
    }
    out.files.push_back(std::move(bytes));
    std::remove(path.c_str());
  }
  rmdir(dir.c_str());
  return out;
}

TEST(TrackGen, TwoRunsGiveTheSameBytes) {
  std::vector<trackgen::Track> again;
  for (const trackgen::Params& p : trackgen::SampleTracks()) {
    again.emplace_back();
    ASSERT_TRUE(trackgen::Generate(p, &again.back(), nullptr)) << p.name;
  }
  const RunOutput a = Collect(Samples()), b = Collect(std::move(again));
  ASSERT_EQ(a.tracks.size(), b.tracks.size());
  for (size_t i = 0; i < a.tracks.size(); ++i) {
    const trackgen::Track &x = a.tracks[i], &y = b.tracks[i];
    EXPECT_EQ(x.phys, y.phys) << i;
    EXPECT_EQ(x.speeds, y.speeds) << i;
    EXPECT_EQ(std::memcmp(&x.refLengthFt, &y.refLengthFt, sizeof x.refLengthFt), 0) << i;
    EXPECT_EQ(std::memcmp(&x.lapTimeSec, &y.lapTimeSec, sizeof x.lapTimeSec), 0) << i;
    EXPECT_EQ(x.slices, y.slices);
    EXPECT_EQ(x.triangles, y.triangles);
    EXPECT_EQ(x.quads, y.quads);
    EXPECT_EQ(x.lines, y.lines);
    // The render model and the shadow texture model as well.
    EXPECT_FALSE(x.render.empty()) << i;
    EXPECT_FALSE(x.shadow.empty()) << i;
    EXPECT_EQ(x.render, y.render) << i;
    EXPECT_EQ(x.shadow, y.shadow) << i;
  }
  EXPECT_EQ(a.db, b.db);
  EXPECT_EQ(a.listing, b.listing);
  ASSERT_EQ(a.files.size(), 3u);
  for (size_t i = 0; i < a.files.size(); ++i) {
    EXPECT_FALSE(a.files[i].empty()) << i;
    EXPECT_EQ(a.files[i], b.files[i]) << i;
  }
}

TEST(TrackGen, RandomValidParameterSetsLoadAndWriteBack) {
  const unsigned seed = 19;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int accepted = 0;
  for (int i = 0, tries = 0; i < 6 && tries < 100; ++tries) {
    trackgen::Params p;
    p.shape = i % 3 == 2 ? trackgen::Shape::FigureEight : trackgen::Shape::Oval;
    p.lengthMiles = p.shape == trackgen::Shape::Oval ? 0.6 + 2.0 * unit(rng) : 1.4 + 1.4 * unit(rng);
    p.width = 45 + 25 * unit(rng);
    p.lanes = unit(rng) < 0.5 ? 2 : 3;
    p.bankTurnDeg = p.shape == trackgen::Shape::Oval ? 30 * unit(rng) : 0;
    p.bankStraightDeg = p.bankTurnDeg * 0.2;
    p.clockwise = unit(rng) < 0.5;
    p.pitWall = unit(rng) < 0.5;
    p.stallPitch = 20 + 10 * unit(rng);
    if (!trackgen::Validate(p, nullptr)) continue;
    ++i;
    ++accepted;
    trackgen::Track t;
    std::string error;
    ASSERT_TRUE(trackgen::Generate(p, &t, &error)) << "seed " << seed << " set " << i << ": " << error;
    EXPECT_TRUE(trackgen::SelfCheck(t, &error)) << "seed " << seed << " set " << i << ": " << error;
  }
  EXPECT_GE(accepted, 6) << "seed " << seed;
}

// Every sample track has the blimp's line (13), the second flyer's (15) and
// two banner planes' (16): closed loops at their height above the ground,
// offset outward from the racing surface, with their constant speeds in the
// speeds blob.
TEST(TrackGen, SampleTracksHaveFlightLinesWithTheirHeightsAndSpeeds) {
  for (const trackgen::Track& t : Samples()) {
    ptrack_t m;
    ASSERT_EQ(PtkParseBlob(t.phys.data(), u32(t.phys.size()), &m), 0u);
    EXPECT_EQ(m.numLines[13], 1u) << t.params.name;
    EXPECT_EQ(m.numLines[14], 0u) << t.params.name;
    EXPECT_EQ(m.numLines[15], 1u) << t.params.name;
    EXPECT_EQ(m.numLines[16], 2u) << t.params.name;
    const PtkLine_t& ref = m.lines[m.firstLine[0]];
    u32 within[19] = {};
    for (const trackgen::FlightLine& f : t.params.flights) {
      const u32 index = within[f.type]++;
      const PtkLine_t& l = m.lines[m.firstLine[f.type] + index];
      EXPECT_EQ(l.numSegs, ref.numSegs) << t.params.name << " " << f.type;
      const Vec3_t& a = m.cvs[l.firstCV];
      const Vec3_t& b = m.cvs[l.firstCV + l.numCVs - 1];
      EXPECT_EQ(a.vx, b.vx);  // closed
      EXPECT_EQ(a.vy, b.vy);
      for (u32 k = 0; k < l.numCVs; k += 2) {
        const Vec3_t& c = m.cvs[l.firstCV + k];
        // The ground stays within 60 ft of zero on the sample tracks.
        EXPECT_NEAR(c.vz, f.heightFt, 60.0) << t.params.name << " " << f.type << " cv " << k;
        f32 nearest = 1e30f;
        for (u32 j = 0; j < ref.numCVs; j += 2) {
          const Vec3_t& r = m.cvs[ref.firstCV + j];
          nearest = std::min(nearest, std::hypot(c.vx - r.vx, c.vy - r.vy));
        }
        // On an oval the loop stays outside; a figure-eight's offset loop
        // passes over the track (it flies above it).
        if (t.params.shape == trackgen::Shape::Oval) {
          EXPECT_GT(nearest, f.outFt) << t.params.name << " " << f.type << " cv " << k;
        }
      }
      // The speeds blob: count and table per type, then the samples.
      const std::vector<u8>& s = t.speeds;
      auto be32 = [&](size_t at) { return u32(s[at]) << 24 | u32(s[at + 1]) << 16 | u32(s[at + 2]) << 8 | s[at + 3]; };
      ASSERT_EQ(be32(8 * f.type), m.numLines[f.type]);
      const u32 at = be32(be32(8 * f.type + 4) + 8 * index + 4);
      for (u32 k = 0; k <= 31u * l.numSegs; ++k) ASSERT_EQ(s[at + k], u8(f.mph)) << t.params.name << " " << f.type;
    }
  }
}

TEST(TrackGen, InvalidParameterSetsAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    void (*change)(trackgen::Params&);
    const char* says;
  };
  const Case cases[] = {
      {"too short", [](trackgen::Params& p) { p.lengthMiles = 0.2; }, "length"},
      {"too long", [](trackgen::Params& p) { p.lengthMiles = 9; }, "length"},
      {"lanes", [](trackgen::Params& p) { p.lanes = 4; }, "lanes"},
      {"narrow three lanes", [](trackgen::Params& p) { p.width = 40; }, "three lanes"},
      {"banking", [](trackgen::Params& p) { p.bankTurnDeg = 45; }, "banking"},
      {"straight steeper than turns", [](trackgen::Params& p) { p.bankStraightDeg = 30; }, "straight banking"},
      {"stall pitch", [](trackgen::Params& p) { p.stallPitch = 5; }, "stall pitch"},
      {"pit road longer than half the lap", [](trackgen::Params& p) { p.lengthMiles = 0.5; p.stallPitch = 40; }, "pit road"},
      {"banked figure-eight", [](trackgen::Params& p) { p.shape = trackgen::Shape::FigureEight; }, "flat"},
      {"pit speed", [](trackgen::Params& p) { p.pitMph = 100; }, "pit speed"},
      {"braking", [](trackgen::Params& p) { p.brakeG = 2.5; }, "braking"},
      {"acceleration", [](trackgen::Params& p) { p.accelG = 0.0; }, "acceleration"},
      // 0.6 miles round turns of 409 ft leave straights of 299 ft.
      {"turns without 300 ft straights", [](trackgen::Params& p) { p.lengthMiles = 0.6; p.turnRadius = 409; }, "turn radius"},
      {"negative turn radius", [](trackgen::Params& p) { p.turnRadius = -1; }, "turn radius"},
      {"figure-eight turn radius", [](trackgen::Params& p) { p.shape = trackgen::Shape::FigureEight; p.bankTurnDeg = p.bankStraightDeg = 0; p.turnRadius = 500; }, "turn radius"},
      {"flight line type", [](trackgen::Params& p) { p.flights = {{14, 300, 400, 50}}; }, "flight line type"},
      {"flight line too near", [](trackgen::Params& p) { p.flights = {{13, 20, 400, 50}}; }, "ft out"},
      {"flight too low", [](trackgen::Params& p) { p.flights = {{16, 300, 10, 50}}; }, "flight height"},
      {"flight too fast", [](trackgen::Params& p) { p.flights = {{15, 300, 400, 300}}; }, "flight speed"},
      {"nine flight lines of a type", [](trackgen::Params& p) { p.flights.assign(9, {16, 300, 400, 90}); }, "eight"},
  };
  for (const Case& c : cases) {
    trackgen::Params p;
    c.change(p);
    std::string error;
    trackgen::Track t;
    EXPECT_FALSE(trackgen::Generate(p, &t, &error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

// The recorded speed (mph) of fast line (1, 0) at the middle of each turn:
// closed lines use the slice stations, 31 samples a segment.
std::vector<int> MidTurnSpeeds(const trackgen::Track& t) {
  const trackgen::Geometry g(t.params);
  auto be32 = [](const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); };
  const u8* b = t.speeds.data();
  const u32 table = be32(b + 8 * 1 + 4);
  const u8* samples = b + be32(b + table + 4);
  std::vector<int> out;
  for (const trackgen::Geometry::Turn& turn : g.turns) {
    const double mid = g.Wrap((turn.a + turn.b) / 2);
    out.push_back(samples[size_t(mid / g.ds) * 31]);
  }
  return out;
}

// A banked turn is taken at the speed its banking allows: on the
// superspeedway (31 degrees, radius some 1,040 ft) that is above the top
// speed, so the whole lap runs at it; flat, the same grip would give about
// 132 mph. On the flat short oval the turn speed is the grip's alone:
// sqrt(g * 1.8 * r) on the inside lane (r = R - 6.25 ft, R = 400 ft) is
// 103 mph.
TEST(TrackGen, RecordedTurnSpeedsFollowBankingAndGrip) {
  const trackgen::Track& oval = Samples()[0];
  const trackgen::Track& speedway = Samples()[1];
  const trackgen::Geometry go(oval.params);
  ASSERT_EQ(oval.params.grip, 1.8);
  for (int v : MidTurnSpeeds(oval)) {
    const double r = 1.0 / std::fabs(go.Kappa((go.turns[0].a + go.turns[0].b) / 2)) - 6.25;
    EXPECT_NEAR(r, 400.0 - 6.25, 1e-6);
    EXPECT_NEAR(v, std::sqrt(trackgen::kG * 1.8 * r) / trackgen::kMph, 1.0);
    EXPECT_EQ(v, 103);
  }
  for (int v : MidTurnSpeeds(speedway)) EXPECT_EQ(v, 185);
  // Every sample of the speedway's fast lines is the top speed: the turns'
  // ends are banked as their middles.
  const u8* b = speedway.speeds.data();
  auto be32 = [](const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); };
  const u32 lines = be32(b + 8), table = be32(b + 12);
  for (u32 i = 0; i < lines; ++i) {
    const u32 at = be32(b + table + 8 * i + 4);
    const u32 end = i + 1 < lines ? be32(b + table + 8 * (i + 1) + 4) : at + 31 * speedway.slices + 1;
    int lo = 255;
    for (u32 k = at; k < end; ++k) lo = std::min(lo, int(b[k]));
    EXPECT_EQ(lo, 185) << "fast line " << i;
  }
  // The lap time the database gets: 13,240 ft at 185 mph.
  EXPECT_NEAR(speedway.lapTimeSec, speedway.refLengthFt / (185 * trackgen::kMph), 0.5);
}

// An oval's turn radius sets its turns and straights: the lap's length is
// kept, the straights take what the turns leave; 0 puts half the lap in
// the turns; a radius leaving straights just over 300 ft is accepted.
TEST(TrackGen, TurnRadiusShapesTheOval) {
  const double ft = 0.6 * 5280.0;
  const double widest = (ft - 600.0) / (2 * trackgen::kPi) - 0.01;
  for (double R : {0.0, 300.0, 400.0, widest}) {
    trackgen::Params p = trackgen::SampleTracks()[0];
    p.turnRadius = R;
    const double want = R > 0 ? R : ft / (4 * trackgen::kPi);
    const trackgen::Geometry g(p);
    ASSERT_EQ(g.turns.size(), 2u) << R;
    for (const trackgen::Geometry::Turn& t : g.turns) {
      EXPECT_NEAR(t.b - t.a, trackgen::kPi * want, 1e-6) << R;
      EXPECT_NEAR(1.0 / std::fabs(g.Kappa((t.a + t.b) / 2)), want, 1e-6) << R;
    }
    EXPECT_NEAR(g.L, ft, 1e-6) << R;
    trackgen::Track t;
    std::string error;
    EXPECT_TRUE(trackgen::Generate(p, &t, &error)) << R << ": " << error;
  }
}

// A turn's banking is whole from its first foot to its last and ramps over
// the 1,000 ft of straight on either side.
TEST(TrackGen, TurnsAreBankedEndToEndAndRampOnTheStraights) {
  const trackgen::Params p = trackgen::SampleTracks()[1];
  const trackgen::Geometry g(p);  // keeps a reference to p
  const double deg = 180.0 / trackgen::kPi;
  ASSERT_EQ(g.turns.size(), 2u);
  for (const trackgen::Geometry::Turn& t : g.turns) {
    EXPECT_NEAR(g.Bank(t.a) * deg, 31.0, 1e-9);
    EXPECT_NEAR(g.Bank(t.b) * deg, 31.0, 1e-9);
    EXPECT_NEAR(g.Bank((t.a + t.b) / 2) * deg, 31.0, 1e-9);
    EXPECT_NEAR(g.Bank(t.a - 500) * deg, 17.5, 1e-6);  // half way up the ramp
    EXPECT_NEAR(g.Bank(t.b + 500) * deg, 17.5, 1e-6);
    EXPECT_NEAR(g.Bank(t.a - 1000) * deg, 4.0, 1e-9);
    EXPECT_NEAR(g.Bank(t.b + 1000) * deg, 4.0, 1e-9);
    EXPECT_GT(g.Bank(t.a - 999) * deg, 4.0);
  }
}

TEST(TrackGen, DatabaseSourceHoldsTheSampleTracksRows) {
  const std::string block = trackgen::DbSource(Samples());
  EXPECT_NE(std::string(dbbuild::kVeltraSource).find(block), std::string::npos)
      << "regenerate the track block of the database source with trackgen --db";
}

TEST(TrackGen, PrintModeListsAnEntryAndNamesARefusal) {
  const trackgen::Track& t = Samples()[0];
  const std::string text = trackgen::Describe(t.phys, false);
  EXPECT_NE(text.find("80 slices"), std::string::npos) << text;
  EXPECT_NE(text.find("line (0,0)"), std::string::npos);
  std::vector<u8> cut(t.phys.begin(), t.phys.begin() + 1000);
  EXPECT_EQ(trackgen::Describe(cut, false).rfind("refused: ", 0), 0u);
  // The fuzz seed with a shadow chunk lists its curve.
  EXPECT_NE(trackgen::Describe(trackgen::TinyBlob(true), false).find("shadow curve 0: 2 segments, 20.0 ft"),
            std::string::npos);
}

}  // namespace

namespace {
f32 LampWord(const PtkLight_t& l, u32 i) {
  f32 f;
  std::memcpy(&f, &l.word[i], 4);
  return f;
}
}  // namespace

// Night tracks list a glow for each lamp head atop the light poles (four a
// pole, just above its lamp); day tracks none. Every track has crowd areas
// over its grandstands: seats from 2 ft above the ground up to 40 ft.
TEST(TrackGen, NightTracksListPoleGlowsAndEveryTrackItsCrowdAreas) {
  bool sawNight = false;
  for (const trackgen::Track& t : Samples()) {
    SCOPED_TRACE(t.params.name);
    ptrack_t m;
    ASSERT_EQ(PtkParseBlob(t.phys.data(), u32(t.phys.size()), &m), 0u);
    std::vector<const PtkLight_t*> poles;
    for (const PtkLight_t& l : m.lights)
      if (l.word[0] == trackgen::TRACKLAMP_KIND_PLAIN) poles.push_back(&l);
    if (t.params.night) {
      sawNight = true;
      ASSERT_FALSE(poles.empty());
      EXPECT_EQ(m.glows.size(), 4 * poles.size());
      for (const Vec3_t& g : m.glows) {
        f32 best = 1e9f;
        const PtkLight_t* near = nullptr;
        for (const PtkLight_t* l : poles) {
          const f32 dx = g.vx - LampWord(*l, 20), dy = g.vy - LampWord(*l, 21);
          const f32 d = std::sqrt(dx * dx + dy * dy);
          if (d < best) best = d, near = l;
        }
        EXPECT_LT(best, 6.0f);
        EXPECT_NEAR(g.vz - LampWord(*near, 22), 4.0f, 0.5f);
      }
    } else {
      EXPECT_TRUE(m.glows.empty());
    }
    ASSERT_FALSE(m.crowd.empty());
    EXPECT_EQ(m.numCrowd, u32(m.crowd.size()));
    for (const PtkCrowdQuad_t& q : m.crowd) {
      // The top row stands 38 ft above the lowest (more on a banked track,
      // whose ground rises outwards).
      for (const auto& [lo, hi] : {std::pair{0, 2}, std::pair{1, 3}}) {
        EXPECT_GE(q.corner[hi].vz - q.corner[lo].vz, 37.0f);
        EXPECT_LE(q.corner[hi].vz - q.corner[lo].vz, 80.0f);
      }
      const f32 ex = q.corner[1].vx - q.corner[0].vx, ey = q.corner[1].vy - q.corner[0].vy;
      EXPECT_GT(std::sqrt(ex * ex + ey * ey), 10.0f);  // a stretch of stands, not a point
    }
  }
  EXPECT_TRUE(sawNight);
}

namespace {
// The intro camera of each sample track: keys every 1.5 s over 9 s, the
// flight descending from 90 ft to 18 ft over the racing surface's height,
// looking ahead; the tracks' 'CRPT' ids 0, 1, 2 and none for a generated one.
TEST(TrackGen, EachSampleTrackHasAnIntroFlightDownOntoTheLine) {
  const std::vector<trackgen::Params> ps = trackgen::SampleTracks();
  ASSERT_EQ(ps.size(), 3u);
  for (size_t i = 0; i < ps.size(); ++i) {
    SCOPED_TRACE(ps[i].name);
    EXPECT_EQ(ps[i].introSeq, int(i));
    animfile::ScriptCamera c;
    std::string error;
    ASSERT_TRUE(trackgen::IntroCamera(ps[i], &c, &error)) << error;
    ASSERT_EQ(c.Position.size(), 7u);
    ASSERT_EQ(c.Target.size(), 7u);
    EXPECT_EQ(c.Position.front().Time, 0.0f);
    EXPECT_EQ(c.Position.back().Time, trackgen::kIntroSeconds);
    EXPECT_EQ(trackgen::kIntroSeconds, 9.0f);
    // Y up in centimetres: the camera above its target all the way, and lower at the end.
    for (size_t k = 0; k < c.Position.size(); ++k) {
      EXPECT_GT(c.Position[k].Value[1], c.Target[k].Value[1]) << k;
      EXPECT_EQ(c.Position[k].Time, c.Target[k].Time);
    }
    const f32 drop = (c.Position.front().Value[1] - c.Target.front().Value[1]) -
                     (c.Position.back().Value[1] - c.Target.back().Value[1]);
    EXPECT_NEAR(drop, (90.0f - 18.0f) * 30.48f, 30.48f * 2.0f);
  }
  EXPECT_EQ(trackgen::Params{}.introSeq, -1);
  // The database gives each its id.
  const std::string block = trackgen::DbSource(Samples());
  EXPECT_NE(block.find(" 6.25 0 "), std::string::npos);
  EXPECT_NE(block.find(" 6.25 2 "), std::string::npos);
}
}  // namespace
