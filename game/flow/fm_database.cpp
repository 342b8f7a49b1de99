// Flow modules: database and save data.
#include "Source/Common/MemoryCard/memcard.h"
#include "game/db/dbutil.h"
#include "game/db/memcardgroup.h"
#include "game/db/savefile.h"
#include "game/db/userfile.h"
#include "game/modes/seasonmgr.h"
#include "game/flow/fmmodules.h"

// Whether FMSpeedZone loaded the speed-zone database.
static u8 _FMSpeedZoneLoaded;

// ---- FMDB
static const FlowModuleListEntryT _FMDBDependencies[] = {{&FMResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDBC, FMDB, "DB", _FMDBDependencies, nullptr)
u32 FlowModuleDBC::GSStart() { return 1; }
u32 FlowModuleDBC::GSStop() { return 1; }

// ---- FMDBConst
static const FlowModuleListEntryT _FMDBConstDependencies[] = {{&FMDB}, {&FMSort}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDBConstC, FMDBConst, "DB Constants", _FMDBConstDependencies, nullptr)
u32 FlowModuleDBConstC::GSStart() {
  DBCInit();
  return 1;
}
u32 FlowModuleDBConstC::GSStop() {
  DBCShutdown();
  return 1;
}

// ---- FMLightning
static const FlowModuleListEntryT _FMLightningDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLightningC, FMLightning, "Lightning Module", _FMLightningDependencies, nullptr)
u32 FlowModuleLightningC::GSStart() {
  DbUtilLoadGameModeDB(0);
  UnlockRefresh();
  return 1;
}
u32 FlowModuleLightningC::GSStop() {
  DbUtilResetDB();
  return 1;
}

// ---- FMMemoryCard
static const FlowModuleListEntryT _FMMemoryCardDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMemoryCardC, FMMemoryCard, "MemoryCard", _FMMemoryCardDependencies, nullptr)
u32 FlowModuleMemoryCardC::GSStart() {
  MemCInit();
  MemCSetDeviceChangeCallback(DbUserFileDeviceStatusCallback);
  LLmcOpenIconResource();
  return 1;
}
u32 FlowModuleMemoryCardC::GSStop() {
  LLmcCloseIconResource();
  MemCShutdown();
  return 1;
}

// ---- FMMemoryCardVeltra
static const FlowModuleListEntryT _FMMemoryCardVeltraDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMMemoryCardVeltraAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMemoryCardVeltraC, FMMemoryCardVeltra, "MemoryCardVELTRA", _FMMemoryCardVeltraDependencies, _FMMemoryCardVeltraAntiDependencies)
u32 FlowModuleMemoryCardVeltraC::GSStart() {
  MemoryCardStartGroup();
  MemoryCardSetPort(MEMC_PORT_1);
  MemoryCardSetPollingType(79);
  MemoryCardEnablePolling(1);
  return 1;
}
u32 FlowModuleMemoryCardVeltraC::GSStop() {
  MemoryCardStopGroup();
  return 1;
}

// ---- FMSpeedZone
static const FlowModuleListEntryT _FMSpeedZoneDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSpeedZoneC, FMSpeedZone, "SpeedZone Module", _FMSpeedZoneDependencies, nullptr)
u32 FlowModuleSpeedZoneC::GSStart() {
  // Started again at stop time when the career group's state changed.
  _FMSpeedZoneLoaded = flowManager.IsGroupStarted(FG_CAREER) ? 0 : 1;
  if (_FMSpeedZoneLoaded) DbUtilLoadGameModeDB(2);
  return 1;
}
u32 FlowModuleSpeedZoneC::GSStop() {
  if (_FMSpeedZoneLoaded) DbUtilResetDB();
  _FMSpeedZoneLoaded = 0;
  return 1;
}

// ---- FMUserFiles
static const FlowModuleListEntryT _FMUserFilesDependencies[] = {{&FMUserProfiles}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUserFilesC, FMUserFiles, "User Files", _FMUserFilesDependencies, nullptr)
u32 FlowModuleUserFilesC::GSStart() {
  DbUserFileInit();
  return 1;
}
u32 FlowModuleUserFilesC::GSStop() {
  DbUserFileShutdown();
  return 1;
}

// ---- FMUserProfiles
static const FlowModuleListEntryT _FMUserProfilesDependencies[] = {{&FMDB}, {&FMDBConst}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUserProfilesC, FMUserProfiles, "User Profiles", _FMUserProfilesDependencies, nullptr)
u32 FlowModuleUserProfilesC::GSStart() { return 1; }
u32 FlowModuleUserProfilesC::GSStop() { return 1; }

// ---- FMUserProfilesInGame
static const FlowModuleListEntryT _FMUserProfilesInGameDependencies[] = {{&FMUserProfiles}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUserProfilesInGameC, FMUserProfilesInGame, "User Profiles (in-game)", _FMUserProfilesInGameDependencies, nullptr)
u32 FlowModuleUserProfilesInGameC::GSStart() { return 1; }
u32 FlowModuleUserProfilesInGameC::GSStop() { return 1; }
