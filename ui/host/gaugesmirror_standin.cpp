// The HUD's mirror switch, standing in for the HUD.
#include "ui/host/gaugesmirror_standin.h"

#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racestate.h"
#include "game/world/car.h"

namespace {
u8 s_bEnabled = 0;
u8 s_bMirror = 0;  // the player's choice, kept while the HUD is off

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
}
