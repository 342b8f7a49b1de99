// Flow modules: database and save data.
#include "game/flow/fmmodules.h"

// ---- FMDB
static const FlowModuleListEntryT _FMDBDependencies[] = {{&FMResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDBC, FMDB, "DB", _FMDBDependencies, nullptr)
u32 FlowModuleDBC::GSStart() { return 1; }
u32 FlowModuleDBC::GSStop() { return 1; }

// ---- FMDBConst
static const FlowModuleListEntryT _FMDBConstDependencies[] = {{&FMDB}, {&FMSort}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDBConstC, FMDBConst, "DB Constants", _FMDBConstDependencies, nullptr)
u32 FlowModuleDBConstC::GSStart() { return 1; }
u32 FlowModuleDBConstC::GSStop() { return 1; }

// ---- FMLightning
static const FlowModuleListEntryT _FMLightningDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLightningC, FMLightning, "Lightning Module", _FMLightningDependencies, nullptr)
u32 FlowModuleLightningC::GSStart() { return 1; }
u32 FlowModuleLightningC::GSStop() { return 1; }

// ---- FMMemoryCard
static const FlowModuleListEntryT _FMMemoryCardDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMemoryCardC, FMMemoryCard, "MemoryCard", _FMMemoryCardDependencies, nullptr)
u32 FlowModuleMemoryCardC::GSStart() { return 1; }
u32 FlowModuleMemoryCardC::GSStop() { return 1; }

// ---- FMMemoryCardVeltra
static const FlowModuleListEntryT _FMMemoryCardVeltraDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMMemoryCardVeltraAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMemoryCardVeltraC, FMMemoryCardVeltra, "MemoryCardVELTRA", _FMMemoryCardVeltraDependencies, _FMMemoryCardVeltraAntiDependencies)
u32 FlowModuleMemoryCardVeltraC::GSStart() { return 1; }
u32 FlowModuleMemoryCardVeltraC::GSStop() { return 1; }

// ---- FMSpeedZone
static const FlowModuleListEntryT _FMSpeedZoneDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSpeedZoneC, FMSpeedZone, "SpeedZone Module", _FMSpeedZoneDependencies, nullptr)
u32 FlowModuleSpeedZoneC::GSStart() { return 1; }
u32 FlowModuleSpeedZoneC::GSStop() { return 1; }

// ---- FMUserFiles
static const FlowModuleListEntryT _FMUserFilesDependencies[] = {{&FMUserProfiles}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUserFilesC, FMUserFiles, "User Files", _FMUserFilesDependencies, nullptr)
u32 FlowModuleUserFilesC::GSStart() { return 1; }
u32 FlowModuleUserFilesC::GSStop() { return 1; }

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
