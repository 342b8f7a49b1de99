// Flow modules: audio.
#include "game/flow/fmmodules.h"

// ---- FMMusic
static const FlowModuleListEntryT _FMMusicDependencies[] = {{&FMSound}, {&FMDB}, {&FMRand}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMusicC, FMMusic, "Music", _FMMusicDependencies, nullptr)
u32 FlowModuleMusicC::GSStart() { return 1; }
u32 FlowModuleMusicC::GSStop() { return 1; }

// ---- FMSound
static const FlowModuleListEntryT _FMSoundDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSoundMinimal}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundC, FMSound, "Sound", _FMSoundDependencies, nullptr)
u32 FlowModuleSoundC::GSStart() { return 1; }
u32 FlowModuleSoundC::GSStop() { return 1; }

// ---- FMSoundCollision
static const FlowModuleListEntryT _FMSoundCollisionDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundCollisionC, FMSoundCollision, "Sound (Collision)", _FMSoundCollisionDependencies, nullptr)
u32 FlowModuleSoundCollisionC::GSStart() { return 1; }
u32 FlowModuleSoundCollisionC::GSStop() { return 1; }

// ---- FMSoundDamage
static const FlowModuleListEntryT _FMSoundDamageDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundDamageC, FMSoundDamage, "Sound (Damage)", _FMSoundDamageDependencies, nullptr)
u32 FlowModuleSoundDamageC::GSStart() { return 1; }
u32 FlowModuleSoundDamageC::GSStop() { return 1; }

// ---- FMSoundData
static const FlowModuleListEntryT _FMSoundDataDependencies[] = {{&FMSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundDataAntiDependencies[] = {{&FMSoundFrontend}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundDataC, FMSoundData, "Sound (Data)", _FMSoundDataDependencies, _FMSoundDataAntiDependencies)
u32 FlowModuleSoundDataC::GSStart() { return 1; }
u32 FlowModuleSoundDataC::GSStop() { return 1; }

// ---- FMSoundDebris
static const FlowModuleListEntryT _FMSoundDebrisDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundDebrisC, FMSoundDebris, "Sound (Debris)", _FMSoundDebrisDependencies, nullptr)
u32 FlowModuleSoundDebrisC::GSStart() { return 1; }
u32 FlowModuleSoundDebrisC::GSStop() { return 1; }

// ---- FMSoundEffects
static const FlowModuleListEntryT _FMSoundEffectsDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundEffectsC, FMSoundEffects, "Sound (Effects)", _FMSoundEffectsDependencies, nullptr)
u32 FlowModuleSoundEffectsC::GSStart() { return 1; }
u32 FlowModuleSoundEffectsC::GSStop() { return 1; }

// ---- FMSoundEngine
static const FlowModuleListEntryT _FMSoundEngineDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundEngineC, FMSoundEngine, "Sound (Engine)", _FMSoundEngineDependencies, nullptr)
u32 FlowModuleSoundEngineC::GSStart() { return 1; }
u32 FlowModuleSoundEngineC::GSStop() { return 1; }

// ---- FMSoundFakeDoppler
static const FlowModuleListEntryT _FMSoundFakeDopplerDependencies[] = {{&FMSound}, {&FMSharedMemAnimSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundFakeDopplerAntiDependencies[] = {{&FMSoundSwapPreRace}, {&FMSoundSwapCrash}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundFakeDopplerC, FMSoundFakeDoppler, "FakeDoppler", _FMSoundFakeDopplerDependencies, _FMSoundFakeDopplerAntiDependencies)
u32 FlowModuleSoundFakeDopplerC::GSStart() { return 1; }
u32 FlowModuleSoundFakeDopplerC::GSStop() { return 1; }

// ---- FMSoundFrontend
static const FlowModuleListEntryT _FMSoundFrontendDependencies[] = {{&FMSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundFrontendAntiDependencies[] = {{&FMSoundData}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundFrontendC, FMSoundFrontend, "Sound (Frontend)", _FMSoundFrontendDependencies, _FMSoundFrontendAntiDependencies)
u32 FlowModuleSoundFrontendC::GSStart() { return 1; }
u32 FlowModuleSoundFrontendC::GSStop() { return 1; }

// ---- FMSoundGame
static const FlowModuleListEntryT _FMSoundGameDependencies[] = {{&FMLogicalCar}, {&FMSound}, {&FMSoundData}, {&FMSoundCollision}, {&FMSoundDamage}, {&FMSoundDebris}, {&FMSoundEffects}, {&FMSoundEngine}, {&FMSoundPit}, {&FMSoundScrapes}, {&FMSoundTires}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundGameC, FMSoundGame, "Sound (Game)", _FMSoundGameDependencies, nullptr)
u32 FlowModuleSoundGameC::GSStart() { return 1; }
u32 FlowModuleSoundGameC::GSStop() { return 1; }

// ---- FMSoundMinimal
static const FlowModuleListEntryT _FMSoundMinimalDependencies[] = {{&FMFileIO}, {&FMResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundMinimalC, FMSoundMinimal, "Sound (Minimal)", _FMSoundMinimalDependencies, nullptr)
u32 FlowModuleSoundMinimalC::GSStart() { return 1; }
u32 FlowModuleSoundMinimalC::GSStop() { return 1; }

// ---- FMSoundPit
static const FlowModuleListEntryT _FMSoundPitDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundPitC, FMSoundPit, "Sound (Pit)", _FMSoundPitDependencies, nullptr)
u32 FlowModuleSoundPitC::GSStart() { return 1; }
u32 FlowModuleSoundPitC::GSStop() { return 1; }

// ---- FMSoundScrapes
static const FlowModuleListEntryT _FMSoundScrapesDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundScrapesC, FMSoundScrapes, "Sound (Scrapes)", _FMSoundScrapesDependencies, nullptr)
u32 FlowModuleSoundScrapesC::GSStart() { return 1; }
u32 FlowModuleSoundScrapesC::GSStop() { return 1; }

// ---- FMSoundSwapCrash
static const FlowModuleListEntryT _FMSoundSwapCrashDependencies[] = {{&FMSound}, {&FMSoundData}, {&FMSoundGame}, {&FMSharedMemAnimSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundSwapCrashAntiDependencies[] = {{&FMSoundFakeDoppler}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundSwapCrashC, FMSoundSwapCrash, "Sound (SwapCrash)", _FMSoundSwapCrashDependencies, _FMSoundSwapCrashAntiDependencies)
u32 FlowModuleSoundSwapCrashC::GSStart() { return 1; }
u32 FlowModuleSoundSwapCrashC::GSStop() { return 1; }

// ---- FMSoundSwapPreRace
static const FlowModuleListEntryT _FMSoundSwapPreRaceDependencies[] = {{&FMSound}, {&FMSoundData}, {&FMSoundGame}, {&FMSharedMemAnimSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundSwapPreRaceAntiDependencies[] = {{&FMSoundFakeDoppler}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundSwapPreRaceC, FMSoundSwapPreRace, "Sound (SwapPreRace)", _FMSoundSwapPreRaceDependencies, _FMSoundSwapPreRaceAntiDependencies)
u32 FlowModuleSoundSwapPreRaceC::GSStart() { return 1; }
u32 FlowModuleSoundSwapPreRaceC::GSStop() { return 1; }

// ---- FMSoundTires
static const FlowModuleListEntryT _FMSoundTiresDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundTiresC, FMSoundTires, "Sound (Tires)", _FMSoundTiresDependencies, nullptr)
u32 FlowModuleSoundTiresC::GSStart() { return 1; }
u32 FlowModuleSoundTiresC::GSStop() { return 1; }

// ---- FMSoundWind
static const FlowModuleListEntryT _FMSoundWindDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundWindC, FMSoundWind, "Sound (Wind noise)", _FMSoundWindDependencies, nullptr)
u32 FlowModuleSoundWindC::GSStart() { return 1; }
u32 FlowModuleSoundWindC::GSStop() { return 1; }

// ---- FMSpeech
static const FlowModuleListEntryT _FMSpeechDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSpeechC, FMSpeech, "Speech", _FMSpeechDependencies, nullptr)
u32 FlowModuleSpeechC::GSStart() { return 1; }
u32 FlowModuleSpeechC::GSStop() { return 1; }
