// The race HUD's game side: state, layouts and settings, race information,
// warnings, gauge values, the speed-zone medal bar and the HUD's handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/modes/szscenario.h"
#include "game/race/gauges.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "support/db_engine.h"
#include "support/hud_hints.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {

// HUD settings of players 0 and 1 (player 2 has no row): leaderboard,
// mirror, layout, passing indicator, map, camera.
constexpr char kSettings[] = R"(table SIDC 2
col DILP int 8
col RDLS uint 8
col MVRS uint 8
col TSAG uint 8
col NISP uint 8
col PAMG uint 8
col MACS int 8
row 0 1 1 1 1 1 0
row 1 1 0 2 0 0 2
)";

// One player's car with the records the HUD reads.
struct HudCar {
  // The car only points at its parts, and the constructor aims those pointers at the members of
  // the same object. A copy would still point into the original, so a HudCar must stay where it
  // was made.
  Car_t car{};
  CarPhysics_t phys{};
  CarDamage_t damage{};
  CarInfo_t info{};
  CarTire_t tires[4]{};
  CarBodyDamage_t body{};
  HudCar() {
    car.pPhysics = &phys;
    car.pDamage = &damage;
    car.pInfo = &info;
    car.pTires = tires;
    car.pBodyDamage = &body;
    car.iCarIndex = -1;
    // Engine and tires start whole at 1 and no fuel is used, so a test sees just the wear it sets
    // itself.
    damage.fEngine = 1.0f;
    info.setup.fFuelCellSize = 22.0f;
    for (CarTire_t& t : tires) t.fCondition = 1.0f;
  }
};

class Gauges : public ::testing::Test {
 protected:
  // The game data, race state and car slots are globals that outlive a test, so they are set anew
  // here. The HUD is reset but not initialised: tests first choose players, series and race type,
  // then call Init.
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x200000));
    ASSERT_TRUE(TestDbLoadSource(kSettings));
    AbsentResetAll();
    _gmData = GameManagerData_t{};
    _gmData.numPlayers = _gmData.numPlayersLocal = 1;
    _gmData.numLaps = 10;
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    GaugesMgr_Reset();
    SZHudMgr_Reset();
    // Player 0 alone gets a car. car1 stands by for tests that pass it in themselves.
    for (s32 p = 0; p < 4; ++p) gPlayerCars[p] = nullptr;
    gPlayerCars[0] = &car0.car;
  }
  // The slot points into car0, which goes with the fixture, so it is cleared before anything else.
  void TearDown() override {
    for (s32 p = 0; p < 4; ++p) gPlayerCars[p] = nullptr;
    GaugesMgr_Reset();
    in.Clear();
    out.Clear();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // Runs the HUD's init and leaves its answer in out. It reads _gmData and the race type, so a
  // test sets those beforehand.
  void Init() {
    in.Clear();
    out.Clear();
    GaugesMgr_Init(in, &out);
  }
  // Runs a message operation for a player; the answer as text, fields
  // separated by '|'.
  std::string Ask(void (*op)(const FenraMessage&, FenraMessage*), s32 player) {
    in.Clear();
    out.Clear();
    in.AddInt(player);
    op(in, &out);
    std::string s;
    for (u32 i = 0; i < out.GetNumFields(); ++i) {
      if (i) s += "|";
      switch (out.GetFieldType(i)) {
        case FENRA_FIELD_INT: s += std::to_string(out.GetIntField(i)); break;
        case FENRA_FIELD_BOOL: s += std::to_string(int(out.GetBoolField(i))); break;
        // Floats are written with four decimals, so 0.75 reads "0.7500" in the expected texts.
        case FENRA_FIELD_FLOAT: {
          char f[32];
          std::snprintf(f, sizeof f, "%.4f", double(out.GetFloatField(i)));
          s += f;
          break;
        }
        default: s += out.GetText(i);
      }
    }
    return s;
  }
  // Reads one column of a player's row back from the database. The result stays -1 if nothing is
  // written, a value that kSettings does not hold.
  static s32 Setting(const char* column, s32 player) {
    char sql[80];
    std::snprintf(sql, sizeof sql, "select '%s' into \x82 from 'SIDC' where 'DILP' = \x82", column);
    s32 v = -1;
    QDbCompilePerformOp(nullptr, sql, &v, player);
    return v;
  }
  HudCar car0, car1;
  FenraMessage in, out;
};

// ---- state, layouts, settings -----------------------------------------------------------

TEST_F(Gauges, InitReadsTheSettingsAndAnswersThePlayersAndTheMedalBar) {
  _gmData.numPlayersLocal = 2;
  _gmData.series = 2;
  // players, widescreen, online, series, medal bar
  Init();
  // Field 1, the widescreen flag, is left unchecked.
  ASSERT_EQ(out.GetNumFields(), 5u);
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(out.GetIntField(2), 0);
  EXPECT_EQ(out.GetIntField(3), 2);
  EXPECT_EQ(out.GetIntField(4), 0);
  const GaugesPlayerState_t* p0 = GaugesMgr_GetPlayerState(0);
  const GaugesPlayerState_t* p1 = GaugesMgr_GetPlayerState(1);
  EXPECT_EQ(p0->visible, 1);
  // These values come from the row of player 0 in kSettings, which holds 1 in all of these
  // columns. The layout of player 1 is the 2 of the second row.
  EXPECT_EQ(p0->leaderboard, 1);  // a race
  EXPECT_EQ(p0->mirror, 1);
  EXPECT_EQ(p0->passingIndicator, 1);
  EXPECT_EQ(p0->mapMode, 1u);
  EXPECT_EQ(p1->displayLayout, 2u);
  EXPECT_EQ(p0->bestLap, 9999.0f);
  EXPECT_EQ(p0->prevLap, 9999.0f);
  EXPECT_EQ(GaugesMgr_IsEnabled(), 0) << "init keeps the enabled flag";
}

TEST_F(Gauges, APlayerWithoutASettingsRowGetsZeros) {
  _gmData.numPlayersLocal = 3;
  GaugesPlayerState_t* p2 = GaugesMgr_EditPlayerState(2);
  // Fills the state with junk first, so that the zeros below must come from the load and not from
  // the reset.
  std::memset(p2, 0x5A, sizeof *p2);
  GaugesMgr_LoadSettings(2);
  EXPECT_EQ(p2->leaderboard, 0);
  EXPECT_EQ(p2->mirror, 0);
  EXPECT_EQ(p2->displayLayout, 0u);
  EXPECT_EQ(p2->passingIndicator, 0);
  EXPECT_EQ(p2->mapMode, 0u);
}

TEST_F(Gauges, TheLeaderboardIsOnlyForRacesAndLightning) {
  const struct {
    s32 type;
    u8 leaderboard;
  } cases[] = {{RS_RACETYPE_RACE, 1}, {RS_RACETYPE_LIGHTNING, 1}, {RS_RACETYPE_QUALIFY, 0},
               {RS_RACETYPE_PRACTICE, 0}, {RS_RACETYPE_SPECIAL, 0}};
  for (const auto& c : cases) {
    // The player's row says leaderboard 1, so a 0 in the state comes from the race type. The type
    // is set before Init because Init applies the rule.
    _rsRaceState.raceType = c.type;
    Init();
    EXPECT_EQ(GaugesMgr_GetPlayerState(0)->leaderboard, c.leaderboard) << c.type;
  }
}

TEST_F(Gauges, SeriesFourNeverShowsTheDamageMap) {
  _gmData.series = 4;
  Init();
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->mapMode, 0u) << "map mode 1 from the database becomes 0";
  GaugesMgr_SetEnable(1);
  GaugesMgr_EditPlayerState(0)->displayLayout = 2;
  HudHintsClear();
  // The map modes run 0, 1, 2 and series 4 leaves out 1: from 0 the cycle goes to 2, back to 0 and
  // to 2 again.
  for (u32 expect : {2u, 0u, 2u}) {
    GaugesMgr_ToggleMap(0, -1);
    EXPECT_EQ(GaugesMgr_GetPlayerState(0)->mapMode, expect);
  }
  for (const std::string& d : HudHints("DamageMap")) EXPECT_EQ(d, "0 0");
  EXPECT_EQ(Setting("PAMG", 0), 2) << "the cycle writes the mode back";
}

TEST_F(Gauges, ThreePlayersNeverShowTheTrackMap) {
  _gmData.numPlayersLocal = 3;
  Init();
  GaugesMgr_SetEnable(1);
  GaugesMgr_EditPlayerState(0)->displayLayout = 1;
  // Puts the player on mode 0, which three players may not have, to show that the cycle leaves it
  // at the first step and does not come back.
  GaugesMgr_EditPlayerState(0)->mapMode = 0;
  HudHintsClear();
  // With 0 left out the cycle swaps between 1 and 2. The damage map hint is on for mode 1 and off
  // for mode 2, giving 1, 0, 1 below.
  for (u32 expect : {1u, 2u, 1u}) {
    GaugesMgr_ToggleMap(0, -1);
    EXPECT_EQ(GaugesMgr_GetPlayerState(0)->mapMode, expect);
  }
  EXPECT_EQ(HudHints("DamageMap"), (std::vector<std::string>{"0 1", "0 0", "0 1"}));
  for (const std::string& i : HudHints("RealTimeInterval")) EXPECT_EQ(i, "0 0");
}

TEST_F(Gauges, VisibilityPicksTheLayoutForOnePlayerAndTheCockpit) {
  Init();
  GaugesMgr_SetEnable(1);
  GaugesPlayerState_t* p = GaugesMgr_EditPlayerState(0);
  // Layout 1 of the only player outside the cockpit becomes 2 ...
  p->displayLayout = 1;
  p->cockpit = 0;
  HudHintsClear();
  GaugesMgr_SetVisibility(0, 1);
  EXPECT_EQ(p->displayLayout, 2u);
  EXPECT_EQ(HudHints("SwitchCam"), std::vector<std::string>{"0 2"});
  // ... and 2 in the cockpit becomes 1; with two players 1 stays 1.
  p->cockpit = 1;
  GaugesMgr_SetVisibility(0, 1);
  EXPECT_EQ(p->displayLayout, 1u);
  // The change from layout 1 to 2 outside the cockpit applies to a single local player, so with
  // two players the layout stays.
  _gmData.numPlayersLocal = 2;
  p->cockpit = 0;
  GaugesMgr_SetVisibility(0, 1);
  EXPECT_EQ(p->displayLayout, 1u);
  // Layout 0 stays 0 and hides the gauges.
  p->displayLayout = 0;
  HudHintsClear();
  GaugesMgr_SetVisibility(0, 1);
  EXPECT_EQ(p->displayLayout, 0u);
  EXPECT_EQ(HudHints("GaugesVisibility"), std::vector<std::string>{"0 0 1"});
}

TEST_F(Gauges, TheDisplayButtonCyclesLayoutsAndStoresThem) {
  Init();
  GaugesMgr_SetEnable(1);
  GaugesPlayerState_t* p = GaugesMgr_EditPlayerState(0);
  // Outside the cockpit a single player has two layouts, 2 and 0; layout 1 takes the place of 2 in
  // the cockpit. Each press also writes the new layout to the player's row.
  p->displayLayout = 2;
  GaugesMgr_ToggleDisplay(0);
  EXPECT_EQ(p->displayLayout, 0u);
  EXPECT_EQ(Setting("TSAG", 0), 0);
  GaugesMgr_ToggleDisplay(0);
  EXPECT_EQ(p->displayLayout, 2u);
  p->cockpit = 1;  // in the cockpit: 2 -> 0 -> 1
  GaugesMgr_ToggleDisplay(0);
  EXPECT_EQ(p->displayLayout, 0u);
  GaugesMgr_ToggleDisplay(0);
  EXPECT_EQ(p->displayLayout, 1u);
  EXPECT_EQ(Setting("TSAG", 0), 1);
  // Disabled or hidden: nothing.
  GaugesMgr_SetEnable(0);
  GaugesMgr_ToggleDisplay(0);
  EXPECT_EQ(p->displayLayout, 1u);
}

TEST_F(Gauges, TheFirstLetterboxIsIgnoredOnce) {
  Init();
  // Arms a flag that swallows one request. The first ShowLetterBox uses it up without a hint, and
  // the second one works as usual.
  GaugesMgr_IgnoreFirstLetterBox();
  HudHintsClear();
  GaugesMgr_ShowLetterBox(0);
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->letterboxShown, 0);
  EXPECT_TRUE(HudHintLines().empty()) << "only the ignore flag is cleared";
  GaugesMgr_ShowLetterBox(0);
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->letterboxShown, 1);
  // Showing the letterbox hides the gauges, and hiding it brings them back.
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->visible, 0);
  EXPECT_EQ(HudHints("Letterbox"), std::vector<std::string>{"0 1"});
  GaugesMgr_HideLetterBox(0);
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->visible, 1);
  EXPECT_EQ(HudHints("Letterbox"), (std::vector<std::string>{"0 1", "0 0"}));
  // A pending letterbox shows on the next frame of an enabled HUD.
  GaugesMgr_SetEnable(1);
  // The request only marks the player as pending. Process turns the mark into a shown letterbox
  // and clears it, so it cannot show twice.
  GaugesMgr_SetLetterBoxFlag(0);
  GaugesMgr_Process();
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->letterboxShown, 1);
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->letterboxPending, 0);
}

TEST_F(Gauges, VisibilityAnswersSixIntsByState) {
  Init();
  GaugesMgr_SetEnable(1);
  GaugesPlayerState_t* p = GaugesMgr_EditPlayerState(0);
  // damage map, interval, mirror, race type, layout code, leaderboard
  p->displayLayout = 2, p->mapMode = 0, p->mirror = 1;
  // Map mode 0 shows the interval in place of the damage map, and mode 1 below swaps the two. The
  // 3 is the race type and stays through all the answers.
  EXPECT_EQ(Ask(GaugesMgr_GetVisibility, 0), "0|1|1|3|0|1");
  p->mapMode = 1;
  EXPECT_EQ(Ask(GaugesMgr_GetVisibility, 0), "1|0|1|3|0|1");
  p->displayLayout = 1, p->pitting = 1;
  EXPECT_EQ(Ask(GaugesMgr_GetVisibility, 0), "1|0|1|3|3|1");
  // Layout 0 has the code 2 and switches off map, interval and leaderboard, but the mirror stays
  // until the player is not visible.
  p->displayLayout = 0;
  EXPECT_EQ(Ask(GaugesMgr_GetVisibility, 0), "0|0|1|3|2|0");
  p->visible = 0;
  EXPECT_EQ(Ask(GaugesMgr_GetVisibility, 0), "0|0|0|3|2|0");
  // A number outside the table gets the same answer as a hidden player, not an error.
  EXPECT_EQ(Ask(GaugesMgr_GetVisibility, 7), "0|0|0|3|2|0") << "no such player";
}

TEST_F(Gauges, PlayersOutsideTheTableAreIgnored) {
  Init();
  GaugesMgr_SetEnable(1);
  HudHintsClear();
  // The players are 0 to 3, so -1 and 4 are the nearest numbers outside on either side.
  for (s32 p : {-2, -1, 4, 99}) {
    GaugesMgr_SetVisibility(p, 1);
    GaugesMgr_ToggleMap(p, -1);
    GaugesMgr_ShowLetterBox(p);
    GaugesMgr_StartPit(p);
    GaugesMgr_StopPit(p);
    GaugesMgr_UpdateLap(p);
    GaugesMgr_UpdateWearMsg(p);
    GaugesMgr_UpdateDamage(p);
    // Gets -1 or -2 only: for 4 and 99 the expression passes -1.
    GaugesMgr_AutoBrake(p == -1 || p == -2 ? p : -1, 1);
    EXPECT_EQ(GaugesMgr_PlayerIsPitting(p), 0);
    EXPECT_EQ(GaugesMgr_PassIndActive(p), 0);
    EXPECT_EQ(GaugesMgr_GetPlayerState(p), nullptr);
    // Each question has its own neutral answer, which the HUD can show without a car: no warning,
    // gear N, or dashes for the interval.
    EXPECT_EQ(Ask(GaugesMgr_GetWrongWay, p), "0");
    EXPECT_EQ(Ask(GaugesMgr_GetRepairMsg, p), "0|0");
    EXPECT_EQ(Ask(GaugesMgr_UpdateRPM, p), "0|N|0|0.0000");
    EXPECT_EQ(Ask(GaugesMgr_GetInterval, p), "--.--");
  }
  // One check for the whole loop: none of the calls above may have sent a hint.
  EXPECT_TRUE(HudHintLines().empty());
}

// ---- race information ----------------------------------------------------------------

TEST_F(Gauges, GaugeValues) {
  Init();
  // Revs and speed are cut, not rounded: 7200.9 reads 7200. The speed is scaled as feet per second
  // to miles per hour, by 3600 / 5280: 100 gives 68.18 and reads 68, and 263 gives 179.3 and reads
  // 179. A negative speed reads 0. Gear 0 is N and gear 5 is R.
  const struct {
    s8 gear;
    f32 speed, rpm;
    const char* text;
  } cases[] = {{0, 0.0f, 800.5f, "800|N|0"}, {5, -10.0f, 1500.0f, "1500|R|0"}, {3, 100.0f, 7200.9f, "7200|3|68"},
               {4, 263.0f, 8000.0f, "8000|4|179"}};
  for (const auto& c : cases) {
    car0.phys.cGear = c.gear;
    car0.phys.fSpeed = c.speed;
    car0.phys.fRpm = c.rpm;
    const std::string a = Ask(GaugesMgr_UpdateRPM, 0);
    // Drops the last field, which these cases do not set up.
    EXPECT_EQ(a.substr(0, a.rfind('|')), c.text);
  }
  // Fuel: a full 22-gallon cell on a 22-gallon track.
  car0.damage.fFuelUsed = 0.25f;
  // The used fuel is a fraction of the cell: with 0.25 gone, 0.75 is left.
  EXPECT_EQ(Ask(GaugesMgr_UpdateFuel, 0), "0.7500");
  EXPECT_EQ(Ask(GaugesMgr_UpdateFPS, 0), " ");
  // The draft level is clamped; NaN reads 0.
  for (const auto& [d, text] : std::vector<std::pair<f32, const char*>>{
           {0.5f, "0.5000|0.0000|0.0000"}, {2.0f, "1.0000|0.0000|0.0000"}, {-1.0f, "0.0000|0.0000|0.0000"},
           {__builtin_nanf(""), "0.0000|0.0000|0.0000"}}) {
    car0.phys.fDraftStrength = d;
    EXPECT_EQ(Ask(GaugesMgr_UpdateDraft, 0), text);
  }
}

TEST_F(Gauges, FlagsPrimaryTextsAndPrompts) {
  Init();
  // A number without a flag of its own, here 9, falls back to green.
  const std::pair<s32, const char*> flags[] = {{0, "green"}, {1, "checkered"}, {2, "white"}, {3, "yellow"}, {9, "green"}};
  for (const auto& [flag, text] : flags) {
    HudHintsClear();
    GaugesMgr_DisplayFlag(0, flag);
    EXPECT_EQ(HudHints("UpdateFlag"), std::vector<std::string>{std::string("0 ") + text});
    EXPECT_EQ(Ask(GaugesMgr_GetFlag, 0), text);
  }
  HudHintsClear();
  GaugesMgr_PrimaryText(0, "GO!", 120);  // 120 frames: 2000 ms
  // Speed-zone points go out through the same PrimaryText hint, with the points where the other
  // text has its milliseconds.
  GaugesMgr_SpeedZonePoints(0, "Blocking", 750, 40);
  EXPECT_EQ(HudHints("PrimaryText"), (std::vector<std::string>{"0 GO! 2000", "0 Blocking 750"}));
  GaugesMgr_PressToRepair(0, 302, 1);
  // The answer puts the on state before the message number, the reverse of the call's order.
  EXPECT_EQ(Ask(GaugesMgr_GetRepairMsg, 0), "1|302");
  GaugesMgr_WrongWay(0, 1);
  EXPECT_EQ(Ask(GaugesMgr_GetWrongWay, 0), "1");
  GaugesMgr_SetDraftingMsgState(0, 1);
  GaugesMgr_SetDraftingMsgState(0, 1);  // only a change is sent
  EXPECT_EQ(HudHints("SetDraftingMsgState"), std::vector<std::string>{"0 1 0"});
  EXPECT_EQ(Ask(GaugesMgr_GetDraftingMsgState, 0), "1|0");
}

TEST_F(Gauges, PositionsByRaceType) {
  Init();
  const struct {
    s32 type;
    const char* answer;
  } cases[] = {{RS_RACETYPE_PRACTICE, "-1"}, {RS_RACETYPE_HAPPYHOUR, "-1"}, {RS_RACETYPE_SPEEDZONE, "-1"},
               {RS_RACETYPE_QUALIFY, " "},   // no qualifying time
               {RS_RACETYPE_DEMO, ""},       {RS_RACETYPE_SPECIAL, ""}};
  for (const auto& c : cases) {
    // The type changes after Init, so GetPosition must look at it on each call and not keep an
    // earlier one.
    _rsRaceState.raceType = c.type;
    EXPECT_EQ(Ask(GaugesMgr_GetPosition, 0), c.answer) << c.type;
  }
}

// The fuel thresholds are fractions of the track's cell (22 gallons here).
TEST_F(Gauges, FuelThresholdsFollowTheCell) {
  GaugesMgr_LoadGauges();
  f32 t[6];
  GaugesMgr_GetFuelThresholds(t);
  // The first four are a half, a quarter, an eighth and a sixteenth of 22; then comes 0, and the
  // last is an eighth again. Init is not needed, as LoadGauges works them out.
  EXPECT_FLOAT_EQ(t[0], 11.0f);
  EXPECT_FLOAT_EQ(t[1], 5.5f);
  EXPECT_FLOAT_EQ(t[2], 2.75f);
  EXPECT_FLOAT_EQ(t[3], 1.375f);
  EXPECT_FLOAT_EQ(t[4], 0.0f);
  EXPECT_FLOAT_EQ(t[5], 2.75f);
}

TEST_F(Gauges, FuelWarningsPassLevelsSilentlyWhenFarBelow) {
  Init();
  GaugesMgr_LoadGauges();
  // From 60 % to 20 % between two reads: half passes silently, then "Low Fuel".
  car0.damage.fFuelUsed = 0.4f;
  GaugesMgr_UpdateWearMsg(0);  // level 0: above half, nothing
  HudHintsClear();
  // Leaves 4.4 gallons, which is under 11 and 5.5 but above 2.75. A read moves the level up by one
  // and speaks only if the fuel is not below the next threshold too, so level 1 passes silently
  // and level 2 says "Low Fuel".
  car0.damage.fFuelUsed = 0.8f;
  GaugesMgr_UpdateWearMsg(0);
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->fuelWarningLevel, 1);
  EXPECT_TRUE(HudHints("UpdateWearMsg").empty());
  GaugesMgr_UpdateWearMsg(0);
  EXPECT_EQ(HudHints("UpdateWearMsg"), std::vector<std::string>{"0 Low Fuel 1 1"});
  // At 10 % from a re-arm: a clear, two silent steps, then "Very Low Fuel".
  GaugesMgr_EditPlayerState(0)->fuelWarningLevel = -1;
  // Leaves 2.2 gallons, under 2.75 but above 1.375, so the warning ends at level 3.
  car0.damage.fFuelUsed = 0.9f;
  HudHintsClear();
  // From -1 the four reads give level 0 with the clearing hint, levels 1 and 2 without a hint, and
  // level 3 with the message.
  for (int read = 0; read < 4; ++read) GaugesMgr_UpdateWearMsg(0);
  EXPECT_EQ(HudHints("UpdateWearMsg"), (std::vector<std::string>{"0   0 0", "0 Very Low Fuel 2 1"}));
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->fuelWarningLevel, 3);
}

TEST_F(Gauges, TireWarningsByWear) {
  Init();
  GaugesMgr_LoadGauges();
  // Level 5 is past the fuel warnings, so the hints below come from the tires alone.
  GaugesMgr_EditPlayerState(0)->fuelWarningLevel = 5;  // no fuel messages
  // Wear is 1 minus the condition, and the levels begin at 0.1, 0.2, 0.35 and 0.5. The cases sit
  // on either side of each limit. A message goes out when the level rises, not on each read.
  const struct {
    f32 health;
    s8 level;
    const char* message;
  } cases[] = {{0.91f, 0, nullptr},  // wear 0.09
               {0.9f, 1, "Tires Worn 1"},
               {0.8f, 1, nullptr},  // 0.19999999: not yet 0.2
               {0.75f, 2, "Tires Very Worn 2"},
               {0.66f, 2, nullptr},  // 0.34
               {0.65f, 3, "Tire Wear Critical 3"},
               {0.51f, 3, nullptr},  // 0.49
               {0.5f, 4, "Tire Blown 4"},
               {0.4f, 4, nullptr}};
  for (const auto& c : cases) {
    // Wears one tire of four, which is enough to raise the warning.
    car0.tires[2].fCondition = c.health;
    HudHintsClear();
    GaugesMgr_UpdateWearMsg(0);
    EXPECT_EQ(GaugesMgr_GetPlayerState(0)->tireWarningLevel, c.level) << c.health;
    EXPECT_EQ(HudHints("UpdateWearMsg"), c.message ? std::vector<std::string>{std::string("0 ") + c.message + " 0"}
                                                   : std::vector<std::string>{})
        << c.health;
  }
  // A blown tire is not announced again until a re-arm.
  HudHintsClear();
  GaugesMgr_UpdateWearMsg(0);
  EXPECT_TRUE(HudHints("UpdateWearMsg").empty());
  GaugesMgr_PressToRepair(0, 0, 0);  // the prompt withdrawn re-arms: a blown tire counts 0.25
  // With a blown tire counted as wear 0.25, the level falls between 0.2 and 0.35, which is 2.
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->tireWarningLevel, 2);
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->fuelWarningLevel, -1) << "a full tank";
  // The condition is still 0.4, so the level jumps from 2 to 4 in one read. Tire warnings do not
  // climb step by step as the fuel warnings do.
  GaugesMgr_UpdateWearMsg(0);
  EXPECT_EQ(HudHints("UpdateWearMsg"), std::vector<std::string>{"0 Tire Blown 4 0"});
}

TEST_F(Gauges, TheDamageMapsEngineCharacter) {
  Init();
  // The character falls into bands with the lower edge included: 0 for a whole engine, 1 down to
  // 0.6, 2 down to 0.2, and 3 below that.
  const std::pair<f32, char> cases[] = {{1.0f, '0'}, {0.99f, '1'}, {0.6f, '1'}, {0.59f, '2'},
                                        {0.2f, '2'}, {0.19f, '3'}, {0.0f, '3'}};
  for (const auto& [h, c] : cases) {
    car0.damage.fEngine = h;
    // The map is 15 characters and a closing zero, so a caller must offer 16 bytes. The engine is
    // the character at index 9.
    char map[16];
    GaugesMgr_GetDamageMap(0, map);
    EXPECT_EQ(std::strlen(map), 15u);
    EXPECT_EQ(map[9], c) << h;
  }
  char none[16];
  GaugesMgr_GetDamageMap(6, none);
  EXPECT_STREQ(none, "000000000000000");
}

// The damage-taken penalty is the race's: it is judged every frame whether
// or not the HUD shows the damage map; only the hint follows the display.
TEST_F(Gauges, DamagePenaltiesDoNotDependOnTheDisplay) {
  Init();
  GaugesMgr_LoadGauges();
  // The counter is compared with its value at the start of the test, so it need not begin at 0.
  const u32 before = GaugesMgr_GetDamagePenalties();
  GaugesMgr_Process();  // the first look records the car
  // The penalty comes from a rise against the last recorded look: 0 to 80 counts once, the same 80
  // in the next frame does not, and a fall to 0 does not either.
  car0.body.aZone[3] = 80;
  GaugesMgr_Process();
  EXPECT_EQ(GaugesMgr_GetDamagePenalties(), before + 1) << "the HUD is off";
  GaugesMgr_Process();
  EXPECT_EQ(GaugesMgr_GetDamagePenalties(), before + 1) << "no new damage";
  car0.body.aZone[3] = 0;  // repaired: no penalty
  GaugesMgr_Process();
  EXPECT_EQ(GaugesMgr_GetDamagePenalties(), before + 1);
  // The hint needs the HUD on with the gauges up.
  HudHintsClear();
  GaugesMgr_UpdateDamage(0);
  EXPECT_TRUE(HudHints("UpdateDamage").empty());
  GaugesMgr_SetEnable(1);
  GaugesMgr_EditPlayerState(0)->displayLayout = 2;
  // Zone 3 shows as the character at index 3, and 120 gives the highest mark, 3. Two updates send
  // one hint, since the map did not change between them.
  car0.body.aZone[3] = 120;
  GaugesMgr_UpdateDamage(0);
  GaugesMgr_UpdateDamage(0);
  EXPECT_EQ(HudHints("UpdateDamage"), std::vector<std::string>{"0 000300000000000"});
}

TEST_F(Gauges, PortraitsShowTheRatingAroundFifty) {
  Init();
  std::strcpy(car1.info.szFirstName, "Dell");
  std::strcpy(car1.info.szLastName, "Harrow");
  car1.info.uNumberId = 12;
  car1.info.uPortraitId = 7;
  HudHintsClear();
  GaugesMgr_RADriverPortrait(&car1.car, 0);
  EXPECT_TRUE(HudHints("ShowRivalOrAlly").empty()) << "the HUD is off";
  GaugesMgr_SetEnable(1);
  GaugesMgr_RADriverPortrait(&car1.car, 0);
  const std::vector<std::string> shown = HudHints("ShowRivalOrAlly");
  ASSERT_EQ(shown.size(), 1u);
  // The first 17 characters are the name, the number 12 and the portrait 7. The rating that
  // follows is left unchecked.
  EXPECT_EQ(shown[0].substr(0, 17), "Dell Harrow 12 7 ");
  // No car means no hint, so the count stays at 1.
  GaugesMgr_RADriverPortrait(nullptr, 0);
  EXPECT_EQ(HudHints("ShowRivalOrAlly").size(), 1u);
}

// ---- speed-zone medal bar ---------------------------------------------------------------

TEST_F(Gauges, MedalBarBeforeInit) {
  // Mode and sizes of -1 mark a bar that has not been set up, which differs from the 0 of a bar
  // that cannot be computed.
  const SZHudState_t s = SZHudMgr_GetState();
  EXPECT_EQ(s.mode, -1);
  EXPECT_EQ(s.goldSize, -1.0f);
  EXPECT_EQ(s.bronzeSize, -1.0f);
}

TEST_F(Gauges, MedalBarPointsAndTimes) {
  SZScenarioC scn;
  // The scenario pointer is a global and scn lives on this stack, so the old pointer goes back at
  // the end. An ASSERT that failed in between would return early and leave it dangling; the checks
  // here are all EXPECT.
  SZScenarioC* saved = SZScenario_pObj;
  SZScenario_pObj = &scn;
  scn.m_iType = 0;
  scn.m_iGoalType = 0;
  scn.m_fBronze = 100.0f, scn.m_fSilver = 200.0f, scn.m_fGold = 300.0f, scn.m_fFourth = 400.0f;
  scn.m_iPoints = 250;
  scn.m_iMedal = 2;
  SZHudMgr_Init();
  SZHudState_t s = SZHudMgr_GetState();
  EXPECT_EQ(s.mode, 11);
  // The bar runs from bronze at 100 to fourth at 400, a span of 300. Gold starts at (300 - 100) /
  // 300 = 66.67 percent, and bronze fills (200 - 100) / 300 = 33.33 percent.
  EXPECT_NEAR(s.goldPerc, 66.6667f, 1e-3f);
  EXPECT_NEAR(s.bronzeSize, 33.3333f, 1e-3f);
  // The 250 points stand at (250 - 100) / 300 = 50 percent, and medal 2 is named Silver. Update
  // cuts the sizes to four decimals.
  EXPECT_EQ(Ask(SZHudMgr_Update, 0), "11|33.3333|33.3333|50.0000|250||Silver");
  EXPECT_EQ(SZHudMgr_GetState().goldSize, f32(s32(s.goldSize * 10000.0f)) * 0.0001f) << "the cut is kept";
  // Time-based: bronze 60 s, gold 30 s.
  scn.m_iType = 3;
  scn.m_iGoalType = 1;
  scn.m_fBronze = 60.0f, scn.m_fSilver = 45.0f, scn.m_fGold = 30.0f;
  SZHudMgr_Init();
  s = SZHudMgr_GetState();
  EXPECT_EQ(s.mode, 12);
  // In a timed goal the smaller number is better. Gold still sits at the far end: it starts at
  // 87.5 and its 12.5 fill the rest up to 100.
  EXPECT_FLOAT_EQ(s.goldPerc, 87.5f);
  EXPECT_FLOAT_EQ(s.goldSize, 12.5f);
  // A bar that cannot be computed puts everything at 0.
  scn.m_fBronze = 0.0f;
  SZHudMgr_Init();
  EXPECT_EQ(SZHudMgr_GetState().goldPerc, 0.0f);
  scn.m_iGoalType = 0;
  // Bronze equal to fourth leaves a span of 100 - 100 = 0, by which nothing can be divided.
  scn.m_fBronze = scn.m_fFourth = 100.0f;
  SZHudMgr_Init();
  EXPECT_EQ(SZHudMgr_GetState().goldPerc, 0.0f);
  SZScenario_pObj = saved;
}

// ---- the handler --------------------------------------------------------------------------

TEST_F(Gauges, TheHandlerKnowsMessagesZeroToTwentyNine) {
  Init();
  // The first number past the last message, one well beyond and the largest u16 are all refused
  // with 0.
  for (u16 m : {u16(30), u16(100), u16(65535)}) EXPECT_EQ(MsgGauges(m, in, &out), 0) << m;
  for (u16 m : {u16(23), u16(24)}) {
    out.Clear();
    EXPECT_EQ(MsgGauges(m, in, &out), 1);
    EXPECT_EQ(out.GetIntField(0), 0);
  }
  // Message 27 answers 1 for the race types 0, 1 and 2 and 0 for the later ones tried here.
  const std::pair<s32, u8> types[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {5, 0}, {7, 0}};
  for (const auto& [type, answer] : types) {
    _rsRaceState.raceType = type;
    out.Clear();
    EXPECT_EQ(MsgGauges(27, in, &out), 1);
    EXPECT_EQ(out.GetBoolField(0), answer) << type;
  }
  out.Clear();
  in.Clear();
  // Message 20 takes a player and answers his damage map as text; car0 is untouched, so all 15
  // characters are 0.
  in.AddInt(0);
  EXPECT_EQ(MsgGauges(20, in, &out), 1);
  EXPECT_STREQ(out.GetText(0), "000000000000000");
}

}  // namespace
