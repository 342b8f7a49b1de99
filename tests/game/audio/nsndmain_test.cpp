// The sound layer and its logical streams over the sample disc's sound data,
// on the host voice engine in the virtual clock, with the settings row in a
// database of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sound/snd.h"
#include "game/audio/llnsound.h"
#include "game/audio/music.h"
#include "game/audio/nsnddevice.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "platform/axsink.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/script.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/soundstage.h"
#include "cli/cli.h"
#include "game/flow/fmmodules.h"
#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "game/audio/soundtrace.h"

namespace {

using soundtrace::g_trace;
using soundtrace::OnTrace;
using soundtrace::Traced;

class NSnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(soundstage::SoundEngineUp(soundstage::kSettingsSource, &why)) << why;
    MusicInit();
    g_trace.clear();
    NSndSetTrace(OnTrace);
    NSndInitMinimal();
    ASSERT_EQ(SndEnabled(), 1);
    NSndInit();
    ASSERT_EQ(NSndIsActive(), 1);
  }
  void TearDown() override {
    NSndShutdown();
    NSndShutdownMinimal();
    NSndSetTrace(nullptr);
    MusicShutdown();
    ResShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    TestFlowLeftoversDown();
    MemShutdown();
    PlatAudioStop();
    PlatReset();
  }
  void Set(const char* column, s32 value) {
    const std::string sql = std::string("\x9C"" 'DNSC' \x9E"" '") + column + "' = " +
                            (std::strcmp(column, "NHCS") == 0 ? "\x82" : "\x80");
    ASSERT_EQ(QDbCompilePerformOp(nullptr, sql.c_str(), value), QDB_ERROR_NONE) << column;
  }
  // Sound frames for ms milliseconds of virtual time.
  void RunMs(u32 ms) {
    const s64 end = OSGetTime() + s64(ms) * (OS_TIMER_CLOCK / 1000);
    while (OSGetTime() < end) {
      NSndProcess();
      OSYieldThread();
    }
  }
  // Waits for the swappable bank loads in progress.
  void Settle() {
    for (int i = 0; i < 400; ++i) {
      NSndProcess();
      OSYieldThread();
    }
  }
};

// The thirteen maxima and the column each level follows.
constexpr s32 kMax[NSND_NUM_SETTINGS] = {127, 96, 56, 35, 127, 45, 127, 92, 60, 127, 127, 127, 45};

TEST_F(NSnd, LevelsFollowTheirColumnsAndMaxima) {
  for (s32 i = 0; i < NSND_NUM_SETTINGS; ++i) EXPECT_EQ(NSndGetMaxVolume(i), kMax[i]) << i;
  // Defaults: 'LOVM' 99, 'VFSS' 80, 'VOCS' 99, 'VGNS' 80, 'VUMS' 60, 'VPSF' 80.
  const s32 atDefaults[NSND_NUM_SETTINGS] = {127, 77, 33, 21, 127, 45, 127, 92, 48, 127, 102, 102, 127};
  for (s32 i = 0; i < NSND_NUM_SETTINGS; ++i) EXPECT_EQ(NSndGetVolume(i), atDefaults[i]) << i;
  EXPECT_FLOAT_EQ(Snd::gMasterVol, 1.0f);

  struct Case {
    const char* name;
    s32 lovm, vfss, vocs, vgns, vums, vpsf;
    s32 levels[12];
  } const cases[] = {
      {"all 99", 99, 99, 99, 99, 99, 99, {127, 96, 56, 35, 127, 45, 127, 92, 60, 127, 127, 127}},
      {"all 0", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"all 50", 50, 50, 50, 50, 50, 50, {64, 48, 28, 17, 64, 22, 64, 46, 30, 64, 64, 64}},
      {"each its own", 10, 20, 30, 40, 70, 90, {12, 19, 39, 24, 38, 4, 38, 9, 54, 12, 51, 25}},
      // Signed bytes from the save: clamped to 0..99.
      {"above 99", 127, 100, 120, 127, 127, 127, {127, 96, 56, 35, 127, 45, 127, 92, 60, 127, 127, 127}},
      {"below 0", -1, -128, -5, -1, -99, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Set("LOVM", c.lovm);
    Set("VFSS", c.vfss);
    Set("VOCS", c.vocs);
    Set("VGNS", c.vgns);
    Set("VUMS", c.vums);
    Set("VPSF", c.vpsf);
    NSndRefreshSettings();
    for (s32 i = 0; i < 12; ++i) EXPECT_EQ(NSndGetVolume(i), c.levels[i]) << c.name << " setting " << i;
    EXPECT_EQ(NSndGetVolume(NSND_SETTING_MOVIE_CAP), 127) << c.name;  // never read from the row
    EXPECT_FLOAT_EQ(Snd::gMasterVol, f32(c.levels[0]) / 127.0f) << c.name;
  }
}

TEST_F(NSnd, CommentaryModeChoosesTheVoiceGroups) {
  // The speech gate's voices and the race sound manager's refresh are on
  // race audio's trace.
  const std::pair<s32, const char*> cases[] = {{0, "1 1 1 0"}, {1, "1 1 1 1"}, {2, "1 0 0 0"}, {-1, "1 0 0 0"}};
  for (auto [mode, voices] : cases) {
    Set("MOCS", mode);
    AbsentClearJournal();
    g_trace.clear();
    const int musicRefreshes = Traced("MusicRefreshSettings");
    NSndRefreshSettings();
    EXPECT_EQ(Traced("NSndGameRefreshSettings"), 1);
    EXPECT_EQ(Traced(std::string("NSpeechSetVoices ") + voices), 1) << mode;
    EXPECT_EQ(Traced("MusicRefreshSettings"), musicRefreshes + 1) << mode;
  }
}

TEST_F(NSnd, OutputModeChangeRestartsOnce) {
  EXPECT_EQ(NSndGetMode(), 1);
  EXPECT_EQ(SndGetChannelMode(), SND_CHANNELS_STEREO);
  NSndRefreshSettings();
  EXPECT_EQ(Traced("NSndRestart 1"), 0);
  struct Step {
    s32 mode;
    int restarts;
    SndChannels_t channels;
    u32 osMode;
  } const steps[] = {
      {2, 1, SND_CHANNELS_SURROUND, OS_SOUND_MODE_STEREO},
      {2, 1, SND_CHANNELS_SURROUND, OS_SOUND_MODE_STEREO},  // the same value: no restart
      {0, 2, SND_CHANNELS_MONO, OS_SOUND_MODE_MONO},
      {1, 3, SND_CHANNELS_STEREO, OS_SOUND_MODE_STEREO},
      {1, 3, SND_CHANNELS_STEREO, OS_SOUND_MODE_STEREO},
  };
  for (const Step& s : steps) {
    Set("NHCS", s.mode);
    NSndRefreshSettings();
    int restarts = 0;
    for (const std::string& t : g_trace) restarts += t.rfind("NSndRestart", 0) == 0;
    EXPECT_EQ(restarts, s.restarts) << s.mode;
    EXPECT_EQ(NSndGetMode(), s.mode);
    EXPECT_EQ(SndGetChannelMode(), s.channels) << s.mode;
    EXPECT_EQ(OSGetSoundMode(), s.osMode) << s.mode;
    // The layer comes back with its resident banks and the front-end bank.
    EXPECT_EQ(NSndIsActive(), 1);
    EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_RESIDENT_A), 1);
    EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_RESIDENT_B), 1);
    EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_FRONTEND), 1);
    EXPECT_NE(NSndStreamGetPhysical(0), nullptr);
  }
}

TEST_F(NSnd, OutputModeChangeBeforeTheFullStartRestartsTheLibraryAlone) {
  NSndShutdown();
  ASSERT_EQ(NSndIsActive(), 0);
  Set("NHCS", 2);
  g_trace.clear();
  NSndRefreshSettings();
  EXPECT_EQ(Traced("MusicShutdown"), 0);  // music is not touched
  EXPECT_EQ(Traced("NSndRestart 2"), 1);
  EXPECT_EQ(SndEnabled(), 1);
  EXPECT_EQ(SndGetChannelMode(), SND_CHANNELS_SURROUND);
  EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_RESIDENT_A), 0);  // NSndInit loads them
  NSndInit();
  EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_RESIDENT_A), 1);
  Set("NHCS", 1);
  NSndRefreshSettings();
  EXPECT_EQ(SndGetChannelMode(), SND_CHANNELS_STEREO);
}

// At boot the layer starts before the music and front-end modules (they
// depend on it): a stored surround mode restarts the library inside the full
// start without touching music or loading the front-end bank, which those
// modules then start and load as usual.
TEST_F(NSnd, StoredOutputModeAtTheFullStartLeavesMusicAndTheFrontEndToTheirModules) {
  NSndShutdown();
  MusicShutdown();
  Set("NHCS", 2);
  AbsentClearJournal();
  g_trace.clear();
  NSndInit();
  EXPECT_EQ(Traced("NSndRestart 2"), 1);
  EXPECT_EQ(NSndGetMode(), 2);
  EXPECT_EQ(SndGetChannelMode(), SND_CHANNELS_SURROUND);
  for (const char* call : {"MusicShutdown", "MusicInit", "MusicColdbootDone", "MusicPlay"}) EXPECT_EQ(Traced(call), 0);
  EXPECT_EQ(NSndIsActive(), 1);
  EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_RESIDENT_A), 1);
  EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_RESIDENT_B), 1);
  EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_FRONTEND), 0);
  MusicInit();
  EXPECT_NE(NSndLoadPatchBank(NSND_PATCHBANK_FRONTEND, 29), nullptr);
  EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_FRONTEND), 1);
  // Later changes restart everything again.
  Set("NHCS", 1);
  g_trace.clear();
  NSndRefreshSettings();
  EXPECT_EQ(Traced("NSndRestart 1"), 1);
  EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_FRONTEND), 1);
  EXPECT_EQ(SndGetChannelMode(), SND_CHANNELS_STEREO);
}

// With sound output off the layer does nothing: 0 from every answer, -1 from
// a menu effect and from a queue (there is no physical stream).
// A script may change the output mode once the layer runs but before the
// music module starts it: the restart leaves music down instead of stopping
// a player that never started.
TEST_F(NSnd, OutputModeChangeBeforeMusicStartsLeavesMusicDown) {
  MusicShutdown();
  ASSERT_EQ(MusicIsActive(), 0);
  Set("NHCS", 2);
  g_trace.clear();
  NSndRefreshSettings();
  EXPECT_EQ(Traced("NSndRestart 2"), 1);
  for (const char* call : {"MusicShutdown", "MusicInit", "MusicColdbootDone", "MusicPlay"}) EXPECT_EQ(Traced(call), 0);
  EXPECT_EQ(MusicIsActive(), 0);
  EXPECT_EQ(NSndIsActive(), 1);
  EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_FRONTEND), 1);
  // Started afterwards, it restarts with the layer.
  MusicInit();
  Set("NHCS", 1);
  g_trace.clear();
  NSndRefreshSettings();
  EXPECT_EQ(Traced("MusicShutdown"), 1);
  EXPECT_EQ(Traced("MusicInit"), 1);
  EXPECT_EQ(MusicIsActive(), 1);
}

TEST_F(NSnd, WithSoundOffEveryOperationDoesNothing) {
  NSndShutdown();
  NSndShutdownMinimal();
  ASSERT_EQ(SndInit(nullptr), 0);
  ASSERT_EQ(SndEnabled(), 0);
  NSndInit();
  EXPECT_EQ(NSndIsActive(), 0);
  EXPECT_EQ(NSndStreamGetPhysical(0), nullptr);
  EXPECT_EQ(NSndLoadPatchBank(NSND_PATCHBANK_FRONTEND, 29), nullptr);
  const std::pair<const char*, s32> answers[] = {
      {"NSndPlayMenuFX", NSndPlayMenuFX(0)},
      {"NSndPlayPatch", NSndPlayPatch(NSND_PATCHBANK_RESIDENT_A, 0, nullptr)},
      {"NSndPatchBankIsLoaded", NSndPatchBankIsLoaded(NSND_PATCHBANK_RESIDENT_A)},
      {"NSndGetVolume", NSndGetVolume(NSND_SETTING_MASTER)},
      {"NSndGetMaxVolume", NSndGetMaxVolume(NSND_SETTING_MASTER)},
      {"NSndGetMode", NSndGetMode()},
      {"NSndRampAzimuth", NSndRampAzimuth(100, 500, 1000)},
      {"NSndStreamQueueFile", NSndStreamQueueFile(NSND_STREAM_PREVIEW, 45, 0)},
      {"NSndStreamGetNumQueued", NSndStreamGetNumQueued(NSND_STREAM_PREVIEW)},
      {"NSndStreamGetVol", NSndStreamGetVol(NSND_STREAM_MUSIC)},
      {"NSndStreamEnabled music", NSndStreamEnabled(NSND_STREAM_MUSIC)},
  };
  const s32 expected[] = {-1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0};
  for (size_t i = 0; i < std::size(answers); ++i) EXPECT_EQ(answers[i].second, expected[i]) << answers[i].first;
  Set("NHCS", 2);
  g_trace.clear();
  NSndRefreshSettings();
  EXPECT_EQ(Traced("NSndRestart 2"), 0);
  EXPECT_EQ(NSndStreamGetPreview(), -1);
  // Back to a running library for the fixture's stop.
  SndShutdown();
  NSndInitMinimal();
  ASSERT_EQ(SndEnabled(), 1);
}

TEST_F(NSnd, MenuEffectPlaysFromSlotZeroElseSlotOne) {
  ASSERT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_FRONTEND), 0);
  ASSERT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_RESIDENT_A), 1);
  const s32 fromOne = NSndPlayMenuFX(0);
  EXPECT_GT(fromOne, 0);
  ASSERT_NE(NSndLoadPatchBank(NSND_PATCHBANK_FRONTEND, 29), nullptr);
  NSndUnloadPatchBank(NSND_PATCHBANK_RESIDENT_A);
  const s32 fromZero = NSndPlayMenuFX(1);
  EXPECT_GT(fromZero, 0);
  NSndStopMenuFX(fromZero);
  NSndUnloadPatchBank(NSND_PATCHBANK_FRONTEND);
  EXPECT_EQ(NSndPlayMenuFX(0), -1);
  EXPECT_EQ(NSndPlayPatch(NSND_PATCHBANK_RESIDENT_A, 0, nullptr), 0);  // an empty slot plays nothing
  EXPECT_EQ(Traced("NSndPlayMenuFX 0"), 2);
  EXPECT_EQ(Traced("NSndPlayMenuFX 1"), 1);
}

TEST_F(NSnd, AzimuthRampTakesTheShorterWay) {
  struct Case {
    u16 current, target, step, result;
  } const cases[] = {
      {65000, 100, 300, 65300},   // wraps upward
      {65000, 100, 1000, 100},    // reaches the target across 0
      {100, 65000, 300, 65336},   // wraps downward
      {100, 500, 1000, 500},      // never past the target
      {500, 100, 300, 200},
      {0, 32767, 100, 65436},     // a difference of -32767 wraps
      {32767, 0, 100, 32667},     // one of +32767 does not
      {0, 32766, 100, 100},       // -32766 does not wrap
      {32768, 0, 100, 32868},     // +32768 wraps
      {1234, 1234, 500, 1234},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NSndRampAzimuth(c.current, c.target, c.step), c.result) << c.current << " to " << c.target << " by " << c.step;
}

TEST_F(NSnd, UnloadingSwappablesTakesOnlyTheSharedHeap) {
  const s32 banks[NSND_NUM_PATCHBANKS] = {29, 28, 36, 35, 27, 37, 38, 39, 40};
  // The library holds seven banks: two rounds beside the resident ones.
  for (const std::vector<s32>& round : {std::vector<s32>{0, 3, 5, 6, 8}, std::vector<s32>{7, 8}}) {
    for (s32 slot : round)
      if (!NSndPatchBankIsLoaded(slot)) NSndLoadPatchBank(slot, banks[slot]);
    for (s32 slot : round) ASSERT_EQ(NSndPatchBankIsLoaded(slot), 1) << slot;
    NSndUnloadSwappablePatchBanks(NSND_PATCHBANK_PITROW);
    for (s32 slot = 0; slot < NSND_NUM_PATCHBANKS; ++slot)
      EXPECT_EQ(NSndPatchBankIsLoaded(slot), slot == 1 || slot == 2 || slot == 8 ? 1 : 0) << slot;
  }
  // The heap table given to the library ends with three -1 words.
  EXPECT_EQ(_LLNSndHeapInfo[kLLNSndNumHeaps].HeapID, 0xFFFFFFFFu);
  EXPECT_EQ(_LLNSndHeapInfo[7].EndAddr - _LLNSndHeapInfo[7].StartAddr, 471040u);
  EXPECT_EQ(_LLNSndHeapInfo[1].EndAddr - _LLNSndHeapInfo[1].StartAddr, 995328u);
}

// The library's start parameters and the ten audio-RAM heaps, every value.
TEST(LLNSnd, StartParametersAndHeapTable) {
  SndInitParms_t p;
  std::memset(&p, 0xAB, sizeof p);
  LLNSndInitSndParms(&p);
  EXPECT_EQ(p.uSNDVersion, 0x9003Au);
  EXPECT_EQ(p.uHeapSize, 204800u);
  EXPECT_EQ(p.uSndRamBase, 0xC00000u);
  EXPECT_EQ(p.uSndRamSize, 0x400000u);
  EXPECT_EQ(p.uMaxBanks, 7);
  EXPECT_EQ(p.uMaxAemsBanks, 4);
  EXPECT_EQ(p.uMaxSeqs, 5);
  EXPECT_EQ(p.uMaxStreams, 5);
  EXPECT_EQ(p.uMainVoices, 12);
  EXPECT_EQ(p.uPS2MainSampleRate, 24000);
  EXPECT_EQ(p.uPS2IOPSampleRate, 24000);
  EXPECT_EQ(p.uPS2IOPVoices, 0);
  EXPECT_EQ(p.pHeapInfo, _LLNSndHeapInfo);
  EXPECT_EQ(p.pPathServiceFunc, nullptr);
  EXPECT_EQ(p.pProfEnterFunc, nullptr);
  EXPECT_EQ(p.pProfLeaveFunc, nullptr);
  EXPECT_EQ(p.KivAllocatorHeapId, 8u);
  EXPECT_EQ(p.bManualLock, 0);
  EXPECT_EQ(p.bEnableAEMSAsserts, 0);
  EXPECT_EQ(p.bEnableStreamAsserts, 1);
  const SndHeapInfo_t heaps[kLLNSndNumHeaps + 1] = {
      {0, 0x000000, 0xC00000}, {1, 0xC00000, 0xCF3000}, {2, 0xCF3000, 0xCF3400}, {3, 0xCF3400, 0xCF3800},
      {4, 0xCF3800, 0xD64000}, {5, 0xD64000, 0xD88800}, {6, 0xD88800, 0xDCB400}, {7, 0xDCB400, 0xE3E400},
      {8, 0xE3E400, 0xE57400}, {9, 0xE57400, 0xE57440}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (u32 i = 0; i <= kLLNSndNumHeaps; ++i) {
    EXPECT_EQ(_LLNSndHeapInfo[i].HeapID, heaps[i].HeapID) << i;
    EXPECT_EQ(_LLNSndHeapInfo[i].StartAddr, heaps[i].StartAddr) << i;
    EXPECT_EQ(_LLNSndHeapInfo[i].EndAddr, heaps[i].EndAddr) << i;
  }
  EXPECT_EQ(kLLNSndBankSwapBufferSize, 3700u);
  EXPECT_EQ(LLNSndBankCanDirectLoad(), 0);
}

s32 g_done = 0;
void Done() { ++g_done; }

TEST_F(NSnd, SwappedBankRelocatesOrIsUnloadedBeforeItsBufferIsGivenBack) {
  const u32 size = 600000;
  void* buffer = MemAllocMem(size, 0, 0);
  ASSERT_NE(buffer, nullptr);
  struct Case {
    s32 bank;
    bool fits;  // it loads and its resident header moves to the work buffer
  } const cases[] = {{29, true}, {35, true}, {5, false}};  // 5 is not a patch bank
  for (const Case& c : cases) {
    g_done = 0;
    NSndAsyncLoadPatchBank(NSND_PATCHBANK_FRONTEND, c.bank, buffer, size, Done);
    Settle();
    EXPECT_EQ(g_done, 1) << c.bank;
    EXPECT_EQ(NSndPatchBankIsLoaded(NSND_PATCHBANK_FRONTEND), c.fits ? 1 : 0) << c.bank;
    if (c.fits) {
      // The buffer is free for others: the bank plays from its moved header.
      std::memset(buffer, 0xAB, size);
      const s32 v = NSndPlayMenuFX(0);
      EXPECT_GT(v, 0);
      NSndStopMenuFX(v);
    }
    NSndUnloadPatchBank(NSND_PATCHBANK_FRONTEND);
  }
  MemFree(buffer);
}

TEST_F(NSnd, MovieCapsTheMasterVolume) {
  NSndSetFmvVolumeAsMaxVolume(1);
  EXPECT_FLOAT_EQ(Snd::gMasterVol, 45.0f / 127.0f);
  NSndSetFmvVolumeAsMaxVolume(0);
  EXPECT_FLOAT_EQ(Snd::gMasterVol, 1.0f);
  Set("LOVM", 50);
  NSndRefreshSettings();
  NSndSetFmvVolumeAsMaxVolume(1);
  EXPECT_FLOAT_EQ(Snd::gMasterVol, 22.0f / 127.0f);  // 64 / 127 x 45
}

// ---- logical streams

TEST_F(NSnd, SpotterTakesTheSpeechStreamFromTheAnnouncer) {
  EXPECT_EQ(NSndStreamQueueFile(NSND_STREAM_SPOTTER, 0, 0), -1);  // no physical stream 1 outside a race
  ASSERT_EQ(NSndStreamCreate(1), 1);
  EXPECT_EQ(NSndStreamCreate(1), 0);
  PhysicalSoundStreamC* p = NSndStreamGetPhysical(1);
  ASSERT_NE(p, nullptr);
  EXPECT_GE(NSndStreamQueueFile(NSND_STREAM_ANNOUNCER, 0, 0), 0);
  EXPECT_GE(NSndStreamQueueFile(NSND_STREAM_ANNOUNCER, 1, 0), 0);
  EXPECT_EQ(p->m_iOwner, NSND_STREAM_ANNOUNCER);
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_ANNOUNCER), 2);
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_SPOTTER), 0);  // not the owner
  NSndStreamPurge(NSND_STREAM_SPOTTER);                         // nor can it purge
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_ANNOUNCER), 2);
  EXPECT_GE(NSndStreamQueueFile(NSND_STREAM_SPOTTER, 2, 0), 0);
  EXPECT_EQ(p->m_iOwner, NSND_STREAM_SPOTTER);
  EXPECT_EQ(NSndStreamGetNumQueued(NSND_STREAM_SPOTTER), 1);  // the announcer's lines went
  NSndStreamDestroy(1);
  EXPECT_EQ(NSndStreamGetPhysical(1), nullptr);
}

TEST_F(NSnd, MusicKeepsItsVolumeOthersRampToTheirSetting) {
  PhysicalSoundStreamC* p = NSndStreamGetPhysical(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_iOwner, -1);
  NSndStreamSetVol(NSND_STREAM_MUSIC, 77);
  EXPECT_EQ(p->m_iOwner, NSND_STREAM_MUSIC);
  EXPECT_GE(NSndStreamQueueFile(NSND_STREAM_MUSIC, 0, 0), 0);
  RunMs(300);
  EXPECT_EQ(NSndStreamGetVol(NSND_STREAM_MUSIC), 77);
  // A streamed effect takes the stream over and ramps to setting 9 (127)
  // over 250 ms: part way at 100 ms, there at 300 ms.
  NSndStreamSetVol(NSND_STREAM_FX, 0);
  EXPECT_GE(NSndStreamQueueFile(NSND_STREAM_FX, 47, 0), 0);
  EXPECT_EQ(NSndStreamGetVol(NSND_STREAM_MUSIC), 0);  // no longer the owner
  RunMs(100);
  const s32 partWay = NSndStreamGetVol(NSND_STREAM_FX);
  EXPECT_GT(partWay, 20);
  EXPECT_LT(partWay, 100);
  RunMs(200);
  EXPECT_EQ(NSndStreamGetVol(NSND_STREAM_FX), NSndGetVolume(NSND_SETTING_STREAM_FX));
}

TEST_F(NSnd, FadedMusicIsPurgedInTheFirstFrameAtZero) {
  PhysicalSoundStreamC* p = NSndStreamGetPhysical(0);
  ASSERT_NE(p, nullptr);
  NSndStreamSetVol(NSND_STREAM_MUSIC, 100);
  ASSERT_GE(NSndStreamQueueFile(NSND_STREAM_MUSIC, 0, 0), 0);
  RunMs(50);
  NSndStreamFadeOut(NSND_STREAM_MUSIC, 200);
  EXPECT_EQ(p->m_iState, PhysicalSoundStreamC::kFadingOut);
  bool purged = false;
  for (int frame = 0; frame < 2000 && !purged; ++frame) {
    const s32 before = p->GetVolume();
    NSndStreamProcess();
    purged = p->m_iState == PhysicalSoundStreamC::kIdle;
    const bool early = purged && before != 0;
    const bool late = !purged && before == 0 && p->m_iState == PhysicalSoundStreamC::kFadingOut;
    EXPECT_FALSE(early) << "purged before the fade ended";
    EXPECT_FALSE(late) << "silent but kept";
    SndService();
    OSYieldThread();
  }
  EXPECT_TRUE(purged);
  EXPECT_EQ(p->m_iOwner, -1);
  EXPECT_EQ(p->GetNumOutstandingRequests(), 0);
}

TEST_F(NSnd, PreviewLoopsAndHoldsTheMusicOff) {
  EXPECT_EQ(NSndStreamEnabled(NSND_STREAM_MUSIC), 1);
  EXPECT_GE(NSndStreamQueueFile(NSND_STREAM_PREVIEW, NSndStreamGetSettingsResID(NSND_SETTING_MENU_FX), 0), 0);
  EXPECT_EQ(NSndStreamGetPreview(), 45);
  EXPECT_EQ(NSndStreamEnabled(NSND_STREAM_MUSIC), 0);
  EXPECT_EQ(NSndStreamEnabled(NSND_STREAM_SPOTTER), 1);
  // Six seconds of 1.5-second snippets: the stream never runs dry.
  const s64 end = OSGetTime() + s64(6000) * (OS_TIMER_CLOCK / 1000);
  int frames = 0;
  while (OSGetTime() < end) {
    NSndProcess();
    ASSERT_GE(NSndStreamGetNumQueued(NSND_STREAM_PREVIEW), 1) << "ran dry after " << frames << " frames";
    EXPECT_EQ(NSndStreamEnabled(NSND_STREAM_MUSIC), 0);
    OSYieldThread();
    ++frames;
  }
  // A settings change ramps the preview to its setting's new level.
  Set("VFSS", 0);
  NSndRefreshSettings();
  RunMs(300);
  EXPECT_EQ(NSndStreamGetVol(NSND_STREAM_PREVIEW), 0);
  NSndStreamPurge(NSND_STREAM_PREVIEW);
  EXPECT_EQ(NSndStreamGetPreview(), -1);
  NSndProcess();
  EXPECT_EQ(NSndStreamEnabled(NSND_STREAM_MUSIC), 1);
}

TEST_F(NSnd, PreviewResourcesAndSettings) {
  const s32 resOfSetting[NSND_NUM_SETTINGS] = {45, 45, 44, 44, 46, 47, 47, 47, 48, 47, 47, 47, 47};
  for (s32 i = 0; i < NSND_NUM_SETTINGS; ++i) EXPECT_EQ(NSndStreamGetSettingsResID(i), resOfSetting[i]) << i;
  const std::pair<s32, s32> settingOfRes[] = {{43, 0}, {44, 2}, {45, 1}, {46, 4}, {47, 10}, {48, 8}, {49, 0}, {-1, 0}};
  for (auto [res, setting] : settingOfRes) EXPECT_EQ(NSndStreamGetSettingsType(res), setting) << res;
  EXPECT_EQ(NSND_STREAM_BIG_BUF_SIZE, 256000u);
  EXPECT_EQ(NSND_STREAM_SMALL_BUF_SIZE, 65536u);
  EXPECT_EQ(NSND_STREAM_MAX_REQUESTS, 10);
  EXPECT_EQ(NSND_STREAM_MAX_CHUNKS, 100);
  EXPECT_EQ(NSND_STREAM_RAMP_MS, 250);
}

// The `nsnd` script device: its words, and what each does to the layer.
TEST_F(NSnd, ScriptDeviceWritesSettingsPlaysEffectsAndPreviews) {
  NSndDeviceRegisterScript();
  const std::pair<const char*, bool> lines[] = {
      {"1 nsnd set VFSS 30", true},    {"1 nsnd set 'LOVM' -5", true},  {"1 nsnd set NHCS 2", true},
      {"1 nsnd set VFSS 128", false},  {"1 nsnd set XXXX 1", false},    {"1 nsnd set VFSS", false},
      {"1 nsnd menu 46", true},        {"1 nsnd menu 65536", false},    {"1 nsnd preview 12", true},
      {"1 nsnd preview off", true},    {"1 nsnd preview 13", false},    {"1 nsnd louder", false},
      {"1 nsnd", false},
  };
  for (auto [line, ok] : lines) {
    std::vector<PlatScriptLine> parsed;
    std::string error;
    EXPECT_EQ(PlatScriptParse(line, &parsed, &error), ok) << line << ": " << error;
  }
  std::string error;
  ASSERT_TRUE(PlatScriptLoad("1 nsnd set VFSS 30\n1 nsnd set 'LOVM' -5\n2 nsnd menu 46\n2 nsnd preview 4\n"
                             "3 nsnd preview off\n4 nsnd set NHCS 0\n",
                             &error))
      << error;
  PlatScriptRunRetrace(1);
  NSndDeviceProcess();
  EXPECT_EQ(NSndGetVolume(NSND_SETTING_MENU_FX), 29);  // 30 / 99 x 96
  EXPECT_EQ(NSndGetVolume(NSND_SETTING_MASTER), 0);    // -5 is taken as 0
  PlatScriptRunRetrace(2);
  NSndDeviceProcess();
  EXPECT_EQ(Traced("NSndPlayMenuFX 46"), 1);
  EXPECT_EQ(NSndStreamGetPreview(), 46);
  EXPECT_EQ(NSndStreamGetPhysical(0)->m_iOwner, NSND_STREAM_PREVIEW);
  PlatScriptRunRetrace(3);
  NSndDeviceProcess();
  EXPECT_EQ(NSndStreamGetPreview(), -1);
  PlatScriptRunRetrace(4);
  NSndDeviceProcess();
  EXPECT_EQ(Traced("NSndRestart 0"), 1);
  EXPECT_EQ(SndGetChannelMode(), SND_CHANNELS_MONO);
  Set("NHCS", 1);
  NSndRefreshSettings();
  EXPECT_EQ(SndGetChannelMode(), SND_CHANNELS_STEREO);
  PlatScriptClear();
  NSndDeviceShutdown();
}


// The classes an event-module bank image defines: each definition's class
// handle is named by the bank's interface table.
std::set<std::string> DefinedClasses(const std::vector<u8>& b) {
  std::set<std::string> names;
  if (b.size() < 64) return names;
  std::set<u32> handles;
  u32 at = plat::be32(&b[28]);
  for (u32 i = 0, n = plat::be16(&b[10]); i < n && at + AemsDef::kDefFixed <= b.size(); ++i) {
    handles.insert(at + 4);
    at += AemsDef::kDefFixed + 4u * (b[at + 36] + b[at + 39]);
  }
  const u32 ifAt = plat::be32(&b[56]);
  if (ifAt == 0 || ifAt + 4 > b.size()) return names;
  for (u32 i = 0, n = plat::be32(&b[ifAt]); i < n && ifAt + 16 + 12 * i <= b.size(); ++i) {
    const u8* e = &b[ifAt + 4 + 12 * i];
    const u32 id = plat::be32(e + 4);
    if (e[8] == 1 && handles.count(plat::be32(e)) && id + 4 < b.size())
      names.insert(reinterpret_cast<const char*>(&b[id + 4]));
  }
  return names;
}

// Whatever the series and car model, the engine bank a race loads plays the
// player's engine, the AI cars' engines and the pack (which brings the
// crowd), and its pair in slot 1 holds only the backfire, so that each class
// is defined once among the loaded banks.
TEST(NSndRaceBanks, EveryRacesEngineBankHoldsTheEngineGraphs) {
  std::vector<u8> file;
  std::string error;
  ASSERT_TRUE(cli::ReadFile(std::string(TestDiscRoot()) + "/nsound.dat", &file, &error)) << error;
  std::set<std::pair<s32, s32>> pairs;
  for (s32 series = 0; series <= 5; ++series)
    for (s32 model = 0; model <= 20; ++model) {
      const FMSoundRaceBanks b = FMSoundRaceBanksOf(series, model);
      pairs.insert({b.bank0, b.bank1});
    }
  EXPECT_EQ(pairs.size(), 10u);
  auto classesOf = [&](s32 bank) {
    std::vector<u8> image;
    EXPECT_TRUE(resfile::Extract(file, u32(bank), image, &error)) << error;
    return DefinedClasses(image);
  };
  const std::set<std::string> events = classesOf(2);
  for (const auto& [bank0, bank1] : pairs) {
    SCOPED_TRACE(bank0);
    const std::set<std::string> engine = classesOf(bank0);
    EXPECT_EQ(engine, (std::set<std::string>{"GEN5_Engine", "EngineEvent_AICar", "ThePack"}));
    EXPECT_EQ(classesOf(bank1), std::set<std::string>{"BackfireEvent"});
    for (const std::string& name : engine) EXPECT_FALSE(events.count(name)) << name;
  }
  for (const char* name : {"TerrainEvent", "SkidEvent_Stereo", "WindEvent", "DebrisEvent", "ScrapeEvent_Car2Wall"})
    EXPECT_TRUE(events.count(name)) << name;
}

}  // namespace
