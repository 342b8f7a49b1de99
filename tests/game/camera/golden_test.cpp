// Golden camera tracks: on two generated tracks a car is carried along the
// fast line (placed every tick) through a jump, a spin and a wall brush, and
// every chase-family camera type runs 900 frames behind it. Each frame the
// camera must be finite, above the floor and, for the cameras that collide,
// in front of the walls that stop cameras; every tenth frame's pose, field
// of view, aspect, near plane and z scale must match the checked-in file.
//
// The file is rewritten only with VELTRA_REGEN_CAMERA_GOLDEN=1 (review the
// change before committing it).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "build_paths.h"
#include "camera_fixture.h"
#include "game/camera/camdemo.h"
#include "game/camera/camdrive.h"
#include "game/time/gametime_local.h"
#include "platform/os.h"

namespace {

// The sample count relies on kEvery dividing this evenly: 900 / 10 gives 90 samples per camera
// type.
constexpr u32 kFrames = 900;
constexpr u32 kEvery = 10;
// The order matters: samples are compared by index, and the frame clock runs on from one type to
// the next, so inserting or moving a type means rewriting the golden files.
const std::vector<s32> kTypes = {0, 1, 2, 3, 7, 8, 9, 19, 20, 21, 24};
// The television types on their track cameras and car shots, and the drive
// camera along the reference line.
const std::vector<s32> kTvTypes = {4, 5, 6, 12, 13, 14, 15, 16, 17, 18};

std::string GoldenPath(const char* track) {
  return std::string(VELTRA_SOURCE_DIR) + "/tests/game/camera/golden/" + track + ".txt";
}

// A game clock of exactly one frame per tick.
u32 g_frame = 0;
// Computed from the total frame count, so the truncation to whole milliseconds never adds up:
// frames 1, 2 and 3 give 16, 33 and 50 ms. Widening to s64 first keeps the product from
// overflowing.
s64 FrameClock() { return s64(g_frame) * 1000 / 60 * (OS_BUS_CLOCK / 4000); }

struct Sample {
  // Track name, type and frame joined by spaces, such as "oval 0 10"; ReadGolden rebuilds the same
  // form from three words.
  std::string key;
  f32 pos[3];
  // In 24-bit units, where 0x1000000 is a full turn.
  s32 ang[3];
  f32 fov, aspect, nearz, zscale;
};

// The car's path: the fast line at 180 mph with a jump, a spin and a brush
// of the nearest wall.
class Driver {
 public:
  explicit Driver(TestCar* car) : m_car(car) {}
  void Tick(u32 frame) {
    const u32 segs = PtkGetNumLineSegs(1, 0);
    // Feet per second: 180 mph * 5280 / 3600 = 264, or 4.4 ft per tick.
    const f32 speed = 264.0f;
    f32 len = PtkGetSegLength(1, 0, m_seg);
    // m_t is the fraction of the current segment already covered, so a 44 ft segment advances by
    // 0.1 a tick. Lengths under 1 ft count as 1, which avoids dividing by zero; a step may still
    // cross several segments, hence the loop below.
    m_t += (speed / 60.0f) / (len > 1.0f ? len : 1.0f);
    while (m_t >= 1.0f) {
      m_t -= 1.0f;
      m_seg = (m_seg + 1) % segs;
    }
    // Each segment is a quadratic Bezier curve with three control points. The position is kept 1
    // ft above it, and the derivative taken below serves only for its direction.
    const Vec3_t* cv = PtkGetSegCVs(1, 0, m_seg);
    const f32 t = m_t, u = 1.0f - t;
    Vec3_t p{u * u * cv[0].vx + 2 * u * t * cv[1].vx + t * t * cv[2].vx,
             u * u * cv[0].vy + 2 * u * t * cv[1].vy + t * t * cv[2].vy,
             u * u * cv[0].vz + 2 * u * t * cv[1].vz + t * t * cv[2].vz + 1.0f};
    const f32 dx = 2 * u * (cv[1].vx - cv[0].vx) + 2 * t * (cv[2].vx - cv[1].vx);
    const f32 dy = 2 * u * (cv[1].vy - cv[0].vy) + 2 * t * (cv[2].vy - cv[1].vy);
    // Heading 0 faces +y and grows toward -x, which matches the forward axis (-sh, ch) used for
    // the tilt below.
    s32 heading = MathArcTan2(-dx, dy);
    s32 pitch = 0;
    bool flying = false;
    f32 lift = 0.0f;
    if (frame >= 200 && frame < 260) {  // a jump of 60 ticks, 9 ft high
      const f32 k = f32(frame - 200) / 60.0f;
      // The parabola peaks at k = 0.5 (frame 230) with 36 * 0.25 = 9 ft. The pitch runs from
      // 0x40000, 1/64 of a turn or about 5.6 degrees nose up, through level at the peak to nearly
      // the same nose down.
      lift = 36.0f * k * (1.0f - k);
      p.vz += lift;
      pitch = s32(0x40000 * (1.0f - 2.0f * k));
      flying = true;
    }
    // 16777216 is 2^24, one full turn, so the car turns 4.5 degrees a frame and faces backward at
    // frame 440.
    if (frame >= 400 && frame < 480) heading += s32(f32(frame - 400) / 80.0f * 16777216.0f);  // a spin
    if (frame >= 600 && frame < 700) {  // toward the nearest wall, to 3 ft of it
      Vec4_t at{p.vx, p.vy, p.vz, 1.0f};
      PTrackLoc_t wall{};
      PtkGetWall(&at, &wall);
      if (const PtkQuad_t* q = PtkGetWallQuadFromLoc(&wall)) {
        // The plane equation gives the distance from the wall, with the normal pointing to the
        // car's side. The sine ramp is 0 at frame 600, 1 at frame 650 and almost 0 again at 699,
        // so a car 23 ft from an upright wall moves 20 ft over at mid-brush and then returns.
        const f32 value = q->plane[0] * p.vx + q->plane[1] * p.vy + q->plane[2] * p.vz + q->plane[3];
        const f32 ramp = std::sin(3.14159265f * f32(frame - 600) / 100.0f);
        const f32 h = std::sqrt(q->plane[0] * q->plane[0] + q->plane[1] * q->plane[1]);
        // A nearly horizontal normal has no usable sideways direction and would make the division
        // by h blow up; a car already within 3 ft is left where it is.
        if (h > 0.1f && value > 3.0f) {
          p.vx -= q->plane[0] / h * (value - 3.0f) * ramp;
          p.vy -= q->plane[1] / h * (value - 3.0f) * ramp;
        }
      }
    }
    // On the ground under it, tilted with the surface.
    Vec4_t at{p.vx, p.vy, p.vz, 1.0f};
    // Looked up only now because the brush may have moved the car sideways onto other ground.
    PtkPointLoc(&at, &m_car->loc.ground);
    Vec3_t n{0.0f, 0.0f, 1.0f};
    if (m_car->loc.ground.kind <= 2) {
      // This reduces to altitude + 1 + lift, replacing the line's own height but keeping the jump:
      // ground at 10 ft with 9 ft of lift gives 20.
      p.vz += PtkGetAlt(&m_car->loc.ground, &at) + 1.0f - (p.vz - lift);
      PtkGetNormal(&m_car->loc.ground, &n);
    }
    f32 sh, ch;
    MathSinCos(heading, &sh, &ch);
    // The surface normal projected on the car's right axis (ch, sh) and forward axis (-sh, ch).
    // Each arctangent below acts as an arcsine, with the max guarding the root against a value
    // rounded just below zero.
    const f32 across = n.vx * ch + n.vy * sh, along = -n.vx * sh + n.vy * ch;
    const s32 roll = MathArcTan2(across, std::sqrt(std::max(0.0f, 1.0f - across * across)));
    // Uphill, the normal leans back and along is negative, so subtracting raises the nose. The
    // slope adds to the jump's pitch instead of replacing it.
    pitch -= MathArcTan2(along, std::sqrt(std::max(0.0f, 1.0f - along * along)));
    m_car->Place(p, heading, pitch, roll, speed);
    for (CarTire_t& tire : m_car->tires) tire.fLoad = flying ? 0.0f : 1000.0f;
    at = Vec4_t{p.vx, p.vy, p.vz, 1.0f};
    // The wall search starts from the ground location just found, so this copy must come first.
    m_car->loc.wall = m_car->loc.ground;
    PtkGetWall(&at, &m_car->loc.wall);
    m_car->loc.vGroundPlane = Vec4_t{n.vx, n.vy, n.vz, 0.0f};
  }

 private:
  TestCar* m_car;
  u32 m_seg = 0;
  f32 m_t = 0.0f;
};

class GoldenTracks : public CameraTest {
 protected:
  // Layout 0 on a television shot of the car (or the drive camera), the
  // camera and the targets locked so the shot runs the whole track.
  CamMain_t* StartTv(s32 type, Car_t* car, const std::vector<TrackCameraT>& cams, const std::vector<u8>& entry);
  // Runs every type on the track; the samples and the per-frame checks.
  void Run(const trackgen::Params& params, const char* name, std::vector<Sample>* out,
           const std::vector<s32>& types = kTypes) {
    LoadWithTrack("", params);
    // A fatal assertion in a helper only leaves that helper, so the failure has to be tested here
    // before the track is used.
    if (HasFatalFailure()) return;
    const std::vector<TrackCameraT> trackCams = trackgen::PlaceCameras(params);
    const std::vector<u8> camEntry = trackgen::CameraEntry(trackCams);
    g_frame = 0;
    LLTIME_SetTimeBaseSource(FrameClock);
    for (s32 type : types) {
      SCOPED_TRACE(::testing::Message() << name << " type " << type);
      TestCar car;
      Driver driver(&car);
      _RM_uActualTicks = 1000;
      // Places the car before a camera is started on it.
      driver.Tick(0);
      CamMain_t* cam = nullptr;
      if ((type >= 4 && type <= 6) || (type >= 12 && type <= 18)) {
        cam = StartTv(type, &car.car, trackCams, camEntry);
      } else {
        cam = Start(0, type, &car.car);
      }
      CamMainWarpToDest(cam);
      u32 bad = 0;
      for (u32 frame = 1; frame <= kFrames; ++frame) {
        // Ticks and clock advance first, then the car, then the cameras, so each camera update
        // sees this frame's time and car position.
        ++_RM_uActualTicks;
        ++g_frame;
        driver.Tick(frame);
        CamGameProcess();
        ASSERT_EQ(CamGameGetCamera(0), cam) << "the locked shot was cut";
        const CamHdr_t* h = CamMainHdr(cam);
        const Vec3_t& p = h->ObjHdr.Pos;
        const VptViewportHdr_t* v = h->pViewport;
        const bool finite = std::isfinite(p.vx) && std::isfinite(p.vy) && std::isfinite(p.vz) &&
                            std::isfinite(h->Fovy) && std::isfinite(h->Aspect) && std::isfinite(v->NearPlane) &&
                            std::isfinite(v->ZScale);
        // The checks share one counter, which rises only when a check fails, so a broken type
        // reports at most three messages instead of hundreds.
        if (!finite && bad++ < 3) ADD_FAILURE() << "not finite at frame " << frame;
        const Vec4_t at{p.vx, p.vy, p.vz, 1.0f};
        PTrackLoc_t loc{};
        // Searches without a starting location, so the check doesn't depend on where the camera
        // was a frame earlier.
        PtkBrutePointLoc(&at, &loc);
        if (loc.kind >= 0 && loc.kind <= 2 && p.vz < PtkGetAlt(&loc, &at) - 1e-3f && bad++ < 3)
          ADD_FAILURE() << "under the floor at frame " << frame;
        if (type == 0 || type == 1 || type == 21) {
          PTrackLoc_t wall = loc;
          PtkGetWall(&at, &wall);
          if (wall.kind != PTK_POLY_WALL4 && _CamToolColDetectWall(&at, &wall, 0) && bad++ < 3)
            ADD_FAILURE() << "behind a wall at frame " << frame;
        }
        if (frame % kEvery == 0) {
          Sample s;
          s.key = std::string(name) + " " + std::to_string(type) + " " + std::to_string(frame);
          s.pos[0] = p.vx, s.pos[1] = p.vy, s.pos[2] = p.vz;
          s.ang[0] = h->Angle.vx, s.ang[1] = h->Angle.vy, s.ang[2] = h->Angle.vz;
          s.fov = h->Fovy, s.aspect = h->Aspect, s.nearz = v->NearPlane, s.zscale = v->ZScale;
          out->push_back(s);
        }
      }
      // The camera goes before the viewport it looks through, and both go before the next type
      // opens layout 0 again.
      CamGameShutdown(0);
      VptManagerRemoveViewport(m_open.back());
      VptClose(m_open.back());
      m_open.pop_back();
    }
    LLTIME_SetTimeBaseSource(nullptr);
    CameraManC::Destroy();
    CamDemoDirectorReset();
    RSShutdown();
    PtkFreeModel();
    TrackShutdown();
  }
};

// The first track camera of a type.
s32 FirstOfType(const std::vector<TrackCameraT>& cams, s32 type) {
  for (const TrackCameraT& c : cams)
    if (c.type == type) return c.id;
  // This is also the id StartTv uses for type 14, so a track lacking the wanted type is caught by
  // the type check after the shot is forced.
  return -1;
}

CamMain_t* GoldenTracks::StartTv(s32 type, Car_t* car, const std::vector<TrackCameraT>& cams,
                                 const std::vector<u8>& entry) {
  // The manager is rebuilt for each type so that no shot or lock carries over from the previous
  // one.
  CameraManC::Destroy();
  CameraManC::Create()->GetTrackCameraList().LoadFromMemory(0, entry.data(), u32(entry.size()),
                                                             PtkGetNumLineSegs(0, 0));
  CamDemoDirectorReset();
  CamMain_t* cam = Start(0, CAMTYPE_HELICOPTER, nullptr);
  if (type == CAMTYPE_DRIVE) {
    CamGameChangeType(0, CAMTYPE_DRIVE);
    // Fetched again because the camera on the layout may not be the one Start returned; the same
    // holds after the director forces a shot.
    cam = CamGameGetCamera(0);
    const Vec3_t at{car->pPhysObj->vPosition.vx, car->pPhysObj->vPosition.vy, car->pPhysObj->vPosition.vz};
    const Vec3_t up{0.0f, 0.0f, 10.0f}, none{0.0f, 0.0f, 0.0f};
    CamDriveSetTickBase(0);
    CamDriveInitParams(cam, &at, &up, &none, 264.0f, 0, 0);
    return cam;
  }
  CamDemoDirectorForceTargets(cam, car, nullptr);
  s32 id = 0;
  switch (type) {
    // Negative ids pick the car shots rather than a placed track camera. They don't follow the
    // type order: 16 is -5 and 18 is -3.
    case 14: id = -1; break;
    case 15: id = -2; break;
    case 16: id = -5; break;
    case 17: id = -4; break;
    case 18: id = -3; break;
    default: id = FirstOfType(cams, type); break;
  }
  CamDemoDirectorForceCamera(cam, id);
  cam = CamGameGetCamera(0);
  EXPECT_EQ(cam->type, type);
  CamDemoDirectorLockCamera(cam, 1);
  CamDemoDirectorLockTargets(cam, 1);
  return cam;
}

bool ReadGolden(const std::string& path, std::vector<Sample>* out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    Sample s;
    std::string track, type, frame;
    ls >> track >> type >> frame;
    s.key = track + " " + type + " " + frame;
    ls >> s.pos[0] >> s.pos[1] >> s.pos[2] >> s.ang[0] >> s.ang[1] >> s.ang[2] >> s.fov >> s.aspect >> s.nearz >>
        s.zscale;
    // Catches a short or malformed line; out may already hold the samples read before it.
    if (!ls) return false;
    out->push_back(s);
  }
  return true;
}

void WriteGolden(const std::string& path, const std::vector<Sample>& samples) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fprintf(f, "# track type frame  x y z (ft)  angles x y z (24-bit units)  fov aspect near zscale\n");
  for (const Sample& s : samples)
    std::fprintf(f, "%s %.5f %.5f %.5f %d %d %d %.6f %.6f %.6f %.6f\n", s.key.c_str(), double(s.pos[0]),
                 double(s.pos[1]), double(s.pos[2]), int(s.ang[0]), int(s.ang[1]), int(s.ang[2]), double(s.fov),
                 double(s.aspect), double(s.nearz), double(s.zscale));
  std::fclose(f);
}

s32 AngleDiff(s32 a, s32 b) {
  // Masking wraps the difference into one turn and the next line takes the shorter way round: 1
  // against 0xFFFFFF gives 2, not almost a full turn.
  s32 d = (a - b) & 0xFFFFFF;
  return d >= 0x800000 ? 0x1000000 - d : d;
}

// Compares the run with the track's file, or rewrites the file when asked.
void Compare(const char* track, const std::vector<Sample>& got, size_t types = kTypes.size()) {
  // 11 chase types give 990 samples and 10 television types 900. Checked before any rewrite, so an
  // incomplete run can't replace the file.
  ASSERT_EQ(got.size(), types * kFrames / kEvery);
  const std::string path = GoldenPath(track);
  const char* regen = std::getenv("VELTRA_REGEN_CAMERA_GOLDEN");
  if (regen && std::string(regen) == "1") {
    WriteGolden(path, got);
    // Leaves Compare and marks the test skipped, so a rewriting run doesn't count as a pass.
    GTEST_SKIP() << "golden camera track rewritten: " << path;
  }
  std::vector<Sample> want;
  ASSERT_TRUE(ReadGolden(path, &want)) << path;
  ASSERT_EQ(want.size(), got.size());
  u32 reported = 0;
  for (size_t i = 0; i < got.size() && reported < 10; ++i) {
    const Sample& g = got[i];
    const Sample& w = want[i];
    bool same = g.key == w.key;
    for (u32 k = 0; k < 3; ++k) {
      // The tolerance is 1e-4 ft up to 1000 ft from the origin, then grows with the coordinate:
      // 5e-4 at 5000 ft, about one f32 step there.
      same = same && std::fabs(g.pos[k] - w.pos[k]) <= 1e-4f * std::max(1.0f, std::fabs(w.pos[k]) / 1000.0f);
      same = same && AngleDiff(g.ang[k], w.ang[k]) <= 2;
    }
    same = same && std::fabs(g.fov - w.fov) <= 1e-4f && std::fabs(g.aspect - w.aspect) <= 1e-4f &&
           std::fabs(g.nearz - w.nearz) <= 1e-4f && std::fabs(g.zscale - w.zscale) <= 1e-4f;
    if (!same) {
      ++reported;
      ADD_FAILURE() << "sample " << w.key << " differs (got " << g.key << " " << g.pos[0] << " " << g.pos[1] << " "
                    << g.pos[2] << " " << g.ang[0] << " " << g.ang[1] << " " << g.ang[2] << " fov " << g.fov << ")";
    }
  }
}

TEST_F(GoldenTracks, ChaseCamerasOnABankedOval) {
  std::vector<Sample> got;
  trackgen::Params oval;
  oval.name = "Golden Oval";
  oval.physId = 21;
  Run(oval, "oval", &got);
  Compare("chase_oval", got);
}

TEST_F(GoldenTracks, TelevisionAndDriveCamerasOnABankedOval) {
  std::vector<Sample> got;
  trackgen::Params oval;
  oval.name = "Golden Oval";
  oval.physId = 21;
  Run(oval, "oval", &got, kTvTypes);
  // The count must be passed, since the default is that of the chase types. The sample keys also
  // start with "oval", but the file is separate.
  Compare("tv_oval", got, kTvTypes.size());
}

TEST_F(GoldenTracks, ChaseCamerasOnAClockwiseRoadCourse) {
  std::vector<Sample> got;
  trackgen::Params road;
  road.name = "Golden Road";
  road.shape = trackgen::Shape::FigureEight;
  road.lengthMiles = 2.0;
  road.clockwise = true;
  // With no banking, this course tests the cameras without the oval's sideways tilt.
  road.bankTurnDeg = 0.0;
  road.bankStraightDeg = 0.0;
  road.physId = 22;
  Run(road, "road", &got);
  Compare("chase_road", got);
}

TEST_F(GoldenTracks, TelevisionAndDriveCamerasOnAClockwiseRoadCourse) {
  std::vector<Sample> got;
  trackgen::Params road;
  road.name = "Golden Road";
  road.shape = trackgen::Shape::FigureEight;
  road.lengthMiles = 2.0;
  road.clockwise = true;
  road.bankTurnDeg = 0.0;
  road.bankStraightDeg = 0.0;
  road.physId = 22;
  Run(road, "road", &got, kTvTypes);
  Compare("tv_road", got, kTvTypes.size());
}

}  // namespace
