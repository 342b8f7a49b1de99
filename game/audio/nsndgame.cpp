// The race sound manager: once a frame it ramps the mix factor, places the
// cars around the listeners, keeps the fire and helicopter ambience and
// calls every sound family in a fixed order.
#include "game/audio/nsndgame.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/Resource/resman.h"
#include "Source/Common/sound/snd.h"
#include "game/audio/music.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndstream.h"
#include "game/camera/camdirector.h"
#include "game/camera/camgame.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racestate.h"
#include "game/replay/replayneeds.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/track.h"

// ---- [SECTION] Classes and handles (the CarEventSystem interface ids) -------------------------
namespace Vorm {
// Name and id are both read from the kNSndClasses row, so the table stays the one place where a
// class is numbered; the id is narrowed to 16 bits here.
#define NSND_ID(obj, row) const InterfaceId obj{kNSndClasses[row].name, kNSndSystemId, s16(kNSndClasses[row].id)}
NSND_ID(PauseEventId, NSND_CLASS_PAUSE);
NSND_ID(TerrainEventId, NSND_CLASS_TERRAIN);
NSND_ID(BumpEventId, NSND_CLASS_BUMP);
NSND_ID(ScrapeEventId, NSND_CLASS_SCRAPE);
NSND_ID(DebrisEventId, NSND_CLASS_DEBRIS);
NSND_ID(EngineEvent_AICarId, NSND_CLASS_ENGINE_AICAR);
NSND_ID(FireEventId, NSND_CLASS_FIRE);
NSND_ID(HelicopterEventId, NSND_CLASS_HELICOPTER);
NSND_ID(WindEventId, NSND_CLASS_WIND);
NSND_ID(DonutEventId, NSND_CLASS_DONUT);
NSND_ID(AmbienceEventId, NSND_CLASS_AMBIENCE);
NSND_ID(TireBlowEventId, NSND_CLASS_TIREBLOW);
NSND_ID(BackfireEventId, NSND_CLASS_BACKFIRE);
NSND_ID(ScrapeEvent_AIScrapeId, NSND_CLASS_SCRAPE_AI);
NSND_ID(SkidEvent_MonoId, NSND_CLASS_SKID_MONO);
NSND_ID(SkidEvent_StereoId, NSND_CLASS_SKID_STEREO);
NSND_ID(SkidEvent_AISkidId, NSND_CLASS_SKID_AI);
NSND_ID(LoosePartEventId, NSND_CLASS_LOOSEPART);
NSND_ID(ScrapeEvent_Car2WallId, NSND_CLASS_SCRAPE_CAR2WALL);
NSND_ID(ScrapeEvent_Car2CarId, NSND_CLASS_SCRAPE_CAR2CAR);
NSND_ID(ScrapeEvent_Rim2GroundId, NSND_CLASS_SCRAPE_RIM2GROUND);
NSND_ID(GEN5_EngineId, NSND_CLASS_GEN5_ENGINE);
NSND_ID(ThePackId, NSND_CLASS_PACK);
NSND_ID(SpatializationModeId, NSND_CLASS_SPATIALIZATION);
NSND_ID(RacePausedId, NSND_CLASS_RACEPAUSED);
#undef NSND_ID
// NSndVoiceCreate passes one of these to CreateInstance, and sets it from the class id when that
// first attempt fails.
ClassHandle gPauseEventHandle, gTerrainEventHandle, gBumpEventHandle, gScrapeEventHandle, gDebrisEventHandle,
    gEngineEvent_AICarHandle, gFireEventHandle, gHelicopterEventHandle, gWindEventHandle, gDonutEventHandle,
    gAmbienceEventHandle, gTireBlowEventHandle, gBackfireEventHandle, gScrapeEvent_AIScrapeHandle,
    gSkidEvent_MonoHandle, gSkidEvent_StereoHandle, gSkidEvent_AISkidHandle, gLoosePartEventHandle,
    gScrapeEvent_Car2WallHandle, gScrapeEvent_Car2CarHandle, gScrapeEvent_Rim2GroundHandle, gGEN5_EngineHandle,
    gThePackHandle;
// These two are global variables rather than classes, so they have no entry in kHandles and no
// voice can be created for them.
GlobalVariableHandle gSpatializationModeHandle, gRacePausedHandle;
}  // namespace Vorm

namespace {
// Indexed by the NSND_CLASS_ number, so the order must follow those constants. A missing entry
// would still compile and leave a null pointer at the end, which NSndClassId would then
// dereference.
const Vorm::InterfaceId* const kIds[NSND_NUM_CLASSES] = {
    &Vorm::PauseEventId, &Vorm::TerrainEventId, &Vorm::BumpEventId, &Vorm::ScrapeEventId,
    &Vorm::DebrisEventId, &Vorm::EngineEvent_AICarId, &Vorm::FireEventId, &Vorm::HelicopterEventId,
    &Vorm::WindEventId, &Vorm::DonutEventId, &Vorm::AmbienceEventId, &Vorm::TireBlowEventId,
    &Vorm::BackfireEventId, &Vorm::ScrapeEvent_AIScrapeId, &Vorm::SkidEvent_MonoId, &Vorm::SkidEvent_StereoId,
    &Vorm::SkidEvent_AISkidId, &Vorm::LoosePartEventId, &Vorm::ScrapeEvent_Car2WallId,
    &Vorm::ScrapeEvent_Car2CarId, &Vorm::ScrapeEvent_Rim2GroundId, &Vorm::GEN5_EngineId, &Vorm::ThePackId,
    &Vorm::SpatializationModeId, &Vorm::RacePausedId};
// Same order as kIds. The two closing nulls stand for the global variables, and NSndVoiceCreate
// turns them down because of it.
Vorm::ClassHandle* const kHandles[NSND_NUM_CLASSES] = {
    &Vorm::gPauseEventHandle, &Vorm::gTerrainEventHandle, &Vorm::gBumpEventHandle, &Vorm::gScrapeEventHandle,
    &Vorm::gDebrisEventHandle, &Vorm::gEngineEvent_AICarHandle, &Vorm::gFireEventHandle,
    &Vorm::gHelicopterEventHandle, &Vorm::gWindEventHandle, &Vorm::gDonutEventHandle, &Vorm::gAmbienceEventHandle,
    &Vorm::gTireBlowEventHandle, &Vorm::gBackfireEventHandle, &Vorm::gScrapeEvent_AIScrapeHandle,
    &Vorm::gSkidEvent_MonoHandle, &Vorm::gSkidEvent_StereoHandle, &Vorm::gSkidEvent_AISkidHandle,
    &Vorm::gLoosePartEventHandle, &Vorm::gScrapeEvent_Car2WallHandle, &Vorm::gScrapeEvent_Car2CarHandle,
    &Vorm::gScrapeEvent_Rim2GroundHandle, &Vorm::gGEN5_EngineHandle, &Vorm::gThePackHandle, nullptr, nullptr};
// Counts live blocks, including those whose instance could not be created. It changes only while
// the sound lock is held.
s32 g_voices;
}  // namespace

// A reference has to be returned, so a class number out of range falls back to entry 0 instead of
// failing.
const Vorm::InterfaceId& NSndClassId(u32 cls) { return *kIds[cls < NSND_NUM_CLASSES ? cls : 0]; }
// Null means that no voice can be made: the number is out of range or belongs to one of the two
// global variables.
Vorm::ClassHandle* NSndClassHandle(u32 cls) { return cls < NSND_NUM_CLASSES ? kHandles[cls] : nullptr; }

// ---- [SECTION] Voice blocks -------------------------------------------------------------------
namespace {
// Passes each value through the limits of its table row on the way into the block. A null mirror
// supplies zeros, which are clamped too, so a member may still end up nonzero. The caller must
// have checked cls and allocated the block for that same class.
void CopyClamped(NSndVoiceBlock_t* block, u32 cls, const s32* mirror) {
  const NSndClassRow& row = kNSndClasses[cls];
  const u32 n = NSndMemberCount(row);
  for (u32 i = 0; i < n; ++i) block->members[i] = NSndClampMember(row.members[i], mirror ? mirror[i] : 0);
}
}  // namespace

// Returns null when the class has no handle or the allocator gives no block. A block whose
// instance is null is still a success: it takes pushes, does nothing with them, and has to be
// released like any other. The caller owns the result and must release it with the same class
// number.
NSndVoiceBlock_t* NSndVoiceCreate(u32 cls, const s32* mirror) {
  Vorm::ClassHandle* handle = NSndClassHandle(cls);
  if (!handle) return nullptr;
  const NSndClassRow& row = kNSndClasses[cls];
  // Four bytes for the instance and four for each member, so a class with four members takes 4 +
  // 16 = 20. NSndVoiceRelease works out the same sum to free the block, so the two must change
  // together.
  const u32 size = 4 + 4 * NSndMemberCount(row);
  // The sound lock is taken before the system lock here, in NSndVoiceBatch and in
  // NSndVoiceRelease. Taking them the other way round anywhere could deadlock two threads.
  SndAcquireLock();
  Kiv::Allocator::IAllocator* alloc = nullptr;
  NSndVoiceBlock_t* block = nullptr;
  if (Vorm::System::GetAllocator(&alloc) == 0 && alloc) {
    Vorm::System::Lock();
    Kiv::TagValuePair tag;
    block = static_cast<NSndVoiceBlock_t*>(alloc->Alloc(size, tag));
    Vorm::System::Unlock();
  }
  if (!block) {
    // Nothing may be written through a refused block: the family goes
    // without this voice.
    SndReleaseLock();
    std::fprintf(stderr, "NSnd: no block for %s; no voice\n", row.name);
    NSndTracef("NSndVoiceRefused", "%s", row.name);
    return nullptr;
  }
  block->instance = nullptr;
  // The members must be filled before CreateInstance, which receives them as the starting data of
  // the instance.
  CopyClamped(block, cls, mirror);
  Vorm::Class* instance = nullptr;
  // A negative result counts as failure. The handle is then set again from the class id and
  // creation is tried once more, so a handle need not be set before its first use.
  if (Vorm::Class::CreateInstance(*handle, block->members, &instance) < 0) {
    handle->Set(NSndClassId(cls));
    instance = nullptr;
    if (Vorm::Class::CreateInstance(*handle, block->members, &instance) < 0) instance = nullptr;
  }
  block->instance = instance;
  ++g_voices;
  SndReleaseLock();
  NSndTracef("NSndVoiceCreate", "%s%s", row.name, instance ? "" : " no-instance");
  return block;
}

namespace {
// Batches this thread holds open (the locks are held while above 0).
thread_local s32 t_voiceBatch = 0;
}  // namespace

// Only the outermost batch on a thread takes the locks: the counter going from 0 to 1 locks, while
// 1 to 2 returns at once. Batches can therefore be nested freely.
NSndVoiceBatch::NSndVoiceBatch() {
  if (t_voiceBatch++ != 0) return;
  SndAcquireLock();
  Vorm::System::Lock();
}

// Unlocks in the reverse order when the last batch of the thread closes. The counter is per
// thread, so a batch must be destroyed on the thread that created it.
NSndVoiceBatch::~NSndVoiceBatch() {
  if (--t_voiceBatch != 0) return;
  Vorm::System::Unlock();
  SndReleaseLock();
}

// Clamps the mirror into the block, then hands the block's members to the instance. A null block
// is ignored, so a family whose voice was refused can keep pushing.
void NSndVoicePush(NSndVoiceBlock_t* block, u32 cls, const s32* mirror) {
  if (!block || cls >= NSND_NUM_CLASSES) return;
  // Inside a batch this thread already holds both locks, so nothing is locked again and the fast
  // setter is used. Outside one, the sound lock is taken for this single push.
  if (t_voiceBatch != 0) {
    CopyClamped(block, cls, mirror);
    if (Vorm::Class* instance = block->instance) instance->SetMemberDataFast(block->members);
  } else {
    SndAcquireLock();
    CopyClamped(block, cls, mirror);
    if (Vorm::Class* instance = block->instance) instance->SetMemberData(block->members);
    SndReleaseLock();
  }
  if (NSndTraceOn()) {
    char text[160];
    s32 at = std::snprintf(text, sizeof text, "%s", kNSndClasses[cls].name);
    const u32 n = NSndMemberCount(kNSndClasses[cls]);
    // snprintf returns the length it wanted to write, so "at" can pass the end of the buffer. The
    // bound stops the loop before the remaining size would wrap to a huge number.
    for (u32 i = 0; i < n && at > 0 && at < s32(sizeof text); ++i)
      at += std::snprintf(text + at, sizeof text - size_t(at), " %d", int(block->members[i]));
    // The traced values are the clamped ones in the block, which can differ from what the caller
    // put in the mirror.
    NSndTracef("NSndVoicePush", "%s", text);
  }
}

// Takes the address of the caller's pointer and clears it, so a second release does nothing and
// callers may release without checking first. The class must be the one used at creation, because
// the size given to Free is derived from it.
void NSndVoiceRelease(NSndVoiceBlock_t** block, u32 cls) {
  if (!block || !*block) return;
  const u32 size = 4 + 4 * NSndMemberCount(kNSndClasses[cls < NSND_NUM_CLASSES ? cls : 0]);
  SndAcquireLock();
  // The instance goes first, while the block that holds its pointer still exists.
  if (Vorm::Class* instance = (*block)->instance) instance->Release();
  (*block)->instance = nullptr;
  Kiv::Allocator::IAllocator* alloc = nullptr;
  if (Vorm::System::GetAllocator(&alloc) == 0 && alloc) {
    Vorm::System::Lock();
    alloc->Free(*block, size);
    Vorm::System::Unlock();
  }
  *block = nullptr;
  --g_voices;
  SndReleaseLock();
  NSndTracef("NSndVoiceRelease", "%s", kNSndClasses[cls < NSND_NUM_CLASSES ? cls : 0].name);
}

s32 NSndVoiceCount() { return g_voices; }

// ---- [SECTION] Family switches ----------------------------------------------------------------
u8 gNSndFamilyEnabled[NSND_NUM_FAMILIES] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
namespace {
// The position is the family number, the same index that gNSndFamilyEnabled uses, so both must
// keep one order.
const char* const kFamilyNames[NSND_NUM_FAMILIES] = {
    "ENGINE", "AIENGINE", "AIPACK", "TERRAIN", "SKIDS", "BLOWN_TIRE", "WIND", "CAR_CAR_DONUT",
    "COLLISION", "CAR_CRASH", "FX", "SCRAPE_CAR2WALL", "SCRAPE_CAR2CAR", "SCRAPE_RIM2GROUND"};
}
// Accepts the short name or the long form: "SKIDS" and "NSND_SKIDS_ENABLED" both give 4. The
// comparison is case sensitive, and null or an unknown name gives -1.
s32 NSndFamilyFromName(const char* name) {
  if (!name) return -1;
  for (s32 i = 0; i < NSND_NUM_FAMILIES; ++i) {
    if (std::strcmp(name, kFamilyNames[i]) == 0) return i;
    char full[48];
    std::snprintf(full, sizeof full, "NSND_%s_ENABLED", kFamilyNames[i]);
    if (std::strcmp(name, full) == 0) return i;
  }
  return -1;
}
// An unknown family gives an empty string rather than null, so the result can be printed without a
// check.
const char* NSndFamilyName(s32 family) {
  return family >= 0 && family < NSND_NUM_FAMILIES ? kFamilyNames[family] : "";
}

// ---- [SECTION] State and the volume table -----------------------------------------------------
namespace {
NSndGame_t _nsndGame;

// Starting value for the nearest-of searches and the distance of a car that nobody hears. It lies
// far beyond kMaxAudible, so such a car gets no volume.
constexpr f32 kFar = 10000000.0f;
// Tied to the 0.005 in _NSndGameModifyAzimuthVolume: 1 - 0.005 * 200 is 0, so the fade reaches
// silence exactly at this distance. Changing one without the other would make the volume jump at
// the edge.
constexpr f32 kMaxAudible = 200.0f;

// When set, it replaces the viewport lookup for cameras, and in split screen the listener count
// then follows the number of local players instead of the viewports.
NSndCameraSourceT _cameraSource;

// The camera of a local player's viewport (null when it has none).
CamMain_t* PlayerCamera(s32 player) { return NSndGamePlayerCamera(player); }

u8 ManyLocal() { return GameGetNumPlayersLocal() > 1; }
}  // namespace

// The last field, scale, is only a starting value; NSndGameRefreshSettings overwrites it from the
// volume setting named by s.
#define NSND_ROW(t, s, a, b, c, d, e) {u32(t), u32(s), {a, b, c, d, e}, 32767.0f}
// The sound type is used directly as the row index, so rows must stay in order. The five levels
// are the columns chosen in _NSndGameModifyAzimuthVolume: 0 and 1 with AI cars, 2 and 3 without,
// the even one of each pair for camera types 2, 3, 16 and 17, and 4 for race weekend, demo and
// replay. Row 28, for example, is silent in columns 0 and 2 and 19000 elsewhere.
NSndGameVolume_t _nsndGameVolumes[NSND_NUM_TYPES] = {
    NSND_ROW(0, 10, 10000, 10000, 10000, 10000, 10000), NSND_ROW(1, 10, 20000, 20000, 20000, 20000, 23000),
    NSND_ROW(2, 10, 6000, 6000, 6000, 6000, 6000),      NSND_ROW(3, 10, 26000, 26000, 26000, 26000, 20000),
    NSND_ROW(4, 10, 6000, 6000, 6000, 6000, 6000),      NSND_ROW(5, 11, 10000, 10000, 10000, 10000, 10000),
    NSND_ROW(6, 11, 20000, 20000, 20000, 20000, 20000), NSND_ROW(7, 11, 31000, 31000, 31000, 31000, 31000),
    NSND_ROW(8, 11, 31000, 31000, 31000, 31000, 31000), NSND_ROW(9, 11, 11000, 11000, 11000, 11000, 11000),
    NSND_ROW(10, 11, 17000, 7080, 17000, 7080, 7080),   NSND_ROW(11, 11, 17000, 7080, 17000, 7080, 7080),
    NSND_ROW(12, 11, 20000, 14000, 20000, 14000, 14000), NSND_ROW(13, 11, 17500, 10000, 17500, 10000, 10000),
    NSND_ROW(14, 11, 14000, 14000, 14000, 14000, 9000), NSND_ROW(15, 11, 17000, 17000, 17000, 17000, 10500),
    NSND_ROW(16, 11, 15000, 15000, 15000, 15000, 15000), NSND_ROW(17, 11, 9000, 7500, 9000, 7500, 7500),
    NSND_ROW(18, 11, 9000, 7500, 9000, 7500, 7500),     NSND_ROW(19, 11, 6000, 6000, 6000, 6000, 6000),
    NSND_ROW(20, 11, 3000, 3000, 3000, 3000, 0),        NSND_ROW(21, 11, 10000, 8000, 10000, 8000, 8000),
    NSND_ROW(22, 11, 15000, 15000, 15000, 15000, 15000), NSND_ROW(23, 11, 7000, 7000, 7000, 7000, 7000),
    NSND_ROW(24, 11, 12500, 12500, 12500, 12500, 12500), NSND_ROW(25, 11, 15000, 15000, 15000, 15000, 14500),
    NSND_ROW(26, 11, 32000, 32000, 32000, 32000, 22000), NSND_ROW(27, 9, 32767, 32767, 32767, 32767, 32767),
    NSND_ROW(28, 10, 0, 19000, 0, 19000, 19000),        NSND_ROW(29, 11, 32000, 32000, 32000, 32000, 0),
    NSND_ROW(30, 11, 32767, 32767, 32767, 32767, 32767),
};
#undef NSND_ROW

const NSndGame_t* NSndGameGetState() { return &_nsndGame; }
void NSndGameSetCameraSource(NSndCameraSourceT fn) { _cameraSource = fn; }
CamMain_t* NSndGamePlayerCamera(s32 player) {
  return _cameraSource ? _cameraSource(player) : CamGameGetCamera(VptManagerGetVptFromPlayerId(player));
}
s32 NSndGameGetNumListeners() { return _nsndGame.numListeners; }

// Converting a float outside the integer range is undefined in C++, so both ends are pinned and
// NaN becomes 0. 2147483520 is the largest float below 2 to the power 31, hence the odd upper
// limit.
s32 NSndSatS32(f32 v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return 0x7FFFFFFF;
  if (v <= -2147483648.0f) return s32(0x80000000u);
  return s32(v);
}

// ---- [SECTION] Geometry -----------------------------------------------------------------------
u16 NSndGameAzimuth(const Vec3_t& p, const Vec3_t& q, s32 heading) {
  const f32 dy = q.vy - p.vy, dx = q.vx - p.vx;
  // A position that is infinite or not a number gives azimuth 0 instead of reaching the angle
  // conversion.
  if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
  // Angles use 24 bits for a full circle, so 0x400000 is a quarter turn and the mask wraps the
  // result. Dividing by 256 leaves 16 bits, and the negation reverses the direction of turning.
  // With an arc tangent of 0 and heading 0 this gives 0xC00000, then 0xC000, then 0x4000; an arc
  // tangent a quarter turn above the heading gives 0.
  const u32 a = (u32(MathArcTan2(dy, dx)) - u32(heading) - 0x400000u) & 0xFFFFFFu;
  return u16(0u - (a / 256u));
}

u16 NSndGameReduceStereoSpread(u16 az, s8 percent) {
  // The width left to each quarter of the circle: 50 percent gives 8191, and 100 percent leaves
  // the azimuth as it was.
  const s32 w = (s32(percent) * 16383) / 100;
  const s32 q = az & 0xC000;
  const f32 f = f32(az - q) / 16383.0f;
  const f32 fw = f * f32(w);
  f32 r;
  // Each quarter shrinks towards 0 or towards 0x8000, whichever it touches, which pulls sounds
  // away from the two sides. At 50 percent 16383 becomes 8191, while 16384, the start of the next
  // quarter, becomes 32767 - 8191 = 24576.
  switch (q) {
    case 0: r = fw; break;
    case 0x4000: r = fw + f32(32767 - w); break;
    case 0x8000: r = fw + 32768.0f; break;
    default: r = fw + f32(65535 - w); break;
  }
  return u16(u32(NSndSatS32(r)));
}

namespace {
// Split screen: the azimuth folded into the viewport's half of the circle.
u16 FoldAzimuth(u16 az, s32 vptType) {
  // Halves the circle into 0x8000 to 0xFFFF, with 0 landing on 0xC000. The cases that divide by 2
  // directly land in 0 to 0x7FFF, the other half.
  auto upper = [](u32 a) -> u16 { return a < 0x8000 ? u16(a / 2 - 0x4000) : u16(a / 2 + 0x4000); };
  switch (vptType) {
    // The offsets make the paired viewports mirror each other. Azimuth 0 becomes 0x3800 - 0x4000 =
    // 0xF800 for type 2 and 0x0800 for type 3, equally far from 0 on either side.
    case 2: return upper((az + 0x7000u) & 0xFFFF);
    case 3: return u16(((az + 0x1000u) & 0xFFFF) / 2);
    case 4:
    case 6: return upper((az + 0x2000u) & 0xFFFF);
    case 5:
    case 7: return u16(((az + 0x6000u) & 0xFFFF) / 2);
    default: return az;
  }
}

// The volume rule of every Calc operation.
void _NSndGameModifyAzimuthVolume(CamMain_t* cam, u16* azimuth, s32* volume, f32 distance, s32 type) {
  // Folding comes before the type check, so the azimuth is folded even when the type is invalid
  // and the volume comes out as 0.
  if (cam && ManyLocal() && azimuth) *azimuth = FoldAzimuth(*azimuth, CamGameGetVptType(cam));
  if (type < 0 || type >= NSND_NUM_TYPES) {
    if (volume) *volume = 0;
    return;
  }
  const NSndGame_t& g = _nsndGame;
  // Linear fade: 50 away gives 0.75, 100 gives 0.5. A distance that is not a number fails the
  // comparison and is silent.
  const f32 att = distance <= kMaxAudible ? 1.0f - 0.005f * distance : 0.0f;
  // The overall level, where 32767 leaves the table level unchanged. With a scale of 32512,
  // distance 100 and both factors at 1 it is 16256, and a table level of 20000 then gives 9922.
  const s32 v = NSndSatS32(_nsndGameVolumes[type].scale * att * g.mixFactor * g.muteFactor);
  s32 column;
  if (RSRaceTypeIsRaceWeekend() || RSRaceTypeIsDemo() || RSRaceStageIsReplay()) {
    column = 4;
  } else {
    // Race stage 14 uses the columns without AI cars, however many there are.
    const bool ai = GameGetNumAI() > 0 && RSGetRaceStage() != 14;
    // Without a camera the type is -1, which picks the odd column of the pair.
    const s32 t = cam ? cam->type : -1;
    const bool close = t == 2 || t == 3 || t == 16 || t == 17;
    column = close ? (ai ? 0 : 2) : (ai ? 1 : 3);
  }
  if (volume) *volume = NSndSatS32(f32(v) / 32767.0f * f32(_nsndGameVolumes[type].levels[column]));
}

// NSndGameUpdateCars fills records by slot, while this looks them up by iCarIndex, so the two
// numberings must agree. A null car or an index out of range gives null, which callers have to
// handle.
NSndCar_t* Record(const Car_t* car) {
  if (!car) return nullptr;
  const s32 i = car->iCarIndex;
  return i >= 0 && i < NSND_MAX_CARS ? &_nsndGame.cars[i] : nullptr;
}

NSndListener_t* ListenerOf(const NSndCar_t* r) {
  return r && r->listener < NSND_MAX_LISTENERS ? &_nsndGame.listeners[r->listener] : nullptr;
}

// A car is in focus when the camera follows it, or, for the TV zoom and the camera types from
// helicopter to TV sweep, when it is the demo director's primary or secondary car.
u8 CameraFocuses(const CamMain_t* cam, const Car_t* car) {
  if (!cam) return 0;
  if (cam->focusType == CAMFOCUS_CAR && cam->pFollowTarget == car) return 1;
  if (cam->type == CAMTYPE_TV_ZOOM || (cam->type >= CAMTYPE_HELICOPTER && cam->type <= CAMTYPE_TV_SWEEP)) {
    const CamDirector_t* d = CamDemoDirectorRecord();
    if (d && (d->pPrimary == car || d->pSecondary == car)) return 1;
  }
  return 0;
}

void RefreshListeners(f32 ticks) {
  NSndGame_t& g = _nsndGame;
  // NSndGameResume passes 0 ticks, which would divide by zero in the velocity below. Anything
  // under 1, or not a number, counts as 1.
  if (ticks < 1.0f || !(ticks == ticks)) ticks = 1.0f;
  g.numListeners = !ManyLocal() ? 1 : _cameraSource ? GameGetNumPlayersLocal() : VptManagerGetNumVpts();
  if (g.numListeners < 1) g.numListeners = 1;
  if (g.numListeners > NSND_MAX_LISTENERS) g.numListeners = NSND_MAX_LISTENERS;
  for (s32 i = 0; i < g.numListeners; ++i) {
    NSndListener_t& l = g.listeners[i];
    l.camera = PlayerCamera(i);
    // A viewport without a camera this frame is no listener.
    if (!l.camera) continue;
    CamMainGetPosition(l.camera, &l.position);
    CamMainGetAngle(l.camera, &l.angle);
    f32 scale = 1.0f;
    CamMainGetPercievedDistanceScale(l.camera, &scale);
    // Capped at 1, so a camera can make a car seem nearer than it is but not farther.
    l.scale = scale < 1.0f ? scale : 1.0f;
    if (!(l.scale == l.scale)) l.scale = 1.0f;
    // After a cut, the step from the previous position is a jump and not motion, so no velocity is
    // derived from it.
    if (!l.cameraChanged) {
      l.velocity = {(l.position.vx - l.prevPosition.vx) / ticks, (l.position.vy - l.prevPosition.vy) / ticks,
                    (l.position.vz - l.prevPosition.vz) / ticks};
      l.speedSq = l.velocity.vx * l.velocity.vx + l.velocity.vy * l.velocity.vy + l.velocity.vz * l.velocity.vz;
      // Faster than sound (or not a number): a cut.
      if (!(l.speedSq <= NSND_SOUND_SPEED_SQ)) l.cameraChanged = 1;
    }
    // The flag stays set after this block because the car loop in NSndGameUpdateCars still needs
    // it; that function clears it at its end.
    if (l.cameraChanged) {
      l.speedSq = 0.0f;
      l.velocity = {0.0f, 0.0f, 0.0f};
      NSndEngineCameraChanged();
      NSndAIEngineCameraChanged();
      NSndFDCameraChanged();
    }
    // Stored after a cut as well, so the next frame measures its velocity from the new place.
    l.prevPosition = l.position;
  }
}

f32 Finite(f32 v) { return std::isfinite(v) ? v : 0.0f; }

void SortCars() {
  NSndGame_t& g = _nsndGame;
  // Insertion sort: 44 records at most, focus first, then nearest.
  auto before = [](const NSndCar_t* a, const NSndCar_t* b) {
    if (a->focus != b->focus) return a->focus > b->focus;
    return a->perceivedDistance < b->perceivedDistance;
  };
  for (s32 i = 1; i < g.numSorted; ++i) {
    NSndCar_t* r = g.sorted[i];
    s32 j = i - 1;
    // The comparison is strict, so cars that tie keep the order of their slots.
    while (j >= 0 && before(r, g.sorted[j])) {
      g.sorted[j + 1] = g.sorted[j];
      --j;
    }
    g.sorted[j + 1] = r;
  }
}
}  // namespace

// ---- [SECTION] Per-car refresh ----------------------------------------------------------------
void NSndGameUpdateCars(f32 ticks) {
  // Order matters here: the listeners are refreshed first because each car is measured against
  // their positions and velocities, sorting waits until every car has its distance, and the
  // one-frame flags are cleared last, when nothing in this pass needs them any more.
  NSndGame_t& g = _nsndGame;
  RefreshListeners(ticks);
  g.numSorted = 0;
  NSndCar_t* fire = nullptr;
  f32 fireBest = kFar;
  s32 n = GameGetNumCars();
  if (n > NSND_MAX_CARS) n = NSND_MAX_CARS;
  for (s32 slot = 0; slot < n; ++slot) {
    Car_t* car = CarGetByIndex(slot);
    // The first empty slot ends the pass, so cars must fill the slots from 0 without gaps.
    if (!car) break;
    NSndCar_t& r = g.cars[slot];
    r.car = car;
    r.carIndex = u16(slot);
    const PhysObj_t* body = car->pPhysObj;
    r.position = body ? Vec3_t{body->vPosition.vx, body->vPosition.vy, body->vPosition.vz} : Vec3_t{};
    r.prevDoppler = r.doppler;
    g.sorted[g.numSorted++] = &r;
    r.perceivedDistance = kFar;
    r.focus = 0;
    u8 taken = 0;
    for (s32 v = 0; v < g.numListeners; ++v) {
      NSndListener_t& l = g.listeners[v];
      if (!l.camera) continue;
      const Vec3_t d{r.position.vx - l.position.vx, r.position.vy - l.position.vy, r.position.vz - l.position.vz};
      const f32 dist = std::sqrt(d.vx * d.vx + d.vy * d.vy + d.vz * d.vz);
      const f32 pd = dist * l.scale;
      const u8 focus = CameraFocuses(l.camera, car);
      // The nearest listener by perceived distance takes the car, but a camera focused on it takes
      // it at any distance and can then lose it only to another focused camera. If listener 0
      // focuses the car from 30 away and listener 1 is 5 away without focus, listener 0 keeps it.
      if (!((pd < r.perceivedDistance && !r.focus) || focus)) continue;
      taken = 1;
      const u8 before = r.listener;
      r.azimuth = NSndGameAzimuth(l.position, r.position, l.angle.vz);
      r.distance = dist;
      r.perceivedDistance = pd;
      r.focus = focus;
      r.listener = u8(v);
      r.distanceCopy = dist;
      r.sourceRadialVelocity = 0.0f;
      // After a cut, or when the record last belonged to another listener, the old motion means
      // nothing for the new one. Both doppler values restart at 1, so the pitch does not slide
      // from a stale value.
      if (l.cameraChanged || before != v) {
        r.doppler = r.prevDoppler = 1.0f;
        continue;
      }
      Vec3_t dir{0.0f, 0.0f, 0.0f};
      // A car exactly at the listener has no direction; the zero vector makes both radial speeds 0
      // instead of dividing by zero.
      if (dist > 0.0f && std::isfinite(dist)) dir = {d.vx / dist, d.vy / dist, d.vz / dist};
      const Vec4_t vel = body ? body->vVelocity : Vec4_t{};
      // The direction points from listener to car, so a positive vs means the car is moving away
      // and a positive vl means the listener is moving towards it.
      const f32 vs = Finite(dir.vx * vel.vx + dir.vy * vel.vy + dir.vz * vel.vz);
      const f32 vl = Finite(dir.vx * l.velocity.vx + dir.vy * l.velocity.vy + dir.vz * l.velocity.vz);
      r.sourceRadialVelocity = vs;
      if (r.historyIndex < 0 || r.historyIndex > 11) r.historyIndex = 0;
      // A ring of the last 12 listener speeds with a running sum: the oldest entry is taken out as
      // the new one goes in, so the average needs no loop. Only the listener's speed is smoothed,
      // not the car's.
      r.historySum += vl - r.history[r.historyIndex];
      r.history[r.historyIndex] = vl;
      r.historyIndex = (r.historyIndex + 1) % 12;
      // A bad value would stay in a running sum for good, so the sum is rebuilt from the stored
      // entries.
      if (!std::isfinite(r.historySum)) {
        r.historySum = 0.0f;
        for (f32 h : r.history) r.historySum += h;
      }
      const f32 average = r.historySum * 0.083333336f;
      // A car receding at a tenth of the speed of sound, with a still listener, gives 1 / 1.1,
      // about 0.91. A car approaching at exactly the speed of sound would divide by zero, and the
      // check below turns that into 1.
      const f32 doppler = (average + NSND_SOUND_SPEED) / (vs + NSND_SOUND_SPEED);
      r.doppler = std::isfinite(doppler) ? doppler : 1.0f;
    }
    if (!taken) {
      // No listener hears the car this frame: silent and unpitched.
      r.distance = r.distanceCopy = kFar;
      r.doppler = 1.0f;
      r.sourceRadialVelocity = 0.0f;
    }
    // There is a single fire voice, so only the nearest burning car feeds it. A car without a
    // listener still has the far distance and cannot win.
    if (r.fireOn && r.perceivedDistance < fireBest) {
      fire = &r;
      fireBest = r.perceivedDistance;
    }
  }
  SortCars();
  if (fire) {
    u16 az = 0;
    s32 vol = 0;
    NSndGameCalcCarSoundParams(fire->car, &az, &vol, fire->fireType);
    g.fireAzimuth = az;
    g.fireVolume = vol;
    // Fixed point with 4096 as normal pitch: a doppler of 0.5 becomes 2048.
    g.fireDoppler = NSndSatS32(fire->doppler * 4096.0f);
    g.fireRestart = fire->fireRestart;
  } else {
    g.fireVolume = 0;
  }
  // A restart request lasts one pass. It is dropped for every sorted car, including burning ones
  // that were not the nearest.
  for (s32 slot = 0; slot < g.numSorted; ++slot) g.sorted[slot]->fireRestart = 0;
  for (s32 v = 0; v < g.numListeners; ++v) g.listeners[v].cameraChanged = 0;
}

void NSndGameCameraChanged(s32 vptType) {
  NSndTracef("NSndGameCameraChanged", "%d", int(vptType));
  s32 l = -1;
  // Maps a viewport type to its listener, so type 5 marks listener 1. Other types are ignored. The
  // flag takes effect at the next NSndGameUpdateCars.
  switch (vptType) {
    case 0: case 2: case 4: l = 0; break;
    case 3: case 5: l = 1; break;
    case 6: l = 2; break;
    case 7: l = 3; break;
    default: break;
  }
  if (l >= 0) _nsndGame.listeners[l].cameraChanged = 1;
}

// Index 0 is the first car in focus, or the nearest if none is. The order dates from the last
// NSndGameUpdateCars, and an index past the end gives null.
void NSndGameGetCarByDistance(s32 index, Car_t** out) {
  if (!out) return;
  *out = index >= 0 && index < _nsndGame.numSorted ? _nsndGame.sorted[index]->car : nullptr;
}

// Without a record the outputs are left untouched, so callers should set defaults first.
void NSndGameGetCarDistance(Car_t* car, f32* distance, f32* perceived, f32* doppler) {
  const NSndCar_t* r = Record(car);
  if (!r) return;
  if (distance) *distance = r->distance;
  if (perceived) *perceived = r->perceivedDistance;
  if (doppler) *doppler = r->doppler;
}

f32 NSndGameGetPrevDopplerValue(Car_t* car) {
  const NSndCar_t* r = Record(car);
  return r ? r->prevDoppler : 1.0f;
}

// The radial velocity is the listener's own speed towards the car, averaged over the 12 stored
// entries, and not the speed of the car. Nothing is written when there is no listener.
void NSndGameGetCameraInfoByCar(Car_t* car, f32* speedSq, f32* radialVelocity, Vec3_t* velocity) {
  const NSndCar_t* r = Record(car);
  const NSndListener_t* l = ListenerOf(r);
  if (!l) return;
  if (speedSq) *speedSq = l->speedSq;
  if (radialVelocity) *radialVelocity = r->historySum * 0.083333336f;
  if (velocity) *velocity = l->velocity;
}

// Fades by the true distance, not the perceived one. Any folding is applied to the caller's
// azimuth, so the stored one stays unfolded for the next call.
void NSndGameCalcCarSoundParams(Car_t* car, u16* azimuth, s32* volume, s32 type) {
  const NSndCar_t* r = Record(car);
  if (!r) {
    if (volume) *volume = 0;
    return;
  }
  const NSndListener_t* l = ListenerOf(r);
  if (azimuth) *azimuth = r->azimuth;
  _NSndGameModifyAzimuthVolume(l ? l->camera : nullptr, azimuth, volume, r->distance, type);
}

// The direction comes from the given point, but the fade still uses the distance of the car
// itself.
void NSndGameCalcCarPositionSoundParams(Car_t* car, const Vec3_t* position, u16* azimuth, s32* volume, s32 type) {
  const NSndCar_t* r = Record(car);
  const NSndListener_t* l = ListenerOf(r);
  if (!r || !l || !position) {
    if (volume) *volume = 0;
    return;
  }
  if (azimuth) *azimuth = NSndGameAzimuth(l->position, *position, l->angle.vz);
  _NSndGameModifyAzimuthVolume(l->camera, azimuth, volume, r->distance, type);
}

void NSndGameCalcCarOffsetSoundParams(Car_t* car, const Vec3_t* offset, u16* azimuth, s32* volume, s32 type) {
  if (!car || !offset) {
    if (volume) *volume = 0;
    return;
  }
  Vec4_t p{offset->vx, offset->vy, offset->vz, 0.0f};
  CarPointFromLocalToWorldSpace(&p, car);
  const Vec3_t world{p.vx, p.vy, p.vz};
  NSndGameCalcCarPositionSoundParams(car, &world, azimuth, volume, type);
}

// For sounds that belong to no car record. The listener nearest by perceived distance is chosen,
// and that perceived distance also drives the fade, unlike in the car versions. A null position
// skips the loop and ends as silence.
void NSndGameCalcGenericSoundParams(const Vec3_t* position, u16* azimuth, s32* volume, s32 type) {
  const NSndGame_t& g = _nsndGame;
  const NSndListener_t* best = nullptr;
  f32 bestPd = kFar;
  for (s32 v = 0; position && v < g.numListeners; ++v) {
    const NSndListener_t& l = g.listeners[v];
    if (!l.camera) continue;
    const f32 dx = position->vx - l.position.vx, dy = position->vy - l.position.vy, dz = position->vz - l.position.vz;
    const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    const f32 scaled = dist * l.scale;
    const f32 pd = scaled < dist ? scaled : dist;
    if (pd < bestPd) {
      bestPd = pd;
      best = &l;
    }
  }
  if (!best) {
    if (volume) *volume = 0;
    return;
  }
  if (azimuth) *azimuth = NSndGameAzimuth(best->position, *position, best->angle.vz);
  _NSndGameModifyAzimuthVolume(best->camera, azimuth, volume, bestPd, type);
}

void NSndGameCalcDebrisSoundParams(FlyingPart_t*, const Vec3_t* position, u16* azimuth, s32* volume, s32 type) {
  NSndGameCalcGenericSoundParams(position, azimuth, volume, type);
}

// Distance 0 means no fade, and the null camera means no split-screen folding, so the sound stays
// at azimuth 0.
void NSndGameCalcNonScaledSoundParams(u16* azimuth, s32* volume, s32 type) {
  if (azimuth) *azimuth = 0;
  _NSndGameModifyAzimuthVolume(nullptr, azimuth, volume, 0.0f, type);
}

// ---- [SECTION] The manager --------------------------------------------------------------------
namespace {
void ReleaseBlock(NSndVoiceBlock_t** block, u32 cls) { NSndVoiceRelease(block, cls); }

// Relies on the fire fields that NSndGameUpdateCars has just written. A restart replaces the
// voice, an audible fire updates or creates it, and volume 0 releases it.
void FireAmbience() {
  NSndGame_t& g = _nsndGame;
  auto members = [&](s32* m) {
    m[0] = g.fireAzimuth;
    m[1] = g.fireVolume;
    m[2] = g.fireStart;
    m[3] = g.fireDoppler;
  };
  s32 m[4];
  if (g.fireRestart) {
    ReleaseBlock(&g.fire, NSND_CLASS_FIRE);
    // Set before members() is called, since the lambda reads the state at that moment. The value 1
    // marks a newly started fire; a voice recreated because the fire became audible again gets 0.
    g.fireStart = 1;
    members(m);
    g.fire = NSndVoiceCreate(NSND_CLASS_FIRE, m);
    g.fireRestart = 0;
  } else if (g.fireVolume > 0) {
    if (g.fire) {
      members(m);
      NSndVoicePush(g.fire, NSND_CLASS_FIRE, m);
    } else {
      g.fireStart = 0;
      members(m);
      g.fire = NSndVoiceCreate(NSND_CLASS_FIRE, m);
    }
  } else {
    ReleaseBlock(&g.fire, NSND_CLASS_FIRE);
  }
}

u8 HelicopterWanted() {
  // In split screen one helicopter camera among the first four local players is enough. Otherwise
  // only the first camera counts.
  if (!RSRaceTypeIsDemo() && VptManagerGetNumVpts() > 1) {
    for (s32 p = 0; p < GameGetNumPlayersLocal() && p < 4; ++p)
      if (CamGetType(PlayerCamera(p)) == CAMTYPE_HELICOPTER) return 1;
    return 0;
  }
  return CamGetType(_cameraSource ? _cameraSource(0) : CamGameGetCamera(0)) == CAMTYPE_HELICOPTER;
}

void HelicopterAmbience() {
  NSndGame_t& g = _nsndGame;
  if (HelicopterWanted()) {
    // The volume is worked out once, when the voice is created, so later changes of mix or mute do
    // not reach a helicopter that is already sounding.
    if (g.helicopter) return;
    u16 az = 0;
    s32 vol = 0;
    NSndGameCalcNonScaledSoundParams(&az, &vol, NSND_TYPE_HELICOPTER);
    g.helicopterVolume = vol;
    const s32 m[1] = {vol};
    g.helicopter = NSndVoiceCreate(NSND_CLASS_HELICOPTER, m);
  } else {
    ReleaseBlock(&g.helicopter, NSND_CLASS_HELICOPTER);
  }
}

// Default completion for NSndGameSwapBanks. It gives back the shared buffer, so a caller that
// passes its own function takes over that duty.
void OwnSwapDone() { SharedMemUnlockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_SOUND); }
}  // namespace

void NSndGameInit() {
  NSndTracef("NSndGameInit");
  if (!SndEnabled()) return;
  NSndGame_t& g = _nsndGame;
  // This also wipes the voice pointers, so voices from an earlier race must have been released by
  // NSndGameShutdown first.
  std::memset(&g, 0, sizeof g);
  g.active = 1;
  g.muteFactor = 1.0f;
  // The previous positions are zero at this point; without the flag the first frame would read the
  // step to the real camera position as speed.
  for (NSndListener_t& l : g.listeners) l.cameraChanged = 1;
  for (NSndCar_t& r : g.cars) r.doppler = r.prevDoppler = 1.0f;
  g.musicDuck = 0.5f;
  g.fireDoppler = 4096;
  g.mixFactor = 1.0f;
  g.replayDuck = 0.2f;
  g.speechDuck = 0.5f;
  // Must follow the memset. It replaces the music and speech ducks set above with values from the
  // settings, while the replay duck keeps its 0.2.
  NSndGameRefreshSettings();
  NSndStreamCreate(1);
}

// Clearing active makes update, pause and resume return early until the next NSndGameInit.
void NSndGameShutdown() {
  NSndTracef("NSndGameShutdown");
  if (!SndEnabled()) return;
  NSndGame_t& g = _nsndGame;
  ReleaseBlock(&g.fire, NSND_CLASS_FIRE);
  ReleaseBlock(&g.helicopter, NSND_CLASS_HELICOPTER);
  if (g.pause) {
    NSndEngineMute(1);
    NSndAIEngineMute(1);
    NSndWindPurge();
    ReleaseBlock(&g.pause, NSND_CLASS_PAUSE);
  }
  NSndStreamDestroy(1);
  g.active = 0;
  g.muteFactor = 1.0f;
}

u8 NSndGameIsActive() { return _nsndGame.active; }
// The pause voice itself is the paused state, so there is no separate flag to keep in step.
u8 NSndGameIsPaused() { return SndEnabled() && _nsndGame.pause ? 1 : 0; }

void NSndGameUpdateDuringPause(f32) {}

// Only changes a factor that the volume calculation multiplies in, so a voice falls silent when
// its volume is next worked out and pushed.
void NSndGameMute(u8 mute) {
  NSndTracef("NSndGameMute", "%d", mute ? 1 : 0);
  _nsndGame.muteFactor = mute ? 0.0f : 1.0f;
}

void NSndGameUpdate(f32 ticks) {
  NSndTracef("NSndGameUpdate", "%.1f", double(ticks));
  if (!SndEnabled() || !_nsndGame.active) return;
  NSndGame_t& g = _nsndGame;
  const u8 speech = NSpeechIsPlaying();
  const u8 music = MusicIsPlaying();
  // With neither speech nor music the mix recovers by 0.05 a call, so it climbs from 0.5 to full
  // in about ten calls. The step does not depend on ticks.
  if (!speech && !music) {
    if (g.mixFactor < 1.0f) g.mixFactor += 0.05f;
    if (g.mixFactor > 1.0f) g.mixFactor = 1.0f;
  } else {
    f32 target = 1.0f;
    if (speech && NSpeechShouldDuck()) {
      // In a replay, speech lowers the mix at once; outside one it only sets the target for the
      // ramp below.
      if (RSRaceStageIsReplay()) {
        if (g.replayDuck < target) target = g.replayDuck;
        g.mixFactor = target;
      } else if (g.speechDuck < target) {
        target = g.speechDuck;
      }
    }
    if (music && g.musicDuck < target) target = g.musicDuck;
    // Falls by 0.1 a call but rises in one step. Towards a target of 0.75 the mix goes 1.0, 0.9,
    // 0.8, 0.7 and then settles on 0.75.
    if (g.mixFactor > target)
      g.mixFactor -= 0.1f;
    else if (g.mixFactor < target)
      g.mixFactor = target;
  }
  // Runs after the mix is settled and before the families, because the volumes they ask for are
  // built from the mix factor and these car records.
  NSndGameUpdateCars(ticks);
  if (NSndTraceOn()) {
    // One line a frame: the mix, then each listener (position, heading, cut).
    char text[160];
    s32 at = std::snprintf(text, sizeof text, "mix %.3f mute %.0f", double(g.mixFactor), double(g.muteFactor));
    for (s32 v = 0; v < g.numListeners && at > 0 && at < s32(sizeof text); ++v) {
      const NSndListener_t& l = g.listeners[v];
      at += std::snprintf(text + at, sizeof text - size_t(at), " | %.1f %.1f %.1f %d%s", double(l.position.vx),
                          double(l.position.vy), double(l.position.vz), int(l.angle.vz), l.camera ? "" : " none");
    }
    NSndTracef("NSndFrame", "%s", text);
  }
  FireAmbience();
  HelicopterAmbience();
  NSndEngineUpdate();
  NSndAIEngineUpdate();
  NSndTiresUpdate();
  NSndCollisionUpdate();
  NSndDebrisUpdate();
  NSndScrapesUpdate();
  NSndDamageUpdate();
  // Skipped while the pause voice exists, which includes the update that NSndGameResume makes
  // before releasing it.
  if (!g.pause) NSndPitUpdate();
  NSndWindUpdate();
  NSpeechUpdate();
  NSndFXUpdate();
  NSndFDUpdate();
}

void NSndGameRefreshSettings() {
  NSndTracef("NSndGameRefreshSettings");
  // A setting of 127 gives a scale of 32512, close to the 32767 that counts as full level.
  for (NSndGameVolume_t& row : _nsndGameVolumes) row.scale = f32(NSndGetVolume(s32(row.setting))) * 256.0f;
  auto duck = [](s32 setting) {
    const s32 m = NSndGetMaxVolume(setting);
    s32 c = NSndGetVolume(setting);
    if (c < 0) c = 0;
    if (c > m) c = m;
    // The louder the speech or music is set, the more the other sounds give way: full volume gives
    // 0.5, half gives 0.75, and zero gives 1, meaning no ducking. A maximum of 0 also gives 1 and
    // avoids the division.
    return m > 0 ? 1.0f - 0.5f * f32(c) / f32(m) : 1.0f;
  };
  _nsndGame.speechDuck = duck(NSND_SETTING_ANNOUNCER);
  // The choice between the two music settings is made only here, so it holds until the next
  // refresh.
  _nsndGame.musicDuck = duck(flowManager.IsGroupStarted(FG_RACE) ? NSND_SETTING_MUSIC_RACE : NSND_SETTING_MUSIC);
}

void NSndGamePause() {
  NSndTracef("NSndGamePause");
  if (!SndEnabled() || !_nsndGame.active) return;
  // A second pause keeps the voice that already exists, though the family calls below run again.
  if (!_nsndGame.pause) {
    const s32 m[1] = {0};
    _nsndGame.pause = NSndVoiceCreate(NSND_CLASS_PAUSE, m);
  }
  NSndEnginePause();
  NSndPitPause();
  NSndFXPause();
  NSndScrapesPauseHack();
}

void NSndGameResume() {
  NSndTracef("NSndGameResume");
  if (!SndEnabled() || !_nsndGame.active) return;
  // Positions, volumes and voices are brought up to date while the pause voice still exists, and
  // only then is it released. The 0 ticks are raised to 1 in RefreshListeners.
  NSndGameUpdate(0.0f);
  ReleaseBlock(&_nsndGame.pause, NSND_CLASS_PAUSE);
  NSndEngineResume();
  NSndPitResume();
  NSndFXResume();
  NSndScrapesResumeHack();
}

void NSndGameFireStarter(Car_t* car, u8 on, s32 type) {
  NSndTracef("NSndGameFireStarter", "%d %d %d", car ? int(car->iCarIndex) : -1, int(on), int(type));
  if (!SndEnabled()) return;
  NSndCar_t* r = Record(car);
  if (!r) return;
  // fireOn lasts until it is switched off, while fireRestart is used up by the next
  // NSndGameUpdateCars. Switching off clears both.
  r->fireOn = on;
  r->fireRestart = on;
  r->fireType = type;
}

void NSndGameSwapBanks(s32 slot, NSndSwapDoneFuncT done) {
  NSndTracef("NSndGameSwapBanks", "%d", int(slot));
  if (!SndEnabled()) return;
  if (!done) done = OwnSwapDone;
  s32 res;
  switch (slot) {
    case 0: res = 29; break;
    case 3:
      // Slot 3 is used only on night tracks. On others nothing is locked or loaded, and done is
      // not called.
      if (!TrackIsNight()) return;
      res = 35;
      break;
    case 4: res = 27; break;
    case 5: res = 37; break;
    case 6: res = 38; break;
    case 7: res = 39; break;
    default: return;
  }
  SharedMemLockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_SOUND);
  // The bank is already there, so done runs at once, inside this call; it must cope with that as
  // well as with being called after a load.
  if (NSndPatchBankIsLoaded(slot)) {
    done();
    return;
  }
  NSndUnloadSwappablePatchBanks(slot);
  SharedMemLockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_SOUND);
  NSndAsyncLoadPatchBank(slot, res, SharedMemGetBuffer(SHAREDMEM_ANIM_SOUND),
                         SharedMemGetBufferSize(SHAREDMEM_ANIM_SOUND), done);
}

void NSndGamePurgeSoundEvents(Car_t* car) {
  NSndTracef("NSndGamePurgeSoundEvents", "%d", car ? int(car->iCarIndex) : -1);
  if (!car) return;
  NSndScrapesStopCarWall(car);
  NSndScrapesStopCarCar(car, car);
  NSndScrapesStopRoofToGround(car);
  NSndScrapesStopBlownTire(car);
  NSndTiresPurge(car);
  // Switching the fire off also withdraws a restart that was still waiting.
  NSndGameFireStarter(car, 0, NSND_TYPE_FUEL_FIRE);
  // NSndWindPurge takes no car, so it cannot be limited to one player and is left out when several
  // play locally.
  if (GameGetNumPlayersLocal() == 1 && car->cPlayerIndex != -1 && car->cPlayerIndex != -2) NSndWindPurge();
}
