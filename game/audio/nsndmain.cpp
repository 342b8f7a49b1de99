// The sound layer: starts the audio library with the game's parameters, keeps
// the patch-bank and event-module slots on their audio-RAM heaps, plays
// front-end effects and turns the stored settings into volume levels.
#include <cstdarg>
#include <cstdio>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sound/snd.h"
#include "Source/Common/stream/stream.h"
#include "game/audio/llnsound.h"
#include "game/audio/music.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "platform/os.h"

namespace {

struct NSndSoundInfo_t {
  u8 active;
  s32 outputMode;
  SndBankInfo_t* patchBanks[NSND_NUM_PATCHBANKS];
  s32 patchBankResIds[NSND_NUM_PATCHBANKS];
  NSndSwapDoneFuncT patchBankDone[NSND_NUM_PATCHBANKS];
  SndAemsBankInfo_t* aemsBanks[NSND_NUM_AEMSBANKS];
  s32 aemsBankResIds[NSND_NUM_AEMSBANKS];
  void* customFX;
  ResFileT* soundFile;
  s32 volumes[NSND_NUM_SETTINGS];
};
NSndSoundInfo_t _soundInfo{};
u8 _minimalUp;  // NSndInitMinimal started the stream system and library
// NSndInit's own settings refresh runs: the music and front-end modules,
// which depend on the layer, have not started yet.
u8 _starting;

struct SlotHeap {
  s32 slot;
  u32 heap;
};
constexpr SlotHeap _NSndPatchHeaps[NSND_NUM_PATCHBANKS] = {{0, 7}, {1, 5}, {2, 6}, {3, 7}, {4, 7},
                                                          {5, 7}, {6, 7}, {7, 7}, {8, 1}};
constexpr u32 _NSndAemsHeaps[NSND_NUM_AEMSBANKS] = {1, 2, 3, 4};
// Not matched by any slot: the completion of a load nobody asked for.
constexpr u32 kNoSlotHeap = 10;

constexpr s32 _NSndMaxVolumes[NSND_NUM_SETTINGS] = {127, 96, 56, 35, 127, 45, 127, 92, 60, 127, 127, 127, 45};

// The settings row, in the statement's order.
enum SettingsColumnE : s32 { kLOVM, kMOCS, kVFSS, kVOCS, kVGNS, kVUMS, kNHCS, kVPSF, kNumColumns };
// The column each level comes from (12: none, it keeps its start value).
constexpr s32 kSettingColumn[NSND_NUM_SETTINGS] = {kLOVM, kVFSS, kVUMS, kVUMS, kVOCS, kLOVM, kVOCS,
                                                   kLOVM, kVPSF, kLOVM, kVGNS, kVFSS, -1};
// select 'LOVM' into :i8 and 'MOCS' into :i8 and 'VFSS' into :i8 and 'VOCS' into :i8
// and 'VGNS' into :i8 and 'VUMS' into :i8 and 'NHCS' into :i32 and 'VPSF' into :i8 from 'DNSC'
constexpr char kSqlSettings[] =
    "\x91"" 'LOVM' \x97"" \x80"" \xB8"" 'MOCS' \x97"" \x80"" \xB8"" 'VFSS' \x97"" \x80"" \xB8"" 'VOCS' \x97"" \x80"
    " \xB8"" 'VGNS' \x97"" \x80"" \xB8"" 'VUMS' \x97"" \x80"" \xB8"" 'NHCS' \x97"" \x82"" \xB8"" 'VPSF' \x97"" \x80"
    " \x96"" 'DNSC'";

constexpr u32 kAemsSystemRes = 5;
constexpr u32 kAemsCompatRes = 6;
constexpr s32 kResidentARes = 28;
constexpr s32 kResidentBRes = 36;
constexpr s32 kFrontendRes = 29;
constexpr s32 kCustomFXRes = 41;

NSndTraceFuncT _trace;
// Race audio's draws never touch the global stream, so sound settings,
// cameras and distances cannot change a race.
void* _random;

void Trace(const char* call) {
  if (_trace) _trace(call, "");
}
void Trace(const char* call, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Trace(const char* call, const char* fmt, ...) {
  if (!_trace) return;
  char args[96];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(args, sizeof args, fmt, ap);
  va_end(ap);
  _trace(call, args);
}

bool PatchSlot(s32 slot) { return slot >= 0 && slot < NSND_NUM_PATCHBANKS; }
bool AemsSlot(s32 slot) { return slot >= 0 && slot < NSND_NUM_AEMSBANKS; }

// A stored settings column: the save holds signed bytes, which outside 0..99
// would give levels above the maximum or below 0.
s32 Column(s32 value) { return value < 0 ? 0 : value > 99 ? 99 : value; }

s32 Level(s32 column, s32 maximum) { return s32(f32(column) / 99.0 * f32(maximum)); }

// Channel mode and console sound mode of a stored output mode: 0 mono,
// 1 stereo, 2 surround (anything else: stereo).
void ApplyOutputMode(s32 mode) {
  OSSetSoundMode(mode == 0 ? OS_SOUND_MODE_MONO : OS_SOUND_MODE_STEREO);
  SndSetChannelMode(mode == 0 ? SND_CHANNELS_MONO : mode == 2 ? SND_CHANNELS_SURROUND : SND_CHANNELS_STEREO);
}

void StartLibrary() {
  SndInitParms_t parms;
  LLNSndInitSndParms(&parms);
  SndInitParms(&parms);
  StreamInit();
  SndInit(&parms);
  LLNSndInit();
}

void LoadResident() {
  if (_soundInfo.soundFile) SndAemsLoadSystem(_soundInfo.soundFile, kAemsSystemRes, 1);
  NSndLoadPatchBank(NSND_PATCHBANK_RESIDENT_A, kResidentARes);
  NSndLoadPatchBank(NSND_PATCHBANK_RESIDENT_B, kResidentBRes);
  NSndLoadCustomFX(kCustomFXRes);
}

void UnloadAll() {
  NSndUnloadCustomFX();
  for (s32 slot = 0; slot < NSND_NUM_AEMSBANKS; ++slot) NSndUnloadAemsBank(slot);
  SndAemsUnloadSystem();
  for (s32 slot = 0; slot < NSND_NUM_PATCHBANKS; ++slot) NSndUnloadPatchBank(slot);
}

// The library finished an asynchronous patch-bank load.
void _NSndBankLoaded(SndBankInfo_t* bank) {
  s32 slot = -1;
  for (s32 i = 0; i < NSND_NUM_PATCHBANKS; ++i)
    if (_soundInfo.patchBanks[i] == bank) slot = i;
  const u32 heap = slot >= 0 ? _NSndPatchHeaps[slot].heap : kNoSlotHeap;
  if (LLNSndBankRelocate(bank, heap) < 0 && slot >= 0) {
    // Its resident header still lies in the caller's buffer, which the
    // completion hands back: the bank must not outlive it.
    std::fprintf(stderr, "NSnd: bank %d of slot %d did not relocate; unloaded\n", _soundInfo.patchBankResIds[slot],
                 slot);
    NSndUnloadPatchBank(slot);
  }
  if (slot >= 0 && _soundInfo.patchBankDone[slot]) _soundInfo.patchBankDone[slot]();
}

}  // namespace

void NSndSetTrace(NSndTraceFuncT fn) { _trace = fn; }
NSndTraceFuncT NSndGetTrace() { return _trace; }

void NSndTracef(const char* call, const char* fmt, ...) {
  if (!_trace) return;
  char args[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(args, sizeof args, fmt, ap);
  va_end(ap);
  _trace(call, args);
}
u8 NSndTraceOn() { return _trace ? 1 : 0; }
void* NSndGetRandomStream() { return _random; }
s32 NSndRand32(s32 n) {
  if (!_random || n <= 0) return 0;
  const s32 v = s32(MathGetRandom(_random) * f32(n));
  return v < 0 ? 0 : v >= n ? n - 1 : v;
}

void NSndInitMinimal() {
  Trace("NSndInitMinimal");
  _soundInfo.outputMode = 1;
  StartLibrary();
  _minimalUp = 1;
}

void NSndShutdownMinimal() {
  Trace("NSndShutdownMinimal");
  if (!_minimalUp) return;
  if (SndEnabled()) LLNSndShutdown();
  // A library that did not start still counts as started until stopped.
  if (SndIsActive()) SndShutdown();
  StreamShutdown();
  if (_soundInfo.soundFile) ResClose(_soundInfo.soundFile);
  _soundInfo.soundFile = nullptr;
  _minimalUp = 0;
}

void NSndInit() {
  Trace("NSndInit");
  NSndSoundInfo_t& s = _soundInfo;
  s.customFX = nullptr;
  for (s32 i = 0; i < NSND_NUM_PATCHBANKS; ++i) {
    s.patchBanks[i] = nullptr;
    s.patchBankDone[i] = nullptr;
    s.patchBankResIds[i] = -1;
  }
  for (s32 i = 0; i < NSND_NUM_AEMSBANKS; ++i) {
    s.aemsBanks[i] = nullptr;
    s.aemsBankResIds[i] = -1;
  }
  // The file stays open after a shutdown; a second start shares it.
  if (!s.soundFile) s.soundFile = ResOpenDevice("nsound.dat", FILE_DEVICE_DEFAULT);
  NSndStreamInit();
  if (!_random) _random = MathNewRandomStream(MATH_RAND_FASTLINEAR, MathGetRandomSeed());
  if (!SndEnabled()) return;
  for (s32& v : s.volumes) v = 127;
  s.active = 1;
  LoadResident();
  _starting = 1;
  NSndRefreshSettings();
  _starting = 0;
}

void NSndShutdown() {
  Trace("NSndShutdown");
  if (SndEnabled()) {
    UnloadAll();
    NSndStreamShutdown();
  }
  if (_random) MathDelRandomStream(_random);
  _random = nullptr;
  _soundInfo.active = 0;
}

u8 NSndIsActive() { return _soundInfo.active; }

void NSndProcess() {
  if (!SndEnabled()) return;
  SndService();
  NSndStreamProcess();
}

void NSndRestart() {
  Trace("NSndRestart", "%d", int(_soundInfo.outputMode));
  if (!SndEnabled()) return;
  if (!_soundInfo.active) {
    // Before the full start only the library runs: NSndInit loads the
    // resident banks and music starts with its own module.
    LLNSndShutdown();
    SndShutdown();
    StreamShutdown();
    ApplyOutputMode(_soundInfo.outputMode);
    StartLibrary();
    return;
  }
  // A stored mode other than stereo restarts inside the full start: music and
  // the front-end bank are their modules' to start after it.
  const bool reloadAll = !_starting;
  // Music restarts only if its module started it (a script may change the
  // mode before that).
  const bool musicActive = reloadAll && MusicIsActive();
  const u8 musicPlaying = musicActive ? MusicIsPlaying() : 0;
  if (musicActive) MusicShutdown();
  UnloadAll();
  if (_soundInfo.soundFile) {
    ResUnLoad(_soundInfo.soundFile, kAemsSystemRes);
    ResUnLoad(_soundInfo.soundFile, kAemsCompatRes);
  }
  NSndStreamShutdown();
  LLNSndShutdown();
  SndShutdown();
  StreamShutdown();
  ApplyOutputMode(_soundInfo.outputMode);
  StartLibrary();
  NSndStreamInit();
  if (!SndEnabled()) {
    _soundInfo.active = 0;
    return;
  }
  LoadResident();
  if (!reloadAll) return;
  if (musicActive) {
    MusicInit();
    MusicColdbootDone();
  }
  NSndLoadPatchBank(NSND_PATCHBANK_FRONTEND, kFrontendRes);
  if (musicPlaying) MusicPlay();
}

void NSndRefreshSettings() {
  Trace("NSndRefreshSettings");
  if (!SndEnabled()) return;
  s8 col[kNumColumns] = {};
  s32 mode = 0;
  const QDbErrorE e = QDbCompilePerformOp(nullptr, kSqlSettings, &col[kLOVM], &col[kMOCS], &col[kVFSS], &col[kVOCS],
                                          &col[kVGNS], &col[kVUMS], &mode, &col[kVPSF]);
  if (e != QDB_ERROR_NONE) {
    std::fprintf(stderr, "NSnd: no sound settings row (%d); the levels stay\n", int(e));
    return;
  }
  for (s32 i = 0; i < NSND_NUM_SETTINGS; ++i)
    if (kSettingColumn[i] >= 0) _soundInfo.volumes[i] = Level(Column(col[kSettingColumn[i]]), _NSndMaxVolumes[i]);
  switch (col[kMOCS]) {
    case 0: NSpeechSetVoices(1, 1, 1, 0); break;
    case 1: NSpeechSetVoices(1, 1, 1, 1); break;
    default: NSpeechSetVoices(1, 0, 0, 0); break;
  }
  if (mode != _soundInfo.outputMode) {
    _soundInfo.outputMode = mode;
    NSndRestart();
  }
  SndSetMasterVol(u8(_soundInfo.volumes[NSND_SETTING_MASTER] & 0xFF));
  MusicRefreshSettings();
  NSndGameRefreshSettings();
  NSndStreamRefreshSettings();
}

// ---- patch banks

SndBankInfo_t* NSndLoadPatchBank(s32 slot, s32 bank) {
  Trace("NSndLoadPatchBank", "%d %d", int(slot), int(bank));
  if (!SndEnabled() || !PatchSlot(slot) || !_soundInfo.soundFile) return nullptr;
  _soundInfo.patchBankResIds[slot] = bank;
  _soundInfo.patchBanks[slot] = SndLoadBank(_soundInfo.soundFile, u32(bank), _NSndPatchHeaps[slot].heap);
  return _soundInfo.patchBanks[slot];
}

void NSndAsyncLoadPatchBank(s32 slot, s32 bank, void* buffer, u32 size, NSndSwapDoneFuncT done) {
  Trace("NSndAsyncLoadPatchBank", "%d %d", int(slot), int(bank));
  if (!SndEnabled() || !PatchSlot(slot) || !_soundInfo.soundFile) return;
  _soundInfo.patchBankDone[slot] = done;
  _soundInfo.patchBankResIds[slot] = bank;
  SndALoadBankToBuffer(_soundInfo.soundFile, &_soundInfo.patchBanks[slot], u32(bank), _NSndPatchHeaps[slot].heap,
                       buffer, size, _NSndBankLoaded);
}

void NSndUnloadPatchBank(s32 slot) {
  Trace("NSndUnloadPatchBank", "%d", int(slot));
  if (!SndEnabled() || !PatchSlot(slot) || !_soundInfo.patchBanks[slot]) return;
  SndUnloadBank(_soundInfo.patchBanks[slot]);
  _soundInfo.patchBanks[slot] = nullptr;
  _soundInfo.patchBankResIds[slot] = -1;
}

void NSndUnloadSwappablePatchBanks(s32 slot) {
  Trace("NSndUnloadSwappablePatchBanks", "%d", int(slot));
  if (!SndEnabled() || !PatchSlot(slot)) return;
  for (s32 i = 0; i < NSND_NUM_PATCHBANKS; ++i)
    if (_NSndPatchHeaps[i].heap == _NSndPatchHeaps[slot].heap && _soundInfo.patchBanks[i]) NSndUnloadPatchBank(i);
}

u8 NSndPatchBankIsLoaded(s32 slot) {
  if (!SndEnabled() || !PatchSlot(slot) || !_soundInfo.patchBanks[slot]) return 0;
  return SndIsBankLoaded(_soundInfo.patchBanks[slot]);
}

// ---- event-module banks

void NSndLoadAemsBank(s32 slot, s32 bank) {
  Trace("NSndLoadAemsBank", "%d %d", int(slot), int(bank));
  if (!SndEnabled() || !AemsSlot(slot) || !_soundInfo.soundFile) return;
  _soundInfo.aemsBankResIds[slot] = bank;
  _soundInfo.aemsBanks[slot] = SndAemsLoadBank(_soundInfo.soundFile, u32(bank), _NSndAemsHeaps[slot]);
}

void NSndLoadAemsBankWithStream(s32 slot, s32 bank, s32 stream) {
  Trace("NSndLoadAemsBankWithStream", "%d %d %d", int(slot), int(bank), int(stream));
  if (!SndEnabled() || !AemsSlot(slot) || !_soundInfo.soundFile) return;
  _soundInfo.aemsBankResIds[slot] = bank;
  _soundInfo.aemsBanks[slot] =
      SndAemsLoadBankWithStream(_soundInfo.soundFile, u32(bank), _soundInfo.soundFile, stream, _NSndAemsHeaps[slot]);
}

void NSndUnloadAemsBank(s32 slot) {
  Trace("NSndUnloadAemsBank", "%d", int(slot));
  if (!SndEnabled() || !AemsSlot(slot) || !_soundInfo.aemsBanks[slot]) return;
  SndAemsUnloadBank(_soundInfo.aemsBanks[slot]);
  ResUnLoad(_soundInfo.soundFile, u32(_soundInfo.aemsBankResIds[slot]));
  _soundInfo.aemsBankResIds[slot] = -1;
  _soundInfo.aemsBanks[slot] = nullptr;
}

// ---- custom effect data

void NSndLoadCustomFX(s32 resource) {
  if (!SndEnabled() || !_soundInfo.soundFile) return;
  const u32 size = ResGetSize(_soundInfo.soundFile, u32(resource));
  // An empty record is handed over as no data.
  if (size) {
    _soundInfo.customFX = MemAllocMem(size, 0, 0);
    if (_soundInfo.customFX) ResCopyToBuffer(_soundInfo.soundFile, u32(resource), _soundInfo.customFX);
  }
  LLNSndInitCustomFX(_soundInfo.customFX);
}

void NSndUnloadCustomFX() {
  if (_soundInfo.customFX) MemFree(_soundInfo.customFX);
  _soundInfo.customFX = nullptr;
}

// ---- playing

s32 NSndPlayPatch(s32 slot, u16 patch, SNDPLAYOPTS* options) {
  if (!SndEnabled() || !PatchSlot(slot) || !_soundInfo.patchBanks[slot] ||
      SndIsBankLoaded(_soundInfo.patchBanks[slot]) != 1)
    return 0;
  SndAcquireLock();
  const s32 voice = SndPlayPatch(_soundInfo.patchBanks[slot], patch, options);
  SndReleaseLock();
  Trace("NSndPlayPatch", "%d %u %d", int(slot), unsigned(patch), int(voice));
  return voice;
}

void NSndStopPatch(s32 voice) {
  if (!SndEnabled()) return;
  SndAcquireLock();
  SndStopPatch(voice);
  SndReleaseLock();
}

s32 NSndPlayMenuFX(u16 patch) {
  Trace("NSndPlayMenuFX", "%u", unsigned(patch));
  if (!SndEnabled()) return -1;
  SNDPLAYOPTS options;
  SndFillPatchOpts(&options);
  options.vol = s8(_soundInfo.volumes[NSND_SETTING_MENU_FX]);
  if (NSndPatchBankIsLoaded(NSND_PATCHBANK_FRONTEND)) return NSndPlayPatch(NSND_PATCHBANK_FRONTEND, patch, &options);
  if (NSndPatchBankIsLoaded(NSND_PATCHBANK_RESIDENT_A))
    return NSndPlayPatch(NSND_PATCHBANK_RESIDENT_A, patch, &options);
  return -1;
}

void NSndStopMenuFX(s32 voice) { NSndStopPatch(voice); }

u16 NSndRampAzimuth(u16 current, u16 target, u16 step) {
  if (!SndEnabled()) return 0;
  const s32 c = current, t = target, s = step;
  const s32 d = c - t;
  s32 r;
  if (d > 32767) {
    r = c + s < t + 65536 ? c + s : t + 65536;
  } else if (d < -32766) {
    r = (c - s > t - 65536 ? c - s : t - 65536) + 65536;
  } else if (d < 0) {
    r = c + s < t ? c + s : t;
  } else {
    r = c - s > t ? c - s : t;
  }
  return u16(r & 0xFFFF);
}

s32 NSndGetMode() { return SndEnabled() ? _soundInfo.outputMode : 0; }

s32 NSndGetVolume(s32 setting) {
  if (!SndEnabled() || setting < 0 || setting >= NSND_NUM_SETTINGS) return 0;
  return _soundInfo.volumes[setting];
}

s32 NSndGetMaxVolume(s32 setting) {
  if (!SndEnabled() || setting < 0 || setting >= NSND_NUM_SETTINGS) return 0;
  return _NSndMaxVolumes[setting];
}

void NSndSetFmvVolumeAsMaxVolume(u8 on) {
  Trace("NSndSetFmvVolumeAsMaxVolume", "%d", on ? 1 : 0);
  if (!SndEnabled()) return;
  const s32 master = _soundInfo.volumes[NSND_SETTING_MASTER];
  if (on)
    SndSetMasterVol(u8(s32(f32(master) / f32(_NSndMaxVolumes[NSND_SETTING_MASTER]) *
                           f32(_NSndMaxVolumes[NSND_SETTING_MOVIE_CAP])) &
                       0xFF));
  else
    SndSetMasterVol(u8(master & 0xFF));
}

void NSndUnloadMIDI(SndSeqInfo_t*) {}

ResFileT* NSndGetSoundFile() { return _soundInfo.soundFile; }
