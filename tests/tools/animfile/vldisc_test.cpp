// The victory lane's scenes as the sample disc writes them: every camera of
// every scene shows the shown driver, the other figures and the car; the
// figures stand clear of the car; a segment lasts twelve seconds; the disc's
// character file holds every entry the victory lane can name, and a missing
// one stops the disc builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "animfile/animfile.h"
#include "animfile/vldisc.h"

namespace {

using animfile::Script;
using animfile::VLSceneLayout;

constexpr u32 Tag(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}

// A camera curve's value at a time (ticks), linear between keys, in feet.
void At(const std::vector<animfile::ScriptKey>& keys, f32 t, f32 out[3]) {
  const animfile::ScriptKey* a = &keys.front();
  const animfile::ScriptKey* b = a;
  for (const animfile::ScriptKey& k : keys) {
    if (k.Time <= t) a = &k;
    if (k.Time >= t) {
      b = &k;
      break;
    }
    b = &k;
  }
  const f32 w = b->Time > a->Time ? (t - a->Time) / (b->Time - a->Time) : 0.0f;
  for (u32 i = 0; i < 3; ++i) out[i] = (a->Value[i] + (b->Value[i] - a->Value[i]) * w) * 0.0328084f;
}

TEST(VLDisc, EveryCameraOfEverySceneShowsTheFiguresAndTheCar) {
  for (u32 scene = 0; scene < animfile::kVLNumScenes; ++scene) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    const VLSceneLayout l = animfile::VLSceneLayoutOf(scene);
    const Script s = animfile::VLSceneScript(scene);
    // The car where the scene shows it: never in the stage-only scenes.
    const bool stageOnly = scene <= 1 || scene == 3;
    EXPECT_EQ(l.Car, !stageOnly);
    ASSERT_FALSE(l.Figures.empty());
    EXPECT_EQ(l.Figures.front().Tag, Tag("CDRV"));
    ASSERT_EQ(s.Cameras.size(), 6u);
    const std::vector<std::array<f32, 3>> pts = animfile::VLScenePoints(l);
    // Two points a figure's feet and head, eight the car's reach.
    EXPECT_EQ(pts.size(), l.Figures.size() * 4 + (l.Car ? 8u : 0u));
    for (u32 c = 0; c < 6; ++c)
      for (f32 t : {0.0f, f32(animfile::kVLSceneFrames), f32(animfile::kVLSceneFrames) * 2.0f}) {
        f32 pos[3], target[3];
        At(s.Cameras[c].Position, t, pos);
        At(s.Cameras[c].Target, t, target);
        for (const auto& p : pts)
          EXPECT_TRUE(animfile::VLCameraSees(pos, target, p.data()))
              << "camera " << c << " at " << t << " misses (" << p[0] << ", " << p[1] << ", " << p[2] << ")";
      }
    // Every figure stands clear of the car's reach.
    if (l.Car)
      for (const animfile::VLFigure& f : l.Figures) {
        const f32 dx = f.Pos[0] - l.CarPos[0], dz = f.Pos[2] - l.CarPos[2];
        EXPECT_GE(std::sqrt(dx * dx + dz * dz), animfile::kVLCarReach + 1.0f) << f.Tag;
      }
  }
}

TEST(VLDisc, ScenesPlaceTheCarWhereTheGameFixesIt) {
  // The game puts the car at these places in these scenes (feet, the
  // scene's frame); the placeholder stands there too.
  const struct {
    u32 scene;
    f32 x, z;
  } kFixed[] = {{8, -10, -26},   {16, -19.5f, 25.5f}, {18, -7.5f, -23}, {19, -2.12f, -2},
                {20, -22.5f, -23.134f}, {21, -2.12f, -0.074f}, {22, -18, -21}, {23, -35, -21}};
  for (const auto& f : kFixed) {
    SCOPED_TRACE("scene " + std::to_string(f.scene));
    const VLSceneLayout l = animfile::VLSceneLayoutOf(f.scene);
    ASSERT_TRUE(l.Car);
    EXPECT_FLOAT_EQ(l.CarPos[0], f.x);
    EXPECT_FLOAT_EQ(l.CarPos[2], f.z);
    const Script s = animfile::VLSceneScript(f.scene);
    bool placeholder = false;
    for (const animfile::ScriptActor& a : s.Cast)
      if (a.Tag == Tag("PCAR")) {
        placeholder = true;
        ASSERT_FALSE(a.Poses.empty());
        EXPECT_NEAR(a.Poses[0].Root[0] * animfile::kRootUnit, f.x, 1e-3);
        EXPECT_NEAR(a.Poses[0].Root[2] * animfile::kRootUnit, f.z, 1e-3);
      }
    EXPECT_TRUE(placeholder);
  }
}

TEST(VLDisc, ASegmentLastsTwelveSecondsAndTheDriverEndsIt) {
  EXPECT_EQ(animfile::kVLSceneFrames, 360u);  // 30 frames a second
  for (u32 scene = 0; scene < animfile::kVLNumScenes; ++scene) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    const Script s = animfile::VLSceneScript(scene);
    const animfile::ScriptActor& d = s.Cast.front();
    ASSERT_EQ(d.Tag, Tag("CDRV"));
    EXPECT_EQ(d.Order.size(), animfile::kVLSceneFrames);
    bool ends = false;
    for (const animfile::ScriptOpcode& o : d.Opcodes) ends = ends || (o.Opcode == 0xC000 && o.Frame == animfile::kVLSceneFrames - 1);
    EXPECT_TRUE(ends);
    // Nobody plays on past the driver.
    for (const animfile::ScriptActor& a : s.Cast) EXPECT_LE(a.Order.size(), animfile::kVLSceneFrames) << a.Tag;
  }
}

TEST(VLDisc, TheCharacterFileHoldsEveryEntryTheVictoryLaneNames) {
  std::vector<std::vector<u8>> e;
  std::string error;
  ASSERT_TRUE(animfile::CharDatEntries(&e, &error)) << error;
  // The entries the issue found missing and the race trophies of the game
  // database (its model numbers 0-19 at 323 + 2m) are among those named.
  std::vector<u32> named;
  for (const auto& n : animfile::VLNamedEntries()) named.push_back(n.first);
  for (u32 id : {333u, 334u, 323u, 361u, 362u, 787u, 788u, 972u, 975u, 1025u, 485u, 482u, 484u, 747u, 758u})
    EXPECT_NE(std::find(named.begin(), named.end(), id), named.end()) << id;
  for (u32 id : named) {
    ASSERT_LT(id, e.size());
    EXPECT_FALSE(e[id].empty()) << id;
  }
  EXPECT_TRUE(animfile::VLCheckNamedEntries(e, &error)) << error;
  // One missing stops the build and says which.
  for (u32 id : {334u, 975u, 686u}) {
    std::vector<std::vector<u8>> less = e;
    less[id].clear();
    error.clear();
    EXPECT_FALSE(animfile::VLCheckNamedEntries(less, &error)) << id;
    EXPECT_NE(error.find("entry " + std::to_string(id) + " "), std::string::npos) << error;
  }
  std::vector<std::vector<u8>> shorter(e.begin(), e.begin() + 700);
  EXPECT_FALSE(animfile::VLCheckNamedEntries(shorter, &error));
}

}  // namespace
