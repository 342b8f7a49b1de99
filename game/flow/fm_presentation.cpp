// Flow modules: race presentation.
#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/object/object.h"
#include "game/audio/music.h"
#include "game/flow/gamemanager.h"
#include "game/world/car.h"
#include "game/race/racestate.h"
#include "game/render/anim.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/ibl.h"
#include "game/render/pitcrew.h"
#include "game/render/trackmap.h"
#include "game/render/trackobj.h"
#include "game/flow/fmmodules.h"

// Starts and stops the drawn side of a race: track, cars, pit crew and banners, sky, shadows,
// marks, particles and victory lane. A module hands over a null-terminated dependency list, and
// its GSStart makes the init calls that its GSStop undoes, except for the two pit banner modules,
// whose stops do nothing. Where a start depends on race type or player count, a file static
// records what ran, so that the stop need not ask again; this flag does that for the animation
// camera. Modules that start several systems mostly stop them in reverse, and additions should
// keep to that.
static u8 _FMAnimCamStarted;

// The pit crew in the first local player's team colours.
static MotObjColorInfo_t _TeamInfo;
// What FMPitCrew started: the crew and pit actions, the platform part.
enum : u8 { kPitCrewActions = 1, kPitCrewPlatform = 2 };
// Bit set of the values above: 0 after a demo start, 2 when only the platform part ran, and 3 when
// a single local player also got the crew and its actions. GSStop checks each bit on its own.
static u8 _FMPitCrewState;

// Series 3 and 4 give 0, which makes _NMPitBnr_TurnOffInappropriatePits treat every stall as
// unused; in other series each racer's stall is looked up.
static s32 _NMPitBnr_GetNumberOfPitsForSeries() {
  const s32 series = GameGetActiveSeries();
  return (series == 3 || series == 4) ? 0 : GameGetNumRacers();
}

// Shows every stall, then hides each run of stalls that no car of the race
// uses with one call.
static void _NMPitBnr_TurnOffInappropriatePits() {
  constexpr s32 kStalls = 43;
  // Marks the stalls in use, indexed by stall number. Both the car index and the stall number are
  // kept below 44, the array size, so a larger field or a car with a negative stall number cannot
  // write outside it.
  u8 used[44] = {};
  const s32 cars = _NMPitBnr_GetNumberOfPitsForSeries();
  for (s32 i = 0; i < cars && i < 44; ++i) {
    const s32 stall = CarGetPitStall(i);
    if (stall >= 0 && stall < 44) used[stall] = 1;
  }
  // Everything is switched on first, because the loop below only hides; stalls hidden by an
  // earlier call would otherwise stay hidden.
  LLTrackObj_TurnOnPits_Range(0, kStalls - 1);
  for (s32 s = 0; s < kStalls;) {
    if (used[s]) {
      ++s;
      continue;
    }
    // Extends the run to the next used stall or the end of the row. With stalls 0, 1 and 5 in use,
    // the calls cover 2 to 4 and 6 to 42; with no cars, one call covers 0 to 42. The index test
    // comes before the array read, and s ends one past the run, hence s - 1.
    const s32 first = s;
    while (s < kStalls && !used[s]) ++s;
    LLTrackObj_TurnOffPits_Range(first, s - 1);
  }
}

// ---- FMAnimCam
static const FlowModuleListEntryT _FMAnimCamDependencies[] = {{&FMMotionObj}, {&FMPitCrew}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleAnimCamC, FMAnimCam, "AnimCam", _FMAnimCamDependencies, nullptr)
u32 FlowModuleAnimCamC::GSStart() {
  // Demo races get no animation camera. GSStop goes by this stored result, so AnimCamShutdown does
  // not run without a matching AnimCamInit even if the race type has changed by then.
  _FMAnimCamStarted = RSRaceTypeIsDemo() ? 0 : 1;
  if (_FMAnimCamStarted) AnimCamInit();
  return 1;
}
u32 FlowModuleAnimCamC::GSStop() {
  if (_FMAnimCamStarted) AnimCamShutdown();
  _FMAnimCamStarted = 0;
  return 1;
}

// ---- FMCarShadow
static const FlowModuleListEntryT _FMCarShadowDependencies[] = {{&FMRenderTrack}, {&FMLogicalTrack}, {&FMEffectResource}, {&FMGameManager}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCarShadowC, FMCarShadow, "Car Shadow", _FMCarShadowDependencies, nullptr)
u32 FlowModuleCarShadowC::GSStart() {
  // Takes the same series and production car model as CarObjInit in FMRenderCar, so a change to
  // how either is chosen concerns both calls.
  CarSdwInit(GameGetActiveSeries(), GameGetActiveProductionCarModel());
  return 1;
}
u32 FlowModuleCarShadowC::GSStop() {
  CarSdwShutdown();
  return 1;
}

// ---- FMCelebration
static const FlowModuleListEntryT _FMCelebrationDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMCelebrationAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCelebrationC, FMCelebration, "Celebration", _FMCelebrationDependencies, _FMCelebrationAntiDependencies)
u32 FlowModuleCelebrationC::GSStart() {
  CelebrationInit();
  return 1;
}
u32 FlowModuleCelebrationC::GSStop() {
  CelebrationShutdown();
  return 1;
}

// ---- FMCustomPitBnr
static const FlowModuleListEntryT _FMCustomPitBnrDependencies[] = {{&FMRenderTrack}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCustomPitBnrC, FMCustomPitBnr, "Custom PitBanner (Render)", _FMCustomPitBnrDependencies, nullptr)
u32 FlowModuleCustomPitBnrC::GSStart() {
  PitBnrSetupCustomBanners();
  return 1;
}
u32 FlowModuleCustomPitBnrC::GSStop() {
  return 1;
}

// ---- FMDMShadow
static const FlowModuleListEntryT _FMDMShadowDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDMShadowC, FMDMShadow, "DM Shadow", _FMDMShadowDependencies, nullptr)
u32 FlowModuleDMShadowC::GSStart() {
  DMSdwInit();
  return 1;
}
u32 FlowModuleDMShadowC::GSStop() {
  DMSdwShutdown();
  return 1;
}

// ---- FMEnvMgr
static const FlowModuleListEntryT _FMEnvMgrDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleEnvMgrC, FMEnvMgr, "EnvMgr", _FMEnvMgrDependencies, nullptr)
u32 FlowModuleEnvMgrC::GSStart() {
  EnvGameSetup();
  return 1;
}
u32 FlowModuleEnvMgrC::GSStop() {
  EnvShutdown();
  return 1;
}

// ---- FMHeatShimmer
static const FlowModuleListEntryT _FMHeatShimmerDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleHeatShimmerC, FMHeatShimmer, "HeatShimmer", _FMHeatShimmerDependencies, nullptr)
u32 FlowModuleHeatShimmerC::GSStart() {
  ShimmerInit();
  return 1;
}
u32 FlowModuleHeatShimmerC::GSStop() {
  ShimmerShutdown();
  return 1;
}

// ---- FMIBL
static const FlowModuleListEntryT _FMIBLDependencies[] = {{&FMLogicalTrack}, {&FMLine}, {&FMAISpeeds}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleIBLC, FMIBL, "IBL", _FMIBLDependencies, nullptr)
u32 FlowModuleIBLC::GSStart() {
  IBLInit();
  IBLRefreshShowStatusBasedOnDB();
  return 1;
}
u32 FlowModuleIBLC::GSStop() {
  IBLShutdown();
  return 1;
}

// ---- FMMarks
static const FlowModuleListEntryT _FMMarksDependencies[] = {{&FMEventQueue}, {&FMGameManager}, {&FMGlibRender}, {&FMEffectResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMarksC, FMMarks, "Marks", _FMMarksDependencies, nullptr)
u32 FlowModuleMarksC::GSStart() {
  SkidInitSkids();
  ScuffInitScuffs();
  return 1;
}
u32 FlowModuleMarksC::GSStop() {
  SkidDestroySkids();
  ScuffDestroyScuffs();
  return 1;
}

// ---- FMMotionBlur
static const FlowModuleListEntryT _FMMotionBlurDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMotionBlurC, FMMotionBlur, "Motion Blur", _FMMotionBlurDependencies, nullptr)
u32 FlowModuleMotionBlurC::GSStart() {
  LLMotBlurInit();
  return 1;
}
u32 FlowModuleMotionBlurC::GSStop() {
  LLMotBlurShutdown();
  return 1;
}

// ---- FMParticleSys
static const FlowModuleListEntryT _FMParticleSysDependencies[] = {{&FMRenderCar}, {&FMGameManager}, {&FMGlibRender}, {&FMEffectResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleParticleSysC, FMParticleSys, "ParticleSys", _FMParticleSysDependencies, nullptr)
u32 FlowModuleParticleSysC::GSStart() {
  // Alignment 16 is in force for the four inits that follow; the previous value is put back
  // afterwards so that other DS users are not affected. An init added to this module that needs
  // the same alignment belongs between the two calls.
  u32 old = DSSetAlignment(16);
  ParticlesInit(GameGetNumPlayersLocal());
  SparksInit();
  FlameTrailInit();
  ParticleLimitsInit();
  DSSetAlignment(old);
  return 1;
}
u32 FlowModuleParticleSysC::GSStop() {
  // Exact reverse of the start order, so that no system outlives one that was set up before it.
  ParticleLimitsShutdown();
  FlameTrailShutdown();
  SparksShutdown();
  ParticlesShutdown();
  return 1;
}

// ---- FMPitBnr
static const FlowModuleListEntryT _FMPitBnrDependencies[] = {{&FMLogicalCar}, {&FMRenderTrack}, {&FMCustomPitBnr}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePitBnrC, FMPitBnr, "PitBanner (Render)", _FMPitBnrDependencies, nullptr)
u32 FlowModulePitBnrC::GSStart() {
  PitBnrPatch();
  _NMPitBnr_TurnOffInappropriatePits();
  return 1;
}
u32 FlowModulePitBnrC::GSStop() {
  return 1;
}

// ---- FMPitCrew
static const FlowModuleListEntryT _FMPitCrewDependencies[] = {{&FMMotionObj}, {&FMLogicalTrack}, {&FMLine}, {&FMRenderCar}, {&FMSharedMemAnimSound}, {&FMAnim}, {&FMPitOfficial}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePitCrewC, FMPitCrew, "PitCrewDM(Render)", _FMPitCrewDependencies, nullptr)
u32 FlowModulePitCrewC::GSStart() {
  // Cleared first, so that the early return for demos leaves no bit set and GSStop has nothing to
  // undo.
  _FMPitCrewState = 0;
  if (RSRaceTypeIsDemo()) return 1;
  if (GameGetNumPlayersLocal() == 1) {
    _TeamInfo.Count = 1;
    u8 a[3] = {}, b[3] = {};
    CarGetPlayerTeamColors(0, a, b);
    // The byte channels are converted to floats without scaling, so the range 0 to 255 is kept: a
    // byte of 128 becomes 128.0. The fourth component is fixed at 255.
    _TeamInfo.ColorA = {f32(a[0]), f32(a[1]), f32(a[2]), 255.0f};
    _TeamInfo.ColorB = {f32(b[0]), f32(b[1]), f32(b[2]), 255.0f};
    // The list has to exist before the object types are added to it, and PitActionInit follows
    // once crew and props are in place. Both types receive the address of _TeamInfo, whose static
    // storage keeps it valid after this function returns.
    pPitActionList = ObjNewList(1, 256, 0, nullptr, nullptr, 4, 1, -1);
    PitCrewAddObjType(pPitActionList, &_TeamInfo);
    PropAddObjType(pPitActionList, &_TeamInfo);
    PitActionInit();
    _FMPitCrewState |= kPitCrewActions;
  }
  LLMotObjPitPlatformDepPostInit();
  _FMPitCrewState |= kPitCrewPlatform;
  return 1;
}
u32 FlowModulePitCrewC::GSStop() {
  if (_FMPitCrewState & kPitCrewActions) {
    // Actions are shut down before their list is deleted, and the object types are removed after
    // it. The pointer and the team colours are cleared last, so that nothing left over from this
    // race is seen by the next start.
    PitActionShutdown();
    MusicProcess();
    ObjDelList(pPitActionList);
    PitCrewDelObjType();
    PropDelObjType();
    pPitActionList = nullptr;
    _TeamInfo = {};
  }
  if (_FMPitCrewState & kPitCrewPlatform) LLMotObjPitPlatformDepShutdown();
  _FMPitCrewState = 0;
  return 1;
}

// ---- FMPitOfficial
static const FlowModuleListEntryT _FMPitOfficialDependencies[] = {{&FMMotionObj}, {&FMSharedMemAnimSound}, {&FMAnim}, {nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModulePitOfficialC, FMPitOfficial, "PitOfficial", _FMPitOfficialDependencies, nullptr)

// ---- FMRenderCar
static const FlowModuleListEntryT _FMRenderCarDependencies[] = {{&FMRenderTrack}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRenderCarC, FMRenderCar, "Car(Render)", _FMRenderCarDependencies, nullptr)
u32 FlowModuleRenderCarC::GSStart() {
  CarObjInit(GameGetActiveSeries(), GameGetActiveProductionCarModel());
  return 1;
}
u32 FlowModuleRenderCarC::GSStop() {
  CarObjShutdown();
  return 1;
}

// ---- FMRenderLogicalCar
static const FlowModuleListEntryT _FMRenderLogicalCarDependencies[] = {{&FMLogicalCar}, {&FMRenderCar}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRenderLogicalCarC, FMRenderLogicalCar, "Render Logical Car", _FMRenderLogicalCarDependencies, nullptr)
u32 FlowModuleRenderLogicalCarC::GSStart() {
  CarObjLogicalRenderInit();
  return 1;
}
u32 FlowModuleRenderLogicalCarC::GSStop() {
  CarObjLogicalRenderShutdown();
  return 1;
}

// ---- FMRenderSky
static const FlowModuleListEntryT _FMRenderSkyDependencies[] = {{&FMEffectResource}, {&FMEnvMgr}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRenderSkyC, FMRenderSky, "Sky(Render)", _FMRenderSkyDependencies, nullptr)
u32 FlowModuleRenderSkyC::GSStart() {
  PollInit();
  OpticsInit(3);
  CameraFlashInit();
  SkyObjAddObjType();
  PaceLightsInit();
  TrackLightsInitOptics();
  LLTracklightInstallTextures();
  return 1;
}
u32 FlowModuleRenderSkyC::GSStop() {
  // Undoes the seven starts in exact reverse, beginning with the track light textures that were
  // installed last. A new step in GSStart needs its counterpart at the mirrored position here.
  LLTracklightUninstallTextures();
  TrackLightsShutdownOptics();
  PaceLightsShutdown();
  SkyObjDelObjType();
  CameraFlashShutdown();
  OpticsShutdown();
  PollShutdown();
  return 1;
}

// ---- FMRenderTrack
static const FlowModuleListEntryT _FMRenderTrackDependencies[] = {{&FMEffectResource}, {&FMMemBudget}, {&FMEnvMgr}, {&FMLogicalTrack}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRenderTrackC, FMRenderTrack, "Track(Render)", _FMRenderTrackDependencies, nullptr)
u32 FlowModuleRenderTrackC::GSStart() {
  TrackObjInit();
  return 1;
}
u32 FlowModuleRenderTrackC::GSStop() {
  TrackObjShutdown();
  return 1;
}

// ---- FMSimpleObject
static const FlowModuleListEntryT _FMSimpleObjectDependencies[] = {{&FMGameManager}, {&FMGlib}, {&FMGlibRender}, {&FMLine}, {&FMAISpeeds}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSimpleObjectC, FMSimpleObject, "Simple Object", _FMSimpleObjectDependencies, nullptr)
u32 FlowModuleSimpleObjectC::GSStart() {
  ScoringTowerInit();
  SimpleObjInit();
  return 1;
}
u32 FlowModuleSimpleObjectC::GSStop() {
  // Simple objects were started after the scoring tower, so they go first.
  SimpleObjShutdown();
  ScoringTowerShutdown();
  return 1;
}

// ---- FMTrackMap
static const FlowModuleListEntryT _FMTrackMapDependencies[] = {{&FMGameManager}, {&FMLogicalTrack}, {&FMLogicalCar}, {&FMLine}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleTrackMapC, FMTrackMap, "TrackMap", _FMTrackMapDependencies, nullptr)
u32 FlowModuleTrackMapC::GSStart() {
  TrackMapInit();
  return 1;
}
u32 FlowModuleTrackMapC::GSStop() {
  TrackMapShutdown();
  return 1;
}

// ---- FMVictoryLane
static const FlowModuleListEntryT _FMVictoryLaneDependencies[] = {{&FMResource}, {&FMLogicalTrack}, {&FMAnimVictoryLane}, {&FMLogicalCar}, {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr}, {&FMSimpleObject}, {&FMGlib}, {&FMGlibRender}, {&FMParticleSys}, {&FMMotionObj}, {&FMCamera}, {&FMRenderSky}, {&FMRenderCar}, {&FMSoundEffects}, {&FMMotionBlur}, {&FMSoundSwapPreRace}, {nullptr}};
static const FlowModuleListEntryT _FMVictoryLaneAntiDependencies[] = {{nullptr}};
// Its own work is one init and one shutdown; the scene rests on the modules in the dependency
// list, among them sky, cars, particles and motion blur. Whatever VictoryLaneInit comes to need
// from a further module should be added there.
GS_DEFINE_FLOW_MODULE(FlowModuleVictoryLaneC, FMVictoryLane, "VictoryLane", _FMVictoryLaneDependencies, _FMVictoryLaneAntiDependencies)
u32 FlowModuleVictoryLaneC::GSStart() {
  VictoryLaneInit();
  return 1;
}
u32 FlowModuleVictoryLaneC::GSStop() {
  VictoryLaneShutdown();
  return 1;
}
