/*
 * Turns the recorder's reel buffers into plain vectors, builds event records in the same layout to
 * feed back in, and logs car poses and trace lines through the recorder's hooks. Both logs are
 * globals of this file: starting one clears it and installs its hook, stopping only removes the
 * hook, so the log can still be read afterwards. The hash works on the raw buffers, not on the
 * decoded form.
 */
#include "support/replay_reels.h"

#include <cstring>

#include "game/race/eventqueue.h"
#include "game/world/car.h"
#include "game/world/physobj.h"

ReplayKeyFrame ReplayDecodeKeyFrame(const KeyFrameDataT& k) {
  ReplayKeyFrame d{};
  std::memcpy(d.pos, k.afPos, sizeof d.pos);
  std::memcpy(d.angles, k.auAngles, sizeof d.angles);
  std::memcpy(d.tire, k.auTire, sizeof d.tire);
  d.rpm = k.uRpm;
  // The stored byte is read as signed: 0xFE becomes -2.
  d.halfSpeed = s8(k.uHalfSpeed);
  return d;
}

// Counts in 4-byte words, and a word not wholly inside the payload reads as 0: with 6 bytes, word
// 0 is real and word 1 is 0.
u32 ReplayEvent::Word(u32 i) const {
  u32 v = 0;
  if (payload.size() >= (i + 1) * 4) std::memcpy(&v, payload.data() + i * 4, 4);
  return v;
}

namespace {
// The header is copied out rather than read in place, so the record may start at any alignment.
ReplayEvent DecodeOne(const u8* at) {
  _VeltraEvent_t h;
  std::memcpy(&h, at, sizeof h);
  ReplayEvent e{h.type, h.payloadBytes, h.dueTick, {}};
  e.payload.assign(at + EQ_HEADER_BYTES, at + EQ_HEADER_BYTES + h.payloadBytes);
  return e;
}
}  // namespace

std::vector<ReplayEvent> ReplayDecodeEvents(const u8* buffer, u32 count, u32 bytes) {
  std::vector<ReplayEvent> out;
  u32 offset = 0;
  for (u32 i = 0; buffer && i < count && offset + EQ_HEADER_BYTES <= bytes; ++i) {
    ReplayEvent e = DecodeOne(buffer + offset);
    // A record that would end past the buffer is dropped, and decoding stops there since no later
    // start can be trusted.
    if (offset + EQ_HEADER_BYTES + e.payloadBytes > bytes) break;
    // Steps by the stride ReplayBuildRecord also sizes its records with, so built and decoded
    // records agree on where the next one starts.
    offset += RaceRecordEventStride(e.payloadBytes);
    out.push_back(std::move(e));
  }
  return out;
}

ReplayReel ReplayDecodeReel(u32 slot) {
  const CHUNK_HEADER& h = chunkHeaders[slot];
  ReplayReel r{};
  r.slot = slot;
  r.samples = h.uSamples;
  r.startTick = h.uStartTick;
  r.empty = h.uEmpty;
  r.priority = h.fPriority;
  r.trigger = DecodeOne(h.aTrigger);
  const bool single = HlrUseSingleReel();
  const u32 R = RecordData.uRacers;
  // Without a position or tick buffer the reel keeps its header fields but gets no frames.
  for (u32 s = 0; s < h.uSamples && posHighlight[slot] && posHLRTicks; ++s) {
    // Tick stamps of all reels share one array, each reel from its slot times REPLAY_REEL_SAMPLES;
    // the single reel starts at 0.
    r.stamps.push_back(posHLRTicks[(single ? 0 : slot * REPLAY_REEL_SAMPLES) + s]);
    std::vector<ReplayKeyFrame> cars;
    for (u32 c = 0; c < R; ++c) cars.push_back(ReplayDecodeKeyFrame(posHighlight[slot][s * R + c]));
    // Cars lie together within a sample: with 4 racers, car 1 of sample 2 is entry 9. The racer
    // count must still be the one recorded with.
    r.frames.push_back(std::move(cars));
  }
  r.events = ReplayDecodeEvents(eventHighlights[slot], h.uEventCount, REPLAY_EVENT_BYTES);
  return r;
}

std::vector<u8> ReplayBuildRecord(u16 type, const void* payload, u16 payloadBytes, u32 tick) {
  // Zero filling gives any bytes between the payload's end and the stride a fixed value.
  std::vector<u8> r(RaceRecordEventStride(payloadBytes), 0);
  const _VeltraEvent_t h{type, payloadBytes, tick, 0};
  std::memcpy(r.data(), &h, sizeof h);
  if (payloadBytes) std::memcpy(r.data() + EQ_HEADER_BYTES, payload, payloadBytes);
  return r;
}

void ReplayBuildReelEvents(u32 slot, const std::vector<std::vector<u8>>& records) {
  // Only a pointer is passed, so each record must be complete, its header giving the true payload
  // size.
  for (const auto& r : records) _RaceRecordCopyEventToChunk(slot, r.data());
}

namespace {
std::map<u32, std::vector<ReplayPose>> g_poses;
std::vector<std::string> g_trace;

void LogPoses(u32 tick) {
  // Only the ticks that can be sampled: the window's (and a pending reel's
  // extra) sample in five-reel mode, every tick of the single reel.
  if (!RaceRecordIsReady()) return;
  if (!HlrUseSingleReel() && RecordData.uSampleCounter != 0 && RecordData.uState != REC_START_PENDING) return;
  std::vector<ReplayPose>& v = g_poses[tick];
  // A tick logged again replaces its earlier poses.
  v.clear();
  for (u32 c = 0; c < RecordData.uRacers; ++c) {
    ReplayPose p{};
    if (const Car_t* car = CarGetByIndex(s32(c)); car && car->pPhysObj) {
      p.pos[0] = car->pPhysObj->vPosition.vx;
      p.pos[1] = car->pPhysObj->vPosition.vy;
      p.pos[2] = car->pPhysObj->vPosition.vz;
      p.angles[0] = car->pPhysObj->oAngles.vx;
      p.angles[1] = car->pPhysObj->oAngles.vy;
      p.angles[2] = car->pPhysObj->oAngles.vz;
    }
    // A car without a physics object still adds a zero pose, which keeps list positions equal to
    // car indexes.
    v.push_back(p);
  }
}
void TraceLine(const char* line) { g_trace.emplace_back(line); }
}  // namespace

void ReplayPoseLogStart() {
  g_poses.clear();
  RaceRecordSetTickHook(LogPoses);
}
void ReplayPoseLogStop() { RaceRecordSetTickHook(nullptr); }
const std::map<u32, std::vector<ReplayPose>>& ReplayPoseLog() { return g_poses; }

void ReplayTraceStart() {
  g_trace.clear();
  RaceRecordSetTraceFunc(TraceLine);
}
void ReplayTraceStop() { RaceRecordSetTraceFunc(nullptr); }
const std::vector<std::string>& ReplayTraceLines() { return g_trace; }

u64 ReplayReelsHash() {
  u64 h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const u8* b = static_cast<const u8*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(chunkHeaders, sizeof chunkHeaders);
  mix(DamageReels, sizeof DamageReels);
  const bool single = HlrUseSingleReel();
  const u32 frames = single ? NUM_FINAL_POS_PACKETSMARKETING : NUM_FINAL_POS_PACKETS;
  for (u32 r = 0; r < REPLAY_NUM_REELS; ++r) {
    // A missing buffer adds nothing to the hash; a present one is hashed at full capacity,
    // including samples beyond those recorded.
    if (posHighlight[r]) mix(posHighlight[r], frames * sizeof(KeyFrameDataT));
    if (eventHighlights[r]) mix(eventHighlights[r], single ? REPLAY_SINGLE_EVENT_BYTES : REPLAY_EVENT_BYTES);
  }
  if (posHLRTicks) mix(posHLRTicks, (single ? REPLAY_SINGLE_SAMPLES : REPLAY_NUM_REELS * REPLAY_REEL_SAMPLES) * 4);
  return h;
}
