// Flow modules: audio.
#include <initializer_list>

#include "Source/Common/sound/snd.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate.h"
#include "ui/host/uiservices.h"
#include "game/flow/fmmodules.h"

// ---- sound banks of the race by series and car model
static u8 _SoundDataStreams;
// Set once the four AEMS banks are loaded, as _SoundDataStreams is once the streams exist.
// _SoundDataStop goes by these two flags and doesn't ask SndEnabled again, since its answer could
// differ by then.
static u8 _SoundDataBanks;

// Picks the bank numbers for a race without side effects. The series is matched first, and
// productionModel counts only in series 4. Series 1 gives bank0 22 and bank1 21 whatever model is
// passed; series 4 with model 14 gives bank0 14, bank1 13, bank2 15 and stream2 16.
FMSoundRaceBanks FMSoundRaceBanksOf(s32 series, s32 productionModel) {
  // These starting values are the answer for a series outside 1 to 4. Series 1 to 3 replace only
  // bank0 and bank1, so bank2 and stream2 keep what is set here.
  FMSoundRaceBanks b{1, 0, 3, 4};
  switch (series) {
    case 1:
      b.bank0 = 22;
      b.bank1 = 21;
      break;
    case 2:
      b.bank0 = 26;
      b.bank1 = 25;
      break;
    case 3:
      b.bank0 = 12;
      b.bank1 = 11;
      break;
    case 4:
      // Set before the inner switch, so all models of series 4 share this bank and stream pair.
      b.bank2 = 15;
      b.stream2 = 16;
      switch (productionModel) {
        case 10:
          b.bank0 = 20;
          b.bank1 = 19;
          break;
        case 11:
          b.bank0 = 24;
          b.bank1 = 23;
          break;
        case 12:
          b.bank0 = 8;
          b.bank1 = 7;
          break;
        case 13:
        // Models 13, 14 and 16 share one pair while 15 has its own, so these can't be folded into
        // a single range.
        case 14:
        case 16:
          b.bank0 = 14;
          b.bank1 = 13;
          break;
        case 15:
          b.bank0 = 18;
          b.bank1 = 17;
          break;
        // A model outside 10 to 16 lands here, so series 4 never falls back to the starting bank0
        // and bank1.
        default:
          b.bank0 = 10;
          b.bank1 = 9;
          break;
      }
      break;
    default: break;
  }
  return b;
}

static void _SoundDataStart() {
  // Both flags are cleared first, so with sound disabled they stay 0 and the stop leaves the AEMS
  // banks and streams alone.
  _SoundDataStreams = _SoundDataBanks = 0;
  if (SndEnabled()) {
    SndAemsCreateStreams(102400, 1);
    _SoundDataStreams = 1;
    // Series and model are read here and not again, so a later change of either reaches these
    // banks only when the module restarts.
    const FMSoundRaceBanks banks = FMSoundRaceBanksOf(GameGetActiveSeries(), GameGetActiveProductionCarModel());
    const s32 bank0 = banks.bank0, bank1 = banks.bank1, bank2 = banks.bank2, stream2 = banks.stream2;
    NSndLoadAemsBank(0, bank0);
    NSndLoadAemsBank(1, bank1);
    // Slot 3 takes bank 2 in every race, while the other three slots follow the series. The first
    // argument is the slot and the second the bank number, so the 2 here has nothing to do with
    // slot 2 on the next line.
    NSndLoadAemsBank(3, 2);
    // Bank and stream are loaded as a pair, which is why FMSoundRaceBanksOf changes bank2 and
    // stream2 together. The call has to come after SndAemsCreateStreams, which sets up the
    // streams.
    NSndLoadAemsBankWithStream(2, bank2, stream2);
    _SoundDataBanks = 1;
  }
  // Outside the sound check, so patch slot 5 is loaded even when sound is disabled and no AEMS
  // bank was.
  NSndLoadPatchBank(5, 37);
}

// The event-script banks and streams exist only when sound was enabled at
// start; they are released only then.
static void _SoundDataStop() {
  // No flag guards the patch banks, because slot 5 was loaded whether or not sound was enabled.
  for (s32 slot : {4, 3, 5, 6}) NSndUnloadPatchBank(slot);
  if (_SoundDataBanks)
    for (s32 slot = 0; slot < 4; ++slot) NSndUnloadAemsBank(slot);
  // The streams go last, after the banks, one of which was loaded with a stream. This reverses the
  // order of the start.
  if (_SoundDataStreams) SndAemsDestroyStreams();
  // With the flags back at 0, a second stop without a start skips the AEMS calls.
  _SoundDataStreams = _SoundDataBanks = 0;
}

// Whether FMSoundSwapCrash started the pass-by sounds (demo race).
static u8 _FMSwapCrashPassBy;

// ---- FMMusic
static const FlowModuleListEntryT _FMMusicDependencies[] = {{&FMSound}, {&FMDB}, {&FMRand}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMusicC, FMMusic, "Music", _FMMusicDependencies, nullptr)
u32 FlowModuleMusicC::GSStart() {
  // The result is held while KivBrellInit runs and then becomes the module's own, unlike the fixed
  // 1 of the sound modules below. KivBrellInit runs whatever MusicInit returned.
  const u32 result = MusicInit();
  KivBrellInit(1);
  return result;
}
u32 FlowModuleMusicC::GSStop() {
  // Reverse of the start order, with MusicShutdown last so that its result can be returned.
  KivBrellShutdown();
  return MusicShutdown();
}

// ---- FMSound
static const FlowModuleListEntryT _FMSoundDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSoundMinimal}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundC, FMSound, "Sound", _FMSoundDependencies, nullptr)
u32 FlowModuleSoundC::GSStart() {
  NSndInit();
  return 1;
}
u32 FlowModuleSoundC::GSStop() {
  NSndShutdown();
  return 1;
}

// ---- FMSoundCollision
static const FlowModuleListEntryT _FMSoundCollisionDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundCollisionC, FMSoundCollision, "Sound (Collision)", _FMSoundCollisionDependencies, nullptr)
u32 FlowModuleSoundCollisionC::GSStart() {
  NSndCollisionInit();
  return 1;
}
u32 FlowModuleSoundCollisionC::GSStop() {
  NSndCollisionShutdown();
  return 1;
}

// ---- FMSoundDamage
static const FlowModuleListEntryT _FMSoundDamageDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundDamageC, FMSoundDamage, "Sound (Damage)", _FMSoundDamageDependencies, nullptr)
u32 FlowModuleSoundDamageC::GSStart() {
  NSndDamageInit();
  return 1;
}
u32 FlowModuleSoundDamageC::GSStop() {
  NSndDamageShutdown();
  return 1;
}

// ---- FMSoundData
static const FlowModuleListEntryT _FMSoundDataDependencies[] = {{&FMSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundDataAntiDependencies[] = {{&FMSoundFrontend}, {nullptr}};
// FMSoundData and FMSoundFrontend name each other as anti-dependencies, so a change to this
// exclusion has to be made in both lists.
GS_DEFINE_FLOW_MODULE(FlowModuleSoundDataC, FMSoundData, "Sound (Data)", _FMSoundDataDependencies, _FMSoundDataAntiDependencies)
u32 FlowModuleSoundDataC::GSStart() {
  _SoundDataStart();
  return 1;
}
u32 FlowModuleSoundDataC::GSStop() {
  _SoundDataStop();
  return 1;
}

// ---- FMSoundDebris
static const FlowModuleListEntryT _FMSoundDebrisDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundDebrisC, FMSoundDebris, "Sound (Debris)", _FMSoundDebrisDependencies, nullptr)
u32 FlowModuleSoundDebrisC::GSStart() {
  NSndDebrisInit();
  return 1;
}
u32 FlowModuleSoundDebrisC::GSStop() {
  NSndDebrisShutdown();
  return 1;
}

// ---- FMSoundEffects
static const FlowModuleListEntryT _FMSoundEffectsDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundEffectsC, FMSoundEffects, "Sound (Effects)", _FMSoundEffectsDependencies, nullptr)
u32 FlowModuleSoundEffectsC::GSStart() {
  NSndFXInit();
  return 1;
}
u32 FlowModuleSoundEffectsC::GSStop() {
  NSndFXShutdown();
  return 1;
}

// ---- FMSoundEngine
static const FlowModuleListEntryT _FMSoundEngineDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundEngineC, FMSoundEngine, "Sound (Engine)", _FMSoundEngineDependencies, nullptr)
u32 FlowModuleSoundEngineC::GSStart() {
  NSndEngineInit();
  NSndAIEngineInit();
  return 1;
}
u32 FlowModuleSoundEngineC::GSStop() {
  // The AI engine sounds go first, the reverse of the start, so what NSndEngineInit set up is
  // still there while they shut down.
  NSndAIEngineShutdown();
  NSndEngineShutdown();
  return 1;
}

// ---- FMSoundFakeDoppler
static const FlowModuleListEntryT _FMSoundFakeDopplerDependencies[] = {{&FMSound}, {&FMSharedMemAnimSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundFakeDopplerAntiDependencies[] = {{&FMSoundSwapPreRace}, {&FMSoundSwapCrash}, {nullptr}};
// Both swap modules are excluded, and they exclude this one in turn. FMSoundSwapCrash calls
// NSndFDInit itself in a demo race, so running side by side would start and stop the same system
// twice.
GS_DEFINE_FLOW_MODULE(FlowModuleSoundFakeDopplerC, FMSoundFakeDoppler, "FakeDoppler", _FMSoundFakeDopplerDependencies, _FMSoundFakeDopplerAntiDependencies)
u32 FlowModuleSoundFakeDopplerC::GSStart() {
  NSndFDInit();
  return 1;
}
u32 FlowModuleSoundFakeDopplerC::GSStop() {
  NSndFDShutdown();
  return 1;
}

// ---- FMSoundFrontend
static const FlowModuleListEntryT _FMSoundFrontendDependencies[] = {{&FMSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundFrontendAntiDependencies[] = {{&FMSoundData}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundFrontendC, FMSoundFrontend, "Sound (Frontend)", _FMSoundFrontendDependencies, _FMSoundFrontendAntiDependencies)
u32 FlowModuleSoundFrontendC::GSStart() {
  // The frontend needs just this patch bank in slot 0; the AEMS slots numbered from 0 in
  // FMSoundData are filled through a different loader.
  NSndLoadPatchBank(0, 29);
  return 1;
}
u32 FlowModuleSoundFrontendC::GSStop() {
  NSndUnloadPatchBank(0);
  return 1;
}

// ---- FMSoundGame
static const FlowModuleListEntryT _FMSoundGameDependencies[] = {{&FMLogicalCar}, {&FMSound}, {&FMSoundData}, {&FMSoundCollision}, {&FMSoundDamage}, {&FMSoundDebris}, {&FMSoundEffects}, {&FMSoundEngine}, {&FMSoundPit}, {&FMSoundScrapes}, {&FMSoundTires}, {nullptr}};
// Gathers the single in-race sound modules, so a module that depends on FMSoundGame gets them all
// through this one entry. FMSoundWind isn't in the list and has to be asked for on its own.
GS_DEFINE_FLOW_MODULE(FlowModuleSoundGameC, FMSoundGame, "Sound (Game)", _FMSoundGameDependencies, nullptr)
u32 FlowModuleSoundGameC::GSStart() {
  NSndGameInit();
  return 1;
}
u32 FlowModuleSoundGameC::GSStop() {
  NSndGameShutdown();
  return 1;
}

// ---- FMSoundMinimal
static const FlowModuleListEntryT _FMSoundMinimalDependencies[] = {{&FMFileIO}, {&FMResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundMinimalC, FMSoundMinimal, "Sound (Minimal)", _FMSoundMinimalDependencies, nullptr)
u32 FlowModuleSoundMinimalC::GSStart() {
  NSndInitMinimal();
  return 1;
}
u32 FlowModuleSoundMinimalC::GSStop() {
  NSndShutdownMinimal();
  return 1;
}

// ---- FMSoundPit
static const FlowModuleListEntryT _FMSoundPitDependencies[] = {{&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundPitC, FMSoundPit, "Sound (Pit)", _FMSoundPitDependencies, nullptr)
u32 FlowModuleSoundPitC::GSStart() {
  NSndPitInit();
  return 1;
}
u32 FlowModuleSoundPitC::GSStop() {
  NSndPitShutdown();
  return 1;
}

// ---- FMSoundScrapes
static const FlowModuleListEntryT _FMSoundScrapesDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundScrapesC, FMSoundScrapes, "Sound (Scrapes)", _FMSoundScrapesDependencies, nullptr)
u32 FlowModuleSoundScrapesC::GSStart() {
  NSndScrapesInit();
  return 1;
}
u32 FlowModuleSoundScrapesC::GSStop() {
  NSndScrapesShutdown();
  return 1;
}

// ---- FMSoundSwapCrash
static const FlowModuleListEntryT _FMSoundSwapCrashDependencies[] = {{&FMSound}, {&FMSoundData}, {&FMSoundGame}, {&FMSharedMemAnimSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundSwapCrashAntiDependencies[] = {{&FMSoundFakeDoppler}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundSwapCrashC, FMSoundSwapCrash, "Sound (SwapCrash)", _FMSoundSwapCrashDependencies, _FMSoundSwapCrashAntiDependencies)
u32 FlowModuleSoundSwapCrashC::GSStart() {
  // Cleared before the choice, so the two branches that swap banks leave it at 0 and the stop does
  // nothing for them.
  _FMSwapCrashPassBy = 0;
  // The speed zone is tested before the demo race, so a demo race run while that group is started
  // swaps banks and doesn't start the pass-by sounds.
  if (flowManager.IsGroupStarted(FG_SPEED_ZONE)) {
    NSndGameSwapBanks(6, nullptr);
  } else if (!RSRaceTypeIsDemo()) {
    NSndGameSwapBanks(5, nullptr);
  } else {
    // The same system that FMSoundFakeDoppler runs, started here without that module; the flag
    // makes this module's stop shut it down.
    NSndFDInit();
    _FMSwapCrashPassBy = 1;
  }
  return 1;
}
u32 FlowModuleSoundSwapCrashC::GSStop() {
  // Only the pass-by sounds need stopping, and only when the start began them.
  if (_FMSwapCrashPassBy) NSndFDShutdown();
  // Keeps a repeated stop from calling NSndFDShutdown twice.
  _FMSwapCrashPassBy = 0;
  return 1;
}

// ---- FMSoundSwapPreRace
static const FlowModuleListEntryT _FMSoundSwapPreRaceDependencies[] = {{&FMSound}, {&FMSoundData}, {&FMSoundGame}, {&FMSharedMemAnimSound}, {nullptr}};
static const FlowModuleListEntryT _FMSoundSwapPreRaceAntiDependencies[] = {{&FMSoundFakeDoppler}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundSwapPreRaceC, FMSoundSwapPreRace, "Sound (SwapPreRace)", _FMSoundSwapPreRaceDependencies, _FMSoundSwapPreRaceAntiDependencies)
u32 FlowModuleSoundSwapPreRaceC::GSStart() {
  NSndGameSwapBanks(3, nullptr);
  return 1;
}
u32 FlowModuleSoundSwapPreRaceC::GSStop() {
  // The bank swap isn't undone on stop, just as FMSoundSwapCrash leaves its own swaps in place.
  return 1;
}

// ---- FMSoundTires
static const FlowModuleListEntryT _FMSoundTiresDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundTiresC, FMSoundTires, "Sound (Tires)", _FMSoundTiresDependencies, nullptr)
u32 FlowModuleSoundTiresC::GSStart() {
  NSndTiresInit();
  return 1;
}
u32 FlowModuleSoundTiresC::GSStop() {
  NSndTiresShutdown();
  return 1;
}

// ---- FMSoundWind
static const FlowModuleListEntryT _FMSoundWindDependencies[] = {{&FMFileIO}, {&FMResource}, {&FMSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSoundWindC, FMSoundWind, "Sound (Wind noise)", _FMSoundWindDependencies, nullptr)
u32 FlowModuleSoundWindC::GSStart() {
  NSndWindInit();
  return 1;
}
u32 FlowModuleSoundWindC::GSStop() {
  NSndWindShutdown();
  return 1;
}

// ---- FMSpeech
static const FlowModuleListEntryT _FMSpeechDependencies[] = {{nullptr}};
// The list holds only its end marker. No order against FMSound is declared, so code added to this
// start can't count on NSndInit having run.
GS_DEFINE_FLOW_MODULE(FlowModuleSpeechC, FMSpeech, "Speech", _FMSpeechDependencies, nullptr)
u32 FlowModuleSpeechC::GSStart() {
  NSpeechInit();
  return 1;
}
u32 FlowModuleSpeechC::GSStop() {
  NSpeechShutdown();
  return 1;
}
