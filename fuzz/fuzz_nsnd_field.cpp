// Fuzzes the field around the listener: random fields of up to 43 cars
// (visibility, NaN engine speeds, skid factors, surfaces, blown tires,
// remote humans, draft, speed) and camera changes, with the AI engines and
// the pack, tires, wind and pass-by whooshes running. Never more than eight
// AI voices, one pack or four AI skid voices; every member in its range.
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
#include "game/audio/nsndfield.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "game/camera/cammain.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/render/carobj.h"
#include "game/race/racemanager.h"
#include "game/race/racestate_local.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "nsnd_fuzz_setup.h"

namespace {

using nsnd_fuzz::Up;

// Backing store for one field of cars. g_out and g_surface hold answers that the sound code
// fetches through the callbacks below, so changing an entry takes effect at its next query.
Car_t g_cars[NSND_MAX_CARS];
PhysObj_t g_bodies[NSND_MAX_CARS];
CarPhysics_t g_phys[NSND_MAX_CARS];
CarTire_t g_tires[NSND_MAX_CARS][4];
CarDamage_t g_damage[NSND_MAX_CARS];
CamMain_t g_cams[4];
u8 g_out[NSND_MAX_CARS];
u32 g_surface[NSND_MAX_CARS];
// A negative type means that the player has no camera, which lets the frame loop remove one just
// by writing -1.
CamMain_t* Camera(s32 player) { return player >= 0 && player < 4 && g_cams[player].type >= 0 ? &g_cams[player] : nullptr; }
// An index outside the array counts as out of the race.
u8 OutOfRace(s32 car) { return car >= 0 && car < NSND_MAX_CARS ? g_out[car] : 1; }
// Has no bounds check: it relies on a non-null car whose iCarIndex was set by the setup loop.
u32 Surface(const Car_t* car) { return g_surface[car->iCarIndex]; }

void Fail(const char* what, double a, double b) {
  std::fprintf(stderr, "fuzz_nsnd_field: %s (%g, %g)\n", what, a, b);
  std::abort();
}

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  u8 Byte() { return at < size ? data[at++] : 0; }
  // Four kinds in sixteen are extreme. Otherwise a signed byte and a fraction byte are joined: 3
  // and 64 with scale 40 give 3.25 * 40 = 130. Reading past the end gives kind 0, hence NaN.
  f32 Value(f32 scale) {
    const u8 kind = Byte();
    switch (kind % 16) {
      case 0: return NAN;
      case 1: return INFINITY;
      case 2: return -1e30f;
      case 3: return 3e38f;
      default: return (f32(s8(Byte())) + f32(Byte()) / 256.0f) * scale;
    }
  }
};

// A null block means that no voice is held, so there is nothing to compare and it passes.
void CheckBlock(const NSndVoiceBlock_t* b, u32 cls) {
  if (!b) return;
  const NSndClassRow& row = kNSndClasses[cls];
  for (u32 i = 0; i < NSndMemberCount(row); ++i)
    if (b->members[i] < row.members[i].lo || b->members[i] > row.members[i].hi)
      Fail(row.members[i].name, b->members[i], row.members[i].hi);
}

void Check() {
  const NSndAIEngine_t& m = _nsndAIEngine;
  if (m.numCarVoices < 0 || m.numCarVoices > 8) Fail("AI voice count", m.numCarVoices, 8);
  if (m.numPackCars < 0 || m.numPackCars > 5) Fail("pack count", m.numPackCars, 5);
  // Voices are recounted from the entries, so a counter that has drifted from the pointers cannot
  // hide an excess.
  s32 voices = 0;
  for (const NSndAIEngineEntry_t& e : m.cars) {
    voices += e.voice != nullptr;
    CheckBlock(e.voice, NSND_CLASS_ENGINE_AICAR);
    // Eight multipliers, so 7 is the last valid index.
    if (e.multiplierIndex >= 8) Fail("multiplier index", e.multiplierIndex, 7);
    if (e.passByCountdown > 10) Fail("pass-by countdown", e.passByCountdown, 10);
  }
  if (voices > 8) Fail("AI voices", voices, 8);
  CheckBlock(m.packVoice, NSND_CLASS_PACK);
  // The skid limit is checked from three sides: the reported number, the pool's own count and,
  // below, the tire entries that really hold a voice.
  if (NSndTiresAISkidVoices() < 0 || NSndTiresAISkidVoices() > 4) Fail("AI skid voices", NSndTiresAISkidVoices(), 4);
  if (_NSndSkidHandles.count < 0 || _NSndSkidHandles.count > 4) Fail("skid pool", _NSndSkidHandles.count, 4);
  s32 aiSkids = 0;
  for (const SndTiresT& t : _Tires) {
    // An entry without a car is unused, and its car is read further down, so it has to be skipped
    // first.
    if (!t.car) continue;
    CheckBlock(t.terrainVoice, NSND_CLASS_TERRAIN);
    // Remote humans have a player index and so take the other branch: their skid voice does not
    // count towards the AI limit and is checked by the stereo or mono class.
    if (t.car->cPlayerIndex == -1) {
      aiSkids += t.skidVoice != nullptr;
      CheckBlock(t.skidVoice, NSND_CLASS_SKID_AI);
    } else {
      CheckBlock(t.skidVoice, t.stereo ? NSND_CLASS_SKID_STEREO : NSND_CLASS_SKID_MONO);
    }
  }
  if (aiSkids > 4) Fail("AI cars with a skid voice", aiSkids, 4);
  CheckBlock(_nsndWind.voice, NSND_CLASS_WIND);
  if (_NSndFD_Info.activeCount > 4) Fail("whooshes", _NSndFD_Info.activeCount, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool up = Up();
  if (!up) return 0;
  Reader in{data, size};
  const s32 n = 1 + in.Byte() % 43;
  // The second modulo keeps the local players within the field: with n = 2, byte 3 gives 3 % 2 =
  // 1, so two local cars and never more than n.
  const s32 local = 1 + in.Byte() % 4 % (n < 4 ? n : 4);
  std::memset(g_cars, 0, sizeof g_cars);
  std::memset(g_tires, 0, sizeof g_tires);
  std::memset(g_damage, 0, sizeof g_damage);
  // Also prepares the slots beyond n, since a query or a loop over the array may reach them.
  for (s32 i = 0; i < NSND_MAX_CARS; ++i) {
    g_cars[i].pPhysObj = &g_bodies[i];
    g_cars[i].pPhysics = &g_phys[i];
    g_cars[i].pTires = g_tires[i];
    g_cars[i].pDamage = &g_damage[i];
    g_cars[i].iCarIndex = i;
    g_cars[i].cPlayerIndex = i < local ? s8(i) : -1;
    // Cars start in the race and on surface 3; this also wipes what the previous input wrote.
    g_out[i] = 0;
    g_surface[i] = 3;
  }
  // Some remote humans among the others.
  const u8 remote = in.Byte();
  // Bits 0 and 1 each turn one car after the local ones into a remote human, with player indexes
  // continuing from there: with two local players, cars 2 and 3 can become players 2 and 3. The
  // bound on n stops this in small fields.
  for (s32 i = local; i < n && i < local + 2; ++i)
    if (remote & (1 << (i - local))) {
      g_cars[i].cPlayerIndex = s8(local + (i - local));
      g_cars[i].iRemote = 1;
    }
  cars = g_cars;
  for (s32 p = 0; p < 4; ++p) gPlayerCars[p] = p < local ? &g_cars[p] : nullptr;
  _gmData.numCars = s8(n);
  _gmData.numRacers = s8(n);
  _gmData.numPlayersLocal = s8(local);
  // Either no AI cars are reported or everyone who is not local, remote humans included.
  _gmData.numAI = s8(in.Byte() % 2 ? n - local : 0);
  _rsRaceState.raceType = s32(in.Byte() % 8);
  // Clearing leaves type 0, which is not negative, so all four players have a camera during the
  // init calls, until the first frame picks types.
  for (s32 p = 0; p < 4; ++p) {
    std::memset(&g_cams[p], 0, sizeof g_cams[p]);
    g_cams[p].cam.CamHeader.Fovy = 45.0f;
  }
  // The three callbacks are installed before the init calls, so a lookup made there already sees
  // this field.
  NSndGameSetCameraSource(Camera);
  NSndAISetOutOfRaceQuery(OutOfRace);
  NSndTiresSetSurfaceQuery(Surface);
  NSndGameInit();
  NSndAIEngineInit();
  NSndTiresInit();
  NSndWindInit();
  NSndFDInit();
  // Written after NSndFDInit so that the input's choice is the one that stands when the frames
  // begin.
  _NSndFD_Info.ready = in.Byte() & 1;
  NSndGameResumeEngines();
  for (int frame = 0; frame < 24 && in.at < in.size; ++frame) {
    for (s32 i = 0; i < n; ++i) {
      const u8 what = in.Byte();
      if (what & 1) continue;  // some cars stay as they were
      g_bodies[i].vPosition = Vec4_t{in.Value(40.0f), in.Value(40.0f), in.Value(4.0f), 0.0f};
      g_bodies[i].vVelocity = Vec4_t{in.Value(1.0f), in.Value(1.0f), 0.0f, 0.0f};
      g_phys[i].fRpm = in.Value(100.0f);
      g_phys[i].fSpeed = in.Value(2.0f);
      g_phys[i].fDraftStrength = in.Value(0.01f);
      // The flags share one byte: bit 1 shows the car, bits 2 and 3 must both be set to take it
      // out of the race, and bit 4 lets tire flags through. So 14 gives a visible car that is out
      // of the race with its tire flags cleared.
      g_cars[i].render.uFlags = what & 2 ? u32(CAROBJ_VISIBLE) : 0u;
      g_out[i] = (what & 12) == 12;
      g_surface[i] = in.Byte() % 17;
      g_damage[i].uTireFlags = u8(in.Byte() & (what & 16 ? 0x0F : 0));
      for (s32 t = 0; t < 4; ++t) {
        g_tires[i][t].fSkidIntensity = in.Value(0.1f);
        g_tires[i][t].uSurface = in.Byte() % 17;
        g_tires[i][t].fWheelSpeed = in.Value(1.0f);
        // The tires sit exactly on the body, so a NaN or huge position reaches the tire code too.
        g_tires[i][t].vPosition = g_bodies[i].vPosition;
      }
    }
    for (s32 p = 0; p < 4; ++p) {
      const u8 cam = in.Byte();
      g_cams[p].type = s32(cam % 27) - 1;  // -1: no camera
      g_cams[p].cam.CamHeader.ObjHdr.Pos = Vec3_t{in.Value(40.0f), in.Value(40.0f), in.Value(2.0f)};
      g_cams[p].focusType = cam & 0x80 ? u32(CAMFOCUS_CAR) : 0u;
      // The target is set whether or not the focus is on a car, and the modulo keeps it among the
      // cars in play.
      g_cams[p].pFollowTarget = &g_cars[cam % n];
    }
    // Each divisor is tested by itself, so one byte can fire several events: 35 fires the first
    // two, and 0, also read past the end, fires all of them.
    const u8 event = in.Byte();
    if (event % 5 == 0) NSndGameCameraChanged(s32(event % 11) - 1);
    if (event % 7 == 0) NSndAIEngineCameraChanged();
    // The tire number runs from -8 to 247, so most values lie outside a car's four tires.
    if (event % 11 == 0) NSndTiresBlownTire(&g_cars[event % n], s32(in.Byte()) - 8);
    if (event % 13 == 0) NSndTiresPurge(&g_cars[event % n]);
    if (event % 17 == 0) NSndAIEnginePurgeAllInstances();
    if (event % 19 == 0) NSndWindPurge();
    if (event % 23 == 0) NSndFDCameraChanged();
    if (event % 29 == 0) NSndAIEngineMute(event & 1);
    if (event % 31 == 0) NSndWindMute(event & 1);
    // Adds 0 to 2 ticks, so an update can also happen with no time passed.
    _RM_uActualTicks += in.Byte() % 3;
    NSndGameUpdate(1.0f);
    Check();
  }
  // Shuts down in the reverse order of the init calls, the game sound last.
  NSndFDShutdown();
  NSndWindShutdown();
  NSndTiresShutdown();
  NSndAIEngineShutdown();
  NSndGameShutdown();
  // A voice still counted here was not released by its owner's shutdown.
  if (NSndVoiceCount() != 0) Fail("voices left", NSndVoiceCount(), 0);
  // Removes the callbacks and the car pointers together, so that none of them outlasts the field
  // it describes.
  NSndGameSetCameraSource(nullptr);
  NSndAISetOutOfRaceQuery(nullptr);
  NSndTiresSetSurfaceQuery(nullptr);
  cars = nullptr;
  for (Car_t*& c : gPlayerCars) c = nullptr;
  _gmData.numCars = 0;
  return 0;
}
