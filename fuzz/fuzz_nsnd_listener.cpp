// Fuzzes the race sound manager's listeners and cars: the input poses up to
// 44 cars (positions, velocities, engine speed, throttle and gear, NaN and
// huge values among them) and a camera per frame (none, cuts, types -1..30,
// wild fields of view), burning cars and frame lengths. Every member pushed
// to an instance stays within its range, volumes within 0..32767, dopplers
// finite, the sorted list within the car count, and nothing is undefined.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sndlib/sndlib.h"
#include "Source/Common/sound/snd.h"
#include "dbbuild/dbbuild.h"
#include "game/audio/music.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "game/camera/cammain.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "nsnd_fuzz_setup.h"

namespace {

using nsnd_fuzz::Up;

// Static, so addresses stay the same between inputs. The car structs are cleared per input and
// then linked to the bodies and physics by index.
Car_t g_cars[NSND_MAX_CARS];
PhysObj_t g_bodies[NSND_MAX_CARS];
CarPhysics_t g_phys[NSND_MAX_CARS];
CamMain_t g_cam;
// Kept apart from g_cam so that a frame can hide the camera while its position and field of view
// carry on to the next one.
bool g_camera;
CamMain_t* Camera(s32 player) { return player == 0 && g_camera ? &g_cam : nullptr; }

void Fail(const char* what, double a, double b) {
  std::fprintf(stderr, "fuzz_nsnd_listener: %s (%g, %g)\n", what, a, b);
  std::abort();
}

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  u8 Byte() { return at < size ? data[at++] : 0; }
  // A value: mostly modest, sometimes NaN, infinite or huge.
  f32 Value(f32 scale) {
    const u8 kind = Byte();
    switch (kind % 16) {
      case 0: return NAN;
      case 1: return INFINITY;
      case 2: return -1e30f;
      case 3: return 3e38f;
      // The signed byte is the whole part and the other byte the fraction: -3 and 192 with scale
      // 0.1 give (-3 + 0.75) * 0.1 = -0.225. An exhausted input never gets here, as its kind is 0
      // and yields NaN.
      default: return (f32(s8(Byte())) + f32(Byte()) / 256.0f) * scale;
    }
  }
};

// Accepts null, because the callers pass voices that may not be playing. cls must match the block,
// since the member count and the bounds both come from its row.
void CheckBlock(const NSndVoiceBlock_t* b, u32 cls) {
  if (!b) return;
  const NSndClassRow& row = kNSndClasses[cls];
  for (u32 i = 0; i < NSndMemberCount(row); ++i)
    if (b->members[i] < row.members[i].lo || b->members[i] > row.members[i].hi)
      Fail(row.members[i].name, b->members[i], row.members[i].hi);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool up = Up();
  if (!up) return 0;
  Reader in{data, size};
  // At least one car, so the modulos by n below cannot divide by zero.
  const s32 n = 1 + in.Byte() % NSND_MAX_CARS;
  std::memset(g_cars, 0, sizeof g_cars);
  for (s32 i = 0; i < NSND_MAX_CARS; ++i) {
    g_cars[i].pPhysObj = &g_bodies[i];
    g_cars[i].pPhysics = &g_phys[i];
    g_cars[i].iCarIndex = i;
    // Car 0 is the single local player, in line with the one gPlayerCars slot and the player count
    // set below.
    g_cars[i].cPlayerIndex = i == 0 ? 0 : -1;
  }
  cars = g_cars;
  gPlayerCars[0] = &g_cars[0];
  _gmData.numCars = s8(n);
  // Chosen independently of n, so the reported AI count need not agree with the field.
  _gmData.numAI = s8(in.Byte() % 3);
  _gmData.numPlayersLocal = 1;
  std::memset(&g_cam, 0, sizeof g_cam);
  g_cam.cam.CamHeader.Fovy = 45.0f;
  // Installed before the init calls; g_camera still holds the previous input's value until the
  // first frame sets it.
  NSndGameSetCameraSource(Camera);
  NSndGameInit();
  NSndEngineInit();
  NSndEngineMute(0);
  for (int frame = 0; frame < 24 && in.at < in.size; ++frame) {
    for (s32 i = 0; i < n; ++i) {
      if (in.Byte() & 1) continue;  // some cars stay where they were
      g_bodies[i].vPosition = Vec4_t{in.Value(40.0f), in.Value(40.0f), in.Value(4.0f), 0.0f};
      g_bodies[i].vVelocity = Vec4_t{in.Value(1.0f), in.Value(1.0f), 0.0f, 0.0f};
      g_phys[i].fRpm = in.Value(100.0f);
      g_phys[i].fThrottle = in.Value(0.01f);
      // Gears run from -1 to 5.
      g_phys[i].cGear = s8(in.Byte() % 7 - 1);
    }
    const u8 cam = in.Byte();
    // A multiple of 8 hides the camera for this frame, though its fields are still updated: 8
    // stores type 7 but Camera returns null.
    g_camera = cam % 8 != 0;
    g_cam.type = s32(cam % 32) - 1;  // -1..30
    g_cam.cam.CamHeader.ObjHdr.Pos = Vec3_t{in.Value(40.0f), in.Value(40.0f), in.Value(2.0f)};
    // The two bytes fill bits 8 to 23, so the angle is never negative and its low eight bits stay
    // zero.
    g_cam.cam.CamHeader.Angle.vz = s32(u32(in.Byte()) << 16 | u32(in.Byte()) << 8);
    // Gives 1 to 170 degrees, never zero. Without the bit, the value of an earlier frame remains.
    if (cam & 0x40) g_cam.cam.CamHeader.Fovy = 1.0f + f32(in.Byte() % 170);
    const u8 follow = in.Byte();
    // Focus and target use separate bits, so 1 asks for a car focus with no target and 2 gives a
    // target without the focus.
    g_cam.focusType = follow & 1 ? CAMFOCUS_CAR : CAMFOCUS_NONE;
    g_cam.pFollowTarget = follow & 2 ? &g_cars[follow % n] : nullptr;
    const u8 event = in.Byte();
    if (event % 5 == 0) NSndGameCameraChanged(s32(event % 11) - 1);
    if (event % 7 == 0) NSndEngineCameraChanged();
    // The low bit of the event picks both arguments together: 22 passes 0 with 17, and 11 passes 1
    // with 18.
    if (event % 11 == 0) NSndGameFireStarter(&g_cars[event % n], u8(event & 1), 17 + (event & 1));
    if (event % 13 == 0) NSndEngineBackfire(&g_cars[event % n]);
    // The frame length comes from Value too, so it can be negative, NaN or infinite.
    NSndGameUpdate(in.Value(0.1f));
    const NSndGame_t* g = NSndGameGetState();
    if (g->numSorted < 0 || g->numSorted > n) Fail("sorted count", g->numSorted, n);
    for (s32 i = 0; i < g->numSorted; ++i) {
      const NSndCar_t* r = g->sorted[i];
      if (!std::isfinite(r->doppler)) Fail("doppler", r->doppler, i);
      if (r->historyIndex < 0 || r->historyIndex > 11) Fail("history index", r->historyIndex, i);
      // Starts one below zero and steps by 4, which samples the types while keeping the work per
      // car small.
      for (s32 type = -1; type <= NSND_NUM_TYPES; type += 4) {
        u16 az = 0;
        // -1 is outside the accepted range, so a call that returns without writing the volume is
        // caught as well.
        s32 vol = -1;
        NSndGameCalcCarSoundParams(r->car, &az, &vol, type);
        if (vol < 0 || vol > 32767) Fail("volume", vol, type);
      }
    }
    Car_t* c = nullptr;
    // The rank runs from -128 to 127, mostly beyond the sorted list. The result is not used; the
    // call just has to cope.
    NSndGameGetCarByDistance(s32(s8(in.Byte())), &c);
    CheckBlock(g->fire, NSND_CLASS_FIRE);
    CheckBlock(g->helicopter, NSND_CLASS_HELICOPTER);
    for (const SndEngineT& e : _Engine) CheckBlock(e.voice, NSND_CLASS_GEN5_ENGINE);
    const Vec3_t p{in.Value(40.0f), in.Value(40.0f), 0.0f};
    u16 az = 0;
    s32 vol = -1;
    // Types from -1 to 31, at a point that can itself be NaN or infinite.
    NSndGameCalcGenericSoundParams(&p, &az, &vol, s32(in.Byte() % 33) - 1);
    if (vol < 0 || vol > 32767) Fail("generic volume", vol, 0);
    NSndGameReduceStereoSpread(u16(in.Byte() << 8 | in.Byte()), s8(in.Byte()));
  }
  // The engines go before the game sound, the reverse of their start, and the voice count is read
  // only after both.
  NSndEngineShutdown();
  NSndGameShutdown();
  if (NSndVoiceCount() != 0) Fail("voices left", NSndVoiceCount(), 0);
  // The camera callback and car pointers are cleared so that the next input starts by installing
  // its own.
  NSndGameSetCameraSource(nullptr);
  cars = nullptr;
  gPlayerCars[0] = nullptr;
  _gmData.numCars = 0;
  return 0;
}
