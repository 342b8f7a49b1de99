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
#include "game/render/pitcrew.h"
#include "game/render/trackobj.h"
#include "game/flow/fmmodules.h"

static u8 _FMAnimCamStarted;

// The pit crew in the first local player's team colours.
static MotObjColorInfo_t _TeamInfo;
static ObjListHdr_t* pPitActionList;
// What FMPitCrew started: the crew and pit actions, the platform part.
enum : u8 { kPitCrewActions = 1, kPitCrewPlatform = 2 };
static u8 _FMPitCrewState;

static s32 _NMPitBnr_GetNumberOfPitsForSeries() {
  const s32 series = GameGetActiveSeries();
  return (series == 3 || series == 4) ? 0 : GameGetNumRacers();
}

// Shows every stall, then hides each run of stalls that no car of the race
// uses with one call.
static void _NMPitBnr_TurnOffInappropriatePits() {
  constexpr s32 kStalls = 43;
  u8 used[44] = {};
  const s32 cars = _NMPitBnr_GetNumberOfPitsForSeries();
  for (s32 i = 0; i < cars && i < 44; ++i) {
    const s32 stall = CarGetPitStall(i);
    if (stall >= 0 && stall < 44) used[stall] = 1;
  }
  LLTrackObj_TurnOnPits_Range(0, kStalls - 1);
  for (s32 s = 0; s < kStalls;) {
    if (used[s]) {
      ++s;
      continue;
    }
    const s32 first = s;
    while (s < kStalls && !used[s]) ++s;
    LLTrackObj_TurnOffPits_Range(first, s - 1);
  }
}

// ---- FMAnimCam
static const FlowModuleListEntryT _FMAnimCamDependencies[] = {{&FMMotionObj}, {&FMPitCrew}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleAnimCamC, FMAnimCam, "AnimCam", _FMAnimCamDependencies, nullptr)
u32 FlowModuleAnimCamC::GSStart() {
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
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleCarShadowC, FMCarShadow, "Car Shadow", _FMCarShadowDependencies, nullptr,
                           (CarSdwInit(GameGetActiveSeries(), GameGetActiveProductionCarModel())),
                           (CarSdwShutdown()))

// ---- FMCelebration
static const FlowModuleListEntryT _FMCelebrationDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMCelebrationAntiDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleCelebrationC, FMCelebration, "Celebration", _FMCelebrationDependencies, _FMCelebrationAntiDependencies,
                           (CelebrationInit()),
                           (CelebrationShutdown()))

// ---- FMCustomPitBnr
static const FlowModuleListEntryT _FMCustomPitBnrDependencies[] = {{&FMRenderTrack}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleCustomPitBnrC, FMCustomPitBnr, "Custom PitBanner (Render)", _FMCustomPitBnrDependencies, nullptr,
                           (PitBnrSetupCustomBanners()),
                           (void)0)

// ---- FMDMShadow
static const FlowModuleListEntryT _FMDMShadowDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleDMShadowC, FMDMShadow, "DM Shadow", _FMDMShadowDependencies, nullptr,
                           (DMSdwInit()),
                           (DMSdwShutdown()))

// ---- FMEnvMgr
static const FlowModuleListEntryT _FMEnvMgrDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleEnvMgrC, FMEnvMgr, "EnvMgr", _FMEnvMgrDependencies, nullptr,
                           (EnvGameSetup()),
                           (EnvShutdown()))

// ---- FMHeatShimmer
static const FlowModuleListEntryT _FMHeatShimmerDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleHeatShimmerC, FMHeatShimmer, "HeatShimmer", _FMHeatShimmerDependencies, nullptr,
                           (ShimmerInit()),
                           (ShimmerShutdown()))

// ---- FMIBL
static const FlowModuleListEntryT _FMIBLDependencies[] = {{&FMLogicalTrack}, {&FMLine}, {&FMAISpeeds}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleIBLC, FMIBL, "IBL", _FMIBLDependencies, nullptr,
                           (IBLInit(), IBLRefreshShowStatusBasedOnDB()),
                           (IBLShutdown()))

// ---- FMMarks
static const FlowModuleListEntryT _FMMarksDependencies[] = {{&FMEventQueue}, {&FMGameManager}, {&FMGlibRender}, {&FMEffectResource}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleMarksC, FMMarks, "Marks", _FMMarksDependencies, nullptr,
                           (SkidInitSkids(), ScuffInitScuffs()),
                           (SkidDestroySkids(), ScuffDestroyScuffs()))

// ---- FMMotionBlur
static const FlowModuleListEntryT _FMMotionBlurDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleMotionBlurC, FMMotionBlur, "Motion Blur", _FMMotionBlurDependencies, nullptr,
                           (LLMotBlurInit()),
                           (LLMotBlurShutdown()))

// ---- FMParticleSys
static const FlowModuleListEntryT _FMParticleSysDependencies[] = {{&FMRenderCar}, {&FMGameManager}, {&FMGlibRender}, {&FMEffectResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleParticleSysC, FMParticleSys, "ParticleSys", _FMParticleSysDependencies, nullptr)
u32 FlowModuleParticleSysC::GSStart() {
  u32 old = DSSetAlignment(16);
  ParticlesInit(GameGetNumPlayersLocal());
  SparksInit();
  FlameTrailInit();
  ParticleLimitsInit();
  DSSetAlignment(old);
  return 1;
}
u32 FlowModuleParticleSysC::GSStop() {
  ParticleLimitsShutdown();
  FlameTrailShutdown();
  SparksShutdown();
  ParticlesShutdown();
  return 1;
}

// ---- FMPitBnr
static const FlowModuleListEntryT _FMPitBnrDependencies[] = {{&FMLogicalCar}, {&FMRenderTrack}, {&FMCustomPitBnr}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModulePitBnrC, FMPitBnr, "PitBanner (Render)", _FMPitBnrDependencies, nullptr,
                           (PitBnrPatch(), _NMPitBnr_TurnOffInappropriatePits()),
                           (void)0)

// ---- FMPitCrew
static const FlowModuleListEntryT _FMPitCrewDependencies[] = {{&FMMotionObj}, {&FMLogicalTrack}, {&FMLine}, {&FMRenderCar}, {&FMSharedMemAnimSound}, {&FMAnim}, {&FMPitOfficial}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePitCrewC, FMPitCrew, "PitCrewDM(Render)", _FMPitCrewDependencies, nullptr)
u32 FlowModulePitCrewC::GSStart() {
  _FMPitCrewState = 0;
  if (RSRaceTypeIsDemo()) return 1;
  if (GameGetNumPlayersLocal() == 1) {
    _TeamInfo.Count = 1;
    _TeamInfo.pColorA = static_cast<f32*>(MemAllocMem(16, 0, 0));
    _TeamInfo.pColorB = static_cast<f32*>(MemAllocMem(16, 0, 0));
    u8 a[3] = {}, b[3] = {};
    CarGetPlayerTeamColors(0, a, b);
    for (int i = 0; i < 3; ++i) {
      _TeamInfo.pColorA[i] = f32(a[i]);
      _TeamInfo.pColorB[i] = f32(b[i]);
    }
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
    PitActionShutdown();
    MusicProcess();
    ObjDelList(pPitActionList);
    PitCrewDelObjType();
    PropDelObjType();
    pPitActionList = nullptr;
    MemFree(_TeamInfo.pColorA);
    MemFree(_TeamInfo.pColorB);
    _TeamInfo.pColorA = nullptr;
    _TeamInfo.pColorB = nullptr;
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
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleRenderCarC, FMRenderCar, "Car(Render)", _FMRenderCarDependencies, nullptr,
                           (CarObjInit(GameGetActiveSeries(), GameGetActiveProductionCarModel())),
                           (CarObjShutdown()))

// ---- FMRenderLogicalCar
static const FlowModuleListEntryT _FMRenderLogicalCarDependencies[] = {{&FMLogicalCar}, {&FMRenderCar}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleRenderLogicalCarC, FMRenderLogicalCar, "Render Logical Car", _FMRenderLogicalCarDependencies, nullptr,
                           (CarObjLogicalRenderInit()),
                           (CarObjLogicalRenderShutdown()))

// ---- FMRenderSky
static const FlowModuleListEntryT _FMRenderSkyDependencies[] = {{&FMEffectResource}, {&FMEnvMgr}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleRenderSkyC, FMRenderSky, "Sky(Render)", _FMRenderSkyDependencies, nullptr,
                           (PollInit(), OpticsInit(3), CameraFlashInit(), SkyObjAddObjType(), PaceLightsInit(), TrackLightsInitOptics(), LLTracklightInstallTextures()),
                           (LLTracklightUninstallTextures(), TrackLightsShutdownOptics(), PaceLightsShutdown(), SkyObjDelObjType(), CameraFlashShutdown(), OpticsShutdown(), PollShutdown()))

// ---- FMRenderTrack
static const FlowModuleListEntryT _FMRenderTrackDependencies[] = {{&FMEffectResource}, {&FMMemBudget}, {&FMEnvMgr}, {&FMLogicalTrack}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleRenderTrackC, FMRenderTrack, "Track(Render)", _FMRenderTrackDependencies, nullptr,
                           (TrackObjInit()),
                           (TrackObjShutdown()))

// ---- FMSimpleObject
static const FlowModuleListEntryT _FMSimpleObjectDependencies[] = {{&FMGameManager}, {&FMGlib}, {&FMGlibRender}, {&FMLine}, {&FMAISpeeds}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleSimpleObjectC, FMSimpleObject, "Simple Object", _FMSimpleObjectDependencies, nullptr,
                           (ScoringTowerInit(), SimpleObjInit()),
                           (SimpleObjShutdown(), ScoringTowerShutdown()))

// ---- FMTrackMap
static const FlowModuleListEntryT _FMTrackMapDependencies[] = {{&FMGameManager}, {&FMLogicalTrack}, {&FMLogicalCar}, {&FMLine}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleTrackMapC, FMTrackMap, "TrackMap", _FMTrackMapDependencies, nullptr,
                           (TrackMapInit()),
                           (TrackMapShutdown()))

// ---- FMVictoryLane
static const FlowModuleListEntryT _FMVictoryLaneDependencies[] = {{&FMResource}, {&FMLogicalTrack}, {&FMAnimVictoryLane}, {&FMLogicalCar}, {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr}, {&FMSimpleObject}, {&FMGlib}, {&FMGlibRender}, {&FMParticleSys}, {&FMMotionObj}, {&FMCamera}, {&FMRenderSky}, {&FMRenderCar}, {&FMSoundEffects}, {&FMMotionBlur}, {&FMSoundSwapPreRace}, {nullptr}};
static const FlowModuleListEntryT _FMVictoryLaneAntiDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleVictoryLaneC, FMVictoryLane, "VictoryLane", _FMVictoryLaneDependencies, _FMVictoryLaneAntiDependencies,
                           (VictoryLaneInit()),
                           (VictoryLaneShutdown()))
