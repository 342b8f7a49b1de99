// Fuzzes race speech: the input is a sequence of entry-point calls with
// cars, race situations, standings rows (missing ones, negative wins), pit
// options and phrase requests of any event id. Nothing may read outside its
// tables, and a gate row's last-play time moves only on a pass: to now, from
// a time at least the row's interval before.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/speech/spch.h"
#include "game/audio/nsndgame.h"
#include "game/audio/voice.h"
#include "game/flow/gamemanager.h"
#include "game/race/pitmanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "nsnd_fuzz_setup.h"

namespace {

constexpr s32 kCars = 44;
Car_t g_cars[kCars];
CarInfo_t g_info[kCars];
CarSetup_t g_setup[kCars];
CarDamage_t g_damage[kCars];
CarPlayerInfo_t g_player[kCars];
CarTire_t g_tires[kCars * 4];
// Returned to the game by the query installed in the one-time setup; Shape picks 0..39.
int g_stage = 0;

// SSRD starts empty and is filled by Standings. The one FNIG row carries RAEY 2005, the same year
// Standings writes, so the two tables agree on it.
const char* const kStandings = R"DB(
table SSRD 64
col DIRD int 32
col RAEY int 32
col SRES int 32
col KNRC int 32
col KRCP int 32
col TNPC int 32
col NIWN int 32
table FNIG 1
col RAEY int 32
col SRES int 32
row 2005 0
)DB";

void Fail(const char* what, s32 a) {
  std::fprintf(stderr, "fuzz_nspeech: %s (%d)\n", what, int(a));
  std::abort();
}

// Hands out the input in sequence and yields zeros once it has run out, so a call begun near the
// end still gets all its arguments. The main loop compares i with the size to know when to stop.
struct Reader {
  const uint8_t* d;
  size_t n, i = 0;
  u8 U8() { return i < n ? d[i++] : 0; }
  s32 S32() { return s32(u32(U8()) | u32(U8()) << 8 | u32(U8()) << 16 | u32(U8()) << 24); }
  // A first byte below 200 gives hundredths, 0.00 to 1.99 (150 gives 1.5). A byte of 200 or more
  // takes four further bytes as raw float bits, which lets in NaN, infinities and huge values.
  f32 F32() {
    const u8 k = U8();
    if (k < 200) return f32(k) / 100.0f;
    const s32 bits = S32();
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // A byte of 44 or more gives null, so entry points also meet a missing car.
  Car_t* Car() {
    const u8 k = U8();
    return k < kCars ? &g_cars[k] : nullptr;
  }
};

// Rewires the car pointers and player indices on every call, then applies a few random changes.
// Damage, setup, tyre and race monitor values are not reset: they stay from earlier calls, and
// earlier inputs, until a change overwrites them.
void Shape(Reader& r) {
  for (s32 i = 0; i < kCars; ++i) {
    Car_t& c = g_cars[i];
    c.iCarIndex = i;
    c.pInfo = &g_info[i];
    c.pSetup = &g_setup[i];
    c.pDamage = &g_damage[i];
    c.pPlayerInfo = &g_player[i];
    c.pTires = &g_tires[4 * i];
    c.cPlayerIndex = i < 4 ? s8(i) : CAR_PLAYER_AI;
  }
  // Emptied first because the loop further down fills only the slots whose car still holds its own
  // index.
  for (Car_t*& p : gPlayerCars) p = nullptr;
  const s32 changes = r.U8() % 8;
  // The same car can come up twice, in which case the later change wins. A pick without a car
  // costs only its one byte.
  for (s32 k = 0; k < changes; ++k) {
    Car_t* c = r.Car();
    if (!c) continue;
    const s32 i = c->iCarIndex;
    // Any signed byte: one of the first four cars can lose its player slot, and another car can
    // claim a player index without appearing in gPlayerCars.
    c->cPlayerIndex = s8(r.U8());
    c->sNumberSpeechId = s16(r.S32());
    c->sNameSpeechId = s16(r.S32());
    // Gives -10..245, so negative ids occur too.
    c->sSponsorSpeechId = s16(r.U8()) - 10;
    c->pSetup->uCarModel = r.U8();
    // C++17 evaluates the right side of an assignment first, so the damage value is read from the
    // input before the tyre index. The surface line below works the same way.
    g_damage[i].afTire[r.U8() & 3] = r.F32();
    g_damage[i].fEngine = r.F32();
    g_damage[i].fFuelUsed = r.F32();
    g_tires[4 * i + (r.U8() & 3)].uSurface = r.U8();
    RMOSetLapNum(i, s16(r.S32()));
    // The remainder keeps its sign, so positions run from -63 to 63.
    RMOSetRacePosition(i, r.S32() % 64);
    RMOSetCarState(i, r.U8() % 16);
    RMOSetCarAILap(i, r.F32() * 100.0f);
    RMOSetCarTrackSpeed(i, r.F32() * 100.0f);
    RMOForceRaceFinishTime(i, r.F32() * 10.0f);
  }
  for (s32 p = 0; p < 4; ++p)
    if (g_cars[p].cPlayerIndex == p) gPlayerCars[p] = &g_cars[p];
  CarLeader = r.Car();
  _gmData.numPlayersLocal = s8(r.U8() % 5);
  _gmData.numRacers = r.U8();
  _gmData.numSelectedCars = r.U8();
  // Even lap counts from -20 to 490, so zero and negative race lengths are covered.
  _gmData.numLaps = s32(r.U8()) * 2 - 20;
  _gmData.series = r.U8() % 6;
  _gmData.allStarType = r.U8() % 8;
  _gmData.allStarRaceType = s32(r.U8() % 6) - 1;
  GameSetGameMode(r.U8() % 9);
  // Shifted by one to include -1 as well as 0..8; the flag below likewise covers -1..4.
  _rsRaceState.raceType = s32(r.U8() % 10) - 1;
  _rsRaceState.flag = s32(r.U8() % 6) - 1;
  g_stage = r.U8() % 40;
  // Moves the clock on by 0 to 254235 ms. Without these jumps the gate intervals would seldom
  // elapse between calls.
  gameData.uTime += u32(r.U8()) * 997;
}

// Writes zero to five rows. Drivers may repeat, and the local player's driver may have no row at
// all.
void Standings(Reader& r) {
  const s32 rows = r.U8() % 6;
  QDbCompilePerformOp(nullptr, "\x95 \x96 'SSRD'");
  for (s32 k = 0; k < rows; ++k) {
    // About one row in three belongs to the first player's driver, since a random id would rarely
    // match it.
    const s32 driver = r.U8() % 3 == 0 ? PlayerGetDriverId(0) : s32(r.U8());
    // The values follow the order of the columns named in the statement. TNPC gets -4999..4999 and
    // NIWN any 32-bit value, negative ones included.
    QDbCompilePerformOp(nullptr,
                        "\x92 \x97 'SSRD' \x9E 'DIRD' = \x82 \xB8 'RAEY' = \x82 \xB8 'SRES' = \x82 \xB8 'KNRC' = \x82 "
                        "\xB8 'KRCP' = \x82 \xB8 'TNPC' = \x82 \xB8 'NIWN' = \x82",
                        driver, 2005, s32(r.U8() % 3), s32(r.U8() % 14), s32(r.U8() % 14), r.S32() % 5000, r.S32());
  }
}

// Two cars and two words are read before the choice, whether or not the chosen call uses them, so
// each call takes at least 11 bytes. On exhausted input these come out as car 0 and zeros.
void Call(Reader& r) {
  Car_t* a = r.Car();
  Car_t* b = r.Car();
  const s32 x = r.S32(), y = r.S32();
  // 0..56 have their own case; 57 falls to the default, which starts race speech afresh.
  switch (r.U8() % 58) {
    case 0: NSpeechPlayRaceIntro(); break;
    case 1: NSpeechPlayStartingLineup(); break;
    // x is signed, so the row runs from -29 to 29; the other signed remainders here go negative in
    // the same way.
    case 2: NSpeechPlayStartingLineupRow(x % 30, a, b); break;
    case 3: NSpeechPlayPreGreen(); break;
    case 4: NSpeechPlayLightningStart(); break;
    case 5: NSpeechPlayPaceCar(x % 4, y % 6); break;
    case 6: NSpeechPlayFlagEvent(); break;
    // Calls guarded like this one are never given a null car; the unguarded ones are.
    case 7: if (a) NSpeechPlayLapCounts(a); break;
    case 8: if (a) NSpeechPlayLapTime(a, x % 120, y % 100); break;
    case 9: if (a) NSpeechPlayHalfway(a); break;
    case 10: if (a) NSpeechPlayInterval(a); break;
    case 11: if (a) NSpeechPlayBonus(a); break;
    case 12: NSpeechPlayPassing(a, b); break;
    case 13: if (a) NSpeechPlayChangedRacePos(a, x % 50, y % 50); break;
    case 14: NSpeechPlayNeighbor(a, b, u32(x), u32(y)); break;
    case 15: NSpeechPlayRaceWarnings(a); break;
    case 16: NSpeechPlayGainer(a, b, u32(x), u32(y)); break;
    case 17: NSpeechPlayLeaderPitting(); break;
    case 18: NSpeechPlayCautionReordering(a); break;
    case 19: NSpeechPlayCarReturning(a); break;
    case 20: NSpeechPlayTireStatus(a, u32(x), u32(y) % 300); break;
    case 21: NSpeechPlayBlownTire(x % 20, y % 6); break;
    case 22: NSpeechPlayDamageStatus(a, u32(x), u32(y)); break;
    case 23: NSpeechPlayFuelStatus(a, u32(x)); break;
    case 24: NSpeechPlayOutOfRace(a, x % 8, y); break;
    case 25: NSpeechPlayCrashOccurred(a, x % 5); break;
    case 26: NSpeechPlayBreakdown(x, r.F32()); break;
    case 27: NSpeechPlayWallContact(a); break;
    case 28: NSpeechPlayCarContact(a, b, x % 3); break;
    case 29: if (a) NSpeechPlayWrongWay(a); break;
    case 30: NSpeechPlayCamper(a); break;
    case 31: NSpeechPlayBlackFlagWarning(x % 10, y); break;
    case 32: NSpeechPlayTooFastInPits(a); break;
    case 33: NSpeechPlayPitLocation(a); break;
    case 34: NSpeechPlayPitsOpen(a); break;
    case 35: {
      PitManagerOptions_t o{};
      o.fFuel = r.F32();
      o.uLeftTires = r.U8() % 3;
      o.uRightTires = r.U8() % 3;
      o.uRepair = u32(r.S32());
      // For the short float form this gives a wedge of -1.00 to 0.99. The options are passed on
      // only when the next byte is odd, otherwise the call gets null.
      o.fWedge = r.F32() - 1.0f;
      NSpeechPlayPitService(a, r.U8() & 1 ? &o : nullptr);
      break;
    }
    case 36: NSpeechPlayExitPitStall(a, u32(x) % 4); break;
    case 37: NSpeechPlayExitPitRow(a); break;
    case 38: NSpeechPlayAIExitPitRow(a); break;
    case 39: NSpeechPlayPitFumble(x, y); break;
    case 40: NSpeechPlayRaceFinish(a); break;
    case 41: NSpeechPlayQualifyFinish(a); break;
    case 42: NSpeechPlayLightningDisqualify(x % 14); break;
    case 43: NSpeechPlayLightningEvent(x, y, x ^ y); break;
    case 44: NSpeechPlayLightningFinish(a); break;
    case 45: NSpeechPlayRespectChange(u8(x), u8(y)); break;
    case 46: NSpeechPlayRivalAction(a, u32(x) % 4, u32(y) % 4); break;
    case 47: NSpeechPlayPhoneMessage(x); break;
    case 48: NSpeechPlayDravinCommentary(); break;
    case 49: NSpeechPlayDravinSignoff(); break;
    case 50: NSpeechPlayLapTimeCommentary(a); break;
    // Goes straight to the sample callback with a request built by hand: a bank from -3999 to
    // 3999, any offset and any 16-bit event id.
    case 51: {
      SPCHType_SampleRequestData q{};
      q.bankNum = x % 4000;
      q.sampleOffset = u32(y);
      q.eventSpec = SPCH_MakeEventSpec(0, 0, u16(r.S32()));
      _NSpeechSampleRequestCallback(&q);
      break;
    }
    case 52: NSpeechUpdate(); break;
    case 53: NSpeechPause(); break;
    case 54: NSpeechResume(); break;
    case 55: NSpeechStopPlaying(); break;
    case 56: NSpeechSetVoices(u8(x), u8(x >> 8), u8(x >> 16), u8(x >> 24)); break;
    default: NSpeechRaceInit(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Set up once per process; if a step fails, every input returns at once. Cars, clock and tables
  // therefore carry over between inputs, and only race speech is started again for each.
  static const bool up = [] {
    if (!nsnd_fuzz::Up()) return false;
    std::vector<u8> image;
    std::string error;
    if (!dbbuild::BuildImage(kStandings, &image, &error)) return false;
    QDbExtLoadFromMemory(DB_VRDB, image.data(), u32(image.size()), QDB_LOADTYPE_TABLEAPPEND);
    _rsInit = 1;
    RSSetFlowStageQuery([] { return g_stage; });
    cars = g_cars;
    _gmData.numCars = kCars;
    NSndGameInit();
    NSpeechInit();
    return true;
  }();
  if (!up) return 0;
  Reader r{data, size};
  NSpeechRaceInit();
  for (int steps = 0; r.i < size && steps < 48; ++steps) {
    // One op byte in four reshapes the race, and skips the gate check because no entry point was
    // called.
    if (r.U8() % 4 == 0) {
      Shape(r);
      Standings(r);
      continue;
    }
    // Taken after any reshaping, so a difference seen later comes from this one call.
    NSpeechValid_t before[NSPEECH_NUM_EVENTS];
    std::memcpy(before, _speechValid, sizeof before);
    Call(r);
    // Milliseconds to seconds. The check below compares floats exactly, so this must stay the same
    // calculation that produces the stored times.
    const f32 now = f32(gameData.uTime) * 0.001f;
    for (u32 e = 0; e < NSPEECH_NUM_EVENTS; ++e) {
      const NSpeechValid_t& o = before[e];
      const NSpeechValid_t& n = _speechValid[e];
      for (const auto& [was, is] : {std::pair{o.lastPlay, n.lastPlay}, std::pair{o.lastPlaySlot1, n.lastPlaySlot1}}) {
        // NaN never equals itself, so an unchanged NaN needs its own test or it would count as a
        // move.
        if (was == is || (std::isnan(was) && std::isnan(is))) continue;
        // A race start resets every time; otherwise only a pass moves one.
        if (is == 0.0f || (e == 31 && is == now - 25.0f)) continue;
        // With an interval of 10, a move from 90 to 100 passes and one from 95 to 100 aborts.
        if (is != now || now - was < n.interval) Fail("a gate time moved without a pass", s32(e));
      }
    }
  }
  return 0;
}
