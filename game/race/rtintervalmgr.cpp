// Real-time interval manager: segment entry times per racer and the gaps
// they give.
#include <cmath>

#include "game/flow/gamemanager.h"
#include "game/race/racemon_local.h"
#include "game/time/gametime.h"

// Cuts the track into car-length segments and keeps, for each car, the time it last entered each
// one. Update has to run for every car as it moves: it finds the car's segment from its lap
// position, stores a back-dated entry time and fills in segments the car jumped over. CalcInterval
// then compares the two cars' times at the trailing car's segment. Times are u16 hundredths of a
// second that wrap, so they are only compared by u16 subtraction.
RTIntervalMgrC* RTIntervalMgrC::s_pInstance = nullptr;

namespace {
// One car length; the segment length is its whole feet.
constexpr f32 kCarLengthInFeet = 17.0f;
}  // namespace

void RTIntervalMgrC::Create() {
  if (!s_pInstance) s_pInstance = new RTIntervalMgrC();
}

void RTIntervalMgrC::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

RTIntervalMgrC::RTIntervalMgrC() {
  // Without a loaded track there are no segments and no intervals.
  const f32 segments = std::ceil(RMOTrackLengthFeet() / f32(GetSegmentLengthInFeet()));
  // The count rounds up, so 13200 feet / 17 = 776.5 gives 777 segments. The range test also turns
  // a NaN or a length too big for u16 into 0, which switches the manager off.
  m_uNumSegments = segments >= 1.0f && segments < 65535.0f ? u16(segments) : 0;
  m_uCarCount = GetCarCount();
  if (m_uNumSegments && m_uCarCount) {
    m_pSegmentTimes = new u16[u32(m_uNumSegments) * m_uCarCount];
    m_pLastSegment = new u16[m_uCarCount];
  }
  Reset();
}

RTIntervalMgrC::~RTIntervalMgrC() {
  delete[] m_pSegmentTimes;
  delete[] m_pLastSegment;
  m_pSegmentTimes = m_pLastSegment = nullptr;
  m_uNumSegments = 0;
  m_uCarCount = 0;
}

void RTIntervalMgrC::Reset() {
  if (!m_pSegmentTimes) return;
  for (u32 i = 0; i < u32(m_uNumSegments) * m_uCarCount; ++i) m_pSegmentTimes[i] = NONE;
  for (u32 i = 0; i < m_uCarCount; ++i) m_pLastSegment[i] = NONE;
}

u16 RTIntervalMgrC::GetSegmentLengthInFeet() { return u16(kCarLengthInFeet); }

u8 RTIntervalMgrC::GetCarCount() {
  const s32 n = GameGetNumRacers();
  return u8(n < 0 ? 0 : (n > RMO_MAX_CARS ? RMO_MAX_CARS : n));
}

f32 RTIntervalMgrC::fGetCurrentTime() { return f32(gameData.uTime) * 0.1f; }

u16 RTIntervalMgrC::SegmentTime(u16 segment, u8 car) const {
  if (!m_pSegmentTimes || segment >= m_uNumSegments || car >= m_uCarCount) return NONE;
  // One row per segment, one column per car: with 43 cars, segment 2 of car 3 is at 2 * 43 + 3 =
  // 89.
  return m_pSegmentTimes[u32(segment) * m_uCarCount + car];
}

u16 RTIntervalMgrC::LastSegment(u8 car) const {
  return (m_pLastSegment && car < m_uCarCount) ? m_pLastSegment[car] : NONE;
}

u16 RTIntervalMgrC::LocateSegmentForCar(u8 car, f32* fraction) const {
  // The lap position the race monitor took from the car's reference line
  // this tick.
  f32 p = RMOGetLapPctComplete(car);
  // Written as a negated test so that NaN becomes 0 as well.
  if (!(p >= 0.0f)) p = 0.0f;
  if (p > 1.0f) p = 1.0f;
  // Scaling by the count less one keeps a lap position of 1.0 on the last valid segment. At least
  // one segment must exist.
  const f32 x = f32(m_uNumSegments - 1) * p;
  const u16 segment = u16(x);
  if (fraction) *fraction = x - f32(segment);
  return segment;
}

u8 RTIntervalMgrC::DetermineLeader(u8 a, u8 b) const {
  const s16 lapA = RMOGetLapNum(a);
  const s16 lapB = RMOGetLapNum(b);
  if (lapA != lapB) return lapA > lapB ? a : b;
  // Distance from the start grows with the lap position.
  return RMOGetLapPctComplete(a) > RMOGetLapPctComplete(b) ? a : b;
}

// Segments strictly between the two, going forward and over the line if needed. With 777 segments,
// 5 to 9 gives 3, and 775 to 1 gives 2 (776 and 0).
u16 RTIntervalMgrC::CountSegmentsExclusive(u16 from, u16 to) const {
  if (to > from) return u16(to - from - 1);
  return u16(to + (m_uNumSegments - from) - 1);
}

void RTIntervalMgrC::Update(u8 car) {
  if (!m_pSegmentTimes || car >= m_uCarCount || m_uNumSegments < 2) return;
  f32 fraction = 0.0f;
  const u16 s = LocateSegmentForCar(car, &fraction);
  const u16 last = m_pLastSegment[car];
  if (s == last) return;
  // Back-date the entry by the time the car has already spent in s.
  const f32 v = RMOGetCarTrackSpeed(car);
  f32 inSegment = 0.0f;
  if (std::fabs(v) > 0.00001f && fraction > 0.00001f)
    inSegment = fraction * f32(GetSegmentLengthInFeet()) / v * 100.0f;
  const f32 t = fGetCurrentTime() - inSegment;
  // Going through s64 keeps a slightly negative back-dated time defined; it wraps like any other
  // time.
  const u16 entered = u16(u32(s64(t)));
  if (last != NONE) {
    const u16 k = CountSegmentsExclusive(last, s);
    if (k != 0) {
      // Skipped segments get times in even steps; the last of them gets the
      // new time too.
      const u16 tLast = m_pSegmentTimes[u32(last) * m_uCarCount + car];
      // With last 10 at time 1000 and segment 13 entered at 1060, k is 2 and segments 11 and 12
      // get 1030 and 1060.
      const f32 span = f32(u16(entered - tLast));
      for (u16 j = 1; j <= k; ++j) {
        const u16 seg = u16((u32(last) + j) % m_uNumSegments);
        m_pSegmentTimes[u32(seg) * m_uCarCount + car] = u16(tLast + u16(span / f32(k) * f32(j)));
      }
    }
  }
  m_pSegmentTimes[u32(s) * m_uCarCount + car] = entered;
  m_pLastSegment[car] = s;
}

bool RTIntervalMgrC::CalcInterval(u8 a, u8 b, f32* seconds, u16* laps) const {
  if (seconds) *seconds = 0.0f;
  if (laps) *laps = 0;
  if (a == b) return true;
  if (!m_pSegmentTimes || a >= m_uCarCount || b >= m_uCarCount) return false;
  const u8 leader = DetermineLeader(a, b);
  const u8 trailer = leader == a ? b : a;
  // The trailer's segment is used because the leader has normally been there already.
  const u16 s = LocateSegmentForCar(trailer, nullptr);
  const u16 tLeader = SegmentTime(s, leader);
  const u16 tTrailer = SegmentTime(s, trailer);
  if (tLeader == NONE || tTrailer == NONE) return false;
  const s32 downLeader = RMOGetCarLapsDown(leader);
  const s32 downTrailer = RMOGetCarLapsDown(trailer);
  if (downLeader < 0 || downTrailer < 0) return false;
  // A lap difference replaces the time gap: laps is set, seconds stays 0 and the result is still
  // true.
  const u16 lapGap = u16(downTrailer - downLeader);
  if (lapGap != 0) {
    if (laps) *laps = lapGap;
    return true;
  }
  // The u16 difference survives a wrap: 65500 to 100 is 136 hundredths.
  if (seconds) *seconds = f32(u16(tTrailer - tLeader)) * SECONDS_PER_HUNDREDTHS;
  return true;
}
