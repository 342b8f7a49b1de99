// Car set-up screen: the seven set-up values, the five gear ratios and the
// five handling meters of the player's set-up and of the track's default,
// written to the database at once and put back on the car.
#include <cmath>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/input.h"
#include "game/race/pitmanager.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgracesetup.h"

namespace {
// Bounds the player index from the input manager, which goes on to index PitManagerPlayerInfo.
constexpr s32 kPlayers = 4;
constexpr char kSqlRaceSeriesTrack[] =
    "select 'FNIG'.'SRES' into \x82 and 'KCRT'.'DHPT' into \x82 from 'FNIG' inner join 'KCRT' on "
    "'KCRT'.'DIRT' = 'FNIG'.'DIRT'";
constexpr char kSqlRaceTrack[] = "select 'DIRT' into \x82 from 'FNIG'";
constexpr char kSqlTrackKind[] = "select 'PSMC' into \x82 and 'PYTT' into \x82 from 'KCRT' where 'DIRT' = \x82";

// A reply is optional in this screen: without an out message the value is dropped and the rest of
// the work still happens.
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddFloat(FenraMessage* out, f32 v) {
  if (out) out->AddFloat(v);
}

// The player bound to the interface; always player 0 in a career. -1 when
// no player holds the interface's channel.
s32 SetupPlayer() {
  if (flowManager.IsGroupStarted(FG_CAREER)) return 0;
  const s32 player = InputMgrGetPlayerID(s32(VuiGetExclusiveChannel()));
  return player >= 0 && player < kPlayers ? player : -1;
}

struct RaceT {
  s8 series;
  u8 track;
};
// Key of the set-up rows, in the narrow types the car calls take. Both parts stay 0 when the query
// fails.
RaceT Race() {
  s32 series = 0, track = 0;
  QDbCompilePerformOp(nullptr, kSqlRaceSeriesTrack, &series, &track);
  return {s8(series), u8(track)};
}

// The player's set-up, or the track's default without a player.
DefaultCarSetupT ReadSetup(s32 player, bool defaults) {
  const RaceT race = Race();
  DefaultCarSetupT setup{};
  // A missing player falls back to the track's default, so a read always has something to ask for;
  // the writers return early in that case.
  if (defaults || player < 0)
    CarGetSetupFromDB(&setup, race.series, race.track, 1, 0, 0);
  else
    CarGetSetupFromDB(&setup, race.series, race.track, 0, 0, player);
  return setup;
}

// Stores the set-up first and then has the car set up again, so that the car picks up what was
// just stored. The player must not be negative.
void WriteSetup(const DefaultCarSetupT& setup, s32 player) {
  const RaceT race = Race();
  CarSetSetupIntoDB(&setup, race.series, race.track, player);
  CarReSetupCar(s8(player));
}

// The field order is the one Set reads back, from tire pressure in field 0 to the gear set in
// field 6; change both together. The pressure is cut to a whole number, so 32.7 is answered as 32.
void AddSetup(FenraMessage* out, const DefaultCarSetupT& s) {
  AddInt(out, int(std::trunc(s.fTirePressure)));
  AddFloat(out, s.fFrontAero);
  AddFloat(out, f32(s.iRearAero));
  AddFloat(out, f32(s.iFrontSpringPct));
  AddFloat(out, f32(s.iRearSpringPct));
  AddFloat(out, s.fWedgeTurns);
  AddInt(out, s.iGearSet);
}

void AddMeters(FenraMessage* out, const DefaultCarSetupT& s) {
  f32 m[5];
  MsgCarSetupMeters(s, m);
  for (f32 v : m) AddFloat(out, v);
}

// A value field: a float as it is, an int as that number, anything else 0.
f32 Number(const FenraMessage& in, u32 i) {
  switch (in.GetFieldType(i)) {
    case FENRA_FIELD_FLOAT: return in.m_aFields[i].fValue;
    case FENRA_FIELD_INT: return f32(in.m_aFields[i].iValue);
    default: return 0.0f;
  }
}
// The whole part toward zero, saturating (a value field may hold anything).
s32 Whole(f32 v) {
  // Only NaN differs from itself. It has to go first, because it would pass both comparisons below
  // and its conversion to an integer is undefined.
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2^31, and 0x7FFFFF80 is that same number, so whatever
  // reaches the plain conversion fits in an s32.
  if (v >= 2147483520.0f) return 0x7FFFFF80;
  if (v <= -2147483520.0f) return -0x7FFFFF80;
  return s32(v);
}

// Starts from the stored set-up because the message carries no gear ratios; writing a fresh one
// would wipe them.
void Set(const FenraMessage& in, s32 player) {
  if (player < 0) return;
  DefaultCarSetupT s = ReadSetup(player, false);
  s.fFrontAero = Number(in, 1);
  s.iRearAero = Whole(Number(in, 2));
  s.iFrontSpringPct = Whole(Number(in, 3));
  s.iRearSpringPct = Whole(Number(in, 4));
  s.fWedgeTurns = Number(in, 5);
  s.fTirePressure = Number(in, 0);
  s.iGearSet = in.GetIntField(6);
  WriteSetup(s, player);
  // The pit manager keeps its own copy of wedge and pressure, which has to follow the new set-up.
  PitManagerPlayerInfo[player].defaults.fWedge = s.fWedgeTurns;
  PitManagerPlayerInfo[player].defaults.uTirePressure = u32(Whole(s.fTirePressure));
}

// The ratios arrive as hundredths, 245 for 2.45. Gear set -1 marks them as the player's own
// instead of one of the fixed sets.
void SetGears(const FenraMessage& in, s32 player) {
  if (player < 0) return;
  DefaultCarSetupT s = ReadSetup(player, false);
  for (u32 i = 0; i < 5; ++i) s.afGearRatios[i] = f32(in.GetIntField(i)) * 0.01f;
  s.iGearSet = -1;
  WriteSetup(s, player);
}
}  // namespace

// Each ratio is scaled so that its low end gives 1 and its high end 0, for example 0.8 to 1.6 for
// g[3], which carries 0.7 of the weight. g[4] then scales the sum by 1 at 2.5 down to 0.5 at 6.5.
// With every ratio at mid-range the sum is 0.5 and the factor 0.75, giving 0.375. Ratios outside
// the ranges are caught by the clamp to 0 to 1.
f32 MsgCarSetupGearing(const f32 g[5]) {
  const f32 s = 0.1f * (1.0f - (g[1] - 1.1f) * 0.7692307f) + 0.05f * (1.0f - (g[0] - 1.3f) * 0.43478262f) +
                0.15f * (1.0f - (g[2] - 1.0f)) + 0.7f * (1.0f - (g[3] - 0.8f) * 1.25f);
  f32 h = s * (0.5f + 0.5f * (1.0f - (g[4] - 2.5f) * 0.25f));
  if (h < 0.0f) h = 0.0f;
  if (h > 1.0f) h = 1.0f;
  return h;
}

// Brings each value to 0 to 1 over its range (rear aero 45 to 75, front aero 73 to 76, pressure 15
// to 35, wedge -4 to 4, springs in percent) and takes weighted means. Each divisor is the sum of
// its weights, 4 + 1 + 1 + 1 = 7 for the first. With h at 0.375 and the rest at one half, meter 0
// is 3 / 7, about 0.43. Only h is clamped, so values outside their range can push a meter past 0
// or 1.
void MsgCarSetupMeters(const DefaultCarSetupT& setup, f32 meters[5]) {
  const f32 h = MsgCarSetupGearing(setup.afGearRatios);
  const f32 s = f32(setup.iRearAero - 45) * 0.033333335f;
  const f32 b = (setup.fFrontAero - 73.0f) * 0.33333334f;
  const f32 p = (setup.fTirePressure - 15.0f) * 0.05f;
  const f32 w = (setup.fWedgeTurns + 4.0f) * 0.125f;
  const f32 d = f32(setup.iFrontSpringPct) * 0.01f;
  const f32 e = f32(setup.iRearSpringPct) * 0.01f;
  meters[0] = (4.0f * h + (1.0f - s) + (1.0f - b) + p) * 0.14285715f;
  meters[1] = (3.0f * (1.0f - h) + (1.0f - p)) / 4.0f;
  meters[2] = ((1.0f - p) + 2.0f * s + 2.0f * b + (1.0f - w) + (1.0f - d) + (1.0f - e)) / 8.0f;
  meters[3] = ((1.0f - d) + (1.0f - e) + (1.0f - p)) * 0.33333334f;
  meters[4] = (2.0f * (1.0f - b) + 2.0f * s + d + (1.0f - e) + w) * 0.14285715f;
}

u8 MsgCarSetup(u32 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: {
      // The -1 start values match none of the tests below, so a failed query answers 0 for its
      // flags.
      s32 track = -1, modified = -1, type = -1;
      QDbCompilePerformOp(nullptr, kSqlRaceTrack, &track);
      QDbCompilePerformOp(nullptr, kSqlTrackKind, &modified, &type, track);
      AddInt(out, modified == 0 ? 1 : 0);
      AddInt(out, GameGetActiveSeries() == 3 ? 1 : 0);
      AddInt(out, type == 2 ? 1 : 0);
      return 1;
    }
    case 1: return 1;
    // The player number has no effect when the defaults are asked for.
    case 2: AddSetup(out, ReadSetup(0, true)); return 1;
    case 3: AddSetup(out, ReadSetup(SetupPlayer(), false)); return 1;
    case 4: {
      const s32 player = SetupPlayer();
      const s8 gearSet = s8(in.GetIntField(1));
      DefaultCarSetupT s{};
      // Without a player there are no custom ratios to read.
      if (player >= 0 || gearSet != -1) {
        const RaceT race = Race();
        // A fixed gear set can be read without a player; player 0 then only fills the argument.
        CarGetSetupGearRatios(&s, race.series, race.track, gearSet, 0, player < 0 ? 0 : player);
      }
      // Rounds to the nearest hundredth, the unit SetGears takes, so 2.4499 is answered as 245 and
      // not 244.
      for (f32 r : s.afGearRatios) AddInt(out, int(std::floor(r * 100.0f + 0.5f)));
      return 1;
    }
    // Without a player nothing is written, yet the message still counts as handled.
    case 5: Set(in, SetupPlayer()); return 1;
    case 6: AddMeters(out, ReadSetup(SetupPlayer(), false)); return 1;
    case 7: AddMeters(out, ReadSetup(0, true)); return 1;
    case 8: SetGears(in, SetupPlayer()); return 1;
    default: return 0;
  }
}
