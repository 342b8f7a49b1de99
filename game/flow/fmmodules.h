// Every flow module of the game: one class and one static instance each.
#pragma once
#include "game/flow/gsflow.h"
#include "game/flow/membudget.h"
#include "game/race/blackflag.h"

// Expands to a class that derives publicly from GSFlowModuleC and holds just the shared
// operations. The closing semicolon is left to the place of use, so write
// GS_DECLARE_FLOW_MODULE(X); and follow it with an extern for the instance. A module that needs a
// field or method of its own can't use this macro and is written out in full, as FMOnlineMemoryC
// and FlowModuleLogicalCarC are. Don't put a line comment before one of the backslashes: lines are
// joined before comments are removed, so it would swallow the rest of the macro.
#define GS_DECLARE_FLOW_MODULE(Class)        \
  class Class : public GSFlowModuleC {       \
   public:                                   \
    GS_FLOW_MODULE_OPERATIONS                \
  }

// Engine core services
GS_DECLARE_FLOW_MODULE(FlowModuleDMAC);
// The extern only declares the object. One source file must define it: none gives a link error,
// and a second definition breaks the program. Constructors of statics in other source files must
// not count on the object being ready, because C++ leaves the order of dynamic initialisation
// between source files open.
extern FlowModuleDMAC FMDMA;
GS_DECLARE_FLOW_MODULE(FlowModuleDMAMemC);
extern FlowModuleDMAMemC FMDMAMem;
GS_DECLARE_FLOW_MODULE(FlowModuleDMAResizeFEToRaceC);
extern FlowModuleDMAResizeFEToRaceC FMDMAResizeFEToRace;
GS_DECLARE_FLOW_MODULE(FlowModuleDMAResizeRaceToFEC);
// A separate type from FMDMAResizeFEToRace, so the two directions are two modules with an object
// each, not one module with a switch.
extern FlowModuleDMAResizeRaceToFEC FMDMAResizeRaceToFE;
GS_DECLARE_FLOW_MODULE(FlowModuleDebugC);
extern FlowModuleDebugC FMDebug;
GS_DECLARE_FLOW_MODULE(FlowModuleFileCacheC);
extern FlowModuleFileCacheC FMFileCache;
GS_DECLARE_FLOW_MODULE(FlowModuleFileCacheProcessC);
extern FlowModuleFileCacheProcessC FMFileCacheProcess;
GS_DECLARE_FLOW_MODULE(FlowModuleFileIOC);
extern FlowModuleFileIOC FMFileIO;
GS_DECLARE_FLOW_MODULE(FlowModuleMathC);
extern FlowModuleMathC FMMath;
GS_DECLARE_FLOW_MODULE(FlowModuleMatrixC);
extern FlowModuleMatrixC FMMatrix;
GS_DECLARE_FLOW_MODULE(FlowModuleObjectC);
extern FlowModuleObjectC FMObject;
// Keeps the id of the heap it carves out of the main heap.
class FMOnlineMemoryC : public GSFlowModuleC {
 public:
  // Stays in the public section together with the getter. A class written out by hand needs this
  // line just as the macro's classes do, since it brings in the shared module operations.
  GS_FLOW_MODULE_OPERATIONS
  // The online heap's id; 0 while the module is stopped.
  u32 GetOnlinePermHeapID() const { return m_uHeapID; }

 private:
  // The initialiser makes the getter return 0 before the first start too, not only after a stop.
  // Code that starts and stops the module has to keep that rule, because 0 is the only sign a
  // caller gets that there is no online heap.
  u32 m_uHeapID = 0;
};
extern FMOnlineMemoryC FMOnlineMemory;
GS_DECLARE_FLOW_MODULE(FlowModuleOscilloscopeC);
extern FlowModuleOscilloscopeC FMOscilloscope;
GS_DECLARE_FLOW_MODULE(FlowModuleProfileC);
extern FlowModuleProfileC FMProfile;
GS_DECLARE_FLOW_MODULE(FlowModuleQuickloadFrontendC);
extern FlowModuleQuickloadFrontendC FMQuickloadFrontend;
GS_DECLARE_FLOW_MODULE(FlowModuleQuickloadInGameC);
extern FlowModuleQuickloadInGameC FMQuickloadInGame;
GS_DECLARE_FLOW_MODULE(FlowModuleRandC);
extern FlowModuleRandC FMRand;
GS_DECLARE_FLOW_MODULE(FlowModuleResourceC);
extern FlowModuleResourceC FMResource;
GS_DECLARE_FLOW_MODULE(FlowModuleSharedMemC);
extern FlowModuleSharedMemC FMSharedMem;
GS_DECLARE_FLOW_MODULE(FlowModuleSharedMemAnimSoundC);
extern FlowModuleSharedMemAnimSoundC FMSharedMemAnimSound;
GS_DECLARE_FLOW_MODULE(FlowModuleSortC);
extern FlowModuleSortC FMSort;
GS_DECLARE_FLOW_MODULE(FlowModuleTimeC);
extern FlowModuleTimeC FMTime;
GS_DECLARE_FLOW_MODULE(FlowModuleUSBKeyboardC);
extern FlowModuleUSBKeyboardC FMUSBKeyboard;

// Database and save data
GS_DECLARE_FLOW_MODULE(FlowModuleDBC);
// A start can return with the database still down, so look at FMDBGetStartError afterwards; null
// means there is no failure to report. This matters to the game manager, whose look-ups fill their
// result with a default before the query: GameGetMaxNumRacersForSeriesPointsRace, for example,
// begins with 43.
extern FlowModuleDBC FMDB;
// Why the last start of FMDB left the database down, or null.
const char* FMDBGetStartError();
GS_DECLARE_FLOW_MODULE(FlowModuleDBConstC);
extern FlowModuleDBConstC FMDBConst;
GS_DECLARE_FLOW_MODULE(FlowModuleLightningC);
// While the FG_LIGHTNING group runs, Rules in the game manager passes over the stored gameplay
// settings: race length is 100 percent, pit mode 1 and damage 2, and the difficulty comes from the
// scenario.
extern FlowModuleLightningC FMLightning;
GS_DECLARE_FLOW_MODULE(FlowModuleMemoryCardC);
extern FlowModuleMemoryCardC FMMemoryCard;
GS_DECLARE_FLOW_MODULE(FlowModuleMemoryCardVeltraC);
extern FlowModuleMemoryCardVeltraC FMMemoryCardVeltra;
GS_DECLARE_FLOW_MODULE(FlowModuleSpeedZoneC);
extern FlowModuleSpeedZoneC FMSpeedZone;
GS_DECLARE_FLOW_MODULE(FlowModuleUserFilesC);
extern FlowModuleUserFilesC FMUserFiles;
GS_DECLARE_FLOW_MODULE(FlowModuleUserProfilesC);
extern FlowModuleUserProfilesC FMUserProfiles;
GS_DECLARE_FLOW_MODULE(FlowModuleUserProfilesInGameC);
extern FlowModuleUserProfilesInGameC FMUserProfilesInGame;

// Game setup, flow and loading screens
GS_DECLARE_FLOW_MODULE(FlowModuleBootC);
extern FlowModuleBootC FMBoot;
GS_DECLARE_FLOW_MODULE(FlowModuleGameManagerC);
// The race set-up is not kept in this object but in _gmData and a few file statics of
// gamemanager.cpp. Order counts there. GameSetGameMode comes before GameSetRaceId, which picks the
// session mask by mode: a quick race of all-star type 0 gets 0x33, type 3 gets 0x37 and other
// types 0x20. GameManagerInit then reads the race id back from the database and uses that mask.
// GameManagerShutdown sets the mask to 0, so it must be set again before the next init.
extern FlowModuleGameManagerC FMGameManager;
GS_DECLARE_FLOW_MODULE(FlowModuleGameSettingsC);
extern FlowModuleGameSettingsC FMGameSettings;
GS_DECLARE_FLOW_MODULE(FlowModuleLoadingColdbootC);
extern FlowModuleLoadingColdbootC FMLoadingColdboot;
GS_DECLARE_FLOW_MODULE(FlowModuleLoadingDemoC);
extern FlowModuleLoadingDemoC FMLoadingDemo;
GS_DECLARE_FLOW_MODULE(FlowModuleLoadingFrontendC);
extern FlowModuleLoadingFrontendC FMLoadingFrontend;
GS_DECLARE_FLOW_MODULE(FlowModuleLoadingIngameC);
extern FlowModuleLoadingIngameC FMLoadingIngame;
GS_DECLARE_FLOW_MODULE(FlowModulePlayerManagerC);
extern FlowModulePlayerManagerC FMPlayerManager;
GS_DECLARE_FLOW_MODULE(FlowModuleQuickRaceC);
// To ask whether a quick race is on, the game manager passes the group id FG_QUICK_RACE to
// flowManager and does not query this object. While that group runs, a preset other than 4
// replaces the stored difficulty, damage, pit and yellow-flag settings.
extern FlowModuleQuickRaceC FMQuickRace;

// Fixed resource files
GS_DECLARE_FLOW_MODULE(FlowModuleCarResourceC);
extern FlowModuleCarResourceC FMCarResource;
GS_DECLARE_FLOW_MODULE(FlowModuleCarResourceFEC);
extern FlowModuleCarResourceFEC FMCarResourceFE;
GS_DECLARE_FLOW_MODULE(FlowModuleEffectResourceC);
extern FlowModuleEffectResourceC FMEffectResource;

// Race world
GS_DECLARE_FLOW_MODULE(FlowModuleBodyDamageC);
extern FlowModuleBodyDamageC FMBodyDamage;
GS_DECLARE_FLOW_MODULE(FlowModuleCollisionC);
extern FlowModuleCollisionC FMCollision;
GS_DECLARE_FLOW_MODULE(FlowModuleLineC);
extern FlowModuleLineC FMLine;
// Written out instead of using the macro because it adds GSReset to the shared operations.
class FlowModuleLogicalCarC : public GSFlowModuleC {
 public:
  GS_FLOW_MODULE_OPERATIONS
  // Rebuilds the cars without a flow transition; the start count is left
  // alone. Returns 1.
  u32 GSReset();
};
// Call GSReset on this object. As it leaves the start count alone, it must not be paired with an
// extra stop.
extern FlowModuleLogicalCarC FMLogicalCar;
GS_DECLARE_FLOW_MODULE(FlowModuleLogicalTrackC);
extern FlowModuleLogicalTrackC FMLogicalTrack;
GS_DECLARE_FLOW_MODULE(FlowModuleRaceManagerDebrisC);
extern FlowModuleRaceManagerDebrisC FMRaceManagerDebris;

// Race control
GS_DECLARE_FLOW_MODULE(FlowModuleEventQueueC);
extern FlowModuleEventQueueC FMEventQueue;
GS_DECLARE_FLOW_MODULE(FlowModuleLogicalPitC);
extern FlowModuleLogicalPitC FMLogicalPit;
GS_DECLARE_FLOW_MODULE(FlowModulePitManagerC);
extern FlowModulePitManagerC FMPitManager;
GS_DECLARE_FLOW_MODULE(FlowModulePreRaceC);
extern FlowModulePreRaceC FMPreRace;
GS_DECLARE_FLOW_MODULE(FlowModuleQuickCautionC);
extern FlowModuleQuickCautionC FMQuickCaution;
GS_DECLARE_FLOW_MODULE(FlowModuleRaceIntroC);
extern FlowModuleRaceIntroC FMRaceIntro;
GS_DECLARE_FLOW_MODULE(FlowModuleRaceManagerSysC);
extern FlowModuleRaceManagerSysC FMRaceManagerSys;
GS_DECLARE_FLOW_MODULE(FlowModuleRaceMonitorC);
extern FlowModuleRaceMonitorC FMRaceMonitor;
GS_DECLARE_FLOW_MODULE(FlowModuleRacePreGreenC);
extern FlowModuleRacePreGreenC FMRacePreGreen;
GS_DECLARE_FLOW_MODULE(FlowModuleRaceSimulatorC);
// Set-up counts depend on whether a simulation is running. For race type 7, CountsAndLaps gives 1
// racer, 1 car and no AI while RSIM_IsCurrentlySimulating holds; otherwise a car manager with 3
// cars gives 3 racers, 2 AI and 4 cars, the extra one being added on top of the racers.
extern FlowModuleRaceSimulatorC FMRaceSimulator;
GS_DECLARE_FLOW_MODULE(FlowModuleRespectIndC);
extern FlowModuleRespectIndC FMRespectInd;
GS_DECLARE_FLOW_MODULE(FlowModuleShareDraftC);
extern FlowModuleShareDraftC FMShareDraft;
GS_DECLARE_FLOW_MODULE(FlowModuleStatMgrC);
extern FlowModuleStatMgrC FMStatMgr;
GS_DECLARE_FLOW_MODULE(FlowModuleStylePointsIGC);
extern FlowModuleStylePointsIGC FMStylePointsIG;

// AI
GS_DECLARE_FLOW_MODULE(FlowModuleAIC);
extern FlowModuleAIC FMAI;
GS_DECLARE_FLOW_MODULE(FlowModuleAISpeedsC);
extern FlowModuleAISpeedsC FMAISpeeds;

// Rendering engine
GS_DECLARE_FLOW_MODULE(FlowModuleAnimC);
extern FlowModuleAnimC FMAnim;
GS_DECLARE_FLOW_MODULE(FlowModuleAnimVictoryLaneC);
extern FlowModuleAnimVictoryLaneC FMAnimVictoryLane;
GS_DECLARE_FLOW_MODULE(FlowModuleCameraC);
extern FlowModuleCameraC FMCamera;
GS_DECLARE_FLOW_MODULE(FlowModuleFontC);
extern FlowModuleFontC FMFont;
GS_DECLARE_FLOW_MODULE(FlowModuleGlibC);
extern FlowModuleGlibC FMGlib;
GS_DECLARE_FLOW_MODULE(FlowModuleGlibRenderC);
extern FlowModuleGlibRenderC FMGlibRender;
GS_DECLARE_FLOW_MODULE(FlowModuleMotionObjC);
extern FlowModuleMotionObjC FMMotionObj;
GS_DECLARE_FLOW_MODULE(FlowModuleTextureC);
extern FlowModuleTextureC FMTexture;
GS_DECLARE_FLOW_MODULE(FlowModuleVRAMC);
extern FlowModuleVRAMC FMVRAM;
GS_DECLARE_FLOW_MODULE(FlowModuleVRAMHeapFEC);
extern FlowModuleVRAMHeapFEC FMVRAMHeapFE;
GS_DECLARE_FLOW_MODULE(FlowModuleViewportC);
extern FlowModuleViewportC FMViewport;

// Race presentation
GS_DECLARE_FLOW_MODULE(FlowModuleAnimCamC);
extern FlowModuleAnimCamC FMAnimCam;
GS_DECLARE_FLOW_MODULE(FlowModuleCarShadowC);
extern FlowModuleCarShadowC FMCarShadow;
GS_DECLARE_FLOW_MODULE(FlowModuleCelebrationC);
extern FlowModuleCelebrationC FMCelebration;
GS_DECLARE_FLOW_MODULE(FlowModuleCustomPitBnrC);
extern FlowModuleCustomPitBnrC FMCustomPitBnr;
GS_DECLARE_FLOW_MODULE(FlowModuleDMShadowC);
extern FlowModuleDMShadowC FMDMShadow;
GS_DECLARE_FLOW_MODULE(FlowModuleEnvMgrC);
extern FlowModuleEnvMgrC FMEnvMgr;
GS_DECLARE_FLOW_MODULE(FlowModuleHeatShimmerC);
extern FlowModuleHeatShimmerC FMHeatShimmer;
GS_DECLARE_FLOW_MODULE(FlowModuleIBLC);
// Its per-player switch is driven from Assists in the game manager. With assists allowed,
// IBLRefreshShowStatusBasedOnDB is called after the loop that writes the local players' line flags
// to the database; moved before the loop, it would run ahead of those writes. In a mode that
// allows no assists, the switch is turned off for each player slot.
extern FlowModuleIBLC FMIBL;
GS_DECLARE_FLOW_MODULE(FlowModuleMarksC);
extern FlowModuleMarksC FMMarks;
GS_DECLARE_FLOW_MODULE(FlowModuleMotionBlurC);
extern FlowModuleMotionBlurC FMMotionBlur;
GS_DECLARE_FLOW_MODULE(FlowModuleParticleSysC);
extern FlowModuleParticleSysC FMParticleSys;
GS_DECLARE_FLOW_MODULE(FlowModulePitBnrC);
extern FlowModulePitBnrC FMPitBnr;
GS_DECLARE_FLOW_MODULE(FlowModulePitCrewC);
extern FlowModulePitCrewC FMPitCrew;
GS_DECLARE_FLOW_MODULE(FlowModulePitOfficialC);
extern FlowModulePitOfficialC FMPitOfficial;
GS_DECLARE_FLOW_MODULE(FlowModuleRenderCarC);
extern FlowModuleRenderCarC FMRenderCar;
GS_DECLARE_FLOW_MODULE(FlowModuleRenderLogicalCarC);
extern FlowModuleRenderLogicalCarC FMRenderLogicalCar;
GS_DECLARE_FLOW_MODULE(FlowModuleRenderSkyC);
extern FlowModuleRenderSkyC FMRenderSky;
GS_DECLARE_FLOW_MODULE(FlowModuleRenderTrackC);
extern FlowModuleRenderTrackC FMRenderTrack;
GS_DECLARE_FLOW_MODULE(FlowModuleSimpleObjectC);
extern FlowModuleSimpleObjectC FMSimpleObject;
GS_DECLARE_FLOW_MODULE(FlowModuleTrackMapC);
extern FlowModuleTrackMapC FMTrackMap;
GS_DECLARE_FLOW_MODULE(FlowModuleVictoryLaneC);
extern FlowModuleVictoryLaneC FMVictoryLane;

// Cameras, replays and input
GS_DECLARE_FLOW_MODULE(FlowModuleDemoCameraC);
extern FlowModuleDemoCameraC FMDemoCamera;
GS_DECLARE_FLOW_MODULE(FlowModuleDemoCameraEnableC);
extern FlowModuleDemoCameraEnableC FMDemoCameraEnable;
GS_DECLARE_FLOW_MODULE(FlowModuleDemoCameraVptC);
extern FlowModuleDemoCameraVptC FMDemoCameraVpt;
GS_DECLARE_FLOW_MODULE(FlowModuleForceFeedbackC);
extern FlowModuleForceFeedbackC FMForceFeedback;
GS_DECLARE_FLOW_MODULE(FlowModuleHighlightC);
extern FlowModuleHighlightC FMHighlight;
GS_DECLARE_FLOW_MODULE(FlowModuleMarketingC);
// GameManagerInit hands the flag kept by GameSetMarketingSetting to SetMarketingMode, so set the
// flag before init. Demo mode then calls SetMarketingMode(0) later in the same init, whatever the
// flag says.
extern FlowModuleMarketingC FMMarketing;
GS_DECLARE_FLOW_MODULE(FlowModulePeripheralC);
extern FlowModulePeripheralC FMPeripheral;
GS_DECLARE_FLOW_MODULE(FlowModuleRaceManagerHighlightC);
extern FlowModuleRaceManagerHighlightC FMRaceManagerHighlight;
GS_DECLARE_FLOW_MODULE(FlowModuleRaceVptC);
extern FlowModuleRaceVptC FMRaceVpt;
GS_DECLARE_FLOW_MODULE(FlowModuleWreckReplayC);
extern FlowModuleWreckReplayC FMWreckReplay;

// Audio
GS_DECLARE_FLOW_MODULE(FlowModuleMusicC);
extern FlowModuleMusicC FMMusic;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundC);
extern FlowModuleSoundC FMSound;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundCollisionC);
extern FlowModuleSoundCollisionC FMSoundCollision;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundDamageC);
extern FlowModuleSoundDamageC FMSoundDamage;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundDataC);
extern FlowModuleSoundDataC FMSoundData;
// The event-module banks of a race (slots 0-2) and the stream slot 2 loops,
// by series and production car model.
struct FMSoundRaceBanks {
  // Fields bank0 to bank2 match slots 0 to 2, and stream2 goes with bank2 alone. All four are s32,
  // so a brace list in the wrong order still compiles.
  s32 bank0, bank1, bank2, stream2;
};
// Returns the set by value, so the caller has nothing to free. Both arguments are s32 and can be
// swapped without a compile error. A caller that takes the model from
// GameGetActiveProductionCarModel passes -1 for any series other than 4, and also when series 4
// yields no model.
FMSoundRaceBanks FMSoundRaceBanksOf(s32 series, s32 productionModel);
GS_DECLARE_FLOW_MODULE(FlowModuleSoundDebrisC);
extern FlowModuleSoundDebrisC FMSoundDebris;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundEffectsC);
extern FlowModuleSoundEffectsC FMSoundEffects;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundEngineC);
extern FlowModuleSoundEngineC FMSoundEngine;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundFakeDopplerC);
extern FlowModuleSoundFakeDopplerC FMSoundFakeDoppler;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundFrontendC);
extern FlowModuleSoundFrontendC FMSoundFrontend;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundGameC);
extern FlowModuleSoundGameC FMSoundGame;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundMinimalC);
extern FlowModuleSoundMinimalC FMSoundMinimal;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundPitC);
extern FlowModuleSoundPitC FMSoundPit;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundScrapesC);
extern FlowModuleSoundScrapesC FMSoundScrapes;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundSwapCrashC);
extern FlowModuleSoundSwapCrashC FMSoundSwapCrash;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundSwapPreRaceC);
extern FlowModuleSoundSwapPreRaceC FMSoundSwapPreRace;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundTiresC);
extern FlowModuleSoundTiresC FMSoundTires;
GS_DECLARE_FLOW_MODULE(FlowModuleSoundWindC);
extern FlowModuleSoundWindC FMSoundWind;
GS_DECLARE_FLOW_MODULE(FlowModuleSpeechC);
extern FlowModuleSpeechC FMSpeech;

// User interface
GS_DECLARE_FLOW_MODULE(FlowModuleFenraC);
extern FlowModuleFenraC FMFenra;
GS_DECLARE_FLOW_MODULE(FlowModuleFenraBootC);
extern FlowModuleFenraBootC FMFenraBoot;
GS_DECLARE_FLOW_MODULE(FlowModuleFenraInGameC);
extern FlowModuleFenraInGameC FMFenraInGame;
GS_DECLARE_FLOW_MODULE(FlowModuleFenraVeltraCustom3DC);
extern FlowModuleFenraVeltraCustom3DC FMFenraVeltraCustom3D;
GS_DECLARE_FLOW_MODULE(FlowModuleBakingFactoryC);
extern FlowModuleBakingFactoryC FMBakingFactory;
GS_DECLARE_FLOW_MODULE(FlowModuleKivSC);
// The object is named FMKivShared although the class is FlowModuleKivSC, so a search built from
// the class name won't find it.
extern FlowModuleKivSC FMKivShared;
GS_DECLARE_FLOW_MODULE(FlowModuleKeyboardC);
extern FlowModuleKeyboardC FMKeyboard;
GS_DECLARE_FLOW_MODULE(FlowModuleServiceManagerC);
extern FlowModuleServiceManagerC FMServiceManager;
GS_DECLARE_FLOW_MODULE(FlowModuleSmallNumC);
extern FlowModuleSmallNumC FMSmallNum;
GS_DECLARE_FLOW_MODULE(FlowModuleUISCarObjC);
extern FlowModuleUISCarObjC FMUISCarObj;
GS_DECLARE_FLOW_MODULE(FlowModuleUIStudioC);
extern FlowModuleUIStudioC FMUIStudio;

// Game modes
GS_DECLARE_FLOW_MODULE(FlowModuleCareerC);
// Career is tested in two ways in the game manager: by the mode GAMEMODE_CAREER and by the running
// group FG_CAREER. GameSetGameMode only stores the mode and starts no group, so code that changes
// one has to consider the other.
extern FlowModuleCareerC FMCareer;
GS_DECLARE_FLOW_MODULE(FlowModuleDravinC);
extern FlowModuleDravinC FMDravin;
GS_DECLARE_FLOW_MODULE(FlowModuleSZBlockArrowC);
extern FlowModuleSZBlockArrowC FMSZBlockArrow;
GS_DECLARE_FLOW_MODULE(FlowModuleSeasonC);
// In season mode GameSetRaceId takes the sessions from the current appointment. If players 0 or 1
// already hold results, it clears the low three bits, so 0x37 becomes 0x30; if not, it deletes the
// old results.
extern FlowModuleSeasonC FMSeason;
GS_DECLARE_FLOW_MODULE(FlowModuleSeasonStatMgrC);
// GameManagerStopRace wipes qualifying statistics by running group: only series 0 under FG_DRAVIN,
// none under FG_SEASON or FG_CAREER, and series 0 to 3 otherwise. FG_DRAVIN is tested first and
// wins if several run.
extern FlowModuleSeasonStatMgrC FMSeasonStatMgr;
GS_DECLARE_FLOW_MODULE(FlowModuleSpeedZoneIGC);
extern FlowModuleSpeedZoneIGC FMSpeedZoneIG;
GS_DECLARE_FLOW_MODULE(FlowModuleStylePointManagerC);
extern FlowModuleStylePointManagerC FMStylePointManager;
GS_DECLARE_FLOW_MODULE(FlowModuleStylePointMonitorC);
extern FlowModuleStylePointMonitorC FMStylePointMonitor;
