// Track generator: from a small parameter set, writes a complete and
// consistent track: the physics model entry (tk_phys.dat), the recorded line
// speeds (ai_spds.dat), and the database rows the track needs. Output is a
// pure function of the parameters, so two runs give the same bytes.
//
// Decisions on the design notes' open points (the tool's documentation):
// - Section values of the reference line's list 6: 0 straight, 1 left turn,
//   2 right turn, 3 left entry, 4 left exit, 5 right entry, 6 right exit.
// - Walls: kind 5 is the outer wall (surface 8), kind 6 the inner wall
//   (surface 9), kind 4 the pit wall (surface 10); the second surface of each
//   pair (11..13) is never written. Vertices 0/1 are the top edge and 2/3 the
//   base edge, start to end in travel direction; head is the next quad of the
//   chain (toward vertex 3), tail the previous one.
// - Coefficient blocks hold P0, P1, P2 (w = 0) and (a3, a2, a1, length).
// - Ground surfaces: 0 paved track, 1 grass infield and wall strips, 2 the
//   footings beyond the walls, 3 pit road: the two pit lanes from 60 ft
//   before the bypass lanes to their end, and the stall boxes.
// - Wall clearances 'CIIA'/'COIA' are in feet (3.0), 'LDIA' 2.0 ft, 'DAPA'
//   6.25 ft; the announcer flag, 'PSMC' and the sound-section values are
//   neutral (0, 0, quarters 0..3).
// - Two bypass lanes on one pit road (44 stalls, '1PNT' 44).
// - Speed samples: 31 per segment plus one trailing sample per line.
// - Start tables 5 and 11 copy 2 and 8; table 4 is single file; the finish
//   line-up of table 3 is single file behind the restart rows.
// - The pre-race line (18, 0) runs along pit lane B from the stall zone to
//   the exit point X, where (8, 0) starts; cars switch only at its end.
// - Resource files are written with the project's resource-file writer
//   (block ids in reading order, 32-byte alignment, new files only).
// - Range lists 0, 1, 3, 5, 7-9 are empty; open lines never start and end on
//   the same lap fraction.
// - Slice planes are vertical. Where the road passes over itself, the bridge
//   deck is the upper ground layer (kind 1) of its own slices; a car keeps its
//   level through the incremental search, which tests its own slice first,
//   while a search from scratch over the crossing takes the road whose slices
//   come first in the ring.
// - The resource entries are written in track-id order; cameras.dat holds a
//   filler entry (count 0) per track id.
// - 'MITP' is the same for every series; speeds come from curvature, banking
//   and the track's car model (grip, braking, acceleration, top speed), set
//   to what the cars' physics does there (the engine is not in the loop yet).
// - A turn is banked in full from its first foot to its last; the banking
//   ramps over the 1,000 ft of straight on either side.
#pragma once
#include <string>
#include <vector>

#include "animfile/seqcompile.h"
#include "platform/types.h"

struct ptrack_t;
#include "game/camera/cameraman.h"

namespace texfile {
struct Image;
}

namespace trackgen {

enum class Shape {
  Oval,        // two straights, two half-circle turns
  FigureEight  // two loops joined by straights that cross, one over the other
};

// Flight lines of the blimp (line type 13), the second flyer (15) and the
// banner planes (16): closed loops offset outFt outward from the track's
// outer edge, heightFt above the racing surface's centre, flown at a
// constant mph.
struct FlightLine {
  int type;
  double outFt, heightFt, mph;
};
inline constexpr FlightLine kFlightLines[] = {{13, 350, 450, 35}, {15, 700, 900, 140}, {16, 250, 300, 95}, {16, 500, 380, 105}};

struct Params {
  std::string name = "Generated Speedway";
  Shape shape = Shape::Oval;
  double lengthMiles = 1.5;  // of the centre of the racing surface
  // An oval's turn radius at the centre of the racing surface; 0 puts half
  // the lap in the two turns. A larger radius rounds the oval: shorter
  // straights, faster turns.
  double turnRadius = 0.0;
  double bankTurnDeg = 24.0;  // turns toward the infield
  double bankStraightDeg = 5.0;
  double width = 55.0;  // racing surface, ft
  int lanes = 3;        // fast-line lanes: 2 or 3
  bool clockwise = false;
  bool pitWall = true;
  double stallPitch = 30.0;  // ft per stall, 44 stalls
  double paceMph = 60.0, pitMph = 45.0;
  // The car model of the recorded speeds: cornering grip, top speed, and the
  // braking and the standing-start acceleration in g (the acceleration falls
  // off linearly to 0 at the top speed).
  double grip = 1.1, topMph = 200.0;
  double brakeG = 0.8, accelG = 0.45;
  // Identities: track id ('DIRT'), physical id ('DHPT'), entry in
  // tk_phys.dat ('DIPT') and in ai_spds.dat ('SRIA').
  u32 trackId = 0, physId = 0, physEntry = 0, speedsEntry = 0;
  // Flight lines (at most eight of a type; their index is their order
  // within the type).
  std::vector<FlightLine> flights{std::begin(kFlightLines), std::end(kFlightLines)};
  // Television cameras: the placement's seed (0: from the track id) and
  // the helicopter's side distance and height ('KCRT' 'XOCH', 'ZOCH').
  u32 cameraSeed = 0;
  double heliSide = 150.0, heliHeight = 100.0;
  // A night race ('KCRT' 'TINT'): darker lights and volumetric pole lamps.
  bool night = false;
  // The race's time-of-day window in seconds after midnight ('TSNE',
  // 'PSNE') and the sun's azimuth in degrees ('DANE').
  u32 startTime = 46800, endTime = 59400;
  double sunAzimuth = 0.0;
  bool shimmer = false;  // demo races shimmer with heat
  // Track-select texts ('KCRT' 'MNST', 'MNRT', 'YTIC', 'TATS', 'KNBT'; empty
  // ones take the name) and the qualifying record in seconds with its holder
  // ('TRQT', 'DIRD'; -1 none).
  std::string shortName, fullName, city, state, bankingText;
  double recordSec = 0.0;
  int recordHolder = -1;
  // The pre-race intro ('KCRT' 'CRPT'): its camera path is sequence
  // 256 + 2 x this in chardat.dat; -1 skips the pre-race sequence.
  int introSeq = -1;
};

struct Track {
  Params params;
  std::vector<u8> phys;    // the tk_phys.dat entry
  std::vector<u8> speeds;  // the ai_spds.dat entry
  std::vector<u8> cameras;  // the cameras.dat entry
  std::vector<u8> render;   // the tk_rend.dat entry
  std::vector<u8> shadow;   // the track's tk_shad.dat entry
  double refLengthFt = 0;  // reference line (0, 0)
  double lapTimeSec = 0;   // fast line 0 at its recorded speeds
  u32 slices = 0, triangles = 0, quads = 0, lines = 0;
};

// Checks the parameters; false with a message naming the bad one.
bool Validate(const Params& p, std::string* error);
// Builds the track; false with a message for parameters it refuses.
bool Generate(const Params& p, Track* out, std::string* error);
// The native model the entry holds (before the loader's derived data).
bool BuildModel(const Params& p, ptrack_t* model, std::vector<u8>* speeds, Track* info, std::string* error);
// Runs the engine's loader on what was written and checks the model's
// invariants (every start position located, speeds in range, lines closed
// where they should be). False with the first failure.
bool SelfCheck(const Track& t, std::string* error);

// The intro camera's path of a track: a flight down onto the start line,
// keys in seconds, in track-world centimetres with Y up (the pre-race's
// frame turns them a quarter about X into the world).
bool IntroCamera(const Params& p, animfile::ScriptCamera* out, std::string* error);
constexpr float kIntroSeconds = 9.0f;

// The sample disc's tracks: a short flat oval, a long banked oval and a
// clockwise figure-eight road course with an overpass.
std::vector<Params> SampleTracks();
// The database source block of the given tracks' tables.
std::string DbSource(const std::vector<Track>& tracks);
// Writes tk_phys.dat, ai_spds.dat, cameras.dat, tk_rend.dat, tk_shad.dat and
// tmapdat.dat for the tracks into Dir.
bool WriteDiscFiles(const std::string& dir, const std::vector<Track>& tracks, std::string* error);
// Track maps ("tmapdat.dat"): entry 0 the car marker; a track's map id
// ('KCRT' 'MTDI') names its picture for one, two or four players, id + 1
// its placement, id + 2 and id + 3 the same for three players. The
// placement (scale, rotation in radians, offsets; world units are ft x
// 30.48) takes a point to -1 .. 1 across and up the picture.
struct MapPlacement {
  float Scale = 0, Rotation = 0, OffsetX = 0, OffsetY = 0;
};
inline constexpr u32 kTrackMapSide = 128, kTrackMapSide3 = 256;
u32 MapId(const Params& p);
// A placement as the file holds it: four little-endian f32.
std::vector<u8> PlacementEntry(const MapPlacement& p);
bool MapPlace(const Track& t, MapPlacement* out, std::string* error);
// A point (ft) in the picture's -1 .. 1 units.
void MapNormalised(const MapPlacement& p, double x, double y, double* nx, double* ny);
// The reference line and pit road drawn over a clear side x side picture.
bool MapImage(const Track& t, const MapPlacement& place, u32 side, texfile::Image* img, std::string* error);
bool BuildTrackMapFile(const std::vector<Track>& tracks, std::vector<u8>* out, std::string* error);
// The track-map fuzzer's seeds in Dir: placement, marker length, marker and
// map images of each track (seed_N), and one with a zero scale.
bool WriteMapSeeds(const std::string& dir, const std::vector<Track>& tracks, std::string* error);
// A readable listing of a tk_phys.dat entry (counts, slices, lines, start
// positions); the loader's refusal when it is bad.
std::string Describe(const std::vector<u8>& blob, bool full);

// The track's television cameras, placed from its reference line and outer
// wall: six fixed cameras in each of sets 0 and 1 tiling the lap, three
// following zooms, two pace-car zooms, a helicopter per set and the finish
// camera 99 in set 4. The same parameters give the same cameras.
std::vector<TrackCameraT> PlaceCameras(const Params& p);
// The cameras.dat entry of cameras; a listing of an entry (the loader's
// refusal when it is bad); segments: the reference line's, 0 unknown.
std::vector<u8> CameraEntry(const std::vector<TrackCameraT>& cams);
std::string DescribeCameras(const std::vector<u8>& entry, u32 segments);

// A hand-sized valid entry (two slices, one line) for fuzz seeds; with a
// shadow chunk behind the arrays, or lamp glows and a crowd area, when asked.
std::vector<u8> TinyBlob(bool withShadow, bool withLights = false);
// Writes the loader's fuzz seeds into Dir (seed_0 to seed_2).
bool WriteSeeds(const std::string& dir);
// Writes the render and shadow fuzz seeds into Dir/fuzz_tk_rend/ and
// Dir/fuzz_track_shadow/ (the folders must exist).
bool WriteRenderSeeds(const std::string& dir);

}  // namespace trackgen
