// Fuzzes the contact and pit sounds: random impacts of every kind (NaN,
// huge, kinds and cars out of range), scrapes started, continued and
// stopped by any car, hanging parts, debris of any slot, part type and
// surface, and pit requests of any kind. At most four crash voices, one
// owner per scrape kind, every member in its range, and nothing left at the
// end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/audio/nsndcontacts.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "game/camera/cammain.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemanager.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "nsnd_fuzz_setup.h"

namespace {

using nsnd_fuzz::Up;

// Cars the input can name and the count given to the game. The arrays are sized by NSND_MAX_CARS
// instead, so Reader::Car must keep its modulo on this value to stay among the cars in play.
constexpr s32 kCars = 12;
Car_t g_cars[NSND_MAX_CARS];
PhysObj_t g_bodies[NSND_MAX_CARS];
CarPhysics_t g_phys[NSND_MAX_CARS];
CarTire_t g_tires[NSND_MAX_CARS][4];
CarDamage_t g_damage[NSND_MAX_CARS];
FlyingPart_t g_parts[3];
CamMain_t g_cam;
// Player 0 alone has a camera, so a run with two local players also exercises a local player
// without one.
CamMain_t* Camera(s32 player) { return player == 0 ? &g_cam : nullptr; }

// Aborting makes the fuzzer save the current input as a crash. The values are doubles so that
// counts and floats share one format.
void Fail(const char* what, double a, double b) {
  std::fprintf(stderr, "fuzz_nsnd_contacts: %s (%g, %g)\n", what, a, b);
  std::abort();
}

// Past the end Byte gives 0 and does not advance, so a short input still completes its setup and
// its last frame in the same way each time.
struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  u8 Byte() { return at < size ? data[at++] : 0; }
  // The first byte picks the kind. An ordinary value takes two more, a signed whole part and a
  // fraction in 1/256: -2 and 128 with scale 4 give (-2 + 0.5) * 4 = -6. Once the input has run
  // out the kind is 0, so the result is NaN.
  f32 Value(f32 scale) {
    switch (Byte() % 12) {
      case 0: return NAN;
      case 1: return INFINITY;
      case 2: return -3e38f;
      case 3: return 3e38f;
      default: return (f32(s8(Byte())) + f32(Byte()) / 256.0f) * scale;
    }
  }
  // Byte 255 stands for no car; the others wrap, so 254 gives 254 % 12 = car 2. Callers must
  // expect null.
  Car_t* Car() {
    const u8 b = Byte();
    return b == 255 ? nullptr : &g_cars[b % kCars];
  }
};

// Compares by index against the class table, both bounds inclusive, so cls must be the class that
// m was laid out for. The report prints the upper bound even when the lower one was broken.
void CheckMembers(const s32* m, u32 cls) {
  const NSndClassRow& row = kNSndClasses[cls];
  for (u32 i = 0; i < NSndMemberCount(row); ++i)
    if (m[i] < row.members[i].lo || m[i] > row.members[i].hi) Fail(row.members[i].name, m[i], row.members[i].hi);
}

void Check() {
  if (_nsndCrash.count < 0 || _nsndCrash.count > NSND_CRASH_VOICES) Fail("crash voices", _nsndCrash.count, 4);
  for (const NSndCrashVoiceT& v : _nsndCrash.voices) {
    if (v.volume < 0 || v.volume > 127) Fail("crash volume", v.volume, 127);
    // -1 is accepted as well as a car slot.
    if (v.queueIndex < -1 || v.queueIndex >= NSND_MAX_CARS) Fail("crash queue index", v.queueIndex, NSND_MAX_CARS);
  }
  for (s32 k = 0; k < NSND_SCRAPE_KINDS; ++k) {
    const NSndScrapeInstanceT& s = _nsndScrapes.scrapes[k];
    // Only one direction is an error: an owner without a voice passes.
    if (s.voice && !s.car) Fail("scrape voice without an owner", k, 0);
    // Ranges belong to the class, so the kind has to be mapped first. Kinds other than car and rim
    // are held to the wall class.
    if (s.voice) CheckMembers(s.voice->members, k == NSND_SCRAPE_CAR ? NSND_CLASS_SCRAPE_CAR2CAR
                                                : k == NSND_SCRAPE_RIM ? NSND_CLASS_SCRAPE_RIM2GROUND
                                                                       : NSND_CLASS_SCRAPE_CAR2WALL);
  }
  // These members live in the state itself and not behind a voice pointer, so they are checked
  // even when no debris has been played.
  CheckMembers(_nsndDebris.members, NSND_CLASS_DEBRIS);
  for (const NSndPitKindT& k : _nsndPit.kinds)
    if (k.count < 0 || k.count > 2) Fail("pit instances", k.count, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Setup runs once per process and its result is kept; if it failed, later inputs return at once
  // too.
  static const bool up = Up();
  if (!up) return 0;
  Reader in{data, size};
  const s32 local = 1 + in.Byte() % 2;
  // These arrays are static and outlive a call, so without clearing, flags and pointers from the
  // previous input would change this run.
  std::memset(g_cars, 0, sizeof g_cars);
  std::memset(g_tires, 0, sizeof g_tires);
  std::memset(g_damage, 0, sizeof g_damage);
  std::memset(g_parts, 0, sizeof g_parts);
  // Covers the whole array, not just kCars, so that any valid car index leads to usable pointers.
  for (s32 i = 0; i < NSND_MAX_CARS; ++i) {
    g_cars[i].pPhysObj = &g_bodies[i];
    g_cars[i].pPhysics = &g_phys[i];
    g_cars[i].pTires = g_tires[i];
    g_cars[i].pDamage = &g_damage[i];
    g_cars[i].iCarIndex = i;
    g_cars[i].cPlayerIndex = i < local ? s8(i) : -1;
    // Spreads the cars 20 apart along one axis, car 0 at 20 and car 11 at 240, while the cleared
    // camera stays at the origin.
    g_bodies[i].vPosition = Vec4_t{0.0f, 20.0f * f32(i + 1), 0.0f, 0.0f};
  }
  // Turns the first car after the local ones into a remote player. It gets a player index but no
  // entry in gPlayerCars, which is filled for local players only.
  if (in.Byte() & 1) g_cars[local].cPlayerIndex = s8(local), g_cars[local].iRemote = 1;
  cars = g_cars;
  for (s32 p = 0; p < 4; ++p) gPlayerCars[p] = p < local ? &g_cars[p] : nullptr;
  _gmData.numCars = _gmData.numRacers = s8(kCars);
  _gmData.numPlayersLocal = s8(local);
  _gmData.numAI = s8(kCars - local);
  _rsRaceState.raceType = s32(in.Byte() % 6);
  std::memset(&g_cam, 0, sizeof g_cam);
  g_cam.cam.CamHeader.Fovy = 45.0f;
  g_cam.type = 2;
  NSndGameSetCameraSource(Camera);
  // The previous input left the clock advanced, so it restarts from a fixed value.
  gameData.uTime = 1000;
  // The game sound comes up before the parts that follow; the shutdown calls at the end run in
  // exactly the reverse order.
  NSndGameInit();
  NSndScrapesInit();
  NSndCollisionInit();
  NSndDamageInit();
  NSndDebrisInit();
  NSndPitInit();
  NSndPitBankSwapComplete();
  for (int frame = 0; frame < 20 && in.at < in.size; ++frame) {
    for (int e = 0, n = in.Byte() % 8; e < n; ++e) {
      // The arguments are read before the switch, whichever event needs them. The low four bits
      // select the event, which leaves the high bits free for variants in cases 14 and 15.
      const u8 what = in.Byte();
      Car_t* car = in.Car();
      Car_t* other = in.Car();
      const Vec4_t p{in.Value(10.0f), in.Value(10.0f), in.Value(2.0f), 0.0f};
      const Vec3_t p3{p.vx, p.vy, p.vz};
      const f32 v = in.Value(4.0f);
      switch (what % 16) {
        case 0: NSndCollisionCarWall(car, &p, v); break;
        case 1: NSndCollisionCarCar(car, other, &p, &p, v); break;
        case 2: NSndCollisionCarGround(car, &p, v * 10.0f); break;
        case 3: NSndCollisionCarSuspensionGround(car, &p, v); break;
        case 4: NSndCollisionCarBottomGround(car, &p); break;
        case 5: NSndScrapesStartCarCar(car, other, &p, v); break;
        case 6: NSndScrapesContinueCarScrape(car, other, &p, v); break;
        case 7: NSndScrapesStopCarCar(car, other); break;
        case 8: NSndScrapesStartCarWall(car, &p3, v); break;
        case 9: NSndScrapesContinueWallScrape(car, &p3, v); break;
        case 10: NSndScrapesStartRoofToGround(car, &p3, v); break;
        case 11: NSndScrapesStopCarWall(car); break;
        case 12: NSndScrapesCarCarDonut(car, other, &p); break;
        case 13: {
          // Although the low four bits are fixed at 13 here, all three parts are reachable: 13, 29
          // and 45 leave 1, 2 and 0.
          FlyingPart_t& part = g_parts[what % 3];
          part.uSlot = in.Byte();
          NSndDebrisPlay(&part, &p, v, in.Byte(), in.Byte(), s32(s8(in.Byte())));
          break;
        }
        case 14: {
          // The remainder keeps the sign, so kinds run from -19 to 19 and negative ones are tried
          // as well.
          const s32 kind = s32(s8(in.Byte())) % 20;
          // The lowest set bit of the three wins: 0x2E starts a loop, 0x4E stops one and 0x0E
          // starts an ambient one.
          if (what & 0x10) NSndPitPlayOneShot(kind, &p3);
          else if (what & 0x20) NSndPitLoopStart(kind, &p3);
          else if (what & 0x40) NSndPitLoopStop(kind);
          else NSndPitLoopAmbientStart(kind);
          break;
        }
        default:
          // The car may be null, so both uses of it are guarded.
          if (car) car->pDamage->uTireFlags = u8(in.Byte() & 0x0F);
          NSndScrapesSetSparking(what & 0x20 ? 1 : 0);
          if (car) {
            g_phys[car->iCarIndex].fSpeed = v * 20.0f;
            for (CarTire_t& t : g_tires[car->iCarIndex]) {
              t.uSurface = in.Byte() % 16;
              t.fWheelSpeed = in.Value(20.0f);
            }
          }
          break;
      }
    }
    // One byte drives both pause state and time: 85 resumes (85 % 7 = 1) and adds 85 % 80 = 5. A
    // 0, also read past the end, pauses and leaves the clock still.
    const u8 tick = in.Byte();
    if (tick % 7 == 0) NSndPitPause();
    if (tick % 7 == 1) NSndPitResume();
    gameData.uTime += tick % 80;
    NSndGameUpdate(1.0f);
    Check();
  }
  NSndPitShutdown();
  NSndDebrisShutdown();
  NSndDamageShutdown();
  NSndCollisionShutdown();
  NSndScrapesShutdown();
  NSndGameShutdown();
  // Counted only after the shutdowns, since until then a voice may still be rightly held.
  if (NSndVoiceCount() != 0) Fail("voices left", NSndVoiceCount(), 0);
  // Clears the globals that point into this program's arrays, so nothing set up for this input
  // stays reachable through them.
  NSndGameSetCameraSource(nullptr);
  cars = nullptr;
  for (Car_t*& c : gPlayerCars) c = nullptr;
  _gmData.numCars = 0;
  return 0;
}
