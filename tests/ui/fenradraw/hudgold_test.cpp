// Golden pictures of the race HUD as the disc carries it, for one, two and
// four players: the gauges of layout 2 (one player) and layout 1 (split
// screens), with the damage map, a flag, a warning, a centre text and the
// last and best laps. The
// HUD's handler answers fixed data here; the hints come from the HUD
// manager itself. Drawn on the reference rasterizer (against the file in
// golden/, rewritten only with VELTRA_REGEN_UI_GOLDEN=1; review the
// pictures) and on the GL back end (against the reference).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/viewport/viewport.h"
#include "build_paths.h"
#include "fenradraw_fixture.h"
#include "stage_gold.h"
#include "game/flow/gamemanager.h"
#include "game/race/gauges.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "platform/gx.h"
#include "platform/gx_gl.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "ui/host/fenramessage.h"
#include "ui/runtime/ivox.h"
#include "vuiproj/vuiproj.h"

namespace fenradraw {
namespace {

// A green infield behind the HUD.
constexpr GXColor kInfield = {40, 90, 60, 255};

std::string HudSource() {
  for (const auto& group : vuiproj::InGameGroups())
    for (const std::string& movie : group.second)
      if (movie.find("movie \"screens/ig/gauges\"") == 0) return movie;
  return "";
}

s32 g_players = 1;

// The players' cars: at speed in fourth, a third of the fuel used, two
// body panels hit.
struct HudCar {
  Car_t car{};
  CarPhysics_t phys{};
  CarDamage_t damage{};
  CarInfo_t info{};
  CarTire_t tires[4]{};
  CarBodyDamage_t body{};
  HudCar() {
    car.pPhysics = &phys, car.pDamage = &damage, car.pInfo = &info, car.pTires = tires, car.pBodyDamage = &body;
    car.iCarIndex = -1;
    phys.fSpeed = 250.0f, phys.fRpm = 7400.0f, phys.cGear = 4, phys.fDraftStrength = 0.5f;
    damage.fEngine = 0.5f, damage.fFuelUsed = 0.3f;
    info.setup.fFuelCellSize = 22.0f;
    for (CarTire_t& t : tires) t.fCondition = 1.0f;
    body.aZone[2] = 80, body.aZone[5] = 120;
  }
};
HudCar g_cars[4];

// The handler's fixed answers: the players, 5 laps, place 3 + player.
void Answer(u32 id, const FenraMessage& in, FenraMessage* out) {
  const u32 handler = id >> 16, message = id & 0xFFFF;
  if (!out || handler != 4) return;
  switch (message) {
    case 7:
      for (int v : {g_players, 0, 0, 0, 0}) out->AddInt(v);
      break;
    case 8: out->AddInt(5); break;
    case 9: out->AddInt(3 + in.GetIntField(0)); break;
    default: break;
  }
}

class HudGold : public StageGold {
 protected:
  void SetUp() override {
    StageGold::SetUp();
    clear_ = kInfield;
  }
  void Start(s32 players) {
    g_players = players;
    itf.onMessage = Answer;
    Project({HudSource()});
    IvoxExtGaugesRegister();
    _gmData.numPlayers = _gmData.numPlayersLocal = s8(players);
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    GaugesMgr_Reset();
    fenra->LoadAnimation("screens/ig/gauges", "_level0");
    Run(3);
  }
  void TearDown() override {
    GaugesMgr_Reset();
    for (Car_t*& c : gPlayerCars) c = nullptr;
    _gmData.numPlayers = _gmData.numPlayersLocal = 0;
    StageGold::TearDown();
  }
  // Every player's HUD up with a layout, the map mode given, race news shown.
  void ShowHud(u32 layout, u32 map) {
    GaugesMgr_SetEnable(1);
    for (s32 p = 0; p < g_players; ++p) {
      gPlayerCars[p] = &g_cars[p].car;
      GaugesPlayerState_t* s = GaugesMgr_EditPlayerState(p);
      s->visible = 1;
      s->displayLayout = layout;
      s->mapMode = map;
      GaugesMgr_SetVisibility(p, 1);
      GaugesMgr_DisplayFlag(p, GAUGE_FLAG_YELLOW);
      GaugesMgr_WrongWay(p, p == 1 ? 1 : 0);
      GaugesMgr_UpdateDamage(p);
      // The lap just run (41.402) stands beside the running lap (12.345),
      // which the last-lap label must not show.
      const std::string player = std::to_string(p);
      IvoxCallFunction("Broadcast", nullptr, "_global.Hint.Gauges.UpdatePrevLapTime", 5, player.c_str(), "41.402",
                       "1", "12.345", "0");
      IvoxCallFunction("Broadcast", nullptr, "_global.Hint.Gauges.UpdateBestLapTime", 2, player.c_str(), "40.875");
    }
    GaugesMgr_PrimaryText(0, "Pit Road Open", 600);
    Run(8);
  }
};

TEST_F(HudGold, OnePlayerFullGaugesWithTheDamageMap) {
  Start(1);
  ShowHud(2, GAUGE_MAP_DAMAGE);
  const Pixels p = Golden("hud_1p_layout2_damage");
  EXPECT_GT(Drawn(p), 2000u);
}

TEST_F(HudGold, TwoPlayersSplitGauges) {
  Start(2);
  ShowHud(1, GAUGE_MAP_TRACK);
  const Pixels p = Golden("hud_2p_layout1");
  EXPECT_GT(Drawn(p), 2000u);
}

TEST_F(HudGold, FourPlayersQuarterGaugesWithTheDamageMap) {
  Start(4);
  ShowHud(1, GAUGE_MAP_DAMAGE);
  const Pixels p = Golden("hud_4p_layout1_damage");
  EXPECT_GT(Drawn(p), 2000u);
}

// Gauges off: the HUD draws nothing of a player.
TEST_F(HudGold, LayoutZeroHidesTheGauges) {
  Start(1);
  ShowHud(0, GAUGE_MAP_TRACK);
  GaugesMgr_PrimaryText(0, "", 0);
  GaugesMgr_DisplayFlag(0, GAUGE_FLAG_GREEN);
  Run(8);
  EXPECT_EQ(Drawn(Draw(ref_.get())), 0u);
  plat::gx::SetBackend(nullptr);
}

}  // namespace
}  // namespace fenradraw
