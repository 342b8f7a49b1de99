/*
 * Builds the race's sound stack for one test run, feeds it cars and a camera, and measures the WAV
 * file it leaves. SoundEngineUp lays the base (clock, heaps, database, files, resources),
 * Stage::Up puts the sound layer and race sound on top, Tick moves both forward, and Down takes it
 * all apart. Race audio reaches the cars, camera and trace through globals that point into the
 * Stage, so only one may be up at a time and it must not be moved meanwhile. The functions at the
 * end work on finished files and samples and need no stage.
 */
#include "support/soundstage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sound/snd.h"
#include "aemsbank/aemsbank.h"
#include "game/audio/music.h"
#include "game/audio/nsndfield.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemanager.h"
#include "game/render/carobj.h"
#include "platform/axsink.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/script.h"
#include "support/db_engine.h"
#include "support/engine_state.h"

namespace soundstage {

const char* const kSettingsSource = R"DB(
table DNSC 1
col LOVM int 8
col MOCS int 8
col VFSS int 8
col VOCS int 8
col VGNS int 8
col VUMS int 8
col NHCS int 32
col VPSF int 8
row 99 0 80 99 80 60 1 80
)DB";

namespace {

// The hooks below are plain function pointers without a context argument, so they find the running
// stage and its trace here.
Stage* g_stage = nullptr;
std::vector<std::string>* g_trace = nullptr;
void OnTrace(const char* call, const char* args) {
  // A call without arguments is kept as its bare name, with no trailing space.
  if (g_trace) g_trace->push_back(std::string(call) + (*args ? " " : "") + args);
}
// Player 0 alone has a camera; the others, and everyone once the stage is down, get null.
CamMain_t* StageCamera(s32 player) { return player == 0 && g_stage ? &g_stage->Camera() : nullptr; }
u8 StageCarsRace(s32) { return 0; }

}  // namespace

namespace {
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}
}  // namespace

bool SoundEngineUp(const char* settingsSource, std::string* error) {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  sndgs = SndGlobalState{};
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase, 0x1000000u, 64, 0};
  MemInitParms_t mp{};
  mp.pMainHeapDef = &kMain;
  if (MemInit(&mp)) return Fail(error, "no heaps");
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  // This heap's 256 KB come out of MAIN, so MAIN must be set up first.
  static const MemHeapDef_t kEvt = {"SND_EVT", MEM_HEAP_SND_EVT, MEM_HEAP_MAIN, 0x40000, 32, 10};
  if (MemInitHeap(&kEvt)) return Fail(error, "no event heap");
  // The steps short-circuit in order: SQL needs the database engine, and loading the source needs
  // both.
  if (!TestDbEngineUp(0xB4000) || QDbSQLInit(5, 1270, 400, 30, 150) != QDB_ERROR_NONE ||
      !TestDbLoadSource(settingsSource))
    return Fail(error, "no settings database");
  PlatDvdSetRoot(TestDiscRoot());
  TestFilesUp(16);
  ResInit(8);
  return true;
}

bool Stage::Up(const Options& o, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (o.cars == 0 || o.cars > kMaxCars) return fail("1..8 cars");
  if (!SoundEngineUp(kSettingsSource, error)) return false;
  MusicInit();
  trace_.clear();
  // Hooked up before the sound layer starts, so the trace includes the start-up calls.
  g_trace = &trace_;
  NSndSetTrace(OnTrace);
  NSndInitMinimal();
  if (!SndEnabled()) return fail("the sound library did not start");
  NSndInit();
  std::string why;
  if (!PlatAudioOpenWav(o.wav.c_str(), &why)) return fail("the WAV file cannot be written");
  // Every frame from here is in the file (leading silence included).
  wavStart_ = PlatAudioFrames();
  NSndLoadAemsBank(NSND_AEMSBANK_ENGINE, aemsbank::NsoundBankOf("GEN5_Engine"));
  NSndLoadAemsBank(NSND_AEMSBANK_EVENTS, aemsbank::NsoundBankOf("FireEvent"));
  // All eight slots are reset and linked to their bodies, whatever the option says; numCars sets
  // how many count. With 2 cars, car 0 is the player's and numAI is 1.
  for (u32 i = 0; i < kMaxCars; ++i) {
    cars_[i] = Car_t{};
    cars_[i].pPhysObj = &bodies_[i];
    cars_[i].pPhysics = &phys_[i];
    cars_[i].iCarIndex = s32(i);
    cars_[i].cPlayerIndex = i == 0 ? 0 : -1;
    cars_[i].render.uFlags = CAROBJ_VISIBLE;
    bodies_[i] = PhysObj_t{};
    phys_[i] = CarPhysics_t{};
  }
  cars = cars_;
  gPlayerCars[0] = &cars_[0];
  _gmData.numCars = s8(o.cars);
  _gmData.numAI = s8(o.cars - 1);
  _gmData.numPlayersLocal = 1;
  std::memset(&camera_, 0, sizeof camera_);
  camera_.cam.CamHeader.Fovy = 45.0f;
  camera_.focusType = CAMFOCUS_CAR;
  camera_.pFollowTarget = &cars_[0];
  // Set before NSndGameInit, so that StageCamera can already answer when the manager starts.
  g_stage = this;
  NSndGameSetCameraSource(StageCamera);
  NSndGameInit();
  speech_ = o.speech;
  if (o.speech) {
    NSpeechInit();
    NSpeechRaceInit();
  }
  if (o.playerEngine) {
    NSndEngineInit();
    NSndEngineMute(0);
  }
  field_ = o.field;
  if (o.field) {
    // The pack's crowd: the slot-2 bank over its stream, as the race's sound
    // data module loads it.
    if (o.crowd) {
      SndAemsCreateStreams(102400, 1);
      streams_ = true;
      NSndLoadAemsBankWithStream(NSND_AEMSBANK_AMBIENCE, 3, 4);
    }
    NSndAISetOutOfRaceQuery(StageCarsRace);
    _RM_uActualTicks = 1;
    NSndAIEngineInit();
    NSndAIEngineMute(0);
  }
  // Taken last, so the audio frames spent on start-up are not charged to the first tick. Frames()
  // counts from wavStart_ instead and does include them.
  tickBase_ = PlatAudioFrames();
  ticks_ = 0;
  up_ = true;
  return true;
}

// Clearing field_ makes a second call, such as the one from Down, do nothing.
void Stage::FieldDown() {
  if (!up_ || !field_) return;
  field_ = false;
  NSndAIEngineShutdown();
  NSndAISetOutOfRaceQuery(nullptr);
}

void Stage::Down() {
  if (!up_) return;
  // Must come before up_ is cleared, because FieldDown does nothing on a stage that is not up.
  FieldDown();
  up_ = false;
  NSndEngineShutdown();
  if (speech_) NSpeechShutdown();
  speech_ = false;
  NSndGameShutdown();
  if (streams_) {
    // The bank plays over the streams, so it goes before they do.
    NSndUnloadAemsBank(NSND_AEMSBANK_AMBIENCE);
    SndAemsDestroyStreams();
  }
  streams_ = false;
  NSndGameSetCameraSource(nullptr);
  g_stage = nullptr;
  cars = nullptr;
  gPlayerCars[0] = nullptr;
  _gmData.numCars = 0;
  NSndShutdown();
  NSndShutdownMinimal();
  // Unhooked only after both shutdowns, so their traced calls are kept too.
  NSndSetTrace(nullptr);
  g_trace = nullptr;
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

Stage::~Stage() { Down(); }

void Stage::Place(u32 i, const Vec3_t& p, const Vec3_t& v) {
  if (i >= kMaxCars) return;
  bodies_[i].vPosition = Vec4_t{p.vx, p.vy, p.vz, 0.0f};
  bodies_[i].vVelocity = Vec4_t{v.vx, v.vy, v.vz, 0.0f};
}

void Stage::Engine(u32 i, f32 rpm, f32 throttle, s8 gear) {
  if (i >= kMaxCars) return;
  phys_[i].fRpm = rpm;
  phys_[i].fThrottle = throttle;
  phys_[i].cGear = gear;
}

void Stage::Pose(s32 type, const Vec3_t& p, s32 heading) {
  camera_.type = type;
  camera_.cam.CamHeader.ObjHdr.Pos = p;
  // The header keeps the negated angles (CamMainGetAngle turns them back).
  camera_.cam.CamHeader.Angle = Orient3_t{0, 0, -heading};
}

void Stage::Tick(u32 n) {
  for (u32 k = 0; k < n && up_; ++k) {
    ++_RM_uActualTicks;
    NSndGameUpdate(1.0f);
    ++ticks_;
    // 200 audio frames a second: 10 every 3 ticks.
    const u64 target = tickBase_ + ticks_ * 10 / 3;
    // The target comes from the total tick count, so rounding never adds up: ticks 1, 2 and 3 end
    // at frames 3, 6 and 10 after tickBase_. The sound layer is serviced before each yield.
    while (PlatAudioFrames() < target) {
      NSndProcess();
      OSYieldThread();
      if (onFrame_) onFrame_(Frames());
    }
  }
}

u64 Stage::Frames() const { return PlatAudioFrames() - wavStart_; }

// Expects a plain 44-byte header with the samples directly after it; other chunks are not looked
// for. A missing file reads as no bytes and fails the size check. The samples are copied as they
// are, which needs a little-endian host.
bool ReadWav(const std::string& path, std::vector<s16>* samples, u32* channels) {
  std::ifstream f(path, std::ios::binary);
  std::vector<u8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return false;
  *channels = u32(b[22] | b[23] << 8);
  samples->resize((b.size() - 44) / 2);
  std::memcpy(samples->data(), b.data() + 44, samples->size() * 2);
  return *channels > 0;
}

// An empty file that can be opened gives the FNV offset basis, not 0, so it can be told from a
// missing one.
u64 HashFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return 0;
  u64 h = 0xcbf29ce484222325ull;
  for (std::istreambuf_iterator<char> it(f), end; it != end; ++it) h = (h ^ u8(*it)) * 0x100000001b3ull;
  return h;
}

// The bounds count stereo pairs, and a range past the end is cut short. The sum is not halved, so
// values can reach twice the 16-bit range.
std::vector<f32> Mono(const std::vector<s16>& s, size_t from, size_t to) {
  std::vector<f32> m;
  for (size_t i = from; i < to && 2 * i + 1 < s.size(); ++i) m.push_back(f32(s[2 * i]) + f32(s[2 * i + 1]));
  return m;
}

f32 Fundamental(const std::vector<f32>& x, f32 lo, f32 hi) {
  // A period in samples is the rate over the frequency: 100 to 400 Hz searches lags 80 to 320. One
  // more lag on each side is computed for the refinement, so hi must not exceed kRate and lo must
  // be above 0.
  const s32 minLag = s32(soundstage::kRate / hi), maxLag = s32(soundstage::kRate / lo);
  std::vector<f64> r(size_t(maxLag + 2), 0.0);
  for (s32 lag = minLag - 1; lag <= maxLag + 1; ++lag) {
    f64 num = 0, e0 = 0, e1 = 0;
    for (size_t i = 0; i + size_t(lag) < x.size(); ++i) {
      num += f64(x[i]) * x[i + size_t(lag)];
      e0 += f64(x[i]) * x[i];
      e1 += f64(x[i + size_t(lag)]) * x[i + size_t(lag)];
    }
    // Dividing by the energy of both stretches keeps long lags, which have fewer products,
    // comparable with short ones. Silence gives 0 instead of a division by zero.
    r[size_t(lag)] = e0 > 0 && e1 > 0 ? num / std::sqrt(e0 * e1) : 0.0;
  }
  s32 best = minLag;
  // The strict comparison keeps the shortest of equal peaks, so a multiple of the period does not
  // win a tie.
  for (s32 lag = minLag; lag <= maxLag; ++lag)
    if (r[size_t(lag)] > r[size_t(best)]) best = lag;
  const f64 a = r[size_t(best - 1)], b = r[size_t(best)], c = r[size_t(best + 1)];
  const f64 den = a - 2 * b + c;
  // The top of a parabola through the peak and its neighbours. With 0.8, 1.0 and 0.9 around lag
  // 100 the shift is 0.167, giving about 319.5 Hz where the whole lag gives 320.
  const f64 shift = den != 0 ? 0.5 * (a - c) / den : 0.0;
  return f32(soundstage::kRate / (best + shift));
}

}  // namespace soundstage
