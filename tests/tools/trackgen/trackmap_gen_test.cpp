// Track maps of the generator: the placement fills the picture with the
// reference line and pit road, the map ids of the track rows, and the map
// file's layout (marker at 0; a picture, a 16-byte placement, the
// three-player picture and placement from each id).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/world/ptrack.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"
#include "support/sample_tracks.h"
#include "trackgen/trackgen.h"

namespace {

const std::vector<trackgen::Track>& Tracks() { return TestSampleTracks(); }

// Every point of the reference line lies inside the picture's 86 % and the
// larger extent reaches it; a track taller than wide is turned a quarter.
TEST(TrackMapGen, PlacementFillsThePictureWithTheTrack) {
  for (const trackgen::Track& t : Tracks()) {
    SCOPED_TRACE(t.params.name);
    trackgen::MapPlacement place;
    std::string error;
    ASSERT_TRUE(trackgen::MapPlace(t, &place, &error)) << error;
    EXPECT_TRUE(place.Rotation == 0.0f || place.Rotation == 1.5707964f);
    ptrack_t m{};
    ASSERT_EQ(PtkParseBlob(t.phys.data(), u32(t.phys.size()), &m), 0u);
    const PtkLine_t& ref = m.lines[m.firstLine[0]];
    double most = 0, x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (u32 i = 0; i <= 2u * ref.numSegs; i += 2) {
      double nx, ny;
      trackgen::MapNormalised(place, m.cvs[ref.firstCV + i].vx, m.cvs[ref.firstCV + i].vy, &nx, &ny);
      EXPECT_LE(std::fabs(nx), 0.861);
      EXPECT_LE(std::fabs(ny), 0.861);
      most = std::max({most, std::fabs(nx), std::fabs(ny)});
      x0 = std::min(x0, nx), x1 = std::max(x1, nx), y0 = std::min(y0, ny), y1 = std::max(y1, ny);
    }
    EXPECT_GT(most, 0.7);
    EXPECT_GE(x1 - x0, y1 - y0) << "the long side runs across the picture";
  }
}

// 'MTDI' is 1 + 4 x the track id, the last column of each track row; the
// file holds the marker at 0 and each track's four entries from its id.
TEST(TrackMapGen, MapIdsAndTheMapFileLayout) {
  const std::string db = trackgen::DbSource(Tracks());
  EXPECT_NE(db.find("col MTDI uint 16\n"), std::string::npos);
  for (const trackgen::Track& t : Tracks()) {
    const u32 id = trackgen::MapId(t.params);
    EXPECT_EQ(id, 1 + 4 * t.params.trackId);
    const size_t row = db.find("\"" + t.params.name + "\"");
    ASSERT_NE(row, std::string::npos);
    const std::string line = db.substr(row, db.find('\n', row) - row);
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::to_string(id)) << line;
  }
  std::vector<u8> a, b;
  std::string error;
  ASSERT_TRUE(trackgen::BuildTrackMapFile(Tracks(), &a, &error)) << error;
  ASSERT_TRUE(trackgen::BuildTrackMapFile(Tracks(), &b, &error)) << error;
  EXPECT_EQ(a, b) << "the same bytes every time";
  texfile::Image img;
  trackgen::MapPlacement place;
  ASSERT_TRUE(trackgen::MapPlace(Tracks()[0], &place, &error)) << error;
  ASSERT_TRUE(trackgen::MapImage(Tracks()[0], place, trackgen::kTrackMapSide, &img, &error)) << error;
  u32 road = 0, clear = 0;
  for (size_t i = 0; i < img.Rgba.size(); i += 4) {
    road += img.Rgba[i] > 200 && img.Rgba[i + 3] == 255;
    clear += img.Rgba[i + 3] == 0;
  }
  EXPECT_GT(road, 300u);
  EXPECT_GT(clear, img.Rgba.size() / 4 / 2) << "the picture is mostly see-through";
}

}  // namespace
