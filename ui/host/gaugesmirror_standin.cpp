// The HUD's mirror switch, standing in for the HUD.
#include "ui/host/gaugesmirror_standin.h"

#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racestate.h"
#include "game/render/trackmap.h"
#include "game/world/car.h"
#include "platform/gx.h"

namespace {
u8 s_bEnabled = 0;
u8 s_bMirror = 0;  // the player's choice, kept while the HUD is off
// Each player's map mode: 0 track map (the start), 1 damage map, 2 none.
s32 s_aMapMode[4] = {0, 0, 0, 0};
constexpr s32 kProductionSeries = 4;

void SwitchMap(s32 player, s32 mode) {
  const u8 track = mode == 0 && GameGetNumPlayersLocal() != 3 ? 1 : 0;
  TrackMapDisplayMap(track, player);
}

// Only a one-player race that is not a demo puts a mirror up; one that is
// up always comes down, before the race closes its viewport.
void SwitchMirror(u8 on) {
  const bool shown = CamGameGetCamera(VPT_MIRROR) != nullptr;
  if (!on) {
    if (!shown) return;
    CamGameShutdown(VPT_MIRROR);
    if (pRearViewport) VptManagerRemoveViewport(pRearViewport);
    GSLog("gauges: mirror down");
    return;
  }
  if (shown || GameGetNumPlayersLocal() != 1 || RSRaceTypeIsDemo()) return;
  if (!VptManagerGetAllowRearView() || !pRearViewport) return;
  if (!VptManagerAddViewport(pRearViewport, VPT_MIRROR)) return;
  CamGameStart(pRearViewport, VPT_MIRROR);
  CamGameChangeType(VPT_MIRROR, CAMTYPE_MIRROR);
  if (CamMain_t* cam = CamGameGetCamera(VPT_MIRROR)) CamMainFollow(cam, 1, CarGetPlayerCar(0), 0);
  CamGameProcess();
  GSLog("gauges: mirror up");
}
}  // namespace

void GaugesMirrorStandInSetEnable(u8 on) {
  on = on ? 1 : 0;
  if (on == s_bEnabled) return;
  if (!on) {
    SwitchMirror(0);
    s_bEnabled = 0;
    return;
  }
  s_bEnabled = 1;
  SwitchMirror(s_bMirror);
}

void GaugesMirrorStandInToggle(s32) {
  if (!s_bEnabled) return;
  s_bMirror = s_bMirror ? 0 : 1;
  SwitchMirror(s_bMirror);
}

u8 GaugesMirrorStandInShown() { return CamGameGetCamera(VPT_MIRROR) != nullptr ? 1 : 0; }

void GaugesMirrorStandInReset() {
  GaugesMirrorStandInSetEnable(0);
  s_bMirror = 0;
  for (s32& m : s_aMapMode) m = 0;
}

void GaugesMapStandInToggle(s32 player, s32 map) {
  if (player < 0 || player >= 4) return;
  if (map != -1) {
    s_aMapMode[player] = map;
    SwitchMap(player, map);
    return;
  }
  if (!s_bEnabled) return;
  const s32 local = GameGetNumPlayersLocal();
  const bool production = GameGetActiveSeries() == kProductionSeries;
  s32& m = s_aMapMode[player];
  if (local == 3 && !production) m = m == 1 ? 2 : 1;
  else if (production && local != 3) m = m == 0 ? 2 : 0;
  else if (production) m = 2;
  else m = (m + 1) % 3;
  SwitchMap(player, m);
  GSLog("gauges: player %d map mode %d", int(player), int(m));
}

s32 GaugesMapStandInMode(s32 player) { return player >= 0 && player < 4 ? s_aMapMode[player] : 2; }

void GaugesMapStandInProcess() {
  if (!s_bEnabled || !TrackMapIsActive() || RSRaceTypeIsDemo()) return;
  // As the HUD's visibility answer does each frame: the player's map shows
  // while its mode is the track map.
  s32 local = GameGetNumPlayersLocal();
  if (local > 4) local = 4;
  for (s32 p = 0; p < local; ++p) SwitchMap(p, s_aMapMode[p]);
  if (!PlatGXDrawsPictures()) return;
  MatPushUnit();
  TrackMapDraw();
  MatPop();
}
